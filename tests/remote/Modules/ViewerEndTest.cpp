// OrlinViewer as the desktop ends it: one TERM, INT or HUP ends it through its own close (the
// gateway logged out of), not by the signal's kill, and within two seconds, also while it shows a
// host's desktop through a gateway that has gone or hangs. A session bus that never answers, in
// whatever form of address, holds neither its start nor its end.
#include "core/SiteSettings.h"
#include "fakes/LoopbackAddress.h"
#include "fakes/ProgramProcess.h"
#include "fakes/SessionBusForms.h"
#include "platform/Programs.h"
#include "testserver/RemoteGatewayPortal.h"
#include "testserver/RemoteTestHost.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Starts the viewer against the gateway at address for a user it does not know, waits until its
// window takes messages and ends it with one TERM.
void StartsAndEndsOnOneTerm(ProgramProcess &viewer, const QString &address)
{
    platform::setProgramsFolder(viewer.Folder("XDG_RUNTIME_DIR") + QStringLiteral("/orlin"));
    viewer.Start({QStringLiteral("ORLINREMOTE"), QStringLiteral("nobody-here"), address,
                  QString::number(testserver::RemoteGateway::DefaultPort), QStringLiteral("viewer-end"),
                  QStringLiteral("-CONFIG:") + viewer.Folder("XDG_CONFIG_HOME")});
    // Its window takes messages once its event loop runs.
    const bool started = WaitUntil(
        [&] {
            const platform::ProgramWindowRef window = platform::FindWindow(QStringLiteral("TControlMainForm"));
            qintptr answer = 0;
            return (!window.isNull() && platform::SendCopyData(window, 0, QByteArray("?"), answer, 500)) ||
                   !viewer.Running();
        },
        60000);
    // Its exit code tells how far the start had come; the signal did not kill it.
    const bool ended = started && viewer.Running() && viewer.EndsOn(SIGTERM, 20000);
    platform::setProgramsFolder(QString());
    EXPECT_TRUE(started && ended) << viewer.Output().constData();
}

TEST(ViewerEnd, OneTermEndsTheViewerThroughItsClose)
{
    const QString address = orlin::test::Loopback(60);
    testserver::RemoteGateway gateway{{address, testserver::RemoteGateway::DefaultPort}};
    testserver::RemoteGatewayPortal portal{gateway};
    ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
    portal.AcceptNewUsers = true;

    for (const bool silentBus : {false, true}) {
        SCOPED_TRACE(silentBus ? "silent bus" : "no bus");
        ProgramProcess viewer(QStringLiteral("OrlinViewer"));
        std::unique_ptr<SilentSessionBus> bus;
        if (silentBus) {
            bus = std::make_unique<SilentSessionBus>(viewer.world.filePath(QStringLiteral("bus")));
            ASSERT_TRUE(bus->Listening());
            viewer.env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus->AddressBehindADeadSocket());
        }
        StartsAndEndsOnOneTerm(viewer, address);
    }
}

// The gateway goes while the viewer, logged in, waits for its host: the box names the gateway at
// once and the program ends as a start whose gateway was lost, not after the host's wait blaming
// the host.
TEST(ViewerEnd, AGatewayGoneDuringTheHostsWaitIsSaidAtOnce)
{
    const QString address = orlin::test::Loopback(63);
    testserver::RemoteGateway gateway{{address, testserver::RemoteGateway::DefaultPort}};
    testserver::RemoteGatewayPortal portal{gateway};
    ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
    portal.AcceptNewUsers = true;

    ProgramProcess viewer(QStringLiteral("OrlinViewer"));
    viewer.Start({QStringLiteral("ORLINREMOTE"), QStringLiteral("nobody-here"), address,
                  QString::number(testserver::RemoteGateway::DefaultPort), QStringLiteral("viewer-lost"),
                  QStringLiteral("-CONFIG:") + viewer.Folder("XDG_CONFIG_HOME")});
    // Logged in and listening for the gateway's news; the search has begun.
    ASSERT_TRUE(WaitUntil([&] { return portal.Calls().contains(QStringLiteral("Get")) || !viewer.Running(); }, 60000));
    ASSERT_TRUE(viewer.Running()) << viewer.Output().constData();
    Serve(1000);

    // Killed: its connections end and its port refuses.
    gateway.Close();
    gateway.DropConnections();
    QElapsedTimer clock;
    clock.start();
    const QByteArray lost = QStringLiteral("Start failed (exit code 7): 게이트웨이와의 연결이 끊어졌습니다.").toUtf8();
    EXPECT_TRUE(WaitUntil([&] { return viewer.AnyFileHolds(lost) || !viewer.Running(); }, 40000));
    EXPECT_LT(clock.elapsed(), 10000) << "the host's wait ran on";
    EXPECT_FALSE(viewer.AnyFileHolds("Start failed (exit code 8)"));
    // The box waits for the person; a TERM stands in for its button.
    EXPECT_TRUE(viewer.EndsOn(SIGTERM, 20000)) << viewer.Output().constData();
    EXPECT_EQ(viewer.ExitCode(), 7) << viewer.Output().constData();
}

// One TERM during a start is the clean end the README gives for a terminate signal, exit code 0,
// whatever the gateway does meanwhile: what the logout's connections then report is no failed
// start, and no "Start failed" line is written.
enum class GatewayDuringStart { NeverAnswers, HangsAfterTheLogin, Answers };

class ViewerTermDuringStart : public ::testing::TestWithParam<GatewayDuringStart>
{};

TEST_P(ViewerTermDuringStart, EndsWithExitCodeZeroAndNoStartFailure)
{
    const QString address = orlin::test::Loopback(64);
    const quint16 port = testserver::RemoteGateway::DefaultPort;
    // Takes the connection into its queue and never reads or answers.
    QTcpServer listener;
    std::unique_ptr<testserver::RemoteGateway> gateway;
    std::unique_ptr<testserver::RemoteGatewayPortal> portal;
    if (GetParam() == GatewayDuringStart::NeverAnswers) {
        ASSERT_TRUE(listener.listen(QHostAddress(address), port));
    } else {
        gateway = std::make_unique<testserver::RemoteGateway>(testserver::RemoteGateway::Options{address, port});
        portal = std::make_unique<testserver::RemoteGatewayPortal>(*gateway);
        ASSERT_TRUE(gateway->Listen()) << gateway->Error().toStdString();
        portal->AcceptNewUsers = true;
    }

    ProgramProcess viewer(QStringLiteral("OrlinViewer"));
    viewer.Start({QStringLiteral("ORLINREMOTE"), QStringLiteral("nobody-here"), address, QString::number(port),
                  QStringLiteral("viewer-term"), QStringLiteral("-CONFIG:") + viewer.Folder("XDG_CONFIG_HOME")});
    if (GetParam() == GatewayDuringStart::NeverAnswers) {
        ASSERT_TRUE(WaitUntil([&] { return listener.hasPendingConnections() || !viewer.Running(); }, 60000));
    } else {
        ASSERT_TRUE(
            WaitUntil([&] { return portal->Calls().contains(QStringLiteral("Get")) || !viewer.Running(); }, 60000));
        if (GetParam() == GatewayDuringStart::HangsAfterTheLogin)
            gateway->Silence();
    }
    ASSERT_TRUE(viewer.Running()) << viewer.Output().constData();
    Serve(1000);

    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(viewer.EndsOn(SIGTERM, 20000)) << viewer.Output().constData();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(viewer.ExitCode(), 0) << viewer.Output().constData();
    EXPECT_FALSE(viewer.AnyFileHolds("Start failed"));
}

INSTANTIATE_TEST_SUITE_P(Gateways, ViewerTermDuringStart,
                         ::testing::Values(GatewayDuringStart::NeverAnswers, GatewayDuringStart::HangsAfterTheLogin,
                                           GatewayDuringStart::Answers),
                         [](const auto &info) {
                             switch (info.param) {
                             case GatewayDuringStart::NeverAnswers:
                                 return std::string("NeverAnswers");
                             case GatewayDuringStart::HangsAfterTheLogin:
                                 return std::string("HangsAfterTheLogin");
                             default:
                                 return std::string("Answers");
                             }
                         });

// On a display of its own the viewer asks the bus as on a desktop (the accessibility bridge).
class ViewerUnderBus : public ::testing::TestWithParam<BusForm>
{};

TEST_P(ViewerUnderBus, TheViewerStartsAndOneTermEndsIt)
{
    const QString address = orlin::test::Loopback(62);
    testserver::RemoteGateway gateway{{address, testserver::RemoteGateway::DefaultPort}};
    testserver::RemoteGatewayPortal portal{gateway};
    ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
    portal.AcceptNewUsers = true;
    ProgramProcess viewer(QStringLiteral("OrlinViewer"));
    const SessionBusOfForm bus(GetParam(), viewer.world.path());
    ASSERT_TRUE(bus.ready);
    viewer.env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(bus.address));
    const PrivateDisplay display;
    ASSERT_FALSE(display.name.isEmpty());
    display.Use(viewer);
    StartsAndEndsOnOneTerm(viewer, address);
}

INSTANTIATE_TEST_SUITE_P(Forms, ViewerUnderBus, ::testing::ValuesIn(AllBusForms),
                         [](const auto &info) { return BusFormName(info.param); });

struct LostGatewayCase
{
    const char *name;
    int signal;
    bool silent; // the gateway hangs with its connections open; else its port is closed
};

class ViewerEndWithoutGateway : public ::testing::TestWithParam<LostGatewayCase>
{};

TEST_P(ViewerEndWithoutGateway, OneSignalEndsTheViewerShowingADesktopWithinTwoSeconds)
{
    const LostGatewayCase &c = GetParam();
    const QString address = orlin::test::Loopback(61);
    const QString stamp = QStringLiteral("20261216120000");
    testserver::RemoteGateway gateway{{address, testserver::RemoteGateway::DefaultPort}};
    testserver::RemoteGatewayPortal portal{gateway};
    ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
    portal.AcceptNewUsers = true;
    QTemporaryDir inbox;
    testserver::RemoteTestHost::Options options;
    options.Address = address;
    options.User = QStringLiteral("20261216115900123");
    options.Password = QStringLiteral("pw-host");
    options.Cipher = GateCipherSettings::FromSite(SiteSettings::process());
    options.Inbox = inbox.path();
    options.RealName = QStringLiteral("kim");
    testserver::RemoteTestHost host(options);
    host.LogIn();

    ProgramProcess viewer(QStringLiteral("OrlinViewer"));
    viewer.Start({QStringLiteral("ORLINREMOTE"), options.RealName, address,
                  QString::number(testserver::RemoteGateway::DefaultPort), stamp,
                  QStringLiteral("-CONFIG:") + viewer.Folder("XDG_CONFIG_HOME")});
    ASSERT_TRUE(WaitUntil([&] { return host.Desktop().IsActiveUser(stamp) || !viewer.Running(); }, 60000));
    ASSERT_TRUE(viewer.Running()) << viewer.Output().constData();

    if (c.silent) {
        gateway.Silence();
    } else {
        gateway.Close();
        gateway.DropConnections();
    }
    // Its connections meet the change: a lost "Get", a refused or unanswered call.
    Serve(1000);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(viewer.EndsOn(c.signal, 20000)) << viewer.Output().constData();
    EXPECT_LT(clock.elapsed(), 2000);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ViewerEndWithoutGateway,
    ::testing::Values(LostGatewayCase{"TermGone", SIGTERM, false}, LostGatewayCase{"IntGone", SIGINT, false},
                      LostGatewayCase{"HupGone", SIGHUP, false}, LostGatewayCase{"TermSilent", SIGTERM, true},
                      LostGatewayCase{"IntSilent", SIGINT, true}, LostGatewayCase{"HupSilent", SIGHUP, true},
                      LostGatewayCase{"LogOutSilent", kLogOut, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
