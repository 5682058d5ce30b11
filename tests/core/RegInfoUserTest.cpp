/*
 * Checks the settings kept under a key per user, saved by SetUserRegInfo and read by
 * GetUserRegInfo. Tests either save a filled record or plant raw values under UserKey(), then call
 * ReadFresh(), which replaces the record before reading so that only the store can supply a
 * changed value. Besides the round trip they cover refused user ids, numbers out of range,
 * notification values that count by their presence, and the menu button list, which the read
 * completes and partly writes back.
 */
#include "RegInfoFixture.h"

namespace {

class RegInfoUser : public RegInfoFixture
{
protected:
    void LogIn(TUserInfo &u)
    {
        u.UserID = "kim";
        u.LoginState = 2;
    }
    // This is built from the same id that LogIn() sets; the two must stay alike, or planted values
    // would not be found.
    QString UserKey() const { return TRegInfo::MessengerKey + "\\User\\kim"; }
    // A fresh record with the user id, reading the per-user values.
    void ReadFresh()
    {
        NewUser();
        // NewUser() drops the login along with the old record, and the user id picks the key to
        // read, so this has to come before the read.
        LogIn(*user);
        TRegInfo::GetUserRegInfo(Context());
    }
};

} // namespace

TEST_F(RegInfoUser, WritesAndReadsBackEveryValue)
{
    TUserInfo &u = *user;
    LogIn(u);
    u.BuddyAlign = 1;
    u.BuddyView = 1;
    u.BuddyViewOption3 = 0;
    u.BuddyViewOption4 = 9;
    u.BuddyDisplay = 4;
    u.UseDefaultBackground = false;
    u.Background = "/pics/bg.png";
    u.UseDefaultBackgroundDialog = false;
    u.BackgroundDialog = "/pics/chat.png";
    u.ViewBuddyPublicImage = false;
    u.DefaultService5 = 3;
    u.AwayStatus = QStringLiteral("점심 식사 중");
    u.TeamView = 1;
    u.TeamAlign = 5;
    u.UseConfirmMsg = false;
    u.AutoAway = false;
    // 98 is still accepted; 99 would be refused and give 10.
    u.AutoAwayTime = 98;
    u.AutoLock = true;
    u.LockHistory = true;
    // One entry is changed in each of the three arrays. NotifyView[4], next to the changed one, is
    // checked at the end to catch a shifted index.
    u.NotifyView[5] = false;
    u.NotifyAutoClose[14] = false;
    u.NotifyAutoCloseTime[8] = 30;
    u.SendMsg_RefView = false;
    u.SendMsg_SubMenuView = false;
    u.RecvMsg_SubMenuView = false;
    u.UserMenuSettingValue = "6,0,3";
    TRegInfo::SetUserRegInfo(Context());

    {
        auto reg = Key(UserKey());
        // The test leaves this source alone, so 5 is the record's default, saved like any other
        // value.
        EXPECT_EQ(reg->readInteger("Notify2_AutoCloseTime_Onnara_WCT_ALL"), 5);
        EXPECT_TRUE(reg->valueExists("Notify2_View_Onnara_DCT_All"));
        EXPECT_TRUE(reg->valueExists("Notify2_IsAutoClose_Ehojo"));
        EXPECT_FALSE(reg->valueExists("Notify2_View_Mail")); // never written
        EXPECT_FALSE(reg->valueExists("UserMenuCount"));     // never written here
        // The exact count catches a source that is added to the save or lost from it.
        EXPECT_EQ(reg->valueNames().filter("Notify2_").size(), 30);
    }

    ReadFresh();
    const TUserInfo &r = *user;
    EXPECT_EQ(r.BuddyAlign, 1);
    EXPECT_EQ(r.BuddyView, 1);
    EXPECT_EQ(r.BuddyViewOption3, 0);
    EXPECT_EQ(r.BuddyViewOption4, 9);
    EXPECT_EQ(r.BuddyDisplay, 4);
    EXPECT_FALSE(r.UseDefaultBackground);
    EXPECT_EQ(r.Background, "/pics/bg.png");
    EXPECT_FALSE(r.UseDefaultBackgroundDialog);
    EXPECT_EQ(r.BackgroundDialog, "/pics/chat.png");
    EXPECT_FALSE(r.ViewBuddyPublicImage);
    EXPECT_EQ(r.DefaultService5, 3);
    EXPECT_EQ(r.AwayStatus, QStringLiteral("점심 식사 중"));
    EXPECT_EQ(r.TeamView, 1);
    EXPECT_EQ(r.TeamAlign, 5);
    EXPECT_FALSE(r.UseConfirmMsg);
    EXPECT_FALSE(r.AutoAway);
    EXPECT_EQ(r.AutoAwayTime, 98);
    EXPECT_TRUE(r.AutoLock);
    EXPECT_TRUE(r.LockHistory);
    EXPECT_FALSE(r.NotifyView[5]);
    EXPECT_FALSE(r.NotifyAutoClose[14]);
    EXPECT_EQ(r.NotifyAutoCloseTime[8], 30);
    EXPECT_TRUE(r.NotifyView[4]);
    EXPECT_FALSE(r.SendMsg_RefView);
    EXPECT_FALSE(r.SendMsg_SubMenuView);
    EXPECT_FALSE(r.RecvMsg_SubMenuView);
    EXPECT_EQ(r.UserMenuSettingValue, "6,0,3");
}

TEST_F(RegInfoUser, NothingWithoutAUsableUserOrLogin)
{
    user->UserID = "kim";
    user->LoginState = 1; // still logging in
    TRegInfo::SetUserRegInfo(Context());
    EXPECT_FALSE(platform::Registry().keyExists(UserKey()));

    // A user id must name one key, not reach into others.
    for (const char *id : {"", "kim\\..\\lee", "kim\\sub"}) {
        // An empty id, one that climbs to another user and one with a subkey must all be refused,
        // for saving and for reading.
        user->UserID = id;
        user->LoginState = 2;
        TRegInfo::SetUserRegInfo(Context());
        TRegInfo::GetUserRegInfo(Context());
    }
    // Looking for the parent key also catches a key created under some other name.
    EXPECT_FALSE(platform::Registry().keyExists(TRegInfo::MessengerKey + "\\User"));
}

TEST_F(RegInfoUser, OutOfRangeValues)
{
    // Refused numbers give the default, which is not always 0: BuddyDisplay 9 gives 1 and
    // DefaultService5 4 gives 2. NotifyAutoCloseTime has no such limit at 1000, which comes back
    // as stored.
    const StoredIntegerCase cases[] = {
        {"BuddyDisplay", 9, [](const TUserInfo &u) { return u.BuddyDisplay; }, 1},
        {"BuddyDisplay", 0, [](const TUserInfo &u) { return u.BuddyDisplay; }, 0},
        {"AutoAwayTime", 99, [](const TUserInfo &u) { return u.AutoAwayTime; }, 10},
        {"AutoAwayTime", 98, [](const TUserInfo &u) { return u.AutoAwayTime; }, 98},
        {"BuddyAlign", 2, [](const TUserInfo &u) { return u.BuddyAlign; }, 0},
        {"BuddyViewOption3", 3, [](const TUserInfo &u) { return u.BuddyViewOption3; }, 2},
        {"DefaultService5", 4, [](const TUserInfo &u) { return u.DefaultService5; }, 2},
        {"TeamAlign", 6, [](const TUserInfo &u) { return u.TeamAlign; }, 0},
        {"TeamView", -1, [](const TUserInfo &u) { return u.TeamView; }, 0},
        {"Notify2_AutoCloseTime_Saeall", 1000, [](const TUserInfo &u) { return u.NotifyAutoCloseTime[8]; }, 1000},
    };
    ExpectEachReadBack(UserKey(), cases, [this] { ReadFresh(); });

    // A missing "BuddyDisplay" also gives 1, whatever the record held.
    Key()->deleteKey(UserKey());
    // ReadFresh() cannot be used here, as it would replace the record and with it the 3 that has
    // to be overwritten.
    NewUser();
    LogIn(*user);
    user->BuddyDisplay = 3;
    TRegInfo::GetUserRegInfo(Context());
    EXPECT_EQ(user->BuddyDisplay, 1);
}

TEST_F(RegInfoUser, UnwrittenNotificationSourcesAreSwitchedOffByAnyValue)
{
    auto reg = Key(UserKey());
    // For this source the mere presence of the value switches the view off, so even a stored 1
    // gives false.
    reg->writeInteger("Notify2_View_Mail", 1);      // source 13
    reg->writeString("Notify2_View_Bizletter", ""); // source 0, any type
    // The auto-close value has no such effect: it is present and holds 0, yet the flag stays true.
    reg->writeInteger("Notify2_IsAutoClose_Mail", 0);
    ReadFresh();
    EXPECT_FALSE(user->NotifyView[13]);
    EXPECT_FALSE(user->NotifyView[0]);
    EXPECT_TRUE(user->NotifyAutoClose[13]);
    // Source 12 has no stored value and keeps its default.
    EXPECT_TRUE(user->NotifyView[12]);
}

TEST_F(RegInfoUser, MenuButtonList)
{
    // The count says how many buttons existed when the list was stored; buttons from that number
    // up to 6 are appended unless already listed. "3,0" with 5 gains 5 and 6, and the count
    // becomes 7. A negative count works like 0, so "2" gains all the others, while 9 adds nothing
    // and is corrected to 7. Without a stored list all seven buttons appear.
    struct Case
    {
        const char *what;
        // An absent optional means that the value is not stored at all, which differs from an
        // empty list: that one gains only 5 and 6.
        std::optional<QString> list;
        std::optional<qint32> count;
        QString expectedList;
        std::optional<qint32> expectedCount;
    } cases[] = {
        {"buttons added since", "3,0", 5, "3,0,5,6", 7},
        {"repeats removed", "1,1,2", std::nullopt, "1,2", std::nullopt},
        {"nothing stored", std::nullopt, std::nullopt, "0,1,2,3,4,5,6", 7},
        {"count without list stays", std::nullopt, 4, "0,1,2,3,4,5,6", 4},
        {"empty list", "", 5, "5,6", 7},
        {"count above seven", "2", 9, "2", 7},
        {"negative count", "2", -3, "2,0,1,3,4,5,6", 7},
        {"current list", "6,5", 7, "6,5", 7},
    };
    for (const Case &c : cases) {
        // The key is emptied for each case, or a list or count from the case before would still be
        // there.
        Key()->deleteKey(UserKey());
        auto reg = Key(UserKey());
        if (c.list)
            reg->writeString("UserMenuSettingValue", *c.list);
        if (c.count)
            reg->writeInteger("UserMenuCount", *c.count);
        ReadFresh();
        EXPECT_EQ(user->UserMenuSettingValue, c.expectedList) << c.what;
        // The count is checked for existence first, so that "not written" can be told from a
        // number; with a list but no count, the read must not add one.
        EXPECT_EQ(reg->valueExists("UserMenuCount") ? std::optional(reg->readInteger("UserMenuCount")) : std::nullopt,
                  c.expectedCount)
            << c.what;
    }
}

TEST_F(RegInfoUser, WrongTypeEndsTheReadAndIsLogged)
{
    auto reg = Key(UserKey());
    reg->writeInteger("BuddyAlign", 1);
    // Four bytes would be the right size for a number, but the type decides, and this ends the
    // read.
    reg->writeBinary("AutoAway", QByteArray(4, '\0'));
    reg->writeInteger("AutoAwayTime", 20);
    ReadFresh();
    EXPECT_EQ(user->BuddyAlign, 1);
    // The stored 20 is never reached, so the default stays.
    EXPECT_EQ(user->AutoAwayTime, 10);
    // The menu list comes later in the read too: not even the full list used when nothing is
    // stored gets filled in.
    EXPECT_EQ(user->UserMenuSettingValue, "");
    EXPECT_TRUE(ErrorLog().contains("GetUserRegInfo - "));
}
