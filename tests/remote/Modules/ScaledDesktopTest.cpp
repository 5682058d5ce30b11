// The viewer's windows on a 1280 × 900 screen at 150 % scaling, a work area of 853 × 600: each
// opens wholly inside it, even from a place near the area's corner where it would not fit.
#include "core/WorkArea.h"
#include "fakes/DesktopProcess.h"
#include "remote/Modules/ViewerDialogs.h"
#include "remote/Modules/rdFileBrowser.h"
#include "remote/Modules/rdFileTransfer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <functional>
#include <memory>

namespace {

TEST(ScaledViewer, DISABLED_WindowsOpenInsideTheWorkArea)
{
    if (!DesktopProcess::Running())
        GTEST_SKIP() << "runs in the process of WindowsOpenInsideTheWorkArea";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(853, 600));
    WorkArea::KeepEveryWindowInside(); // as the program's application does

    const std::pair<const char *, std::function<QWidget *()>> windows[] = {
        {"wait window",
         [] {
             return new TfmWaitHost(nullptr);
         }},
        {"file browser",
         [] {
             return new TrdFileBrowser(nullptr);
         }},
        {"file transfer window",
         [] {
             return new TrdFileTransfer(nullptr);
         }},
    };
    for (const auto &[name, make] : windows) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> window(make());
        window->move(area.bottomRight() - QPoint(100, 60));
        window->show();
        QTest::qWait(50);
        EXPECT_TRUE(DesktopProcess::InsideWorkArea(window.get()))
            << DesktopProcess::InsideWorkArea(window.get()).message();
    }
}

TEST(ScaledViewerRun, WindowsOpenInsideTheWorkArea)
{
    Desktop desktop;
    desktop.scale = "1.5";
    EXPECT_TRUE(DesktopProcess::RunCase("ScaledViewer.DISABLED_WindowsOpenInsideTheWorkArea", desktop));
}

} // namespace
