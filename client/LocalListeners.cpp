/*
 * Opens two TCP servers on demand and keeps the sockets they accept until somebody asks for them.
 * Accept stamps a socket with Now and puts it in its server's list. It leaves the list through
 * Take, which hands it over, through its own disconnect, or through CloseUnclaimed once it is too
 * old. The sweep timer starts with an accepted socket and runs until a sweep finds none still
 * waiting.
 */
#include "client/LocalListeners.h"

#include "core/LogThread.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// With a sweep each 5 s, a connection nobody claims is closed between 60 and about 65 s after it
// came.
constexpr int SweepIntervalMs = 5000;

// The peer's IPv4 text, also when the server listens on every address of both families.
QString PeerText(const QTcpSocket *socket)
{
    bool ok = false;
    const quint32 v4 = socket->peerAddress().toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : socket->peerAddress().toString();
}

} // namespace

TLocalListeners::TLocalListeners(const QString &className, TPeerServerPorts ports, QObject *parent)
    : QObject(parent)
    , FSweep(new QTimer(this))
{
    FListeners[TransferFile].Port = ports.TransferFile;
    FListeners[TransferFile].LogName = className + QStringLiteral("ActiveInIdTCPServer_TransferFile - ");
    FListeners[AudioChat].Port = ports.AudioChat;
    FListeners[AudioChat].LogName = QStringLiteral("ActiveInIdTCPServer_TransferAudioChat - ");
    FSweep->setInterval(SweepIntervalMs);
    connect(FSweep, &QTimer::timeout, this, &TLocalListeners::CloseUnclaimed);
}

TLocalListeners::~TLocalListeners()
{
    // The sockets are children, deleted by the QObject base after FListeners is gone; with their
    // signals cut here, none can reach Forget and a dead list.
    for (Listener &listener : FListeners)
        for (const Accepted &a : std::as_const(listener.Connections))
            a.Socket->disconnect(this);
}

qint64 TLocalListeners::Now() const
{
    if (FNow)
        return FNow();
    // Shared by all instances and counted from the first call, so a value means something only as
    // a difference from another.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

quint16 TLocalListeners::Activate(Server server)
{
    Listener &listener = FListeners[server];
    if (listener.Tcp && listener.Tcp->isListening())
        return listener.Tcp->serverPort();
    if (!listener.Tcp) {
        listener.Tcp = new QTcpServer(this);
        // Connected once, when the server object is made, so that a new Activate after a failed
        // listen does not make Accept run twice.
        connect(listener.Tcp, &QTcpServer::newConnection, this, [this, server] { Accept(FListeners[server]); });
    }
    if (!listener.Tcp->listen(FBindAddress, listener.Port)) {
        TLogThread::Log(QStringLiteral("ERROR"), listener.LogName + listener.Tcp->errorString());
        listener.Tcp->close();
        return 0;
    }
    return listener.Tcp->serverPort();
}

bool TLocalListeners::IsActive(Server server) const
{
    return FListeners[server].Tcp && FListeners[server].Tcp->isListening();
}

void TLocalListeners::Accept(Listener &listener)
{
    while (QTcpSocket *socket = listener.Tcp->nextPendingConnection()) {
        socket->setParent(this);
        listener.Connections.append({socket, Now()});
        // The captured reference stays valid because FListeners is a fixed array inside this
        // object.
        connect(socket, &QTcpSocket::disconnected, this, [this, &listener, socket] { Forget(listener, socket); });
    }
    // Starting a running timer begins its 5 s anew, so frequent connections could put the sweep
    // off without end.
    if (!FSweep->isActive())
        FSweep->start();
}

void TLocalListeners::Forget(Listener &listener, QTcpSocket *socket)
{
    for (qsizetype i = 0; i < listener.Connections.size(); ++i) {
        if (listener.Connections[i].Socket != socket)
            continue;
        listener.Connections.removeAt(i);
        socket->disconnect(this);
        // Deleted later, because this may run inside the socket's own disconnected signal.
        socket->deleteLater();
        return;
    }
}

QTcpSocket *TLocalListeners::Take(Server server, const QString &peerAddress, quint16 peerPort)
{
    Listener &listener = FListeners[server];
    // Exact addresses: a text test would let 127.0.0.1 stand for 127.0.0.12.
    const QStringList wanted = peerAddress.split(QRegularExpression(QStringLiteral("[\\r\\n,]+")), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < listener.Connections.size(); ++i) {
        QTcpSocket *socket = listener.Connections[i].Socket;
        if (socket->state() != QAbstractSocket::ConnectedState || socket->peerPort() != peerPort)
            continue;
        if (!wanted.contains(PeerText(socket)))
            continue;
        listener.Connections.removeAt(i);
        // From here a disconnect must no longer reach Forget, which would delete a socket the
        // caller owns.
        socket->disconnect(this);
        socket->setParent(nullptr);
        return socket;
    }
    return nullptr;
}

int TLocalListeners::Unclaimed(Server server) const
{
    return int(FListeners[server].Connections.size());
}

void TLocalListeners::CloseUnclaimed()
{
    const qint64 now = Now();
    bool waiting = false;
    for (Listener &listener : FListeners) {
        // abort emits disconnected, which runs Forget and shortens the list, so the loop walks a
        // copy.
        const QList<Accepted> connections = listener.Connections;
        for (const Accepted &a : connections) {
            if (now - a.Since < ClaimTimeoutMs) {
                waiting = true;
                continue;
            }
            TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("TLocalListeners.CloseUnclaimed > ") +
                                                         PeerText(a.Socket) + QLatin1Char(':') +
                                                         QString::number(a.Socket->peerPort()));
            a.Socket->abort();
            // Covers a socket whose abort gave no signal; otherwise it is off the list already and
            // nothing happens.
            Forget(listener, a.Socket);
        }
    }
    if (!waiting)
        FSweep->stop();
}
