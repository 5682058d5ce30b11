// The received-note window's commands: delete, reply, reply to all, forward, chat, the protect
// and important marks, the memo, the sender's and the add-buddy menus and the sub-menu bar.
#include "conversations/uRecvMsgFrm.h"

#include "contacts/ContactsServices.h"
#include "conversations/RecvMsgServices.h"
#include "conversations/SendMsgOriginal.h"
#include "conversations/uSendMsgFrm.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/MTransparentRichEdit.h"
#include "core/UnofferedCommand.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "history/HistoryServices.h"
#include "protocol/MainWindowServices.h"
#include "protocol/uMsgPacketInfo.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// In local bytes, the form in which Msg->SenderID is held, so the two compare directly. Without
// UserInfo it is empty, and then no sender with an id counts as the user himself.
QByteArray OwnId()
{
    return UserInfo ? Cp949::fromUnicode(UserInfo->UserID) : QByteArray();
}

// A note's list item as local text.
QByteArray ListItem(const QByteArray &escaped)
{
    // The escaping is undone first and only then is the UTF-8 turned into local bytes; the result
    // can be compared with OwnId.
    return Cp949::fromUnicode(QString::fromUtf8(DecodeDOP(escaped)));
}

QByteArrayList Items(const QByteArray &list)
{
    QByteArrayList items = list.trimmed().split(' ');
    // Splitting an empty string still gives one empty item, so an empty list is cleared to count
    // as 0 and not 1. Blanks inside the list keep their empty items ("a", two blanks, "b" gives
    // three), which leaves the positions of ids and names comparable.
    if (list.trimmed().isEmpty())
        items.clear();
    return items;
}

// A local-text id as a protocol field.
QByteArray Field(const QByteArray &local)
{
    return Cp949::toUnicode(local).toUtf8();
}

// Carries the note's identifying fields and its text into the packet form that LoadOriginalMsg
// takes. The header and the body text are not copied here: reply and forward both pass them beside
// the packet.
TMsgPacket ReferenceChunk(const TMsgPacketData &m)
{
    TMsgPacket p;
    p.MessageKind = m.MessageKind;
    p.S2 = m.S2;
    p.UniqueCode = m.UniqueCode;
    p.ChunkIndex = m.ChunkIndex;
    p.ChunkCount = m.ChunkCount;
    p.SessionCode = m.SessionCode;
    p.SenderID = m.SenderID;
    p.SenderName = m.SenderName;
    p.ReserveDate = m.ReserveDate;
    p.KeyIndex = m.KeyIndex;
    p.CipherType = m.CipherType;
    p.Text = m.Text;
    return p;
}

} // namespace

QList<QPair<QString, QString>> TFrm_RecvMsg::HeaderLines() const
{
    QList<QPair<QString, QString>> lines;
    // The order here is the order of the lines. Each entry names two widgets, so "Title" reads the
    // caption from Lbl_Title and the value from Pnl_Title; both must exist, as the result of Value
    // is used without a test.
    for (const char *row : {"Title", "SendID", "RecvID", "RefRecvID", "SendDate", "RecvDate"}) {
        const QByteArray name(row);
        lines.append({Value(("Lbl_" + name).constData())->text(), Value(("Pnl_" + name).constData())->text()});
    }
    return lines;
}

// --- Delete ---

void TFrm_RecvMsg::MImg_DeleteClick()
{
    if (Closing)
        return;
    const auto ask = [this](const QString &text) {
        return FContext.Ask(this, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    if (!ask(QStringLiteral("삭제하시겠습니까?")))
        return;
    HistoryServices *history = FContext.History;
    const QString sender = Cp949::toUnicode(Msg->SenderID), unique = QString::fromUtf8(Msg->UniqueCode),
                  session = QString::fromUtf8(Msg->SessionCode);
    // The first try carries no permission, so the answer tells what stands in the way: -1 for a
    // protected note, -2 for an important one, 1 for deleted. With no history store the result is
    // 0, which passes both questions and ends at the failure message.
    int result = history ? history->DeleteInRecvMsg(sender, unique, session, false, false) : 0;
    bool allowProtected = false;
    if (result == -1) {
        if (!ask(QStringLiteral("보호된 쪽지입니다. 그래도 삭제하시겠습니까?")))
            return;
        allowProtected = true;
        result = history->DeleteInRecvMsg(sender, unique, session, true, false);
    }
    // Tested after the protected retry and not as its alternative, because that retry may itself
    // answer -2. A note with both marks then goes through (false, false), (true, false) and (true,
    // true), with a question before each retry.
    if (result == -2) {
        if (!ask(QStringLiteral("중요 쪽지입니다. 그래도 삭제하시겠습니까?")))
            return;
        // The permission given for a protected note holds for this retry too.
        result = history->DeleteInRecvMsg(sender, unique, session, allowProtected, true);
    }
    if (result != 1) {
        // The note is still stored: the window stays so that nothing looks deleted that is not.
        FContext.Inform(this, QStringLiteral("쪽지를 삭제하지 못했습니다."));
        return;
    }
    // Reached only with result 1, which also proves that history is not null. The lists drop the
    // note after the store has done so, and the window closes last because Msg supplies the ids
    // until then.
    history->DeleteRecvMsgItem(sender, unique, session);
    if (FContext.Notes)
        FContext.Notes->MsgBox_DeleteRecvMsg(Msg->SenderID, Msg->UniqueCode, Msg->SessionCode);
    close();
}

// --- Reply, reply to all, forward ---

void TFrm_RecvMsg::FillReply(QWidget *composer)
{
    // The cast gives null for a null pointer as well as for some other kind of widget, so callers
    // can pass on whatever the call that opened the composer returned.
    auto *form = qobject_cast<TFrm_SendMsg *>(composer);
    if (!form)
        return;
    // The header labels may hold one leading blank as spacing. Exactly one is taken off for the
    // quote: a text with two leading blanks keeps the second.
    const auto shown = [this](const char *name) {
        const QString text = Value(name)->text();
        return text.startsWith(QLatin1Char(' ')) ? text.mid(1) : text;
    };
    const TQuoteTexts texts{shown("Pnl_Title"),     shown("Pnl_SendID"),   shown("Pnl_RecvID"),
                            shown("Pnl_RefRecvID"), shown("Pnl_SendDate"), shown("Pnl_RecvDate")};
    form->LoadOriginalMsg(ReferenceChunk(*Msg), Msg->Header, QString::fromUtf8(Msg->BodyText), false, true, false,
                          texts);
}

void TFrm_RecvMsg::MImg_ReplyClick()
{
    if (Closing || AdminSender || !FContext.Notes)
        return;
    // The composer is opened and filled before this window closes, since FillReply reads both Msg
    // and the texts of this window's labels.
    FillReply(FContext.Notes->SendMsgToUserId(Msg->SenderID, Msg->SenderName));
    close();
}

TBuddyInfo TFrm_RecvMsg::RecordFor(const QString &id, const QString &name) const
{
    const QByteArray local = Cp949::fromUnicode(id);
    // Someone in the buddy list is returned as a copy of that record, with everything the list
    // knows about him. Only when there is no UserInfo or no match is a record made up below, from
    // the id, the name and the organisation that the id's prefix names.
    if (UserInfo)
        if (const TBuddyInfo *known = UserInfo->BuddyList().FindBuddy(local, "-1", KindSet({1, 2, 3})))
            return *known;
    // A stranger goes in as a temporary record of his organisation.
    QByteArray orgName, orgOrder;
    const QByteArray org = IDPrefixOf(local);
    FContext.Main->GetTopClassName(org, orgName);
    FContext.Main->GetTopClassOrder(org, orgOrder);
    TBuddyInfo record;
    TBuddyInfoList::MakeBuddyInfo(org, orgName, orgOrder, local, local, Cp949::fromUnicode(name), QByteArray(),
                                  QByteArray(), record);
    return record;
}

void TFrm_RecvMsg::MImg_ReplyAllClick()
{
    if (Closing || AdminSender || !FContext.Notes)
        return;
    const TMsgHeader &h = Msg->Header;
    const QByteArrayList ids = Items(h.RecvID), names = Items(h.RecvName);
    const QByteArrayList refIds = Items(h.RefRecvID), refNames = Items(h.RefRecvName);
    // Lists whose ids and names do not pair up would address the wrong people.
    if (ids.size() != names.size() || refIds.size() != refNames.size())
        return;
    const QByteArray own = OwnId();
    TArrBuddyInfo receivers, copies;
    // Replying to all on a note the user sent himself does not address him again; the other
    // receivers are still collected.
    if (Msg->SenderID != own)
        receivers.push_back(RecordFor(Cp949::toUnicode(Msg->SenderID), Cp949::toUnicode(Msg->SenderName)));
    const auto collect = [&](const QByteArrayList &idList, const QByteArrayList &nameList, TArrBuddyInfo &into) {
        // One index reads both lists, which the size check above makes valid. Empty ids and the
        // user's own are left out. With sender "kim", receivers "me lee", reference "park" and own
        // id "me", the reply goes to kim and lee, with park as a copy.
        for (qsizetype i = 0; i < idList.size(); ++i) {
            const QByteArray id = ListItem(idList[i]);
            if (!id.isEmpty() && id != own)
                into.push_back(RecordFor(Cp949::toUnicode(id), QString::fromUtf8(DecodeDOP(nameList[i]))));
        }
    };
    collect(ids, names, receivers);
    collect(refIds, refNames, copies);
    FillReply(FContext.Notes->OpenReplyAllWindow(receivers, copies));
    close();
}

void TFrm_RecvMsg::MImg_PassClick()
{
    if (Closing || AdminSender)
        return;
    // The composer has no parent, so it lives on when this window is closed. Unlike a reply,
    // forwarding leaves the received note open and works without the Notes service.
    auto *composer = new TFrm_SendMsg(nullptr, FContext);
    // The first two flags are the reverse of those in FillReply, and the quote texts are empty:
    // the labels of this window are not read for a forward.
    composer->LoadOriginalMsg(ReferenceChunk(*Msg), Msg->Header, QString::fromUtf8(Msg->BodyText), true, false, false,
                              TQuoteTexts());
    composer->ShowForeground();
}

// --- Chat, marks, memo ---

void TFrm_RecvMsg::MImg_DialogClick()
{
    if (Closing || Msg->SenderID.isEmpty() || AdminSender)
        return;
    // The sender's state is read from the button's "online" property. A property that was not set
    // reads as false, so the sender then counts as offline and only the message appears.
    if (ButtonNamed("MImg_Dialog")->property("online").toBool()) {
        if (FContext.Notes)
            FContext.Notes->OpenDialogToUserId(Msg->SenderID, Msg->SenderName);
    } else {
        FContext.Inform(this, QStringLiteral("상대방이 오프라인 상태입니다."));
    }
}

void TFrm_RecvMsg::MImg_ProtectClick()
{
    if (Closing || !FContext.History)
        return;
    const QString sender = Cp949::toUnicode(Msg->SenderID), unique = QString::fromUtf8(Msg->UniqueCode),
                  session = QString::fromUtf8(Msg->SessionCode);
    // The store's answer is the new state: 1 means the mark is now on, another value from 0 up
    // means off, and a negative one means nothing changed. Only after a good answer do the button,
    // the history list and the message box follow, all with the same value, so they stay in step
    // with what is stored.
    const int value = FContext.History->ProtectInRecvMsg(sender, unique, session);
    if (value < 0)
        return;
    SetProtected(value == 1);
    FContext.History->SetRecvMsgProtect(sender, unique, session, value == 1);
    if (FContext.Notes)
        FContext.Notes->MsgBox_SetRecvMsgProtect(Msg->SenderID, Msg->UniqueCode, Msg->SessionCode, value == 1);
}

void TFrm_RecvMsg::MImg_ImportantClick()
{
    if (Closing || !FContext.History)
        return;
    const QString sender = Cp949::toUnicode(Msg->SenderID), unique = QString::fromUtf8(Msg->UniqueCode),
                  session = QString::fromUtf8(Msg->SessionCode);
    // Works like the protect mark: the store decides the new state first, a negative answer leaves
    // everything as it was, and otherwise this window, the history list and the message box are
    // all set from that one value.
    const int value = FContext.History->ImportantInRecvMsg(sender, unique, session);
    if (value < 0)
        return;
    SetImportant(value == 1);
    FContext.History->SetRecvMsgImportant(sender, unique, session, value == 1);
    if (FContext.Notes)
        FContext.Notes->MsgBox_SetRecvMsgImportant(Msg->SenderID, Msg->UniqueCode, Msg->SessionCode, value == 1);
}

void TFrm_RecvMsg::MImg_Send_MemvoClick()
{
    if (Closing || !FContext.Notes)
        return;
    // The memo gets the content with an empty line at its end; the window's text stays as it is.
    TRichEdit copy;
    copy.SetRtf(MREdt_Contents->Rtf());
    QTextCursor end(copy.document());
    end.movePosition(QTextCursor::End);
    // Only a last line with visible text gets a new block after it. Content "abc" gains an empty
    // line, while content that already ends with an empty or blank line is passed on unchanged.
    if (!end.block().text().trimmed().isEmpty())
        end.insertBlock();
    FContext.Notes->StartMemoPlugIn(Key.toUtf8(), 1, copy.Rtf());
}

// --- The sender's and the add-buddy menus ---

QMenu *TFrm_RecvMsg::SenderMenu()
{
    // Built anew for each use and deleted when it closes, so the caller only pops it up and must
    // not keep the pointer.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool own = Msg->SenderID == OwnId();
    // A filled SenderBuddy decides two things below: whose status enables the commands, and
    // whether they run with the full record or with the id and name alone.
    const bool known = !SenderBuddy.UID().isEmpty();
    bool online = true; // someone in neither list may be reachable: the command decides
    if (known)
        online = IsOnlineStatus(SenderBuddy.StatusCode());
    else if (const TBuddyInfo *listed =
                 UserInfo ? UserInfo->BuddyList().FindBuddy(Msg->SenderID, "-1", KindSet({1, 2, 3})) : nullptr)
        online = IsOnlineStatus(listed->StatusCode());
    // These locals exist to be copied into the commands. A command therefore acts on the sender as
    // he was when the menu was built, even if SenderBuddy changes while the menu is open.
    const QByteArray id = Msg->SenderID, name = Msg->SenderName;
    RecvMsgServices *notes = FContext.Notes;
    MainWindowServices *main = FContext.Main;
    const TArrBuddyInfo buddy{SenderBuddy};
    const struct
    {
        const char *name;
        QString caption;
        std::function<void()> byRecord, byId;
        bool needsOnline, visible;
        bool offered = true; // text messages and mail are not: shown disabled
    } items[] = {
        {"Mui_BuddyMsg", QStringLiteral("쪽지쓰기"), [=] { main->OpenSendMsgWindow(buddy, true); },
         [=] {
             if (notes)
                 notes->SendMsgToUserId(id, name);
         },
         false, true},
        {"Mui_BuddyDialog", QStringLiteral("대화하기"), [=] { main->OpenDialogWindow(buddy); },
         [=] {
             if (notes)
                 notes->OpenDialogToUserId(id, name);
         },
         true, true},
        {"Mui_BuddySendFile", QStringLiteral("파일전송"), [=] { main->OpenSendFileWindow(buddy); },
         [=] {
             if (notes)
                 notes->SendFileToUserId(id, name);
         },
         true, true},
        {"Mui_BuddySMS", QStringLiteral("문자전송"), [=] { main->OpenSendSMSWindow(buddy); },
         [=] {
             if (notes)
                 notes->SendSMSToUserId(id, name);
         },
         false, false, false},
        {"Mui_BuddyWriteEmail", QStringLiteral("메일쓰기"), [=] { main->OpenWriteEmail(buddy); },
         [=] {
             if (notes)
                 notes->SendEmailToUserId(id, name);
         },
         false, false, false},
        {"Mui_BuddyRemoteControl", QStringLiteral("원격제어"), [=] { main->OpenRemoteControl(buddy); },
         [=] {
             if (notes)
                 notes->RemoteControlUserId(id, name);
         },
         true, true},
    };
    for (const auto &item : items) {
        QAction *action = menu->addAction(item.caption);
        action->setObjectName(QLatin1String(item.name));
        action->setVisible(item.visible);
        // Commands that need the other side present are disabled when he is offline. For an
        // offline buddy the chat, file and remote control entries turn grey, while writing a note
        // stays possible. A sender in neither list leaves them all enabled, apart from those
        // marked as not offered.
        action->setEnabled(!item.needsOnline || online);
        if (!item.offered)
            UnofferedCommand::Mark(action);
        // Copied out of the table, because the table is gone when this method returns and the
        // action may be triggered only later. The test for the user's own id sits in the slot, so
        // a menu on one's own note does nothing when clicked.
        const auto run = known ? item.byRecord : item.byId;
        connect(action, &QAction::triggered, this, [run, own] {
            if (!own)
                run();
        });
    }
    QAction *info = menu->addAction(QStringLiteral("개인정보"));
    info->setObjectName(QStringLiteral("Mui_BuddyViewInfo"));
    // A sender without a record is asked for with kind 0; his id alone identifies him.
    const quint8 kind = known ? quint8(SenderBuddy.Kind()) : 0;
    connect(info, &QAction::triggered, this, [main, kind, id, own] {
        if (!own)
            main->SendBIN(kind, QByteArray(), Field(id), QByteArray());
    });
    return menu;
}

QMenu *TFrm_RecvMsg::RegistMenu()
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QMenu *groups = menu->addMenu(QStringLiteral("기존 그룹에 추가(G)"));
    groups->setObjectName(QStringLiteral("Mui_AddToGroup"));
    const QByteArray id = Msg->SenderID;
    // For an administrator's note the group sub-menu stays empty, and the new-group command below
    // returns without doing anything. The id is copied into the callback since a group is picked
    // after this method has returned; it and the group id are converted to protocol text only
    // then.
    if (!AdminSender)
        FContext.Main->BuildGroupSubMenu(
            groups, QByteArray(),
            [this, id](const TGroupInfo &group) { FContext.Main->SendBAD(Field(id), Field(group.GroupID()), "1", 0); },
            true, false, false);
    QAction *newGroup = menu->addAction(QStringLiteral("새 그룹에 추가(&N)..."));
    newGroup->setObjectName(QStringLiteral("Mui_AddToNewGroup"));
    connect(newGroup, &QAction::triggered, this, [this] {
        if (AdminSender || !FContext.Notes || !FContext.Notes->Contacts())
            return;
        // The record is made when the command is chosen, not when the menu is built, so a sender
        // added to the buddy list in between is found there.
        const TBuddyInfo sender = RecordFor(Cp949::toUnicode(Msg->SenderID), Cp949::toUnicode(Msg->SenderName));
        FContext.Notes->Contacts()->ShowAddGroupForm("1", {sender}, QByteArray());
    });
    return menu;
}

// --- Sub-menu bar ---

void TFrm_RecvMsg::Img_SubMenu_OnOffClick()
{
    // isHidden looks at the bar's own hide flag. isVisible would also be false while the window
    // itself is not shown, and the toggle would then go the wrong way.
    const bool show = Pnl_SubMenu->isHidden();
    Pnl_SubMenu->setVisible(show);
    // The bar's parent strip shrinks with it, to 1 pixel and not to 0, and returns to the 27 that
    // BuildSubMenu gave it. The state is also kept in UserInfo.
    Pnl_SubMenu->parentWidget()->setFixedHeight(show ? 27 : 1);
    ButtonNamed("Img_SubMenu_OnOff")->setToolTip(show ? QStringLiteral("메뉴닫기") : QStringLiteral("메뉴보기"));
    if (UserInfo)
        UserInfo->RecvMsg_SubMenuView = show;
}

void TFrm_RecvMsg::BuildSubMenu(QWidget *strip)
{
    strip->setFixedHeight(27);
    strip->setAttribute(Qt::WA_StyledBackground);
    // The first rule matches by object name, and that name is not set here: the caller's strip
    // must be called Pnl_SubMenuStrip or it gets no background and no borders.
    strip->setStyleSheet(QStringLiteral("#Pnl_SubMenuStrip { background: #F2F5F9; border-top: 1px solid #C8D3E0; "
                                        "border-bottom: 1px solid #C8D3E0; }"
                                        "#Pnl_SubMenu QPushButton { border: none; padding: 2px 8px; color: #2B3A4C; }"
                                        "#Pnl_SubMenu QPushButton:hover { background: #DCE6F2; }"));
    auto *line = new QHBoxLayout(strip);
    line->setContentsMargins(2, 1, 2, 1);
    // The buttons sit in a widget of their own inside the strip, because Img_SubMenu_OnOffClick
    // hides this inner widget and resizes its parent. Putting them straight into the strip would
    // break that toggle.
    Pnl_SubMenu = new QWidget(strip);
    Pnl_SubMenu->setObjectName(QStringLiteral("Pnl_SubMenu"));
    auto *bar = new QHBoxLayout(Pnl_SubMenu);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    const struct
    {
        const char *name;
        QString text, hint;
    } buttons[] = {
        {"MImg_Save", QStringLiteral("저장"), QStringLiteral("파일로 저장합니다.")},
        {"MImg_Print", QStringLiteral("인쇄"), QStringLiteral("인쇄합니다.")},
        {"MImg_Send_Memvo", QStringLiteral("메모"), QStringLiteral("쪽지내용을 메모장플러그인에 저장합니다.")},
        {"MImg_Protect", QStringLiteral("보호"), QStringLiteral("보호합니다.")},
        {"MImg_Important", QStringLiteral("중요"), QStringLiteral("중요쪽지로 설정합니다.")}};
    for (const auto &b : buttons) {
        auto *button = new QPushButton(b.text, Pnl_SubMenu);
        button->setObjectName(QLatin1String(b.name));
        button->setToolTip(b.hint);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        bar->addWidget(button);
    }
    // Takes up the spare width, so the fixed-size buttons stay together at the left.
    bar->addStretch();
    line->addWidget(Pnl_SubMenu);
}

bool TFrm_RecvMsg::eventFilter(QObject *watched, QEvent *event)
{
    // The sender's name acts like a link: blue under the pointer, and a release of any mouse
    // button opens the sender's menu, except on the user's own note or while the window closes.
    // The event is only observed; it still goes to the base class, whose answer is returned.
    if (watched == Value("Pnl_SendID")) {
        auto *name = static_cast<QLabel *>(watched);
        if (event->type() == QEvent::Enter)
            name->setStyleSheet(QStringLiteral("color: blue;"));
        else if (event->type() == QEvent::Leave)
            name->setStyleSheet(QString());
        else if (event->type() == QEvent::MouseButtonRelease && Msg->SenderID != OwnId() && !Closing)
            SenderMenu()->popup(QCursor::pos());
    }
    return TListFormBase::eventFilter(watched, event);
}
