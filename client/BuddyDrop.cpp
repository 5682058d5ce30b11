/*
 * Carries tree nodes through a drag and turns the drop into buddy requests. DragData writes one
 * text line per node beside the drag objects, and Dragged reads those lines back. TargetGroup
 * decides from the first dragged node and the node under the pointer which group would receive the
 * drop, with an empty id meaning no drop. Drop then looks up each person again by id and sends the
 * requests.
 */
#include "client/BuddyDrop.h"

#include "client/BuddyTreeModel.h"
#include "client/SessionCommandLine.h"
#include "core/BuddyInfoList.h"
#include "protocol/MainWindowServices.h"

#include "core/NodeDragObject.h"

#include <QIcon>
#include <QMimeData>

namespace {

// The persons of a node drag by id, beside the drag objects: records may go while the drag runs.
const QString IdsMimeType = QStringLiteral("application/x-orlin-tree-node-ids");

} // namespace

namespace BuddyDrop {

// All or nothing: a single node that may not be dragged, or that has no record, refuses the whole
// drag with null, as does an empty list. The caller receives a newly allocated object.
QMimeData *DragData(const TBuddyTreeModel &tree, const QModelIndexList &nodes, const TDragLook &look)
{
    using M = TBuddyTreeModel;
    QByteArrayList lines;
    std::unique_ptr<TNodeDragObject> first;
    TNodeDragObject *last = nullptr;
    for (const QModelIndex &node : nodes) {
        const int state = tree.StateAt(node);
        const TBuddyInfo *b = tree.BuddyAt(node);
        const TGroupInfo *g = b ? nullptr : tree.GroupAt(node);
        const bool draggable = state == M::NodeGroup || state == M::NodeBuddy || state == M::NodeDistGroup ||
                               state == M::NodeDistMember || state == M::NodeTeamUnit || state == M::NodeTeamMember;
        if (!draggable || (!b && !g))
            return nullptr;
        // Four tab-separated fields: state, person id, group id, kind. A group leaves the person
        // id empty but keeps its place, because Dragged accepts only lines of exactly four fields.
        lines << QByteArrayList{QByteArray::number(state), b ? b->UID() : QByteArray(), b ? b->GroupID() : g->GroupID(),
                                QByteArray::number(b ? b->Kind() : g->Kind())}
                     .join('\t');
        // The objects carry no record: the drop reads the persons by id.
        const QPixmap icon = node.data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16);
        // The last argument is true for the first object only, so it must be read before first is
        // filled.
        auto object = std::make_unique<TNodeDragObject>(look.Control, look.Font, icon, node.data().toString(), state,
                                                        std::monostate(), look.NodeRect(node), look.HotSpot, !first);
        if (!first) {
            first = std::move(object);
            last = first.get();
        } else {
            last = last->AddNext(std::move(object));
        }
    }
    if (lines.isEmpty())
        return nullptr;
    auto *data = new TNodeDragMimeData(std::move(first));
    data->setData(IdsMimeType, lines.join('\n'));
    return data;
}

QList<TDragged> Dragged(const QMimeData *data)
{
    QList<TDragged> dragged;
    if (!data || !data->hasFormat(IdsMimeType))
        return dragged;
    for (const QByteArray &line : data->data(IdsMimeType).split('\n')) {
        const QByteArrayList f = line.split('\t');
        // A line with any other number of fields is left out, so an id containing a tab would lose
        // its node.
        if (f.size() == 4)
            dragged << TDragged{f[0].toInt(), f[1], f[2], f[3].toInt()};
    }
    return dragged;
}

// A buddy from group g1 held over a buddy in g2 gives g2; over g1 it gives an empty id. A buddy
// target counts only when its parent is a plain group.
QByteArray TargetGroup(const TDragged &first, const TTarget &target, int buddyAlign,
                       const std::function<bool(const QByteArray &groupId)> &holds)
{
    using M = TBuddyTreeModel;
    if (buddyAlign != 0)
        return {};
    const bool buddy = first.State == M::NodeBuddy;
    if (!buddy && first.State != M::NodeDistMember && first.State != M::NodeTeamMember)
        return {};
    QByteArray group;
    if (target.State == M::NodeGroup && !target.GroupId.isEmpty())
        group = target.GroupId;
    else if (target.State == M::NodeBuddy && target.ParentState == M::NodeGroup)
        group = target.ParentGroupId;
    // A buddy stays out of its own group.
    if (group.isEmpty() || (buddy && group == first.GroupId))
        return {};
    // A group that already holds the person is refused; without a holds function this test is
    // skipped.
    return holds && holds(group) ? QByteArray() : group;
}

// Returns the number of requests sent, not of changes confirmed: with three persons dragged and
// one no longer in the list, it is 2.
int Drop(MainWindowServices &main, const TBuddyInfoList &list, const QList<TDragged> &dragged, const QByteArray &group,
         bool copy)
{
    if (dragged.isEmpty() || group.isEmpty())
        return 0;
    // The first node's state picks the kind of request for the whole drag.
    const bool buddies = dragged.first().State == TBuddyTreeModel::NodeBuddy;
    int sent = 0;
    for (const TDragged &d : dragged) {
        const TBuddyInfo *record = list.FindBuddy(d.MessengerId, d.GroupId, KindSet({d.Kind}));
        if (!record)
            continue;
        if (buddies) {
            const QByteArray relation = QByteArray::number(record->RelationState());
            if (copy)
                main.SendBCP(FieldText(record->UID()), FieldText(record->GroupID()), FieldText(group), relation);
            else
                main.SendBMV(FieldText(record->UID()), FieldText(record->GroupID()), FieldText(group), relation);
        } else {
            // A person who is not a buddy is added to the group, so no source group is sent and
            // copy makes no difference.
            main.SendBAD(FieldText(record->UID()), FieldText(group), "1", 0);
        }
        ++sent;
    }
    return sent;
}

} // namespace BuddyDrop
