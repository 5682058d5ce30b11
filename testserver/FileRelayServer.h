#pragma once
// The relay server of file transfers (port 6950): each client gets a number line on connecting,
// answers with its user id line, and from then on sends 51,200-byte records whose first four
// bytes (little-endian) name the destination client; the relay forwards each record whole to
// that client and answers a keep-alive (PNG) itself. On request it cuts the connections after
// some data records, or flips one byte of a data record, so tests can see what the clients make
// of a broken relay.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace testserver {

class FileRelayServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 6950;
    static constexpr int RecordSize = 51200;

    explicit FileRelayServer(const QString &address, quint16 port = DefaultPort, QObject *parent = nullptr);
    ~FileRelayServer() override;

    bool Listen();
    QString Error() const { return error_; }

    // Closes every connection once that many data records (SDF) have passed; 0 never.
    void CutAfterDataRecords(int count) { cutAfter_ = count; }
    // Flips one byte in the data of that data record (1-based); 0 never.
    void FlipByteInDataRecord(int ordinal) { flipIn_ = ordinal; }
    // From the count-th request (RQF) on, passes on nothing more from the side that was asked: the
    // asking side hears only the relay's own keep-alive answers; 0 never.
    void SilenceAnswersFromRequest(int count) { silenceFrom_ = count; }
    // Once that many data records (SDF) have passed, passes on nothing more between the clients, as
    // a link that stalls (keep-alives are still answered); 0 never.
    void HoldAfterDataRecords(int count) { holdAfter_ = count; }
    // Records kept back by the hold.
    int Held() const { return held_; }
    // Closes the connections of the client that sent that id line, as his network goes.
    void Disconnect(const QByteArray &id);
    // Sends no number line at all, or this text instead of the number.
    void SetNumberLine(const QByteArray &line) { numberLine_ = line; }

    int Forwarded() const { return forwarded_; }
    // The id lines the clients sent, by their number.
    QHash<qint32, QByteArray> Ids() const { return ids_; }

private:
    struct Client
    {
        QTcpSocket *Socket = nullptr;
        qint32 Number = 0;
        bool IdRead = false;
        QByteArray Buffer;
    };
    void Accept();
    void Read(Client *client);
    void Forward(Client *from, QByteArray record);
    void CloseAll();

    const QString address_;
    const quint16 port_;
    QTcpServer *server_;
    QHash<qint32, Client *> clients_;
    QHash<qint32, QByteArray> ids_;
    qint32 nextNumber_ = 1;
    int cutAfter_ = 0;
    int holdAfter_ = 0;
    int held_ = 0;
    int flipIn_ = 0;
    int dataRecords_ = 0;
    int silenceFrom_ = 0;
    int requests_ = 0;
    qint32 silenced_ = -1; // the number whose records go nowhere
    int forwarded_ = 0;
    QByteArray numberLine_;
    bool numberLineSet_ = false;
    QString error_;
};

} // namespace testserver
