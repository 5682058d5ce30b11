#pragma once
// What the send windows take from drops: people and groups dragged from the program's trees onto
// the receiver box, and files and folders dropped from the desktop.

#include "core/BuddyInfoRecord.h"
#include "core/GroupInfoRecord.h"

#include <QStringList>
#include <functional>
#include <vector>

class QEvent;
class QMimeData;
class TNodeDragObject;

// The people of a buddy group dropped on a send window: every buddy with an id of the group's
// kind in that group or one of its subgroups, in list order.
std::vector<const TBuddyInfo *> DroppedGroupMembers(const TGroupInfo &group);

// A drag over the receiver box: accepted when the box takes people now (acceptsPeople) and the
// drag carries tree nodes; a drop hands the chain to take. False for any other event.
bool HandleReceiverDrag(QEvent *e, bool acceptsPeople, const std::function<void(const TNodeDragObject *)> &take);

// The local files and folders a desktop drop carries.
QStringList DroppedLocalFiles(const QMimeData *data);
