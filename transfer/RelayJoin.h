#pragma once
// Joining the relay server of file transfers, on the main thread without blocking it: connect
// within 2,000 ms, read the number line the relay hands out within 5,000 ms, write the own user
// id line. A missing or malformed number fails the join: records addressed by a guessed number
// would go to somebody else.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QTcpSocket;
class QTimer;

class TRelayJoin : public QObject
{
public:
    static constexpr quint16 RelayPort = 6950;
    static constexpr int ConnectTimeoutMs = 2000;
    static constexpr int NumberTimeoutMs = 5000;

    // socket (handed over to the callee) and the number on success; null and 0 on failure. Called
    // on a later turn of the event loop than the one that ended the join, never from inside a
    // call of the socket; the callee may delete the join.
    using Done = std::function<void(QTcpSocket *socket, qint32 number)>;

    TRelayJoin(const QString &address, const QByteArray &ownId, Done done, QObject *parent = nullptr,
               quint16 port = RelayPort);
    ~TRelayJoin() override;

    void Start();
    // Parses the number line: a positive decimal number, blanks around it allowed.
    static bool ParseNumberLine(const QByteArray &line, qint32 &number);

private:
    void OnConnected();
    void OnReadyRead();
    void Finish(bool ok);
    void Deliver(bool ok);

    const QString FAddress;
    const QByteArray FOwnId;
    const quint16 FPort;
    Done FDone;
    QTcpSocket *FSocket;
    QTimer *FTimer;
    qint32 FNumber = 0;
    bool FNumberRead = false;
    bool FFinished = false;
};
