/*
 * Walks UserInfo's buddy list once and returns pointers to its records, not copies, so the result
 * lasts only as long as those records; without a UserInfo it is empty.
 */
#include "transfer/DroppedGroup.h"

#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"
#include "core/UserInfo.h"

std::vector<const TBuddyInfo *> DroppedGroupMembers(const TGroupInfo &group)
{
    std::vector<const TBuddyInfo *> members;
    if (!UserInfo)
        return members;
    const TBuddyInfoList &buddies = UserInfo->BuddyList();
    for (int i = 0; i < buddies.Count(); ++i) {
        const TBuddyInfo &b = *buddies.Item(i);
        // The direct match is tested first; IsSubGroup is asked only for the rest.
        if (!b.UID().isEmpty() && b.Kind() == group.Kind() &&
            (b.GroupID() == group.GroupID() ||
             UserInfo->GroupList().IsSubGroup(b.GroupID(), group.GroupID(), group.Kind())))
            members.push_back(&b);
    }
    return members;
}
