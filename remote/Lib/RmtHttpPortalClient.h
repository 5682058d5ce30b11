#pragma once
// The portal client bound to the gateway over HTTP: it owns the Get and the Put connection, sets
// where they go (address, port, path, TLS, proxy), makes them again 2 s after a refused or lost
// connection, reports their state and closes them in order.

#include "remote/Lib/RmtPortalCli.h"

#include <QList>
#include <QSslCertificate>
#include <memory>

enum class TRmtPHttpConnStatus : std::uint8_t { rmtcClosed, rmtcOpen, rmtcSending, rmtcReceiving, rmtcError };

using TRmtHttpPortalClientEvent = std::function<void(TAbsPortalClient *sender, TRmtPHttpConnStatus status)>;

// A TLS add-on of the transport. Kept as a setting; TLS here is always Qt's own.
class TRmtCryptPlugin;

class TRmtHttpPortalClient : public TRmtPortalCli
{
public:
    static constexpr int ReconnectAfterMs = 2000;
    static constexpr qint64 DisconnectWaitMs = 10000;

    // connectionClock measures the reconnect pause (steady time when empty); tests inject one.
    explicit TRmtHttpPortalClient(QObject *parent = nullptr, std::function<qint64()> connectionClock = {});
    ~TRmtHttpPortalClient() override;

    // --- where the connections go; a change closes both first ---
    QString GetGateAddr() const { return FGateAddr; }
    void SetGateAddr(const QString &value);
    QString GetGatePort() const { return FGatePort; }
    void SetGatePort(const QString &value);
    QString GetGate_ISAPI() const { return FGateISAPI; }
    void SetGate_ISAPI(const QString &value);
    bool GetGate_Proxy() const { return FProxy.UseProxy; }
    void SetGate_Proxy(bool value);
    bool GetGate_SSL() const { return FSSL; }
    void SetGate_SSL(bool value);
    QString GetGate_ProxyAddr() const { return FProxy.ProxyAddr; }
    void SetGate_ProxyAddr(const QString &value);
    QString GetGate_ProxyBypass() const { return FProxy.ProxyBypass; }
    void SetGate_ProxyBypass(const QString &value);
    QString GetGate_ProxyUserName() const { return FProxy.ProxyUserName; }
    void SetGate_ProxyUserName(const QString &value);
    QString GetGate_ProxyPassword() const { return FProxy.ProxyPassword; }
    void SetGate_ProxyPassword(const QString &value);
    // PEM file of the site's own certificate authority, trusted besides the system's; empty for
    // none. A file without a certificate is logged and trusts nothing more.
    QString GetGate_CAFile() const { return FCAFile; }
    void SetGate_CAFile(const QString &path);
    // Kept for the settings' sake: the transport has one way to the network and one TLS, and
    // serves each connection on its own worker thread whatever MultiThreaded says.
    bool GetGate_WinHttp() const { return FWinHttp; }
    void SetGate_WinHttp(bool value);
    TRmtCryptPlugin *GetGate_CryptPlugin() const { return FCryptPlugin; }
    void SetGate_CryptPlugin(TRmtCryptPlugin *value);
    bool GetMultiThreaded() const { return FMultiThreaded; }
    void SetMultiThreaded(bool value);

    // Seconds without a reply byte before a connection counts as lost; applied without closing.
    int GetGate_Timeout() const { return FTimeout; }
    void SetGate_Timeout(int seconds);
    // The same in milliseconds, in place of the seconds while above 0 (a shorter wait of a test).
    void SetReplyTimeoutMs(int ms);
    int GetReplyTimeoutMs() const { return FReplyTimeoutMs > 0 ? FReplyTimeoutMs : FTimeout * 1000; }
    TRmtTimeoutsOfAPI GetTimeoutsOfAP_Get() const { return FGetClient->Settings().TimeoutsOfAPI; }
    void SetTimeoutsOfAP_Get(const TRmtTimeoutsOfAPI &value);
    TRmtTimeoutsOfAPI GetTimeoutsOfAP_Put() const { return FPutClient->Settings().TimeoutsOfAPI; }
    void SetTimeoutsOfAP_Put(const TRmtTimeoutsOfAPI &value);

    // Either connection is connected; true asks both to connect, false closes both.
    bool GetConnected() const;
    void SetConnected(bool value);

    TRmtHttpPortalClientEvent OnStatusGet, OnStatusPut;

    // Aborts what both connections have queued (Get first) and closes them.
    void CloseConnections();
    // Closes both connections without their making a new one, waiting (events served, user input
    // not) at most DisconnectWaitMs on the client's clock. Nothing to do when not connected.
    void Disconnect();
    // Logging out closes both connections once the client is logged out.
    void SetActive(bool value) override;

    TRmtConnection &GetClient() { return *FGetClient; }
    TRmtConnection &PutClient() { return *FPutClient; }

private:
    using StatusEvent = TRmtHttpPortalClientEvent TRmtHttpPortalClient::*;
    void BindStatus(TRmtConnection &connection, StatusEvent event);
    void ReportStatus(TRmtConnection &connection, StatusEvent event, TRmtPHttpConnStatus status);
    // Closes both connections when value differs from field, then stores it and applies it.
    template<typename T> void Change(T &field, const T &value);
    void ApplySettings();

    std::unique_ptr<TRmtConnection> FGetClient, FPutClient;
    QString FGateAddr, FGatePort, FGateISAPI, FCAFile;
    QList<QSslCertificate> FCACertificates;
    TRmtProxySettings FProxy;
    bool FSSL = false;
    bool FWinHttp = false;
    bool FMultiThreaded = false;
    TRmtCryptPlugin *FCryptPlugin = nullptr;
    int FTimeout = 30;
    int FReplyTimeoutMs = 0;
    std::atomic<bool> FClosing{false};
};
