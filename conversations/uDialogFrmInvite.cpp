// The chat window's invitations and the ways its participants reach other windows: the invite
// button and the picker, buddies dragged onto the window, the participant menu, the attach, file
// and remote-control buttons, files dropped onto the window, and the presence hooks.
#include "conversations/uDialogFrm.h"

#include "contacts/ContactsServices.h"
#include "conversations/ChatInvite.h"
#include "conversations/uSendMsgFrm.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "core/MTransparentRichEdit.h"
#include "core/NodeDragObject.h"
#include "core/UnofferedCommand.h"
#include "core/UserInfo.h"
#include "core/uListFormBase.h"
#include "core/uMyDialogs.h"
#include "core/uType.h"
#include "protocol/MainWindowServices.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Ids are held here as code page 949 bytes. The log text and the UTF-8 form below both start from
// this decoding.
QString Local(const QByteArray &text)
{
    return Cp949::toUnicode(text);
}

// For the calls that take an id as UTF-8, such as SendBIN and SendBAD; FieldIds is given ids in
// their local bytes instead.
QByteArray Utf8(const QByteArray &local)
{
    return Local(local).toUtf8();
}

// Local files a drag carries; nothing when it carries anything else.
QStringList LocalFiles(const QMimeData *data)
{
    QStringList files;
    // Null data and data without URLs both give an empty list, which DragEvent takes to mean that
    // this is no file drag.
    if (!data || !data->hasUrls())
        return files;
    // Each URL is judged by itself, so a mixed drag still yields its files: a document, a folder
    // and a web link together give one entry, the document.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            files << url.toLocalFile();
    return files;
}

} // namespace

// People are matched by id alone. A record with an empty id matches nobody, so two records without
// ids are not taken for the same person.
bool TFrm_Dialog::IsMember(const TBuddyInfo &Buddy) const
{
    for (const TBuddyInfo &b : SessionMembers)
        if (!b.UID().isEmpty() && b.UID() == Buddy.UID())
            return true;
    return false;
}

// The result points into RequestedBuddies itself, so a caller edits the stored record and must not
// keep the pointer past a change to that list. An empty id finds nothing.
TBuddyInfo *TFrm_Dialog::FindRequested(const QByteArray &Id)
{
    for (TBuddyInfo &b : RequestedBuddies)
        if (!Id.isEmpty() && b.UID() == Id)
            return &b;
    return nullptr;
}

// --- Invitations ---

void TFrm_Dialog::MImg_InviteClick()
{
    const int count = ParticipantCount();
    // A full window never opens the picker. Otherwise the picker is given the places left: with a
    // limit of 10 and 7 present it would get 3.
    if (count >= MaxParticipants) {
        FContext.Inform(this, QString::number(MaxParticipants) + QStringLiteral("명까지 동시 대화가 가능합니다."));
        return;
    }
    if (!FContext.Contacts)
        return;
    // The picker answers through a callback, and the window may be gone by then. The guarded
    // pointer turns null in that case and the answer is dropped.
    QPointer<TFrm_Dialog> self = this;
    FContext.Contacts->ShowSelectBuddy(QStringLiteral("대화 하기 (초대하기)"), MaxParticipants - count,
                                       [self](const TArrBuddyInfo &picked) {
                                           if (self)
                                               self->InviteSelected(picked);
                                       });
}

// Sorts the buddies into refused, offline and invited, and sends one request for the last group.
// It does not count places: the invite button passes the room left to the picker, and DropBuddies
// has Judge weigh it first. Returns null for an empty list or when the window went away during the
// loop.
QWidget *TFrm_Dialog::InviteSelected(const TArrBuddyInfo &Buddies)
{
    if (Buddies.empty())
        return nullptr;
    QByteArrayList ids;
    // Needed inside the loop: CanInvite can end in this window being destroyed, after which no
    // member may be touched, not even to write the refusal.
    QPointer<TFrm_Dialog> self = this;
    for (const TBuddyInfo &b : Buddies) {
        if (b.UID().isEmpty())
            continue;
        // The permission test comes before the online test, so a buddy who fails both gets the
        // refusal line and not the offline line.
        if (!CanInvite(b, int(RequestedBuddies.size()))) {
            if (!self)
                return nullptr; // a hidden window closes on a refusal
            WriteSystemLine(TreeCaption(b) + QStringLiteral(" 님을 초대할 권한이 없습니다."), false);
        } else if (!IsOnlineStatus(b.StatusCode())) {
            WriteSystemLine(TreeCaption(b) + QStringLiteral(" 님은 오프라인 상태입니다."), false);
        } else {
            ids << b.UID();
        }
    }
    // One request names everybody who passed. Of three picks with one refused and one offline, it
    // carries a single id and the other two leave a system line each; with nobody left, nothing is
    // sent.
    if (!ids.isEmpty())
        FContext.Main->SendLAU("4", FieldIds(ids), "2", QByteArray(), SessionCode, QByteArray(), QByteArray());
    return this;
}

// --- Buddies dragged onto the window ---

void TFrm_Dialog::HookDragDrop(QWidget *Instance)
{
    // Every control: an editor takes drops on its viewport, which has no drop flag of its own.
    if (Instance != this)
        Instance->installEventFilter(this);
    // The search is recursive, so nested viewports are covered too. Controls created after this
    // call are not watched until it runs again.
    for (QWidget *child : Instance->findChildren<QWidget *>())
        child->installEventFilter(this);
}

// Asked on enter, on every move and again on the drop, so it has no side effects. Dragging follows
// the invite button: while that is missing or disabled, or the window is full, no buddy drag is
// taken.
bool TFrm_Dialog::BuddyDragAccepted(const QMimeData *Data) const
{
    const TNodeDragObject *chain = TNodeDragMimeData::Chain(Data);
    const QPushButton *invite = InputButtons.value(0);
    if (!chain || !invite || !invite->isEnabled() || ParticipantCount() >= MaxParticipants)
        return false;
    return chatinvite::AcceptsDrag(chain, [this](const TBuddyInfo &b) { return IsMember(b); });
}

// Turns the dragged chain into a list of buddies, then lets Judge weigh it against the places
// left. InviteSelected is reached for the Invite outcome alone; the other outcomes write a line
// or, for Nothing, end silently.
void TFrm_Dialog::DropBuddies(const TNodeDragObject *Chain)
{
    if (!UserInfo || !Chain)
        return;
    const auto isMember = [this](const TBuddyInfo &b) {
        return IsMember(b);
    };
    const TArrBuddyInfo collected = chatinvite::Collect(Chain, UserInfo->BuddyList(), OwnId(), isMember);
    switch (chatinvite::Judge(collected, MaxParticipants - ParticipantCount(), OwnId())) {
    case chatinvite::DropOutcome::Nothing:
        break;
    case chatinvite::DropOutcome::TooMany:
        WriteSystemLine(QString::number(MaxParticipants) + QStringLiteral("까지 동시에 대화가 가능합니다."), true);
        break;
    case chatinvite::DropOutcome::OnlySelf:
        WriteSystemLine(QStringLiteral("자기 자신에게는 대화 하기를 신청할 수 없습니다."), false);
        break;
    case chatinvite::DropOutcome::Invite:
        InviteSelected(collected);
        break;
    }
}

// Shared by the four drag handlers. True means the event is settled, accepted or refused, and the
// base class must not see it; false passes it on. Buddy chains are tried before files.
bool TFrm_Dialog::DragEvent(QEvent *event)
{
    const QEvent::Type type = event->type();
    // Must come before the cast below, because a leave event is not a QDropEvent and carries no
    // data.
    if (type == QEvent::DragLeave) {
        // Leaving the drop area makes the input editable again.
        MREdt_Contents->SetReadOnly(false);
        return false;
    }
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    // Enter and move events derive from QDropEvent in Qt, so one cast serves all three types that
    // get this far.
    auto *drop = static_cast<QDropEvent *>(event);
    const QMimeData *data = drop->mimeData();
    if (TNodeDragMimeData::Chain(data)) {
        // A refused buddy drag also returns true: it must not fall through to the file test or
        // reach the base class, which could accept it.
        if (!BuddyDragAccepted(data)) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        if (type == QEvent::Drop)
            DropBuddies(TNodeDragMimeData::Chain(data));
        return true;
    }
    const QStringList files = LocalFiles(data);
    if (files.isEmpty() || !Pnl_ContentsSend->isEnabled())
        return false;
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
        // A drop ends the drag without passing through the leave branch, so the read-only state
        // set while hovering has to be undone here, before the file windows open.
        MREdt_Contents->SetReadOnly(false);
        SendDroppedFiles(files);
    } else {
        // Set again on every enter and move; leaving and dropping are the two ways it is cleared.
        MREdt_Contents->SetReadOnly(true);
    }
    return true;
}

void TFrm_Dialog::dragEnterEvent(QDragEnterEvent *event)
{
    if (!DragEvent(event))
        TListFormBase::dragEnterEvent(event);
}

void TFrm_Dialog::dragMoveEvent(QDragMoveEvent *event)
{
    if (!DragEvent(event))
        TListFormBase::dragMoveEvent(event);
}

void TFrm_Dialog::dragLeaveEvent(QDragLeaveEvent *event)
{
    // The result can be ignored: for a leave event DragEvent returns false, and the base class
    // gets the event in any case.
    DragEvent(event);
    TListFormBase::dragLeaveEvent(event);
}

void TFrm_Dialog::dropEvent(QDropEvent *event)
{
    if (!DragEvent(event))
        TListFormBase::dropEvent(event);
}

// --- The participant menu ---

void TFrm_Dialog::BuildBuddyMenu()
{
    // Built once and reused. PopupBuddyMenu sets the person in FMenuBuddyId and adapts the entries
    // by object name, so a renamed entry must be renamed there as well.
    Pmu_Buddy_PopBuddy = new QMenu(this);
    Pmu_Buddy_PopBuddy->setObjectName(QStringLiteral("Pmu_Buddy_PopBuddy"));
    // Looks the person up when an entry runs instead of keeping a pointer, since the member list
    // can change while the menu is open. A member who has left gives an empty list.
    auto selected = [this]() -> TArrBuddyInfo {
        const TBuddyInfo *member = FindMember(FMenuBuddyId);
        return member ? TArrBuddyInfo{*member} : TArrBuddyInfo{};
    };
    // Wraps each command in a membership check, so run is called only while the person is still in
    // the session. The commands rely on this for a list that is not empty.
    auto item = [this](const char *name, const QString &caption, std::function<void()> run) {
        QAction *action = Pmu_Buddy_PopBuddy->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, run] {
            if (FindMember(FMenuBuddyId))
                run();
            TV_Buddy->viewport()->update();
        });
        return action;
    };
    MainWindowServices *main = FContext.Main;
    // The commands capture by value because main and selected are locals of this function and are
    // gone when an entry is triggered.
    item("Mui_PopBuddy_SendMsg", QStringLiteral("쪽지쓰기"), [=] { main->OpenSendMsgWindow(selected(), true); });
    item("Mui_PopBuddy_Dialog", QStringLiteral("대화하기"), [=] { main->OpenDialogWindow(selected()); });
    item("Mui_PopBuddy_MiniDialog", QStringLiteral("미니대화 하기(&U)"), [=] {
        main->OpenMiniDialogWindow(selected());
    })->setVisible(false);
    // Voice chat and the message box of one person are hidden by the form.
    UnofferedCommand::Mark(item("Mui_PopBuddy_AudioChat", QStringLiteral("음성대화 하기(&A)"), [] {
    }))->setVisible(false);
    UnofferedCommand::Mark(item("Mui_PopBuddy_History", QStringLiteral("메시지 보관함(&H)..."), [] {
    }))->setVisible(false);
    item("Mui_PopBuddy_SendFile", QStringLiteral("파일전송"), [=] { main->OpenSendFileWindow(selected()); });
    UnofferedCommand::Mark(
        item("Mui_PopBuddy_SendSMS", QStringLiteral("문자전송"), [=] { main->OpenSendSMSWindow(selected()); }));
    UnofferedCommand::Mark(item("Mui_PopBuddy_SendMail", QStringLiteral("메일쓰기"), [] {}));
    item("Mui_PopBuddy_Remote", QStringLiteral("원격제어"), [=] { main->OpenRemoteControl(selected()); });
    item("Mui_PopBuddy_Info", QStringLiteral("개인정보"), [=] {
        // front() depends on the check item makes just before calling run; without it the list
        // could be empty.
        const TArrBuddyInfo one = selected();
        main->SendBIN(one.front().Kind(), QByteArray(), Utf8(one.front().UID()), QByteArray());
    });
    QAction *bar = Pmu_Buddy_PopBuddy->addSeparator();
    // The separator is named so that PopupBuddyMenu can hide it together with the submenu below
    // it.
    bar->setObjectName(QStringLiteral("Mui_PopBuddy_AddBar"));
    QMenu *myList = Pmu_Buddy_PopBuddy->addMenu(QStringLiteral("마이리스트에 등록"));
    myList->setObjectName(QStringLiteral("Mui_PopBuddy_AddMyList"));
    QMenu *existing = myList->addMenu(QStringLiteral("기존 그룹에 추가"));
    existing->setObjectName(QStringLiteral("Mui_PopBuddy_AddToGroup"));
    // The groups are filled in each time the submenu opens, so changes to them show up. Without
    // the clear the entries would pile up with every opening.
    connect(existing, &QMenu::aboutToShow, this, [this, existing, main] {
        existing->clear();
        // A copy for the callback: the chosen group receives the person the submenu was opened
        // for, even if FMenuBuddyId changes later.
        const QByteArray id = FMenuBuddyId;
        main->BuildGroupSubMenu(
            existing, id,
            [main, id](const TGroupInfo &group) { main->SendBAD(Utf8(id), Utf8(group.GroupID()), "1", 0); }, true, true,
            false);
    });
    QAction *newGroup = myList->addAction(QStringLiteral("새 그룹에 추가..."));
    newGroup->setObjectName(QStringLiteral("Mui_PopBuddy_AddToNewGroup"));
    connect(newGroup, &QAction::triggered, this, [this] {
        // This action is not made through item, so it has to check the membership itself.
        if (!FContext.Contacts || !FindMember(FMenuBuddyId))
            return;
        // Only the id and the kind are filled in. Kind 1 is also the kind PopupBuddyMenu searches
        // for when it decides whether to offer adding.
        TBuddyInfo record;
        record.SetUID(FMenuBuddyId);
        record.SetKind(1);
        FContext.Contacts->ShowAddGroupForm("1", {record}, QByteArray());
    });

    // The view and the input take the main window's text-pane menus.
    for (TRichEdit *pane : {static_cast<TRichEdit *>(MRedt_View), static_cast<TRichEdit *>(MREdt_Contents)}) {
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        // A scroll area reports this position in viewport coordinates, hence the mapping through
        // the viewport. The comparison tells the menu whether it serves the input or the view.
        connect(pane, &QWidget::customContextMenuRequested, this, [this, pane](const QPoint &at) {
            FContext.Main->PopupEditMenu(pane, pane == MREdt_Contents, pane->viewport()->mapToGlobal(at));
        });
    }
    TV_Buddy->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TV_Buddy, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // A click on empty space finds no item and opens no menu.
        if (QTreeWidgetItem *node = TV_Buddy->itemAt(at)) {
            TV_Buddy->setCurrentItem(node);
            PopupBuddyMenu(node->data(0, Qt::UserRole).toByteArray(), TV_Buddy->viewport()->mapToGlobal(at));
        }
    });
    connect(TV_Buddy, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
        if (!node)
            return;
        // Id and picture are remembered as copies, so they outlast the tree item. When the current
        // item goes away without a successor, the last selection stays.
        SelectedPictureId = node->data(0, Qt::UserRole).toByteArray();
        const TBuddyInfo *member = FindMember(SelectedPictureId);
        SelectedPictureInfo = member ? member->Picture() : QByteArray();
    });
}

void TFrm_Dialog::PopupBuddyMenu(const QByteArray &Id, const QPoint &GlobalPos)
{
    const TBuddyInfo *member = FindMember(Id);
    if (!member)
        return;
    // Set before the menu shows, because every entry resolves its person from this id.
    FMenuBuddyId = Id;
    const bool online = IsOnlineStatus(member->StatusCode());
    // Without UserInfo the person counts as no buddy, and the entries for adding stay visible.
    const bool buddy = UserInfo && UserInfo->BuddyList().FindBuddy(Id, "-1", KindSet({1}));
    // Visibility and enabling are worked out anew for each person, as the same menu serves them
    // all. For an offline member who is not a buddy, message, profile and adding remain usable
    // while chat, file and remote control are grey.
    for (QAction *action : Pmu_Buddy_PopBuddy->actions()) {
        const QString name = action->objectName();
        if (name == QLatin1String("Mui_PopBuddy_SendSMS") || name == QLatin1String("Mui_PopBuddy_SendMail"))
            action->setVisible(false);
        else if (name == QLatin1String("Mui_PopBuddy_Remote"))
            action->setVisible(true);
        if (name == QLatin1String("Mui_PopBuddy_Dialog") || name == QLatin1String("Mui_PopBuddy_MiniDialog") ||
            name == QLatin1String("Mui_PopBuddy_SendFile") || name == QLatin1String("Mui_PopBuddy_Remote"))
            action->setEnabled(online);
        // The submenu's name is set on the QMenu and not on its action, so it has to be read
        // through action->menu().
        if (name == QLatin1String("Mui_PopBuddy_AddBar") ||
            (action->menu() && action->menu()->objectName() == QLatin1String("Mui_PopBuddy_AddMyList")))
            action->setVisible(!buddy);
    }
    Pmu_Buddy_PopBuddy->popup(GlobalPos);
}

// --- Attachments, files and remote control for the participants ---

bool TFrm_Dialog::ReachableOrSay()
{
    // With a partner set, somebody must be online. Without one, any participant is enough: a group
    // of two offline members passes, while a one-to-one chat with an offline partner writes the
    // line and fails.
    if (OnlineParticipantCount() > 0 || (PartnerId.isEmpty() && ParticipantCount() > 0))
        return true;
    WriteSystemLine(PartnerId.isEmpty() ? QStringLiteral("대화 참여자가 없습니다.")
                                        : QStringLiteral("상대방이 오프라인 상태입니다."),
                    true);
    return false;
}

void TFrm_Dialog::MImg_SendMsgAttachClick()
{
    const QStringList files = ChooseFiles(this);
    if (files.isEmpty())
        return;
    // Kept in the window because the picker answers later; AttachToComposer reads the list from
    // here.
    AttachFiles = files;
    // With fewer than two participants there is nothing to pick. The first member with an id is
    // taken, online or not, unlike file sending, which needs somebody online.
    if (ParticipantCount() < 2) {
        const auto first = std::find_if(SessionMembers.begin(), SessionMembers.end(),
                                        [](const TBuddyInfo &b) { return !b.UID().isEmpty(); });
        if (first != SessionMembers.end())
            AttachSelected({*first});
        return;
    }
    if (!FContext.Contacts)
        return;
    QPointer<TFrm_Dialog> self = this;
    FContext.Contacts->ShowChooseBuddy(QStringLiteral("대화 하기 (쪽지첨부)"), int(SessionMembers.size()), false,
                                       SessionMembers, [self](const TArrBuddyInfo &picked) {
                                           if (self)
                                               self->AttachSelected(picked);
                                       });
}

// Opens the message window for the chosen people and hands it the files. Returns that window, or
// this one if none opened or the form registry does not know its handle.
QWidget *TFrm_Dialog::AttachSelected(const TArrBuddyInfo &Buddies)
{
    QWidget *composer = FContext.Main->OpenSendMsgWindow(Buddies, true);
    if (!composer || !TListFormBase::FindFormByHandle(composer->winId()))
        return this;
    QString address;
    FContext.Main->SendRMS(0, QByteArray(), address);
    // A window of another type is left unfilled but still becomes ReturnWindow.
    if (auto *note = qobject_cast<TFrm_SendMsg *>(composer)) {
        note->DisplayRecvBuddies();
        AttachToComposer(*note);
    }
    ReturnWindow = composer;
    return composer;
}

void TFrm_Dialog::MImg_SendFileClick()
{
    // Asked before the file dialog, so nobody chooses files for an unreachable partner.
    // SendDroppedFiles asks again, since the status can change while the dialog is open.
    if (!ReachableOrSay())
        return;
    const QStringList files = ChooseFiles(this);
    if (!files.isEmpty())
        SendDroppedFiles(files);
}

void TFrm_Dialog::SendDroppedFiles(const QStringList &Files)
{
    if (Files.isEmpty() || !ReachableOrSay())
        return;
    AttachFiles = Files;
    if (ParticipantCount() < 2) {
        // The loop runs to the end, so the last online member wins. The pointer is into
        // SessionMembers and is used before that list can change.
        const TBuddyInfo *last = nullptr;
        for (const TBuddyInfo &b : SessionMembers)
            if (!b.UID().isEmpty() && IsOnlineStatus(b.StatusCode()))
                last = &b;
        if (last)
            FileSendSelected({*last});
        return;
    }
    if (!FContext.Contacts)
        return;
    QPointer<TFrm_Dialog> self = this;
    FContext.Contacts->ShowChooseBuddy(QStringLiteral("대화 하기 (파일전송)"), 10, true, SessionMembers,
                                       [self](const TArrBuddyInfo &picked) {
                                           if (self)
                                               self->FileSendSelected(picked);
                                       });
}

QWidget *TFrm_Dialog::FileSendSelected(const TArrBuddyInfo &Buddies)
{
    QWidget *window = FContext.Main->OpenSendFile1NWindow(Buddies, AttachFiles);
    if (!window)
        return this;
    // ReturnWindow changes only once a window has really opened; on failure the earlier value
    // stays.
    ReturnWindow = window;
    return window;
}

void TFrm_Dialog::MBImg_RemoteControlClick()
{
    if (!ReachableOrSay())
        return;
    // Counts those online, where file sending counts all participants: with three members and one
    // online, remote control goes straight to that one without a picker.
    if (OnlineParticipantCount() < 2) {
        const TBuddyInfo *last = nullptr;
        for (const TBuddyInfo &b : SessionMembers)
            if (!b.UID().isEmpty() && IsOnlineStatus(b.StatusCode()))
                last = &b;
        if (last)
            RemoteControlSelected({*last});
        return;
    }
    if (!FContext.Contacts)
        return;
    QPointer<TFrm_Dialog> self = this;
    FContext.Contacts->ShowChooseBuddy(QStringLiteral("대화 하기 (원격제어)"), 1, true, SessionMembers,
                                       [self](const TArrBuddyInfo &picked) {
                                           if (self)
                                               self->RemoteControlSelected(picked);
                                       });
}

QWidget *TFrm_Dialog::RemoteControlSelected(const TArrBuddyInfo &Buddies)
{
    FContext.Main->OpenRemoteControl(Buddies);
    return this;
}

// --- Presence and profile hooks ---

void TFrm_Dialog::ChangeMyStatus()
{
    if (!UserInfo)
        return;
    // Going offline closes the window and returns before the away list is touched.
    if (!IsOnlineStatus(UserInfo->StatusCode)) {
        close(); // an ordinary close: a one-to-one window with its partner only hides
        return;
    }
    // Moving from one away status to another keeps the list; it is emptied on an online status
    // that is not away.
    if (!IsAwayStatus(UserInfo->StatusCode))
        AwayAnsweredUsers.clear();
}

void TFrm_Dialog::ChangeBuddyStatus(TBuddyStatus &Status)
{
    const QByteArray id = Status.Id();
    // The user's own status arrives through ChangeMyStatus and is ignored here.
    if (id.isEmpty() || id == OwnId())
        return;
    auto apply = [&Status](TBuddyInfo &b) {
        b.SetStatusCode(Status.StatusCode());
        b.SetStatusMessage(Status.Message());
        b.SetRelationState(Status.RelationState());
        b.SetBlockFlag(Status.BlockFlag());
        b.SetStatusFlag(Status.StatusFlag());
        b.SetStatusNumber(Status.StatusNumber());
    };
    // These two lists just take the new values. Session members are handled separately below,
    // because a change there can also send a request or write a line.
    for (TArrBuddyInfo *list : {&RequestedBuddies, &InvitedBuddies})
        for (TBuddyInfo &b : *list)
            if (b.UID() == id)
                apply(b);
    for (TBuddyInfo &b : SessionMembers) {
        if (b.UID() != id)
            continue;
        // Must be read before apply overwrites the status, or the step from online to offline
        // could not be seen. Repeated offline reports therefore write no second line.
        const bool wasOnline = IsOnlineStatus(b.StatusCode());
        apply(b);
        const bool online = IsOnlineStatus(b.StatusCode());
        // A window whose session went with the connection makes a new one at its next line.
        if (online && id == PartnerId && isVisible() && !FSessionLost) {
            FContext.Main->SendLAU("2", FieldIds({id}), "2", QByteArray(), SessionCode, QByteArray(), QByteArray());
            FPartnerInvited = FPartnerInvited || PartnerLeft; // a line written now waits, uninvited again
            TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("Dialog - ChangeBuddyStatus : ") +
                                                         QString::fromUtf8(SessionCode) + QStringLiteral(" | ") +
                                                         Local(id));
        } else if (wasOnline && !online && isVisible()) {
            WriteSystemLine(TreeCaption(b) + QStringLiteral(" 님이 오프라인 상태가 되었습니다."), true);
            TerminateAudioChat();
        }
    }
    if (ParticipantCount() > 0 || !InvitedBuddies.empty())
        RefreshParticipants();
}

void TFrm_Dialog::ChangeBuddyDisplay()
{
    RefreshParticipants();
}

void TFrm_Dialog::ChangeBuddyInfo(const QString &Id, const QByteArray &Detail)
{
    // The id arrives as text while the records hold code page 949 bytes, so it is converted once
    // before comparing. A block of any other size than ProfileBlockSize is ignored and the old
    // profile stays.
    const QByteArray id = Cp949::fromUnicode(Id);
    for (TArrBuddyInfo *list : {&RequestedBuddies, &SessionMembers})
        for (TBuddyInfo &b : *list)
            if (b.UID() == id && Detail.size() == TBuddyInfo::ProfileBlockSize)
                b.SetProfileBlock(Detail);
}

void TFrm_Dialog::ChangeBuddyPicture(const QString &Id, const QByteArray &Picture)
{
    const QByteArray id = Cp949::fromUnicode(Id);
    // As with the profile, a block whose size is not PictureBlockSize leaves the stored picture
    // alone.
    for (TArrBuddyInfo *list : {&RequestedBuddies, &SessionMembers})
        for (TBuddyInfo &b : *list)
            if (b.UID() == id && Picture.size() == TBuddyInfo::PictureBlockSize)
                b.SetPictureBlock(Picture);
}

void TFrm_Dialog::ReceivePIC(const QByteArray &UserId, const QByteArray &PictureInfo)
{
    // The layout shows no picture panel: only the records and the selection follow.
    if (TBuddyInfo *requested = FindRequested(UserId))
        requested->SetPicture(PictureInfo);
    if (TBuddyInfo *member = FindMember(UserId)) {
        if (member->Picture() != PictureInfo) {
            member->SetPicture(PictureInfo);
            // SelectedPictureInfo is a copy, so it has to follow by hand when the selected
            // member's picture changes.
            if (SelectedPictureId == UserId)
                SelectedPictureInfo = PictureInfo;
        }
    }
}

void TFrm_Dialog::AttachToComposer(TFrm_SendMsg &Composer)
{
    // The list is not emptied after use; the next choice or drop of files replaces it.
    if (!AttachFiles.isEmpty())
        Composer.AddAttachFiles(AttachFiles, false);
}
