// The wire side of the connection's worker: one kept-alive socket, a request written whole and a
// reply read to its end, with every wait cut into short steps so that a stopping connection is
// never kept waiting.
#include "remote/Lib/RmtHttpClient.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <algorithm>

namespace {

constexpr int StepMs = 50;
constexpr qsizetype MaxHeadBytes = 64 * 1024;
constexpr qint64 MaxBodyBytes = qint64(1) << 40;

int Limit(int defaultMs, int apiSeconds)
{
    return apiSeconds > 0 ? std::min(defaultMs, apiSeconds * 1000) : defaultMs;
}

} // namespace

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
    const QByteArray host = FActive.ServerAddr.toLatin1() + ':' + QByteArray::number(FActive.ServerPort);
    QByteArray wire;
    if (FViaProxy) {
        const TRmtProxySettings &proxy = FActive.Proxy;
        const QByteArray credentials = (proxy.ProxyUserName + QLatin1Char(':') + proxy.ProxyPassword).toUtf8();
        wire = FCurrent->Wire(host, "http://" + host,
                              proxy.ProxyUserName.isEmpty() ? QByteArray() : "Basic " + credentials.toBase64());
    } else {
        wire = FCurrent->Wire(host);
    }
    if (FSocket->write(wire) != wire.size()) {
        SocketClosed(true);
        return false;
    }
    QElapsedTimer sending;
    sending.start();
    const int sendLimit = Limit(FActive.ReplyTimeoutMs, FActive.TimeoutsOfAPI.SendTimeout);
    while (FSocket->bytesToWrite() > 0) {
        // A stopping connection leaves the socket to the worker's end and the close to Stop.
        if (FStop)
            return false;
        if (FSocket->state() != QAbstractSocket::ConnectedState || sending.elapsed() > sendLimit) {
            SocketClosed(true);
            return false;
        }
        FSocket->waitForBytesWritten(StepMs);
    }
    bool keepAlive = true;
    const bool answered = ReadReply(*FResponse, keepAlive);
    if ((!answered || !keepAlive) && !FStop) {
        // A reply that ends the connection closes it in order; anything else lost it.
        SocketClosed(!answered);
    }
    return answered;
}

bool TRmtConnection::ReadReply(TRmtResponse &response, bool &keepAlive)
{
    // Below the largest array, so that a size within it plus its line end still counts right.
    const qint64 max = std::clamp<qint64>(FActive.MaxResponseBytes, 0, MaxBodyBytes);
    const int replyLimit = Limit(FActive.ReplyTimeoutMs, FActive.TimeoutsOfAPI.ReceiveTimeout);
    qsizetype headEnd;
    while ((headEnd = FReadBuffer.indexOf("\r\n\r\n")) < 0) {
        if (FReadBuffer.size() > MaxHeadBytes || !WaitReadable(replyLimit))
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
            if (!WaitReadable(replyLimit))
                return false;
        }
        return true;
    };
    if (response.Header("Transfer-Encoding").toLower().contains("chunked")) {
        for (;;) {
            qsizetype lineEnd;
            while ((lineEnd = FReadBuffer.indexOf("\r\n")) < 0) {
                if (FReadBuffer.size() > 1024 || !WaitReadable(replyLimit))
                    return false;
            }
            const qint64 size = FReadBuffer.left(lineEnd).split(';').first().trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0)
                return false;
            FReadBuffer.remove(0, lineEnd + 2);
            if (size == 0)
                break;
            // Measured against what is left of the bound, so no size can wrap the sum.
            if (size > max - response.Body.size())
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
                if (FReadBuffer.size() > MaxHeadBytes || !WaitReadable(replyLimit))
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
    while (WaitReadable(replyLimit)) {
        if (FReadBuffer.size() > max)
            return tooLarge();
    }
    if (FStop)
        return false;
    response.Body = FReadBuffer;
    FReadBuffer.clear();
    return true;
}
