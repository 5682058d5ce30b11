/*
 * Checks the texts TBuddyInfoList builds for people, along with its initials, its name searches
 * and its sort order. The fixture installs a TUserInfo in the global UserInfo, and the tests steer
 * the results through its view options, its organisation code and its own buddy and group lists.
 * Record fields hold CP949 bytes made with Ko, while captions come back as QString, so the
 * expectations are plain Unicode. The caption functions write into a caller's string that the
 * tests reuse, so a leftover of the previous call would show up as a failure.
 */
#include "BuddyModelFixture.h"
#include "core/UserInfo.h"

#include <QFont>
#include <gtest/gtest.h>

// Captions read the logged-in user's record; each test installs one.
class BuddyCaption : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The global gets a raw pointer while the fixture keeps ownership. A new record for every
        // test keeps a view option set in one test from reaching the next.
        user = std::make_unique<TUserInfo>(QFont(), QString());
        user->UserID = QStringLiteral("me");
        user->OrgCode = QStringLiteral("own");
        UserInfo = user.get();
    }
    // gtest runs TearDown before it destroys the fixture, so the global is cleared while the
    // record is still alive and never dangles.
    void TearDown() override { UserInfo = nullptr; }

    // The default organisation "own" equals the user's OrgCode from SetUp, so such a person
    // belongs to the user's organisation. Pass another code to get an outsider.
    static TBuddyInfo Person(const char *name, const QByteArray &uid = "a.b", const QByteArray &org = "own")
    {
        TBuddyInfo buddy;
        buddy.SetKind(1);
        buddy.SetUID(uid);
        buddy.SetName(Ko(name));
        buddy.SetOrgCode(org);
        return buddy;
    }

    std::unique_ptr<TUserInfo> user;
};

TEST_F(BuddyCaption, TreeCaptionFollowsTheViewOption)
{
    // Grade and position differ on purpose, so a row shows which of the two an option takes: 1 and
    // 3 use the position, 2, 4, 6 and 7 the grade.
    TBuddyInfo buddy = Person("홍길동");
    buddy.SetGradeName(Ko("과장"));
    buddy.SetPosName(Ko("팀장"));
    TBuddyInfo plain = Person("홍길동");
    struct Case
    {
        int option;
        const TBuddyInfo *buddy;
        const char *caption;
    };
    // The rows with the plain record show that a missing part takes its separator along: option 3
    // gives the bare name without a leading colon, and option 7 gives no empty parentheses. Option
    // 0 leaves the name alone.
    const Case cases[] = {
        {1, &buddy, "홍길동 팀장"}, {1, &plain, "홍길동"},           {2, &buddy, "홍길동 과장"},
        {3, &buddy, "팀장:홍길동"}, {3, &plain, "홍길동"},           {4, &buddy, "과장:홍길동"},
        {5, &buddy, "홍길동(a.b)"}, {6, &buddy, "과장:홍길동(a.b)"}, {7, &buddy, "홍길동:a.b(과장)"},
        {7, &plain, "홍길동:a.b"},  {0, &buddy, "홍길동"},
    };
    QString caption;
    for (const Case &c : cases) {
        user->BuddyViewOption3 = c.option;
        TBuddyInfoList::GetTreeCaption(c.buddy, false, caption);
        EXPECT_EQ(caption, QString::fromUtf8(c.caption)) << "option " << c.option;
    }
}

TEST_F(BuddyCaption, PrefixesMessagesAndNicknames)
{
    TBuddyInfo other = Person("홍길동", "x.hong", "x");
    other.SetOrgName(Ko("타기관"));
    other.SetNickName(Ko("길동이"));
    other.SetStatusMessage(Ko("회의 중"));
    user->BuddyViewOption3 = 0;
    QString caption;
    // This person is outside the user's organisation, so the organisation name and a dot come
    // first. The nickname replaces the name, and the status message follows in parentheses.
    TBuddyInfoList::GetTreeCaption(&other, true, caption);
    EXPECT_EQ(caption, QStringLiteral("타기관.길동이 (회의 중)"));
    // The same record gives the real name here, with neither nickname nor organisation.
    TBuddyInfoList::GetMemberCaptionFull(&other, nullptr, true, caption);
    EXPECT_EQ(caption, QStringLiteral("홍길동 (회의 중)"));

    // An empty id puts a notice before the name, and a message made of blanks counts as no
    // message.
    TBuddyInfo noId = Person("무명", "");
    noId.SetStatusMessage("   ");
    TBuddyInfoList::GetTreeCaption(&noId, true, caption);
    EXPECT_EQ(caption, QStringLiteral("(메신저 아이디 없음) 무명"));

    // GetNameWithOrg keeps its dot even when the organisation name is empty, whereas
    // GetMemberCaption adds no prefix.
    TBuddyInfo noOrgName = Person("홍길동", "x.hong", "x");
    TBuddyInfoList::GetNameWithOrg(&noOrgName, caption);
    EXPECT_EQ(caption, QStringLiteral(".홍길동"));
    TBuddyInfoList::GetMemberCaption(&noOrgName, caption);
    EXPECT_EQ(caption, QStringLiteral("홍길동"));

    other.SetDeptName(Ko("총무과"));
    TBuddyInfoList::GetCaptionWithDept(&other, caption);
    EXPECT_EQ(caption, QStringLiteral("타기관.홍길동 [총무과]"));
    TBuddyInfoList::GetNameWithGrade(&noOrgName, caption);
    EXPECT_EQ(caption, QStringLiteral("홍길동"));
    // The string still holds the name from the call before, so this also proves that a null record
    // clears the output.
    TBuddyInfoList::GetTreeCaption(nullptr, true, caption);
    EXPECT_TRUE(caption.isEmpty());
}

TEST_F(BuddyCaption, TeamCaptionJoinsTheNonEmptyParts)
{
    TBuddyInfo buddy = Person("홍길동");
    buddy.SetDeptFullName(Ko("본청 총무과"));
    buddy.SetGradeName(Ko("과장"));
    buddy.SetStatusMessage(Ko("외근"));
    TBuddyInfo bare = Person("홍길동");
    struct Case
    {
        int display;
        const TBuddyInfo *buddy;
        const char *caption;
    };
    // Display 9 has no layout of its own and falls back to name and message. The bare record under
    // display 2 shows that empty parts leave no stray blanks or parentheses.
    const Case cases[] = {
        {1, &buddy, "홍길동 과장 (외근)"},
        {2, &buddy, "본청 총무과 홍길동 과장 (외근)"},
        {3, &buddy, "과장 홍길동 본청 총무과 (외근)"},
        {4, &buddy, "본청 총무과 과장 홍길동 (외근)"},
        {9, &buddy, "홍길동 (외근)"},
        {2, &bare, "홍길동"},
    };
    QString caption;
    for (const Case &c : cases) {
        user->BuddyDisplay = c.display;
        TBuddyInfoList::GetTeamCaption(c.buddy, true, caption);
        EXPECT_EQ(caption, QString::fromUtf8(c.caption)) << "display " << c.display;
    }
}

TEST_F(BuddyCaption, InitialsOfHangulAndOtherNames)
{
    struct Case
    {
        QByteArray name;
        // The limit counts the bytes of two-byte CP949 characters, so 4 covers two of them and 홍길동
        // gives ㅎㄱ. Single-byte characters use none of it: "Kim 철수" with 4 still yields ㅊㅅ.
        int length;
        const char *initials;
    };
    // The last row takes 힣, the final precomposed syllable in Unicode, to cover the upper end of
    // the range.
    const Case cases[] = {
        {Ko("홍길동"), 4, "ㅎㄱ"},
        {Ko("홍길"), 6, "ㅎㄱ"},
        {Ko("까치 빠른"), 8, "ㄲㅊㅃㄹ"},
        {Ko("Kim 철수"), 4, "ㅊㅅ"},
        {Ko("洪길동"), 4, "ㄱ"},                             // a Chinese character counts but has no consonant
        {Ko("ㄱ가"), 4, "ㄱ"},                               // a lone jamo is no syllable
        {Ko("가") + "\xff", 4, "ㄱ"},                        // a lead byte with nothing after it
        {QByteArray("\x81\x41\xfe\xfe\xc8\xab"), 6, "ㄱㅎ"}, // an extended syllable, an unmapped code
        {"abc", 4, ""},
        {Ko("힣"), 2, "ㅎ"},
    };
    QByteArray initials;
    for (const Case &c : cases) {
        TBuddyInfoList::WordSearch(c.name, c.length, initials);
        EXPECT_EQ(Cp949::toUnicode(initials), QString::fromUtf8(c.initials)) << Cp949::toUnicode(c.name).toStdString();
    }
}

TEST_F(BuddyCaption, SearchesAndSameNameLevels)
{
    PairedLists lists;
    // The buddies below carry a department code but no department name, so a search by unit name
    // depends on these groups.
    for (auto [id, name] : {std::pair{"d1", "총무과"}, std::pair{"d2", "민원과"}}) {
        auto unit = MakeGroup(id, 3, Ko(name), {}, "own");
        lists.groups.AddGroup(unit, true);
    }
    auto add = [&](const char *uid, int kind, const char *group, const char *name, const char *dept, const char *org) {
        auto buddy = MakeBuddy(uid, kind, group, Ko(name));
        buddy->SetDeptCode(dept);
        buddy->SetOrgCode(org);
        buddy->SetGradeName(Ko("주무관"));
        lists.Add(std::move(buddy), false);
    };
    add("own.h1", 3, "d1", "홍길동", "d1", "own");
    add("own.h1", 1, "g", "홍길동", "d1", "own"); // the same person again
    add("own.k1", 3, "d2", "김철수", "d2", "own");
    add("x.h2", 3, "d9", "홍길순", "d9", "x");

    std::vector<TBuddyInfo *> found;
    // With kind 3 alone the organisation limits the hits, leaving own.h1. Once kind 1 is in the
    // set, the result is 3: both records of own.h1 and also x.h2 from the other organisation.
    EXPECT_EQ(lists.buddies.SearchByInitials(found, "own", Ko("ㅎㄱ"), KindSet({3})), 1);
    found.clear();
    EXPECT_EQ(lists.buddies.SearchByInitials(found, "own", Ko("ㅎㄱ"), KindSet({1, 3})), 3);
    found.clear();
    // The text may stand in the middle of the name, as in 김철수, and an empty organisation code does
    // not restrict the search.
    EXPECT_EQ(lists.buddies.SearchByName(found, "", Ko("철"), KindSet({1, 3})), 1);

    // The two records of own.h1 are one person, so the level is 0. Adding own.h3 from another unit
    // raises it to 1, and own.h4, which shares unit d2 with own.h3, raises it to 2.
    EXPECT_EQ(lists.buddies.SameNameLevel("own", Ko("홍길동"), KindSet({1, 2, 3})), 0);
    add("own.h3", 3, "d2", "홍길동", "d2", "own");
    EXPECT_EQ(lists.buddies.SameNameLevel("own", Ko("홍길동"), KindSet({1, 2, 3})), 1);
    add("own.h4", 3, "d2", "홍길동", "d2", "own");
    EXPECT_EQ(lists.buddies.SameNameLevel("own", Ko("홍길동"), KindSet({1, 2, 3})), 2);

    // Part of the unit name is enough. Both own.h3 and own.h4 fit, and the one added first is
    // returned.
    const TBuddyInfo *hit =
        lists.buddies.FindBuddyByNameAndGrade("own", Ko("홍길동"), Ko("민원"), Ko("주무관"), KindSet({3}));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->UID(), "own.h3");
    EXPECT_EQ(lists.buddies.FindBuddyByNameAndGrade("own", Ko("홍길동"), {}, Ko("과장"), KindSet({3})), nullptr);
    // Nobody belongs to organisation y, yet the person from x is found; empty unit and grade texts
    // filter nothing.
    EXPECT_EQ(lists.buddies.FindBuddyByNameAndGrade("y", Ko("홍길순"), {}, {}, KindSet({3}))->UID(), "x.h2");
}

TEST_F(BuddyCaption, UniqueCaptionNamesTheUnitOfAnAmbiguousName)
{
    auto unit = MakeGroup("d1", 3, Ko("총무과"));
    // GetUniqueCaption receives just the record, so the group and the namesakes must be in the
    // logged-in user's own lists.
    user->GroupList().AddGroup(unit, true);
    auto first = MakeBuddy("own.h1", 3, "d1", Ko("홍길동"));
    first->SetDeptCode("d1");
    first->SetOrgCode("own");
    // The pointer is taken before AddBuddy takes over the record. It stays usable because the list
    // keeps the same object, also after the second person is added.
    const TBuddyInfo *kept = first.get();
    user->BuddyList().AddBuddy(first, false);
    QString caption;
    TBuddyInfoList::GetUniqueCaption(kept, caption);
    EXPECT_EQ(caption, QStringLiteral("홍길동"));
    auto second = MakeBuddy("own.h2", 3, "d2", Ko("홍길동"));
    second->SetDeptCode("d2");
    second->SetOrgCode("own");
    user->BuddyList().AddBuddy(second, false);
    TBuddyInfoList::GetUniqueCaption(kept, caption);
    EXPECT_EQ(caption, QStringLiteral("총무과.홍길동"));
}

TEST_F(BuddyCaption, OrderingPutsTheOwnOrganisationFirst)
{
    // Both the name 나 and the order number 50 would put this record behind the next one, so its
    // first place can come only from belonging to the user's organisation.
    TBuddyInfo own = Person("나");
    own.SetOrgOrder("50");
    TBuddyInfo early = Person("가", "e.1", "e");
    early.SetOrgOrder("1");
    TBuddyInfo late = Person("가", "l.1", "l");
    late.SetOrgOrder("7");
    TBuddyInfo unnumbered = Person("가", "u.1", "u");
    // An order that is not a number sorts behind the numbered ones. The three outsiders share one
    // name, so the order alone decides between them.
    unnumbered.SetOrgOrder("x");
    EXPECT_LT(TBuddyInfoList::CompareBuddy(own, early), 0);
    EXPECT_GT(TBuddyInfoList::CompareBuddy(early, own), 0);
    EXPECT_LT(TBuddyInfoList::CompareBuddy(early, late), 0);
    EXPECT_LT(TBuddyInfoList::CompareBuddy(late, unnumbered), 0);
    TBuddyInfo a = Person("가"), b = Person("나");
    // The numbers run against the names, and 20 sorts after 3 as a number but before it as text,
    // so the last check also proves a numeric comparison.
    a.SetSortOrder("20");
    b.SetSortOrder("3");
    EXPECT_LT(TBuddyInfoList::CompareBuddy(a, b), 0);                      // by name
    EXPECT_GT(TBuddyInfoList::CompareBuddyEx(a, b, true, true, false), 0); // by sort number
}

TEST_F(BuddyCaption, StandAloneRecordForAQualifiedId)
{
    TBuddyInfo buddy;
    buddy.SetName("old");
    // Values that were not passed in are filled: the owner comes from the logged-in user, the
    // order becomes 99999, the status NCN, and the department path falls back to the first
    // argument.
    TBuddyInfoList::MakeBuddyInfo("x", {}, {}, "hong", "x.hong", Ko("홍길동"), "Hong", {}, buddy);
    EXPECT_EQ(buddy.OwnerID(), "me");
    EXPECT_EQ(buddy.OrgOrder(), "99999");
    EXPECT_EQ(buddy.StatusCode(), "NCN");
    EXPECT_EQ(buddy.ExtraText(), "1");
    EXPECT_EQ(buddy.DeptPath(), "x");
    EXPECT_EQ(buddy.DlgLevel1vsN(), 1);
    QString caption;
    TBuddyInfoList::GetDisplayNameById("x.hong", Ko("홍길동"), Ko("타기관"), "3", caption);
    EXPECT_EQ(caption, QStringLiteral("타기관.홍길동"));
    TBuddyInfoList::GetDisplayNameById("own.hong", Ko("홍길동"), Ko("본청"), "1", caption);
    EXPECT_EQ(caption, QStringLiteral("홍길동"));
}
