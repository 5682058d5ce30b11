// Chunked replies against the connection's bound on the reply body: a hand-written server sends
// each reply byte by byte as given, and the connection must either deliver the exact body or fail
// the reply as too large, whatever size a chunk line names.

#include "RmtTestSupport.h"
#include "remote/Lib/RmtHttpClient.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// Records what the connection reports about its one request.
struct RecordingLink : TRmtDataClientLink
{
    void DataReceived(TRmtConnection *sender) override
    {
        std::lock_guard guard(Lock);
        const TRmtResponse *response = sender->Response();
        Events << QStringLiteral("data %1 %2 %3")
                      .arg(response->StatusCode)
                      .arg(QString::fromLatin1(response->StatusText))
                      .arg(response->Body.size());
        Body = response->Body;
    }
    void ResponseAbort(TRmtConnection *) override { Add(QStringLiteral("abort")); }
    void ResponseDone(TRmtConnection *) override { Add(QStringLiteral("done")); }
    void Add(const QString &event)
    {
        std::lock_guard guard(Lock);
        Events << event;
    }
    QStringList Snapshot()
    {
        std::lock_guard guard(Lock);
        return Events;
    }

    std::mutex Lock;
    QStringList Events;
    QByteArray Body;
};

// Answers the first request on each connection with reply, then leaves the socket open.
class OneReplyServer
{
public:
    explicit OneReplyServer(QByteArray reply)
        : reply_(std::move(reply))
    {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    *request += socket->readAll();
                    if (request->contains("\r\n\r\n") && !request->isEmpty()) {
                        socket->write(reply_);
                        request->clear();
                        request->append('-'); // answered; later bytes are not a request
                    }
                });
            }
        });
        listening_ = server_.listen(QHostAddress::LocalHost, 0);
    }
    bool Listening() const { return listening_; }
    quint16 Port() const { return server_.serverPort(); }

private:
    QTcpServer server_;
    QByteArray reply_;
    bool listening_ = false;
};

const QByteArray Head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

} // namespace

TEST(HttpChunkBound, AChunkSizeNeverLiftsTheBound)
{
    struct Case
    {
        const char *What;
        QByteArray Chunks;
        QStringList Events;
        QByteArray Body;
    };
    const QByteArray full(1000, 'a');
    const Case cases[] = {
        {"a chunk at the largest size first", "7fffffffffffffff\r\n0\r\n\r\n",
         {"data 0 Response too large. 0", "done"}, {}},
        {"a chunk at the largest size after a small one", "4\r\nabcd\r\n7fffffffffffffff\r\n0\r\n\r\n",
         {"data 0 Response too large. 0", "done"}, {}},
        {"a size just past what is left", "3e0\r\n" + QByteArray(992, 'a') + "\r\n9\r\n",
         {"data 0 Response too large. 0", "done"}, {}},
        {"a size beyond 64 bits", "10000000000000000\r\n0\r\n\r\n", {"abort"}, {}},
        {"the bound exactly", "3e8\r\n" + full + "\r\n0\r\n\r\n", {"data 200 OK 1000", "done"}, full},
    };
    for (const Case &c : cases) {
        OneReplyServer server(Head + c.Chunks);
        ASSERT_TRUE(server.Listening());
        TRmtConnection::Options options;
        options.ServerAddr = QStringLiteral("127.0.0.1");
        options.ServerPort = server.Port();
        options.MaxResponseBytes = 1000;
        options.ReplyTimeoutMs = 3000;
        TRmtConnection connection(options);
        RecordingLink link;
        link.SetClient(&connection);
        auto request = std::make_unique<TRmtRequest>();
        request->FileName = "/gate";
        request->Owner = &link;
        connection.PostRequest(std::move(request));
        EXPECT_TRUE(QTest::qWaitFor([&] { return link.Snapshot().size() >= c.Events.size(); }, 10000)) << c.What;
        QTest::qWait(20);
        EXPECT_EQ(link.Snapshot(), c.Events) << c.What;
        EXPECT_EQ(link.Body, c.Body) << c.What;
        connection.Disconnect();
        link.SetClient(nullptr);
    }
}
