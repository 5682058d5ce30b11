#include "transfer/RelayJoin.h"

#include "core/LogThread.h"

#include <QTcpSocket>
#include <QTimer>

TRelayJoin::TRelayJoin(const QString &address, const QByteArray &ownId, Done done, QObject *parent, quint16 port)
    : QObject(parent)
    , FAddress(address)
    , FOwnId(ownId)
    , FPort(port)
    , FDone(std::move(done))
    , FSocket(new QTcpSocket(this))
    , FTimer(new QTimer(this))
{
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, [this] { Finish(false); });
    connect(FSocket, &QTcpSocket::connected, this, [this] { OnConnected(); });
    connect(FSocket, &QTcpSocket::readyRead, this, [this] { OnReadyRead(); });
    connect(FSocket, &QTcpSocket::bytesWritten, this, [this] {
        if (FNumberRead && FSocket->bytesToWrite() == 0)
            Finish(true);
    });
    connect(FSocket, &QTcpSocket::errorOccurred, this, [this] { Finish(false); });
}

TRelayJoin::~TRelayJoin() = default;

void TRelayJoin::Start()
{
    FTimer->start(ConnectTimeoutMs);
    FSocket->connectToHost(FAddress, FPort);
}

bool TRelayJoin::ParseNumberLine(const QByteArray &line, qint32 &number)
{
    bool ok = false;
    const qint32 value = line.trimmed().toInt(&ok);
    if (!ok || value <= 0)
        return false;
    number = value;
    return true;
}

void TRelayJoin::OnConnected()
{
    FTimer->start(NumberTimeoutMs);
    OnReadyRead();
}

void TRelayJoin::OnReadyRead()
{
    if (FNumberRead || !FSocket->canReadLine()) {
        // A number line longer than any number is not one.
        if (!FNumberRead && FSocket->bytesAvailable() > 64)
            Finish(false);
        return;
    }
    if (!ParseNumberLine(FSocket->readLine(64), FNumber)) {
        Finish(false);
        return;
    }
    FNumberRead = true;
    FSocket->write(FOwnId + "\r\n");
    // The written notification may already finish the join inside flush; Finish only hands the
    // socket over on a later turn, so the socket outlives this call either way.
    FSocket->flush();
    if (!FFinished && FSocket->bytesToWrite() == 0)
        Finish(true);
}

void TRelayJoin::Finish(bool ok)
{
    if (FFinished)
        return;
    FFinished = true;
    FTimer->stop();
    FSocket->disconnect(this);
    // Finish runs inside the socket's own calls (flush, its notifications), and the callback
    // takes or frees the socket and this join: it runs on the next turn of the event loop, when
    // no call of the socket is on the stack. A join deleted before then drops it, and its socket.
    QMetaObject::invokeMethod(
        this, [this, ok] { Deliver(ok); }, Qt::QueuedConnection);
}

void TRelayJoin::Deliver(bool ok)
{
    QTcpSocket *socket = nullptr;
    if (ok && FSocket->state() == QAbstractSocket::ConnectedState) {
        socket = FSocket;
        socket->setParent(nullptr);
    } else {
        ok = false;
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TRelayJoin.Join - ") + FAddress + QLatin1Char(':') +
                                                     QString::number(FPort) + QStringLiteral(" - ") +
                                                     (FNumberRead || FSocket->state() != QAbstractSocket::ConnectedState
                                                          ? FSocket->errorString()
                                                          : QStringLiteral("no relay number")));
        FSocket->abort();
    }
    auto done = std::move(FDone);
    if (done)
        done(socket, ok ? FNumber : 0);
}
