/*
 * Works out the steps for deleting a group without carrying them out. It refuses first, then
 * treats a group with nothing below it, then one with sub-groups or members. The order of Steps
 * matters: the members of a group come before the group itself, and the chosen group is last.
 */
#include "client/GroupDeletePlan.h"

#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"
#include "core/UserInfo.h"

#include <QSet>

// One pass over the buddy list: the deletions follow the list's order, whatever the groups' order.
static void DeleteMembers(const TUserInfo &user, int kind, const QSet<QByteArray> &groupIds,
                          std::vector<TGroupDeleteStep> &steps)
{
    const TBuddyInfoList &buddies = user.BuddyList();
    for (int i = 0; i < buddies.Count(); ++i) {
        const TBuddyInfo *buddy = buddies.Item(i);
        // Kind and group must both match, so a buddy listed in two of the groups gets one step for
        // each entry.
        if (buddy->Kind() == kind && groupIds.contains(buddy->GroupID()))
            steps.push_back({TGroupDeleteStep::DeleteBuddy, buddy->UID(), buddy->GroupID()});
    }
}

TGroupDeletePlan PlanGroupDelete(const TUserInfo &user, int kind, const QByteArray &groupId)
{
    TGroupDeletePlan plan;
    const TGroupInfoList &groups = user.GroupList();
    if (kind == 1 && groups.CountGroupsOfKind(1) <= 1) {
        plan.Refused = true;
        plan.Text = QStringLiteral("그룹이 하나 이상은 존재하여야 합니다. 해당 그룹을 삭제하실 수 없습니다.");
        return plan;
    }
    QByteArray lastId;
    const bool empty = groups.CountSubGroups(groupId, kind) == 0 &&
                       user.BuddyList().CountGroupBuddiesDeep(kind, groupId, false, false, false, lastId) == 0;
    if (empty) {
        plan.Text = QStringLiteral("해당 그룹을 삭제하시겠습니까?");
        DeleteMembers(user, kind, {groupId}, plan.Steps);
        plan.Steps.push_back({TGroupDeleteStep::DeleteGroup, groupId, groupId});
        return plan;
    }
    plan.Text =
        QStringLiteral("해당 그룹을 삭제하면 그룹에 속한 멤버도 함께 삭제됩니다. 해당 그룹을 삭제하시겠습니까?");
    QByteArrayList below;
    for (int i = 0; i < groups.Count(); ++i) {
        const TGroupInfo *group = groups.Item(i);
        // The chosen group is kept out of this list because it gets its own step at the end.
        if (group->Kind() == kind && group->GroupIDView() != groupId &&
            groups.IsSubGroup(group->GroupID(), groupId, kind))
            below << group->GroupID();
    }
    DeleteMembers(user, kind, QSet<QByteArray>(below.cbegin(), below.cend()), plan.Steps);
    // Walking backwards deletes children before parents as long as the group list holds parents
    // first: with G2 and its child G3 below G1, the steps are G3, G2, G1.
    for (auto it = below.crbegin(); it != below.crend(); ++it)
        plan.Steps.push_back({TGroupDeleteStep::DeleteGroup, *it, *it});
    DeleteMembers(user, kind, {groupId}, plan.Steps);
    plan.Steps.push_back({TGroupDeleteStep::DeleteGroup, groupId, groupId});
    return plan;
}
