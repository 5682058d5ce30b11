/*
 * Keeps one set of gateway fields and copies them into the options of two separate connections,
 * which do the network work on their own. Setters for the address, port, TLS and proxy go through
 * one path: compare, close both connections, store, then push the fields to both. Timeouts are
 * pushed without closing. Events come back the other way, turned into a status for the Get or the
 * Put handler, until the destructor sets the closing flag that silences them.
 */
#include "remote/Lib/RmtHttpPortalClient.h"

#include "core/LogThread.h"

#include <QThread>

namespace {

const QByteArray DefaultModulePath = "/$rmtgate";

} // namespace

TRmtHttpPortalClient::TRmtHttpPortalClient(QObject *parent, std::function<qint64()> connectionClock)
    : TRmtPortalCli(parent)
{
    TRmtConnection::Options options;
    // The clock has to be given here, since TRmtConnection::SetSettings keeps the one a connection
    // already has.
    options.Clock = std::move(connectionClock);
    options.ReconnectAfterMs = ReconnectAfterMs;
    options.ReplyTimeoutMs = GetReplyTimeoutMs();
    FGetClient = std::make_unique<TRmtConnection>(options);
    FPutClient = std::make_unique<TRmtConnection>(options);
    BindStatus(*FGetClient, &TRmtHttpPortalClient::OnStatusGet);
    BindStatus(*FPutClient, &TRmtHttpPortalClient::OnStatusPut);
    SetGetClient(FGetClient.get());
    SetPutClient(FPutClient.get());
    SetModuleFileName(DefaultModulePath);
    ApplySettings();
}

TRmtHttpPortalClient::~TRmtHttpPortalClient()
{
    // Nothing reaches the application from here on: the modules let go of their requests without
    // events, and the workers end before the connections' events go.
    FClosing = true;
    SetGetClient(nullptr);
    SetPutClient(nullptr);
    CloseConnections();
    for (TRmtConnection *connection : {FGetClient.get(), FPutClient.get()}) {
        connection->OnConnect = connection->OnConnectError = connection->OnDisconnect = nullptr;
        connection->OnBeginRequest = connection->OnResponseData = connection->OnResponseDone =
            connection->OnResponseAbort = nullptr;
    }
}

void TRmtHttpPortalClient::BindStatus(TRmtConnection &connection, StatusEvent event)
{
    // Each handler holds its status by value but the connection by reference, so it must not
    // outlive that connection. A finished reply reports open again because a kept-alive socket may
    // stay up for the next request.
    const auto report = [this, &connection, event](TRmtPHttpConnStatus status) {
        return [this, &connection, event, status](TRmtConnection *) {
            ReportStatus(connection, event, status);
        };
    };
    connection.OnConnect = report(TRmtPHttpConnStatus::rmtcOpen);
    connection.OnBeginRequest = report(TRmtPHttpConnStatus::rmtcSending);
    connection.OnResponseData = report(TRmtPHttpConnStatus::rmtcReceiving);
    connection.OnResponseDone = report(TRmtPHttpConnStatus::rmtcOpen);
    connection.OnResponseAbort = report(TRmtPHttpConnStatus::rmtcError);
    connection.OnConnectError = report(TRmtPHttpConnStatus::rmtcError);
    connection.OnDisconnect = report(TRmtPHttpConnStatus::rmtcClosed);
}

void TRmtHttpPortalClient::ReportStatus(TRmtConnection &connection, StatusEvent event, TRmtPHttpConnStatus status)
{
    const TRmtHttpPortalClientEvent &handler = this->*event;
    if (FClosing || !handler)
        return;
    // Called directly when syncing is off or this is already the connection object's thread;
    // otherwise Sync carries the call over. The lambda there captures by reference, so it relies
    // on Sync not returning before the handler has run.
    if (!AutoSyncEvents || QThread::currentThread() == connection.thread())
        handler(this, status);
    else
        connection.Sync([&] { handler(this, status); });
}

template<typename T> void TRmtHttpPortalClient::Change(T &field, const T &value)
{
    if (field == value)
        return;
    // Closing comes before storing, so an equal value must return above or it would abort queued
    // requests for nothing.
    CloseConnections();
    field = value;
    ApplySettings();
}

void TRmtHttpPortalClient::ApplySettings()
{
    bool portOk = false;
    const uint port = FGatePort.trimmed().toUInt(&portOk);
    for (TRmtConnection *connection : {FGetClient.get(), FPutClient.get()}) {
        // Starting from the connection's own options preserves what is not kept in this class,
        // such as TimeoutsOfAPI and the reconnect pause.
        TRmtConnection::Options options = connection->Settings();
        options.ServerAddr = FGateAddr;
        // " 8443 " gives 8443; an empty text, "abc", "0" or "70000" falls back to 443 with TLS and
        // 80 without.
        options.ServerPort = portOk && port > 0 && port <= 65535 ? quint16(port) : quint16(FSSL ? 443 : 80);
        options.UseSSL = FSSL;
        options.CaCertificates = FCACertificates;
        options.Proxy = FProxy;
        options.ReplyTimeoutMs = GetReplyTimeoutMs();
        connection->SetSettings(std::move(options));
    }
}

void TRmtHttpPortalClient::SetGateAddr(const QString &value)
{
    Change(FGateAddr, value);
    SetModuleHost(FGateAddr.toUtf8());
}

void TRmtHttpPortalClient::SetGatePort(const QString &value)
{
    Change(FGatePort, value);
}

void TRmtHttpPortalClient::SetGate_ISAPI(const QString &value)
{
    Change(FGateISAPI, value.trimmed());
    // "/app" gives "/app/gate"; blank text gives the default path.
    SetModuleFileName(FGateISAPI.isEmpty() ? DefaultModulePath : FGateISAPI.toUtf8() + "/gate");
}

void TRmtHttpPortalClient::SetGate_Proxy(bool value)
{
    Change(FProxy.UseProxy, value);
}

void TRmtHttpPortalClient::SetGate_SSL(bool value)
{
    Change(FSSL, value);
}

void TRmtHttpPortalClient::SetGate_ProxyAddr(const QString &value)
{
    // With the proxy on, an empty address makes ProxyFor ask the system for an HTTP proxy.
    // "proxy1:3128" is read as http with port 3128, and without a port 80 is used.
    Change(FProxy.ProxyAddr, value);
}

void TRmtHttpPortalClient::SetGate_ProxyBypass(const QString &value)
{
    Change(FProxy.ProxyBypass, value);
}

void TRmtHttpPortalClient::SetGate_ProxyUserName(const QString &value)
{
    Change(FProxy.ProxyUserName, value);
}

void TRmtHttpPortalClient::SetGate_ProxyPassword(const QString &value)
{
    Change(FProxy.ProxyPassword, value);
}

void TRmtHttpPortalClient::SetGate_CAFile(const QString &path)
{
    if (path == FCAFile)
        return;
    QList<QSslCertificate> certificates;
    if (!path.isEmpty()) {
        // FixedString takes the path literally, so wildcard characters in a file name are not
        // expanded.
        certificates = QSslCertificate::fromPath(path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        if (certificates.isEmpty())
            TLogThread::Log(QStringLiteral("ERROR"),
                            QStringLiteral("TRmtHttpPortalClient.SetGate_CAFile > no certificate in \"%1\"").arg(path));
    }
    CloseConnections();
    FCAFile = path;
    FCACertificates = certificates;
    ApplySettings();
}

void TRmtHttpPortalClient::SetGate_WinHttp(bool value)
{
    // No connection option depends on this value, yet changing it still closes both connections.
    Change(FWinHttp, value);
}

void TRmtHttpPortalClient::SetGate_CryptPlugin(TRmtCryptPlugin *value)
{
    Change(FCryptPlugin, value);
}

void TRmtHttpPortalClient::SetMultiThreaded(bool value)
{
    Change(FMultiThreaded, value);
}

void TRmtHttpPortalClient::SetGate_Timeout(int seconds)
{
    FTimeout = seconds;
    ApplySettings();
}

void TRmtHttpPortalClient::SetReplyTimeoutMs(int ms)
{
    FReplyTimeoutMs = ms;
    ApplySettings();
}

void TRmtHttpPortalClient::SetTimeoutsOfAP_Get(const TRmtTimeoutsOfAPI &value)
{
    TRmtConnection::Options options = FGetClient->Settings();
    // Send and receive limits are in seconds and can only shorten the reply timeout: at 30000 ms,
    // 10 gives 10000 and 60 leaves 30000.
    options.TimeoutsOfAPI = value;
    FGetClient->SetSettings(std::move(options));
}

void TRmtHttpPortalClient::SetTimeoutsOfAP_Put(const TRmtTimeoutsOfAPI &value)
{
    TRmtConnection::Options options = FPutClient->Settings();
    options.TimeoutsOfAPI = value;
    FPutClient->SetSettings(std::move(options));
}

bool TRmtHttpPortalClient::GetConnected() const
{
    return FGetClient->Connected() || FPutClient->Connected();
}

void TRmtHttpPortalClient::SetConnected(bool value)
{
    if (!value) {
        CloseConnections();
        return;
    }
    // Both calls only wake the workers and return; success or failure arrives later through the
    // status events.
    FGetClient->Connect();
    FPutClient->Connect();
}

void TRmtHttpPortalClient::CloseConnections()
{
    FGetClient->Disconnect();
    FPutClient->Disconnect();
}

void TRmtHttpPortalClient::Disconnect()
{
    if (!GetConnected())
        return;
    // Turned off before closing, this clears a pending reconnect and stops a lost socket from
    // scheduling another during the wait.
    FGetClient->SetAutoConnect(false);
    FPutClient->SetAutoConnect(false);
    CloseConnections();
    WaitWhile([this] { return GetConnected(); }, DisconnectWaitMs);
    // Events served during the wait can queue new requests, and a queued request would open a
    // socket again, so the queues are emptied before reconnecting is allowed.
    FGetClient->SkipRequests();
    FPutClient->SkipRequests();
    FGetClient->SetAutoConnect(true);
    FPutClient->SetAutoConnect(true);
}

void TRmtHttpPortalClient::SetActive(bool value)
{
    TRmtPortalCli::SetActive(value);
    // Checked after the base call, because it depends on the login state that call leaves; a
    // client still logged in keeps its connections.
    if (!value && !IsLoggedIn())
        CloseConnections();
}
