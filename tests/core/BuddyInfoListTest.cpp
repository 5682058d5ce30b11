/*
 * Checks that TBuddyInfoList keeps the several records of one person in step and keeps the online
 * counters of its paired TGroupInfoList right. One id may have a record per group and kind, and a
 * status change by id must reach all of them and adjust the counter of each group concerned. The
 * tests change the lists through adding, status reports, flags and deletion, then read the records
 * back by position or lookup and the counters through PairedLists::Online. Later tests cover
 * references to removed records, counting filters, independent copies and status arrays.
 */
#include "BuddyModelFixture.h"

#include <functional>
#include <gtest/gtest.h>

// One person (p1) in three buddy groups plus an organisation copy, followed step by step.
TEST(BuddyInfoList, PresenceScenarioKeepsEveryCopyAndCounterRight)
{
    PairedLists lists;
    for (const char *g : {"g1", "g2", "g3"})
        lists.AddGroup(g, 1, g);
    lists.AddGroup("u1", 3, "unit");
    for (const char *g : {"g1", "g2", "g3"})
        ASSERT_GT(lists.Add(MakeBuddy("p1", 1, g)), 0);
    ASSERT_GT(lists.Add(MakeBuddy("p1", 3, "u1"), false), 0);
    // p2 keeps the default status NCN and so never adds to the counter of g1. It is there to be
    // removed together with its group.
    ASSERT_GT(lists.Add(MakeBuddy("p2", 1, "g1")), 0);
    TBuddyInfoList &buddies = lists.buddies;

    // This returns a callable and does not change anything yet, so the table below can be built
    // first and each change happens when its step runs.
    auto status = [&](const char *code) {
        return [&buddies, code] {
            return buddies.ChangeBuddyStatus("p1", true, code, "m", 0).Result;
        };
    };
    struct Step
    {
        const char *what;
        std::function<int()> act;
        // A status change answers 1 when the person comes online, 2 when they go offline, 0 when
        // they stay online and -1 for an unknown id. The two deletions answer with what is left: 4
        // of five buddies, and 3 of four groups.
        int result;
        // Expected online counters; -1 means that the group no longer exists.
        int g1, g2, g3, u1;
        const char *stored; // StatusCode of every copy still listed
    };
    // The steps build on each other: each row expects the state left by all rows above it, so a
    // row cannot be moved, dropped or inserted without working out the following ones again.
    const Step steps[] = {
        {"comes online", status("ONL"), 1, 1, 1, 1, 1, "ONL"},
        {"away to busy",
         [&] {
             // The result of this first change is ignored. Going from AWY to BSY stays within the
             // online codes, so the answer is 0 and no counter moves.
             status("AWY")();
             return status("BSY")();
         },
         0, 1, 1, 1, 1, "BSY"},
        {"blocked by the person",
         [&] {
             // The flag must be set before the report arrives. The ONL that follows is then stored
             // as OFF and answers 2, so all four counters drop to 0.
             buddies.SetBuddyBlockedByFlag("p1", "Y");
             return status("ONL")();
         },
         2, 0, 0, 0, 0, "OFF"},
        {"unblocked",
         [&] {
             buddies.SetBuddyBlockedByFlag("p1", "N");
             return status("ONL")();
         },
         1, 1, 1, 1, 1, "ONL"},
        {"unconfirmed",
         [&] {
             // Relation state 1 has the same effect as being blocked: an ONL report is stored as
             // OFF until the state is 3 again.
             buddies.SetBuddyRelationState("p1", 1);
             return status("ONL")();
         },
         2, 0, 0, 0, 0, "OFF"},
        {"confirmed again",
         [&] {
             buddies.SetBuddyRelationState("p1", 3);
             return status("EAT")();
         },
         1, 1, 1, 1, 1, "EAT"},
        {"removed from g2 while online", [&] { return buddies.DeleteBuddy({}, "p1", "g2", KindSet({1})); }, 4, 1, 0, 1,
         1, "EAT"},
        {"goes offline", status("OFF"), 2, 0, 0, 0, 0, "OFF"},
        {"comes back", status("ONL"), 1, 1, 0, 1, 1, "ONL"},
        {"group g1 deleted", [&] { return lists.groups.DeleteGroup("g1", 1); }, 3, -1, 0, 1, 1, "ONL"},
        {"unknown id", [&] { return buddies.ChangeBuddyStatus("zz", true, "ONL", "", 0).Result; }, -1, -1, 0, 1, 1,
         "ONL"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.act(), step.result);
        EXPECT_EQ(lists.Online("g1", 1), step.g1);
        EXPECT_EQ(lists.Online("g2", 1), step.g2);
        EXPECT_EQ(lists.Online("g3", 1), step.g3);
        EXPECT_EQ(lists.Online("u1", 3), step.u1);
        // Walks the whole list rather than using a lookup, so the organisation copy is checked as
        // well and a copy missed by an index would be noticed.
        for (int i = 0; i < buddies.Count(); ++i)
            if (buddies.Item(i)->UID() == "p1")
                EXPECT_EQ(buddies.Item(i)->StatusCode(), step.stored);
    }
    // Deleting the group took its buddies: p2 and p1's g1 copy are gone, and no index reaches them.
    EXPECT_EQ(buddies.FindBuddy("p2", "-1", KindSet({1})), nullptr);
    EXPECT_EQ(buddies.FindBuddy("p1", "g1", KindSet({1})), nullptr);
    EXPECT_EQ(buddies.FindBuddy("p1", "g2", KindSet({1})), nullptr);
    EXPECT_EQ(buddies.FindBuddy("p1", "g3", KindSet({1}))->GroupID(), "g3");
    // The copies in g3 and u1 are left and already online, so ONL to BSY answers 0.
    EXPECT_EQ(buddies.ChangeBuddyStatus("p1", true, "BSY", "", 0).Result, 0);
}

TEST(BuddyInfoList, PresenceReachesEveryCopyBeyondTen)
{
    PairedLists lists;
    for (int i = 0; i < 12; ++i) {
        const QByteArray g = "g" + QByteArray::number(i);
        lists.AddGroup(g, 1, g);
        ASSERT_GT(lists.Add(MakeBuddy("p1", 1, g)), 0);
    }
    const TBuddyStatusChange change = lists.buddies.ChangeBuddyStatus("p1", true, "ONL", "hi", 4);
    EXPECT_EQ(change.Result, 1);
    EXPECT_EQ(change.BuddyRecord->GroupID(), "g11"); // the last copy processed
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lists.buddies.Item(i)->StatusCode(), "ONL");
        EXPECT_EQ(lists.buddies.Item(i)->StatusMessage(), "hi");
        EXPECT_EQ(lists.Online("g" + QByteArray::number(i), 1), 1);
    }
    // The answer is the number of records changed, one for each group.
    EXPECT_EQ(lists.buddies.SetBuddyNick("p1", "nick"), 12);
}

TEST(BuddyInfoList, AddRefusesBadAndDuplicateRecordsButStillSharesThePicture)
{
    PairedLists lists;
    lists.AddGroup("g1", 1, "g1");
    std::unique_ptr<TBuddyInfo> none;
    EXPECT_EQ(lists.buddies.AddBuddy(none, true), -1);
    auto noId = MakeBuddy("", 1, "g1");
    EXPECT_EQ(lists.buddies.AddBuddy(noId, true), -1);
    EXPECT_NE(noId, nullptr); // stays with the caller

    auto first = MakeBuddy("p1", 1, "g1", "Kim", "ONL");
    ASSERT_EQ(lists.buddies.AddBuddy(first, true), 1);
    // No nickname was set, so the record took its name as nickname when it was added.
    EXPECT_EQ(lists.buddies.Item(0)->NickName(), "Kim");
    // A record that is already online when it is added raises the counter at once, with no status
    // change needed.
    EXPECT_EQ(lists.Online("g1", 1), 1);

    auto again = MakeBuddy("p1", 1, "g1", "Kim", "ONL");
    again->SetPicture("new.jpg");
    // The same id, kind and group are already listed, so the record is refused and stays with the
    // caller. Its picture is still passed on to the listed record, as the check at the end shows.
    EXPECT_EQ(lists.buddies.AddBuddy(again, true), -1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(lists.buddies.Count(), 1);
    EXPECT_EQ(lists.Online("g1", 1), 1); // a duplicate is not counted
    EXPECT_EQ(lists.buddies.Item(0)->Picture(), "new.jpg");
}

TEST(BuddyInfoList, NewCopiesTakeTheStateOfTheBuddyAndShareTheMemberProfile)
{
    PairedLists lists;
    // The buddy enters with relation state 2 and the member below with 0, yet both must end at 3.
    auto buddy = MakeBuddy("org.p1", 1, "g1", "Kim", "AWY", 2);
    buddy->SetNickName("Kimmy");
    buddy->SetBlockFlag("Y");
    lists.Add(std::move(buddy));
    // State flows from the buddy to this new copy, which arrives with NCN and no nickname, while
    // the department name flows the other way, from the member to the buddy.
    auto member = MakeBuddy("org.p1", 3, "u1", "Kim", "NCN", 0);
    member->SetDeptName("Sales");
    lists.Add(std::move(member));

    for (int i = 0; i < 2; ++i) {
        const TBuddyInfo *copy = lists.buddies.Item(i);
        EXPECT_EQ(copy->StatusCode(), "AWY");
        EXPECT_EQ(copy->NickName(), "Kimmy");
        EXPECT_EQ(copy->BlockFlag(), "Y");
        EXPECT_EQ(copy->RelationState(), 3);
        EXPECT_EQ(copy->DeptName(), "Sales");
    }
    // No organisation code was set on either record, so it is taken from the id, the part before
    // the dot, and compared without regard to case.
    EXPECT_TRUE(lists.buddies.HasOrgCode("ORG"));
    EXPECT_FALSE(lists.buddies.HasOrgCode("other"));
}

TEST(BuddyInfoList, RefsAndIndexesNeverReachARemovedRecord)
{
    PairedLists lists;
    lists.Add(MakeBuddy("p1", 1, "g1"));
    lists.Add(MakeBuddy("p1", 1, "g2"));
    lists.Add(MakeBuddy("p1", 3, "u1"), false);
    lists.Add(MakeBuddy("p9", 3, "u1"), false);
    // The reference is a value taken while the record is listed. After the deletion it must
    // resolve to null and not to whichever record has moved into that position.
    const TBuddyRef second = TBuddyInfoList::RefOf(*lists.buddies.Item(1));
    ASSERT_EQ(lists.buddies.Resolve(second), lists.buddies.Item(1));

    // Group "-1" stands for any group, so both kind 1 records go, and two of the four records
    // remain.
    EXPECT_EQ(lists.buddies.DeleteBuddy("x", "p1", "-1", KindSet({1})), 2);
    EXPECT_EQ(lists.buddies.Resolve(second), nullptr);
    EXPECT_EQ(lists.buddies.FindBuddy("p1", "-1", KindSet({1})), nullptr);
    EXPECT_EQ(lists.buddies.FindBuddy("p1", "-1", KindSet({1, 3}))->Kind(), 3);
    // Positions have shifted: item 0 is now the organisation copy of p1.
    EXPECT_EQ(lists.buddies.Item(0)->BlockFlag(), "Y"); // the remaining copy learns the block
    EXPECT_EQ(lists.buddies.SetBuddyNick("p1", "n"), 1);

    // This removes p1 and p9, the last two records, so the status change afterwards finds nobody
    // and answers -1.
    lists.buddies.DeleteKind3Buddies();
    EXPECT_EQ(lists.buddies.Count(), 0);
    EXPECT_EQ(lists.buddies.ChangeBuddyStatus("p1", true, "ONL", "", 0).Result, -1);
}

TEST(BuddyInfoList, CountsFollowTheirFilters)
{
    PairedLists lists;
    lists.AddGroup("top", 1, "top");
    lists.AddGroup("sub", 1, "sub", "top");
    lists.Add(MakeBuddy("a", 1, "top", "a", "ONL"));
    lists.Add(MakeBuddy("b", 1, "top", "b", "OFF"));
    lists.Add(MakeBuddy("c", 1, "top", "c", "ONL", 1)); // request not yet confirmed
    lists.Add(MakeBuddy("d", 1, "sub", "d", "BSY"));
    lists.buddies.SetBuddyBlockFlag("a", "Y");
    QByteArray last;
    // Counts a and b; c is left out because its request is unconfirmed. The last argument receives
    // the id of the last record counted.
    EXPECT_EQ(lists.buddies.CountGroupBuddies(1, "top", true, false, false, last), 2);
    EXPECT_EQ(last, "b");
    // The second true limits the count to people online, which leaves a.
    EXPECT_EQ(lists.buddies.CountGroupBuddies(1, "top", true, true, false, last), 1);
    EXPECT_EQ(last, "a");
    // The deep count adds the subgroup, so d joins a; BSY counts as online.
    EXPECT_EQ(lists.buddies.CountGroupBuddiesDeep(1, "top", true, true, false, last), 2);
    // The one match, a, is blocked. With nothing counted, the id is emptied and does not keep the
    // earlier "a".
    EXPECT_EQ(lists.buddies.CountGroupBuddiesUnblocked(1, "top", true, true, last), 0);
    EXPECT_EQ(last, "");
    const TGroupInfo &top = *lists.groups.FindGroup("top", 1);
    EXPECT_EQ(lists.buddies.CountBuddiesOfGroup(top, true, true, false, true, last), 3); // unconfirmed counted
    EXPECT_EQ(lists.buddies.CountGroupRecBuddiesUnblocked(top, true, false, false, false, last), 2);

    // The third element keeps an empty id and is not counted. NCN counts as offline.
    TArrBuddyInfo arr(3);
    arr[0].SetUID("x");
    arr[0].SetStatusCode("ONL");
    arr[1].SetUID("y");
    arr[1].SetStatusCode("NCN");
    EXPECT_EQ(TBuddyInfoList::CountArrBuddyInfo(arr), 2);
    EXPECT_EQ(TBuddyInfoList::CountOnlineArrBuddyInfo(arr), 1);
    EXPECT_EQ(TBuddyInfoList::CountOfflineArrBuddyInfo(arr), 1);
}

TEST(BuddyInfoList, CopyIsIndependentAndClearsTreeMarks)
{
    PairedLists lists;
    lists.AddGroup("g1", 1, "g1");
    auto buddy = MakeBuddy("org.p1", 1, "g1", "Kim", "ONL");
    lists.Add(std::move(buddy));
    // The marks are set on the source, so the zeros read from the copy below prove that copying
    // clears them.
    lists.buddies.Item(0)->SetTreeItem(77);
    lists.buddies.Item(0)->SetShown(1);
    lists.buddies.Item(0)->SetChecked(1);

    // The groups are copied first because the copied buddies need them as their partner list.
    // Their counter is copied too and must stay at 1, not be raised again for each copied buddy.
    auto groupCopy = TGroupInfoList::CreateCopy(lists.groups);
    auto copy = TBuddyInfoList::CreateCopy(lists.buddies, groupCopy.get());
    ASSERT_EQ(copy->Count(), 1);
    EXPECT_EQ(copy->Item(0)->TreeItem(), 0u);
    EXPECT_EQ(copy->Item(0)->Shown(), 0);
    EXPECT_EQ(copy->Item(0)->Checked(), 0);
    EXPECT_TRUE(copy->HasOrgCode("org"));
    EXPECT_EQ(groupCopy->FindGroup("g1", 1)->OnlineCount(), 1);

    // Going offline in the copy lowers the counter of the copied group alone; the source list and
    // its group keep their state.
    EXPECT_EQ(copy->ChangeBuddyStatus("org.p1", true, "OFF", "", 0).Result, 2);
    EXPECT_EQ(groupCopy->FindGroup("g1", 1)->OnlineCount(), 0);
    EXPECT_EQ(lists.buddies.Item(0)->StatusCode(), "ONL");
    EXPECT_EQ(lists.Online("g1", 1), 1);
}

TEST(BuddyInfoList, StatusArrayOfAnOrganisation)
{
    PairedLists lists;
    auto a = MakeBuddy("o.a", 3, "u1", "a", "ONL");
    a->SetOrgCode("o");
    a->SetStatusMessage("busy day");
    a->SetStatusNumber(2);
    lists.Add(std::move(a), false);
    auto b = MakeBuddy("p.b", 3, "u2");
    b->SetOrgCode("p");
    lists.Add(std::move(b), false);
    TArrBuddyStatus arr;
    ASSERT_EQ(lists.buddies.GetStatusArrayOfOrg("o", "NCN", arr), 1);
    EXPECT_EQ(arr[0].Id(), "o.a");
    // The code passed in replaces the record's own ONL, whereas message, relation state and number
    // come from the record.
    EXPECT_EQ(arr[0].StatusCode(), "NCN");
    EXPECT_EQ(arr[0].Message(), "busy day");
    EXPECT_EQ(arr[0].RelationState(), 3);
    EXPECT_EQ(arr[0].StatusNumber(), 2);
}
