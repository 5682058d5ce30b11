#pragma once
// The dispatch and session servers of the login road, on one address: the dispatch server
// greets, checks the identification text and names the session server; the session server
// greets, checks the identification text, logs users in from the user directory, hands out the
// group and buddy list pages and the organisation answer, completes the login, answers pings,
// relays envelopes between logged-in users, announces the notes that wait for a user as his
// login completes and pushes notices on request.

#include "testserver/UserDirectory.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace testserver {

class SessionCommandService;
class FileRelayServer;

class LoginService : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultDsPort = 6930;
    static constexpr quint16 DefaultSsPort = 6931;

    struct Options
    {
        QString Address = QStringLiteral("127.0.0.1");
        quint16 DsPort = DefaultDsPort;
        quint16 SsPort = DefaultSsPort;
        QByteArray IdentificationText; // what VRF must carry
    };

    LoginService(const UserDirectory &directory, Options options, QObject *parent = nullptr);
    ~LoginService() override;

    // False (see Error()) when an address cannot be bound.
    bool Listen();
    QString Error() const { return error_; }

    // Every BAS body the clients sent, exactly as sent (lines with their CR LF).
    QByteArrayList DsBodies() const { return dsBodies_; }
    QByteArrayList SsBodies() const { return ssBodies_; }
    // The command lines users sent each other through the server ("from>to " and the lines
    // exactly as sent), in order.
    QByteArrayList RelayedBodies() const { return relayedBodies_; }
    // Service packets that belonged to a plug-in: "<user> <plug-in id> <service> <text>", in order.
    QByteArrayList PlugInServicePackets() const { return plugInBots_; }
    // Sign-in ids whose login the session server completed (LOK 10).
    QStringList LoggedIn() const;
    // Whether the user of that user id has a completed login.
    bool IsOnline(const QString &uid) const;
    int OpenSessions() const;

    // Command lines (each ending in CR LF) in one BAS frame to the sessions of a user id, or to
    // every session when uid is empty; bytes as given likewise.
    void Push(const QString &uid, const QByteArray &lines);
    void PushRaw(const QString &uid, const QByteArray &bytes);
    // Closes the session connections of a user id from the server's side, as a cut network or a
    // killed socket does; the user is offline for the others at once.
    void DropSession(const QString &uid);
    // How many notes of a kind ("1" notes, "4" reserved notes) wait on the message server for a
    // user id; a completed login announces them (SMC), and the messenger fetches them.
    using WaitingNotesFn = std::function<int(const QString &uid, const QByteArray &kind)>;
    void SetWaitingNotes(WaitingNotesFn waiting) { waitingNotes_ = std::move(waiting); }
    // The session server's commands after login (buddies, groups, search, links, notices).
    SessionCommandService &Commands() { return *commands_; }
    // The file-transfer relay on port 6950 of the same address, which RGS answers name; null
    // when its port could not be bound.
    FileRelayServer *FileRelay() const { return fileRelay_.get(); }

signals:
    // 'D' or 'S', and the line without CR LF.
    void lineReceived(char server, const QByteArray &line);
    // A service packet of a signed-in user: its service, user id and request line.
    void serviceReceived(const QByteArray &service, const QByteArray &userId, const QByteArray &text);

private:
    struct Client;
    void Accept(QTcpServer *server, bool session);
    void Read(Client *client);
    void HandleLine(Client *client, const QByteArray &line);
    void HandleDispatch(Client *client, const QByteArrayList &s);
    void HandleSession(Client *client, const QByteArrayList &s);
    void HandleLogin(Client *client, const QByteArrayList &s);
    void Relay(Client *client, const QByteArray &frame);
    void DeliverData(Client *client, const QByteArray &frame);
    void Send(Client *client, const QByteArray &lines);
    // SMC lines for the notes that wait for uid; empty when none do.
    QByteArray WaitingNoteLines(const QString &uid) const;
    void Drop(Client *client);

    const UserDirectory &directory_;
    const Options options_;
    QTcpServer *ds_;
    QTcpServer *ss_;
    QList<Client *> clients_;
    QByteArrayList dsBodies_;
    QByteArrayList ssBodies_;
    QByteArrayList relayedBodies_;
    QByteArrayList plugInBots_;
    QString error_;
    std::unique_ptr<SessionCommandService> commands_;
    std::unique_ptr<FileRelayServer> fileRelay_;
    WaitingNotesFn waitingNotes_;
};

} // namespace testserver
