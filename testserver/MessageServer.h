#pragma once
// The message server, on one address: greets, checks the identification text, logs users in
// with CON against the user directory, and then serves chat sessions (every line echoed to all
// members, the sender included; a member whose connection ends is announced as leaving), notes
// (stored on MKR and the MES frames, delivered on RDR or through the stored-note list SML / SMV,
// acknowledged by the recipient's MSA) and stored-file sessions with their memo and file-list
// pages.
//
// Implementation by concern: MessageServer.cpp (connections, frames, login, chat sessions),
// MessageServerNotes.cpp (notes and stored-file sessions).

#include "testserver/UserDirectory.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace testserver {

class MessageServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 6932;

    struct Options
    {
        QString Address = QStringLiteral("127.0.0.1");
        quint16 Port = DefaultPort;
        QByteArray IdentificationText; // what VRF must carry
    };

    // Session codes are the kind's letters, this run's tag and a serial, so that no two runs hand
    // out the same code: a client files chats, notes and transfers by their codes.
    static QByteArray RunTag();

    // A note as stored: who sent it, to whom, and its MES frames as they arrived.
    struct Note
    {
        QByteArray SessionCode;
        QByteArray Kind;
        QString SenderUid;
        QStringList Recipients; // uids
        QByteArrayList Frames;
        QSet<QString> AcknowledgedBy;
    };

    MessageServer(const UserDirectory &directory, Options options, QObject *parent = nullptr);
    ~MessageServer() override;

    // False (see Error()) when the address cannot be bound.
    bool Listen();
    QString Error() const { return error_; }

    int Accepted() const { return accepted_; }
    // Ids of the users whose CON the server accepted, one per open connection.
    QStringList LoggedIn() const;
    // Every command line the clients sent, without CR LF.
    QByteArrayList ReceivedLines() const { return lines_; }
    const QList<Note> &Notes() const { return notes_; }
    // Notes of kind ("1" notes, "4" reserved notes) addressed to uid that it has not acknowledged.
    int WaitingNotes(const QString &uid, const QByteArray &kind) const;

    // Command lines (each ending in CR LF) in one BAS frame to the connections of a uid.
    void Push(const QString &uid, const QByteArray &lines);
    // Frames as a chat member's connection sent them, to the connections of a uid, handed to the
    // system at once: they arrive while the receiver's event loop is held.
    void Relay(const QString &uid, const QByteArrayList &frames);
    // Ends the connections of a uid as his network would: the others in his chats hear him leave.
    void Disconnect(const QString &uid);
    // The next chat, note or file session gets this code, as a server of someone else's may hand
    // out a code already used.
    void HandOutNext(const QByteArray &code) { nextCode_ = code; }

signals:
    void lineReceived(const QByteArray &line);

private:
    struct Client;
    struct ChatSession
    {
        QList<Client *> Members;
    };
    struct FileSession
    {
        QString OwnerUid;
        QByteArray Memo;
        QByteArray EncryptType;
        QByteArray Password;
        QList<QByteArrayList> Rows; // index, parent, type, name, size
    };
    struct PendingMessage
    {
        QMap<int, QByteArray> Frames; // by chunk index
        QMap<int, QByteArray> Texts;
    };
    struct Client
    {
        QTcpSocket *Socket = nullptr;
        QByteArray Buffer;
        bool Verified = false;
        const DirectoryUser *User = nullptr;
        QByteArrayList Profile; // the 44 member tokens of ERS and SMB, escaped
        QHash<QByteArray, PendingMessage> Pending;
    };

    void Accept();
    void Read(Client *client);
    void Drop(Client *client);
    void Send(Client *client, const QByteArray &lines);
    void HandleLine(Client *client, const QByteArray &line);
    void HandleCON(Client *client, const QByteArrayList &s);
    void HandleChat(Client *client, const QByteArrayList &s);
    void HandleMES(Client *client, const QByteArray &frame);
    void HandleChatLine(Client *client, const QByteArray &session, const QList<QByteArray> &frames,
                        const QList<QByteArray> &texts);
    // The receivers a chat line's header names; empty for a line to everyone.
    static QStringList ChatLineReceivers(const QList<QByteArray> &texts);
    QByteArray MemberLine(const char *word, const QByteArray &session, const Client *member) const;
    // MessageServerNotes.cpp
    void HandleNote(Client *client, const QByteArrayList &s);
    void StoreNote(Client *client, const QByteArray &session, const QList<QByteArray> &frames,
                   const QList<QByteArray> &texts);
    void Deliver(Client *client, const Note &note);
    Note *FindNote(const QByteArray &session);
    static bool IsWaiting(const Note &note, const QString &uid, const QByteArray &kind);
    void HandleFile(Client *client, const QByteArrayList &s);
    QByteArray NewCode(const char *kind);

    const UserDirectory &directory_;
    const Options options_;
    QTcpServer *server_;
    QList<Client *> clients_;
    QHash<QByteArray, ChatSession> chats_;
    QHash<QByteArray, QString> noteSessions_; // MKR session code -> sender uid
    QList<Note> notes_;
    QHash<QByteArray, FileSession> files_;
    QByteArrayList lines_;
    int accepted_ = 0;
    int serial_ = 0;
    const QByteArray runTag_ = RunTag();
    QByteArray nextCode_;
    QString error_;
};

} // namespace testserver
