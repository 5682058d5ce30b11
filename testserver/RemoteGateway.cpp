/*
 * Plays the server side of a remote-call protocol over HTTP, with switches that make replies go
 * wrong on demand. Bytes gather in one buffer per socket, and Serve cuts whole requests out of it,
 * applies the pending drops and failures, finds the session and then either runs a handshake step
 * or passes the calls to Finish. Finish lets Answer run them, enciphers the result if needed and
 * sends it. A request may be parked before Finish and resumed by ReleaseHeld. Sockets, sessions
 * and switches are plain members without locks, so everything belongs on the object's thread.
 */
#include "testserver/RemoteGateway.h"

#include "core/SiteSettings.h"
#include "remote/Lib/RmtCode.h"
#include "remote/Lib/RmtZLib.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace testserver {

namespace {

// Bounds what is buffered while the blank line that ends the headers has not arrived.
constexpr qsizetype MaxHeadBytes = 64 * 1024;

// The first matching line wins, whatever its case. Lines are split at LF only, so trimming also
// removes the CR left at their end. A missing header and an empty one both give an empty result.
QByteArray HeaderValue(const QList<QByteArray> &lines, const QByteArray &name)
{
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

QByteArray StatusText(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 412:
        return "Precondition Failed";
    case 417:
        return "Expectation Failed";
    // Affects the phrase only; the number is sent as given, so 503 goes out as "503 Internal
    // Server Error".
    default:
        return "Internal Server Error";
    }
}

} // namespace

// The options are moved in first because the server and the cipher settings are chosen from them;
// this relies on the declaration order of the members.
RemoteGateway::RemoteGateway(Options options, QObject *parent)
    : QObject(parent)
    , options_(std::move(options))
    , server_(options_.Tls ? new QSslServer(this) : new QTcpServer(this))
    , cipher_(options_.Cipher ? *options_.Cipher : GateCipherSettings::FromSite(SiteSettings::process()))
{
    if (options_.Tls) {
        auto *tls = static_cast<QSslServer *>(server_);
        tls->setSslConfiguration(*options_.Tls);
        // A TLS connection is pending once its handshake is done.
        connect(tls, &QTcpServer::pendingConnectionAvailable, this, &RemoteGateway::Accept);
    } else {
        connect(server_, &QTcpServer::newConnection, this, &RemoteGateway::Accept);
    }
    // Any user but an empty one logs in; the session remembers who.
    RegisterFunction(QStringLiteral("Login"), [](const TRmtFunctionInfo &call, Session *session) -> TRmtValuePtr {
        const QString user = call.GetText(QStringLiteral("User"));
        if (user.isEmpty())
            return std::make_unique<TRmtExceptionValue>(QStringLiteral("Login failed."));
        // Without a session the login still succeeds, but nothing remembers it.
        if (session) {
            session->LoggedIn = true;
            session->User = user;
        }
        return std::make_unique<TRmtBooleanValue>(true);
    });
    RegisterFunction(QStringLiteral("Echo"), [](const TRmtFunctionInfo &call, Session *) -> TRmtValuePtr {
        const TRmtValueObject *value = call.GetObject(QStringLiteral("Value"));
        // The result must own its value, since the call it was read from is destroyed once it has
        // been answered. Without an object in "Value" the answer is null.
        return value ? value->copyOf() : nullptr;
    });
    RegisterFunction(QStringLiteral("Fail"), [](const TRmtFunctionInfo &, Session *) -> TRmtValuePtr {
        // An exception value is an ordinary result: the reply keeps status 200 and the calls after
        // it still run. A thrown ERmtError instead turns the whole reply into a 400.
        return std::make_unique<TRmtExceptionValue>(QStringLiteral("Failed on purpose."));
    });
}

RemoteGateway::~RemoteGateway() = default;

bool RemoteGateway::Listen()
{
    if (server_->listen(QHostAddress(options_.Address), options_.Port))
        return true;
    error_ = QStringLiteral("remote gateway on %1:%2: %3")
                 .arg(options_.Address)
                 .arg(options_.Port)
                 .arg(server_->errorString());
    return false;
}

void RemoteGateway::Close()
{
    server_->close();
}

void RemoteGateway::DropConnections()
{
    // Iterates over a copy of the keys, because abort emits disconnected, whose handler removes
    // the socket from buffers_.
    const QList<QTcpSocket *> sockets = buffers_.keys();
    for (QTcpSocket *socket : sockets)
        socket->abort();
}

void RemoteGateway::Accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        ++connections_;
        buffers_.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            buffers_.remove(socket);
            // Deletion is deferred because the signal can come from an abort inside Serve, while
            // that socket is still in use further up the stack.
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
    }
}

void RemoteGateway::Read(QTcpSocket *socket)
{
    auto found = buffers_.find(socket);
    if (found == buffers_.end())
        return;
    found.value() += socket->readAll();
    // Input is still read and thrown away, so the client sees an open connection that accepts data
    // and stays quiet.
    if (silent_) {
        found.value().clear();
        return;
    }
    // Several requests may wait in one read; each is served in turn.
    while (buffers_.contains(socket) && Serve(socket, buffers_[socket])) {
    }
}

// Returns true once a request has been taken from the buffer and served or parked, so the caller
// tries again. False means more bytes are needed or the socket was aborted; an abort removes the
// buffer behind this reference, so it must not be touched afterwards. That is also why the caller
// checks for the socket before each round.
bool RemoteGateway::Serve(QTcpSocket *socket, QByteArray &buffer)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (buffer.size() > MaxHeadBytes)
            socket->abort();
        return false;
    }
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    bool ok = false;
    const qint64 length = HeaderValue(lines, "Content-Length").toLongLong(&ok);
    // A missing length fails the conversion too, so a request without "Content-Length" is cut off,
    // whatever its method.
    if (!ok || length < 0 || length > MaxRequestBytes) {
        socket->abort();
        return false;
    }
    // The 4 is the blank-line separator: with the head ending at 100 and a length of 20, 124 bytes
    // must be there. Bytes beyond that belong to the next request and stay in the buffer.
    if (buffer.size() < headEnd + 4 + length)
        return false;
    const QByteArray body = buffer.mid(headEnd + 4, qsizetype(length));
    buffer.remove(0, headEnd + 4 + qsizetype(length));

    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    QByteArray target = requestLine.value(1);
    // The absolute form a proxy forwards names the server before the path.
    const bool absolute = target.startsWith("http://") || target.startsWith("https://");
    if (absolute) {
        // The search starts behind "://" so that the slashes of the scheme are not taken for the
        // path. An address without a path means "/".
        const qsizetype pathStart = target.indexOf('/', target.indexOf("://") + 3);
        target = pathStart < 0 ? QByteArray("/") : target.mid(pathStart);
    }
    const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    // For "/gate?ID=NEW" the path has 5 characters and the query starts at 6. Without a question
    // mark that position lies past the end and the query is empty.
    const QUrlQuery query(QString::fromLatin1(target.mid(path.size() + 1)));
    Received received;
    received.Path = path;
    received.Host = HeaderValue(lines, "Host");
    received.ProxyAuthorization = HeaderValue(lines, "Proxy-Authorization");
    received.AbsoluteTarget = absolute;
    received.Id = query.queryItemValue(QStringLiteral("ID"), QUrl::FullyDecoded).toLatin1();
    received.Body = body;
    received.Packed = !body.isEmpty() && body.back() == '\0';
    received.UserAgent = HeaderValue(lines, "User-Agent");
    received.ContentType = HeaderValue(lines, "Content-Type");

    // Drops come before failures, and both come before the path and session checks, so a request
    // that would be refused anyway also uses one up.
    if (drops_ > 0) {
        --drops_;
        received_.append(received);
        emit requestReceived();
        socket->abort();
        return false;
    }
    if (!failures_.isEmpty()) {
        // Copied before the count is lowered, since the entry may be removed. Entries run in
        // order: 410 twice, then 500 once, answers three requests with 410, 410, 500.
        const int status = failures_.first().Status;
        if (--failures_.first().Count <= 0)
            failures_.removeFirst();
        received_.append(received);
        emit requestReceived();
        Reply(socket, status, QByteArray(), QByteArray());
        return true;
    }
    if (requestLine.value(0) == "POST" && path == XmlRpcPath) {
        QByteArray reply;
        int status = 200;
        try {
            reply = AnswerXmlRpc(body, received);
        } catch (const ERmtError &) {
            status = 400;
        }
        // Recorded only after answering, because the answer may add to the record through its
        // reference. After an error the reply is still empty and goes out with 400.
        received_.append(received);
        emit requestReceived();
        Reply(socket, status, reply, QByteArray());
        return true;
    }
    if (requestLine.value(0) != "POST" || (path != "/$rmtgate" && !path.endsWith("/gate"))) {
        received_.append(received);
        Reply(socket, 404, QByteArray(), QByteArray());
        return true;
    }
    received.Action = query.queryItemValue(QStringLiteral("ACTION"), QUrl::FullyDecoded).toLatin1();
    QByteArray cookie;
    Session *session = nullptr;
    // "NEW" opens a session, an empty id leaves the calls without one, and any other id must
    // already be known.
    if (received.Id == "NEW") {
        session = NewSession(cookie);
    } else if (!received.Id.isEmpty()) {
        auto known = sessions_.find(received.Id);
        if (known == sessions_.end()) {
            received_.append(received);
            emit requestReceived();
            Reply(socket, 410, QByteArray(), QByteArray());
            return true;
        }
        session = &known.value();
    }
    QByteArray reply;
    int status = 200;
    if (received.Action == "HELLO" || received.Action == "START") {
        reply = received.Action == "HELLO" ? Hello(body, session, cookie, received, status)
                                           : Start(body, session, received, status);
        received_.append(received);
        emit requestReceived();
        Reply(socket, status, reply, cookie);
        return true;
    }
    // Until the handshake has completed, a session's calls are treated as plain.
    Crypt *crypt = session && session->Cipher && session->Cipher->Encrypted ? session->Cipher.get() : nullptr;
    QByteArray code = body;
    if (crypt) {
        // The streams must be restarted before the body is opened, as this body is already
        // enciphered with the fresh stream. On a plain session "RESET" has no effect of its own.
        if (received.Action == "RESET")
            crypt->Restart();
        if (!OpenCallBody(*crypt, code, received))
            status = 409;
    }
    if (status != 200) {
        received_.append(received);
        emit requestReceived();
        Reply(socket, status, reply, cookie);
        return true;
    }
    // Decodes the calls once just to learn their names; Answer decodes them again later. A body
    // that cannot be decoded gives no names, so it is not held and gets its 400 from Finish.
    // Requests without a session are not held either.
    if (holdCheck_ && session) {
        QStringList names;
        try {
            const QByteArray plain =
                received.Packed ? ZDecompress_str(code, std::int32_t(code.size() - 1), RmtZLib::MaxExpansion) : code;
            qsizetype at = 0;
            while (at < plain.size()) {
                const TRmtValuePtr value = ObjectFromCode(plain, at);
                const auto *call = dynamic_cast<const TRmtFunctionInfo *>(value.get());
                names.append(call ? call->FunctionName : QString());
            }
        } catch (const ERmtError &) {
            names.clear();
        }
        if (!names.isEmpty() && holdCheck_(names, session)) {
            // Keeps the session's id, not its pointer, because the session may be gone or moved in
            // the hash by the time of release. The request enters the received list only when it
            // is finished, and later requests on the connection are served meanwhile.
            held_.append({socket, code, session->Id, received, cookie, crypt != nullptr});
            return true;
        }
    }
    Finish(socket, code, session, received, cookie, crypt != nullptr);
    return true;
}

void RemoteGateway::ReleaseHeld(const std::function<bool(const Session &session)> &pick)
{
    QList<Held> keep;
    QList<Held> release;
    for (Held &held : held_) {
        const auto session = sessions_.find(held.SessionId);
        // A request whose session has vanished is released whatever the predicate says, as it
        // could not be picked any more.
        if (session == sessions_.end() || !pick || pick(session.value()))
            release.append(std::move(held));
        else
            keep.append(std::move(held));
    }
    // The remaining list is stored before anything is answered, because Finish emits a signal
    // whose handler may come back here or hold more requests.
    held_ = std::move(keep);
    for (Held &held : release) {
        if (!held.Socket)
            continue;
        // Looked up again for each request, since finishing the one before may have closed this
        // session.
        const auto session = sessions_.find(held.SessionId);
        Finish(held.Socket, held.Code, session == sessions_.end() ? nullptr : &session.value(), held.Request,
               held.Cookie, held.Encrypted);
    }
}

void RemoteGateway::Finish(QTcpSocket *socket, const QByteArray &code, Session *session, Received received,
                           QByteArray cookie, bool encrypted)
{
    int status = 200;
    QByteArray reply;
    // Whether to encipher was noted when the request arrived, so a held request is answered the
    // way it was sent.
    Crypt *crypt = encrypted && session && session->Cipher ? session->Cipher.get() : nullptr;
    try {
        reply = Answer(code, session, received);
    } catch (const ERmtError &e) {
        status = 400;
        reply = e.Message().toUtf8();
    }
    if (crypt && status == 200) {
        // The control key goes behind the possibly packed body, and both are enciphered together.
        // An error reply stays plain and does not advance the reply stream.
        reply += ReplyControlKey(received.ControlKey);
        crypt->ReplyCipher->Crypt(reply);
    }
    // Must follow the enciphering: removing the session invalidates session and may free its
    // cipher. The switch stays set until a successful reply with a session comes along.
    if (status == 200 && closeSession_ && session) {
        closeSession_ = false;
        cookie = '-' + session->Id;
        sessions_.remove(session->Id);
    }
    received_.append(received);
    emit requestReceived();
    Reply(socket, status, reply, cookie);
}

QByteArray RemoteGateway::Answer(const QByteArray &body, Session *session, Received &received)
{
    const QByteArray code =
        received.Packed ? ZDecompress_str(body, std::int32_t(body.size() - 1), RmtZLib::MaxExpansion) : body;
    QByteArray results;
    qsizetype at = 0;
    // ObjectFromCode moves the position on, and each value yields one result in the same order. If
    // a later value throws, the results so far are lost, but the functions already run keep their
    // effects.
    while (at < code.size()) {
        const TRmtValuePtr value = ObjectFromCode(code, at);
        TRmtValuePtr result = Call(value.get(), session, received);
        // A value that is no call still passes through Call, then is answered with true.
        if (!dynamic_cast<const TRmtFunctionInfo *>(value.get()))
            result = std::make_unique<TRmtBooleanValue>(true);
        // One queued item is used per value, so two items and a request with two calls wrap both
        // results of the same reply.
        if (!objectData_.empty()) {
            auto linked = std::make_unique<TRmtFunctionInfo>(QStringLiteral(".$."));
            linked->SetAsObject(QStringLiteral("$"), std::move(objectData_.front()));
            linked->SetAsObject(QStringLiteral("."), std::move(result));
            objectData_.erase(objectData_.begin());
            result = std::move(linked);
        }
        RmtCode::WriteMember(results, result.get());
    }
    if (extraValue_) {
        extraValue_ = false;
        TRmtTextValue(QStringLiteral("extra")).to_Code(results);
    }
    return ReplyBody(results);
}

QByteArray RemoteGateway::ReplyBody(const QByteArray &code)
{
    if (code.size() >= MinPackBytes) {
        const QByteArray packed = ZCompress_str(code, TRmtCompressLevel::cDefault);
        // The zero byte marks packed data and comes on top: 300 bytes of code that pack to 298 go
        // out as 299, while 299 packed bytes are not used.
        if (packed.size() <= code.size() - 2)
            return packed + QByteArray(1, '\0');
    }
    return code;
}

void RemoteGateway::Reply(QTcpSocket *socket, int status, const QByteArray &body, const QByteArray &cookie)
{
    // Also catches requests that were held or already being served when the silence began; they
    // are processed and recorded, but not answered.
    if (silent_)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + StatusText(status) +
                      "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n";
    if (!cookie.isEmpty())
        head += "Set-Cookie: ID=" + cookie + "; path=/\r\n";
    socket->write(head + "\r\n" + body);
}

} // namespace testserver
