// The local servers of direct transfers: opened once on request, a taken port answered with 0,
// connections handed over by exact peer address and port, and strangers' connections closed
// when nobody claims them.
#include "client/LocalListeners.h"
#include "PeerRoutingFixture.h"
#include "core/LogThread.h"
#include "fakes/LoopbackAddress.h"

#include <QTcpSocket>

namespace {

const QHostAddress Listening(orlin::test::Loopback(112));
const QHostAddress Peer(orlin::test::Loopback(111));

// A peer's connection from its own loopback address; its local port is the peer port.
std::unique_ptr<QTcpSocket> ConnectPeer(quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(Peer);
    socket->connectToHost(Listening, port);
    return socket->waitForConnected(3000) ? std::move(socket) : nullptr;
}

class LocalListenersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        listeners.SetBindAddress(Listening);
        listeners.SetClock([this] { return now; });
    }
    std::unique_ptr<QTcpSocket> Accepted()
    {
        auto peer = ConnectPeer(listeners.Activate(TLocalListeners::TransferFile));
        const int before = listeners.Unclaimed(TLocalListeners::TransferFile);
        EXPECT_TRUE(spinUntil([&] { return listeners.Unclaimed(TLocalListeners::TransferFile) > before; }, 3000));
        return peer;
    }

    qint64 now = 1000;
    // Ports the system picks: the program's own may be held by a messenger running beside.
    TLocalListeners listeners{QStringLiteral("TFrm_Main_Orlin"), {0, 0}};
};

TEST_F(LocalListenersTest, OpenedOnceOnRequestAndATakenPortAnswersNothing)
{
    // The program's own ports unless its composition names others.
    EXPECT_EQ(TMainWindowEnvironment().PeerServerPorts.TransferFile, 6990);
    EXPECT_EQ(TMainWindowEnvironment().PeerServerPorts.AudioChat, 6991);

    EXPECT_FALSE(listeners.IsActive(TLocalListeners::TransferFile));
    const quint16 file = listeners.Activate(TLocalListeners::TransferFile);
    ASSERT_NE(file, 0);
    EXPECT_EQ(listeners.Activate(TLocalListeners::TransferFile), file);
    EXPECT_FALSE(listeners.IsActive(TLocalListeners::AudioChat));
    const quint16 audio = listeners.Activate(TLocalListeners::AudioChat);
    ASSERT_NE(audio, 0);
    EXPECT_NE(audio, file);

    // The port is held once: a second owner cannot have it, and says so in the log.
    TLocalListeners other(QStringLiteral("TFrm_Main_Orlin"), {file, audio});
    other.SetBindAddress(Listening);
    EXPECT_EQ(other.Activate(TLocalListeners::TransferFile), 0);
    EXPECT_FALSE(other.IsActive(TLocalListeners::TransferFile));
    EXPECT_EQ(other.Activate(TLocalListeners::AudioChat), 0);
}

TEST_F(LocalListenersTest, AConnectionIsHandedOverByExactAddressAndPortOnce)
{
    ASSERT_NE(listeners.Activate(TLocalListeners::TransferFile), 0);
    EXPECT_EQ(listeners.Take(TLocalListeners::TransferFile, Peer.toString(), 1), nullptr); // none yet
    auto peer = Accepted();
    ASSERT_NE(peer, nullptr);
    const quint16 port = peer->localPort();
    // A text test would take "127.A.B.1110" for the peer's "127.A.B.111".
    EXPECT_EQ(listeners.Take(TLocalListeners::TransferFile, Peer.toString() + QLatin1Char('0'), port), nullptr);
    EXPECT_EQ(listeners.Take(TLocalListeners::TransferFile, Peer.toString(), quint16(port + 1)), nullptr);
    EXPECT_EQ(listeners.Take(TLocalListeners::AudioChat, Peer.toString(), port), nullptr);
    std::unique_ptr<QTcpSocket> taken(
        listeners.Take(TLocalListeners::TransferFile, QStringLiteral("10.0.0.2\r\n") + Peer.toString(), port));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->parent(), nullptr);
    EXPECT_EQ(listeners.Take(TLocalListeners::TransferFile, Peer.toString(), port), nullptr);
    // Handed over: the clock no longer closes it.
    now += TLocalListeners::ClaimTimeoutMs * 2;
    listeners.CloseUnclaimed();
    EXPECT_EQ(taken->state(), QAbstractSocket::ConnectedState);
}

TEST_F(LocalListenersTest, AConnectionNobodyClaimsIsClosedAfterAMinute)
{
    ASSERT_NE(listeners.Activate(TLocalListeners::TransferFile), 0);
    auto stranger = Accepted();
    ASSERT_NE(stranger, nullptr);
    now += TLocalListeners::ClaimTimeoutMs - 1;
    listeners.CloseUnclaimed();
    EXPECT_EQ(listeners.Unclaimed(TLocalListeners::TransferFile), 1);
    now += 1;
    listeners.CloseUnclaimed();
    EXPECT_EQ(listeners.Unclaimed(TLocalListeners::TransferFile), 0);
    EXPECT_TRUE(spinUntil([&] { return stranger->state() == QAbstractSocket::UnconnectedState; }, 3000));
}

class AcceptedConnectionSteps : public PeerRoutingFixture
{
protected:
    AcceptedConnectionSteps()
        : PeerRoutingFixture(orlin::test::Loopback(113))
    {}
};

TEST_F(AcceptedConnectionSteps, ThePeersConnectStartsTheTransferOverTheAcceptedConnection)
{
    window->LocalListeners()->SetBindAddress(QHostAddress(address));
    const quint16 listening = window->ActiveInIdTCPServer_TransferFile();
    ASSERT_NE(listening, 0);
    QWidget *receiving = transfer.Windows.Make("TFrm_RecvFile");
    transfer.RecvBySession["S"] = receiving;
    QTcpSocket peer;
    peer.bind(QHostAddress(orlin::test::Loopback(114)));
    peer.connectToHost(QHostAddress(address), listening);
    ASSERT_TRUE(peer.waitForConnected(3000));
    ASSERT_TRUE(spinUntil([&] { return window->LocalListeners()->Unclaimed(TLocalListeners::TransferFile) == 1; }));
    const QByteArray port = QByteArray::number(peer.localPort());
    const QByteArray peerAddress = orlin::test::Loopback(114).toLatin1();
    window->ReceiveCSP("0", "org.lee", "org.kim", "3", "", "S", peerAddress, port, "");
    EXPECT_EQ(WindowCalls(), QStringList{"StartAsServer TFrm_RecvFile#1"});
    EXPECT_EQ(NewLines(1), QByteArrayList{"CSP 1 org.kim org.lee 3  S " + peerAddress + " " + port + " 1\r\n"});
    EXPECT_EQ(window->LocalListeners()->Unclaimed(TLocalListeners::TransferFile), 0);
}

} // namespace
