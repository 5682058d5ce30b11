// The service INI downloader over HTTP against a one-answer loopback server.

#include "client/ServiceIniDownload.h"
#include "core/IniFile.h"
#include "fakes/FileSizeLimit.h"
#include "fakes/LoopbackAddress.h"
#include "protocol/HostileServerSupport.h"

#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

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
                requestLine = request.left(request.indexOf("\r\n"));
                socket->write(answer);
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }
};

struct Outcome
{
    QString fileName;
    qint64 size = -1;
    bool error = false;
};

Outcome Download(HttpIniDownloader &downloader, const QString &url, int port, const QString &fileName)
{
    Outcome outcome;
    QEventLoop loop;
    QObject::connect(&downloader, &IniDownloader::DoneFile, &loop, [&](const QString &name, qint64 size) {
        outcome.fileName = name;
        outcome.size = size;
        loop.quit();
    });
    QObject::connect(&downloader, &IniDownloader::Error, &loop, [&] {
        outcome.error = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    downloader.GetFile(url, port, fileName);
    loop.exec();
    return outcome;
}

TEST(HttpIniDownloaderTest, TheBodyLandsInTheFileAndFailedAnswersAreErrors)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("service1.ini"));
    OneAnswerServer server;
    ASSERT_TRUE(server.listen(Loopback, 0));
    const QString url = QStringLiteral("http://%1/orlin/os/windows/service.ini").arg(Loopback.toString());

    HttpIniDownloader downloader;
    server.answer = "HTTP/1.1 200 OK\r\nContent-Length: 12\r\nConnection: close\r\n\r\n[Service]\r\nX";
    Outcome ok = Download(downloader, url, server.serverPort(), file);
    EXPECT_EQ(server.requestLine, QByteArray("GET /orlin/os/windows/service.ini HTTP/1.1"));
    EXPECT_FALSE(ok.error);
    EXPECT_EQ(ok.fileName, file);
    EXPECT_EQ(ok.size, 12);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("[Service]\r\nX"));

    server.answer = "HTTP/1.1 500 Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    EXPECT_TRUE(Download(downloader, url, server.serverPort(), file).error);
    const quint16 closedPort = server.serverPort();
    server.close();
    EXPECT_TRUE(Download(downloader, url, closedPort, file).error);
}

TEST(HttpIniDownloaderTest, AnEndlessBodyIsCutAtTheReadersLimitAndFails)
{
    QTemporaryDir dir;
    QTcpServer server;
    ASSERT_TRUE(server.listen(Loopback, 0));
    qint64 written = 0;
    const QByteArray chunk(64 * 1024, 'x');
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        auto more = [socket, &written, &chunk] {
            while (socket->bytesToWrite() < 1024 * 1024) {
                socket->write(chunk);
                written += chunk.size();
            }
        };
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, more] {
            socket->readAll();
            socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            more();
        });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    });
    HttpIniDownloader downloader;
    ResponsivenessProbe probe;
    const Outcome outcome = Download(downloader, QStringLiteral("http://%1/service.ini").arg(Loopback.toString()), server.serverPort(),
                                     dir.filePath(QStringLiteral("service1.ini")));
    EXPECT_TRUE(outcome.error);
    EXPECT_GT(written, IniFile::MaxFileSize);
    EXPECT_LT(written, IniFile::MaxFileSize + 16 * 1024 * 1024) << "the download stopped soon after the limit";
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("service1.ini"))));
    // The test's own server writes its megabyte on this thread too; a download that waited on the
    // window's thread would hold it for seconds.
    EXPECT_LT(probe.WorstMs(), 250);
}

// New settings that cannot be written whole (a full disk, a file-size limit) are an error and
// leave the settings there as they were.
TEST(HttpIniDownloaderTest, SettingsThatCannotBeWrittenWholeAreAnErrorAndTheOldOnesStay)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("service1.ini"));
    const QByteArray good = "[Service]\r\nVersion=1\r\n";
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(good);
    }
    OneAnswerServer server;
    ASSERT_TRUE(server.listen(Loopback, 0));
    const QByteArray body = "[Service]\r\nNote=" + QByteArray(8192, 'n') + "\r\n";
    server.answer = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body;
    HttpIniDownloader downloader;
    Outcome outcome;
    {
        ScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.isActive());
        outcome = Download(downloader, QStringLiteral("http://%1/service.ini").arg(Loopback.toString()),
                           server.serverPort(), file);
    }
    EXPECT_TRUE(outcome.error);
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), good);
}

} // namespace
