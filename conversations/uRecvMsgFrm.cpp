// The received-note window: its rows, placement, storing on arrival, read confirmation and the
// windows of unread stored notes.
#include "conversations/uRecvMsgFrm.h"

#include "contacts/ContactsServices.h"
#include "conversations/NoteRoad.h"
#include "conversations/RecvMsgServices.h"
#include "core/BuddyInfoList.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/Emoticon.h"
#include "core/LogThread.h"
#include "core/MTransparentRichEdit.h"
#include "core/RegInfo.h"
#include "core/SoundInfo.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "history/HistoryServices.h"
#include "history/HistoryText.h"
#include "protocol/ColorText.h"
#include "protocol/MainWindowServices.h"
#include "protocol/uMsgPacketInfo.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The open windows in order of creation: the constructor appends and the destructor removes, so
// the last entry is the newest. The list doesn't own the windows. A window that is closing stays
// in it until its deferred deletion runs, which is why several searches below test Closing.
std::vector<TFrm_RecvMsg *> &List()
{
    static std::vector<TFrm_RecvMsg *> list;
    return list;
}

const QString NewColour = QStringLiteral("background: #FFFFD0;"); // $D0FFFF
const QString PlainColour = QStringLiteral("background: white;");

// Decodes one entry of a blank-separated header list. Callers split the raw bytes first and decode
// each part afterwards, so a blank that comes out of the decoding stays inside its entry and
// cannot shift the positions.
QString Item(const QByteArray &escaped)
{
    return QString::fromUtf8(DecodeDOP(escaped));
}

QPushButton *Button(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

// The window keeps its own copy of the note, so the caller's packet may go once the constructor
// returns. Kind 1 stands for an unread note; MarkRead turns it to 0. The window enters the list
// before PlaceAtCreation, which counts on being the last entry when it looks for its predecessor.
TFrm_RecvMsg::TFrm_RecvMsg(QWidget *AOwner, TConversationContext &context, const TMsgPacketData &Msg, int Kind)
    : TListFormBase(AOwner, true, false, true, true, true, 0)
    , Msg(TMsgPacketData::CreateCopy(Msg))
    , Kind(Kind)
    , FContext(context)
{
    SetCaptionText(QStringLiteral("받은 쪽지"));
    setMinimumSize(400, 400);
    List().push_back(this);
    BuildControls();
    PlaceAtCreation();
}

TFrm_RecvMsg::~TFrm_RecvMsg()
{
    auto &list = List();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// The object names given here are the keys by which Value, ButtonNamed and findChild get the
// controls back later, often without a null check. Renaming a control means changing every lookup
// of it as well.
void TFrm_RecvMsg::BuildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(6, 30, 6, 6);
    root->setSpacing(3);
    const struct
    {
        const char *caption, *value, *more;
        QString text;
    } rows[] = {{"Lbl_Title", "Pnl_Title", nullptr, QStringLiteral("제     목")},
                {"Lbl_SendID", "Pnl_SendID", "MImg_Regist", QStringLiteral("보낸사람")},
                {"Lbl_RecvID", "Pnl_RecvID", "MImg_BuddyMore", QStringLiteral("받는사람")},
                {"Lbl_RefRecvID", "Pnl_RefRecvID", "MButtonImage1", QStringLiteral("참     조")},
                {"Lbl_SendDate", "Pnl_SendDate", nullptr, QStringLiteral("보낸날짜")},
                {"Lbl_RecvDate", "Pnl_RecvDate", nullptr, QStringLiteral("받은날짜")}};
    for (const auto &r : rows) {
        auto *row = new QWidget(this);
        row->setFixedHeight(21);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *caption = new QLabel(r.text, row);
        caption->setObjectName(QLatin1String(r.caption));
        caption->setFixedWidth(60);
        caption->setStyleSheet(QStringLiteral("color: #555555;"));
        auto *value = new QLabel(row);
        value->setObjectName(QLatin1String(r.value));
        value->setTextFormat(Qt::PlainText);
        line->addWidget(caption);
        line->addWidget(value, 1);
        if (r.more) {
            // The string_view makes this a comparison of text; comparing two const char pointers
            // would only compare addresses.
            const bool regist = r.more == std::string_view("MImg_Regist");
            auto *more = Button(row, r.more, regist ? QStringLiteral("+") : QStringLiteral("…"));
            more->setToolTip(regist ? QStringLiteral("대화상대 추가") : QStringLiteral("받은 사람 전체 보기"));
            more->setFixedSize(22, 19);
            more->hide();
            line->addWidget(more);
        }
        // ShowHeader hides rows by their index in FRows, 0 for the title and 3 for the reference
        // row, so the order of the table above must not change on its own.
        FRows << row;
        root->addWidget(row);
    }
    // The sender's name opens his menu and turns blue under the mouse.
    Value("Pnl_SendID")->setCursor(Qt::PointingHandCursor);
    Value("Pnl_SendID")->installEventFilter(this);

    MREdt_Contents = new TMTransparentRichEdit(this);
    MREdt_Contents->setObjectName(QStringLiteral("MREdt_Contents"));
    MREdt_Contents->SetReadOnly(true);
    MREdt_Contents->SetTransparent(false);
    MREdt_Contents->setStyleSheet(QStringLiteral("border: 1px solid #BBBBBB;") + PlainColour);
    root->addWidget(MREdt_Contents, 1);

    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("Pnl_SubMenuStrip"));
    BuildSubMenu(strip);
    root->addWidget(strip);

    VST_File = new QTreeWidget(this);
    VST_File->setObjectName(QStringLiteral("VST_File"));
    VST_File->setHeaderLabels({QStringLiteral("파일명"), QStringLiteral("크기"), QStringLiteral("진행")});
    VST_File->setColumnHidden(1, true);
    VST_File->setColumnHidden(2, true);
    VST_File->setRootIsDecorated(false);
    VST_File->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VST_File->setFixedHeight(70);
    VST_File->hide();
    root->addWidget(VST_File);
    BuildAttachmentPanel();
    root->addWidget(Pnl_Progress);

    auto *buttons = new QHBoxLayout;
    const struct
    {
        const char *name;
        QString text;
    } row[] = {{"MImg_Dialog", QStringLiteral("대화")}, {"MImg_ReplyAll", QStringLiteral("전체답장")},
               {"MImg_Reply", QStringLiteral("답장")},  {"MImg_Pass", QStringLiteral("전달")},
               {"MImg_Delete", QStringLiteral("삭제")}, {"MImg_Close", QStringLiteral("닫기")}};
    auto *toggle = Button(this, "Img_SubMenu_OnOff", QStringLiteral("≡"));
    toggle->setToolTip(QStringLiteral("메뉴닫기"));
    toggle->setFixedWidth(28);
    buttons->addWidget(toggle);
    buttons->addStretch();
    for (const auto &b : row)
        buttons->addWidget(Button(this, b.name, b.text));
    root->addLayout(buttons);
    ButtonNamed("MImg_Delete")->setToolTip(QStringLiteral("삭제(&D)"));
    ButtonNamed("MImg_Reply")->setToolTip(QStringLiteral("답장(&R)"));
    ButtonNamed("MImg_ReplyAll")->setToolTip(QStringLiteral("전체답장(&A)"));
    ButtonNamed("MImg_Pass")->setToolTip(QStringLiteral("전달(&F)"));
    ButtonNamed("MImg_Close")->setToolTip(QStringLiteral("닫기(&C)"));
    // The accelerators of the actions live on buttons kept off screen.
    const struct
    {
        const char *name, *text;
        void (TFrm_RecvMsg::*action)();
    } keys[] = {{"Btn_Delete", "삭제(&D)", &TFrm_RecvMsg::MImg_DeleteClick},
                {"Btn_Forward", "전달(&F)", &TFrm_RecvMsg::MImg_PassClick},
                {"Btn_Reply", "답장(&R)", &TFrm_RecvMsg::MImg_ReplyClick},
                {"Btn_ReplyAll", "전체답장(&A)", &TFrm_RecvMsg::MImg_ReplyAllClick},
                {"Btn_Close", "닫기(&C)", nullptr}};
    // Close has no entry in the action column because QWidget::close returns bool and does not fit
    // the pointer type; its null action selects the second connect. The buttons are in no layout,
    // so they keep their place outside the window.
    for (const auto &k : keys) {
        QPushButton *key = Button(this, k.name, QString::fromUtf8(k.text));
        key->setGeometry(-100, -100, 10, 10);
        if (k.action)
            connect(key, &QPushButton::clicked, this, k.action);
        else
            connect(key, &QPushButton::clicked, this, &QWidget::close);
    }
    const struct
    {
        const char *name;
        void (TFrm_RecvMsg::*action)();
    } clicks[] = {{"MImg_Delete", &TFrm_RecvMsg::MImg_DeleteClick},
                  {"MImg_Reply", &TFrm_RecvMsg::MImg_ReplyClick},
                  {"MImg_ReplyAll", &TFrm_RecvMsg::MImg_ReplyAllClick},
                  {"MImg_Pass", &TFrm_RecvMsg::MImg_PassClick},
                  {"MImg_Dialog", &TFrm_RecvMsg::MImg_DialogClick},
                  {"MImg_Protect", &TFrm_RecvMsg::MImg_ProtectClick},
                  {"MImg_Important", &TFrm_RecvMsg::MImg_ImportantClick},
                  {"MImg_Save", &TFrm_RecvMsg::MImg_SaveClick},
                  {"MImg_Print", &TFrm_RecvMsg::MImg_PrintClick},
                  {"MImg_Send_Memvo", &TFrm_RecvMsg::MImg_Send_MemvoClick},
                  {"Img_SubMenu_OnOff", &TFrm_RecvMsg::Img_SubMenu_OnOffClick},
                  {"MImg_FileCancel", &TFrm_RecvMsg::MImg_FileCancelClick}};
    // The table also names buttons this method does not create itself, such as MImg_Protect and
    // MImg_FileCancel. They must exist by now, so the sub-menu strip and the attachment panel are
    // built earlier; a name that is not found leaves its click unconnected.
    for (const auto &c : clicks)
        connect(ButtonNamed(c.name), &QPushButton::clicked, this, c.action);
    connect(ButtonNamed("MImg_Close"), &QPushButton::clicked, this, &QWidget::close);
    // The header lists are read at the moment of the click, so the whole list is shown even where
    // the row has cut its text.
    connect(ButtonNamed("MImg_BuddyMore"), &QPushButton::clicked, this, [this] {
        if (FContext.Notes && FContext.Notes->Contacts())
            FContext.Notes->Contacts()->ShowUserList(QStringLiteral("받는 사람 목록"), Msg->Header.RecvID,
                                                     Msg->Header.RecvName, 0);
    });
    connect(ButtonNamed("MButtonImage1"), &QPushButton::clicked, this, [this] {
        if (FContext.Notes && FContext.Notes->Contacts())
            FContext.Notes->Contacts()->ShowUserList(QStringLiteral("참조 목록"), Msg->Header.RefRecvID,
                                                     Msg->Header.RefRecvName, 0);
    });
    connect(ButtonNamed("MImg_Regist"), &QPushButton::clicked, this, [this] {
        QPushButton *regist = ButtonNamed("MImg_Regist");
        RegistMenu()->popup(regist->mapToGlobal(QPoint(0, regist->height())));
    });

    // Ends the timed display of a new note. It hides the window instead of closing it: the note
    // stays unread and in the list, so it can be shown again by its key. MarkRead stops the timer.
    Tm_View = new QTimer(this);
    Tm_View->setObjectName(QStringLiteral("Tm_View"));
    Tm_View->setSingleShot(true);
    connect(Tm_View, &QTimer::timeout, this, &QWidget::hide);
    SetDefaultDialogs();
}

QLabel *TFrm_RecvMsg::Value(const char *Name) const
{
    return findChild<QLabel *>(QLatin1String(Name));
}

QPushButton *TFrm_RecvMsg::ButtonNamed(const char *Name) const
{
    return findChild<QPushButton *>(QLatin1String(Name));
}

// Shows a row's "more" button only when its text does not fit. It runs after a change of text and
// after each resize, because the answer depends on both.
void TFrm_RecvMsg::UpdateMoreButtons()
{
    for (const auto &[label, more] :
         {std::pair{"Pnl_RecvID", "MImg_BuddyMore"}, std::pair{"Pnl_RefRecvID", "MButtonImage1"}}) {
        QLabel *value = Value(label);
        QPushButton *button = ButtonNamed(more);
        // The room of the row, with the button's own place counted as the label's.
        const int room = value->width() + (button->isHidden() ? 0 : button->width());
        button->setVisible(value->fontMetrics().horizontalAdvance(value->text()) > room - 4);
    }
}

void TFrm_RecvMsg::resizeEvent(QResizeEvent *event)
{
    TListFormBase::resizeEvent(event);
    UpdateMoreButtons();
}

// --- Placement ---

QRect TFrm_RecvMsg::Place(const TPlacement &p)
{
    // Works on the values in p alone and touches no window. The size is settled first because the
    // corner cases align by the right and bottom edges; the cascade and the final screen check
    // then work on the finished rectangle.
    QRect r = p.Start;
    const QRect &wa = p.WorkArea;
    const QStringList size = p.FormSize.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // FormSize is "width height" as text; "-1 -1" fills the work area. Otherwise each number
    // counts by itself: "600 x" sets the width to 600 and keeps the starting height. A text
    // without exactly two parts leaves the starting size alone.
    if (p.ViewMsgSize && size.size() == 2) {
        if (size[0] == QLatin1String("-1") && size[1] == QLatin1String("-1")) {
            r.setSize(wa.size());
        } else {
            bool okW = false, okH = false;
            const int w = size[0].toInt(&okW), h = size[1].toInt(&okH);
            if (okW && w > 0)
                r.setWidth(w);
            if (okH && h > 0)
                r.setHeight(h);
        }
        // A sender's window size never makes the note larger than the screen it is read on.
        r.setWidth(qMin(r.width(), wa.width()));
        r.setHeight(qMin(r.height(), wa.height()));
    }
    int step = 10;
    if (p.ByCorner) {
        switch (p.ViewMsgPos) {
        case 0:
            r.moveTopLeft({0, 0});
            break;
        case 1:
            r.moveLeft(0);
            r.moveBottom(wa.bottom());
            break;
        case 2:
            r.moveRight(wa.right());
            r.moveTop(0);
            break;
        case 3:
            r.moveBottomRight(wa.bottomRight());
            // From the bottom right corner the cascade has to run up and to the left; a positive
            // step would push the next window off the screen.
            step = -10;
            break;
        default:
            // QRect::right() is the last pixel inside, so 1 is added to get the width. With a
            // right edge of 1919 and a window 400 wide, left becomes (1920 - 400) / 2 = 760.
            r.moveTopLeft({(wa.right() + 1 - r.width()) / 2, (wa.bottom() + 1 - r.height()) / 2});
            break;
        }
    }
    // An earlier window takes precedence over the corner: only the size and the direction of the
    // step survive from above. A predecessor at 100,100 puts this one at 110,110, or at 90,90 with
    // the negative step.
    if (p.Previous)
        r.moveTopLeft(*p.Previous + QPoint(step, step));
    // A window that sticks out on any side goes to 10,10 as a whole instead of being pushed back.
    // In a work area ending at 1039, a window 500 high with its top at 550 ends at 1049 and is
    // moved.
    if (r.left() < 0 || r.top() < 0 || r.right() > wa.right() || r.bottom() > wa.bottom())
        r.moveTopLeft({10, 10});
    return r;
}

void TFrm_RecvMsg::PlaceAtCreation()
{
    // The position is fetched into the window itself first, since the starting rectangle is then
    // read back with geometry().
    TRegInfo::GetFormPosition(*this, 400, 500);
    TPlacement p;
    p.Start = geometry();
    TCommonClass::GetWorkArea(p.WorkArea);
    p.FormSize = Msg->Header.FormSize;
    p.ViewMsgSize = UserInfo && UserInfo->ViewMsgSize;
    // The corner setting applies only to unread notes, and only while notes are set to pop up. A
    // note opened as read starts from the fetched position.
    p.ByCorner = Kind == 1 && UserInfo && UserInfo->ViewMsg;
    p.ViewMsgPos = UserInfo ? UserInfo->ViewMsgPos : 4;
    const auto &list = List();
    // This window is already the last entry, so the one before it is at size - 2. The first window
    // has no predecessor and is not cascaded.
    if (list.size() >= 2)
        p.Previous = list[list.size() - 2]->pos();
    setGeometry(Place(p));
}

// --- Showing the note ---

void TFrm_RecvMsg::ShowSender(bool askStatus)
{
    // Separates three senders: an administrator, who cannot be answered, forwarded or chatted
    // with; the user himself, who has no chat; and anyone else, who is looked up among the
    // buddies. It has to run before ShowHeader, which reads AdminSender to decide on the reply-all
    // button.
    const QByteArray sender = Msg->SenderID;
    const QByteArray ownId = UserInfo ? Cp949::fromUnicode(UserInfo->UserID) : QByteArray();
    QString name;
    QPushButton *dialog = findChild<QPushButton *>(QStringLiteral("MImg_Dialog"));
    AdminSender = IsAdminID(sender);
    if (AdminSender) {
        name = QStringLiteral("관리자");
        for (const char *b : {"MImg_Pass", "MImg_Reply", "MImg_ReplyAll"})
            findChild<QPushButton *>(QLatin1String(b))->setEnabled(false);
        ButtonNamed("MImg_Regist")->hide();
        dialog->setEnabled(false);
    } else if (sender == ownId) {
        name = UserInfo->UserName;
        dialog->setEnabled(false);
    } else {
        // Cleared first, so that a sender who has left the buddy list does not keep his old entry
        // when the display is refreshed.
        SenderBuddy = TBuddyInfo();
        QByteArray orgName, orgOrder;
        FContext.Main->GetTopClassName(IDPrefixOf(sender), orgName);
        FContext.Main->GetTopClassOrder(IDPrefixOf(sender), orgOrder);
        TBuddyInfoList::GetDisplayNameById(sender, Msg->SenderName, orgName, orgOrder, name);
        const TBuddyInfo *buddy =
            UserInfo ? UserInfo->BuddyList().FindBuddy(sender, "-1", KindSet({1, 2, 3})) : nullptr;
        // The entry is copied, so later changes of status must be carried over by
        // ChangeBuddyStatus. For a sender outside the buddy list a request goes out instead, but
        // not on a mere refresh, where askStatus is false.
        if (buddy)
            SenderBuddy = *buddy;
        else if (askStatus)
            FContext.Main->SendBSN(Cp949::toUnicode(sender).toUtf8(), "1", QByteArray());
        ButtonNamed("MImg_Regist")->setVisible(!buddy);
        const bool online = buddy && IsOnlineStatus(buddy->StatusCode());
        dialog->setToolTip(online ? QStringLiteral("온라인") : QStringLiteral("오프라인"));
        dialog->setProperty("online", online);
        dialog->setEnabled(true);
    }
    SetCaptionText(QStringLiteral("받은 쪽지 - ") + name);
    Value("Pnl_SendID")->setText(QLatin1Char(' ') + name);
}

// Pairs ids and names by position and returns the number of non-empty ids, which can be more than
// the people added. With the ids "a b c" and the names "A B" it returns 3 but appends two people.
// The parameter Kind is the recipient letter R, F or H and hides the window's own Kind.
int TFrm_RecvMsg::AddPeople(const QByteArray &Ids, const QByteArray &Names, const QString &Kind, QStringList &Shown)
{
    const QByteArrayList ids = Ids.split(' ');
    const QByteArrayList names = Names.split(' ');
    int counted = 0;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const QString id = Item(ids[i]);
        if (id.isEmpty())
            continue;
        ++counted;
        if (i >= names.size())
            continue;
        const QString name = Item(names[i]);
        Recipients.append({id, name, Kind});
        QString display;
        QByteArray orgName, orgOrder;
        FContext.Main->GetTopClassName(IDPrefixOf(Cp949::fromUnicode(id)), orgName);
        TBuddyInfoList::GetDisplayNameById(Cp949::fromUnicode(id), Cp949::fromUnicode(name), orgName, orgOrder,
                                           display);
        Shown << (display.isEmpty() ? name : display);
    }
    return counted;
}

// Fills all rows from the header and rebuilds Recipients and the attachment counts, which ViewMsg
// hands to the history. It therefore has to run before the note is stored.
void TFrm_RecvMsg::ShowHeader(const QString &RecvTimeText, bool WithBody)
{
    const TMsgHeader &h = Msg->Header;
    Recipients.clear();
    QStringList recv, ref, hidden;
    int counted = AddPeople(h.RecvID, h.RecvName, QStringLiteral("R"), recv);
    counted += AddPeople(h.RefRecvID, h.RefRecvName, QStringLiteral("F"), ref);
    // Hidden recipients go into Recipients under "H", but they are neither displayed nor added to
    // the count, so their presence does not show in the reply-all button.
    AddPeople(h.HrefRecvID, h.HrefRecvName, QStringLiteral("H"), hidden);
    Value("Pnl_RecvID")->setText(QLatin1Char(' ') + recv.join(QLatin1Char(' ')));
    Value("Pnl_RecvID")->setToolTip(recv.join(QLatin1Char(' ')));
    Value("Pnl_RefRecvID")->setText(QLatin1Char(' ') + ref.join(QLatin1Char(' ')));
    Value("Pnl_RefRecvID")->setToolTip(ref.join(QLatin1Char(' ')));
    UpdateMoreButtons();
    Value("Pnl_Title")->setText(QLatin1Char(' ') + h.Title);
    // A count of 1 means a single recipient, for whom replying to all would be the same as a plain
    // reply.
    findChild<QPushButton *>(QStringLiteral("MImg_ReplyAll"))->setVisible(!AdminSender && counted > 1);
    // A date that cannot be parsed is shown as it came instead of leaving the row blank.
    const QDateTime sent = TCommonClass::TextToDateTime(h.Date);
    Value("Pnl_SendDate")
        ->setText(QLatin1Char(' ') + (sent.isValid() ? sent.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : h.Date));
    Value("Pnl_RecvDate")->setText(QLatin1Char(' ') + RecvTimeText);

    if (WithBody)
        ShowBody();

    // Attachment rows: only when the name and server lists agree.
    AttachRows.clear();
    VST_File->clear();
    FileCount = VoiceCount = 0;
    const QByteArrayList names = h.Attach.trimmed().split(' ');
    const QByteArrayList servers = h.AttachServer.trimmed().split(' ');
    const QByteArrayList infos = h.AttachInfoEx.trimmed().split(' ');
    // Splitting an empty text still yields one empty entry, so the list sizes alone do not tell
    // whether there are attachments; hence the test of the text itself.
    if (!h.Attach.trimmed().isEmpty() && names.size() == servers.size()) {
        // Numbers are raised before use, so the first row gets 10001. A skipped empty name uses up
        // no number.
        int number = 10000;
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (Item(names[i]).isEmpty())
                continue;
            // A peer's name is shown and saved by its last part only.
            const QString name = SafeFileName(Item(names[i]));
            // value(i) gives an empty entry past the end of the list, so a short or absent info
            // list does no harm: the attachment is listed but not counted as a file or a voice
            // item.
            const QString info = Item(infos.value(i));
            AttachRows.append({name, ++number, info, Item(servers[i])});
            auto *item = new QTreeWidgetItem(VST_File, {name});
            // The tree row remembers its index in AttachRows. The loop counter would not do,
            // because skipped names make the two drift apart.
            item->setData(0, Qt::UserRole, int(AttachRows.size() - 1));
            if (FContext.Notes)
                item->setIcon(0, FContext.Notes->FileIcon(name));
            item->setSelected(true);
            if (info.startsWith(QLatin1Char('F')))
                ++FileCount;
            else if (info.startsWith(QLatin1Char('V')))
                ++VoiceCount;
        }
    }
    VST_File->setVisible(!AttachRows.isEmpty());
    FRows[0]->setVisible(!h.Title.isEmpty());
    FRows[3]->setVisible(!ref.isEmpty());
}

// Shared by ShowBody and BodyPlainText, so the text stored in the history goes through the same
// conversion as the text on screen.
void TFrm_RecvMsg::FillBody(QTextCursor &cursor) const
{
    // Content in the sender's font; rich text keeps its own.
    const TMsgHeader &h = Msg->Header;
    QTextCharFormat format;
    format.setFontFamilies({h.Font.Name.isEmpty() ? QStringLiteral("굴림") : h.Font.Name});
    format.setFontPointSize(h.Font.Size > 0 ? h.Font.Size : 9);
    format.setForeground(ColorText::ToQColor(h.Font.Color));
    format.setFontWeight(h.Font.Style & FontBold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(h.Font.Style & FontItalic);
    format.setFontUnderline(h.Font.Style & FontUnderline);
    format.setFontStrikeOut(h.Font.Style & FontStrikeOut);
    const QString body = QString::fromUtf8(Msg->BodyText);
    // The plain message of the header steps in only when the body is empty and there is a plain
    // message to show.
    TEmoticon::CodesToPictures(cursor, format, body.isEmpty() && !h.PlainMessage.isEmpty() ? h.PlainMessage : body);
}

void TFrm_RecvMsg::ShowBody()
{
    // Cleared first because the body is inserted at a cursor; a second call would otherwise add
    // the note again. Moving the cursor to the start at the end lets a long note open at its top.
    MREdt_Contents->clear();
    QTextCursor cursor(MREdt_Contents->document());
    FillBody(cursor);
    MREdt_Contents->moveCursor(QTextCursor::Start);
}

QString TFrm_RecvMsg::BodyPlainText() const
{
    // A document of its own, shown nowhere, so nothing is laid out.
    QTextDocument document;
    QTextCursor cursor(&document);
    FillBody(cursor);
    return TRichEdit::TextOf(&document);
}

// setStyleSheet replaces the whole sheet, so the border has to be repeated along with the colour.
void TFrm_RecvMsg::ColourAsNew(bool New)
{
    MREdt_Contents->setStyleSheet(QStringLiteral("border: 1px solid #BBBBBB;") + (New ? NewColour : PlainColour));
}

// Handles a note on arrival: fill the header, store, then show. It returns true once the history
// has the note stored, and false while the note waits or when storing failed. On several paths the
// window has already been scheduled for deletion on return, so a caller should not hold on to it.
bool TFrm_RecvMsg::ViewMsg(bool CloseAfterStore, bool Show)
{
    KeepHidden = true;
    ShowSender();
    const QString recvTime = FContext.Main->GetServerTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Stored first, and the main window acknowledges it, before the body is laid out: however long
    // a note takes to show, it cannot hold back its own acknowledgement.
    ShowHeader(recvTime, false);
    const QString plain = BodyPlainText();
    // The history cannot take the note yet (a full disk): it waits in memory and is acknowledged
    // once stored. The limit of open note windows holds all the same (the waiting note counts as
    // unread); one offered again by its server while it waits keeps the one window it has.
    bool waiting = false;
    if (HistoryServices *history = FContext.History) {
        // Offered again though the history holds it (stored, or kept by an earlier run whose file
        // could not take it): only its acknowledgement was missing. It had its window then; a
        // second one, opened, would tell the sender again that it was read.
        if (history->HoldsRecvMSG(Msg->SenderID, Msg->SessionCode, Msg->UniqueCode)) {
            // Closing is set before the deferred deletion because the window stays in the list
            // until the event loop runs; the flag keeps HasTwin from taking it for a live window
            // in the meantime.
            Closing = true;
            deleteLater();
            FContext.Main->CheckNewMsg(false);
            // Held is not yet the same as stored: a note that the history still keeps as pending
            // is reported as not stored.
            return !history->IsRecvMSGPending(Msg->SenderID, Msg->SessionCode, Msg->UniqueCode);
        }
        // A pending note without a twin passes on to the save below and gets a window; only with
        // another live window for the same key is this one dropped.
        if (history->IsRecvMSGPending(Msg->SenderID, Msg->SessionCode, Msg->UniqueCode) && HasTwin()) {
            Closing = true;
            deleteLater();
            return false;
        }
        // The summary is the title unless that is blank, otherwise the start of the body, cut with
        // a limit of 50. The text goes through CP949 because TruncateMBCS works on its bytes.
        const QString title = Msg->Header.Title.trimmed();
        int count = 50;
        const QString summary = !title.isEmpty()
                                    ? QLatin1Char(' ') + Msg->Header.Title
                                    : Cp949::toUnicode(TCommonClass::TruncateMBCS(Cp949::fromUnicode(plain), count));
        if (!history->SaveInRecvMSG(*Msg, Recipients, summary, recvTime, Cp949::toUnicode(Msg->SenderName),
                                    noteroad::CountsText(FileCount, VoiceCount, plain, true), plain)) {
            // A failed save has two outcomes. If the history keeps the note as pending, the window
            // goes on as usual with waiting set; if not, the note is logged, the window dropped
            // and false returned.
            waiting = history->IsRecvMSGPending(Msg->SenderID, Msg->SessionCode, Msg->UniqueCode);
            if (!waiting) {
                TLogThread::Log(QStringLiteral("ERROR"),
                                QStringLiteral("TMsgPacketData.ViewMsg - SaveInRecvMSG > the note was not stored"));
                Closing = true;
                deleteLater();
                return false;
            }
        }
    }
    if (Kind == 1)
        ColourAsNew(true);
    // An instruction outweighs the other settings: it is kept although CloseAfterStore is set,
    // pops up although pop-ups are off, stays on top and is not hidden by the timer. Only Show
    // being false still keeps it from appearing.
    const bool instruction = Msg->Header.InstructionMSG == QLatin1String("1");
    // The layout waits for the event loop, so this method can return first. Because the window is
    // the context object, the call lapses if the window is deleted before its turn.
    if (instruction || !CloseAfterStore)
        QTimer::singleShot(0, this, &TFrm_RecvMsg::ShowBody);
    // The note is in the history or waiting there, so the window is not needed. This path returns
    // before the sound is played.
    if (!instruction && CloseAfterStore) {
        Closing = true;
        deleteLater();
        FContext.Main->CheckNewMsg(true);
        return !waiting;
    }
    // A note still waiting to be stored is shown even if pop-ups are off. When none of the
    // conditions holds, the window stays hidden but remains in the list as unread and can be found
    // by its key.
    if (Show && (waiting || instruction || (UserInfo && UserInfo->ViewMsg))) {
        // The setting is in seconds and the timer takes milliseconds: 5 becomes 5000.
        if (!instruction && UserInfo && UserInfo->ViewMsgConitue)
            Tm_View->start(UserInfo->ViewMsgContinueTime * 1000);
        // Has to come before the window is shown, since changing a window flag hides a visible
        // widget.
        if (instruction)
            setWindowFlag(Qt::WindowStaysOnTopHint, true);
        // Shown without activation, because activation is what marks a note as read in
        // changeEvent. Taking the focus here would confirm a note nobody has looked at.
        ShowNoActivate();
    }
    if (UserInfo && UserInfo->SoundInfo())
        UserInfo->SoundInfo()->Play(TSoundInfo::RECEIVE_MSG);
    FContext.Main->CheckNewMsg(true);
    return !waiting;
}

// Shows a note that is already in the history: it stores nothing and plays no sound. An unread
// note appears without activation, and only if pop-ups are on; otherwise the caller has to show
// it. A read one comes to the front.
void TFrm_RecvMsg::DisplayMsg(const QDateTime &RecvTime)
{
    ShowSender();
    ShowHeader(RecvTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    if (Kind == 1) {
        ColourAsNew(true);
        if (UserInfo && UserInfo->ViewMsg) {
            if (UserInfo->ViewMsgConitue)
                Tm_View->start(UserInfo->ViewMsgContinueTime * 1000);
            ShowNoActivate();
        }
    } else {
        ShowForeground();
    }
}

// Turns an unread note into a read one, in the window, in the history and for the sender. Only the
// first call has an effect, so the sender gets at most one confirmation from a window however
// often it is activated.
void TFrm_RecvMsg::MarkRead(bool CloseAfter)
{
    if (Kind != 1)
        return;
    // Changed before any outside call, so that a nested call, such as one caused by an activation,
    // returns at once.
    Kind = 0;
    KeepHidden = false;
    // Without this the timer could hide the window while the user is reading.
    Tm_View->stop();
    ColourAsNew(false);
    if (FContext.History)
        FContext.History->ReadInRecvMSG(Cp949::toUnicode(Msg->SenderID), QString::fromUtf8(Msg->SessionCode),
                                        QString::fromUtf8(Msg->UniqueCode));
    const QString confirm = Msg->Header.ConfirmMSG;
    // A confirmation goes out only for message kind "1" from a sender who is no administrator, and
    // only if the request is empty or "1". With "2", for instance, the note is marked read here
    // but the sender is not told.
    if (!AdminSender && Msg->MessageKind == "1" && (confirm.isEmpty() || confirm == QLatin1String("1")))
        FContext.Main->SendMCF(QByteArray(), UserInfo ? UserInfo->UserID.toUtf8() : QByteArray(),
                               Cp949::toUnicode(Msg->SenderID).toUtf8(), Msg->SessionCode, Msg->Header.Date.toUtf8(),
                               confirm.toUtf8());
    // Asked for after the history has been updated, so that the main window's check can take the
    // note as read.
    FContext.Main->CheckNewMsg(false);
    if (CloseAfter && !Closing)
        close();
}

// Brings only the window into line with the given state; nothing is written to the history here.
void TFrm_RecvMsg::SetProtected(bool Value)
{
    if (Protected == Value)
        return;
    Protected = Value;
    findChild<QPushButton *>(QStringLiteral("MImg_Protect"))
        ->setToolTip(Value ? QStringLiteral("보호를 해제합니다.") : QStringLiteral("보호합니다."));
}

void TFrm_RecvMsg::SetImportant(bool Value)
{
    if (Important == Value)
        return;
    Important = Value;
    findChild<QPushButton *>(QStringLiteral("MImg_Important"))
        ->setToolTip(Value ? QStringLiteral("중요쪽지를 해제합니다.") : QStringLiteral("중요쪽지로 설정합니다."));
}

void TFrm_RecvMsg::ChangeMyStatus()
{
    // When the user's own status is no longer online, the note windows are closed. One already
    // closing is left alone.
    if (UserInfo && !IsOnlineStatus(UserInfo->StatusCode) && !Closing)
        close();
}

void TFrm_RecvMsg::ChangeBuddyStatus(TBuddyStatus &Status)
{
    // An empty id means that the sender is not in the buddy list, so no status news concerns this
    // window. Otherwise the window's own copy of the entry is brought up to date.
    if (SenderBuddy.UID().isEmpty() || Status.Id() != SenderBuddy.UID())
        return;
    SenderBuddy.SetStatusCode(Status.StatusCode());
    SenderBuddy.SetStatusMessage(Status.Message());
    SenderBuddy.SetRelationState(Status.RelationState());
    SenderBuddy.SetBlockFlag(Status.BlockFlag());
    SenderBuddy.SetStatusFlag(Status.StatusFlag());
    SenderBuddy.SetStatusNumber(Status.StatusNumber());
    auto *dialog = findChild<QPushButton *>(QStringLiteral("MImg_Dialog"));
    const bool online = !dialog->isHidden() && IsOnlineStatus(Status.StatusCode());
    dialog->setToolTip(online ? QStringLiteral("온라인") : QStringLiteral("오프라인"));
    dialog->setProperty("online", online);
}

void TFrm_RecvMsg::ChangeBuddyDisplay()
{
    // Refreshes the name without asking for the sender's status again.
    ShowSender(false);
}

// --- Class list ---

const std::vector<TFrm_RecvMsg *> &TFrm_RecvMsg::Forms()
{
    return List();
}

// Looks for another live window of the same note. Sender, session code and unique code together
// make up the key; the window itself and those already closing do not count.
bool TFrm_RecvMsg::HasTwin() const
{
    for (const TFrm_RecvMsg *f : List())
        if (f != this && !f->Closing && f->Msg->SenderID == Msg->SenderID && f->Msg->SessionCode == Msg->SessionCode &&
            f->Msg->UniqueCode == Msg->UniqueCode)
            return true;
    return false;
}

// Returns the oldest window with this key, or null. Unlike HasTwin it also finds a window that is
// closing, so CloseFormByKey tests the flag itself.
TFrm_RecvMsg *TFrm_RecvMsg::FindByKey(const QByteArray &SenderId, const QByteArray &SessionCode,
                                      const QByteArray &UniqueCode)
{
    for (TFrm_RecvMsg *f : List())
        if (f->Msg->SenderID == SenderId && f->Msg->SessionCode == SessionCode && f->Msg->UniqueCode == UniqueCode)
            return f;
    return nullptr;
}

int TFrm_RecvMsg::ReadFormByKey(const QByteArray &SenderId, const QByteArray &SessionCode, const QByteArray &UniqueCode)
{
    TFrm_RecvMsg *f = FindByKey(SenderId, SessionCode, UniqueCode);
    if (!f)
        return -1;
    f->MarkRead(false);
    // The position in the list of open windows, with -1 above for a note without a window. The
    // window is still in the list because MarkRead was told not to close it.
    return int(std::find(List().begin(), List().end(), f) - List().begin());
}

int TFrm_RecvMsg::ReadAllForms(bool CloseAfter)
{
    // Works on a copy of the list, since MarkRead calls into other parts and may close windows; a
    // change to the list would upset a loop over it. The result is the last index: three windows
    // give 2, none gives -1.
    const std::vector<TFrm_RecvMsg *> open = List();
    for (TFrm_RecvMsg *f : open)
        f->MarkRead(CloseAfter);
    return open.empty() ? -1 : int(open.size()) - 1;
}

void TFrm_RecvMsg::CloseFormByKey(const QByteArray &SenderId, const QByteArray &SessionCode,
                                  const QByteArray &UniqueCode)
{
    if (TFrm_RecvMsg *f = FindByKey(SenderId, SessionCode, UniqueCode); f && !f->Closing)
        f->close();
}

void TFrm_RecvMsg::ProtectFormByKey(const QByteArray &SenderId, const QByteArray &SessionCode,
                                    const QByteArray &UniqueCode, bool Value)
{
    // Searches by itself instead of using FindByKey, so that a closing window is passed over and a
    // live one with the same key is still found.
    for (TFrm_RecvMsg *f : List())
        if (!f->Closing && f->Msg->SenderID == SenderId && f->Msg->SessionCode == SessionCode &&
            f->Msg->UniqueCode == UniqueCode) {
            f->SetProtected(Value);
            return;
        }
}

void TFrm_RecvMsg::ImportantFormByKey(const QByteArray &SenderId, const QByteArray &SessionCode,
                                      const QByteArray &UniqueCode, bool Value)
{
    for (TFrm_RecvMsg *f : List())
        if (!f->Closing && f->Msg->SenderID == SenderId && f->Msg->SessionCode == SessionCode &&
            f->Msg->UniqueCode == UniqueCode) {
            f->SetImportant(Value);
            return;
        }
}

void TFrm_RecvMsg::CloseFormBySession(const QByteArray &SessionCode)
{
    // A cancellation's key may name its sender: another sender's note of that code stays open.
    for (TFrm_RecvMsg *f : List())
        if (!f->Closing && HistoryText::NoteKeyNames(SessionCode, f->Msg->SenderID, f->Msg->SessionCode)) {
            // Only the first match is closed, and the loop ends right after it, so no iterator is
            // used once the close has run.
            f->close();
            return;
        }
}

// Tells whether the note had a window, which lets OpenUnreadMsgForms skip opening a second one.
bool TFrm_RecvMsg::ShowNoActivateByKey(const QByteArray &SenderId, const QByteArray &SessionCode,
                                       const QByteArray &UniqueCode)
{
    TFrm_RecvMsg *f = FindByKey(SenderId, SessionCode, UniqueCode);
    if (f)
        f->ShowNoActivate();
    return f != nullptr;
}

void TFrm_RecvMsg::OpenUnreadMsgForms(QWidget *Owner, TConversationContext &context, int MaxCount)
{
    if (!UserInfo || UserInfo->UnreadCount <= 0 || !context.History)
        return;
    QStringList senders, sessions, uniques, dates, protects;
    context.History->GetListUnreadMSG(senders, sessions, uniques, dates, protects);
    const qsizetype n = senders.size();
    // The five lists describe one note per position. If their lengths differ, the positions cannot
    // be trusted to match and nothing is opened.
    if (n == 0 || sessions.size() != n || uniques.size() != n || dates.size() != n || protects.size() != n)
        return;
    // A MaxCount below 1 means no limit. With 3, the entries 0 to 2 are taken; notes that already
    // have a window count towards the limit too.
    for (qsizetype i = 0; i < n && (MaxCount < 1 || i < MaxCount); ++i) {
        const QByteArray sender = Cp949::fromUnicode(senders[i]);
        if (ShowNoActivateByKey(sender, sessions[i].toUtf8(), uniques[i].toUtf8()))
            continue;
        QByteArray packet;
        context.History->ViewInRecvMSG(senders[i], sessions[i], uniques[i], packet);
        const TMsgPacketRecv stored(packet, true);
        // Opened with kind 1, so the note stays unread until its window is activated. Any
        // non-empty protect text counts as protected.
        if (TFrm_RecvMsg *form = OpenStored(Owner, context, stored, 1, TCommonClass::TextToDateTime(dates[i]),
                                            !protects[i].isEmpty(), false))
            form->ShowNoActivate();
    }
}

// Builds a window from a note kept in the history. It returns null for an empty frame or a packet
// that cannot be put together again. The window deletes itself when closed, so the caller must not
// delete it.
TFrm_RecvMsg *TFrm_RecvMsg::OpenStored(QWidget *Owner, TConversationContext &context, const TMsgPacketRecv &Stored,
                                       int Kind, const QDateTime &RecvTime, bool Protected, bool Important)
{
    if (Stored.Frame.isEmpty())
        return nullptr;
    TMsgPacketData note;
    // AddPacket takes a packet it may change, while Stored is const, hence the copy.
    TMsgPacket chunk = Stored.Packet;
    if (!note.AddPacket(chunk) || !note.Combine(true, false))
        return nullptr;
    auto *form = new TFrm_RecvMsg(Owner, context, note, Kind);
    // The value "2" also keeps the window from saving its position when it closes.
    if (form->Msg->Header.ConfirmMSG == QLatin1String("2"))
        form->SavePosition = false;
    form->DisplayMsg(RecvTime);
    form->SetProtected(Protected);
    if (Important)
        form->SetImportant(true);
    return form;
}

// --- Events ---

void TFrm_RecvMsg::changeEvent(QEvent *event)
{
    TListFormBase::changeEvent(event);
    // The event comes both when the window gains and when it loses activation, hence the second
    // test. CloseAfter is false, as the user is about to read the note.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        MarkRead(false);
}

void TFrm_RecvMsg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TListFormBase::keyPressEvent(event);
}

void TFrm_RecvMsg::closeEvent(QCloseEvent *event)
{
    // Guards against a second close doing the work again. The position is saved only from a
    // visible window, so one hidden by the timer leaves the saved position unchanged. Deletion is
    // deferred because this window is still handling its own event.
    if (!Closing) {
        Closing = true;
        StopDownload();
        if (SavePosition && isVisible())
            TRegInfo::SetFormPosition(*this);
        deleteLater();
    }
    event->accept();
}
