/*
 * Wires a connection pool, a user and an event receiver into one client that runs inside the test
 * process. MSClient::Acquire hands the pool a factory, and a connection built by it gets Host as
 * the receiver of its events. MSHost::event carries out socket commands on the connection named in
 * them and records messages, results and infos in lists. Tests read those lists and Main's calls,
 * so the event loop has to run between an action and its check.
 */
#pragma once
// A message-server client for the integration tests: a user record, a recording main window,
// the pool, and a main-form object that does with the posted socket commands and messages what
// the main window does (connect, disconnect, free; acknowledge a received note once stored).

#include "../protocol/ConnectionTestSupport.h"
#include "core/UserInfo.h"
#include "fakes/RecordingMainWindow.h"
#include "platform/Messages.h"
#include "protocol/CSocket_CT_MS.h"
#include "protocol/MSList.h"
#include "protocol/SavedMsgInfo.h"
#include "protocol/uMsgPacketInfo.h"
#include "testserver/UserDirectory.h"

#include <QFont>
#include <QPointer>
#include <QRegularExpression>
#include <memory>

// The password form every test user logs in with (the SHA-256 hex of "orlin1234"), and a
// directory of users who use it.
inline const QByteArray TestPasswordForm = "b713498e43697b6da2a37a30626b0f2f35aa2675d205eb8b91016fe36f21f992";

// The ids go into the JSON text unescaped, so they must hold no quotes or backslashes. Each serves
// as id, uid and NAME alike; the ids kim and lee give two entries, with a comma before the second
// only.
inline testserver::UserDirectory MakeTestDirectory(const QStringList &ids)
{
    QByteArray json = R"({"organisation":{"code":"ORG1","name":"Org","order":"1","fileKey":"1"},"users":[)";
    for (qsizetype i = 0; i < ids.size(); ++i) {
        json += (i ? "," : "") + QByteArray(R"({"id":")") + ids.at(i).toUtf8() + R"(","uid":")" + ids.at(i).toUtf8() +
                R"(","passwordSha256":")" + TestPasswordForm + R"(","profile":{"NAME":")" + ids.at(i).toUtf8() +
                R"("}})";
    }
    json += "]}";
    testserver::UserDirectory directory;
    QString error;
    if (!directory.LoadJson(json, &error))
        qFatal("test directory: %s", qPrintable(error));
    return directory;
}

class MSHost : public QObject
{
public:
    explicit MSHost(TMSList &pool)
        : pool_(pool)
    {}

    QStringList Commands;
    QList<TSocketInfo> Infos;
    QStringList Results; // texts that end the session
    QList<std::shared_ptr<TMsgPacketData>> Messages;
    // Read when a note arrives, so a test can swap it between notes; one that returns false leaves
    // the note unacknowledged.
    std::function<bool(const TMsgPacketData &)> Store = [](const TMsgPacketData &) {
        return true;
    };

    bool event(QEvent *e) override
    {
        if (e->type() != platform::WindowMessageEvent::type())
            return QObject::event(e);
        auto *m = static_cast<platform::WindowMessageEvent *>(e);
        if (m->Msg == WM_SOCKET_COMMAND) {
            const auto command = m->Payload.value<TSocketCommand>();
            Commands << command.Command;
            auto *conn = qobject_cast<TCSocket_CT_MS *>(command.Connection.data());
            // The cast gives null for a null pointer or another class; by then the command is
            // already recorded, and the event counts as handled.
            if (!conn)
                return true;
            // Text other than these two words is taken as the address to connect to, with the port
            // the connection already has.
            if (command.Command == QLatin1String("FREE"))
                conn->StartFreeTimer();
            else if (command.Command == QLatin1String("DISCONNECT"))
                conn->Disconnect();
            else
                conn->ConnectByAddress(command.Command, conn->Port());
        } else if (m->Msg == WM_RECV_MSG_PACKET) {
            const auto packet = m->Payload.value<TRecvMsgPacket>();
            Messages << packet.Data;
            // Other kinds, such as the chat lines of kind "2", are only recorded. The
            // acknowledgement runs in the same event as the recording, so a test that sees the
            // message knows Store was already offered it.
            if (packet.Data->MessageKind == "1" || packet.Data->MessageKind == "4")
                pool_.AcknowledgeNote(packet.Source.value<TCSocket_CT_MS_Data>(), *packet.Data, Store);
        } else if (m->Msg == WM_SOCKET_RESULT) {
            Results << m->Payload.toString();
        } else if (m->Msg == WM_SOCKET_INFO) {
            Infos << m->Payload.value<TSocketInfo>();
        }
        return true;
    }

private:
    TMSList &pool_;
};

class MSClient
{
public:
    explicit MSClient(const QString &id)
        : User(QFont(), QString())
        , Host(Pool)
    {
        User.LoginID = User.UserID = User.UserName = id;
        User.EncPassword = QString::fromUtf8(TestPasswordForm);
        User.StatusCode = "ONL";
        User.InstallStore(std::make_unique<TMsgPacketInfo>());
        User.InstallStore(std::make_unique<TSavedMsgInfo>());
        Pool.SetLog(Log.Fn());
    }
    ~MSClient()
    {
        // The connections were built on Host, User, Main and Pool, so they go while those members
        // still exist. One deleted earlier reads as null here, and deleting null does nothing.
        for (const QPointer<TCSocket_CT_MS> &conn : std::as_const(made_))
            delete conn.data();
    }

    TCSocket_CT_MS *Acquire(const QString &address, const QByteArray &firstLine,
                            quint16 port = TCSocket_CT_MS::DefaultPort)
    {
        return Pool.Acquire(address, port, firstLine, [this] {
            auto *conn = new TCSocket_CT_MS(&Host, User, Main, Pool);
            conn->SetLog(Log.Fn());
            made_ << conn;
            return conn;
        });
    }
    // Lines of Calls that start with the operation's name.
    QStringList CallsOf(const QString &operation) const
    {
        // The word boundary keeps a shorter name from matching a longer one: "ReceiveMK" does not
        // find "ReceiveMKR". The name is used as a pattern, unescaped.
        return Main.Calls.filter(QRegularExpression(QStringLiteral("^") + operation + QStringLiteral("\\b")));
    }
    // Counts every connection the factory built, also those deleted since, as their null entries
    // stay in the list.
    int Made() const { return int(made_.size()); }

    RecordingLog Log;
    TUserInfo User;
    RecordingMainWindow Main;
    TMSList Pool;
    MSHost Host;

private:
    QList<QPointer<TCSocket_CT_MS>> made_;
};
