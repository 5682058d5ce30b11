// The program on a 1280 × 900 screen at 150 % scaling: a work area of 853 × 600 that neither the
// main window's default size nor the message box's fits. Each window opens wholly inside it,
// caption and all.
#include "LoginRoadFixture.h"
#include "fakes/DesktopProcess.h"
#include "history/uHistoryFrm.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

class ScaledDesktop : public LoginRoadFixture
{
protected:
    ScaledDesktop()
        : LoginRoadFixture(orlin::test::Loopback(252))
    {}
    static ::testing::AssertionResult Inside(const QWidget *window) { return DesktopProcess::InsideWorkArea(window); }
};

TEST_F(ScaledDesktop, DISABLED_WindowsOpenInsideTheWorkArea)
{
    if (!DesktopProcess::Running())
        GTEST_SKIP() << "runs in the process of EveryWindowOpensInsideTheWorkArea";
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(853, 600));
    Create();
    EXPECT_TRUE(spinUntil([&] { return Inside(window->LoginForm()); })) << Inside(window->LoginForm()).message();
    TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2 && window->isVisible(); }));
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

} // namespace
