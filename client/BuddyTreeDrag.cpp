/*
 * Handles drags over one buddy or organisation tree: nodes moved between groups, and files dropped
 * from outside. Each move first checks the edge strips for scrolling, then works out the node
 * under the pointer and lights it, which also starts a timer that opens a closed node. The drop
 * works its target out again from the drop point instead of using the lit node. Timers, lit marks
 * and the current target are shared by both kinds of drag, so ending either one must clear them.
 */
#include "client/BuddyTreeDrag.h"

#include "client/BuddyDrop.h"
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "client/LinksTab.h"
#include "client/MainCenterPages.h"
#include "client/MainWindow.h"
#include "client/TeamChart.h"
#include "contacts/ContactsServices.h"
#include "core/BuddyInfoList.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "transfer/TransferServices.h"

#include <QPointer>
#include <QScrollBar>
#include <QTimer>

namespace {
using M = TBuddyTreeModel;

// Includes the online and offline pseudo-groups, so they too can be lit in a node drag and count
// as group targets for files.
bool GroupLike(int state)
{
    return state == M::NodeGroup || state == M::NodeOnline || state == M::NodeOffline || state == M::NodeDistGroup;
}

bool Person(int state)
{
    return state == M::NodeBuddy || state == M::NodeDistMember || state == M::NodeTeamMember;
}

} // namespace

namespace BuddyDragRules {

// Returns 0 for up, 1 for down and -1 for no scrolling. With a height of 300, y = 1 gives 0, y =
// 290 gives -1 and y = 291 gives 1.
int AutoScrollDirection(int y, int height)
{
    if (y < 2)
        return 0;
    if (y > height - 10)
        return 1;
    return -1;
}

// Groups qualify by state alone, before the person is looked at, so a null person is fine for
// them. A person needs an id, an online status and no block.
TFileTarget FileTarget(int state, const TBuddyInfo *person)
{
    if (GroupLike(state))
        return TFileTarget::Group;
    if (!Person(state) || !person || person->UID().isEmpty())
        return TFileTarget::None;
    // The relation state matters only for kind 1, where 0 and 3 pass: kind 1 with state 1 is
    // refused even when online, while another kind with state 1 is not.
    const bool accepted = person->Kind() != 1 || person->RelationState() == 0 || person->RelationState() == 3;
    const bool reachable = IsOnlineStatus(person->StatusCode()) && !YNToBool(person->BlockFlag()) && accepted;
    return reachable ? TFileTarget::Person : TFileTarget::None;
}

} // namespace BuddyDragRules

// The view is the parent, so this object and its timers go away with it. NodeDragRunning also
// relies on that parentage to find the organisation tree's drag.
TBuddyTreeDrag::TBuddyTreeDrag(TFrm_Main_Orlin &window, TBuddyTreeModel &buddies, TBuddyTreeView &view, int page)
    : QObject(&view)
    , FWindow(window)
    , FBuddies(buddies)
    , FView(view)
    , FExpandTimer(new QTimer(this))
    , FScrollTimer(new QTimer(this))
    , FPage(page)
{
    FExpandTimer->setObjectName(QStringLiteral("Tm_DragOver_ExpandNode"));
    FExpandTimer->setInterval(ExpandDelayMs);
    connect(FExpandTimer, &QTimer::timeout, this, &TBuddyTreeDrag::Tm_DragOver_ExpandNodeTimer);
    FScrollTimer->setObjectName(QStringLiteral("Tm_DragAutoScroll"));
    FScrollTimer->setInterval(AutoScrollMs);
    connect(FScrollTimer, &QTimer::timeout, this, &TBuddyTreeDrag::Tm_DragAutoScrollTimer);
}

// --- Node drags ---

QMimeData *TBuddyTreeDrag::TV_BuddyStartDrag(const QModelIndexList &nodes, const QPoint &pressPoint)
{
    BuddyDrop::TDragLook look;
    look.Control = &FView;
    look.Font = FView.font();
    look.HotSpot = pressPoint;
    look.NodeRect = [this](const QModelIndex &node) {
        return FView.visualRect(node);
    };
    QMimeData *data = BuddyDrop::DragData(FBuddies, nodes, look);
    if (!data)
        return nullptr;
    // Recording the dragged node as the current target keeps it from being lit while the pointer
    // is still on it, since SetDropTarget skips a node that is already the target. The list must
    // hold at least one node here.
    FDropTargetNode = nodes.first();
    FDragging = true;
    return data;
}

// Calls ClearMarks directly because ClearDropTarget does nothing while Acts() is false, for
// instance after the page has changed.
void TBuddyTreeDrag::TV_BuddyEndDrag()
{
    // Whatever page shows now: no group may stay lit after the drag.
    ClearMarks();
    FDragging = false;
    StopAutoScroll();
}

// Returns the row to light and puts the receiving group's id in groupId; an invalid index means
// the drop is refused. Hovering and dropping both ask here, so they follow the same rule.
QModelIndex TBuddyTreeDrag::NodeDropGroup(const QMimeData *data, const QPoint &point, QByteArray &groupId) const
{
    const QList<BuddyDrop::TDragged> dragged = BuddyDrop::Dragged(data);
    const QModelIndex node = FView.indexAt(point);
    if (dragged.isEmpty() || !node.isValid() || !UserInfo)
        return {};
    BuddyDrop::TTarget target;
    target.State = FBuddies.StateAt(node);
    if (const TBuddyInfo *b = FBuddies.BuddyAt(node))
        target.GroupId = b->GroupID();
    else if (const TGroupInfo *g = FBuddies.GroupAt(node))
        target.GroupId = g->GroupID();
    target.ParentState = FBuddies.StateAt(node.parent());
    if (const TGroupInfo *parent = FBuddies.GroupAt(node.parent()))
        target.ParentGroupId = parent->GroupID();
    const TBuddyInfoList &list = UserInfo->BuddyList();
    // Only the first dragged entry is used to choose the group, even when several are dragged. The
    // callback tells TargetGroup whether a kind 1 entry with that id is already in a given group.
    const QByteArray id = dragged.first().MessengerId;
    groupId = BuddyDrop::TargetGroup(dragged.first(), target, UserInfo->BuddyAlign, [&](const QByteArray &g) {
        return list.FindBuddy(id, g, KindSet({1})) != nullptr;
    });
    if (groupId.isEmpty())
        return {};
    // Over a person the enclosing group is the one lit, so the whole receiving group is shown and
    // not the row under the pointer.
    return target.State == M::NodeGroup ? node : node.parent();
}

bool TBuddyTreeDrag::TV_BuddyDragOver(const QMimeData *data, const QPoint &point)
{
    // Inside an edge strip the tree scrolls and the position is refused, so no target stays lit
    // while rows move under the pointer.
    if (AutoScroll(point)) {
        ClearDropTarget();
        return false;
    }
    QByteArray groupId;
    const QModelIndex group = NodeDropGroup(data, point, groupId);
    if (!group.isValid()) {
        ClearDropTarget();
        return false;
    }
    SetDropTarget(group, true);
    return true;
}

bool TBuddyTreeDrag::TV_BuddyDragDrop(const QMimeData *data, const QPoint &point, bool copy)
{
    StopAutoScroll();
    QByteArray groupId;
    const bool accepted = NodeDropGroup(data, point, groupId).isValid();
    // UserInfo can be dereferenced here because NodeDropGroup returns an invalid index when it is
    // null.
    if (accepted)
        BuddyDrop::Drop(FWindow, UserInfo->BuddyList(), BuddyDrop::Dragged(data), groupId, copy);
    // A drag from another tree ends there; the target lit here goes now.
    ClearDropTarget();
    return accepted;
}

// --- Files from outside ---

void TBuddyTreeDrag::DragEnterFile()
{
    // DragOverFile and DragDropFile ignore everything until this is set, so the enter call has to
    // come first; DragLeaveFile resets it.
    FFileDragging = true;
    ClearDropTarget();
}

void TBuddyTreeDrag::DragLeaveFile()
{
    StopAutoScroll();
    ClearMarks();
    FFileDragging = false;
}

void TBuddyTreeDrag::DragOverFile(const QPoint &point)
{
    if (!FFileDragging || FWindow.CenterPageIndex() != FPage)
        return;
    if (AutoScroll(point)) {
        ClearDropTarget();
        return;
    }
    const QModelIndex node = FView.indexAt(point);
    using BuddyDragRules::TFileTarget;
    if (BuddyDragRules::FileTarget(FBuddies.StateAt(node), FBuddies.BuddyAt(node)) == TFileTarget::None)
        ClearDropTarget();
    else
        SetDropTarget(node, true);
}

void TBuddyTreeDrag::DragDropFile(const QStringList &files, const QPoint &point)
{
    if (!FFileDragging)
        return;
    // DragLeaveFile ends the drag before any files are handled, so marks and scrolling are gone on
    // every path below, and a second drop needs a new enter call.
    const int page = FWindow.CenterPageIndex();
    DragLeaveFile();
    if (page == TMainCenterPages::TS_Link) {
        // Files dropped while the links page shows become links of that page.
        if (TLinksTab *links = FWindow.LinksTab())
            for (const QString &file : files)
                links->ImportLinkFile(file);
        return;
    }
    if (page != FPage)
        return;
    // Kept in a member because the picker may answer after this method has returned, and
    // SendDroppedFiles reads the list from there.
    FDroppedFiles = files;
    const QModelIndex node = FView.indexAt(point);
    if (Person(FBuddies.StateAt(node)) && FBuddies.BuddyAt(node)) {
        SendDroppedFiles({*FBuddies.BuddyAt(node)});
        return;
    }
    // Offline people and empty space alike: the picker asks who gets the files.
    QPointer<TBuddyTreeDrag> self(this);
    FWindow.Contacts().ShowSelectBuddy(QString::fromUtf8("파일 보내기"), MaxFileReceivers,
                                       [self](const TArrBuddyInfo &picked) {
                                           // The answer may arrive after the tree is destroyed;
                                           // the QPointer is then null and nothing is sent. An
                                           // empty choice sends nothing either.
                                           if (self && !picked.empty())
                                               self->SendDroppedFiles(picked);
                                       });
}

QWidget *TBuddyTreeDrag::SendDroppedFiles(const TArrBuddyInfo &buddies)
{
    return FWindow.SendDroppedFiles(FDroppedFiles, buddies);
}

// --- Drop target ---

bool TBuddyTreeDrag::Acts() const
{
    // Only the tree of the shown page, and no node drag while arranged by presence.
    return FWindow.CenterPageIndex() == FPage && !DropColourOff();
}

bool TBuddyTreeDrag::NodeDragRunning() const
{
    if (FDragging || FWindow.TreeDragRunning())
        return true;
    // One drag at a time: the other tree's drag counts here as well.
    const TBuddyTreeDrag *buddy = FWindow.BuddyDrag();
    const TTeamChart *chart = FWindow.TeamChart();
    // The organisation tree's drag object is looked up as a direct child of its view; a missing
    // chart or view simply counts as no drag.
    const TBuddyTreeDrag *team =
        chart && chart->TV_Team() ? chart->TV_Team()->findChild<TBuddyTreeDrag *>(QString(), Qt::FindDirectChildrenOnly)
                                  : nullptr;
    return (buddy && buddy->FDragging) || (team && team->FDragging);
}

// True only during a node drag with BuddyAlign 1, so file drags still light their targets in that
// arrangement.
bool TBuddyTreeDrag::DropColourOff() const
{
    return NodeDragRunning() && UserInfo && UserInfo->BuddyAlign == 1;
}

void TBuddyTreeDrag::SetDropTarget(const QModelIndex &node, bool start)
{
    // Repeated moves over the same node stop here. Otherwise each move would restart the expand
    // timer, and a node under a moving pointer would never open.
    if (!Acts() || !node.isValid() || (start && node == FDropTargetNode))
        return;
    if (start) {
        // Must come before the new target is stored, because clearing also resets FDropTargetNode
        // and stops the expand timer.
        ClearDropTarget();
        FDropTargetNode = node;
        if (FBuddies.rowCount(node) > 0 && !FView.isExpanded(node)) {
            FExpandTagged = false;
            FExpandTimer->start();
        }
    }
    // A node drag lights the target with everything below it; a file drag lights at most the one
    // row.
    Light(node, NodeDragRunning());
    FView.viewport()->update();
}

void TBuddyTreeDrag::Light(const QModelIndex &node, bool recurse)
{
    const int state = FBuddies.StateAt(node);
    if (GroupLike(state)) {
        // Groups light up only for node drags: files go to persons.
        TGroupInfo *group = FBuddies.GroupAt(node);
        // During a file drag a group is left unlit, yet SetDropTarget has already made it the
        // target, so a closed group still opens after the delay.
        if (!NodeDragRunning() || !group)
            return;
        group->SetTreeFlag(1);
        // Handles are stored instead of record pointers, so a record deleted during the drag is
        // not touched when the marks are cleared.
        FLitGroups << group->TreeItem();
    } else if (Person(state)) {
        if (const TBuddyInfo *person = FBuddies.BuddyAt(node))
            FLitPersons.insert(person->TreeItem());
    } else {
        return;
    }
    if (recurse)
        for (int row = 0; row < FBuddies.rowCount(node); ++row)
            Light(FBuddies.index(row, 0, node), true);
}

void TBuddyTreeDrag::ClearDropTarget()
{
    if (Acts())
        ClearMarks();
}

void TBuddyTreeDrag::ClearMarks()
{
    // With no target and nothing lit there is nothing to undo, which spares a repaint on each move
    // over an unsuitable spot.
    if (!FDropTargetNode.isValid() && FLitGroups.isEmpty() && FLitPersons.isEmpty())
        return;
    FExpandTimer->stop();
    FDropTargetNode = QPersistentModelIndex();
    // Looked up by handle: a group deleted meanwhile has nothing left to clear.
    for (const quint32 handle : std::as_const(FLitGroups))
        if (TGroupInfo *group = FBuddies.GroupAt(FBuddies.IndexOfHandle(handle)))
            group->SetTreeFlag(0);
    FLitGroups.clear();
    FLitPersons.clear();
    FView.viewport()->update();
}

// A person's light exists only in this set of handles, whereas a group carries a flag in its own
// record.
bool TBuddyTreeDrag::IsLitPerson(const TBuddyInfo &person) const
{
    return FLitPersons.contains(person.TreeItem());
}

void TBuddyTreeDrag::Tm_DragOver_ExpandNodeTimer()
{
    // The timer repeats by default; stopping it gives each target a single attempt to open.
    FExpandTimer->stop();
    ExpandDropTarget();
}

void TBuddyTreeDrag::ExpandDropTarget()
{
    // A copy is taken because the member is reset below while the node is still needed.
    const QModelIndex node = FDropTargetNode;
    if (!node.isValid() || FView.isExpanded(node))
        return;
    FView.expand(node);
    // Without this reset SetDropTarget would see the same node as the current target and return
    // before lighting it again.
    FDropTargetNode = QPersistentModelIndex();
    // Lit again as the target, now open: the timer stays off.
    if (!FExpandTagged)
        SetDropTarget(node, true);
}

// --- Scrolling near the edges ---

bool TBuddyTreeDrag::AutoScroll(const QPoint &point)
{
    FScrollDirection = BuddyDragRules::AutoScrollDirection(point.y(), FView.viewport()->height());
    if (FScrollDirection < 0) {
        StopAutoScroll();
        return false;
    }
    // An active timer is left alone: restarting it on each mouse move would keep pushing the next
    // step back, and scrolling would stall while the pointer moves.
    if (!FScrollTimer->isActive())
        FScrollTimer->start();
    return true;
}

void TBuddyTreeDrag::StopAutoScroll()
{
    FScrollTimer->stop();
}

void TBuddyTreeDrag::Tm_DragAutoScrollTimer()
{
    // If the page changes with the timer running, its ticks do nothing; the timer itself runs on
    // until StopAutoScroll.
    if (FWindow.CenterPageIndex() != FPage || FScrollDirection < 0)
        return;
    QScrollBar *bar = FView.verticalScrollBar();
    // Moves by one single step per tick, and the scroll bar limits the value to its range, so
    // reaching either end needs no check.
    bar->setValue(bar->value() + (FScrollDirection == 0 ? -bar->singleStep() : bar->singleStep()));
}
