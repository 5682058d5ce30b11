// The datagram socket: the raw port convention seen from a plain socket, the receive limit, the
// error texts and the polling thread.

#include "platform/UdpSocket.h"

#include "fakes/EventLoopWait.h"
#include "fakes/LoopbackAddress.h"

#include <QNetworkDatagram>
#include <QtEndian>
#include <QUdpSocket>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using platform::ThostAbout;
using platform::TNullUDPSocket;

namespace {

// Two separate loopback addresses, one for each side, so the sender address that a test checks
// can't be mistaken for the receiver's own.
const QString Own = orlin::test::Loopback(41);
const QString Plain = orlin::test::Loopback(42);

// Pairs the socket under test with an ordinary QUdpSocket, which speaks in normal port numbers and
// so shows what really goes over the wire. SetUp leaves the tested socket closed: each case sets
// Port, PacketSize or ThreadEvent first and then calls Open itself.
struct UdpSocketTest : ::testing::Test
{
    void SetUp() override
    {
        socket.BindAddress = Own;
        // Each error becomes one "code text" entry, such as "10048 Address already in use", so a
        // test can compare the whole list and notice an extra report as well as a missing one.
        socket.OnError = [this](const QString &text, int code) {
            errors << QStringLiteral("%1 %2").arg(code).arg(text);
        };
        // Port 0 lets the system pick a free port; the tests read it back through localPort().
        ASSERT_TRUE(plain.bind(QHostAddress(Plain), 0));
    }

    TNullUDPSocket socket;
    QUdpSocket plain;
    QStringList errors;
};

TEST_F(UdpSocketTest, PortValuesAreTheSwappedPortNumbers)
{
    // 8520 is 0x2148; with its two bytes swapped it is 0x4821, or 18465, the port the plain socket
    // has to send to. BoundPort gives back the raw form, 8520.
    socket.Port = 8520;
    ASSERT_TRUE(socket.Open());
    EXPECT_EQ(socket.BoundPort(), 8520);

    QByteArray received;
    ThostAbout about;
    socket.OnReceive = [&](TNullUDPSocket &s) {
        received = s.ReceiveText(about);
    };
    plain.writeDatagram("ping", QHostAddress(Own), 18465);
    ASSERT_TRUE(WaitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, "ping");
    EXPECT_EQ(about.Location, Plain);
    EXPECT_EQ(about.IPText, Plain);
    EXPECT_EQ(about.IP, qToBigEndian(orlin::test::LoopbackIPv4(42))); // first octet lowest
    EXPECT_EQ(about.Name, QStringLiteral("NO REVERSE DNS!"));
    EXPECT_EQ(about.Port, platform::PortNumberToRaw(plain.localPort()));

    // Sending to a raw value reaches the swapped port number.
    EXPECT_EQ(socket.SendText(Plain, platform::PortNumberToRaw(plain.localPort()), "pong"), 4);
    // The raw value passed to SendText is swapped back on the way out, so the reply arrives only
    // if both conversions agree. Its source port is 18465 because it leaves through the bound
    // socket.
    ASSERT_TRUE(WaitUntil([&] { return plain.hasPendingDatagrams(); }));
    const QNetworkDatagram datagram = plain.receiveDatagram();
    EXPECT_EQ(datagram.data(), "pong");
    EXPECT_EQ(datagram.senderPort(), 18465);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// With PacketSize 64 the longest datagram taken is 63 bytes. One of exactly 64 is already refused,
// just like one of 1000: ReceiveText returns nothing, Location becomes "error receiving" and error
// 10040 is reported.
TEST_F(UdpSocketTest, TakesAtMostPacketSizeMinusOneBytes)
{
    socket.PacketSize = 64;
    ASSERT_TRUE(socket.Open());
    QList<QByteArray> received;
    QStringList locations;
    socket.OnReceive = [&](TNullUDPSocket &s) {
        ThostAbout about;
        received << s.ReceiveText(about);
        locations << about.Location;
    };
    // BoundPort is a raw value, so it must be turned into a normal number before Qt can send to
    // it.
    const quint16 port = platform::RawPortToNumber(socket.BoundPort());
    plain.writeDatagram(QByteArray(63, 'a'), QHostAddress(Own), port);
    plain.writeDatagram(QByteArray(64, 'b'), QHostAddress(Own), port);
    plain.writeDatagram(QByteArray(1000, 'c'), QHostAddress(Own), port);
    // The handler counts refused datagrams too, so three entries mean that both failures have been
    // seen and that a refused datagram doesn't block the next one.
    ASSERT_TRUE(WaitUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received, (QList<QByteArray>{QByteArray(63, 'a'), QByteArray(), QByteArray()}));
    EXPECT_EQ(locations, (QStringList{Plain, "error receiving", "error receiving"}));
    EXPECT_EQ(errors, (QStringList{"10040 Message too long", "10040 Message too long"}));
}

// The address has to change to Plain as well as the port: the same port on Own would be a
// different endpoint and would not collide.
TEST_F(UdpSocketTest, BindingAPortInUseFails)
{
    socket.Port = platform::PortNumberToRaw(plain.localPort());
    socket.BindAddress = Plain;
    EXPECT_FALSE(socket.Open());
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_EQ(errors, QStringList{"10048 Address already in use"});
}

TEST(UdpSocketErrors, TextsOfTheErrorPath)
{
    struct Case
    {
        int Code;
        QString Message;
        QString Text;
    };
    // An empty Message gives the standard text for the code, and a code outside the table gives
    // "Not a WinSock error". A message from SelectErrorMessage is combined with the standard text,
    // while any other message is passed on unchanged.
    const Case cases[] = {
        {10004, {}, "Interrupted system call"},
        {11004, {}, "No Data"},
        {10054, {}, "Connection reset by peer"},
        {10092, {}, "WinSock DLL cannot support this application"},
        {11002, {}, "Non-authoritative host not found"},
        {5, {}, "Not a WinSock error"},
        {10040, TNullUDPSocket::SelectErrorMessage(TNullUDPSocket::SelectEvent::Read),
         "Message too long (Error while receiving.)."},
        {10035, TNullUDPSocket::SelectErrorMessage(TNullUDPSocket::SelectEvent::Other),
         "Operation would block (Undefined error.)."},
        {10048, "as it stands", "as it stands"},
    };
    TNullUDPSocket socket;
    QString text;
    int code = 0;
    socket.OnError = [&](const QString &t, int c) {
        text = t, code = c;
    };
    for (const Case &c : cases) {
        socket.ReportError(c.Code, c.Message);
        EXPECT_EQ(text, c.Text);
        EXPECT_EQ(code, c.Code);
    }
    // Known errno values are mapped to WinSock codes; EIO has no mapping here and comes back as it
    // is.
    EXPECT_EQ(platform::SocketErrorFromErrno(EADDRINUSE), 10048);
    EXPECT_EQ(platform::SocketErrorFromErrno(EAGAIN), 10035);
    EXPECT_EQ(platform::SocketErrorFromErrno(EIO), EIO);
}

TEST_F(UdpSocketTest, ResolvesNamesAndDottedAddresses)
{
    ThostAbout about;
    about.Location = QStringLiteral("localhost");
    socket.ResolveHost(about);
    EXPECT_EQ(about.Name, QStringLiteral("localhost"));
    EXPECT_EQ(about.IPText, QStringLiteral("127.0.0.1"));
    // Clearing the record keeps the localhost results from showing up in the next lookup's checks.
    about = {};
    about.Location = QStringLiteral("no-such-host.invalid");
    socket.ResolveHost(about);
    // A failed lookup overwrites the requested name in Location with "error" and leaves the other
    // fields empty, so a caller that needs the name must keep its own copy.
    EXPECT_EQ(about.Location, QStringLiteral("error"));
    EXPECT_TRUE(about.IPText.isEmpty() && about.Name.isEmpty() && about.IP == 0);
    // A reverse lookup that finds nothing says so.
    socket.ReverseDNS = true;
    about = {};
    about.Location = orlin::test::Loopback(42);
    socket.ResolveHost(about);
    EXPECT_EQ(about.Name, QStringLiteral("reverse dns lookup error"));
    socket.ReverseDNS = false;
    // SetLocation resolves at once, as the filled Host() shows. With ReverseDNS off again, Name
    // holds the fixed text instead of a lookup result.
    socket.SetLocation(QStringLiteral("10.1.2.3"));
    EXPECT_EQ(socket.Location(), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(socket.Host().Name, QStringLiteral("NO REVERSE DNS!"));
}

TEST_F(UdpSocketTest, ThePollingThreadReportsArrivalsAndStopsCleanlyUnderLoad)
{
    socket.ThreadEvent = true;
    // Both values are atomic because the handler runs on the polling thread while this thread
    // reads them. offMainThread starts true, and a single call on the main thread turns it false
    // for good.
    std::atomic<int> received{0};
    std::atomic<bool> offMainThread{true};
    const auto mainThread = std::this_thread::get_id();
    socket.OnReceive = [&](TNullUDPSocket &s) {
        ThostAbout about;
        if (!s.ReceiveText(about).isEmpty())
            ++received;
        if (std::this_thread::get_id() == mainThread)
            offMainThread = false;
    };
    // A second thread floods the socket while it is closed and reopened again and again.
    std::atomic<bool> flooding{true};
    // The sender is created inside the thread that uses it, since a QUdpSocket belongs to the
    // thread it was made in.
    std::thread flood([&] {
        QUdpSocket sender;
        while (flooding)
            sender.writeDatagram("data", QHostAddress(Own), 18465);
    });
    socket.Port = 8520;
    for (int round = 0; round < 50; ++round) {
        ASSERT_TRUE(socket.Open());
        const int before = received;
        // The result is ignored on purpose: a round that sees nothing within a second doesn't fail
        // by itself, and the total is checked after the loop. Close then runs while datagrams are
        // still coming in.
        WaitUntil([&] { return received > before; }, 1000);
        socket.Close();
    }
    // The flag must be cleared before join, or the sending loop would never end.
    flooding = false;
    flood.join();
    EXPECT_GT(received, 50);
    EXPECT_TRUE(offMainThread);
    EXPECT_FALSE(socket.IsOpen());
}

} // namespace
