// The channel against a hand-driven peer: a plain socket plays the other messenger and the
// router, signalling is fed in directly, and every datagram is checked byte by byte.

#include "transfer/UDPP2PSocket.h"

#include "fakes/EventLoopWait.h"
#include "fakes/LoopbackAddress.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <gtest/gtest.h>

using platform::PortNumberToRaw;

namespace {

const QString ChannelAddress = orlin::test::Loopback(71);
const QString PeerAddress = orlin::test::Loopback(72);

// fromHex skips characters that are not hex digits, so the blanks in the test strings only
// separate fields.
QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

struct UDPP2PWireTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(peer.bind(QHostAddress(PeerAddress), 0));
        // Port 0 lets the system choose a free port, so the number is known only after bind.
        peerRaw = PortNumberToRaw(peer.localPort());
        channel.BindAddress = ChannelAddress;
        channel.SrcAddress = ChannelAddress;
        channel.RouterAddress = PeerAddress;
        // The same socket is partner and router, so Next sees the datagrams meant for either.
        channel.RouterPort = peerRaw;
        channel.SetTiming({200, 20, 5, 100});
        channel.OnSendCommand = [this](TUDPP2PSocket &, const QString &c, const QString &d) {
            // Command and data are joined by a blank, so a command without data is recorded with a
            // trailing one, as in "2011 ".
            sent << c + ' ' + d;
        };
        channel.OnData = [this](const platform::ThostAbout &, const QByteArray &data) {
            received << data;
        };
        channel.OnDisconnect = [this](TUDPP2PSocket &) {
            events << "disconnect";
        };
        channel.OnConnect = [this](TUDPP2PSocket &) {
            events << "connect";
        };
        channel.SetErrorHandler([](const QString &, int) {});
    }

    // The channel answers an offer from the plain socket and is connected in mode 0.
    void ConnectAsAnswerer(bool dataSync)
    {
        // The offer holds address, raw port and data sync flag, separated by tabs; -1 switches
        // data sync on and 0 leaves it off.
        channel.ReceiveCommand("1001", PeerAddress + '\t' + QString::number(peerRaw) + (dataSync ? "\t-1" : "\t0"));
        ASSERT_EQ(sent.size(), 1);
        // Taking the answer out leaves sent empty, so a test can later compare the whole list with
        // what it caused itself.
        const QStringList answer = sent.takeFirst().split(' ');
        ASSERT_EQ(answer[0], "2001");
        ASSERT_EQ(answer[1].split('\t')[0], ChannelAddress);
        // The port comes from the answer because the channel announces the one it really bound;
        // ToChannel needs it before the probe below.
        channelPort = platform::RawPortToNumber(quint16(answer[1].split('\t')[1].toInt()));
        ASSERT_EQ(channelPort, platform::RawPortToNumber(channel.SrcPort));
        ToChannel("1003");
        EXPECT_EQ(Next(), "2003");
        channel.ReceiveCommand("1002", QString());
        ASSERT_TRUE(channel.Connected());
        ASSERT_EQ(channel.ConnectionMode(), 0);
    }

    void ToChannel(const QByteArray &datagram, QUdpSocket *from = nullptr)
    {
        (from ? from : &peer)->writeDatagram(datagram, QHostAddress(ChannelAddress), channelPort);
    }

    // The next datagram the plain socket gets; empty after a while without one.
    QByteArray Next(int timeoutMs = 2000)
    {
        if (!WaitUntil([&] { return peer.hasPendingDatagrams(); }, timeoutMs))
            return {};
        return peer.receiveDatagram().data();
    }

    // Returns after 100 ms of silence. With data sync on, an unacknowledged frame keeps being
    // resent, so acknowledge it before draining.
    void Drain()
    {
        while (!Next(100).isEmpty()) {
        }
    }

    TUDPP2PSocket channel;
    QUdpSocket peer;
    quint16 peerRaw = 0;
    quint16 channelPort = 0;
    QStringList sent, events;
    QList<QByteArray> received;
};

TEST_F(UDPP2PWireTest, DataFramesCarrySequenceAndLength)
{
    ConnectAsAnswerer(false);
    channel.SendData(QByteArray(110, 'x'));
    // The frame is the ASCII tag "3002", the sequence number 1 and the length 0x006E = 110, both
    // high byte first, then the data.
    EXPECT_EQ(Next().toHex(), (hex("33303032 0001 006E") + QByteArray(110, 'x')).toHex());
    // Sequence numbers run up to 9999 and start again at 1.
    for (int i = 2; i <= 9998; ++i)
        channel.SendData("f");
    // Without data sync nothing waits for an acknowledgement. Frames lost to a full socket buffer
    // do no harm here, since the sender does the counting and "last" is number 0x270F = 9999
    // either way.
    Drain();
    channel.SendData("last");
    EXPECT_EQ(Next(), hex("33303032 270F 0004") + "last");
    channel.SendData("again");
    EXPECT_EQ(Next(), hex("33303032 0001 0005") + "again");
}

TEST_F(UDPP2PWireTest, ReceivedFramesAreCheckedAcknowledgedAndDeliveredOnce)
{
    ConnectAsAnswerer(true);
    struct Case
    {
        const char *What;
        QByteArray Datagram;
        QList<QByteArray> Delivered;
        bool Acknowledged;
    };
    // The cases run in order on one connection, and the second needs the first. A repeated frame
    // is acknowledged again, because the first acknowledgement may have been lost, but not
    // delivered again. A length of 2 cuts "defg" to "de", while a length of 9 with five bytes of
    // data rejects the frame.
    const Case cases[] = {
        {"a frame", "3002" + hex("0005 0003") + "abc", {"abc"}, true},
        {"the same frame again", "3002" + hex("0005 0003") + "abc", {}, true},
        {"only the announced length", "3002" + hex("0006 0002") + "defg", {"de"}, true},
        {"a length beyond the data", "3002" + hex("0007 0009") + "short", {}, false},
        {"sequence 0", "3002" + hex("0000 0001") + "z", {}, false},
        {"no header", "3002" + hex("0008"), {}, false},
        {"a keep-alive", "3004", {}, false},
        {"a relayed frame", "3003" + hex("0009 0001") + "r", {"r"}, true},
    };
    for (const Case &c : cases) {
        received.clear();
        ToChannel(c.Datagram);
        // Waiting for the reply also serves the loop in which the channel handles the datagram, so
        // received may be checked only afterwards.
        const QByteArray reply = Next(c.Acknowledged ? 2000 : 150);
        EXPECT_EQ(reply, c.Acknowledged ? QByteArray("3005") : QByteArray()) << c.What;
        EXPECT_EQ(received, c.Delivered) << c.What;
    }
}

TEST_F(UDPP2PWireTest, FramesWaitForTheAcknowledgementOfTheOneBefore)
{
    ConnectAsAnswerer(true);
    channel.SendData("one");
    channel.SendData("two");
    const QByteArray first = "3002" + hex("0001 0003") + "one";
    EXPECT_EQ(Next(), first);
    EXPECT_EQ(Next(), first) << "resent until acknowledged";
    ToChannel("3005");
    QByteArray next;
    // Copies of the first frame resent before the acknowledgement arrived may still be queued, so
    // they are skipped. "3005" carries no sequence number and so answers whichever frame is
    // outstanding.
    while ((next = Next()) == first) {
    }
    EXPECT_EQ(next, "3002" + hex("0002 0003") + "two");
    ToChannel("3005");
    Drain();
    EXPECT_TRUE(channel.Connected());
}

TEST_F(UDPP2PWireTest, AFrameNeverAcknowledgedEndsThePath)
{
    ConnectAsAnswerer(true);
    channel.SendData("lost");
    // The wait does not read from the peer socket, so the first send and its repeats stay queued
    // for the count below.
    ASSERT_TRUE(WaitUntil([&] { return !channel.Connected(); }));
    EXPECT_EQ(events, (QStringList{"connect", "disconnect"}));
    EXPECT_EQ(sent, QStringList{"2011 "});
    int frames = 0;
    while (!Next(100).isEmpty())
        ++frames;
    EXPECT_EQ(frames, 6) << "one send and five resends, then nothing more";
}

TEST_F(UDPP2PWireTest, AThirdSocketIsNotHeardOnceConnected)
{
    ConnectAsAnswerer(true);
    QUdpSocket third;
    ASSERT_TRUE(third.bind(QHostAddress(orlin::test::Loopback(73)), 0));
    // The three datagrams would each have an effect if the sender were not checked: a valid data
    // frame, a probe that is normally answered with 2003, and a well-formed router answer.
    ToChannel("3002" + hex("0001 0001") + "x", &third);
    ToChannel("1003", &third);
    ToChannel("3001" + hex("0a000001 2148"), &third);
    Serve(200);
    EXPECT_FALSE(third.hasPendingDatagrams()) << "no acknowledgement and no probe reply";
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(sent.isEmpty());
    channel.SendData("still yours");
    // The path still belongs to the peer, and this is its first data frame: sequence 1, length
    // 0x000B = 11.
    EXPECT_EQ(Next(), "3002" + hex("0001 000B") + "still yours");
}

TEST_F(UDPP2PWireTest, RouterAnswerAndRelayedFrames)
{
    channel.UseDataSync = true;
    ConnectAsAnswerer(true);
    // Closing and taking a second offer brings the channel back into set-up, where it will ask the
    // router.
    channel.SetActive(false);
    sent.clear();
    channel.ReceiveCommand("1001", PeerAddress + '\t' + QString::number(peerRaw) + "\t-1");
    // The new offer may have bound another port, so the target of ToChannel is read again.
    channelPort = platform::RawPortToNumber(channel.SrcPort);
    sent.clear();
    // No path by the announced addresses: the answerer asks the router.
    channel.ReceiveCommand("1008", QString());
    EXPECT_EQ(Next(), "3001");
    ToChannel("3001" + hex("c0a801 02 21")); // 5 bytes: not an answer
    ToChannel("3001" + hex("c0a80102 2148"));
    ASSERT_TRUE(WaitUntil([&] { return !sent.isEmpty(); }));
    EXPECT_EQ(sent, QStringList{"2006 192.168.1.2\t8520"});
    // The initiator's public endpoint, then relay mode: frames go to the router.
    channel.ReceiveCommand("1006", "127.0.0.74\t8520\t");
    EXPECT_EQ(channel.ConnectionMode(), 0);
    channel.ReceiveCommand("1011", QString());
    ASSERT_EQ(channel.ConnectionMode(), 2);
    Drain();
    channel.SendData("hi");
    EXPECT_EQ(Next(), "3003" + hex("7f00004a 2148 0001 0002") + "hi");
    // "3006" acknowledges "hi"; without it a resend of that frame could be read below in place of
    // the channel's own acknowledgement.
    ToChannel("3006");
    ToChannel("3003" + hex("0001 0002") + "yo");
    // In relay mode the acknowledgement carries the partner's endpoint too, unlike the bare "3005"
    // of a direct path.
    EXPECT_EQ(Next(), "3006" + hex("7f00004a 2148"));
    EXPECT_EQ(received, QList<QByteArray>{"yo"});
}

TEST(UDPP2PBytes, PayloadHelpers)
{
    EXPECT_EQ(TUDPP2PSocket::AddressBytes("192.168.0.10"), hex("c0a8000a"));
    // A part that is not a number and a part that is absent both become 0, so the result always
    // has four bytes here.
    EXPECT_EQ(TUDPP2PSocket::AddressBytes("1.x.3"), hex("01000300"));
    EXPECT_EQ(TUDPP2PSocket::WordBytes(8520), hex("2148"));
}

} // namespace
