#include "client/BuddyDrop.h"

#include "client/BuddyTreeModel.h"
#include "client/SessionCommandLine.h"
#include "core/BuddyInfoList.h"
#include "protocol/MainWindowServices.h"

#include <QMimeData>

namespace {

const QString MimeType = QStringLiteral("application/x-orlin-tree-nodes");

} // namespace

namespace BuddyDrop {

QMimeData *DragData(const TBuddyTreeModel &tree, const QModelIndexList &nodes)
{
    using M = TBuddyTreeModel;
    QByteArrayList lines;
    for (const QModelIndex &node : nodes) {
        const int state = tree.StateAt(node);
        const TBuddyInfo *b = tree.BuddyAt(node);
        const TGroupInfo *g = b ? nullptr : tree.GroupAt(node);
        const bool draggable = state == M::NodeGroup || state == M::NodeBuddy || state == M::NodeDistGroup ||
                               state == M::NodeDistMember || state == M::NodeTeamUnit || state == M::NodeTeamMember;
        if (!draggable || (!b && !g))
            return nullptr;
        lines << QByteArrayList{QByteArray::number(state), b ? b->UID() : QByteArray(), b ? b->GroupID() : g->GroupID(),
                                QByteArray::number(b ? b->Kind() : g->Kind())}
                     .join('\t');
    }
    if (lines.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setData(MimeType, lines.join('\n'));
    return data;
}

QList<TDragged> Dragged(const QMimeData *data)
{
    QList<TDragged> dragged;
    if (!data || !data->hasFormat(MimeType))
        return dragged;
    for (const QByteArray &line : data->data(MimeType).split('\n')) {
        const QByteArrayList f = line.split('\t');
        if (f.size() == 4)
            dragged << TDragged{f[0].toInt(), f[1], f[2], f[3].toInt()};
    }
    return dragged;
}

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
    return holds && holds(group) ? QByteArray() : group;
}

int Drop(MainWindowServices &main, const TBuddyInfoList &list, const QList<TDragged> &dragged, const QByteArray &group,
         bool copy)
{
    if (dragged.isEmpty() || group.isEmpty())
        return 0;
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
            main.SendBAD(FieldText(record->UID()), FieldText(group), "1", 0);
        }
        ++sent;
    }
    return sent;
}

} // namespace BuddyDrop
