// The order of deletions when a group with sub-groups goes, and the refusals and questions.

#include "client/GroupDeletePlan.h"
#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"
#include "core/UserInfo.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// The id serves as the name too. An empty parent makes a top-level group, and kind 1 must match
// the kind the tests pass to PlanGroupDelete.
void AddGroup(TUserInfo &user, const QByteArray &id, const QByteArray &parent)
{
    auto group = std::make_unique<TGroupInfo>();
    group->SetGroupID(id);
    group->SetKind(1);
    group->SetName(id);
    group->SetParentID(parent);
    user.GroupList().AddGroup(group, true);
}

void AddBuddy(TUserInfo &user, const QByteArray &uid, const QByteArray &group)
{
    auto buddy = std::make_unique<TBuddyInfo>();
    buddy->SetUID(uid);
    buddy->SetKind(1);
    buddy->SetGroupID(group);
    buddy->SetName(uid);
    user.BuddyList().AddBuddy(buddy, true);
}

// The tree is top over a and b, with a1 under a; p sits in top, q in a1, r in b. The group other
// with s stands outside it and must not appear in the plan.
TEST(GroupDeletePlan, SubGroupMembersThenSubGroupsDeepestFirstThenOwnMembersThenTheGroup)
{
    TUserInfo user{QFont(), QString()};
    AddGroup(user, "top", {});
    AddGroup(user, "a", "top");
    AddGroup(user, "a1", "a");
    AddGroup(user, "b", "top");
    AddGroup(user, "other", {});
    AddBuddy(user, "p", "top");
    AddBuddy(user, "q", "a1");
    AddBuddy(user, "r", "b");
    AddBuddy(user, "s", "other");

    using S = TGroupDeleteStep;
    const TGroupDeletePlan plan = PlanGroupDelete(user, 1, "top");
    EXPECT_FALSE(plan.Refused);
    EXPECT_TRUE(plan.Text.startsWith(QStringLiteral("해당 그룹을 삭제하면")));
    // Members q and r go before any group. The groups then go in reverse of the walk a, a1, b, so
    // a1 precedes its parent a, while b comes first although it is less deep. Group steps carry
    // their own id twice.
    const std::vector<S> expected{
        {S::DeleteBuddy, "q", "a1"},    {S::DeleteBuddy, "r", "b"}, {S::DeleteGroup, "b", "b"},
        {S::DeleteGroup, "a1", "a1"},   {S::DeleteGroup, "a", "a"}, {S::DeleteBuddy, "p", "top"},
        {S::DeleteGroup, "top", "top"},
    };
    EXPECT_EQ(plan.Steps, expected);

    // The first plan removed nothing from user, so q still counts as a member of a1.
    const TGroupDeletePlan leaf = PlanGroupDelete(user, 1, "a1");
    EXPECT_TRUE(leaf.Text.startsWith(QStringLiteral("해당 그룹을 삭제하면"))) << "a member sits in it";
    AddGroup(user, "empty", {});
    const TGroupDeletePlan bare = PlanGroupDelete(user, 1, "empty");
    EXPECT_EQ(bare.Text, QStringLiteral("해당 그룹을 삭제하시겠습니까?"));
    EXPECT_EQ(bare.Steps, (std::vector<S>{{S::DeleteGroup, "empty", "empty"}}));
}

TEST(GroupDeletePlan, TheOnlyBuddyGroupCannotGo)
{
    TUserInfo user{QFont(), QString()};
    AddGroup(user, "only", {});
    // The group is empty, so the refusal comes from its being the last one, not from its contents.
    const TGroupDeletePlan plan = PlanGroupDelete(user, 1, "only");
    EXPECT_TRUE(plan.Refused);
    EXPECT_EQ(plan.Text, QStringLiteral("그룹이 하나 이상은 존재하여야 합니다. 해당 그룹을 삭제하실 수 없습니다."));
    EXPECT_TRUE(plan.Steps.empty());
}

} // namespace
