#pragma once
// The people of a buddy group dropped on a send window: every buddy with an id of the group's
// kind in that group or one of its subgroups, in list order.

#include "core/BuddyInfoRecord.h"
#include "core/GroupInfoRecord.h"

#include <vector>

std::vector<const TBuddyInfo *> DroppedGroupMembers(const TGroupInfo &group);
