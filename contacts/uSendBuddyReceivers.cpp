// The send window's receivers: adding and removing them, the picker, drops of buddies and groups,
// the receiver tree with its menu, and presence changes.
#include "contacts/uSelectBuddy.h"
#include "contacts/uSendBuddy.h"

#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/NodeDragObject.h"
#include "core/UnofferedCommand.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "protocol/MainWindowServices.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

namespace {

// Item data of a receiver node: the index of its slot in FReceivers. The nodes are shown sorted,
// so a node's position in the tree says nothing about its slot.
constexpr int EntryRole = Qt::UserRole + 2;

// States whose nodes are read through Group(); DropGroup also tells 8 from the other two when it
// counts candidates.
bool IsGroupState(int state)
{
    return state == 1 || state == 6 || state == 8;
}

// States whose nodes are read through Buddy(). A state in neither set is refused by CanDropNodes.
bool IsPersonState(int state)
{
    return state == 2 || state == 7 || state == 9;
}

// The relation state counts for kind 1 alone: there 0 and 3 pass and any other value holds the
// person back. A record of another kind passes whatever its state.
bool Unconfirmed(const TBuddyInfo &buddy)
{
    return buddy.Kind() == 1 && buddy.RelationState() != 0 && buddy.RelationState() != 3;
}

} // namespace

bool TFrm_SendBuddy::IsEligible(const TBuddyInfo &buddy)
{
    // AddRecipient does not make these checks itself, so the picker and the drop code ask here
    // before adding anyone.
    return !buddy.UIDView().isEmpty() && !Unconfirmed(buddy) && !YNToBool(buddy.BlockFlag()) &&
           IsOnlineStatus(buddy.StatusCode());
}

int TFrm_SendBuddy::ReceiverCount() const
{
    // Removed receivers leave slots with an empty id, so the size of FReceivers can be larger than
    // this. Three slots with one blanked give 2.
    return int(std::count_if(FReceivers.begin(), FReceivers.end(),
                             [](const TBuddyInfo &b) { return !b.UIDView().isEmpty(); }));
}

bool TFrm_SendBuddy::IsReceiver(const QByteArray &id) const
{
    // An empty id would match a blanked slot, so callers make sure the person has an id first.
    return std::any_of(FReceivers.begin(), FReceivers.end(), [&](const TBuddyInfo &b) { return b.UIDView() == id; });
}

// Appends without redrawing, so a caller can add many in a row and then call DisplayBuddyCount
// once.
int TFrm_SendBuddy::AddRecipient(const TBuddyInfo &buddy, bool notify)
{
    Q_UNUSED(notify);
    const int count = ReceiverCount();
    // Tested before the limit: someone who is already a receiver of a full window gives the
    // unchanged count, not -1 and a message.
    if (buddy.UIDView().isEmpty() || IsReceiver(buddy.UID()))
        return count;
    // The count leaves out blanked slots, so removing one of 50 receivers makes room for one more
    // although the vector does not shrink.
    if (count >= MaxReceivers) {
        Message(QStringLiteral("%1명만 전송 가능합니다.").arg(MaxReceivers));
        return -1;
    }
    // Appending can move the records in memory, so a pointer from SelectedReceiver must not be
    // kept across this.
    FReceivers.push_back(buddy);
    return count + 1;
}

int TFrm_SendBuddy::RemoveRecipient(const TBuddyInfo &buddy)
{
    // With no receiver left the blank slots are thrown away, and the next person added starts
    // again at slot 0.
    if (ReceiverCount() == 0) {
        FReceivers.clear();
        return 0;
    }
    // A removed slot keeps its place with an empty id.
    for (TBuddyInfo &entry : FReceivers)
        if (entry.UIDView() == buddy.UIDView())
            entry = TBuddyInfo();
    // The slots kept their places, but the tree and the caption still show the removed person
    // until this runs.
    DisplayBuddyCount();
    return ReceiverCount();
}

// Builds one node per filled slot in the order of adding, collects the captions on the way, then
// sorts the nodes. If slots 0 and 1 are filled and CompareBuddy puts 1 first, the tree shows 1, 0
// while the caption lists 0, 1, and slot 1 becomes the current node.
void TFrm_SendBuddy::DisplayBuddyCount()
{
    TV_Recv->clear();
    std::vector<int> order;
    for (int i = 0; i < int(FReceivers.size()); ++i)
        if (!FReceivers[size_t(i)].UIDView().isEmpty())
            order.push_back(i);
    QStringList captions;
    // Ends up as the node of the person added last, wherever the sort puts it.
    QTreeWidgetItem *last = nullptr;
    for (int i : order) {
        const TBuddyInfo &b = FReceivers[size_t(i)];
        QString caption;
        TBuddyInfoList::GetMemberCaption(&b, caption);
        captions.append(caption);
        auto *node = new QTreeWidgetItem({caption});
        // The slot index is stored rather than a pointer, because FReceivers may move its records
        // when it grows.
        node->setData(0, EntryRole, i);
        node->setIcon(0, StatusIcon(b));
        TV_Recv->addTopLevelItem(node);
        last = node;
    }
    // Shown in the buddy order; the caption keeps the order they were added in.
    std::vector<QTreeWidgetItem *> nodes;
    // Taking a node out hands it over without deleting it, so the pointers in the vector, and
    // last, stay good until the nodes go back in.
    while (TV_Recv->topLevelItemCount() > 0)
        nodes.push_back(TV_Recv->takeTopLevelItem(0));
    // Stable, so receivers that compare as equal stay in the order they were added.
    std::stable_sort(nodes.begin(), nodes.end(), [this](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        return TBuddyInfoList::CompareBuddy(FReceivers[size_t(a->data(0, EntryRole).toInt())],
                                            FReceivers[size_t(b->data(0, EntryRole).toInt())]) < 0;
    });
    for (QTreeWidgetItem *node : nodes)
        TV_Recv->addTopLevelItem(node);
    if (last)
        TV_Recv->setCurrentItem(last);
    const QString caption = QStringLiteral("멤버에게 목록 보내기 - ") + captions.join(QStringLiteral(", "));
    SetCaptionText(caption);
    setWindowTitle(caption);
    ShowCounts();
}

// Goes from the current node through its slot index to the record. The pointer is into FReceivers
// and holds only until that vector changes; null without a current node.
const TBuddyInfo *TFrm_SendBuddy::SelectedReceiver() const
{
    const QTreeWidgetItem *node = TV_Recv->currentItem();
    const int index = node ? node->data(0, EntryRole).toInt() : -1;
    return index >= 0 && index < int(FReceivers.size()) ? &FReceivers[size_t(index)] : nullptr;
}

// --- The picker ---

void TFrm_SendBuddy::Btn_AddRecvClick()
{
    TFrm_SelectBuddy::TArgs args;
    args.Title = QStringLiteral("멤버에게 목록 보내기 (사용자 추가)");
    // The places still free: with 48 receivers the picker may return 2 more.
    args.MaxCount = MaxReceivers - ReceiverCount();
    args.SingleFlag = true;
    args.Recv = FReceivers;
    // The picker reports back later, when this window may already be closed; the guarded pointer
    // is then null and the choice is dropped.
    QPointer<TFrm_SendBuddy> self(this);
    args.OnSelect = [self](const TPickedBuddies &picked, const QVariant &) -> QWidget * {
        if (!self || picked.Buddies.empty())
            return nullptr;
        // The picked people are tested again here: one who is not eligible is passed over, while
        // -1 means the window is full and ends the loop.
        for (const TBuddyInfo &b : picked.Buddies)
            if (IsEligible(b) && self->AddRecipient(b, true) == -1)
                break;
        self->DisplayBuddyCount();
        return self;
    };
    (new TFrm_SelectBuddy(this, FContext, std::move(args)))->ShowForeground();
}

void TFrm_SendBuddy::Btn_DelRecvClick()
{
    TFrm_SelectBuddy::TArgs args;
    args.Title = QStringLiteral("멤버에게 목록 보내기");
    // As many as there are receivers, so all of them can be removed in one go.
    args.MaxCount = ReceiverCount();
    args.ViewKind = TFrm_SelectBuddy::vkDelete;
    for (const TBuddyInfo &b : FReceivers)
        if (!b.UIDView().isEmpty())
            args.Recv.push_back(b);
    QPointer<TFrm_SendBuddy> self(this);
    args.OnSelect = [self](const TPickedBuddies &picked, const QVariant &) -> QWidget * {
        if (!self)
            return nullptr;
        // Each removal blanks a slot without shifting the others, so the order of the picked
        // people does not matter.
        for (const TBuddyInfo &b : picked.Buddies)
            if (!b.UIDView().isEmpty())
                self->RemoveRecipient(b);
        self->DisplayBuddyCount();
        return self;
    };
    (new TFrm_SelectBuddy(this, FContext, std::move(args)))->ShowForeground();
}

// --- Drops ---

bool TFrm_SendBuddy::CanDropNodes(const TNodeDragObject *chain) const
{
    // Looks at the first node of the chain alone. A disabled add button closes the window to drops
    // as well.
    if (!chain || !Btn_AddRecv->isEnabled() || ReceiverCount() >= MaxReceivers)
        return false;
    // A group is taken without looking at its members; DropGroup finds out whether any can receive
    // and tells the person if not.
    if (IsGroupState(chain->StateIndex))
        return chain->Group() != nullptr;
    const TBuddyInfo *b = IsPersonState(chain->StateIndex) ? chain->Buddy() : nullptr;
    return b && IsEligible(*b) && !IsReceiver(b->UID());
}

void TFrm_SendBuddy::DropNodes(const TNodeDragObject *chain)
{
    for (const TNodeDragObject *node = chain; node; node = node->Next()) {
        // Asked again for each node, since the nodes before it changed the receivers: the same
        // person twice in a chain is added once. A refused node is skipped and the next one tried,
        // and once 50 are in the rest are passed over without a message.
        if (!CanDropNodes(node))
            continue;
        if (IsGroupState(node->StateIndex)) {
            DropGroup(*node->Group(), node->StateIndex);
            continue;
        }
        if (AddRecipient(*node->Buddy(), true) == -1)
            break;
    }
    DisplayBuddyCount();
}

// Counts the candidates before adding anyone, so a group that does not fit is refused as a whole.
// With 45 receivers there are 5 places, and a group counting 6 candidates adds nobody.
void TFrm_SendBuddy::DropGroup(const TGroupInfo &group, int state)
{
    if (!UserInfo)
        return;
    const TBuddyInfoList &buddies = UserInfo->BuddyList();
    const TGroupInfoList &groups = UserInfo->GroupList();
    // Needed as an argument of the count calls; its value is not used here.
    QByteArray lastId;
    const int candidates = state == 8 ? buddies.CountBuddiesOfGroup(group, true, true, false, true, lastId)
                                      : buddies.CountGroupBuddiesDeep(group.Kind(), group.GroupID(), true, true,
                                                                      false, lastId);
    if (candidates == 0) {
        Message(QStringLiteral("그룹 내 멤버에게 목록 보내기가 가능한 사용자가 존재하지 않습니다."));
        return;
    }
    if (candidates > MaxReceivers - ReceiverCount()) {
        Message(QStringLiteral("동시에 멤버에게 목록 보내기가 가능한 사용자 수는 %1명입니다.").arg(MaxReceivers));
        return;
    }
    const QByteArray groupId = group.GroupID();
    const int kind = group.Kind();
    QByteArrayList groupIds = groups.SubGroupIds(groupId, kind);
    // The dropped group comes first, so its direct members are added before those of its
    // subgroups.
    groupIds.prepend(groupId);
    for (const QByteArray &id : groupIds) {
        for (const TBuddyInfo *b : buddies.MembersOf(id, kind)) {
            // Someone who sits in several of these groups is met more than once and added the
            // first time only.
            if (!IsEligible(*b) || IsReceiver(b->UID()))
                continue;
            if (AddRecipient(*b, true) == -1)
                return;
        }
    }
}

void TFrm_SendBuddy::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt sends move events to a widget only after it accepted the enter event, so both follow the
    // same rule.
    dragMoveEvent(event);
}

void TFrm_SendBuddy::dragMoveEvent(QDragMoveEvent *event)
{
    // A null chain, for data that carries no tree nodes, is refused by CanDropNodes.
    if (CanDropNodes(TNodeDragMimeData::Chain(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFrm_SendBuddy::dropEvent(QDropEvent *event)
{
    const TNodeDragObject *chain = TNodeDragMimeData::Chain(event->mimeData());
    if (!chain)
        return;
    // The drop as a whole counts as taken, even if DropNodes then skips some nodes of the chain.
    event->acceptProposedAction();
    DropNodes(chain);
}

bool TFrm_SendBuddy::eventFilter(QObject *watched, QEvent *event)
{
    // Key events reach the tree itself, whereas the drag events below arrive at the viewports of
    // the lists.
    if (watched == TV_Recv && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete && Btn_DelRecv->isEnabled()) {
        Btn_DelRecvClick();
        return true;
    }
    // The two lists take rows from each other only; other drops go to the window.
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return TListFormBase::eventFilter(watched, event);
    QTreeWidget *target = watched == LV_Offer->viewport() ? LV_Offer : watched == LV_Select->viewport() ? LV_Select
                                                                                                         : nullptr;
    if (!target)
        return TListFormBase::eventFilter(watched, event);
    // The enter and move events of Qt derive from QDropEvent, so this cast fits all three types
    // let through above.
    auto *drop = static_cast<QDropEvent *>(event);
    QTreeWidget *source = target == LV_Offer ? LV_Select : LV_Offer;
    // A row dropped back on its own list fails this test too. Returning true keeps the list from
    // handling the event itself, and leaving it ignored lets Qt offer it to the parent widgets.
    if (drop->source() != source) {
        drop->ignore();
        return true;
    }
    // Enter and move are only accepted, to keep the drag alive; the rows change lists at the drop
    // itself.
    drop->acceptProposedAction();
    if (type == QEvent::Drop)
        MoveSelected(source, target);
    return true;
}

// --- Menu and presence ---

void TFrm_SendBuddy::BuildReceiverMenu()
{
    Pmu_Recv = new QMenu(this);
    Pmu_Recv->setObjectName(QStringLiteral("Pmu_Recv"));
    // One menu entry: online means it needs a receiver who is online, hidden keeps it out of the
    // menu, and an empty run marks an entry without an action.
    struct TItem
    {
        const char *name;
        QString text;
        bool online, hidden;
        std::function<void(MainWindowServices &, const TBuddyInfo &)> run;
    };
    const TItem items[] = {
        {"Mi_Msg", QStringLiteral("쪽지쓰기"), false, false,
         [](MainWindowServices &m, const TBuddyInfo &b) { m.OpenSendMsgWindow({b}, true); }},
        {"Mi_Dialog", QStringLiteral("대화하기"), true, false,
         [](MainWindowServices &m, const TBuddyInfo &b) { m.OpenDialogWindow({b}); }},
        {"Mi_File", QStringLiteral("파일전송"), true, false,
         [](MainWindowServices &m, const TBuddyInfo &b) { m.OpenSendFileWindow({b}); }},
        // No text messages nor mail here: shown disabled, like the other items without an action.
        {"Mi_SMS", QStringLiteral("문자전송"), false, true, nullptr},
        {"Mi_Mail", QStringLiteral("메일쓰기"), false, true, nullptr},
        {"Mi_Remote", QStringLiteral("원격제어"), true, false,
         [](MainWindowServices &m, const TBuddyInfo &b) { m.OpenRemoteControl({b}); }},
        {"Mi_Info", QStringLiteral("개인정보"), false, false,
         [](MainWindowServices &m, const TBuddyInfo &b) {
             // The id is held in CP949 and is turned into UTF-8 for this request.
             m.SendBIN(b.Kind(), QByteArray(), Cp949::toUnicode(b.UID()).toUtf8(), QByteArray());
         }},
        {"Mi_MiniDialog", QStringLiteral("미니대화 하기(&U)"), true, true,
         [](MainWindowServices &m, const TBuddyInfo &b) { m.OpenMiniDialogWindow({b}); }},
        {"Mi_AudioChat", QStringLiteral("음성대화 하기(&A)"), true, true, nullptr},
        {"Mi_History", QStringLiteral("메시지 보관함(&H)..."), false, true, nullptr},
    };
    for (const TItem &item : items) {
        QAction *action = Pmu_Recv->addAction(item.text);
        action->setObjectName(QLatin1String(item.name));
        action->setVisible(!item.hidden);
        // Kept on the action, because the test is made each time the menu opens, for the receiver
        // under the mouse.
        action->setProperty("onlineOnly", item.online);
        if (!item.run)
            UnofferedCommand::Mark(action);
        // The function is copied into the handler, as the items array is gone once this method
        // returns.
        connect(action, &QAction::triggered, this, [this, run = item.run] {
            // The receiver is looked up when the entry is chosen. The service gets a copy, so a
            // change of FReceivers during the call cannot pull the record away.
            if (const TBuddyInfo *b = SelectedReceiver(); b && run && FContext.Main)
                run(*FContext.Main, TBuddyInfo(*b));
        });
    }
    connect(TV_Recv, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QTreeWidgetItem *node = TV_Recv->itemAt(at);
        if (!node)
            return;
        // The menu actions work on the current node, so the node under the mouse must become
        // current before the menu opens.
        TV_Recv->setCurrentItem(node);
        const TBuddyInfo *b = SelectedReceiver();
        const bool online = b && IsOnlineStatus(b->StatusCode());
        for (QAction *action : Pmu_Recv->actions())
            action->setEnabled(!action->property("onlineOnly").toBool() || online);
        Pmu_Recv->popup(TV_Recv->viewport()->mapToGlobal(at));
    });
}

// Brings the window's own copies up to date: first the receivers, then in mode 1 the rows of both
// lists. A receiver who goes offline stays in the list.
void TFrm_SendBuddy::ChangeBuddyStatus(TBuddyStatus &Status)
{
    const QByteArray id = Status.Id();
    bool receiver = false;
    for (TBuddyInfo &b : FReceivers)
        if (b.UIDView() == id) {
            ApplyBuddyStatus(Status, b);
            receiver = true;
        }
    // Rebuilt once after the loop, because a new status can change the icon and the place in the
    // order.
    if (receiver)
        DisplayBuddyCount();
    // In mode 0 the rows carry groups, which have no presence of their own.
    if (FMode != 1)
        return;
    for (QTreeWidget *list : {LV_Offer, LV_Select})
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = list->topLevelItem(i);
            const TBuddyInfo *found = RowBuddy(row);
            if (!found || found->UIDView() != id)
                continue;
            // RowBuddy gives read access only, so the record to change is reached through the same
            // row index.
            TBuddyInfo &b = FRowBuddies[size_t(row->data(0, RowRole).toInt())];
            ApplyBuddyStatus(Status, b);
            QString caption;
            TBuddyInfoList::GetTreeCaption(&b, true, caption);
            // The row is changed in place, so its selection and position are kept.
            row->setText(0, caption);
            row->setIcon(0, StatusIcon(b));
        }
}

void TFrm_SendBuddy::ChangeBuddyDisplay()
{
    // Works out the receivers' captions and order afresh; the rows of the two lists are left as
    // they are.
    DisplayBuddyCount();
}
