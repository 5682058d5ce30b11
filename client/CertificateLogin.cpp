/*
 * Runs one browser-based certificate check at a time by listening on a loopback port for the
 * answer. Start opens the port, draws a random state, starts the timeout and builds the page
 * address that carries both the port and the state. The browser's request comes in through
 * NewConnection to ReadRequest, which compares the state and hands the code on. FState ties the
 * steps together and is set only while a wait is running.
 */
#include "client/CertificateLogin.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

TCertificateLogin::TCertificateLogin(QObject *parent)
    : QObject(parent)
    , FServer(new QTcpServer(this))
    , FWaitTimer(new QTimer(this))
{
    FWaitTimer->setSingleShot(true);
    FWaitTimer->setInterval(WaitMs);
    connect(FWaitTimer, &QTimer::timeout, this, [this] {
        // The wait ends before the signal goes out, so a receiver sees Waiting() as false and may
        // call Start again.
        Stop();
        emit CodeReceived(QString());
    });
    connect(FServer, &QTcpServer::newConnection, this, &TCertificateLogin::NewConnection);
}

TCertificateLogin::~TCertificateLogin() = default;

QUrl TCertificateLogin::PageUrl(const QString &webServer, quint16 returnPort, const QByteArray &state)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(webServer);
    url.setPort(6935);
    url.setPath(QStringLiteral("/epki/index"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("return"), QStringLiteral("http://127.0.0.1:%1/").arg(returnPort));
    query.addQueryItem(QStringLiteral("state"), QString::fromLatin1(state));
    url.setQuery(query);
    return url;
}

QUrl TCertificateLogin::Start(const QString &webServer)
{
    Stop();
    // Port 0 lets the system pick a free port, so the real number is known only after listen
    // succeeds.
    if (!FServer->listen(QHostAddress::LocalHost, 0))
        return QUrl();
    FState = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    FWaitTimer->start();
    return PageUrl(webServer, FServer->serverPort(), FState);
}

void TCertificateLogin::Stop()
{
    FWaitTimer->stop();
    FServer->close();
    // A connection taken before the stop can still deliver its request; with FState empty,
    // ReadRequest refuses it.
    FState.clear();
}

bool TCertificateLogin::Waiting() const
{
    return FServer->isListening();
}

void TCertificateLogin::NewConnection()
{
    while (QTcpSocket *socket = FServer->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
    }
}

void TCertificateLogin::ReadRequest(QTcpSocket *socket)
{
    if (socket->bytesAvailable() > MaxRequestBytes) {
        socket->abort();
        return;
    }
    // A partial line stays buffered in the socket and is looked at again on the next readyRead.
    if (!socket->canReadLine())
        return;
    // Only the request line matters: "GET /?cmpCode=...&state=... HTTP/1.1".
    const QList<QByteArray> parts = socket->readLine(MaxRequestBytes).trimmed().split(' ');
    QString code;
    bool accepted = false;
    if (parts.size() == 3 && parts[0] == "GET") {
        const QUrlQuery query(QUrl(QString::fromLatin1(parts[1])));
        code = query.queryItemValue(QStringLiteral("cmpCode"), QUrl::FullyDecoded);
        // A request such as the browser's own "GET /favicon.ico HTTP/1.1" has no state, gets the
        // 400 page and leaves the wait running.
        accepted = !FState.isEmpty() && query.queryItemValue(QStringLiteral("state")) == QLatin1String(FState) &&
                   !code.isEmpty() && code.size() <= 256;
    }
    const QByteArray page = accepted ? QByteArray("<html><body>인증이 완료되었습니다. 이 창을 닫으세요.</body></html>")
                                     : QByteArray("<html><body>잘못된 요청입니다.</body></html>");
    socket->write((accepted ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 400 Bad Request\r\n") +
                  QByteArray("Content-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: ") +
                  QByteArray::number(page.size()) + "\r\n\r\n" + page);
    socket->disconnectFromHost();
    if (accepted) {
        Stop();
        emit CodeReceived(code);
    }
}
