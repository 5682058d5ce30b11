// The program on a 1280 × 900 screen at 150 % scaling: a work area of 853 × 600 that neither the
// main window's default size nor the message box's fits. Each window opens wholly inside it,
// caption and all. At 200 %, a work area of 640 × 450, the windows shrunk to it keep every
// control apart and reachable: their content scrolls rather than lie over itself.
#include "LoginRoadFixture.h"
#include "fakes/ControlsApart.h"
#include "fakes/DesktopProcess.h"
#include "history/uHistoryFrm.h"

#include <QGuiApplication>
#include <QScreen>
#include <functional>

namespace {

class ScaledDesktop : public LoginRoadFixture
{
protected:
    ScaledDesktop()
        : LoginRoadFixture(orlin::test::Loopback(252))
    {}
    static ::testing::AssertionResult Inside(const QWidget *window) { return DesktopProcess::InsideWorkArea(window); }
    void SignIn()
    {
        TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2 && window->isVisible(); }));
    }
};

TEST_F(ScaledDesktop, DISABLED_WindowsOpenInsideTheWorkArea)
{
    if (!DesktopProcess::Running())
        GTEST_SKIP() << "runs in the process of EveryWindowOpensInsideTheWorkArea";
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(853, 600));
    Create();
    EXPECT_TRUE(spinUntil([&] { return Inside(window->LoginForm()); })) << Inside(window->LoginForm()).message();
    ASSERT_NO_FATAL_FAILURE(SignIn());
    EXPECT_TRUE(spinUntil([&] { return Inside(window.get()); })) << Inside(window.get()).message();

    window->Mui_HistoryClick();
    QWidget *box = TListFormBase::FindForm(QStringLiteral("TFrm_History"), QString());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(spinUntil([&] { return Inside(box); })) << Inside(box).message();
}

TEST(ScaledDesktopRun, EveryWindowOpensInsideTheWorkArea)
{
    Desktop desktop;
    desktop.scale = "1.5";
    EXPECT_TRUE(DesktopProcess::RunCase("ScaledDesktop.DISABLED_WindowsOpenInsideTheWorkArea", desktop));
}

TEST_F(ScaledDesktop, DISABLED_WindowsKeepTheirControlsApart)
{
    if (!DesktopProcess::Running())
        GTEST_SKIP() << "runs in the process of WindowsKeepTheirControlsApartAtDoubleScale";
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(640, 450));
    Create();
    // Each window as a person opens it; null when it did not open.
    const struct
    {
        const char *name;
        std::function<QWidget *()> open;
    } cases[] = {
        {"login form",
         [&] {
             return static_cast<QWidget *>(window->LoginForm());
         }},
        {"main window",
         [&] {
             SignIn();
             return window.get();
         }},
        {"message box",
         [&] {
             window->Mui_HistoryClick();
             return TListFormBase::FindForm(QStringLiteral("TFrm_History"), QString());
         }},
        {"note composer",
         [&] {
             return window->OpenSendMsgWindow({}, true);
         }},
        {"send-file window",
         [&] {
             return window->OpenSendFileWindow({});
         }},
        {"one-to-many send-file window",
         [&] {
             return window->OpenSendFile1NWindow({});
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *shown = c.open();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(spinUntil([&] { return Inside(shown); })) << Inside(shown).message();
        QTest::qWait(50);
        EXPECT_TRUE(ControlsApart::Check(*shown));
    }
}

TEST(ScaledDesktopRun, WindowsKeepTheirControlsApartAtDoubleScale)
{
    Desktop desktop;
    desktop.scale = "2";
    EXPECT_TRUE(DesktopProcess::RunCase("ScaledDesktop.DISABLED_WindowsKeepTheirControlsApart", desktop));
}

} // namespace
