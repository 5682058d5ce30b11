// What a completed login against the test service starts and a logout ends: the balloons, the
// blinking tray during the login, the lines sent after it, the menus of each login state and
// the name line. With ORLIN_SCREENSHOT_DIR set the signed-in window and its menus are saved
// there as pictures (under Xvfb: QT_QPA_PLATFORM=xcb).
#include "DemoBuddies.h"
#include "LoginRoadFixture.h"
#include "client/BuddyTreeModel.h"
#include "core/Cp949.h"
#include "fakes/LoopbackAddress.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTimer>

namespace {

// A login is typed into the real window, and the tests follow what it changes in the tray, the
// menus, the name line and the lines the service receives. The first test walks through three
// states in order: logging in, signed in and logged out. The second signs in the same way, fills
// the list with more people and takes pictures of the window and two menus. Results that depend on
// the service are waited for with spinUntil; those of a click or a hand-driven timer tick are
// checked at once.
const QString Caption = QStringLiteral("Tavin군 메신저");

// The items a completed login enables and every other state disables.
const char *const SignedInItems[] = {"MI_File_MyStatus",
                                     "Mui_MyStatus",
                                     "MI_Buddy_AddBuddy",
                                     "MI_Buddy_ManageGroup",
                                     "MI_Buddy_SendBuddy",
                                     "MI_Buddy_Align",
                                     "MI_Buddy_View",
                                     "MI_Buddy_Style",
                                     "MI_Buddy_Background",
                                     "MI_Buddy_ListSave",
                                     "MI_Buddy_ListLoad",
                                     "MI_Service_Msg",
                                     "MI_Service_Dialog",
                                     "MI_Service_File",
                                     "MI_Service_RemoteControl",
                                     "MI_Service_RunGame",
                                     "MI_Service_History",
                                     "MI_File_Logout",
                                     "Mui_Logout"};
// The direct-login items are always hidden, and a hidden item counts as disabled.
const char *const LoggedOutItems[] = {"MI_File_Login", "Mui_Login"};

class PostLogin : public LoginRoadFixture
{
protected:
    PostLogin()
        : LoginRoadFixture(orlin::test::Loopback(200))
    {}
    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        // With an unlock window the lock is offered after a password login.
        recordServices = true;
    }

    // Looks the item up by its object name and gives null for an unknown one.
    QAction *Item(const char *name) const { return window->findChild<QAction *>(QLatin1String(name)); }
    // The ASSERT in here leaves only this helper, and the calling test goes on.
    void ExpectMenus(bool signedIn)
    {
        for (const char *name : SignedInItems) {
            ASSERT_NE(Item(name), nullptr) << name;
            EXPECT_EQ(Item(name)->isEnabled(), signedIn) << name;
        }
        for (const char *name : LoggedOutItems)
            EXPECT_EQ(Item(name)->isEnabled(), !signedIn) << name;
        // The login items stay visible in both states and only their enabling changes, unlike the
        // direct-login items below.
        for (const char *name : {"MI_File_Login", "Mui_Login"})
            EXPECT_TRUE(Item(name)->isVisible()) << name;
        for (const char *name : {"MI_File_DirectLogin", "Mui_DirectLogin"}) {
            EXPECT_FALSE(Item(name)->isVisible()) << name;
            // The text is kept up to date with the user's name even though the item is hidden.
            EXPECT_EQ(Item(name)->text(), QStringLiteral("kim(으)로 로그인"));
        }
        EXPECT_FALSE(Item("MI_Tool_Admin")->isVisible()) << "an ordinary user";
    }
    // Compares the whole body, so the line end and any trailing spaces must be given. It looks
    // only at what has arrived so far, so a caller waits for the line with spinUntil.
    bool SentLine(const QByteArray &line) const { return service->SsBodies().contains(line); }
};

TEST_F(PostLogin, TheLoginBlinksAndAnnouncesItselfThenAsksForCancelledNotesAndStatesAndTheMenusFollow)
{
    Create();
    TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
    // The recorder joins a balloon's parts with '|'. This and the checks down to the logout item
    // belong before the wait for state 2, because a completed login stops the blinking and adds a
    // second balloon.
    EXPECT_EQ(tray->balloons, QStringList{Caption + QStringLiteral("|로그인을 하고 있습니다.|1|5000")});
    EXPECT_TRUE(window->TrayState()->Tm_Loging()->isActive());
    // The timer's handler is called by hand, so the two pictures of the blinking come in a known
    // order: 0 after the first tick, 1 after the second.
    window->TrayState()->Tm_LogingTimer();
    EXPECT_EQ(window->TrayState()->ImageIndex(), 0);
    window->TrayState()->Tm_LogingTimer();
    EXPECT_EQ(window->TrayState()->ImageIndex(), 1);
    EXPECT_EQ(tray->tipText, Caption + QStringLiteral(" - 로그인 하는 중"));
    EXPECT_FALSE(Item("MI_File_Login")->isEnabled()) << "logging in";
    // Logout is already enabled while the login is still running, so this state differs from the
    // logged-out one that ExpectMenus(false) describes.
    EXPECT_TRUE(Item("MI_File_Logout")->isEnabled());

    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }))
        << notices.join('\n').toStdString() << ReadLog("ERROR").right(2000).toStdString();
    EXPECT_FALSE(window->TrayState()->Tm_Loging()->isActive());
    // value(1) gives an empty string when there is no second balloon, so a missing one fails the
    // comparison and does not read past the list.
    EXPECT_EQ(tray->balloons.value(1), Caption + QStringLiteral("|로그인이 되었습니다|1|2000"));
    EXPECT_EQ(tray->balloons.size(), 2);
    // The line travels to the service over a connection, so it can arrive after the login state
    // has changed and has to be waited for.
    EXPECT_TRUE(spinUntil([&] { return SentLine("MAL\r\n"); })) << service->SsBodies().join('|').toStdString();
    EXPECT_TRUE(window->Calls.contains(QStringLiteral("SendBSN  1 ") + UserInfo->OrgCode))
        << window->Calls.join('\n').toStdString();
    EXPECT_EQ(tray->tipText, Caption + QStringLiteral(" - 로그인되어 있음 (온라인)"));
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("Lbl_MyName"))->text(), UserInfo->UserName);
    EXPECT_FALSE(UserInfo->UserName.isEmpty());
    ExpectMenus(true);
    // Only the form is checked: exactly 64 lowercase hex digits, with nothing before or after
    // them.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(UserInfo->EncPassword).hasMatch());
    EXPECT_TRUE(Item("MI_Tool_Lock")->isEnabled()) << "a password login can be locked and unlocked";

    // The first tick asks for the read receipts and the groupware state.
    window->Tm_LogonAfter()->stop();
    window->Tm_LogonAfterTimer();
    // Both lines must have arrived, in either order. The two spaces before the line end are part
    // of the second one.
    EXPECT_TRUE(spinUntil([&] { return SentLine("MCL 100\r\n") && SentLine("GFO 2  \r\n"); }))
        << service->SsBodies().join('|').toStdString();

    // The checks below follow without a wait, so the click itself must bring the state to 0,
    // switch the menus and show the login form before it returns.
    window->MI_File_LogoutClick();
    EXPECT_TRUE(contacts.Calls.contains(QStringLiteral("SaveAllFloatingPositions")));
    EXPECT_EQ(UserInfo->LoginState, 0);
    ExpectMenus(false);
    EXPECT_FALSE(Item("MI_Tool_Lock")->isEnabled());
    EXPECT_EQ(tray->tipText, Caption + QStringLiteral(" - 로그인되어있지 않음"));
    EXPECT_TRUE(window->LoginForm()->isVisible());
    EXPECT_TRUE(window->findChild<QLabel *>(QStringLiteral("Lbl_MyName"))->text().isEmpty());
}

TEST_F(PostLogin, SignedInWindowPicture)
{
    Create();
    TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }));
    // Keeps the work that follows a login from running while the pictures are taken.
    window->Tm_LogonAfter()->stop();
    // More people than the demo user has, in every presence.
    AddDemoBuddies(*UserInfo, {{"choi", "G1", "최수아", "BSY", "f"},
                               {"jung", "G1", "정우진", "AWY", "m"},
                               {"kang", "G1", "강하은", "EAT", "f"},
                               {"yoon", "G2", "윤도현", "MET", "m"},
                               {"han", "G2", "한지민", "PHO", "f"},
                               {"oh", "G2", "오성민", "OFF", "m"}});
    // The people were added straight to the user's records, so the tree is built again from them
    // before it is shown.
    window->BuddyModel()->RebuildBuddyTree(true);
    window->SetMyStatus("ONL", QStringLiteral("오늘은 재택 근무합니다"));
    window->resize(326, 560);
    window->show();
    // Lets the window handle its pending show, layout and paint events before the picture is
    // taken.
    QApplication::processEvents();
    EXPECT_GT(window->BuddyModel()->rowCount(), 1);
    SaveScreenshot(*window, QStringLiteral("main-window-signed-in.png"));

    auto *file = window->findChild<QMenu *>(QStringLiteral("MI_File"));
    ASSERT_NE(file, nullptr);
    // popup returns at once, where exec would hold the test until the menu closes. The same holds
    // for the tray menu below.
    file->popup(window->mapToGlobal(QPoint(0, 20)));
    QApplication::processEvents();
    SaveScreenshot(*file, QStringLiteral("main-window-file-menu.png"));
    file->hide();
    auto *trayMenu = window->findChild<QMenu *>(QStringLiteral("Pmu_TrayIcon"));
    trayMenu->popup(QPoint(20, 20));
    QApplication::processEvents();
    SaveScreenshot(*trayMenu, QStringLiteral("main-window-tray-menu.png"));
    trayMenu->hide();
}

} // namespace
