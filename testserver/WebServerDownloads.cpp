// The web server's downloads as the client's download threads meet them: basic authentication
// bodies that arrive slowly, HEAD requests and files told to fail.
#include "testserver/WebServer.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace testserver {

// Builds the exact header value a request must carry, so checking needs no decoding. User "kim"
// with password "pw" gives "Basic a2ltOnB3", the Base64 form of "kim:pw". An empty user clears the
// value, whatever the password, and switches the check off.
void WebServer::SetAccount(const QString &user, const QString &password)
{
    authorization_ = user.isEmpty() ? QByteArray() : "Basic " + (user.toUtf8() + ':' + password.toUtf8()).toBase64();
}

void WebServer::SetSlowFile(const QString &path, const QByteArray &body, int pieceBytes, int intervalMs)
{
    // A piece has at least one byte: with 0 or less the sent count would not grow and the answer
    // would not end.
    slowFiles_.insert(path, {body, qMax(1, pieceBytes), intervalMs});
}

bool WebServer::Authorised(const QString &path, const QByteArray &request) const
{
    // The service INI, the certificate page and the plug-in lists are fetched without credentials.
    if (authorization_.isEmpty() || path == ServiceIniPath || path == CertificatePath ||
        path.endsWith(QLatin1String("/plugin.ini")))
        return true;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes off
    // before the comparison.
    const QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
    for (const QByteArray &line : lines) {
        // The request line passes through here too; in "GET /a:b HTTP/1.1" the text before the
        // colon is "GET /a", which matches no header name.
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("Authorization", Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed() == authorization_;
    }
    return false;
}

void WebServer::AnswerUnauthorised(QTcpSocket *socket)
{
    // The length header is computed from this text, so the two stay in step when it changes.
    const QByteArray body = "unauthorized";
    socket->write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"orlin\"\r\nContent-Type: "
                  "text/plain\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

bool WebServer::FolderFile(const QString &path, QByteArray &body) const
{
    for (auto folder = folders_.constBegin(); folder != folders_.constEnd(); ++folder) {
        if (!path.startsWith(folder.key()))
            continue;
        // Plain names, in sub-folders at most: nothing above the folder.
        const QString name = path.mid(folder.key().size());
        // A path equal to the prefix gives one empty part and is passed over, as is "a//b".
        // "attach/x.enc1" gives two plain parts and goes on.
        const QStringList parts = name.split(QLatin1Char('/'));
        if (std::any_of(parts.cbegin(), parts.cend(), [](const QString &part) {
                return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") ||
                       part.contains(QLatin1Char('\\'));
            }))
            continue;
        QFile file(QDir(folder.value()).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        body = file.readAll();
        return true;
    }
    return false;
}

void WebServer::SetFailure(const QString &path, int status, bool headToo)
{
    if (status == 0)
        failures_.remove(path);
    else
        failures_.insert(path, {status, headToo});
}

// Returns 0 for "no failure set", which is free to mean that because SetFailure removes the entry
// for status 0. A HEAD request sees the failure just when it was set with headToo.
int WebServer::FailureFor(const QString &path, bool head) const
{
    const auto failure = failures_.constFind(path);
    if (failure == failures_.constEnd() || (head && !failure->HeadToo))
        return 0;
    return failure->Status;
}

void WebServer::AnswerHead(QTcpSocket *socket, const QString &path)
{
    // Minus one marks an unknown path, so that an empty file still gets 200 with length 0.
    qsizetype size = -1;
    if (const auto file = files_.constFind(path); file != files_.constEnd())
        size = file->size();
    else if (const auto slow = slowFiles_.constFind(path); slow != slowFiles_.constEnd())
        size = slow->Body.size();
    if (size < 0)
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    else
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                      QByteArray::number(size) + "\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
}

bool WebServer::AnswerSlowly(QTcpSocket *socket, const QString &path)
{
    const auto slow = slowFiles_.constFind(path);
    if (slow == slowFiles_.constEnd())
        return false;
    // The full length is announced before any piece goes out, so the client knows how much is
    // still to come.
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                  QByteArray::number(slow->Body.size()) + "\r\nConnection: close\r\n\r\n");
    if (socket->property("method").toByteArray() == "HEAD") {
        socket->disconnectFromHost();
        return true;
    }
    // The socket owns the timer, so a client that leaves early takes the timer with it and no tick
    // writes to a deleted socket.
    auto *timer = new QTimer(socket);
    timer->setInterval(slow->IntervalMs);
    // The lambda keeps its own copy, so replacing the entry during the transfer does not disturb
    // this answer.
    const SlowFile file = *slow;
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, file, sent] {
        socket->write(file.Body.mid(*sent, file.PieceBytes));
        *sent += file.PieceBytes;
        // A body of 10 bytes in pieces of 4 goes out as 4, 4 and 2; the count is then 12, hence
        // the test for "at least". An empty body closes at the first tick.
        if (*sent >= file.Body.size()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start();
    return true;
}

} // namespace testserver
