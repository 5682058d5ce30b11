// The router of the UDP call paths against bytes written out by hand.

#include "testserver/UdpRouter.h"

#include "fakes/EventLoopWait.h"
#include "fakes/LoopbackAddress.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

// Drives a router on one loopback address with two plain UDP sockets on two others, and compares
// its answers with bytes spelled out by hand. A request leaves through ToRouter and the reply is
// picked up with NextDatagram, so sending and reading alternate. One test covers the observed
// endpoint and forwarding, the other the substitute endpoints handed out in its place.
const QString RouterAddress = orlin::test::Loopback(90);

// The four address bytes of this process's loopback address <host>, as the wire carries them.
QByteArray AddressBytes(int host)
{
    const quint32 ip = orlin::test::LoopbackIPv4(host);
    const char bytes[4] = {char(ip >> 24), char(ip >> 16), char(ip >> 8), char(ip)};
    return QByteArray(bytes, 4);
}

QByteArray NextDatagram(QUdpSocket &socket)
{
    // A timeout gives an empty array, so a lost reply fails the caller's comparison instead of
    // blocking the run.
    if (!WaitUntil([&] { return socket.hasPendingDatagrams(); }, 2000))
        return {};
    return socket.receiveDatagram().data();
}

struct UdpRouterTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(router.Listen()) << router.Error().toStdString();
        // 18465 is 0x4821 and travels low byte first, as 21 48; read high byte first, that is
        // 8520.
        ASSERT_TRUE(a.bind(QHostAddress(orlin::test::Loopback(91)), 18465)); // port value 8520
        ASSERT_TRUE(b.bind(QHostAddress(orlin::test::Loopback(92)), 18721)); // port value 8521
    }

    void ToRouter(QUdpSocket &from, const QByteArray &datagram)
    {
        from.writeDatagram(datagram, QHostAddress(RouterAddress), 18977);
    }

    testserver::UdpRouter router{RouterAddress};
    QUdpSocket a, b;
};

TEST_F(UdpRouterTest, AnswersWithTheObservedEndpointAndForwards)
{
    ToRouter(a, "3001");
    EXPECT_EQ(NextDatagram(a).toHex(' '), ("3001" + AddressBytes(91) + QByteArray::fromHex("2148")).toHex(' '));

    // The six endpoint bytes after the code choose the receiver and are cut out, so b gets only
    // the code and the payload.
    ToRouter(a, "3003" + AddressBytes(92) + QByteArray::fromHex("2149 0001 0002") + "hi");
    EXPECT_EQ(NextDatagram(b), "3003" + QByteArray::fromHex("0001 0002") + "hi");
    ToRouter(b, "3006" + AddressBytes(91) + QByteArray::fromHex("2148"));
    EXPECT_EQ(NextDatagram(a), "3006");
    ToRouter(a, "3004");
    // A 3004 gets no reply to read, so the counter is polled. It must not count as forwarded,
    // which leaves 2 for the 3003 and the 3006.
    EXPECT_TRUE(WaitUntil([&] { return router.KeepAlives() == 1; }));
    EXPECT_EQ(router.Forwarded(), 2);
}

TEST_F(UdpRouterTest, StandInEndpointsMapBackToTheRealOnes)
{
    router.SetStandInEndpoints(true);
    ToRouter(b, "3001");
    const QByteArray answer = NextDatagram(b);
    ASSERT_EQ(answer.size(), 10);
    EXPECT_EQ(answer.mid(4, 4), AddressBytes(90)) << "the router's own address";
    EXPECT_NE(answer.mid(8), QByteArray::fromHex("2149"));
    ToRouter(b, "3001");
    EXPECT_EQ(NextDatagram(b), answer) << "one stand-in per requester";

    // The endpoint goes back exactly as it was given out, address and port together, and must
    // still lead to b's real socket.
    ToRouter(a, "3003" + answer.mid(4) + QByteArray::fromHex("0001 0001") + "x");
    EXPECT_EQ(NextDatagram(b), "3003" + QByteArray::fromHex("0001 0001") + "x");
}

} // namespace
