/*
 * Checks the group list alone and paired with a buddy list: lookup, parent links, cascading
 * deletion, free names, sort order and the queue of buddies waiting for a group. A group is
 * identified by id and kind together, and sub-groups point to their parent by id. Deletion follows
 * those links downwards and takes the buddies of the removed groups along, so the paired tests
 * check both lists after it. The built-in nodes live outside the counted list and survive Clear.
 */
#include "BuddyModelFixture.h"
#include "fakes/RecordingMainWindow.h"

#include <algorithm>
#include <gtest/gtest.h>

TEST(GroupInfoList, BuiltInGroupsAndAddRules)
{
    TGroupInfoList groups;
    EXPECT_EQ(groups.OnlineGroup().GroupID(), QByteArray(20, '@') + "ONLINE");
    EXPECT_EQ(groups.OfflineGroup().Kind(), 5);
    EXPECT_EQ(Cp949::toUnicode(groups.MailboxGroup().Name()), QStringLiteral("받은 편지함으로 이동"));
    EXPECT_EQ(groups.FindGroup(TGroupInfoList::OnlineGroupID, 4), nullptr); // never indexed

    std::unique_ptr<TGroupInfo> none;
    EXPECT_EQ(groups.AddGroup(none, true), -1);
    auto noId = MakeGroup("", 1, "x");
    EXPECT_EQ(groups.AddGroup(noId, true), -1);
    auto g1 = MakeGroup("g1", 1, "A");
    g1->SetTreeMark(1);
    // A successful add returns the new number of groups, a refused one -1.
    EXPECT_EQ(groups.AddGroup(g1, true), 1);
    EXPECT_EQ(groups.Item(0)->CopyFlag(), 1);
    // The mark set to 1 above does not survive the add; a group enters the list with its tree mark
    // cleared.
    EXPECT_EQ(groups.Item(0)->TreeMark(), 0);
    auto again = MakeGroup("g1", 1, "B");
    EXPECT_EQ(groups.AddGroup(again, true), -1);
    // A refused group stays with the caller; ownership passes only on success.
    ASSERT_NE(again, nullptr);
    // The id is taken only within kind 1, so the same id under kind 3 is a different group.
    auto otherKind = MakeGroup("g1", 3, "B", {}, "org");
    EXPECT_EQ(groups.AddGroup(otherKind, true), 2);
    EXPECT_EQ(groups.FindGroupByName("org", "B", 3)->Kind(), 3);
    EXPECT_TRUE(groups.GroupNameExists({}, "A", 1));
    EXPECT_EQ(groups.GetGroupById("", 1), nullptr);

    groups.Clear();
    EXPECT_EQ(groups.Count(), 0);
    EXPECT_EQ(groups.FindGroup("g1", 1), nullptr);
    EXPECT_EQ(groups.OnlineGroup().Kind(), 4);
}

TEST(GroupInfoList, DeletingAGroupTakesItsSubGroupsBuddiesAndChildCounts)
{
    PairedLists lists;
    lists.AddGroup("root", 1, "root");
    lists.AddGroup("a", 1, "a", "root");
    lists.AddGroup("b", 1, "b", "a");
    lists.AddGroup("c", 1, "c", "b");
    lists.AddGroup("x", 1, "x", "root");
    EXPECT_EQ(lists.groups.FindGroup("root", 1)->ChildCount(), 2);
    lists.Add(MakeBuddy("p1", 1, "c", "p1", "ONL"));
    lists.Add(MakeBuddy("p2", 1, "a"));
    lists.Add(MakeBuddy("p3", 1, "x"));
    // Ancestry is followed through every level: c, b, a, root.
    EXPECT_TRUE(lists.groups.IsSubGroup("c", "root", 1));

    // The result counts the sub-groups b and c but not a itself. Their buddies p1 and p2 go too,
    // while p3 in x stays.
    EXPECT_EQ(lists.groups.DeleteGroup("a", 1), 2);
    EXPECT_EQ(lists.groups.FindGroup("root", 1)->ChildCount(), 1);
    EXPECT_EQ(lists.groups.FindGroup("c", 1), nullptr);
    EXPECT_EQ(lists.buddies.Count(), 1);
    EXPECT_EQ(lists.buddies.Item(0)->UID(), "p3");

    // Brings root's child count back to 2, so the 1 below shows that deleting a leaf group lowers
    // it as well.
    lists.AddGroup("y", 1, "y", "root");
    lists.groups.DeleteGroup("y", 1);
    EXPECT_EQ(lists.groups.FindGroup("root", 1)->ChildCount(), 1);

    // Deleting every group of a kind also takes the buddies of every group.
    EXPECT_EQ(lists.groups.DeleteGroup("-1", 1), 0);
    EXPECT_EQ(lists.buddies.Count(), 0);
}

TEST(GroupInfoList, ParentLoopsEndAndDeleteOnce)
{
    PairedLists lists;
    // a and b name each other as parent, so any walk up or down must notice when it returns to a
    // group it has seen.
    lists.AddGroup("a", 3, "a", "b");
    lists.AddGroup("b", 3, "b", "a");
    lists.AddGroup("c", 3, "c", "missing");
    lists.Add(MakeBuddy("p", 3, "b"), false);
    // A group is not its own sub-group, even where the loop leads back to it.
    EXPECT_FALSE(lists.groups.IsSubGroup("a", "a", 3));
    EXPECT_TRUE(lists.groups.IsSubGroup("a", "b", 3));
    EXPECT_FALSE(lists.groups.IsSubGroup("a", "z", 3)); // the loop never reaches z
    EXPECT_FALSE(lists.groups.IsSubGroup("c", "z", 3)); // chain ends at an unknown id
    QByteArray last;
    // Starting at a, the deep count reaches b and its one buddy once, although b leads back to a.
    EXPECT_EQ(lists.buddies.CountGroupBuddiesDeep(3, "a", true, false, false, last), 1);
    // Only b counts as a sub-group; a is not met again as a child of b.
    EXPECT_EQ(lists.groups.DeleteGroup("a", 3), 1);
    EXPECT_EQ(lists.buddies.Count(), 0);
    EXPECT_NE(lists.groups.FindGroup("c", 3), nullptr);
}

TEST(GroupInfoList, NewNamesAreTheFirstFreeOnes)
{
    TGroupInfoList groups;
    const QByteArray base = Ko("새 그룹");
    QByteArray name;
    groups.GetNewGroupName(nullptr, 1, name);
    EXPECT_EQ(name, base);
    auto g1 = MakeGroup("1", 1, base);
    groups.AddGroup(g1, true);
    auto g2 = MakeGroup("2", 1, base + " 1");
    groups.AddGroup(g2, true);
    // The plain name and the one with 1 are taken, so the search ends at 2.
    groups.GetNewGroupName(nullptr, 1, name);
    EXPECT_EQ(name, base + " 2");
    const QByteArray friends = "friends";
    // A wanted name that is still free is returned without a number.
    groups.GetNewGroupName(&friends, 1, name);
    EXPECT_EQ(name, "friends");
    // Names need to be unique only among the children of one parent, so the plain name is free
    // here although a top-level group has it.
    groups.GetNewSubGroupName("1", nullptr, 1, name);
    EXPECT_EQ(name, base);
    auto child = MakeGroup("3", 1, base, "1");
    groups.AddGroup(child, true);
    groups.GetNewSubGroupName("1", nullptr, 1, name);
    EXPECT_EQ(name, base + " 1");
}

TEST(GroupInfoList, TreeOrderOfGroupNodes)
{
    TGroupInfoList groups;
    auto unit = MakeGroup("u", 3, "Unit");
    auto buddyGroup = MakeGroup("g", 1, "Friends");
    std::vector<TGroupInfo *> nodes{&groups.OnlineGroup(), &groups.OfflineGroup(), unit.get(), buddyGroup.get(),
                                    &groups.MailboxGroup()};
    std::sort(nodes.begin(), nodes.end(), [](const TGroupInfo *a, const TGroupInfo *b) {
        return TGroupInfoList::CompareGroup(a->Kind(), b->Kind(), *a, *b) < 0;
    });
    std::vector<int> kinds;
    for (const TGroupInfo *node : nodes)
        kinds.push_back(node->Kind());
    // "Friends" sorts before the OFFLINE node's Korean name byte-wise.
    EXPECT_EQ(kinds, (std::vector<int>{6, 3, 1, 5, 4}));

    auto nine = MakeGroup("a", 3, "x");
    nine->SetSortOrder("9");
    auto ten = MakeGroup("b", 3, "x");
    ten->SetSortOrder("10");
    // Sort orders compare as text: "10" comes before "9" because '1' is less than '9'. The names
    // are equal, so they cannot decide it.
    EXPECT_LT(TGroupInfoList::CompareTeamGroup(*ten, *nine), 0);
}

TEST(GroupInfoList, OnlineCountNeverGoesBelowZero)
{
    TGroupInfoList groups;
    auto g = MakeGroup("g", 1, "g");
    groups.AddGroup(g, true);
    groups.ChangeOnlineCount(1, "g", false);
    EXPECT_EQ(groups.FindGroup("g", 1)->OnlineCount(), 0);
    // Had the earlier decrement gone to -1, this increment would end at 0 instead of 1.
    groups.ChangeOnlineCount(1, "g", true);
    groups.ChangeOnlineCount(1, "unknown", true);
    EXPECT_EQ(groups.FindGroup("g", 1)->OnlineCount(), 1);
}

TEST(GroupInfoList, WaitingBuddiesAreAddedOnceTheGroupExists)
{
    TGroupInfoList groups;
    RecordingMainWindow mainWindow;
    groups.AddGroupRequest("New", "b1", "x");
    groups.AddGroupRequest("Other", "c1", "");
    groups.AddGroupRequest("New", "", "ignored"); // no buddy, no request
    groups.AddGroupRequest("New", "b2", "");
    groups.AddGroupRequest("New", "b3", "");
    EXPECT_EQ(groups.RequestCount(), 4);

    groups.DoGroupRequest("None", "g0", mainWindow.BuddyAddSender());
    EXPECT_TRUE(mainWindow.Calls.isEmpty());
    // Results are consumed one per send; the 0 stops the run, so b3 is never tried.
    mainWindow.Results = {1, 0}; // the second send fails
    groups.DoGroupRequest("New", "g9", mainWindow.BuddyAddSender());
    EXPECT_EQ(mainWindow.Calls, (QStringList{"SendBAD b1 g9 x 1", "SendBAD b2 g9  1"}));

    // Drops whatever still waits for "New", including the unsent b3, and leaves the single request
    // for "Other".
    groups.DeleteGroupRequest("New");
    EXPECT_EQ(groups.RequestCount(), 1);
    groups.Clear();
    EXPECT_EQ(groups.RequestCount(), 0);
}
