#pragma once
// A server that speaks the frame layer and plays a scripted exchange: it answers the client's
// greeting (HLO) and verification (VRF), answers pings, sends given lines, and records every
// command line its clients sent. Listens on one loopback address, so each test has its own.

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace testserver {

class ScriptedServer : public QObject
{
    Q_OBJECT
public:
    struct Script
    {
        bool Greet = true;          // answer the client's HLO with "HLO <server time>"
        bool AnswerVerify = true;   // answer VRF with "VRF 10"
        QByteArrayList AfterVerify; // command lines sent, one frame each, after "VRF 10"
    };

    explicit ScriptedServer(QObject *parent = nullptr);
    ~ScriptedServer() override;

    // False (see Error()) when the address cannot be bound.
    bool Listen(const QString &address, quint16 port);
    QString Error() const { return error_; }
    quint16 Port() const;

    void SetScript(const Script &script) { script_ = script; }

    int Accepted() const { return accepted_; }
    int OpenConnections() const { return int(clients_.size()); }
    // Every command line the clients sent, in order, without CR LF.
    QByteArrayList ReceivedLines() const { return lines_; }
    // Every frame the clients sent (of any kind), byte for byte, in order.
    QByteArrayList ReceivedFrames() const { return frames_; }
    // Every BAS body the clients sent, exactly as sent (lines with their CR LF).
    QByteArrayList ReceivedBodies() const { return bodies_; }

    // To every open connection: command lines as one BAS frame, or bytes as given.
    void SendLines(const QByteArray &lines);
    void SendRaw(const QByteArray &bytes);
    void CloseConnections();

    // A BAS frame of the lines (each ending in CR LF), Base64 body.
    static QByteArray BasFrame(const QByteArray &lines);

signals:
    void lineReceived(const QByteArray &line);

private:
    struct Client
    {
        QTcpSocket *socket;
        QByteArray buffer;
    };
    void OnNewConnection();
    void OnReadyRead(QTcpSocket *socket);
    void HandleLine(QTcpSocket *socket, const QByteArray &line);
    void Drop(QTcpSocket *socket);

    QTcpServer *server_;
    Script script_;
    QList<Client> clients_;
    QByteArrayList lines_;
    QByteArrayList frames_;
    QByteArrayList bodies_;
    int accepted_ = 0;
    QString error_;
};

} // namespace testserver
