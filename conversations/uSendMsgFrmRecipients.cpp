// The note composer's three lists: adding with the rights check and the 5000 limit, the boxes,
// the picker, drops of people and groups from the trees, and presence changes of the people
// listed.
#include "conversations/uSendMsgFrm.h"

#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/MTransparentRichEdit.h"
#include "core/NodeDragObject.h"
#include "core/UserInfo.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>

namespace {

// A buddy the user asked for who has not answered yet (record kind 1 only).
bool Unconfirmed(const TBuddyInfo &b)
{
    // For kind 1, relation states 0 and 3 pass and any other value counts as unanswered; records
    // of other kinds are never unconfirmed, whatever their state.
    return b.Kind() == 1 && b.RelationState() != 0 && b.RelationState() != 3;
}

// Views, not copies: these run once per person added, over lists of up to 5000.
bool Listed(const TArrBuddyInfo &list, QByteArrayView id)
{
    return std::any_of(list.begin(), list.end(), [&](const TBuddyInfo &b) { return b.UIDView() == id; });
}

// Entries without an id are not people: a list of three with one blank id counts as 2. Names skips
// the same entries, so both give the same number.
int People(const TArrBuddyInfo &list)
{
    return int(std::count_if(list.begin(), list.end(), [](const TBuddyInfo &b) { return !b.UIDView().isEmpty(); }));
}

// A state in neither this set nor that of IsPersonNode is passed over by DropNodes, and CanDrop
// refuses it when the node is dragged alone.
bool IsGroupNode(int state)
{
    return state == 1 || state == 6 || state == 8;
}

bool IsPersonNode(int state)
{
    return state == 2 || state == 7 || state == 9;
}

QStringList Names(const TArrBuddyInfo &list)
{
    QStringList names;
    for (const TBuddyInfo &b : list) {
        if (b.UID().isEmpty())
            continue;
        QString name;
        TBuddyInfoList::GetUniqueCaption(&b, name);
        names << (name.isEmpty() ? Cp949::toUnicode(b.Name()) : name);
    }
    return names;
}

} // namespace

// The lists are summed without comparing them, so someone who is both a recipient and in Ref
// counts twice towards the limit.
int TFrm_SendMsg::PeopleInLists() const
{
    return People(RecvBuddies) + People(RefBuddies) + People(HRefBuddies);
}

// Only a right of 2 restricts: the person must then belong to the user's own department or one
// below it. A refusal can close the composer, so callers that go on using it must hold a QPointer
// and test it after each add.
bool TFrm_SendMsg::RightAllows(const TBuddyInfo &Buddy, int PeopleListed)
{
    if (!UserInfo)
        return true;
    // PeopleListed covers all three lists. With all of them empty the one-to-one right decides;
    // with one person already in Ref, even the first recipient is judged by the one-to-many right.
    const qint32 right = PeopleListed == 0 ? UserInfo->MsgLevel1vs1 : UserInfo->MsgLevel1vsN;
    if (right != 2)
        return true;
    const QByteArray own = Cp949::fromUnicode(UserInfo->DeptCode);
    if (Buddy.DeptCode() == own || UserInfo->GroupList().IsSubGroup(Buddy.DeptCode(), own, 3))
        return true;
    NoShow = true;
    FContext.Inform(this, QStringLiteral("권한이 없습니다."));
    if (!isVisible())
        close();
    return false;
}

// Reads the lists once so that a run of adds needs no further scans. The tally is valid only while
// people are added through AddTo with this same tally; any other change to the lists makes it
// stale.
TFrm_SendMsg::TTally TFrm_SendMsg::Tally(const TArrBuddyInfo &List) const
{
    TTally tally;
    for (const TBuddyInfo &b : List)
        if (!b.UIDView().isEmpty())
            tally.Ids.insert(b.UID());
    tally.InList = People(List);
    tally.InAll = PeopleInLists();
    return tally;
}

// Returns the number of people in List after the call, or -1 when the person was refused. A blank
// id or someone already listed leaves the count as it was. The rights check comes before the
// duplicate test, so callers that want listed people skipped silently test for them first, as
// DropNodes does.
int TFrm_SendMsg::AddTo(TArrBuddyInfo &List, const TBuddyInfo &Buddy, bool CheckLimit, TTally *Known)
{
    const int count = Known ? Known->InList : People(List);
    if (Buddy.UIDView().isEmpty())
        return count;
    const int all = Known ? Known->InAll : PeopleInLists();
    if (!RightAllows(Buddy, all))
        return -1;
    if (Known ? Known->Ids.contains(Buddy.UID()) : Listed(List, Buddy.UIDView()))
        return count;
    // The limit is shared by the three lists: 3000 recipients, 1500 Ref and 500 hidden Ref make
    // 5000, and the next person is refused whichever list is meant.
    if (CheckLimit && all >= MaxRecipients) {
        Refuse(QString::number(MaxRecipients) + QStringLiteral("명만 전송 가능합니다."));
        return -1;
    }
    List.push_back(Buddy);
    // The tally must follow each push, or the next add would miss a duplicate or pass the limit.
    if (Known) {
        Known->Ids.insert(Buddy.UID());
        ++Known->InList;
        ++Known->InAll;
    }
    return count + 1;
}

// Changes the list only; the box, caption and counter follow when the caller runs
// DisplayRecvBuddies, which lets a long run of adds redraw once.
int TFrm_SendMsg::AddRecvBuddy(const TBuddyInfo &Buddy, bool CheckLimit)
{
    return AddTo(RecvBuddies, Buddy, CheckLimit);
}

int TFrm_SendMsg::AddRefBuddy(const TBuddyInfo &Buddy, bool CheckLimit)
{
    return AddTo(RefBuddies, Buddy, CheckLimit);
}

int TFrm_SendMsg::AddHRefBuddy(const TBuddyInfo &Buddy, bool CheckLimit)
{
    return AddTo(HRefBuddies, Buddy, CheckLimit);
}

int TFrm_SendMsg::RecvBuddyCount() const
{
    return People(RecvBuddies);
}

TArrBuddyInfo &TFrm_SendMsg::ListOf(int Target)
{
    return Target == 1 ? RefBuddies : Target == 2 ? HRefBuddies : RecvBuddies;
}

// For the three names A, B and C the caption ends in "A 외 2명" and the counter reads "(3/5000명)".
// The counter covers recipients only, though Ref and hidden Ref use up the same limit.
void TFrm_SendMsg::DisplayRecvBuddies()
{
    const QStringList names = Names(RecvBuddies);
    EditRcvUser->setPlainText(names.join(QStringLiteral(", ")));
    QString caption = QStringLiteral("쪽지 보내기");
    if (names.size() == 1)
        caption += QStringLiteral(" - ") + names.first();
    else if (names.size() > 1)
        caption += QStringLiteral(" - ") + names.first() + QStringLiteral(" 외 ") + QString::number(names.size() - 1) +
                   QStringLiteral("명");
    SetCaptionText(caption);
    Lbl_RecvID->setText(QStringLiteral("(%1/%2명)").arg(names.size()).arg(MaxRecipients));
}

void TFrm_SendMsg::DisplayRefBuddies()
{
    EditRcvRefUser->setPlainText(Names(RefBuddies).join(QStringLiteral(", ")));
}

void TFrm_SendMsg::DisplayHRefBuddies()
{
    EditRcvHRefUser->setPlainText(Names(HRefBuddies).join(QStringLiteral(", ")));
}

// The list is cleared before the tally is taken, so its former people free their places: with 1200
// in Ref and 300 in hidden Ref, 3500 recipients fit. Buddies must not be the list being filled,
// since clearing would empty it too. People added before a refusal stay.
int TFrm_SendMsg::Refill(TArrBuddyInfo &List, const TArrBuddyInfo &Buddies)
{
    List.clear();
    TTally tally = Tally(List);
    QPointer<TFrm_SendMsg> alive(this);
    for (const TBuddyInfo &b : Buddies) {
        if (b.UIDView().isEmpty() || Unconfirmed(b))
            continue;
        if (AddTo(List, b, true, &tally) == -1 || !alive)
            return -1;
    }
    return tally.InList;
}

// A refusal part-way still shows the people taken. The null answer means only that the composer
// was destroyed during the refill, after which no member may be touched.
QWidget *TFrm_SendMsg::SetRecvBuddies(const TArrBuddyInfo &Buddies, const QVariant &)
{
    QPointer<TFrm_SendMsg> alive(this);
    Refill(RecvBuddies, Buddies);
    if (!alive)
        return nullptr;
    DisplayRecvBuddies();
    return this;
}

QWidget *TFrm_SendMsg::SetRefBuddies(const TArrBuddyInfo &Buddies, const QVariant &)
{
    QPointer<TFrm_SendMsg> alive(this);
    Refill(RefBuddies, Buddies);
    if (!alive)
        return nullptr;
    DisplayRefBuddies();
    return this;
}

QWidget *TFrm_SendMsg::SetHRefBuddies(const TArrBuddyInfo &Buddies, const QVariant &)
{
    QPointer<TFrm_SendMsg> alive(this);
    Refill(HRefBuddies, Buddies);
    if (!alive)
        return nullptr;
    DisplayHRefBuddies();
    return this;
}

void TFrm_SendMsg::OpenPicker(int Mode)
{
    if (!FContext.Contacts || Sending)
        return;
    TNotePickerArgs args;
    args.Title = QStringLiteral("쪽지 보내기 (사용자 추가)");
    // The picker gets what is left of the common limit: with 1200 people over the three lists it
    // may add 3800.
    args.MaxCount = MaxRecipients - PeopleInLists();
    args.Mode = Mode;
    args.Width = PickerWidth;
    args.Recv = RecvBuddies;
    args.Ref = RefBuddies;
    args.HRef = HRefBuddies;
    // The answer can come after the composer is gone, so the callback holds a QPointer instead of
    // this.
    QPointer<TFrm_SendMsg> self(this);
    args.OnSelect = [self](const TArrBuddyInfo &recv) -> QWidget * {
        return self ? self->SetRecvBuddies(recv) : nullptr;
    };
    FContext.Contacts->ShowNotePicker(this, args);
}

// --- Drops ---

void TFrm_SendMsg::WireDrops()
{
    // The recipient boxes, the title and the editor take drops of people themselves; files and
    // people dropped anywhere else reach the window.
    for (QWidget *w : {static_cast<QWidget *>(EditRcvUser), static_cast<QWidget *>(EditRcvRefUser),
                       static_cast<QWidget *>(EditRcvHRefUser), static_cast<QWidget *>(EditTitle),
                       static_cast<QWidget *>(MREdt_Contents)}) {
        w->setAcceptDrops(true);
        w->installEventFilter(this);
        // A scroll area such as QTextEdit receives its drag events on the viewport, so the filter
        // has to sit there as well as on the box itself.
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
            area->viewport()->setAcceptDrops(true);
            area->viewport()->installEventFilter(this);
        }
    }
}

// The filter may report a viewport, so the search climbs through the parents until it meets a
// known box. The title counts as hidden Ref; the editor and everything else fall through to the
// recipients.
int TFrm_SendMsg::DropTarget(const QWidget *Control) const
{
    for (const QWidget *w = Control; w && w != this; w = w->parentWidget()) {
        if (w == EditRcvRefUser)
            return 1;
        if (w == EditRcvHRefUser || w == EditTitle)
            return 2;
        if (w == EditRcvUser)
            return 0;
    }
    return 0;
}

// Decides only what the cursor shows during a drag. Rights, duplicates and the limit over the
// three lists are settled by AddTo when the drop comes.
bool TFrm_SendMsg::CanDrop(int Target, const QMimeData *Data) const
{
    if (Sending)
        return false;
    const TNodeDragObject *chain = TNodeDragMimeData::Chain(Data);
    if (!chain)
        return false;
    const TArrBuddyInfo &list = Target == 1 ? RefBuddies : Target == 2 ? HRefBuddies : RecvBuddies;
    if (TBuddyInfoList::CountArrBuddyInfo(list) >= MaxRecipients)
        return false;
    if (!chain->Buddy() && !chain->Group())
        return false;
    if (chain->Next())
        return true; // a chain of several nodes is not tested node by node
    if (!IsGroupNode(chain->StateIndex) && !IsPersonNode(chain->StateIndex))
        return false;
    if (IsPersonNode(chain->StateIndex)) {
        const TBuddyInfo *b = chain->Buddy();
        return b && !b->UID().isEmpty() && !Unconfirmed(*b);
    }
    return true;
}

// Walks the chain node by node, expanding groups from the user's buddy list and adding single
// people directly. The first refusal ends the whole chain, but those already added stay and are
// shown. Duplicates and unconfirmed buddies are skipped without making the result false.
bool TFrm_SendMsg::DropNodes(int Target, const TNodeDragObject *Chain)
{
    QPointer<TFrm_SendMsg> alive(this);
    TArrBuddyInfo &list = ListOf(Target);
    TTally tally = Tally(list);
    auto add = [&](const TBuddyInfo &b) {
        return AddTo(list, b, true, &tally);
    };
    const QByteArray ownId = UserInfo ? Cp949::fromUnicode(UserInfo->UserID) : QByteArray();
    bool complete = true;
    for (const TNodeDragObject *node = Chain; node && complete && alive; node = node->Next()) {
        if (IsGroupNode(node->StateIndex) && node->Group() && UserInfo) {
            const TGroupInfo &group = *node->Group();
            const TBuddyInfoList &buddies = UserInfo->BuddyList();
            QByteArray lastId;
            // The count is held against the room in the target list: with 4900 people listed, a
            // group of 120 exceeds the remaining 100 and is refused whole. The total over the
            // three lists is checked by AddTo, person by person.
            const int count = group.Kind() == 3 ? buddies.CountBuddiesOfGroup(group, true, false, false, true, lastId)
                                                : buddies.CountGroupBuddiesDeep(group.Kind(), group.GroupID(), true,
                                                                                false, false, lastId);
            if (count == 0)
                continue;
            // A group that does not fit is refused before anyone of it is added.
            if (count > MaxRecipients - tally.InList) {
                FContext.Inform(this, QStringLiteral("동시에 쪽지 전송이 가능한 사용자 수는 ") +
                                          QString::number(MaxRecipients) + QStringLiteral("명입니다."));
                complete = false;
                break;
            }
            for (int i = 0; i < buddies.Count() && alive; ++i) {
                // The user's own record is left out of a group, and so is anyone of another kind:
                // group ids are compared only between records of the same kind.
                const TBuddyInfo &b = *buddies.Item(i);
                if (b.UIDView().isEmpty() || b.UIDView() == ownId || b.Kind() != group.Kind() || Unconfirmed(b) ||
                    tally.Ids.contains(b.UID()))
                    continue;
                // Someone belongs to the dropped group directly or through a group beneath it.
                if (b.GroupID() != group.GroupID() &&
                    !UserInfo->GroupList().IsSubGroup(b.GroupID(), group.GroupID(), group.Kind()))
                    continue;
                if (add(b) == -1) {
                    complete = false;
                    break;
                }
            }
        } else if (IsPersonNode(node->StateIndex) && node->Buddy()) {
            const TBuddyInfo &b = *node->Buddy();
            // Testing the tally here keeps a person already listed from reaching the rights check,
            // where a refusal would end the drop.
            if (Unconfirmed(b) || tally.Ids.contains(b.UID()))
                continue;
            if (add(b) == -1)
                complete = false;
        }
    }
    // The list reference points into the composer, so this test must come before the list or a box
    // is used again.
    if (!alive)
        return false;
    if (TBuddyInfoList::CountArrBuddyInfo(list) > 0) {
        if (Target == 1)
            DisplayRefBuddies();
        else if (Target == 2)
            DisplayHRefBuddies();
        else
            DisplayRecvBuddies();
    }
    return complete;
}

namespace {

// Links that are not local files, such as a web address dragged from a browser, are left out; an
// empty result means the drop holds nothing to attach.
QStringList DroppedFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

} // namespace

// Anything dropped on the window itself goes to the recipients, so people are tested against list
// 0.
void TFrm_SendMsg::dragEnterEvent(QDragEnterEvent *event)
{
    if (CanDrop(0, event->mimeData()) || (!Sending && !DroppedFiles(event->mimeData()).isEmpty()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFrm_SendMsg::dragMoveEvent(QDragMoveEvent *event)
{
    if (CanDrop(0, event->mimeData()) || (!Sending && !DroppedFiles(event->mimeData()).isEmpty()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFrm_SendMsg::dropEvent(QDropEvent *event)
{
    // People come before files: a drop carrying a node chain is never looked at for files.
    if (const TNodeDragObject *chain = TNodeDragMimeData::Chain(event->mimeData())) {
        event->acceptProposedAction();
        DropNodes(0, chain);
        return;
    }
    const QStringList files = DroppedFiles(event->mimeData());
    if (files.isEmpty() || Sending)
        return;
    event->acceptProposedAction();
    // No further drops while these are added.
    setAcceptDrops(false);
    AddAttachFiles(files, false);
    setAcceptDrops(true);
}

bool TFrm_SendMsg::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return TListFormBase::eventFilter(watched, event);
    // Enter and move events derive from QDropEvent in Qt, so one cast serves all three types
    // admitted above.
    auto *drop = static_cast<QDropEvent *>(event);
    const QMimeData *data = drop->mimeData();
    const int target = DropTarget(qobject_cast<QWidget *>(watched));
    if (TNodeDragMimeData::Chain(data)) {
        if (type == QEvent::Drop) {
            drop->acceptProposedAction();
            DropNodes(target, TNodeDragMimeData::Chain(data));
        } else if (CanDrop(target, data)) {
            drop->acceptProposedAction();
        } else {
            drop->ignore();
        }
        // Returning true keeps the event from the box, which would otherwise handle the drop
        // itself and could insert it as text.
        return true;
    }
    if (!DroppedFiles(data).isEmpty()) {
        // Files dropped on a box or the editor are attachments, as anywhere on the window.
        if (type == QEvent::Drop)
            dropEvent(drop);
        else if (!Sending)
            drop->acceptProposedAction();
        return true;
    }
    // A drag with neither people nor local files, such as selected text, goes on to the control as
    // usual.
    return TListFormBase::eventFilter(watched, event);
}

// --- The Ref area ---

void TFrm_SendMsg::SetRefView(bool Open)
{
    // Closing the rows only hides them; the people in Ref and hidden Ref stay in their lists and
    // count towards the limit.
    FRefView = Open;
    Pnl_Ref->setVisible(Open);
    Pnl_HRef->setVisible(Open);
    MImg_RefView->setText(Open ? QStringLiteral("▲") : QStringLiteral("▼"));
    MImg_RefView->setToolTip(Open ? QStringLiteral("참조/숨은참조 입력란 닫기")
                                  : QStringLiteral("참조/숨은참조 입력란 열기"));
    if (UserInfo)
        UserInfo->SendMsg_RefView = Open;
}

// --- Presence and profile changes of the people listed ---

void TFrm_SendMsg::ChangeBuddyStatus(TBuddyStatus &Status)
{
    TListFormBase::ChangeBuddyStatus(Status);
    // Copies follow presence too: Send decides on offline delivery from all three lists.
    for (TArrBuddyInfo *list : {&RecvBuddies, &RefBuddies, &HRefBuddies})
        for (TBuddyInfo &b : *list) {
            // The search doesn't stop at a match, because the same person may stand in more than
            // one list and each copy has to follow.
            if (b.UID() != Status.Id())
                continue;
            b.SetStatusCode(Status.StatusCode());
            b.SetStatusMessage(Status.Message());
            b.SetRelationState(Status.RelationState());
            b.SetBlockFlag(Status.BlockFlag());
            b.SetStatusFlag(Status.StatusFlag());
            b.SetStatusNumber(Status.StatusNumber());
        }
    EditRcvUser->viewport()->update();
}

void TFrm_SendMsg::ChangeBuddyInfo(const QString &Id, const QByteArray &Detail)
{
    // Ids are kept as CP949 bytes in the records, so the incoming one is converted once before the
    // loop. Only the recipients' copies take the new profile.
    const QByteArray id = Cp949::fromUnicode(Id);
    for (TBuddyInfo &b : RecvBuddies)
        if (b.UID() == id)
            b.SetProfileBlock(Detail);
}

void TFrm_SendMsg::ChangeBuddyPicture(const QString &Id, const QByteArray &Picture)
{
    const QByteArray id = Cp949::fromUnicode(Id);
    for (TBuddyInfo &b : RecvBuddies)
        if (b.UID() == id)
            b.SetPictureBlock(Picture);
}

void TFrm_SendMsg::ChangeBuddyDisplay()
{
    TListFormBase::ChangeBuddyDisplay();
    // Names are rebuilt from the records, so a changed display setting reaches the recipients' box
    // and the window caption together.
    DisplayRecvBuddies();
}
