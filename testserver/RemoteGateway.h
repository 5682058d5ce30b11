#pragma once
// The remote-control gateway of the test service (port 7004): remote calls in the code format over
// HTTP POST to "/$rmtgate" or "<path>/gate", on kept-alive connections. Sessions are named by the
// query "ID" ("NEW" opens one and sets the cookie "ID"; an unknown one gets 410). Calls go to
// functions a test registers; "Login", "Echo" and "Fail" are there from the start. Knobs make the
// next replies fail in the ways a gateway may fail. A client that asks for encryption gets the
// gateway's side of the handshake ("HELLO", "START", "RESET") and enciphered calls and replies.

#include "remote/Lib/RmtContainers.h"
#include "remote/Lib/RmtCryptClient.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace testserver {

class RemoteGateway : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 7004;
    static constexpr qsizetype MaxRequestBytes = qsizetype(64) * 1024 * 1024;
    // Replies from this size on are packed when that saves at least two bytes.
    static constexpr qsizetype MinPackBytes = 256;

    struct Options
    {
        QString Address = QStringLiteral("127.0.0.1");
        quint16 Port = DefaultPort;
        // The secure key and control-key addends; the process's site settings when unset.
        std::optional<GateCipherSettings> Cipher;
        // HTTPS with this certificate and key; plain HTTP when unset.
        std::optional<QSslConfiguration> Tls;
    };

    // The gateway's half of a session's call cipher.
    struct Crypt
    {
        QByteArray ClientHelloKey, ServerHelloKey, ClientStartKey, ServerStartKey;
        std::unique_ptr<TRmtCrypt> RequestCipher; // deciphers request bodies
        std::unique_ptr<TRmtCrypt> ReplyCipher;   // enciphers reply bodies
        bool Encrypted = false;                   // "START" completed
        // "RESET": both streams start again from the agreed keys.
        void Restart();
    };

    struct Session
    {
        QByteArray Id;
        bool LoggedIn = false;
        QString User;
        std::shared_ptr<Crypt> Cipher; // none: calls in plain
        QString PortalUser; // the portal login of the session, empty before it
    };

    // One request as it arrived.
    struct Received
    {
        QByteArray Path;
        QByteArray Host;               // the Host header
        QByteArray ProxyAuthorization; // the Proxy-Authorization header
        bool AbsoluteTarget = false;   // the target named scheme and address, as to a proxy
        QByteArray Id;      // the query "ID" as sent, empty without one
        QByteArray Body;    // as on the wire
        bool Packed = false; // zlib data followed by a byte 0
        QStringList Calls;  // the function names, "" for a null call
        QByteArray Action;  // the query "ACTION"
        QByteArray Plain;   // an enciphered body deciphered, trailer included
        QByteArray ControlKey; // the control key the body ended with
        QByteArray UserAgent, ContentType; // the request's other headers
    };

    // XML-RPC method calls are answered on a path of their own, one method response per call.
    static constexpr char XmlRpcPath[] = "/RPC2";

    // The result of a call; none answers a null value.
    using Function = std::function<TRmtValuePtr(const TRmtFunctionInfo &call, Session *session)>;

    explicit RemoteGateway(Options options, QObject *parent = nullptr);
    ~RemoteGateway() override;

    bool Listen();
    QString Error() const { return error_; }
    // Stops listening; connections already made stay.
    void Close();
    // Closes every connection made, as a gateway that stops does.
    void DropConnections();
    // From now on requests are read and none is answered, held ones included; connections stay
    // open and new ones are taken: a gateway that hangs.
    void Silence() { silent_ = true; }

    void RegisterFunction(const QString &name, Function function) { functions_.insert(name, std::move(function)); }

    // The next count requests are answered with status and an empty body.
    void FailNext(int status, int count = 1) { failures_.append({status, count}); }
    // The next count requests are read and their connection closed without a reply.
    void DropNext(int count = 1) { drops_ += count; }
    // The next reply carries one value more than the request had calls.
    void ExtraValueNext() { extraValue_ = true; }
    // The next reply closes its session with the cookie "-"+id.
    void CloseSessionNext() { closeSession_ = true; }
    // The next count "HELLO"s are answered with an empty body: the session carries its calls in plain.
    void DeclineEncryptionNext(int count = 1) { declineEncryption_ += count; }
    // The next count enciphered replies end with a control key other than the request's.
    void WrongControlKeyNext(int count = 1) { wrongControlKeys_ += count; }
    // The next "HELLO" opens a new session even when it names one.
    void NewSessionOnHelloNext() { newSessionOnHello_ = true; }
    // Length of the keys the gateway contributes to the handshake.
    static constexpr int ServerKeyBytes = 16;

    // Asked before a request's calls are answered: true keeps the answer back until ReleaseHeld.
    using HoldCheck = std::function<bool(const QStringList &calls, Session *session)>;
    void SetHoldCheck(HoldCheck check) { holdCheck_ = std::move(check); }
    // Answers the held requests whose session the predicate picks (all without one).
    void ReleaseHeld(const std::function<bool(const Session &session)> &pick = {});
    int HeldCount() const { return int(held_.size()); }

    QList<Received> Requests() const { return received_; }
    QList<QByteArray> SessionIds() const { return sessions_.keys(); }
    int Connections() const { return connections_; }

    // The next code-format reply carries data as linked-object data: its first value becomes a
    // ".$." call with the data in "$" and the real result in ".".
    void QueueObjectData(TRmtValuePtr data) { objectData_.push_back(std::move(data)); }
    // The "$" data of the ".$." calls that arrived, in order.
    QList<QByteArray> ObjectDataReceived() const { return objectDataIn_; }

    // The reply body for calls: each result's code one after the other, packed when large.
    static QByteArray ReplyBody(const QByteArray &code);

signals:
    void requestReceived();

private:
    void Accept();
    void Read(QTcpSocket *socket);
    // False when the buffer does not hold a whole request yet.
    bool Serve(QTcpSocket *socket, QByteArray &buffer);
    void Reply(QTcpSocket *socket, int status, const QByteArray &body, const QByteArray &cookie);
    QByteArray Answer(const QByteArray &body, Session *session, Received &received);
    QByteArray AnswerXmlRpc(const QByteArray &body, Received &received);
    // The result of one call (none for a value that is no call), its name noted in received.
    TRmtValuePtr Call(const TRmtValueObject *value, Session *session, Received &received);
    Session *NewSession(QByteArray &cookie);
    // The handshake steps; status 417 when the body fails its control-key check.
    QByteArray Hello(const QByteArray &body, Session *&session, QByteArray &cookie, Received &received, int &status);
    QByteArray Start(const QByteArray &body, Session *session, Received &received, int &status);
    // Deciphers a call body into the code (zlib data keeps its byte 0); false when its control
    // key fails.
    bool OpenCallBody(Crypt &crypt, QByteArray &code, Received &received) const;
    // Key, CR or byte 0, control key: false when the body does not end that way.
    bool SplitTrailer(const QByteArray &plain, QByteArray &before, Received &received) const;
    // The reply's end: the request's control key, or a wrong one when a test asked for it.
    QByteArray ReplyControlKey(const QByteArray &sent);

    // Answers the calls of code and sends the reply (the end of serving a request).
    void Finish(QTcpSocket *socket, const QByteArray &code, Session *session, Received received, QByteArray cookie,
                bool encrypted);
    struct Held
    {
        QPointer<QTcpSocket> Socket;
        QByteArray Code;
        QByteArray SessionId;
        Received Request;
        QByteArray Cookie;
        bool Encrypted = false;
    };
    HoldCheck holdCheck_;
    QList<Held> held_;

    const Options options_;
    QTcpServer *server_;
    QHash<QTcpSocket *, QByteArray> buffers_;
    QHash<QString, Function> functions_;
    QHash<QByteArray, Session> sessions_;
    QList<Received> received_;
    struct Failure
    {
        int Status;
        int Count;
    };
    QList<Failure> failures_;
    int drops_ = 0;
    std::vector<TRmtValuePtr> objectData_;
    QList<QByteArray> objectDataIn_;
    bool extraValue_ = false;
    bool closeSession_ = false;
    int declineEncryption_ = 0;
    int wrongControlKeys_ = 0;
    bool newSessionOnHello_ = false;
    GateCipherSettings cipher_;
    int connections_ = 0;
    bool silent_ = false;
    QString error_;
};

} // namespace testserver
