#pragma once
// The HTTP client transport of remote calls: one connection to the gateway with a serialised
// request queue served by a worker thread, one session, status events passed to the links that
// own the requests, main-thread synchronisation and one-shot timers. Requests travel as HTTP/1.1
// on a kept-alive socket, over TLS when asked (certificates always checked) and through an HTTP
// proxy when one is set; a reply body is bounded. A lost or refused connection can be made again
// after a pause, measured on the connection's clock.

#include "core/MainThreadSync.h"
#include "remote/Lib/RmtContainers.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QTcpSocket;
class TRmtConnection;
class TRmtDataClientLink;

using TRmtHeaders = QList<QPair<QByteArray, QByteArray>>;

class TRmtRequest
{
public:
    QByteArray Method = "POST";
    QByteArray FileName; // the URL path
    QByteArray Host;     // the Host header; the server address when empty
    QByteArray UserAgent;
    QByteArray ContentType;
    QByteArray Body;
    // Objects and flags of the link that owns the request; never sent.
    TRmtInfo Info;
    TRmtDataClientLink *Owner = nullptr;

    QByteArray Query(const QByteArray &name) const;
    bool HasQuery(const QByteArray &name) const;
    void SetQuery(const QByteArray &name, const QByteArray &value);
    void RemoveQuery(const QByteArray &name);
    const TRmtHeaders &QueryItems() const { return FQuery; }

    // Marked for sending again once this attempt is over.
    bool Reposting = false;
    // How often it was sent again.
    int RepostCount = 0;
    // Dropped before it was written; its reply, if any, is not used.
    bool Skipped = false;
    bool Rejected = false;

    // The bytes that go on the wire. Through a proxy the target carries the scheme and address
    // (proxyPrefix, "http://host:port") and proxyAuthorization, when given, is sent to the proxy.
    QByteArray Wire(const QByteArray &defaultHost, const QByteArray &proxyPrefix = QByteArray(),
                    const QByteArray &proxyAuthorization = QByteArray()) const;

private:
    TRmtHeaders FQuery;
};

class TRmtResponse
{
public:
    int StatusCode = 0;
    QByteArray StatusText;
    TRmtHeaders Headers;
    QByteArray Body;

    QByteArray Header(const QByteArray &name) const;
    bool HasCookie(const QByteArray &name) const;
    QByteArray Cookie(const QByteArray &name) const;
};

using TRmtNotifyEvent = std::function<void(TRmtConnection *sender)>;

// The HTTP proxy of a connection.
struct TRmtProxySettings
{
    bool UseProxy = false;
    // "http://host:port" (or without the scheme); the system's proxy for the server when empty.
    QString ProxyAddr;
    // Hosts reached directly: separated by ";", "," or blanks, "*" as a wildcard, "<local>" for
    // names without a dot.
    QString ProxyBypass;
    QString ProxyUserName;
    QString ProxyPassword;

    bool operator==(const TRmtProxySettings &) const = default;
    // True when host is on the bypass list.
    bool Bypasses(const QString &host) const;
};

// Time limits of the connection's socket operations, in seconds; 0 keeps the transport's own.
struct TRmtTimeoutsOfAPI
{
    int ConnectTimeout = 0;
    int SendTimeout = 0;
    int ReceiveTimeout = 0;

    bool operator==(const TRmtTimeoutsOfAPI &) const = default;
};

// A one-shot timer of a connection, measured on the connection's clock and checked by its worker
// every 50 ms; it fires on the worker, or queued to the main thread.
class TRmtTimer
{
public:
    TRmtTimer(TRmtConnection &connection, bool onMainThread, std::function<void()> fire);
    ~TRmtTimer();
    TRmtTimer(const TRmtTimer &) = delete;
    TRmtTimer &operator=(const TRmtTimer &) = delete;

    void Arm(qint64 ms);
    void Stop();
    bool Armed() const;

private:
    friend class TRmtConnection;
    TRmtConnection &FConnection;
    const bool FOnMainThread;
    std::function<void()> FFire;
    qint64 FDue = -1; // guarded by the connection's lock
    std::shared_ptr<std::atomic<bool>> FAlive = std::make_shared<std::atomic<bool>>(true);
};

class TRmtConnection : public QObject
{
public:
    struct Options
    {
        QString ServerAddr = QStringLiteral("127.0.0.1");
        quint16 ServerPort = 80;
        // Longer reply bodies are a response error, read no further.
        qint64 MaxResponseBytes = qint64(64) * 1024 * 1024;
        int ConnectTimeoutMs = 10000;
        // Without any byte of the reply arriving.
        int ReplyTimeoutMs = 60000;
        TRmtTimeoutsOfAPI TimeoutsOfAPI;
        // Milliseconds of the timers' clock; steady time when unset.
        std::function<qint64()> Clock;
        // HTTPS: the server's certificate must check out against the system's authorities and
        // CaCertificates (a site's own authority); a failed check fails the connection.
        bool UseSSL = false;
        QList<QSslCertificate> CaCertificates;
        TRmtProxySettings Proxy;
        // After a refused, failed or lost connection, a new one is made this long afterwards
        // while AutoConnect is on; below 0 only requests make connections.
        int ReconnectAfterMs = -1;
    };

    explicit TRmtConnection(Options options, QObject *parent = nullptr);
    ~TRmtConnection() override;

    // A copy: the settings may change between two connections.
    Options Settings() const;
    // Closes the connection when the server or the way to it changes; the queue stays.
    void SetSettings(Options options);
    qint64 Now() const;

    // Any thread: queues the request and starts the worker when it is not running. calledInEvent
    // is accepted for the callers' sake; requests are served in order either way.
    void PostRequest(std::unique_ptr<TRmtRequest> request, bool calledInEvent = false);
    // Inside BeginRequest only: the request goes first; the current one starts again after it.
    void InsertRequest(std::unique_ptr<TRmtRequest> request);
    // A request was inserted ahead of the current one during its BeginRequest.
    bool InsertedAhead() const;
    // Main thread: cancels pending synchronised steps first, so a worker waiting for the main
    // thread returns at once; then stops the worker, closes the socket and aborts what was queued.
    void Disconnect();
    // No request running or waiting.
    bool Idle() const;

    // Connected to the server at this moment.
    bool Connected() const { return FConnected.load(); }
    // Any thread: makes the connection without waiting for a request.
    void Connect();
    // Requests wait while the connection is closed and AutoConnect is off (and no Connect asked).
    bool GetAutoConnect() const { return FAutoConnect.load(); }
    void SetAutoConnect(bool value);
    // Main thread: every queued request not yet started is aborted to its owner.
    void SkipRequests();

    // The request being served and its reply (worker, or the main thread while the worker waits).
    TRmtRequest *Request() const { return FReplayRequest ? FReplayRequest : FCurrent.get(); }
    TRmtResponse *Response() const { return FReplayResponse ? FReplayResponse : FResponse.get(); }
    // For tools that feed replies without a network: request and response are the current pair
    // until called again with none.
    void SetCurrentForReplay(TRmtRequest *request, TRmtResponse *response)
    {
        FReplayRequest = request;
        FReplayResponse = response;
    }

    // The session: none until opened.
    TRmtSession *Session() const { return FSession.get(); }
    // Closes any session first, then opens one under id and tells the links.
    void OpenSession(const QByteArray &id);
    void CloseSession();
    // The session, or else a new one without an id that the links are not told of: it holds state
    // a link needs before the server names the session. Opening a session replaces it.
    TRmtSession *UnnamedSession();

    // Runs step on the main thread and waits for it; runs it directly on the main thread and
    // after Disconnect.
    bool Sync(const std::function<void()> &step);
    // Workers waiting in Sync at this moment.
    int SyncWaiting() const;

    void AddLink(TRmtDataClientLink *link);
    // Drops the link's queued requests without events; a request of the link under way stops the
    // worker first.
    void RemoveLink(TRmtDataClientLink *link);

    // The state of the socket: made, refused (or its TLS check failed), closed. Fired on the worker,
    // or on the thread that disconnects.
    TRmtNotifyEvent OnConnect, OnConnectError, OnDisconnect;
    // Events a link passes on when it has no next link.
    TRmtNotifyEvent OnBeginRequest, OnResponseDone, OnResponseData, OnResponseAbort, OnResponseReject, OnSessionOpen,
        OnSessionClose, OnRepostCheck, OnConnectLost;
    // An error a link raised to the transport ("<Class>.<Operation> > <message>" also goes to the log).
    std::function<void(TRmtConnection *sender, const QString &message)> OnRequestError;
    // The local address of the last connection made; empty before one.
    QString LocalAddress() const
    {
        std::lock_guard guard(FLock);
        return FLocalAddress;
    }

private:
    friend class TRmtTimer;
    void StartWorker();
    void WorkerLoop();
    void Serve(std::unique_ptr<TRmtRequest> request);
    // Sends the current request and reads its reply into FResponse; false when the connection
    // failed on the way.
    bool Exchange();
    bool EnsureSocket();
    // Takes the current settings; a socket opened under settings that changed is closed.
    void RefreshSettings();
    // Opens the socket (TLS and proxy as set); fires OnConnect or OnConnectError.
    bool OpenSocket();
    // The socket is gone: OnDisconnect, and the pause before a new one when lost is true.
    void SocketClosed(bool lost);
    // Finds out, between requests, a socket its server has closed.
    void CheckIdleSocket();
    void FireState(const TRmtNotifyEvent TRmtConnection::*event);
    void AbortRequests(std::deque<std::unique_ptr<TRmtRequest>> &requests, TRmtDataClientLink *dropOwner);
    bool WaitReadable(int timeoutMs);
    bool ReadReply(TRmtResponse &response, bool &keepAlive);
    void FireDueTimers();
    void ReportError(const char *operation, const QString &message);
    // Stops the worker; requests of dropOwner go without events, the others are aborted.
    void Stop(TRmtDataClientLink *dropOwner);
    std::vector<TRmtDataClientLink *> LinksCopy() const;

    Options FOptions; // under FLock
    const std::function<qint64()> FClock;
    std::unique_ptr<MainThreadSync> FSync;
    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::deque<std::unique_ptr<TRmtRequest>> FQueue;
    std::vector<std::unique_ptr<TRmtRequest>> FInserted;
    std::vector<TRmtDataClientLink *> FLinks;
    std::vector<TRmtTimer *> FTimers;
    std::unique_ptr<TRmtRequest> FCurrent;
    std::unique_ptr<TRmtResponse> FResponse;
    TRmtRequest *FReplayRequest = nullptr;
    TRmtResponse *FReplayResponse = nullptr;
    std::condition_variable FTimerDone;
    const TRmtTimer *FFiring = nullptr;
    std::thread::id FFiringThread;
    std::unique_ptr<TRmtSession> FSession;
    bool FSessionOpened = false; // FSession was opened and announced to the links
    std::unique_ptr<QTcpSocket> FSocket; // worker thread only
    Options FActive;                     // the settings of FSocket (worker thread only)
    bool FViaProxy = false;              // FSocket goes to a proxy that forwards plain requests
    std::atomic<bool> FConnected{false};
    std::atomic<bool> FAutoConnect{true};
    bool FConnectAsked = false; // under FLock
    bool FSkipQueued = false;   // under FLock: the worker aborts the queue
    std::atomic<bool> FReopen{false}; // the settings changed: the next request opens a new socket
    qint64 FReconnectDue = -1;  // under FLock; -1: none pending
    QString FLocalAddress;               // of the last socket connected (under FLock)
    QByteArray FReadBuffer;
    std::thread FWorker;
    std::atomic<bool> FStop{false};
};

// A link on a connection: the owner of requests, told of everything that happens to them.
class TRmtDataClientLink
{
public:
    virtual ~TRmtDataClientLink();

    TRmtConnection *Client() const { return FClient; }
    void SetClient(TRmtConnection *client);
    // The next link in the chain that events are passed on to; the connection's events without one.
    TRmtDataClientLink *Link = nullptr;
    bool AutoSyncEvents = false;

    virtual void BeginRequest(TRmtConnection *sender) { PassOn(&TRmtDataClientLink::BeginRequest, &TRmtConnection::OnBeginRequest, sender); }
    virtual void ResponseDone(TRmtConnection *sender) { PassOn(&TRmtDataClientLink::ResponseDone, &TRmtConnection::OnResponseDone, sender); }
    virtual void ResponseData(TRmtConnection *sender) { PassOn(&TRmtDataClientLink::ResponseData, &TRmtConnection::OnResponseData, sender); }
    virtual void ResponseAbort(TRmtConnection *sender) { PassOn(&TRmtDataClientLink::ResponseAbort, &TRmtConnection::OnResponseAbort, sender); }
    virtual void ResponseReject(TRmtConnection *sender) { PassOn(&TRmtDataClientLink::ResponseReject, &TRmtConnection::OnResponseReject, sender); }
    virtual void SessionOpen(TRmtConnection *sender) { PassOn(&TRmtDataClientLink::SessionOpen, &TRmtConnection::OnSessionOpen, sender); }
    virtual void SessionClose(TRmtConnection *sender) { PassOn(&TRmtDataClientLink::SessionClose, &TRmtConnection::OnSessionClose, sender); }
    virtual void RepostCheck(TRmtConnection *sender) { PassOn(&TRmtDataClientLink::RepostCheck, &TRmtConnection::OnRepostCheck, sender); }
    virtual void DataReceived(TRmtConnection *) {}
    virtual void ConnectLost(TRmtConnection *) {}

protected:
    using LinkStep = void (TRmtDataClientLink::*)(TRmtConnection *);
    void PassOn(LinkStep step, TRmtNotifyEvent TRmtConnection::*event, TRmtConnection *sender);
    // On the main thread when AutoSyncEvents, else directly.
    void SyncEvent(TRmtConnection *sender, const std::function<void()> &step);

private:
    friend class TRmtConnection;
    TRmtConnection *FClient = nullptr;
};
