// The service INI downloader over HTTP against a one-answer loopback server.

#include "client/ServiceIniDownload.h"
#include "core/IniFile.h"
#include "fakes/FileSizeLimit.h"
#include "fakes/LoopbackAddress.h"
#include "protocol/HostileServerSupport.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Runs an HttpIniDownloader against real TCP servers on a loopback address, with client and
// servers on one thread, so bytes move only while an event loop turns. Download starts a request,
// spins a local loop until Done, Error or a five-second timer ends it, and returns what was
// reported as an Outcome. The tests compare that Outcome with the bytes the server was told to
// send, for a good answer, a 500, a closed port, a body without end and a run under a file-size
// limit.
const QHostAddress Loopback(orlin::test::Loopback(61));

// Answers every request with the given bytes and closes; notes the request line.
class OneAnswerServer : public QTcpServer
{
public:
    QByteArray answer;
    QByteArray requestLine;
    OneAnswerServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                const QByteArray request = socket->readAll();
                // With no line end in the first read, indexOf gives -1 and left returns an empty
                // array.
                requestLine = request.left(request.indexOf("\r\n"));
                socket->write(answer);
                // disconnectFromHost closes only after the queued bytes have been written, so the
                // answer is not cut short.
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }
};

struct Outcome
{
    // Optional, so that an empty body reported by Done differs from no body at all.
    std::optional<QByteArray> body;
    bool error = false;
};

// If the timer ends the wait, the Outcome has neither a body nor an error, so checks on either one
// fail.
Outcome Download(HttpIniDownloader &downloader, const QString &url, int port)
{
    Outcome outcome;
    QEventLoop loop;
    // The loop is the context object: when it dies on return, both connections go with it, and a
    // downloader used for a second call cannot reach the first call's locals.
    QObject::connect(&downloader, &IniDownloader::Done, &loop, [&](const QByteArray &body) {
        outcome.body = body;
        loop.quit();
    });
    QObject::connect(&downloader, &IniDownloader::Error, &loop, [&] {
        outcome.error = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    downloader.Get(url, port);
    loop.exec();
    return outcome;
}

TEST(HttpIniDownloaderTest, TheBodyIsHandedOverAndFailedAnswersAreErrors)
{
    OneAnswerServer server;
    ASSERT_TRUE(server.listen(Loopback, 0));
    const QString url = QStringLiteral("http://%1/orlin/os/windows/service.ini").arg(Loopback.toString());

    HttpIniDownloader downloader;
    // Content-Length 12 is 9 bytes of "[Service]", 2 of line end and the X.
    server.answer = "HTTP/1.1 200 OK\r\nContent-Length: 12\r\nConnection: close\r\n\r\n[Service]\r\nX";
    Outcome ok = Download(downloader, url, server.serverPort());
    EXPECT_EQ(server.requestLine, QByteArray("GET /orlin/os/windows/service.ini HTTP/1.1"));
    EXPECT_FALSE(ok.error);
    EXPECT_EQ(ok.body, QByteArray("[Service]\r\nX"));

    server.answer = "HTTP/1.1 500 Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    EXPECT_TRUE(Download(downloader, url, server.serverPort()).error);
    // The port is read before close, since a server that no longer listens reports port 0.
    const quint16 closedPort = server.serverPort();
    server.close();
    EXPECT_TRUE(Download(downloader, url, closedPort).error);
}

TEST(HttpIniDownloaderTest, AnEndlessBodyIsCutAtTheReadersLimitAndFails)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(Loopback, 0));
    qint64 written = 0;
    const QByteArray chunk(64 * 1024, 'x');
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        auto more = [socket, &written, &chunk] {
            // Tops the socket's queue up to about 1 MiB. Here written counts bytes queued, not
            // bytes the client has taken.
            while (socket->bytesToWrite() < 1024 * 1024) {
                socket->write(chunk);
                written += chunk.size();
            }
        };
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, more] {
            socket->readAll();
            // Without a Content-Length the body lasts until the connection closes, so no announced
            // size can warn the client.
            socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            more();
        });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    });
    HttpIniDownloader downloader;
    ResponsivenessProbe probe;
    const Outcome outcome =
        Download(downloader, QStringLiteral("http://%1/service.ini").arg(Loopback.toString()), server.serverPort());
    EXPECT_TRUE(outcome.error);
    EXPECT_FALSE(outcome.body);
    EXPECT_GT(written, IniFile::MaxFileSize);
    // The 16 MiB of slack leaves room for bytes still queued in the socket and the system's
    // buffers when the client stops.
    EXPECT_LT(written, IniFile::MaxFileSize + 16 * 1024 * 1024) << "the download stopped soon after the limit";
    // The test's own server writes its megabyte on this thread too; a download that waited on the
    // window's thread would hold it for seconds.
    EXPECT_LT(probe.WorstMs(), 250);
}

// The settings are read from memory: a process that can write nothing (a full disk, a file-size
// limit of one byte) still receives them whole.
TEST(HttpIniDownloaderTest, NothingIsWrittenSoAWriteLimitCannotStopTheDownload)
{
    OneAnswerServer server;
    ASSERT_TRUE(server.listen(Loopback, 0));
    // The body is 11 + 5 + 8192 + 2 = 8210 bytes, far above the one-byte limit set below.
    const QByteArray body = "[Service]\r\nNote=" + QByteArray(8192, 'n') + "\r\n";
    server.answer = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body;
    HttpIniDownloader downloader;
    Outcome outcome;
    {
        ScopedFileSizeLimit limit(1);
        // Without an active limit the test would pass and prove nothing.
        ASSERT_TRUE(limit.isActive());
        outcome =
            Download(downloader, QStringLiteral("http://%1/service.ini").arg(Loopback.toString()), server.serverPort());
    }
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.body, body);
}

} // namespace
