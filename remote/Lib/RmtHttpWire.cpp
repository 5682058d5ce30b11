// The wire side of the connection's worker: one kept-alive socket, a request written whole and a
// reply read to its end, with every wait cut into short steps so that a stopping connection is
// never kept waiting.
#include "remote/Lib/RmtHttpClient.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

namespace {

constexpr int StepMs = 50;
constexpr qsizetype MaxHeadBytes = 64 * 1024;

} // namespace

bool TRmtConnection::EnsureSocket()
{
    if (FSocket && FSocket->state() == QAbstractSocket::ConnectedState) {
        // A kept-alive socket the server has closed meanwhile is found out before anything is
        // written, so a request is never lost half-way on a dead socket.
        FSocket->waitForReadyRead(0);
        if (FSocket->state() == QAbstractSocket::ConnectedState && FSocket->bytesAvailable() == 0)
            return true;
    }
    FSocket = std::make_unique<QTcpSocket>();
    FReadBuffer.clear();
    FSocket->connectToHost(FOptions.ServerAddr, FOptions.ServerPort);
    QElapsedTimer waited;
    waited.start();
    while (!FStop && waited.elapsed() < FOptions.ConnectTimeoutMs) {
        if (FSocket->waitForConnected(StepMs)) {
            std::lock_guard guard(FLock);
            FLocalAddress = FSocket->localAddress().toString();
            return true;
        }
        if (FSocket->state() == QAbstractSocket::UnconnectedState)
            break;
    }
    FSocket.reset();
    return false;
}

bool TRmtConnection::WaitReadable(int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (FSocket->bytesAvailable() > 0) {
            FReadBuffer += FSocket->readAll();
            return true;
        }
        if (FStop || FSocket->state() != QAbstractSocket::ConnectedState || waited.elapsed() >= timeoutMs)
            return false;
        FSocket->waitForReadyRead(StepMs);
    }
}

bool TRmtConnection::Exchange()
{
    FResponse = std::make_unique<TRmtResponse>();
    if (!EnsureSocket())
        return false;
    const QByteArray host = FOptions.ServerAddr.toLatin1() + ':' + QByteArray::number(FOptions.ServerPort);
    const QByteArray wire = FCurrent->Wire(host);
    if (FSocket->write(wire) != wire.size()) {
        FSocket.reset();
        return false;
    }
    while (FSocket->bytesToWrite() > 0) {
        if (FStop || FSocket->state() != QAbstractSocket::ConnectedState) {
            FSocket.reset();
            return false;
        }
        FSocket->waitForBytesWritten(StepMs);
    }
    bool keepAlive = true;
    const bool answered = ReadReply(*FResponse, keepAlive);
    if (!answered || !keepAlive) {
        FSocket.reset();
        FReadBuffer.clear();
    }
    return answered;
}

bool TRmtConnection::ReadReply(TRmtResponse &response, bool &keepAlive)
{
    const qint64 max = FOptions.MaxResponseBytes;
    qsizetype headEnd;
    while ((headEnd = FReadBuffer.indexOf("\r\n\r\n")) < 0) {
        if (FReadBuffer.size() > MaxHeadBytes || !WaitReadable(FOptions.ReplyTimeoutMs))
            return false;
    }
    const QList<QByteArray> lines = FReadBuffer.left(headEnd).split('\n');
    FReadBuffer.remove(0, headEnd + 4);
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    if (status.size() < 2 || !status[0].startsWith("HTTP/1."))
        return false;
    bool ok = false;
    response.StatusCode = status[1].toInt(&ok);
    if (!ok)
        return false;
    response.StatusText = lines.first().trimmed().mid(status[0].size() + status[1].size() + 2);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            response.Headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    keepAlive = status[0] == "HTTP/1.1" ? response.Header("Connection").toLower() != "close"
                                         : response.Header("Connection").toLower() == "keep-alive";
    const auto tooLarge = [&] {
        // Read no further: the rest of the body stays unread and the socket is dropped.
        response.StatusCode = 0;
        response.StatusText = "Response too large.";
        response.Body.clear();
        keepAlive = false;
        return true;
    };
    const auto need = [&](qsizetype bytes) {
        while (FReadBuffer.size() < bytes) {
            if (!WaitReadable(FOptions.ReplyTimeoutMs))
                return false;
        }
        return true;
    };
    if (response.Header("Transfer-Encoding").toLower().contains("chunked")) {
        for (;;) {
            qsizetype lineEnd;
            while ((lineEnd = FReadBuffer.indexOf("\r\n")) < 0) {
                if (FReadBuffer.size() > 1024 || !WaitReadable(FOptions.ReplyTimeoutMs))
                    return false;
            }
            const qint64 size = FReadBuffer.left(lineEnd).split(';').first().trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0)
                return false;
            FReadBuffer.remove(0, lineEnd + 2);
            if (size == 0)
                break;
            if (response.Body.size() + size > max)
                return tooLarge();
            if (!need(qsizetype(size) + 2))
                return false;
            response.Body += FReadBuffer.left(qsizetype(size));
            FReadBuffer.remove(0, qsizetype(size) + 2);
        }
        // Trailer lines up to the empty one.
        for (;;) {
            qsizetype lineEnd;
            while ((lineEnd = FReadBuffer.indexOf("\r\n")) < 0) {
                if (FReadBuffer.size() > MaxHeadBytes || !WaitReadable(FOptions.ReplyTimeoutMs))
                    return false;
            }
            FReadBuffer.remove(0, lineEnd + 2);
            if (lineEnd == 0)
                return true;
        }
    }
    const QByteArray lengthText = response.Header("Content-Length");
    if (!lengthText.isEmpty()) {
        const qint64 length = lengthText.toLongLong(&ok);
        if (!ok || length < 0)
            return false;
        if (length > max)
            return tooLarge();
        if (!need(qsizetype(length)))
            return false;
        response.Body = FReadBuffer.left(qsizetype(length));
        FReadBuffer.remove(0, qsizetype(length));
        return true;
    }
    // No length: the body runs to the end of the connection.
    keepAlive = false;
    while (WaitReadable(FOptions.ReplyTimeoutMs)) {
        if (FReadBuffer.size() > max)
            return tooLarge();
    }
    if (FStop)
        return false;
    response.Body = FReadBuffer;
    FReadBuffer.clear();
    return true;
}
