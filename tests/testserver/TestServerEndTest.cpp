// The test service as a local run ends it: Ctrl-C, the session's TERM, the terminal's HUP and a
// log-out's TERM and HUP together each end it on its own, the way its event loop ends, not by the signal's kill.
#include "fakes/LoopbackAddress.h"
#include "fakes/ProgramProcess.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

TEST(TestServerEnd, EachTerminateSignalEndsTheServiceThroughItsEventLoop)
{
    const QString address = orlin::test::Loopback(60);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, kLogOut}) {
        ProgramProcess service(QStringLiteral("orlin-testserver"));
        service.Start({QStringLiteral("--listen"), address, QStringLiteral("--port"), QStringLiteral("6931")});
        ASSERT_TRUE(WaitUntil(
            [&] {
                QTcpSocket probe;
                probe.connectToHost(address, 6931);
                return probe.waitForConnected(200) || !service.Running();
            },
            30000));
        ASSERT_TRUE(service.Running()) << service.Output().constData();
        EXPECT_TRUE(service.EndsOn(signal, 10000)) << "signal " << signal << ": " << service.Output().constData();
        EXPECT_EQ(service.ExitCode(), 0);
    }
}

} // namespace
