// The host program ended by the desktop while a viewer shows its desktop: one TERM ends it
// through its log-out, and the viewer's window says within seconds that the host's session ended,
// instead of keeping the last picture without a word.
#include "core/SiteSettings.h"
#include "fakes/EventLoopWait.h"
#include "fakes/LoopbackAddress.h"
#include "fakes/ProgramProcess.h"
#include "remote/Modules/ViewerProgram.h"
#include "remote/Modules/rdDesktopViewer.h"
#include "testserver/RemoteGatewayPortal.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Runs a real host process and an in-process viewer against a gateway inside the test, and times
// how the viewer reacts when the host is ended. The gateway and its portal must be up before the
// host connects, and the viewer is made once the host runs. This helper finds the viewer's window
// among the application's top-level widgets and gives null until one is shown, so the test polls
// it while events are processed. Once a picture is there with no status text over it, the signal
// is sent and the same window is watched for the closing message.
TrdDesktopViewer *ShownViewerWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<TrdDesktopViewer *>(widget); window && !window->isHidden())
            return window;
    return nullptr;
}

} // namespace

TEST(HostEnd, AHostEndedByOneTermIsToldInTheViewersWindowWithinSeconds)
{
    const QString address = orlin::test::Loopback(217);
    const QString stamp = QStringLiteral("20261217070000123");
    const SiteSettings site = SiteSettings::fromFile(
        QDir(qEnvironmentVariable("ORLIN_SOURCE_DIR")).filePath(QStringLiteral("site/orlin.conf")));
    // The gateway takes its cipher settings from the same site file that the viewer gets below, so
    // both ends agree.
    testserver::RemoteGateway gateway{
        {address, testserver::RemoteGateway::DefaultPort, GateCipherSettings::FromSite(site)}};
    ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
    testserver::RemoteGatewayPortal portal{gateway};
    portal.AcceptNewUsers = true;

    // The real host program, as the remote-control programs start it.
    ProgramProcess host(QStringLiteral("orlin-testhost"));
    host.Start({QStringLiteral("ORLINREMOTE"), QStringLiteral("kim"), address,
                QString::number(testserver::RemoteGateway::DefaultPort), QStringLiteral("20261217065900777")});
    ASSERT_TRUE(host.Running()) << host.Output().constData();

    QTemporaryDir data;
    TViewerEnvironment environment;
    environment.CommandLine = {data.filePath(QStringLiteral("OrlinViewer")), QStringLiteral("ORLINREMOTE"),
                               QStringLiteral("kim"), address, QStringLiteral("7004"), stamp};
    environment.DataFolder = data.path();
    // Only the address is handed over, so the settings must outlive the viewer; they are declared
    // before it.
    environment.Site = &site;
    // Message boxes and dialogs are answered at once, since a modal one would wait for a user and
    // stall the test.
    environment.Window.MessageBox = [](QWidget *, const QString &, QMessageBox::Icon, QMessageBox::StandardButtons) {
        return QMessageBox::Ok;
    };
    environment.Window.RunDialog = [](QDialog *) {
        return false;
    };
    std::unique_ptr<TControlMainForm> viewer = MakeViewer(std::move(environment));
    ASSERT_NE(viewer, nullptr);
    // Filled in by the wait below. If no window turns up, the assertion ends the test before the
    // pointer is used.
    TrdDesktopViewer *window = nullptr;
    // The host's picture, nothing over it.
    ASSERT_TRUE(WaitUntil(
        [&] { return (window = ShownViewerWindow()) && window->myUI.ScreenReady() && window->sStatus->isHidden(); },
        60000))
        << host.Output().constData();

    QElapsedTimer clock;
    // Started before the signal, so the time measured includes the host's own shutdown.
    clock.start();
    EXPECT_TRUE(host.EndsOn(SIGTERM, 20000)) << host.Output().constData();
    const QString ended = QStringLiteral("Host PC 데스크탑 세션이 종료되었습니다.");
    EXPECT_TRUE(WaitUntil([&] { return window->sStatus->isVisible() && window->sStatus->text() == ended; }, 20000))
        << window->sStatus->text().toStdString() << " / " << portal.Calls().join(u' ').toStdString();
    // Tighter than the two waits of 20 seconds, so a slow ending still shows its real text and
    // then fails here.
    EXPECT_LT(clock.elapsed(), 10000) << "the viewer kept the last picture";
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" - Closed by Host"))) << window->windowTitle().toStdString();
}
