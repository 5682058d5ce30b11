/*
 * Checks the settings kept as lists below the key of one user: which groups are expanded, which
 * buddies have floating windows, and which plug-ins start by themselves. The tests store entries
 * with the Set calls or write raw keys, then let the Get calls change the record or report through
 * a callback. Group and floating entries are used up by reading, so the order of save and read
 * matters. SetUp() logs the user in first, because saving does nothing in another login state.
 */
#include "BuddyModelFixture.h"
#include "RegInfoFixture.h"

namespace {

class RegInfoLists : public RegInfoFixture
{
protected:
    void SetUp() override
    {
        // The base class creates the user record, so it has to run before LogIn() writes to it.
        RegInfoFixture::SetUp();
        LogIn();
    }
    void LogIn()
    {
        user->UserID = "kim";
        user->LoginState = 2;
    }
    // The path repeats the id set by LogIn(); change both together.
    QString Sub(const QString &name) const { return TRegInfo::MessengerKey + "\\User\\kim\\" + name; }
    void AddGroup(const QByteArray &id, int kind, bool expanded)
    {
        auto group = MakeGroup(id, kind, "g");
        group->SetExpanded(expanded);
        user->GroupList().AddGroup(group, true);
    }
    // The group must have been added before, since the result of the search is used unchecked.
    bool Expanded(const QByteArray &id, int kind) { return user->GroupList().FindGroup(id, kind)->Expanded(); }
    // The returned pointer does not own the buddy; it serves to set its state and to recognise it
    // in a callback.
    TBuddyInfo *AddBuddy(const QByteArray &uid)
    {
        auto buddy = MakeBuddy(uid, 1, "G1");
        TBuddyInfo *raw = buddy.get();
        user->BuddyList().AddBuddy(buddy, true);
        return raw;
    }
};

} // namespace

TEST_F(RegInfoLists, GroupExpansionIsSavedAndReadOnce)
{
    AddGroup("G1", 1, false);
    AddGroup("G2", 2, true);
    AddGroup("T1", 3, false); // organisation units are not kept
    user->GroupList().OnlineGroup().SetExpanded(0);
    user->GroupList().OfflineGroup().SetExpanded(1);
    TRegInfo::SetUserGroupExpand(Context());
    EXPECT_EQ(Key(Sub("collapsedlist"))->valueNames(), QStringList({"G1", "ONLINE"}));
    EXPECT_EQ(Key(Sub("expandedlist"))->valueNames(), QStringList({"G2", "OFFLINE"}));

    // A later save adds to what is there: G1 now sits in both lists and comes back expanded.
    user->GroupList().FindGroup("G1", 1)->SetExpanded(1);
    TRegInfo::SetUserGroupExpand(Context());
    // Each flag is turned to the opposite of what the store should bring back, so a value that is
    // not restored is noticed. T1 is set as well, but has no stored entry and must keep the 1.
    for (const QByteArray &id : {QByteArray("G1"), QByteArray("G2")})
        user->GroupList().FindGroup(id, id == "G1" ? 1 : 2)->SetExpanded(0);
    user->GroupList().FindGroup("T1", 3)->SetExpanded(1);
    user->GroupList().OnlineGroup().SetExpanded(1);
    user->GroupList().OfflineGroup().SetExpanded(0);

    TRegInfo::GetUserGroupExpand(Context());
    EXPECT_TRUE(Expanded("G1", 1));
    EXPECT_TRUE(Expanded("G2", 2));
    EXPECT_TRUE(Expanded("T1", 3)); // untouched
    EXPECT_FALSE(user->GroupList().OnlineGroup().Expanded());
    EXPECT_TRUE(user->GroupList().OfflineGroup().Expanded());
    platform::Registry reg;
    // The read deletes both lists, which is what makes the second read below harmless.
    EXPECT_FALSE(reg.keyExists(Sub("collapsedlist")));
    EXPECT_FALSE(reg.keyExists(Sub("expandedlist")));

    // Read once: a second read changes nothing.
    user->GroupList().FindGroup("G1", 1)->SetExpanded(0);
    TRegInfo::GetUserGroupExpand(Context());
    EXPECT_FALSE(Expanded("G1", 1));
}

TEST_F(RegInfoLists, FloatingWindowsReopenOnceAtTheirPlace)
{
    TBuddyInfo *lee = AddBuddy("lee");
    TBuddyInfo *park = AddBuddy("park");
    AddBuddy("choi"); // stored position of the wrong size
    AddBuddy("nam");
    TRegInfo::SetUserFloating(Context(), "lee", QPoint(-20, 300));
    TRegInfo::SetUserFloating(Context(), "park", QPoint(5, 6));
    TRegInfo::SetUserFloating(Context(), "..\\x", QPoint(5, 6)); // no way out of the key
    // A position takes 8 bytes; this one has 9 and must be skipped.
    Key(Sub("floating\\choi"))->writeBinary("Pos", QByteArray(9, '\0'));
    // These are two 32-bit numbers, low byte first: -20 is FFFFFFEC and 300 is 0000012C.
    EXPECT_EQ(Key(Sub("floating\\lee"))->readBinary("Pos").toHex(), "ecffffff2c010000");
    // It is set after the position was stored, so only the open window can be the reason for
    // skipping park.
    park->SetFloating(1); // already open

    QList<QPair<TBuddyInfo *, QPoint>> opened;
    TRegInfo::GetUserFloating(Context(), [&](TBuddyInfo &buddy, const QPoint &pos) { opened.append({&buddy, pos}); });
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].first, lee);
    EXPECT_EQ(opened[0].second, QPoint(-20, 300));
    // The whole key goes, including the entries of park and choi that opened nothing.
    EXPECT_FALSE(platform::Registry().keyExists(Sub("floating")));
}

TEST_F(RegInfoLists, PlugInsMarkedForAutomaticStart)
{
    auto entry = [&](const char *name, bool autorun, const char *service) {
        auto reg = Key(Sub(QStringLiteral("plugin\\") + name));
        if (autorun)
            reg->writeString("Autorun", "");
        if (service)
            reg->writeString("Name", QString::fromUtf8(service));
    };
    // Only 114 may start in the end: 111 is switched off below, "abc" is no number, 112 has no
    // name, and 113 is not marked.
    entry("111", true, "원격 지원");
    entry("abc", true, "not a number");
    entry("112", true, nullptr);
    entry("113", false, "off");
    entry("114", false, "switched on below");

    // Switching on also stores the name given, so "메모" replaces the one written above.
    TRegInfo::SetUserAutorunPlugin(Context(), "114", "메모", true);
    TRegInfo::SetUserAutorunPlugin(Context(), "111", "ignored", false);
    TRegInfo::SetUserAutorunPlugin(Context(), "999", "never installed", true);
    // A plug-in without a key of its own must not get one by being switched on.
    EXPECT_FALSE(platform::Registry().keyExists(Sub("plugin\\999")));

    QStringList started;
    TRegInfo::GetUserAutorunPlugin(Context(),
                                   [&](int id, const QString &name) { started << QString::number(id) + ":" + name; });
    EXPECT_EQ(started, QStringList({QStringLiteral("114:메모")}));
}

TEST_F(RegInfoLists, NothingWhileNotLoggedIn)
{
    AddGroup("G1", 1, false);
    // SetUp() left the state at 2; with 1 the same calls must not even create the user's key.
    user->LoginState = 1;
    TRegInfo::SetUserGroupExpand(Context());
    TRegInfo::SetUserFloating(Context(), "lee", QPoint(1, 2));
    EXPECT_FALSE(platform::Registry().keyExists(TRegInfo::MessengerKey + "\\User\\kim"));
}
