// The call window on a 1280 × 900 screen at 250 % scaling, a work area of 512 × 360 narrower than
// the window's design: it opens wholly inside the area, narrowed to it, caption and all.
#include "core/WorkArea.h"
#include "fakes/DesktopProcess.h"
#include "fakes/FakeAudioStreams.h"
#include "fakes/FakeCameras.h"
#include "fakes/LoopbackAddress.h"
#include "transfer/VChatMainFrm.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <memory>

namespace {

TEST(ScaledCall, DISABLED_CallWindowOpensInsideTheWorkArea)
{
    if (!DesktopProcess::Running())
        GTEST_SKIP() << "runs in the process of CallWindowOpensInsideTheWorkArea";
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(512, 360));
    WorkArea::KeepEveryWindowInside(); // as the program's application does

    FakeAudioStreams audio;
    FakeCameras cameras;
    TVChatCallSetup setup;
    setup.OwnAddress = orlin::test::Loopback(94);
    setup.BindAddress = setup.OwnAddress;
    auto window = std::make_unique<TfrmVChatMain>(nullptr, "S-8", QStringLiteral("김철수"), setup,
                                                  TVChatDevices{&audio, &cameras});
    window->show();
    QTest::qWait(50);
    EXPECT_TRUE(DesktopProcess::InsideWorkArea(window.get())) << DesktopProcess::InsideWorkArea(window.get()).message();
}

TEST(ScaledCallRun, CallWindowOpensInsideTheWorkArea)
{
    Desktop desktop;
    desktop.scale = "2.5";
    EXPECT_TRUE(DesktopProcess::RunCase("ScaledCall.DISABLED_CallWindowOpensInsideTheWorkArea", desktop));
}

} // namespace
