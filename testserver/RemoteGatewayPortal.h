#pragma once
// The portal side of the test gateway: users log in by name over two connections each, register
// to be seen ("Host") or to be told ("Control"), exchange queued rows by "Put" and receive them by
// "Get", which is held until something arrives for the user, a test releases it or its hold time
// ends. Keeps the stored parameters per user ("User.Get/Set/Add/Del").

#include "testserver/RemoteGateway.h"

#include <QTimer>

namespace testserver {

class RemoteGatewayPortal : public QObject
{
    Q_OBJECT
public:
    // Installs the portal's functions on the gateway.
    explicit RemoteGatewayPortal(RemoteGateway &gateway, QObject *parent = nullptr);

    // A user who may log in with the password.
    void AddUser(const QString &name, const QString &password);
    // An unknown name logging in becomes a user with the password it brought (the one-time names
    // under which the plug-ins start the viewer and the host in local runs).
    bool AcceptNewUsers = false;
    // How long a "Get" with nothing to answer is held, on the clock: below the clients' 30 seconds
    // without a reply byte after which they drop the connection.
    qint64 HoldMs = 20000;
    // A login under a name that is logged in is refused while the earlier login called within
    // this time (0: the hold time and 10 seconds); after it, the new login takes the name over.
    qint64 LoginStaleMs = 0;
    // A login that ends takes its user out of every group, and the members are told; false plays
    // a gateway that tells only of the logout, or only of the new login that took the name.
    bool TellGroupsAtLogout = true;
    // A login that has not called for this long is ended as a logout ends it (its program was
    // killed or lost its network): its viewers are told. A live client calls at least once per
    // hold time and ping period. 0 keeps such logins for good.
    qint64 QuietLoginEndsMs = 40000;
    std::function<qint64()> Clock;
    // Answers every held "Get" now.
    void ReleaseGets();
    // Functions whose answer is held until ReleaseGets (a gateway that stops answering them).
    QStringList HoldAlways;
    // The code of every non-empty "Put" queue, and the "x" of every "Get" and "Put", in arrival order.
    QList<QByteArray> Queues() const { return queues_; }
    QList<int> Sequences() const { return sequences_; }
    // The calls that arrived, by function name, in order.
    QStringList Calls() const { return calls_; }
    QString Password(const QString &user) const;
    // The members of a user's group.
    QStringList Members(const QString &owner, const QString &group) const;
    // The stored parameters of a user.
    QByteArray StoredParams(const QString &user) const;

private:
    struct User
    {
        QString Name;
        QString Password;
        QString PortalId; // of the current login; empty while logged out
        bool Host = false, Control = false;
        std::unique_ptr<TRmtRecord> Info;
        // What the next "Get" answers: (from, item) in arrival order.
        std::vector<std::pair<QString, TRmtValuePtr>> Outbox;
        QHash<QString, QStringList> Groups;
        TRmtRecord Params;
        qint64 LastSeen = 0; // on the clock, the last call of its login
    };
    using Session = RemoteGateway::Session;

    TRmtValuePtr Login(const TRmtFunctionInfo &call, Session *session, bool relogin);
    // The user of a logged-in session; none (with the error to answer) otherwise.
    User *Current(Session *session, TRmtValuePtr &error);
    TRmtValuePtr Register(const TRmtFunctionInfo &call, Session *session, bool host);
    TRmtValuePtr Get(Session *session);
    TRmtValuePtr Put(const TRmtFunctionInfo &call, Session *session);
    TRmtValuePtr Logout(const TRmtFunctionInfo &call, Session *session);
    void Push(const QString &to, const QString &from, TRmtValuePtr item);
    void GroupChange(User &owner, const QString &group, const QString &member, bool on);
    TRmtValuePtr LoginRecord(const User &user) const;
    // The answer to "User.Get": RestrictAccess, AllowUsers and SuperUsers, then the rest stored.
    static TRmtValuePtr StoredParamsRecord(const User &user);
    // Logs the user out: its groups are left (members told), hosts' watchers told it is gone;
    // takenOver: a new login takes the name.
    void EndLogin(User &user, bool takenOver);
    User *Find(const QString &name);
    void CheckHoldTimes();
    // Answers the held calls pick chooses; their users did not call just now.
    void ReleaseHeld(const std::function<bool(const Session &)> &pick = {});

    RemoteGateway &gateway_;
    QHash<QString, User *> users_; // by lower-case name
    std::vector<std::unique_ptr<User>> owned_;
    QHash<QByteArray, qint64> heldSince_; // session id -> when its Get was held
    QStringList calls_;
    QList<QByteArray> queues_;
    QList<int> sequences_;
    QTimer holdTimer_;
    bool releasing_ = false;
};

} // namespace testserver
