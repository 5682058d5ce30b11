// The test service's remote-control gateway, spoken to in bytes written out by hand.

#include "testserver/RemoteGateway.h"
#include "remote/Lib/RmtCrypt.h"
#include "remote/Lib/RmtZLib.h"
#include "fakes/LoopbackAddress.h"

#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString Address = orlin::test::Loopback(2);

class RemoteGatewayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The gateway must listen before the socket connects. A fatal failure here makes
        // GoogleTest skip the test body.
        ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
        socket.connectToHost(Address, testserver::RemoteGateway::DefaultPort);
        ASSERT_TRUE(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 3000));
    }

    // Sends a POST on the kept-alive socket and answers the whole reply.
    QByteArray Post(const QByteArray &target, const QByteArray &body)
    {
        socket.write("POST " + target + " HTTP/1.1\r\nHost: gate\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QByteArray reply;
        // Called again and again until the reply is whole, each time adding what has arrived. The
        // connection stays open, so its end cannot mark the end of the reply: the header's end,
        // its 4 bytes and the Content-Length value (after a name of 16 characters) give the size
        // to wait for.
        const auto complete = [&] {
            reply += socket.readAll();
            const qsizetype head = reply.indexOf("\r\n\r\n");
            if (head < 0)
                return false;
            const qsizetype at = reply.indexOf("Content-Length: ");
            return reply.size() >= head + 4 + reply.mid(at + 16, reply.indexOf('\r', at) - at - 16).toLongLong();
        };
        // A timeout is recorded as a failure, but the test goes on with the part of the reply that
        // came.
        EXPECT_TRUE(QTest::qWaitFor(complete, 3000));
        return reply;
    }

    // Declared before the socket, so the client side is destroyed first. Each test gets a new
    // gateway, which is why session and request indexes start at 0.
    testserver::RemoteGateway gateway{{Address, testserver::RemoteGateway::DefaultPort}};
    QTcpSocket socket;
};

} // namespace

TEST_F(RemoteGatewayTest, SessionsAndCallsOnOneKeptAliveConnection)
{
    // Two calls in one body are answered in order: "B=T;" for Login (4 bytes) and the echoed text
    // (8 bytes) make the Content-Length of 12.
    const QByteArray opened = Post("/$rmtgate?ID=NEW", "FC=Login;RE=1;User:T=3\"kim\";FC=Echo;RE=1;Value:T=2\"hi\";");
    const QByteArray id = gateway.SessionIds().value(0);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(opened, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 12\r\n"
                      "Set-Cookie: ID=" + id + "; path=/\r\n\r\nB=T;T=2\"hi\";");
    // The same connection serves the session's next call, to a module path ending in "/gate".
    EXPECT_EQ(Post("/viewer/gate?ID=" + id, "X=;FC=Nobody;RE=0;"),
              "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 39\r\n\r\n"
              "B=T;E=28\"Function \"Nobody\" not found.\";");
    EXPECT_EQ(gateway.Connections(), 1);
    // An unknown session, an unknown path and a call cut off before its semicolon each get their
    // own status. The socket never reconnects, so each refusal must leave the connection usable
    // for the next request.
    EXPECT_TRUE(Post("/$rmtgate?ID=UNKNOWN", "X=;").startsWith("HTTP/1.1 410 Gone\r\n"));
    EXPECT_TRUE(Post("/other", "X=;").startsWith("HTTP/1.1 404 Not Found\r\n"));
    EXPECT_TRUE(Post("/$rmtgate", "FC=Echo").startsWith("HTTP/1.1 400 Bad Request\r\n"));
    // Index 1 is the request to "/viewer/gate"; its "X=;" part is listed as a call with an empty
    // name.
    EXPECT_EQ(gateway.Requests()[1].Calls, QStringList({"", "Nobody"}));
}

TEST_F(RemoteGatewayTest, PackedBodiesBothWays)
{
    const QByteArray text(600, 'k');
    const QByteArray call = "FC=Echo;RE=1;Value:S=600\"" + text + "\";";
    // The zero byte follows the compressed data and is not part of it, so the reply is unpacked
    // with its size less one.
    const QByteArray reply = Post("/$rmtgate", ZCompress_str(call, TRmtCompressLevel::cMax) + '\0');
    EXPECT_TRUE(gateway.Requests().last().Packed);
    const QByteArray body = reply.mid(reply.indexOf("\r\n\r\n") + 4);
    ASSERT_TRUE(body.endsWith('\0'));
    EXPECT_EQ(ZDecompress_str(body, std::int32_t(body.size() - 1), 100000), "S=600\"" + text + "\";");
    // Small replies stay plain.
    EXPECT_EQ(testserver::RemoteGateway::ReplyBody("B=T;"), "B=T;");
}

TEST_F(RemoteGatewayTest, KnobsFailTheNextReplies)
{
    // The failures queue up in the order they are asked for: two replies of 409, then one of 500.
    gateway.FailNext(409, 2);
    gateway.FailNext(500);
    EXPECT_TRUE(Post("/$rmtgate", "X=;").startsWith("HTTP/1.1 409 Conflict\r\n"));
    EXPECT_TRUE(Post("/$rmtgate", "X=;").startsWith("HTTP/1.1 409 Conflict\r\n"));
    EXPECT_TRUE(Post("/$rmtgate", "X=;").startsWith("HTTP/1.1 500 Internal Server Error\r\n"));
    gateway.ExtraValueNext();
    EXPECT_TRUE(Post("/$rmtgate", "X=;").endsWith("\r\n\r\nB=T;T=5\"extra\";"));
    // The earlier posts named no session and opened none, so the first id is the one made here;
    // the list is empty again once it closes.
    Post("/$rmtgate?ID=NEW", "X=;");
    const QByteArray id = gateway.SessionIds().value(0);
    // The closing reply still goes out, with a minus sign before the id in its cookie.
    gateway.CloseSessionNext();
    EXPECT_TRUE(Post("/$rmtgate?ID=" + id, "X=;").contains("Set-Cookie: ID=-" + id + "; path=/\r\n"));
    EXPECT_TRUE(gateway.SessionIds().isEmpty());
    gateway.DropNext();
    // Written straight to the socket, because Post would wait for a reply that is not coming.
    socket.write("POST /$rmtgate HTTP/1.1\r\nContent-Length: 3\r\n\r\nX=;");
    EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 3000));
}

// The gateway's side of the call cipher, with keys and control keys chosen here (check numbers of
// the shipped addends 37, 29, 23, 15, 12: "370100000" is 0 + 37, "520212345" 15 + 37).
TEST_F(RemoteGatewayTest, EncipheredHandshakeCallsAndReset)
{
    const auto bodyOf = [](const QByteArray &reply) { return reply.mid(reply.indexOf("\r\n\r\n") + 4); };
    const QByteArray clientHello = "client-hello", clientStart = "client-start";

    // HELLO goes out under a fixed key, since no keys are agreed yet. A carriage return parts the
    // client's key from the control key in the request; the reply has none, so cutting the 9
    // characters of the control key leaves the server's key.
    QByteArray hello = clientHello + "\r370100000";
    CryptString(hello, "6183");
    const QByteArray helloReply = Post("/$rmtgate?ACTION=HELLO", hello);
    const QByteArray id = gateway.SessionIds().value(0);
    ASSERT_TRUE(helloReply.contains("Set-Cookie: ID=" + id + "; path=/\r\n"));
    QByteArray serverHello = bodyOf(helloReply);
    DeCryptString(serverHello, clientHello);
    ASSERT_TRUE(serverHello.endsWith("370100000"));
    serverHello.chop(9);
    EXPECT_EQ(serverHello.size(), testserver::RemoteGateway::ServerKeyBytes);

    QByteArray start = clientStart + "\r520212345";
    CryptString(start, serverHello);
    // Keeps its state from one reply to the next, so replies must pass through it once each and in
    // the order they arrive, the START reply first. Its key joins the client's START key and the
    // server's HELLO key; the request stream uses the other two.
    TRmtCrypt replies(clientStart + serverHello);
    QByteArray serverStart = bodyOf(Post("/$rmtgate?ACTION=START&ID=" + id, start));
    replies.DeCrypt(serverStart);
    ASSERT_TRUE(serverStart.endsWith("520212345"));
    serverStart.chop(9);

    // Calls: one request stream from the START keys; the reply stream goes on after START.
    TRmtCrypt requests(serverStart + clientHello);
    // A longer control key: the digits 1 to 9 sum to 45, and 45 + 12 gives the leading 57. The
    // reply repeats it after the values.
    QByteArray call = "FC=Echo;RE=1;Value:T=2\"hi\";\r5703123456789";
    requests.Crypt(call);
    QByteArray reply = bodyOf(Post("/$rmtgate?ID=" + id, call));
    replies.DeCrypt(reply);
    EXPECT_EQ(reply, "T=2\"hi\";5703123456789");

    // A body whose control key fails its check is refused with 409 ...
    QByteArray wrong = "X=;\r530412345";
    // The digits 12345 sum to 15, and 53 would need an addend of 38, which is not among the five.
    requests.Crypt(wrong);
    EXPECT_TRUE(Post("/$rmtgate?ID=" + id, wrong).startsWith("HTTP/1.1 409 Conflict\r\n"));
    // ... and "RESET" starts both streams again from the agreed keys.
    QByteArray again = "X=;\r370100000";
    // CryptString starts afresh from the key it is given, which is what the gateway expects after
    // a reset; the requests object has moved on and would not match.
    CryptString(again, serverStart + clientHello);
    QByteArray resetReply = bodyOf(Post("/$rmtgate?ID=" + id + "&ACTION=RESET", again));
    DeCryptString(resetReply, clientStart + serverHello);
    EXPECT_EQ(resetReply, "B=T;370100000");

    // A handshake body without a valid control key gets 417.
    QByteArray bad = clientHello + "\r370100001";
    // One digit more than the valid key: the sum is now 1, so 37 would have to be 38 with the same
    // addend.
    CryptString(bad, "6183");
    EXPECT_TRUE(Post("/$rmtgate?ACTION=HELLO&ID=" + id, bad).startsWith("HTTP/1.1 417 Expectation Failed\r\n"));
}
