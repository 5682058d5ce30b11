// The connection's socket: made on demand or when asked, over TLS with the certificate checked,
// directly or through an HTTP proxy; found out when its server closes it; made again after a pause
// when it was refused or lost.
#include "remote/Lib/RmtHttpClient.h"

#include "core/LogThread.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>
#include <optional>

namespace {

constexpr int StepMs = 50;

// The proxy a connection to options' server goes through; NoProxy for a direct one, none for a
// proxy that cannot be used.
std::optional<QNetworkProxy> ProxyFor(const TRmtConnection::Options &options)
{
    const TRmtProxySettings &settings = options.Proxy;
    if (!settings.UseProxy || settings.Bypasses(options.ServerAddr))
        return QNetworkProxy(QNetworkProxy::NoProxy);
    QString address = settings.ProxyAddr.trimmed();
    if (address.isEmpty()) {
        const QUrl server(
            QStringLiteral("%1://%2:%3")
                .arg(options.UseSSL ? QStringLiteral("https") : QStringLiteral("http"), options.ServerAddr)
                .arg(options.ServerPort));
        for (QNetworkProxy proxy : QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(server))) {
            if (proxy.type() != QNetworkProxy::HttpProxy)
                continue;
            if (!settings.ProxyUserName.isEmpty()) {
                proxy.setUser(settings.ProxyUserName);
                proxy.setPassword(settings.ProxyPassword);
            }
            return proxy;
        }
        return QNetworkProxy(QNetworkProxy::NoProxy);
    }
    if (!address.contains(QStringLiteral("://")))
        address.prepend(QStringLiteral("http://"));
    const QUrl url(address);
    // Spoken to in plain, a proxy meant to be reached over TLS would see the credentials in the clear.
    if (url.host().isEmpty() || url.scheme().compare(QStringLiteral("http"), Qt::CaseInsensitive) != 0) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TRmtConnection.Connect > proxy address \"%1\" is not an http:// address")
                            .arg(settings.ProxyAddr));
        return std::nullopt;
    }
    return QNetworkProxy(QNetworkProxy::HttpProxy, url.host(), quint16(url.port(80)), settings.ProxyUserName,
                         settings.ProxyPassword);
}

} // namespace

bool TRmtProxySettings::Bypasses(const QString &host) const
{
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    for (const QString &entry : ProxyBypass.split(separators, Qt::SkipEmptyParts)) {
        if (entry.compare(QStringLiteral("<local>"), Qt::CaseInsensitive) == 0) {
            if (!host.contains(QLatin1Char('.')) && !host.contains(QLatin1Char(':')))
                return true;
            continue;
        }
        if (QRegularExpression::fromWildcard(entry, Qt::CaseInsensitive).match(host).hasMatch())
            return true;
    }
    return false;
}

TRmtConnection::Options TRmtConnection::Settings() const
{
    std::lock_guard guard(FLock);
    return FOptions;
}

void TRmtConnection::SetSettings(Options options)
{
    std::lock_guard guard(FLock);
    const bool reopen = options.ServerAddr != FOptions.ServerAddr || options.ServerPort != FOptions.ServerPort ||
                        options.UseSSL != FOptions.UseSSL || options.CaCertificates != FOptions.CaCertificates ||
                        options.Proxy != FOptions.Proxy;
    options.Clock = FOptions.Clock;
    FOptions = std::move(options);
    if (reopen)
        FReopen = true;
}

void TRmtConnection::Connect()
{
    std::lock_guard guard(FLock);
    FConnectAsked = true;
    if (!FWorker.joinable())
        StartWorker();
    FWake.notify_all();
}

void TRmtConnection::SetAutoConnect(bool value)
{
    FAutoConnect = value;
    std::lock_guard guard(FLock);
    if (!value)
        FReconnectDue = -1;
    FWake.notify_all();
}

void TRmtConnection::SkipRequests()
{
    std::deque<std::unique_ptr<TRmtRequest>> skipped;
    {
        std::lock_guard guard(FLock);
        if (FWorker.joinable()) {
            // The worker aborts them between two requests, where no request is current.
            FSkipQueued = true;
            FWake.notify_all();
            return;
        }
        skipped.swap(FQueue);
    }
    AbortRequests(skipped, nullptr);
}

void TRmtConnection::FireState(const TRmtNotifyEvent TRmtConnection::*event)
{
    if (!(this->*event))
        return;
    try {
        (this->*event)(this);
    } catch (const std::exception &e) {
        ReportError("State", QString::fromUtf8(e.what()));
    }
}

void TRmtConnection::RefreshSettings()
{
    const bool reopen = FReopen.exchange(false);
    FActive = Settings();
    if (reopen && FSocket)
        SocketClosed(false);
}

bool TRmtConnection::EnsureSocket()
{
    if (FSocket && FSocket->state() == QAbstractSocket::ConnectedState) {
        // A kept-alive socket the server has closed meanwhile is found out before anything is
        // written, so a request is never lost half-way on a dead socket.
        FSocket->waitForReadyRead(0);
        if (FSocket->state() == QAbstractSocket::ConnectedState && FSocket->bytesAvailable() == 0)
            return true;
        SocketClosed(false);
    }
    return OpenSocket();
}

bool TRmtConnection::OpenSocket()
{
    FSocket.reset();
    FReadBuffer.clear();
    FViaProxy = false;
    const Options &options = FActive;
    const std::optional<QNetworkProxy> way = ProxyFor(options);
    const QNetworkProxy proxy = way.value_or(QNetworkProxy(QNetworkProxy::NoProxy));
    std::unique_ptr<QTcpSocket> socket;
    QSslSocket *tls = nullptr;
    if (!way) {
        // No attempt: the connection fails as a refused one.
    } else if (options.UseSSL) {
        auto secure = std::make_unique<QSslSocket>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(options.CaCertificates);
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        secure->setSslConfiguration(configuration);
        // Through a proxy the tunnel is asked for with CONNECT.
        secure->setProxy(proxy);
        tls = secure.get();
        socket = std::move(secure);
        tls->connectToHostEncrypted(options.ServerAddr, options.ServerPort);
    } else {
        socket = std::make_unique<QTcpSocket>();
        socket->setProxy(QNetworkProxy::NoProxy);
        // A proxy takes plain requests with the whole address in their target.
        FViaProxy = proxy.type() == QNetworkProxy::HttpProxy;
        if (FViaProxy)
            socket->connectToHost(proxy.hostName(), proxy.port());
        else
            socket->connectToHost(options.ServerAddr, options.ServerPort);
    }
    const int limit = options.TimeoutsOfAPI.ConnectTimeout > 0 ? options.TimeoutsOfAPI.ConnectTimeout * 1000
                                                               : options.ConnectTimeoutMs;
    QElapsedTimer waited;
    waited.start();
    bool ready = false;
    while (socket && !FStop && waited.elapsed() < limit) {
        ready = tls ? tls->waitForEncrypted(StepMs) : socket->waitForConnected(StepMs);
        if (ready || socket->state() == QAbstractSocket::UnconnectedState)
            break;
    }
    if (!ready) {
        if (tls && !tls->sslHandshakeErrors().isEmpty()) {
            QStringList errors;
            for (const QSslError &error : tls->sslHandshakeErrors())
                errors << error.errorString();
            TLogThread::Log(QStringLiteral("ERROR"),
                            QStringLiteral("TRmtConnection.Connect > %1").arg(errors.join(QStringLiteral("; "))));
        }
        FViaProxy = false;
        if (!FStop) {
            FireState(&TRmtConnection::OnConnectError);
            std::lock_guard guard(FLock);
            if (options.ReconnectAfterMs >= 0 && FAutoConnect)
                FReconnectDue = Now() + options.ReconnectAfterMs;
        }
        return false;
    }
    FSocket = std::move(socket);
    {
        std::lock_guard guard(FLock);
        FLocalAddress = FSocket->localAddress().toString();
        FConnectAsked = false;
        FReconnectDue = -1;
    }
    FConnected = true;
    FireState(&TRmtConnection::OnConnect);
    return true;
}

void TRmtConnection::SocketClosed(bool lost)
{
    FSocket.reset();
    FReadBuffer.clear();
    FViaProxy = false;
    if (lost) {
        std::lock_guard guard(FLock);
        if (FActive.ReconnectAfterMs >= 0 && FAutoConnect)
            FReconnectDue = Now() + FActive.ReconnectAfterMs;
    }
    if (FConnected.exchange(false))
        FireState(&TRmtConnection::OnDisconnect);
}

void TRmtConnection::CheckIdleSocket()
{
    if (!FSocket)
        return;
    RefreshSettings();
    if (!FSocket)
        return;
    FSocket->waitForReadyRead(0);
    // Between requests a kept-alive socket has nothing to say: bytes or an end mean it is gone.
    if (FSocket->state() != QAbstractSocket::ConnectedState || FSocket->bytesAvailable() > 0)
        SocketClosed(true);
}
