// OrlinViewer as the desktop ends it: logged in to the gateway and searching for its host, one
// TERM ends it through its own close (the gateway logged out of), not by the signal's kill; a
// session bus that never answers, behind an entry nobody listens at, holds neither its start nor
// its end.
#include "fakes/LoopbackAddress.h"
#include "fakes/ProgramProcess.h"
#include "platform/Programs.h"
#include "testserver/RemoteGatewayPortal.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewerEnd, OneTermEndsTheViewerThroughItsClose)
{
    const QString address = orlin::test::Loopback(60);
    testserver::RemoteGateway gateway{{address, testserver::RemoteGateway::DefaultPort}};
    testserver::RemoteGatewayPortal portal{gateway};
    ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
    portal.AcceptNewUsers = true;

    for (const bool silentBus : {false, true}) {
        ProgramProcess viewer(QStringLiteral("OrlinViewer"));
        platform::setProgramsFolder(viewer.Folder("XDG_RUNTIME_DIR") + QStringLiteral("/orlin"));
        std::unique_ptr<SilentSessionBus> bus;
        if (silentBus) {
            bus = std::make_unique<SilentSessionBus>(viewer.world.filePath(QStringLiteral("bus")));
            ASSERT_TRUE(bus->Listening());
            viewer.env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus->AddressBehindADeadSocket());
        }
        viewer.Start({QStringLiteral("ORLINREMOTE"), QStringLiteral("nobody-here"), address,
                      QString::number(testserver::RemoteGateway::DefaultPort), QStringLiteral("viewer-end"),
                      QStringLiteral("-CONFIG:") + viewer.Folder("XDG_CONFIG_HOME")});
        // Its window takes messages once its event loop runs.
        ASSERT_TRUE(WaitUntil(
            [&] {
                const platform::ProgramWindowRef window = platform::FindWindow(QStringLiteral("TControlMainForm"));
                qintptr answer = 0;
                return (!window.isNull() && platform::SendCopyData(window, 0, QByteArray("?"), answer, 500)) ||
                       !viewer.Running();
            },
            60000))
            << "silent bus " << silentBus;
        ASSERT_TRUE(viewer.Running()) << viewer.Output().constData();

        // Its exit code tells how far the start had come; the signal did not kill it.
        EXPECT_TRUE(viewer.EndsOn(SIGTERM, 20000)) << "silent bus " << silentBus << ": " << viewer.Output().constData();
        platform::setProgramsFolder(QString());
    }
}

} // namespace
