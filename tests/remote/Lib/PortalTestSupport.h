/*
 * Sets up portal clients whose settings match those of the test gateway and turns what happens to
 * them into lines of text a test can wait for. A PortalUser is complete once constructed but not
 * yet connected: the test calls SetActive(true) and then follows the log, where client events and
 * the module's received calls share one order. PortalCipher is the single source of the key and
 * addends for both ends, so a change there reaches gateway and clients together.
 */
#pragma once
// Portal clients against the test gateway's portal: each user has its client with its own two
// connections, an event log of its portal events and a module recording what arrives.

#include "ClientTestSupport.h"
#include "remote/Lib/RmtHttpPortalClient.h"
#include "remote/Lib/RmtZLib.h"
#include "testserver/RemoteGatewayPortal.h"

// Logs every message it receives as "<from> <code of the call>".
class RecordingModule : public TRmtPModule
{
public:
    // Keeps a reference, so the log has to outlive the module.
    explicit RecordingModule(EventLog &log)
        : log_(log)
    {}
    // Writes the call out as text at once and keeps no pointer to it, so nothing here depends on
    // how long the call lives.
    void HandleDataReceived(QObject *, const QString &from, TRmtFunctionInfo *call) override
    {
        QByteArray code;
        call->to_Code(code);
        log_.Add(QStringLiteral("data %1 %2").arg(from, QString::fromUtf8(code)));
    }

private:
    EventLog &log_;
};

// A call "Msg" carrying n.
inline std::unique_ptr<TRmtFunctionInfo> Message(int n)
{
    auto call = std::make_unique<TRmtFunctionInfo>(QStringLiteral("Msg"));
    call->SetInteger(QStringLiteral("n"), n);
    return call;
}

// The cipher settings the test gateway and the clients share.
inline GateCipherSettings PortalCipher()
{
    return GateCipherSettings{QByteArray("portal-key"), TRmtControlAddends{37, 29, 23, 15, 12}};
}

struct PortalUser
{
    PortalUser(const QString &address, const QString &name, bool visible, bool notify,
               std::function<qint64()> connectionClock = {})
        : client(nullptr, std::move(connectionClock))
        , module(log)
    {
        client.SetGateAddr(address);
        client.SetGatePort(QString::number(testserver::RemoteGateway::DefaultPort));
        client.SetDataEncrypt(16);
        client.SetDataForceEncrypt(true);
        client.SetDataSecureKey(QString::fromLatin1(PortalCipher().SecureKey));
        // Get and put run over separate connections, so the addends have to be set on both
        // modules. With just one set, the other would not match the gateway's cipher.
        client.GetModule().ControlAddends = PortalCipher().Addends;
        client.PutModule().ControlAddends = PortalCipher().Addends;
        client.SetLoginUserName(name);
        // Tests have to register the user at the gateway with this same password, "pw-" followed
        // by the name.
        client.SetLoginPassword(QStringLiteral("pw-") + name);
        client.SetUserVisible(visible);
        client.SetUserNotify(notify);
        module.SetClient(&client);
        LogEvents(client, log);
    }

    // Static and taking the abstract client, so that a client without a PortalUser around it can
    // be logged too. Each assignment replaces the handler set before, and a test may in turn
    // replace one afterwards. The handlers hold the log by reference.
    static void LogEvents(TAbsPortalClient &client, EventLog &log)
    {
        client.OnLogIn = [&log](TAbsPortalClient *) {
            log.Add(QStringLiteral("LogIn"));
        };
        client.OnLogOut = [&log](TAbsPortalClient *) {
            log.Add(QStringLiteral("LogOut"));
        };
        client.OnStart = [&log](TAbsPortalClient *, TRmtValue *) {
            log.Add(QStringLiteral("Start"));
        };
        client.OnParams = [&log](TAbsPortalClient *, TRmtValue *) {
            log.Add(QStringLiteral("Params"));
        };
        client.OnError = [&log](TAbsPortalClient *, const QString &m) {
            log.Add(QStringLiteral("Error ") + m);
        };
        client.OnFatalError = [&log](TAbsPortalClient *, const QString &m) {
            log.Add(QStringLiteral("FatalError ") + m);
        };
        client.OnInformationMessage = [&log](TAbsPortalClient *, const QString &m) {
            log.Add(QStringLiteral("Info ") + m);
        };
        client.OnUserLoggedIn = [&log](TAbsPortalClient *, const QString &u) {
            log.Add(QStringLiteral("UserLoggedIn ") + u);
        };
        client.OnUserLoggedOut = [&log](TAbsPortalClient *, const QString &u) {
            log.Add(QStringLiteral("UserLoggedOut ") + u);
        };
        // Builds one handler per group event. The name is captured as a pointer, which is fine for
        // the string literals passed below but would dangle for a temporary buffer.
        const auto group = [&log](const char *name) {
            return [&log, name](TAbsPortalClient *, const QString &g, const QString &u) {
                log.Add(QStringLiteral("%1 %2 %3").arg(QLatin1StringView(name), g, u));
            };
        };
        client.On_UserJoinedMyGroup = group("UserJoinedMyGroup");
        client.On_UserLeftMyGroup = group("UserLeftMyGroup");
        client.On_JoinedUsersGroup = group("JoinedUsersGroup");
        client.On_LeftUsersGroup = group("LeftUsersGroup");
    }

    // The order of these members matters: the module is destroyed first, then the client it is
    // attached to, and the log both write to goes last.
    EventLog log;
    TRmtHttpPortalClient client;
    RecordingModule module;
};
