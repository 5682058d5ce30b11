// Two channels on loopback, each on its own address, with the test service's router: every way
// a path can be made, and every way it can fail.

#include "transfer/UDPP2PSocket.h"

#include "fakes/EventLoopWait.h"
#include "testserver/UdpRouter.h"
#include "fakes/LoopbackAddress.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString RouterAddress = orlin::test::Loopback(80);
const QString ClosedAddress = orlin::test::Loopback(89); // nothing listens there

// One end of a call with the record its handlers keep. Sent holds the command numbers without
// their data, so a test can compare a whole exchange as joined text.
struct Side
{
    TUDPP2PSocket Channel;
    QStringList Sent;
    QStringList Events;
    QList<QByteArray> Data;
};

struct UDPP2PLoopbackTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(router.Listen()) << router.Error().toStdString();
        Prepare(caller, orlin::test::Loopback(81), callee);
        Prepare(callee, orlin::test::Loopback(82), caller);
    }

    // The chat session carries each command to the other side a little later.
    void Prepare(Side &side, const QString &address, Side &other)
    {
        TUDPP2PSocket &c = side.Channel;
        c.BindAddress = address;
        c.SrcAddress = address;
        // Both sides can use the same port because each binds its own loopback address.
        c.SrcPort = 8520;
        c.RouterAddress = RouterAddress;
        c.RouterPort = testserver::UdpRouter::DefaultRawPort;
        c.KeepAliveInterval = 50;
        c.SetTiming({150, 30, 50, 100});
        c.SetErrorHandler([&side](const QString &text, int) { side.Events << "error " + text; });
        c.OnSendCommand = [&side, &other](TUDPP2PSocket &, const QString &command, const QString &data) {
            side.Sent << command;
            // Delivery from the event loop keeps the receiver from running inside the sender's
            // call. The receiving channel is the timer's context object, so a delivery still
            // pending when that channel is destroyed is dropped.
            QTimer::singleShot(5, &other.Channel,
                               [&other, command, data] { other.Channel.ReceiveCommand(command, data); });
        };
        c.OnConnect = [&side](TUDPP2PSocket &s) {
            side.Events << QStringLiteral("connect %1").arg(s.ConnectionMode());
        };
        c.OnCannot = [&side](TUDPP2PSocket &) {
            side.Events << "cannot";
        };
        c.OnDisconnect = [&side](TUDPP2PSocket &) {
            side.Events << "disconnect";
        };
        c.OnData = [&side](const platform::ThostAbout &, const QByteArray &data) {
            side.Data << data;
        };
    }

    bool BothSee(const QString &event, int timeoutMs = 5000)
    {
        // Events are never cleared, so this looks at the whole history: an event that came before
        // the call counts too.
        return WaitUntil([&] { return caller.Events.contains(event) && callee.Events.contains(event); }, timeoutMs);
    }

    // Data both ways, each side's frames in order.
    void ExchangeData()
    {
        caller.Channel.SendData("to callee 1");
        caller.Channel.SendData("to callee 2");
        callee.Channel.SendData("to caller");
        ASSERT_TRUE(WaitUntil([&] { return caller.Data.size() == 1 && callee.Data.size() == 2; }));
        EXPECT_EQ(callee.Data, (QList<QByteArray>{"to callee 1", "to callee 2"}));
        EXPECT_EQ(caller.Data, QList<QByteArray>{"to caller"});
    }

    // Declared before the two sides and so destroyed after them: the router is still there while
    // the channels close.
    testserver::UdpRouter router{RouterAddress};
    Side caller, callee;
};

TEST_F(UDPP2PLoopbackTest, DirectToTheAnnouncedAddresses)
{
    caller.Channel.UseDataSync = true;
    caller.Channel.SetActive(true);
    ASSERT_TRUE(BothSee("connect 0"));
    // The caller offers with 1001 and the callee answers 2001. The caller's probe datagram 1003 is
    // answered by 2003, and command 1002 then tells the callee that the direct path works.
    EXPECT_EQ(caller.Sent.join(' ').toStdString(), "1001 1002");
    EXPECT_EQ(callee.Sent.join(' ').toStdString(), "2001");
    EXPECT_TRUE(callee.Channel.UseDataSync) << "the offer carries the flag";
    EXPECT_EQ(caller.Channel.SrcPort, 8520);
    ExchangeData();

    caller.Channel.SetActive(false);
    ASSERT_TRUE(BothSee("disconnect"));
    // 1013 is the initiator's stop command; the callee reports its disconnect because this command
    // reached it.
    EXPECT_EQ(caller.Sent.last(), "1013");
    EXPECT_FALSE(callee.Channel.Connected());
}

TEST_F(UDPP2PLoopbackTest, ThroughThePublicEndpointsWhenTheAnnouncedOnesAreClosed)
{
    // Only the announced address changes. BindAddress stays, so each channel still listens on its
    // own address while probes of the announced one reach nobody.
    caller.Channel.SrcAddress = ClosedAddress;
    callee.Channel.SrcAddress = ClosedAddress;
    caller.Channel.SetActive(true);
    ASSERT_TRUE(BothSee("connect 1"));
    // The answerer's probe of the caller's public endpoint gets through.
    EXPECT_EQ(caller.Sent.join(' ').toStdString(), "1001 1004 1006");
    // 2005 makes the caller ask the router, and 1006 passes the public endpoint it learned to the
    // callee. The callee probes that endpoint and confirms with 2009, which gives mode 1.
    EXPECT_EQ(callee.Sent.join(' ').toStdString(), "2001 2005 2009");
    ExchangeData();
}

TEST_F(UDPP2PLoopbackTest, ThroughTheRouterWhenNoProbeGetsThrough)
{
    router.SetStandInEndpoints(true);
    caller.Channel.SrcAddress = ClosedAddress;
    callee.Channel.SrcAddress = ClosedAddress;
    // Data sync makes the receiver acknowledge each frame, so the three frames of ExchangeData
    // pass the router as at least six datagrams.
    caller.Channel.UseDataSync = true;
    caller.Channel.SetActive(true);
    ASSERT_TRUE(BothSee("connect 2"));
    EXPECT_EQ(caller.Sent.join(' ').toStdString(), "1001 1004 1006 1011");
    ExchangeData();
    // The last acknowledgements may still be on their way when the frames have arrived.
    EXPECT_TRUE(WaitUntil([&] { return router.Forwarded() >= 6; }))
        << router.Forwarded() << " forwarded of three frames and their acknowledgements";
    EXPECT_TRUE(WaitUntil([&] { return router.KeepAlives() >= 2; }));
    EXPECT_TRUE(caller.Events.filter("error").isEmpty()) << caller.Events.join('\n').toStdString();
}

TEST_F(UDPP2PLoopbackTest, AnAnswererWithoutAPortEndsTheCall)
{
    callee.Channel.SrcPort = 65520; // no port left to try
    caller.Channel.SetActive(true);
    ASSERT_TRUE(BothSee("cannot"));
    // The answerer still replies with 2001 although it has no port. That reply is what lets the
    // caller end at once instead of waiting for a path.
    EXPECT_EQ(callee.Sent.join(' ').toStdString(), "2001");
    EXPECT_TRUE(caller.Channel.SettingUp() == false && caller.Channel.Connected() == false);
}

TEST_F(UDPP2PLoopbackTest, AnInitiatorWithoutAPortReportsItAtOnce)
{
    caller.Channel.SrcPort = 65520;
    caller.Channel.SetActive(true);
    // Checked without serving the event loop: the port search and its failure both happen inside
    // SetActive.
    EXPECT_EQ(caller.Events.last(), "cannot");
    EXPECT_EQ(caller.Events.filter("error").size(), 1) << "one report for the whole search";
    EXPECT_TRUE(caller.Sent.isEmpty()) << "nothing is offered";
}

TEST_F(UDPP2PLoopbackTest, NoRouterAnswerEndsInCannotOnBothSides)
{
    router.SetAnswering(false);
    caller.Channel.SrcAddress = ClosedAddress;
    callee.Channel.SrcAddress = ClosedAddress;
    caller.Channel.SetActive(true);
    ASSERT_TRUE(BothSee("cannot"));
    // After 2005 the caller asks the router in vain and hands the task over with 1008. The callee
    // gets no answer either and says so with 2007, and 1012 closes the attempt.
    EXPECT_EQ(caller.Sent.join(' ').toStdString(), "1001 1004 1008 1012");
    EXPECT_EQ(callee.Sent.join(' ').toStdString(), "2001 2005 2007");
    // Serving the loop gives a leftover timer time to fire. The event lists must then hold exactly
    // one "cannot", so a second report or an error line would fail the test.
    Serve(400);
    EXPECT_EQ(caller.Events.join(' ').toStdString(), "cannot") << "no timer runs on";
    EXPECT_EQ(callee.Events.join(' ').toStdString(), "cannot");
}

TEST_F(UDPP2PLoopbackTest, StoppingDuringSetUpCancelsBothSides)
{
    caller.Channel.SrcAddress = ClosedAddress;
    callee.Channel.SrcAddress = ClosedAddress;
    caller.Channel.SetActive(true);
    ASSERT_TRUE(WaitUntil([&] { return caller.Sent.contains("1004"); }));
    caller.Channel.SetActive(false);
    EXPECT_EQ(caller.Sent.last(), "1013");
    EXPECT_FALSE(caller.Channel.SettingUp());
    // The callee was never connected, so the stop reaches it as "cannot" and not as "disconnect".
    ASSERT_TRUE(WaitUntil([&] { return callee.Events.contains("cannot"); }));
    // Taken only after the callee has given up, since commands sent until then are legitimate;
    // anything later comes from a timer that still runs.
    const QStringList sentSoFar = caller.Sent + callee.Sent;
    Serve(500);
    EXPECT_EQ(caller.Sent + callee.Sent, sentSoFar) << "no timer of either side runs on";
    EXPECT_FALSE(caller.Channel.Connected() || callee.Channel.Connected());
}

TEST_F(UDPP2PLoopbackTest, WithThePollingThreadOnlyDataArrivesOffTheOwnersThread)
{
    caller.Channel.UseThread = true;
    callee.Channel.UseThread = true;
    caller.Channel.UseDataSync = true;
    const auto ownerThread = std::this_thread::get_id();
    std::atomic<int> offOwner{0};
    std::atomic<int> frames{0};
    // Replaces the handler from Prepare before the path is opened. It runs on the polling thread,
    // so it touches only atomics and not the lists of Side. offOwner is raised before frames, so
    // once frames reads 50 the other count is complete.
    callee.Channel.OnData = [&](const platform::ThostAbout &, const QByteArray &) {
        offOwner += std::this_thread::get_id() != ownerThread;
        ++frames;
    };
    callee.Channel.OnConnect = [&](TUDPP2PSocket &) {
        EXPECT_EQ(std::this_thread::get_id(), ownerThread);
        // This handler replaces the one that records events, so it has to add the text BothSee
        // waits for.
        callee.Events << "connect 0";
    };
    caller.Channel.SetActive(true);
    ASSERT_TRUE(BothSee("connect 0"));
    for (int i = 0; i < 50; ++i)
        caller.Channel.SendData(QByteArray(100, char(i)));
    // The count can be exact because data sync is on: lost frames are resent and repeated ones are
    // not delivered again.
    ASSERT_TRUE(WaitUntil([&] { return frames == 50; }));
    EXPECT_EQ(offOwner, 50);
    // Closing while the other side keeps sending.
    for (int i = 0; i < 20; ++i)
        callee.Channel.SendData("busy");
    caller.Channel.SetActive(false);
    EXPECT_FALSE(caller.Channel.Connected());
}

} // namespace
