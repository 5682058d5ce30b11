/*
 * Runs the HTTP portal client against a gateway that listens on a loopback address, and checks
 * request paths, proxy use, connection states, reconnecting and TLS. The first three tests need no
 * gateway, since they look at computed paths, bypass decisions and the bytes of one request. The
 * others start a gateway with a portal on top and log in through a PortalUser, which pairs a
 * client with a log of its events. A second log takes the states of the Get and Put connections.
 * Tests wait for an entry in a log before they look at the gateway's record of requests, because
 * client and gateway work asynchronously.
 */
#include "GatewayTlsFixture.h"
#include "PortalTestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString Address = QStringLiteral("127.0.64.1");
constexpr quint16 TlsPort = 7443;

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a status is added. A value outside the list gives an empty name, and the log entry then ends
// after "get " or "put ".
QString StatusName(TRmtPHttpConnStatus status)
{
    switch (status) {
    case TRmtPHttpConnStatus::rmtcClosed:
        return QStringLiteral("Closed");
    case TRmtPHttpConnStatus::rmtcOpen:
        return QStringLiteral("Open");
    case TRmtPHttpConnStatus::rmtcSending:
        return QStringLiteral("Sending");
    case TRmtPHttpConnStatus::rmtcReceiving:
        return QStringLiteral("Receiving");
    case TRmtPHttpConnStatus::rmtcError:
        return QStringLiteral("Error");
    }
    return QString();
}

// Logs both connections' states as "get <state>" and "put <state>".
void LogStatuses(TRmtHttpPortalClient &client, EventLog &log)
{
    // Both handlers keep a reference to the log. The tests therefore declare the log before the
    // PortalUser, so that it is destroyed after the client that writes to it.
    client.OnStatusGet = [&log](TAbsPortalClient *, TRmtPHttpConnStatus status) {
        log.Add(QStringLiteral("get ") + StatusName(status));
    };
    client.OnStatusPut = [&log](TAbsPortalClient *, TRmtPHttpConnStatus status) {
        log.Add(QStringLiteral("put ") + StatusName(status));
    };
}

// Gives each test a fresh gateway and portal with the single account anna. A fatal failure in
// SetUp, such as a port that cannot be opened, makes GoogleTest skip the test body.
class HttpPortalClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
        portal.AddUser(QStringLiteral("anna"), QStringLiteral("pw-anna"));
    }

    // ASSERT_TRUE needs a function returning void and on failure leaves this helper, not the
    // calling test. The message lists what the log held instead, which shows how far the client
    // got.
    static void Wait(const EventLog &log, const QString &entry)
    {
        ASSERT_TRUE(log.WaitFor(entry, 8000))
            << entry.toStdString() << " not in: " << log.Entries().join(QStringLiteral(" | ")).toStdString();
    }

    testserver::RemoteGateway gateway{{Address, testserver::RemoteGateway::DefaultPort, PortalCipher()}};
    // The portal is built on the gateway, so it has to be declared after it; members are destroyed
    // in reverse order, which ends the portal first.
    testserver::RemoteGatewayPortal portal{gateway};
};

} // namespace

// A blank path gives the default "/$rmtgate". Any other path in the table is trimmed, gets a
// leading slash if it has none, and has "/gate" appended: "rmt" becomes "/rmt/gate". Both
// connections must end up with the same path.
TEST(HttpPortalClient, GatewayPathFollowsTheTrimmedIsapiPath)
{
    const struct
    {
        const char *isapi;
        const char *path;
    } cases[] = {
        {"", "/$rmtgate"},
        {"   ", "/$rmtgate"},
        {"  /rmt/portal.dll ", "/rmt/portal.dll/gate"},
        {"rmt", "/rmt/gate"},
    };
    TRmtHttpPortalClient client;
    // The default path is in place before the setter has ever been called.
    EXPECT_EQ(client.GetModule().GetModuleFileName(), "/$rmtgate");
    for (const auto &c : cases) {
        client.SetGate_ISAPI(QString::fromLatin1(c.isapi));
        EXPECT_EQ(client.GetModule().GetModuleFileName(), c.path) << c.isapi;
        EXPECT_EQ(client.PutModule().GetModuleFileName(), c.path) << c.isapi;
    }
}

TEST(HttpPortalClient, ProxyBypassList)
{
    const struct
    {
        const char *bypass;
        const char *host;
        bool direct;
    } cases[] = {
        {"", "gate.example", false},
        {"*.example", "gate.example", true},
        {"*.EXAMPLE", "gate.example", true},
        {"*.example", "gate.example.org", false},
        {"intra.net; 10.*, *.example", "10.1.2.3", true},
        {"<local>", "gate", true},
        {"<local>", "gate.example", false},
    };
    for (const auto &c : cases) {
        TRmtProxySettings proxy;
        proxy.ProxyBypass = QString::fromLatin1(c.bypass);
        EXPECT_EQ(proxy.Bypasses(QString::fromLatin1(c.host)), c.direct) << c.bypass << " " << c.host;
    }
}

TEST(HttpPortalClient, RequestToAProxyNamesTheServerAndCarriesTheCredentials)
{
    TRmtRequest request;
    request.FileName = "/$rmtgate";
    request.Host = "GATE.EXAMPLE";
    request.SetQuery("ID", "NEW");
    request.Body = "abc";
    // The request line carries the absolute address passed as second argument, while the Host
    // header comes from request.Host and not from the first argument. Content-Length is 3 for the
    // body "abc".
    EXPECT_EQ(request.Wire("gate.example:7004", "http://gate.example:7004", "Basic cHg6c2VjcmV0"),
              "POST http://gate.example:7004/$rmtgate?ID=NEW HTTP/1.1\r\n"
              "Host: GATE.EXAMPLE\r\n"
              "Proxy-Authorization: Basic cHg6c2VjcmV0\r\n"
              "Content-Length: 3\r\n"
              "\r\n"
              "abc");
}

TEST_F(HttpPortalClientTest, LoginGoesToTheIsapiPathAndOneCallReportsItsStates)
{
    EventLog statuses;
    PortalUser a(Address, QStringLiteral("anna"), true, false);
    LogStatuses(a.client, statuses);
    // Synchronised events: the states reach the application on the main thread.
    a.client.AutoSyncEvents = true;
    std::atomic<int> offMainThread{0};
    // The logging handler is kept and called from the new one, so the log goes on filling while
    // the thread is checked.
    const auto logGet = a.client.OnStatusGet;
    a.client.OnStatusGet = [&](TAbsPortalClient *sender, TRmtPHttpConnStatus status) {
        // The comparison adds 1 for a call on a foreign thread and 0 otherwise. The counter is
        // atomic because such a call would change it from that other thread.
        offMainThread += QThread::currentThread() != qApp->thread();
        logGet(sender, status);
    };
    // The list of put states compared further down must hold one call's states and nothing else,
    // so the ping interval is set to 0 before the login.
    a.client.SetPingGatewayIntervalInSec(0);
    a.client.SetGate_ISAPI(QStringLiteral(" /portal "));
    a.client.SetActive(true);
    Wait(a.log, "Start");
    ASSERT_FALSE(gateway.Requests().isEmpty());
    for (const auto &request : gateway.Requests()) {
        EXPECT_EQ(request.Path, "/portal/gate");
        EXPECT_EQ(request.Host, Address.toLatin1());
    }
    // A connection opens before its first request; the first "Put" logs in on its own.
    EXPECT_EQ(statuses.Entries().first(), QStringLiteral("get Open"));
    a.client.SendNow(nullptr);
    Wait(statuses, "put Open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.Calls().contains(QStringLiteral("Put")); }, 5000));
    // "Put" in the portal's calls shows that the request arrived, and Idle that the client is done
    // with the answer. Clearing the log earlier could let a late state of this call slip into the
    // next comparison.
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.client.PutClient().Idle(); }, 5000));
    EXPECT_EQ(statuses.Entries().filter(QStringLiteral("put ")).first(), QStringLiteral("put Open"));

    statuses.Clear();
    a.client.SendNow(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return statuses.Entries().size() >= 3; }, 5000));
    // Three entries are already there; the extra time lets a surplus fourth state show up and
    // break the exact comparison.
    QTest::qWait(100);
    EXPECT_EQ(statuses.Entries(), QStringList({"put Sending", "put Receiving", "put Open"}));

    // Closing in order: the held "Get" is given up and both connections close.
    statuses.Clear();
    a.client.Disconnect();
    EXPECT_FALSE(a.client.GetConnected());
    // The list is read without waiting, so the closing states must have been delivered by the time
    // Disconnect returns.
    const QStringList closing = statuses.Entries();
    EXPECT_TRUE(closing.contains(QStringLiteral("get Error"))) << closing.join(',').toStdString();
    EXPECT_TRUE(closing.contains(QStringLiteral("get Closed"))) << closing.join(',').toStdString();
    EXPECT_TRUE(closing.contains(QStringLiteral("put Closed"))) << closing.join(',').toStdString();
    // Closing open connections by hand must leave AutoConnect switched on for both.
    EXPECT_TRUE(a.client.GetClient().GetAutoConnect());
    EXPECT_TRUE(a.client.PutClient().GetAutoConnect());
    EXPECT_EQ(offMainThread, 0);
    portal.ReleaseGets();
}

TEST_F(HttpPortalClientTest, SettersCloseTheConnectionsOnlyWhenTheValueChanges)
{
    EventLog statuses;
    PortalUser a(Address, QStringLiteral("anna"), true, false);
    LogStatuses(a.client, statuses);
    a.client.SetConnected(true);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return a.client.GetClient().Connected() && a.client.PutClient().Connected(); }, 5000));
    // Neither call changes anything: the address is the one in use, and a blank path trims down to
    // the default empty one. The pause after them gives a wrongly triggered close time to reach
    // the log.
    a.client.SetGateAddr(Address);
    a.client.SetGate_ISAPI(QStringLiteral("  "));
    QTest::qWait(200);
    EXPECT_TRUE(a.client.GetClient().Connected());
    EXPECT_TRUE(a.client.PutClient().Connected());
    EXPECT_FALSE(statuses.Entries().join(',').contains(QStringLiteral("Closed")));

    // Either connection makes the client connected.
    a.client.GetClient().Disconnect();
    EXPECT_TRUE(a.client.GetConnected());

    // The Get connection is already down, so the new port has to close the Put connection for
    // GetConnected to turn false. The port is given as text and arrives in the settings as a
    // number.
    a.client.SetGatePort(QStringLiteral("7005"));
    EXPECT_FALSE(a.client.GetConnected());
    Wait(statuses, "put Closed");
    EXPECT_EQ(a.client.GetClient().Settings().ServerPort, 7005);

    // Nothing to close: returns at once and leaves AutoConnect as it was.
    a.client.GetClient().SetAutoConnect(false);
    a.client.Disconnect();
    EXPECT_FALSE(a.client.GetClient().GetAutoConnect());
    EXPECT_TRUE(a.client.PutClient().GetAutoConnect());
}

TEST_F(HttpPortalClientTest, ConnectionsComeBackTwoSecondsOnTheClockAfterTheGatewayRestarts)
{
    // The client takes its time from this variable, which stands still until the test moves it.
    // One millisecond short of ReconnectAfterMs must leave both connections closed, and the last
    // millisecond must open them, however long the test really takes.
    std::atomic<qint64> now{0};
    EventLog statuses;
    PortalUser a(Address, QStringLiteral("anna"), true, false, [&now] { return now.load(); });
    LogStatuses(a.client, statuses);
    a.client.SetPingGatewayIntervalInSec(0);
    a.client.SetActive(true);
    Wait(a.log, "Start");
    // A held "Get" means that the login is over and a request is waiting at the gateway, so the
    // drop below hits a call under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gateway.HeldCount() == 1; }, 5000));
    a.client.SetConnected(true);
    Wait(statuses, "put Open");

    // Listening stops before the connections are dropped, so no client can connect again in
    // between.
    gateway.Close();
    gateway.DropConnections();
    Wait(statuses, "get Closed");
    Wait(statuses, "put Closed");
    // The "Get" under way is lost: the portal reports it.
    Wait(a.log, "Error");
    ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
    // A restarted gateway knows no login: the name is free for the new one at once.
    portal.LoginStaleMs = 1;
    statuses.Clear();
    // The log was cleared before the clock moves; otherwise the "Open" entries of the first
    // connection would satisfy the waits below.
    now += TRmtHttpPortalClient::ReconnectAfterMs - 1;
    QTest::qWait(300);
    EXPECT_TRUE(statuses.Entries().isEmpty()) << statuses.Entries().join(',').toStdString();
    now += 1;
    Wait(statuses, "get Open");
    Wait(statuses, "put Open");
    EXPECT_TRUE(a.client.GetClient().Connected());

    // The restarted gateway takes a new login.
    a.log.Clear();
    a.client.SetActive(true);
    // The cleared log makes sure that this "Start" belongs to the second login.
    Wait(a.log, "Start");
    portal.ReleaseGets();
}

TEST_F(HttpPortalClientTest, ProxyForwardsPlainRequestsWithTheServersAddress)
{
    PortalUser a(QStringLiteral("gate.example"), QStringLiteral("anna"), true, false);
    // The gateway itself stands in for the proxy; the gateway's name is never looked up.
    a.client.SetGate_ProxyAddr(QStringLiteral("http://%1:%2").arg(Address).arg(testserver::RemoteGateway::DefaultPort));
    a.client.SetGate_ProxyUserName(QStringLiteral("px"));
    a.client.SetGate_ProxyPassword(QStringLiteral("secret"));
    a.client.SetGate_Proxy(true);
    a.client.SetActive(true);
    Wait(a.log, "Start");
    ASSERT_FALSE(gateway.Requests().isEmpty());
    for (const auto &request : gateway.Requests()) {
        EXPECT_TRUE(request.AbsoluteTarget);
        EXPECT_EQ(request.Path, "/$rmtgate");
        // The address was set in lower case; the Host header carries it in upper case even though
        // the request goes to the proxy.
        EXPECT_EQ(request.Host, "GATE.EXAMPLE");
        // The proxy's user name and password set above arrive joined in one Basic header.
        EXPECT_EQ(request.ProxyAuthorization, "Basic cHg6c2VjcmV0");
    }
    portal.ReleaseGets();

    // A proxy to be reached over TLS is not spoken to in plain: the connection fails instead.
    const qsizetype before = gateway.Requests().size();
    std::atomic<qint64> now{0};
    // Each reading moves this clock on by a second, so waits measured on it pass after a few
    // readings and the error arrives well inside the real time limit.
    PortalUser b(QStringLiteral("gate.example"), QStringLiteral("anna"), true, false, [&now] { return now += 1000; });
    b.client.SetGate_ProxyAddr(
        QStringLiteral("https://%1:%2").arg(Address).arg(testserver::RemoteGateway::DefaultPort));
    b.client.SetGate_Proxy(true);
    b.client.SetActive(true);
    Wait(b.log, "Error");
    EXPECT_EQ(gateway.Requests().size(), before);
}

TEST(HttpPortalClientTls, HttpsLogsInOnlyWithTheGatewaysAuthorityTrusted)
{
    // The fixture's gateway speaks plain HTTP, so this test builds its own with a certificate and
    // on a separate port.
    testserver::RemoteGateway gateway{{Address, TlsPort, PortalCipher(), TestGatewayTls()}};
    testserver::RemoteGatewayPortal portal{gateway};
    ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
    portal.AddUser(QStringLiteral("anna"), QStringLiteral("pw-anna"));
    QTemporaryDir folder;
    const QString caFile = folder.filePath(QStringLiteral("site-ca.pem"));
    QFile file(caFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(TestCaPem);
    // Closing writes the buffered text to disk, so the client finds the complete certificate when
    // it opens the file by name.
    file.close();

    // Without the site's authority the certificate does not check out: no request reaches it.
    // Its clock runs fast, so the attempts after the refused ones follow at once.
    std::atomic<qint64> now{0};
    EventLog statuses;
    PortalUser stranger(Address, QStringLiteral("anna"), true, false, [&now] { return now += 1000; });
    LogStatuses(stranger.client, statuses);
    stranger.client.SetGatePort(QString::number(TlsPort));
    stranger.client.SetGate_SSL(true);
    stranger.client.SetActive(true);
    ASSERT_TRUE(stranger.log.WaitFor(QStringLiteral("Error"), 8000)) << stranger.log.Entries().join('|').toStdString();
    // The failed connection must be the first thing reported, with the text for code -1, so no
    // login event may come before it.
    EXPECT_EQ(stranger.log.Entries().first(), QStringLiteral("Error ") + TRmtPortalCli::FailureText(-1));
    EXPECT_TRUE(statuses.Entries().contains(QStringLiteral("get Error")));
    EXPECT_TRUE(gateway.Requests().isEmpty());

    PortalUser a(Address, QStringLiteral("anna"), true, false);
    a.client.SetGatePort(QString::number(TlsPort));
    a.client.SetGate_SSL(true);
    // Apart from its real clock, this user differs from the refused one in the authority file, so
    // that file is what lets the login through.
    a.client.SetGate_CAFile(caFile);
    a.client.SetActive(true);
    ASSERT_TRUE(a.log.WaitFor(QStringLiteral("Start"), 8000)) << a.log.Entries().join('|').toStdString();
    EXPECT_FALSE(gateway.Requests().isEmpty());
    portal.ReleaseGets();
}
