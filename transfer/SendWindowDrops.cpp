/*
 * Helpers that turn drops on a send window into receivers or file paths. HandleReceiverDrag takes
 * the drag events and passes on the dragged chain, DroppedGroupMembers expands a group into its
 * buddies, and DroppedLocalFiles extracts paths.
 */
#include "transfer/SendWindowDrops.h"

#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"
#include "core/NodeDragObject.h"
#include "core/UserInfo.h"

#include <QDropEvent>
#include <QMimeData>

std::vector<const TBuddyInfo *> DroppedGroupMembers(const TGroupInfo &group)
{
    std::vector<const TBuddyInfo *> members;
    if (!UserInfo)
        return members;
    const TBuddyInfoList &buddies = UserInfo->BuddyList();
    for (int i = 0; i < buddies.Count(); ++i) {
        const TBuddyInfo &b = *buddies.Item(i);
        // A buddy counts when its group is the dropped one or lies below it. The kinds must agree
        // as well, so an equal group ID of another kind doesn't match.
        if (!b.UID().isEmpty() && b.Kind() == group.Kind() &&
            (b.GroupID() == group.GroupID() ||
             UserInfo->GroupList().IsSubGroup(b.GroupID(), group.GroupID(), group.Kind())))
            members.push_back(&b);
    }
    return members;
}

bool HandleReceiverDrag(QEvent *e, bool acceptsPeople, const std::function<void(const TNodeDragObject *)> &take)
{
    if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
        // Enter and move events both derive from QDropEvent, so one cast serves for both.
        auto *drag = static_cast<QDropEvent *>(e);
        const bool ok = acceptsPeople && TNodeDragMimeData::Chain(drag->mimeData());
        drag->setAccepted(ok);
        if (ok)
            drag->acceptProposedAction();
        // True means the event was dealt with, not that the drag was accepted; a refused drag
        // returns it too.
        return true;
    }
    if (e->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(e);
        if (const TNodeDragObject *chain = TNodeDragMimeData::Chain(drop->mimeData()))
            take(chain);
        drop->acceptProposedAction();
        return true;
    }
    return false;
}

QStringList DroppedLocalFiles(const QMimeData *data)
{
    QStringList paths;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}
