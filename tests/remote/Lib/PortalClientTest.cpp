/*
 * Runs whole portal sessions through a gateway on a loopback address: messages between users,
 * groups, the shared sequence counter, stored parameters and logout. Each test logs one or more
 * PortalUser clients in and waits for named entries in their event logs, since answers arrive
 * asynchronously. The portal records the calls, queues and sequence numbers it receives, and the
 * tests compare these with what the clients reported. A "Get" stays held at the gateway until
 * there is something to deliver or the test releases it, and several tests use that as their sign
 * that a client is ready.
 */
#include "PortalTestSupport.h"
#include "core/CommonClass.h"
#include "fakes/LoopbackAddress.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

const QString Address = orlin::test::Loopback(1);

class PortalClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
        for (const char *name : {"anna", "bora", "chul"})
            portal.AddUser(QString::fromLatin1(name), QStringLiteral("pw-") + QString::fromLatin1(name));
    }

    static void Wait(PortalUser &user, const QString &entry)
    {
        ASSERT_TRUE(user.log.WaitFor(entry, 8000))
            << entry.toStdString() << " not in: " << user.log.Entries().join(QStringLiteral(" | ")).toStdString();
    }

    testserver::RemoteGateway gateway{{Address, testserver::RemoteGateway::DefaultPort, PortalCipher()}};
    testserver::RemoteGatewayPortal portal{gateway};
};

// Queued messages arrive compressed; unpacked, they can be compared with the readable code text.
QByteArray Inflated(const QByteArray &zlib)
{
    return ZDecompress_str(zlib, 0, 1 << 20);
}

} // namespace

TEST_F(PortalClientTest, TwoUsersMeetExchangeMessagesAndChangeGroups)
{
    // The two flags say whether a user is seen by others and whether it is told about them. Anna
    // is told but not seen, bora and chul are seen but not told, so the login events asserted here
    // are anna's.
    PortalUser a(Address, QStringLiteral("anna"), false, true);
    PortalUser b(Address, QStringLiteral("bora"), true, false);
    PortalUser c(Address, QStringLiteral("chul"), true, false);
    a.client.SetActive(true);
    // Anna has to be running before bora logs in, so that the login reaches her as an event.
    Wait(a, "Start");
    b.client.SetActive(true);
    Wait(b, "Start");
    Wait(a, "UserLoggedIn bora");
    const auto info = a.client.LoggedUserInfo(QStringLiteral("bora"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetText(QStringLiteral("info_ClientVersion")), QStringLiteral("7.8"));
    EXPECT_EQ(info->GetText(QStringLiteral("info_username")), TCommonClass::GetLoginUserName());
    EXPECT_EQ(info->GetText(QStringLiteral("info_ComputerName")), TCommonClass::GetLocalComputerName());
    c.client.SetActive(true);
    Wait(a, "UserLoggedIn chul");

    // Two messages to one user share a row; the third user gets a row of its own.
    a.client.BeginSendBatch();
    // Messages in a batch are held back until EndSendBatch, which sends them together in one queue
    // with a row for each receiver.
    a.client.SendToUser(nullptr, QStringLiteral("bora"), Message(1));
    a.client.SendToUser(nullptr, QStringLiteral("bora"), Message(2));
    a.client.SendToUser(nullptr, QStringLiteral("chul"), Message(3));
    a.client.EndSendBatch(nullptr);
    // Waiting for the second message means that the first must be in the log as well, so the list
    // below can be compared in full, order included.
    Wait(b, "data anna FC=Msg;RE=1;n:I=2;");
    Wait(c, "data anna FC=Msg;RE=1;n:I=3;");
    const QStringList received = b.log.Entries().filter(QStringLiteral("data "));
    EXPECT_EQ(received, QStringList({"data anna FC=Msg;RE=1;n:I=1;", "data anna FC=Msg;RE=1;n:I=2;"}));
    ASSERT_FALSE(portal.Queues().isEmpty());
    const auto rows = TRmtDataSet::FromCode(portal.Queues().first());
    ASSERT_EQ(rows->GetRowCount(), 2);
    rows->SetRow(0);
    EXPECT_EQ(rows->GetText(QStringLiteral("to")), QStringLiteral("bora"));
    // Two messages for one user are wrapped in an array, "AR=2;", while the single one for chul
    // goes without a wrapper.
    EXPECT_EQ(Inflated(rows->GetString(QStringLiteral("d"))), "AR=2;FC=Msg;RE=1;n:I=1;FC=Msg;RE=1;n:I=2;");
    rows->SetRow(1);
    EXPECT_EQ(rows->GetText(QStringLiteral("to")), QStringLiteral("chul"));
    EXPECT_EQ(Inflated(rows->GetString(QStringLiteral("d"))), "FC=Msg;RE=1;n:I=3;");

    // My group's changes reach me as my-group events and the member as user's-group events.
    a.client.AddUserToGroup(nullptr, QStringLiteral("bora"), QStringLiteral("chat"));
    Wait(a, "UserJoinedMyGroup chat bora");
    Wait(b, "JoinedUsersGroup chat anna");
    EXPECT_TRUE(a.client.GroupUserInfo(QStringLiteral("bora")));
    a.client.SendToGroup(nullptr, QStringLiteral("chat"), Message(4));
    Wait(b, "data anna FC=Msg;RE=1;n:I=4;");
    // The member leaves by herself and names the group's owner, anna, because the group belongs to
    // her. Both sides get their event, and the portal's member list must be empty afterwards.
    b.client.LeaveUserGroup(nullptr, QStringLiteral("anna"), QStringLiteral("chat"));
    Wait(a, "UserLeftMyGroup chat bora");
    Wait(b, "LeftUsersGroup chat anna");
    EXPECT_FALSE(a.client.GroupUserInfo(QStringLiteral("bora")));
    EXPECT_TRUE(portal.Members(QStringLiteral("anna"), QStringLiteral("chat")).isEmpty());

    b.client.SetActive(false);
    Wait(b, "LogOut");
    Wait(a, "UserLoggedOut bora");
    EXPECT_FALSE(b.client.IsLoggedIn());
}

TEST_F(PortalClientTest, GetAndPutShareOneCounterThatWrapsAfter99)
{
    PortalUser a(Address, QStringLiteral("anna"), true, false);
    // Another call in between would draw a number and upset the exact counts below, so the ping
    // interval is set to 0.
    a.client.SetPingGatewayIntervalInSec(0);
    a.client.SetActive(true);
    Wait(a, "Start");
    const auto own = [&] {
        return portal.Sequences();
    };
    // Each round draws two numbers, one for the "Put" and one for the "Get" that follows the
    // released one. 60 rounds give 120, enough to pass 99 and wrap.
    for (int round = 0; round < 60; ++round) {
        // Once the "Get" is held its number has been recorded, so the count taken next is stable
        // and the "Put" must raise it by exactly one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return gateway.HeldCount() == 1; }, 5000)) << round;
        const qsizetype before = own().size();
        a.client.SendNow(nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return own().size() == before + 1; }, 5000)) << round;
        portal.ReleaseGets();
        ASSERT_TRUE(QTest::qWaitFor([&] { return own().size() == before + 2; }, 5000)) << round;
    }
    // The logout answers the held "Get", so every number drawn has arrived.
    a.client.SetActive(false);
    Wait(a, "LogOut");
    ASSERT_TRUE(QTest::qWaitFor([&] { return gateway.HeldCount() == 0; }, 5000));
    QList<int> values = own();
    ASSERT_GT(values.size(), 110);
    // Both channels draw from one counter: each number once, 99 followed by 1.
    QList<int> expected;
    for (qsizetype k = 0; k < values.size(); ++k)
        expected << int(k % 99) + 1;
    // Two connections may deliver their numbers in another order than they were drawn, so both
    // lists are sorted and compared by content.
    std::sort(values.begin(), values.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(values, expected);
}

TEST_F(PortalClientTest, StoredParametersLoadFirstAndFollowTheAccessLists)
{
    PortalUser a(Address, QStringLiteral("anna"), false, false);
    // Set before the login, because the stored parameters are fetched as part of it.
    a.client.GwStoreParams = true;
    a.client.SetActive(true);
    Wait(a, "LogIn");
    Wait(a, "Params");
    // The Get channel runs: its first "Get" waits at the gateway.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gateway.HeldCount() == 1; }, 5000));
    // Neither seen nor told: no registration and no "Start".
    EXPECT_FALSE(portal.Calls().contains(QStringLiteral("Control")));
    EXPECT_FALSE(portal.Calls().contains(QStringLiteral("Host")));
    EXPECT_FALSE(a.log.Entries().contains(QStringLiteral("Start")));
    // Position 1 is the second call of the session, so the parameters are loaded ahead of any
    // other request after the first.
    EXPECT_EQ(portal.Calls().indexOf(QStringLiteral("User.Get")), 1) << portal.Calls().join(',').toStdString();

    a.client.GUsers().Add(QStringLiteral(" kim "));
    a.client.GUsers().Add(QStringLiteral("lee"));
    a.client.GUsers().Remove(QStringLiteral(" KIM "));
    // Each change to the list makes a call of its own. The removal is the last, so its arrival
    // means that both additions are through too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.Calls().count(QStringLiteral("User.Del")) == 1; }, 5000));
    // A name written with blanks is stored trimmed and removed in any case.
    EXPECT_EQ(portal.Calls().filter(QStringLiteral("User.")),
              QStringList({"User.Get", "User.Add", "User.Add", "User.Del"}));
    EXPECT_EQ(portal.StoredParams(QStringLiteral("anna")), "RE=1;AllowUsers:RE=1;lee:B=T;");
    // A filled list alone keeps nobody out; it counts once access is restricted, and then "LEE"
    // matches the stored "lee".
    EXPECT_TRUE(a.client.IsAllowedUser(QStringLiteral("someone")));
    a.client.SetGRestrictAccess(true);
    EXPECT_FALSE(a.client.IsAllowedUser(QStringLiteral("someone")));
    EXPECT_TRUE(a.client.IsAllowedUser(QStringLiteral("LEE")));
}

// The user has the same flags as in the test before, but GwStoreParams is not set: here "Control"
// is sent and "Start" is reported, and no stored parameters are fetched.
TEST_F(PortalClientTest, WithoutStoredParametersNeitherRegistrationSendsControl)
{
    PortalUser a(Address, QStringLiteral("anna"), false, false);
    a.client.SetActive(true);
    Wait(a, "Start");
    EXPECT_TRUE(portal.Calls().contains(QStringLiteral("Control")));
    EXPECT_FALSE(portal.Calls().contains(QStringLiteral("User.Get")));
}

TEST_F(PortalClientTest, LogoutAgainstASilentGatewayEndsOnTheClockWhileTimersRun)
{
    PortalUser a(Address, QStringLiteral("anna"), true, false);
    a.client.SetActive(true);
    Wait(a, "Start");
    // The portal holds back its answer to "Logout", so the client has to give up on its own.
    portal.HoldAlways << QStringLiteral("Logout");
    qint64 now = 0;
    // Each reading moves the clock on by 250 ms, so the wait ends after a number of readings and
    // not after real seconds. It is put in place after the login, which still runs on the normal
    // clock.
    a.client.Clock = [&now] {
        return now += 250;
    };
    int ticks = 0;
    QTimer timer;
    // Ticks can be counted only if events are processed while SetActive(false) is still waiting,
    // so a count above 0 shows that the wait does not block the thread's timers.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    QElapsedTimer real;
    real.start();
    const qint64 startClock = now;
    a.client.SetActive(false);
    // The client must wait out its full limit on its own clock, while the real time stays under
    // five seconds.
    EXPECT_GE(now - startClock, TRmtPortalCli::LogoutWaitMs);
    EXPECT_LT(real.elapsed(), 5000);
    EXPECT_GT(ticks, 0);
    // The client counts as logged out even though the gateway never answered.
    EXPECT_FALSE(a.client.IsLoggedIn());
    portal.ReleaseGets();
}
