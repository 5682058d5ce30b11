/*
 * Answers GET and HEAD requests over plain HTTP from a table of paths that the caller fills.
 * Accept hooks up each connection, Read collects the request head, records it, checks the account
 * and picks the route, and Answer writes the reply and closes. The table and the account are
 * looked up when a request arrives, so a change takes effect from the next request on.
 */
#include "testserver/TfsServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace testserver {

TfsServer::TfsServer(QString address, quint16 port, QObject *parent)
    : QObject(parent)
    , address_(std::move(address))
    , port_(port)
    , server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &TfsServer::Accept);
}

TfsServer::~TfsServer() = default;

bool TfsServer::Listen()
{
    if (server_->listen(QHostAddress(address_), port_))
        return true;
    error_ = QStringLiteral("TFS server on %1:%2: %3").arg(address_).arg(port_).arg(server_->errorString());
    return false;
}

void TfsServer::SetAccount(const QString &user, const QString &password)
{
    // The finished header value is kept, not the parts: user "a" with password "b" gives "Basic
    // YTpi". Read compares it whole, scheme word included and case-sensitive. The value is never
    // empty after this call, so authentication stays on from then on.
    authorization_ = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

void TfsServer::SetFile(const QString &path, const QByteArray &body)
{
    // One route per path: a later SetFile, SetRedirect or SetStatus for the same path replaces
    // this one.
    routes_.insert(path, {200, body, {}});
}

void TfsServer::SetRedirect(const QString &path, const QString &location)
{
    // Read recognises a redirect by its non-empty Location, so the location given here must not be
    // empty.
    routes_.insert(path, {302, {}, location});
}

void TfsServer::SetStatus(const QString &path, int status)
{
    routes_.insert(path, {status, {}, {}});
}

void TfsServer::Accept()
{
    // One newConnection signal can stand for several waiting connections, hence the loop. Each
    // socket frees itself once it is disconnected.
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
    }
}

void TfsServer::Answer(QTcpSocket *socket, bool head, int status, const QByteArray &extraHeaders,
                       const QByteArray &body)
{
    // A status outside this list is sent with its own number but the words "Server Error". The
    // extraHeaders must end in a line break, because Content-Length is appended right behind them.
    const QByteArray reason = status == 200   ? "OK"
                              : status == 302 ? "Found"
                              : status == 401 ? "Unauthorized"
                              : status == 404 ? "Not Found"
                              : status == 400 ? "Bad Request"
                                              : "Server Error";
    // A HEAD answer carries the length of the body it leaves out.
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n" + extraHeaders + "Content-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + (head ? QByteArray() : body));
    // Closes only after the bytes written above have gone out; abort() would drop them.
    socket->disconnectFromHost();
}

void TfsServer::Read(QTcpSocket *socket)
{
    // Bytes that arrive after the answer are ignored, which holds the connection to one request.
    if (socket->property("answered").toBool())
        return;
    // A request may come in several pieces; what came before is kept in a property of the socket
    // until the blank line shows up.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    // The limit covers all bytes collected so far. Past it the connection is cut without an
    // answer.
    if (request.size() > MaxRequestBytes) {
        socket->abort();
        return;
    }
    if (!request.contains("\r\n\r\n")) {
        socket->setProperty("request", request);
        return;
    }
    socket->setProperty("answered", true);
    // Splitting at "\n" leaves a "\r" at the end of each line, which the trimmed() calls below
    // remove.
    const QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
    const QList<QByteArray> line = lines.first().trimmed().split(' ');
    // A malformed request is answered here and does not show up in Requests().
    if (line.size() != 3 || (line[0] != "GET" && line[0] != "HEAD")) {
        Answer(socket, false, 400, {}, "bad request");
        return;
    }
    const bool head = line[0] == "HEAD";
    Request seen;
    seen.Method = line[0];
    // The path is not percent-decoded, so a route for "/a%20b" must be set under exactly that
    // text.
    seen.Path = QString::fromLatin1(line[1]);
    for (const QByteArray &header : lines.mid(1)) {
        const qsizetype colon = header.indexOf(':');
        // Header names are compared without regard to case. If the header comes twice, the last
        // one decides Authorised.
        if (colon > 0 && header.left(colon).trimmed().toLower() == "authorization") {
            seen.CarriedAccount = true;
            seen.Authorised = header.mid(colon + 1).trimmed() == authorization_;
        }
    }
    // Recorded before the account check, so requests refused with 401 are listed too.
    requests_.append(seen);
    if (!authorization_.isEmpty() && !seen.Authorised) {
        Answer(socket, head, 401, "WWW-Authenticate: Basic realm=\"orlin\"\r\n", "unauthorised");
        return;
    }
    const auto route = routes_.constFind(seen.Path);
    if (route == routes_.constEnd()) {
        Answer(socket, head, defaultStatus_, {}, "not found");
        return;
    }
    if (!route->Location.isEmpty())
        Answer(socket, head, route->Status, "Location: " + route->Location.toUtf8() + "\r\n", {});
    else
        Answer(socket, head, route->Status, {}, route->Body);
}

} // namespace testserver
