/*
 * Drives the client socket against a real TCP server on a loopback address, with both ends in this
 * process and served by one event loop. The fixture's callbacks append a word to a shared list for
 * each event and gather received bytes, and the tests compare that list with the expected order.
 * Nothing arrives while test code runs straight through, so each outcome has to be awaited with
 * WaitUntil before it is checked.
 */
#include "platform/Socket.h"

#include "fakes/EventLoopWait.h"
#include "fakes/LoopbackAddress.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

struct ClientSocketTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(server.listen(QHostAddress(orlin::test::Loopback(31)), 6932));
        // The accepted end is known only once the event loop has handled the new connection, so
        // tests that use it wait for it to be non-null.
        QObject::connect(&server, &QTcpServer::newConnection, [this] { peer = server.nextPendingConnection(); });
        client.setAddress(orlin::test::Loopback(31));
        client.setPort(6932);
        client.OnConnecting = [this](platform::ClientSocket &, platform::StreamSocket &) {
            events << "connecting";
        };
        client.OnConnect = [this](platform::ClientSocket &, platform::StreamSocket &) {
            events << "connect";
        };
        client.OnWrite = [this](platform::ClientSocket &, platform::StreamSocket &) {
            events << "write";
        };
        client.OnRead = [this](platform::ClientSocket &, platform::StreamSocket &s) {
            received += s.receiveText();
        };
        client.OnDisconnect = [this](platform::ClientSocket &, platform::StreamSocket &) {
            events << "disconnect";
        };
        client.OnError = [this](platform::ClientSocket &, platform::StreamSocket &, platform::ClientSocket::ErrorEvent,
                                int &code) {
            events << QStringLiteral("error %1").arg(code);
        };
    }

    QTcpServer server;
    QTcpSocket *peer = nullptr;
    platform::ClientSocket client;
    QStringList events;
    QByteArray received;
};

TEST_F(ClientSocketTest, EventsArriveInOrderAndTheSocketObjectOutlivesTheConnection)
{
    const quint64 id = client.socket().id();
    client.open();
    EXPECT_EQ(events, QStringList{"connecting"}) << "the outcome is reported from the event loop";
    // The client's events and the server's accept are handled separately, so the wait covers both
    // before peer is used.
    ASSERT_TRUE(WaitUntil([&] { return events.size() == 3 && peer; }));
    EXPECT_EQ(events, (QStringList{"connecting", "connect", "write"}));
    EXPECT_EQ(client.socket().remoteAddress(), orlin::test::Loopback(31));

    peer->write("hello");
    ASSERT_TRUE(WaitUntil([&] { return received == "hello"; }));
    peer->disconnectFromHost();
    ASSERT_TRUE(WaitUntil([&] { return events.size() == 4; }));
    EXPECT_EQ(events.last(), QStringLiteral("disconnect"));
    EXPECT_FALSE(client.active());
    EXPECT_FALSE(client.socket().isConnected());
    // The id taken before the connect still matches after the disconnect, which shows that the
    // same socket object stayed in place.
    EXPECT_EQ(client.socket().id(), id);
}

TEST_F(ClientSocketTest, AFullBufferGivesPartialSendsThenWouldBlockThenWriteReadiness)
{
    client.open();
    ASSERT_TRUE(WaitUntil([&] { return client.socket().isConnected() && peer; }));
    peer->setReadBufferSize(1); // the peer reads nothing until told
    const QByteArray chunk(1 << 20, 'x');
    qint64 accepted = 0;
    qint64 result = 0;
    bool partial = false;
    // No event loop runs between the sends, so the peer cannot drain anything. The loop ends at
    // the first -1, or after 256 chunks of 1 MiB if the system never fills up.
    for (int i = 0; i < 256 && result != -1; ++i) {
        result = client.socket().sendBuf(chunk);
        if (result >= 0) {
            partial = partial || result < chunk.size();
            accepted += result;
        }
    }
    ASSERT_EQ(result, -1);
    // A result of -1 alone could be any failure; the error code shows that the buffer is merely
    // full.
    EXPECT_EQ(client.socket().lastError(), platform::wouldBlockError());
    EXPECT_TRUE(partial) << "the system took only part of a send before it was full";
    const int writesBefore = int(events.count("write"));

    // Zero lifts the limit, so the peer takes in data again and the client's blocked connection
    // gets room.
    peer->setReadBufferSize(0);
    qint64 drained = 0;
    // Each poll empties the peer's buffer. Write events are counted against the earlier number
    // because the connect has already logged one.
    ASSERT_TRUE(WaitUntil([&] {
        drained += peer->readAll().size();
        return events.count("write") > writesBefore;
    }));
    EXPECT_GT(client.socket().sendBuf("more"), 0);
}

TEST_F(ClientSocketTest, ARefusedConnectIsAnErrorWithoutDisconnect)
{
    // With the listener closed nothing accepts on the port, so the log should hold connecting and
    // then the error, with no disconnect as its last entry.
    server.close();
    client.open();
    ASSERT_TRUE(WaitUntil([&] { return events.size() == 2; }));
    EXPECT_TRUE(events.last().startsWith("error ")) << events.join(',').toStdString();
    EXPECT_FALSE(client.active());
    EXPECT_EQ(client.socket().sendBuf("x"), -1);

    // An address that cannot be parsed leaves the client inactive as soon as open returns, so no
    // wait is needed.
    client.setAddress(QStringLiteral("not-an-address"));
    client.open();
    EXPECT_FALSE(client.active());
}

} // namespace
