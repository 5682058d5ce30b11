// A stranger on the network while a path is set up: datagrams from a third address, or from the
// partner where only the router may speak, neither take the path nor get an answer, and the
// partner's own datagrams still make it.

#include "transfer/UDPP2PSocket.h"

#include "fakes/EventLoopWait.h"

#include "fakes/LoopbackAddress.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <gtest/gtest.h>

using platform::PortNumberToRaw;

namespace {

const QString ChannelAddress = orlin::test::Loopback(81);
const QString PartnerAddress = orlin::test::Loopback(82);
const QString RouterAddress = orlin::test::Loopback(83);
const QString StrangerAddress = orlin::test::Loopback(84);

QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

struct UDPP2PStrangerTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(partner.bind(QHostAddress(PartnerAddress), 0));
        ASSERT_TRUE(router.bind(QHostAddress(RouterAddress), 0));
        ASSERT_TRUE(stranger.bind(QHostAddress(StrangerAddress), 0));
        channel.BindAddress = ChannelAddress;
        channel.SrcAddress = ChannelAddress;
        channel.RouterAddress = RouterAddress;
        channel.RouterPort = PortNumberToRaw(router.localPort());
        channel.SetTiming({60000, 20, 5, 100}); // no handshake tick within a test
        channel.OnSendCommand = [this](TUDPP2PSocket &, const QString &c, const QString &d) {
            sent << c + ' ' + d;
        };
        channel.OnConnect = [this](TUDPP2PSocket &) {
            events << "connect";
        };
        channel.SetErrorHandler([](const QString &, int) {});
    }

    QString PartnerEndpoint() const { return PartnerAddress + '\t' + QString::number(PortNumberToRaw(partner.localPort())); }

    // The partner offers a path; the channel answers from the port it bound.
    void AnswerOffer()
    {
        channel.ReceiveCommand("1001", PartnerEndpoint() + "\t0");
        ASSERT_EQ(sent.size(), 1);
        channelPort = platform::RawPortToNumber(channel.SrcPort);
        sent.clear();
    }

    // The channel offers a path and the partner answers.
    void Offer()
    {
        channel.SetActive(true);
        ASSERT_EQ(sent.size(), 1);
        channelPort = platform::RawPortToNumber(channel.SrcPort);
        sent.clear();
        channel.ReceiveCommand("2001", PartnerEndpoint());
        ASSERT_EQ(Next(partner), "1003");
    }

    // The channel asked the router, which told it its public endpoint; the partner's public
    // endpoint is then told with command (1006 or 2006), and the channel probes it.
    void LearnPublicEndpoints(const char *askCommand, const char *command)
    {
        channel.ReceiveCommand(askCommand, QString());
        ASSERT_EQ(Next(router), "3001");
        Send(router, "3001" + hex("c0a80102 2148"));
        ASSERT_TRUE(WaitUntil([&] { return !sent.isEmpty(); }));
        sent.clear();
        channel.ReceiveCommand(command, PartnerEndpoint());
        ASSERT_FALSE(Next(partner).isEmpty());
    }

    void Send(QUdpSocket &from, const QByteArray &datagram)
    {
        from.writeDatagram(datagram, QHostAddress(ChannelAddress), channelPort);
    }

    static QByteArray Next(QUdpSocket &socket, int timeoutMs = 2000)
    {
        if (!WaitUntil([&] { return socket.hasPendingDatagrams(); }, timeoutMs))
            return {};
        return socket.receiveDatagram().data();
    }

    TUDPP2PSocket channel;
    QUdpSocket partner, router, stranger;
    quint16 channelPort = 0;
    QStringList sent, events;
};

// Each set-up datagram, sent by someone who is not where the channel waits for it, changes nothing.
TEST_F(UDPP2PStrangerTest, DatagramsFromElsewhereTakeNothing)
{
    struct Case
    {
        const char *What;
        std::function<void(UDPP2PStrangerTest &)> Prepare;
        QUdpSocket UDPP2PStrangerTest::*From;
        QByteArray Datagram;
    };
    const auto answerer = [](UDPP2PStrangerTest &t) { t.AnswerOffer(); };
    const auto initiator = [](UDPP2PStrangerTest &t) { t.Offer(); };
    const auto answererProbingPublic = [](UDPP2PStrangerTest &t) {
        t.AnswerOffer();
        t.LearnPublicEndpoints("1008", "1006");
    };
    const auto initiatorProbingPublic = [](UDPP2PStrangerTest &t) {
        t.Offer();
        t.LearnPublicEndpoints("2005", "2006");
    };
    const auto answererAskingRouter = [](UDPP2PStrangerTest &t) {
        t.AnswerOffer();
        t.channel.ReceiveCommand("1008", QString());
        ASSERT_EQ(Next(t.router), "3001");
    };
    const Case cases[] = {
        {"a probe of the announced endpoint", answerer, &UDPP2PStrangerTest::stranger, "1003"},
        {"the reply to a probe the channel never sent", answerer, &UDPP2PStrangerTest::stranger, "1005"},
        {"the reply to a public probe", answerer, &UDPP2PStrangerTest::stranger, "1007"},
        {"the reply to a public probe, sent to the prober", answererProbingPublic, &UDPP2PStrangerTest::stranger,
         "1007"},
        {"a public probe", answererProbingPublic, &UDPP2PStrangerTest::stranger, "1009"},
        {"the reply of the answerer", initiator, &UDPP2PStrangerTest::stranger, "2003"},
        {"the probe of the answerer", initiator, &UDPP2PStrangerTest::stranger, "2004"},
        {"the reply to a public probe", initiator, &UDPP2PStrangerTest::stranger, "2010"},
        {"the reply to a public probe, sent to the prober", initiatorProbingPublic, &UDPP2PStrangerTest::stranger,
         "2010"},
        {"a router answer from a stranger", answererAskingRouter, &UDPP2PStrangerTest::stranger,
         "3001" + hex("0a000001 2148")},
        {"a router answer from the partner", answererAskingRouter, &UDPP2PStrangerTest::partner,
         "3001" + hex("0a000001 2148")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        channel.SetActive(false);
        sent.clear();
        events.clear();
        c.Prepare(*this);
        ASSERT_FALSE(HasFatalFailure());
        while (Next(partner, 50).size() || Next(router, 50).size()) {
        }
        Send(this->*c.From, c.Datagram);
        Serve(150);
        EXPECT_FALSE(stranger.hasPendingDatagrams()) << "nothing goes back to the sender";
        EXPECT_FALSE(partner.hasPendingDatagrams());
        EXPECT_TRUE(sent.isEmpty()) << sent.join(',').toStdString();
        EXPECT_FALSE(channel.Connected());
        while (stranger.hasPendingDatagrams())
            stranger.receiveDatagram();
        while (partner.hasPendingDatagrams())
            partner.receiveDatagram();
    }
}

// Hole punching with a stranger in the way: the partner still gets the path, and the data.
TEST_F(UDPP2PStrangerTest, ThePartnerStillTakesThePathAfterAStranger)
{
    AnswerOffer();
    LearnPublicEndpoints("1008", "1006");
    Send(stranger, "1007");
    Send(partner, "1007");
    ASSERT_TRUE(WaitUntil([&] { return channel.Connected(); }));
    EXPECT_EQ(channel.ConnectionMode(), 1);
    EXPECT_EQ(sent, QStringList{"2009 "});
    channel.SendData("mine");
    EXPECT_EQ(Next(partner), "3002" + hex("0001 0004") + "mine");
    EXPECT_FALSE(stranger.hasPendingDatagrams());
}

} // namespace
