#pragma once
// Dropping dragged person nodes on the buddy tree: which group a drop goes into, and the
// requests it sends. The tree itself changes only when the server answers.

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QRect>
#include <functional>

class MainWindowServices;
class QMimeData;
class QWidget;
class QModelIndex;
class TBuddyInfoList;
class TBuddyTreeModel;
template<typename T> class QList;
using QModelIndexList = QList<QModelIndex>;

namespace BuddyDrop {

// A dragged person, by id: a record deleted while it is dragged is skipped at the drop.
struct TDragged
{
    int State = 0; // 2 buddy, 7 member of a distributed group, 9 organisation member
    QByteArray MessengerId;
    QByteArray GroupId;
    int Kind = 0;
};

// How the drag shows: the tree, its font, where the mouse went down, each node's rectangle.
struct TDragLook
{
    QWidget *Control = nullptr;
    QFont Font;
    QPoint HotSpot;
    std::function<QRect(const QModelIndex &)> NodeRect = [](const QModelIndex &) {
        return QRect(0, 0, 120, 18);
    };
};

// The data of a drag of these nodes: the chain of drag objects (the first with the drag image)
// and the persons and groups by id; null (no drag) when one of them has no record or is not a
// group, a buddy or a member.
QMimeData *DragData(const TBuddyTreeModel &tree, const QModelIndexList &nodes, const TDragLook &look = {});
// The dragged nodes a drag carries; empty for another kind of data.
QList<TDragged> Dragged(const QMimeData *data);

// Where the pointer is: the node's state and group id, and its parent's.
struct TTarget
{
    int State = 0;
    QByteArray GroupId;
    int ParentState = 0;
    QByteArray ParentGroupId;
};

// The buddy group the first dragged person would be dropped into, or empty when the drop is
// refused: only with the tree arranged by groups (buddyAlign 0); a buddy onto another buddy
// group or onto a buddy of one; members of distributed groups and of the organisation onto any
// buddy group or a buddy of one; never into a group that already holds the person
// (holds(groupId)); groups are never dropped.
QByteArray TargetGroup(const TDragged &first, const TTarget &target, int buddyAlign,
                       const std::function<bool(const QByteArray &groupId)> &holds);

// The requests of a drop into group: buddies are moved (copied with copy), others added.
// Persons no longer in the lists are skipped; the number of requests sent.
int Drop(MainWindowServices &main, const TBuddyInfoList &list, const QList<TDragged> &dragged, const QByteArray &group,
         bool copy);

} // namespace BuddyDrop
