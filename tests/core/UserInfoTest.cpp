/*
 * Checks what a TUserInfo holds after construction, what its Reset keeps and clears, and how the
 * static GetUserName depends on the global UserInfo. The main test fills one object with values
 * unlike the defaults, installs stores that log their resets, calls Reset once and then compares
 * field by field.
 */
#include "core/UserInfo.h"
#include "BuddyModelFixture.h"
#include "fakes/RecordingPlugInHost.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A store that notes when it is reset, so the order of resets shows.
class NotingStore : public LoginScopedStore
{
public:
    NotingStore(QStringList &log, QString name)
        : FLog(log)
        , FName(std::move(name))
    {}
    void Reset() override { FLog << FName; }

private:
    // Shared by the stores that log to the same list, which is how their order shows; the list
    // must be alive whenever Reset runs.
    QStringList &FLog;
    QString FName;
};

TEST(UserInfo, LogoutKeepsTheLoginAndMachineValuesAndResetsTheRest)
{
    QTemporaryDir documents;
    QFont font(QStringLiteral("Sans"), 11);
    TUserInfo user(font, documents.path());
    EXPECT_EQ(user.BuddyViewOption3, 2);
    EXPECT_EQ(user.BuddyDisplay, 1);
    EXPECT_EQ(user.MsgFont, font);
    EXPECT_EQ(QFileInfo(user.FileFolder).fileName(), QStringLiteral("Tavin군 메신저 받은 파일"));
    EXPECT_TRUE(QFileInfo(user.FileFolder).isDir());

    QStringList resets;
    auto host = std::make_unique<RecordingPlugInHost>();
    // Ownership moves to user below, so this plain pointer is kept to read the calls later. It
    // stays valid because Reset keeps the installed stores, as the Store lookup at the end
    // confirms.
    RecordingPlugInHost *plugIns = host.get();
    user.InstallStore(std::move(host));
    user.InstallStore(std::make_unique<NotingStore>(resets, "reassembly"));
    user.InstallStore(std::make_unique<NotingStore>(resets, "links"));
    user.LoginID = user.UserID = "kim";
    user.Password = user.EncPassword = "secret";
    user.LoginKind = "W";
    user.LoginState = 2;
    user.UserName = "Kim";
    user.LoginMethod = "C";
    user.StatusIndex = 4;
    user.MsgLevel1vsN = 2;
    user.ProfilePublic = false;
    user.Permission[9] = "Y";
    user.BuddyViewOption3 = 6;
    user.NotifyAutoCloseTime[20] = 30;
    user.Locked = true;
    user.UnreadCount = 3;
    user.LogoutByPortalLogout = false;
    user.ADInfo.Banner_Tab_USES = "Y";
    user.RootPathInfo.Update = "http://u/";
    user.AutoLogin3 = true;
    user.Bannedword = "x";
    auto group = MakeGroup("g", 1, "g");
    user.GroupList().AddGroup(group, true);
    auto buddy = MakeBuddy("p", 1, "g");
    user.BuddyList().AddBuddy(buddy, true);

    user.Reset();
    EXPECT_EQ(user.UserID, "kim");
    EXPECT_EQ(user.LoginID, "kim");
    EXPECT_EQ(user.Password, "secret");
    EXPECT_EQ(user.EncPassword, "secret");
    EXPECT_EQ(user.LoginKind, "W");
    // The login state falls back to 0 although the credentials around it are kept.
    EXPECT_EQ(user.LoginState, 0);
    EXPECT_TRUE(user.UserName.isEmpty());
    EXPECT_EQ(user.LoginMethod, "N");
    EXPECT_EQ(user.StatusIndex, 1);
    EXPECT_EQ(user.MsgLevel1vsN, 1);
    EXPECT_TRUE(user.ProfilePublic);
    EXPECT_TRUE(user.Permission[9].isEmpty());
    EXPECT_EQ(user.BuddyViewOption3, 2);
    EXPECT_EQ(user.NotifyAutoCloseTime[20], 5);
    EXPECT_FALSE(user.Locked);
    EXPECT_EQ(user.UnreadCount, 0);
    EXPECT_TRUE(user.LogoutByPortalLogout);
    // Kept, while RootPathInfo, filled just as before the reset, is cleared.
    EXPECT_EQ(user.ADInfo.Banner_Tab_USES, "Y");
    EXPECT_TRUE(user.RootPathInfo.Update.isEmpty());
    EXPECT_TRUE(user.AutoLogin3);
    EXPECT_EQ(user.Bannedword, "x");
    EXPECT_EQ(user.GroupList().Count(), 0);
    EXPECT_EQ(user.BuddyList().Count(), 0);
    EXPECT_EQ(plugIns->Calls, QStringList{"CloseAllPlugIns"});
    // Stores are reset in the order they were installed, each one once.
    EXPECT_EQ(resets, (QStringList{"reassembly", "links"}));
    EXPECT_EQ(user.Store<PlugInHostServices>(), plugIns);
    EXPECT_NE(user.Store<NotingStore>(), nullptr);
}

TEST(UserInfo, NoDocumentsFolderMeansNoReceivedFilesFolder)
{
    // Braces are needed here: with parentheses, this line would declare a function taking two
    // functions, not create an object.
    TUserInfo user{QFont(), QString()};
    EXPECT_TRUE(user.FileFolder.isEmpty());
    // Starts out filled to show that GetUserName overwrites its argument with an empty text when
    // there is no instance, rather than leaving it as it was.
    QString name = "stale";
    TUserInfo::GetUserName(name);
    EXPECT_TRUE(name.isEmpty()); // no global instance
    UserInfo = &user;
    user.UserName = "Kim";
    TUserInfo::GetUserName(name);
    // The global points at a local object, so it is cleared before that object goes out of scope
    // and later tests find no instance.
    UserInfo = nullptr;
    EXPECT_EQ(name, "Kim");
}
