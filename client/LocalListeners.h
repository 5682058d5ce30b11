#pragma once
// The two local servers of direct peer connections: file transfer on 6990 and voice chat on
// 6991 unless the composition names other ports. They stay closed until a transfer or a voice
// chat asks for them, then accept the peers' connections and hold them until the transfer code
// claims one by the peer's address and port. A connection nobody claims within a minute is
// closed, so strangers cannot hold sockets open. Everything runs on the main thread; nothing here
// reads or writes the connections.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;
class QTimer;

// The ports the two servers listen on. 0 takes a free port the system picks, and Activate
// answers which: a test beside a running messenger must not depend on the fixed ports.
struct TPeerServerPorts
{
    quint16 TransferFile = 6990;
    quint16 AudioChat = 6991;
};

class TLocalListeners : public QObject
{
    Q_OBJECT
public:
    enum Server { TransferFile, AudioChat };
    static constexpr qint64 ClaimTimeoutMs = 60 * 1000;

    // className starts the file server's log lines, as the window's class name does.
    explicit TLocalListeners(const QString &className, TPeerServerPorts ports = {}, QObject *parent = nullptr);
    ~TLocalListeners() override;

    // Where the servers listen (every address by default); tests use a loopback address.
    void SetBindAddress(const QHostAddress &address) { FBindAddress = address; }
    // Milliseconds of a steady clock; tests drive it.
    void SetClock(std::function<qint64()> nowMs) { FNow = std::move(nowMs); }

    // Opens the server once and answers the port it listens on; 0 (and an error line in the log) when the
    // port cannot be opened, the server then staying closed.
    quint16 Activate(Server server);
    bool IsActive(Server server) const;
    // The accepted connection from exactly that peer address and port, handed over to the
    // caller (who owns it from then on); null when there is none. peerAddress may hold several
    // addresses, one a line.
    QTcpSocket *Take(Server server, const QString &peerAddress, quint16 peerPort);
    // Accepted connections no one has claimed yet.
    int Unclaimed(Server server) const;
    // Closes the connections older than ClaimTimeoutMs; a timer calls it while any wait.
    void CloseUnclaimed();

private:
    struct Accepted
    {
        QTcpSocket *Socket = nullptr;
        qint64 Since = 0;
    };
    struct Listener
    {
        QTcpServer *Tcp = nullptr;
        quint16 Port = 0;
        QString LogName;
        QList<Accepted> Connections;
    };
    void Accept(Listener &listener);
    void Forget(Listener &listener, QTcpSocket *socket);
    qint64 Now() const;

    Listener FListeners[2];
    QHostAddress FBindAddress = QHostAddress::Any;
    std::function<qint64()> FNow;
    QTimer *FSweep = nullptr;
};
