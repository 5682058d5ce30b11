/*
 * Requests pass from PostRequest through one queue to a worker thread, where Serve takes each
 * through its owner's events: BeginRequest, the exchange, then data and done, or loss and abort.
 * An owner can insert another request ahead, skip its own or ask for a repeat, and Serve puts the
 * requests back in the queue accordingly. FLock guards the queue, the links and the timers and is
 * not recursive, so link handlers and timer firings run with it released. The same worker checks
 * the timers between requests. Stopping cancels waits for the main thread, joins the worker and
 * only then aborts what is left.
 */
#include "remote/Lib/RmtHttpClient.h"

#include "core/LogThread.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <chrono>

namespace {

// Longest sleep of an idle worker. Nothing signals FWake when a timer falls due or a reconnect
// pause ends, so the loop has to wake by time to notice.
constexpr int StepMs = 50;

bool SameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

TDateTime NowAsDateTime()
{
    // Days since 1899-12-30, the date-time of the value model.
    const QDateTime now = QDateTime::currentDateTime();
    // The epoch takes the zone of now because msecsTo compares instants; a UTC epoch would shift
    // the result by the zone's offset. Noon on 1900-01-01 gives 2.5: two whole days and 43200000 /
    // 86400000.
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), now.timeZone());
    return double(epoch.msecsTo(now)) / 86400000.0;
}

} // namespace

// --- requests and replies ---

QByteArray TRmtRequest::Query(const QByteArray &name) const
{
    // The first item of that name wins, compared with case. An absent name and an empty value both
    // give an empty array; HasQuery tells them apart.
    for (const auto &[key, value] : FQuery) {
        if (key == name)
            return value;
    }
    return QByteArray();
}

bool TRmtRequest::HasQuery(const QByteArray &name) const
{
    for (const auto &item : FQuery) {
        if (item.first == name)
            return true;
    }
    return false;
}

void TRmtRequest::SetQuery(const QByteArray &name, const QByteArray &value)
{
    // Replacing in place keeps the item's position in the URL; a new name goes to the end.
    for (auto &item : FQuery) {
        if (item.first == name) {
            item.second = value;
            return;
        }
    }
    FQuery.append({name, value});
}

void TRmtRequest::RemoveQuery(const QByteArray &name)
{
    // Drops each item of that name, while SetQuery changes just the first.
    FQuery.removeIf([&](const QPair<QByteArray, QByteArray> &item) { return item.first == name; });
}

QByteArray TRmtRequest::Wire(const QByteArray &defaultHost, const QByteArray &proxyPrefix,
                             const QByteArray &proxyAuthorization) const
{
    // Without a path the target is "/". With the query a=1 and b="x y" a POST starts "POST
    // /?a=1&b=x%20y HTTP/1.1".
    QByteArray target = proxyPrefix + (FileName.isEmpty() ? QByteArray("/") : FileName);
    for (qsizetype i = 0; i < FQuery.size(); ++i) {
        target += i == 0 ? '?' : '&';
        // Bytes are read as Latin-1 and encoded as UTF-8, so the byte E9 goes out as %C3%A9.
        target += QUrl::toPercentEncoding(QString::fromLatin1(FQuery[i].first)) + '=' +
                  QUrl::toPercentEncoding(QString::fromLatin1(FQuery[i].second));
    }
    QByteArray wire = Method + ' ' + target + " HTTP/1.1\r\nHost: " + (Host.isEmpty() ? defaultHost : Host) + "\r\n";
    if (!proxyAuthorization.isEmpty())
        wire += "Proxy-Authorization: " + proxyAuthorization + "\r\n";
    if (!UserAgent.isEmpty())
        wire += "User-Agent: " + UserAgent + "\r\n";
    if (!ContentType.isEmpty())
        wire += "Content-Type: " + ContentType + "\r\n";
    // Sent even for an empty body, as 0: on a kept-alive socket the length is what marks the end
    // of the request.
    wire += "Content-Length: " + QByteArray::number(Body.size()) + "\r\n\r\n";
    return wire + Body;
}

QByteArray TRmtResponse::Header(const QByteArray &name) const
{
    // Header names match without regard to case, as HTTP requires. The first match wins, and a
    // missing header looks the same as an empty one.
    for (const auto &[key, value] : Headers) {
        if (SameName(key, name))
            return value;
    }
    return QByteArray();
}

bool TRmtResponse::HasCookie(const QByteArray &name) const
{
    for (const auto &[key, value] : Headers) {
        if (SameName(key, "Set-Cookie") && value.left(value.indexOf(';')).split('=').first().trimmed() == name)
            return true;
    }
    return false;
}

QByteArray TRmtResponse::Cookie(const QByteArray &name) const
{
    for (const auto &[key, value] : Headers) {
        if (!SameName(key, "Set-Cookie"))
            continue;
        // Cuts off the attributes: "sid=a=b; Path=/" leaves "sid=a=b". Splitting at the first "="
        // then gives the name sid and the value "a=b". Cookie names, unlike header names, are
        // compared with case.
        const QByteArray pair = value.left(value.indexOf(';'));
        const qsizetype eq = pair.indexOf('=');
        if (eq > 0 && pair.left(eq).trimmed() == name)
            return pair.mid(eq + 1).trimmed();
    }
    return QByteArray();
}

// --- timers ---

TRmtTimer::TRmtTimer(TRmtConnection &connection, bool onMainThread, std::function<void()> fire)
    : FConnection(connection)
    , FOnMainThread(onMainThread)
    , FFire(std::move(fire))
{
    // The worker may be walking FTimers, so joining the list needs the lock. The timer stays idle
    // until Arm.
    std::lock_guard guard(FConnection.FLock);
    FConnection.FTimers.push_back(this);
}

TRmtTimer::~TRmtTimer()
{
    // A firing already queued to the main thread holds its own reference to this flag and does
    // nothing once it is false.
    FAlive->store(false);
    // After leaving the list the timer cannot be picked again. A firing under way on another
    // thread is waited for, so what its function uses can be freed after this destructor.
    std::unique_lock guard(FConnection.FLock);
    std::erase(FConnection.FTimers, this);
    // A timer freed by its own firing (a handler that switches the ping off) does not wait for itself.
    if (FConnection.FFiringThread != std::this_thread::get_id())
        FConnection.FTimerDone.wait(guard, [&] { return FConnection.FFiring != this; });
}

void TRmtTimer::Arm(qint64 ms)
{
    // Arming again replaces the earlier due time. At clock 1000, Arm(300) sets 1300, and the first
    // check at or after that fires it. Arm starts no worker, so the timer waits until one runs.
    const qint64 due = FConnection.Now() + ms;
    std::lock_guard guard(FConnection.FLock);
    FDue = due;
    FConnection.FWake.notify_all();
}

void TRmtTimer::Stop()
{
    std::lock_guard guard(FConnection.FLock);
    // Clears the due time only; a firing that FireDueTimers has already picked is not recalled.
    FDue = -1;
}

bool TRmtTimer::Armed() const
{
    std::lock_guard guard(FConnection.FLock);
    return FDue >= 0;
}

// --- the connection ---

TRmtConnection::TRmtConnection(Options options, QObject *parent)
    : QObject(parent)
    , FOptions(std::move(options))
    , FClock(FOptions.Clock)
{}

TRmtConnection::~TRmtConnection()
{
    // The worker must be gone before the session and the links are touched. The links are still
    // told of the session's end, and clearing FClient afterwards keeps their destructors from
    // calling into a freed connection.
    Disconnect();
    CloseSession();
    // Links that outlive the connection forget it.
    for (TRmtDataClientLink *link : LinksCopy())
        link->FClient = nullptr;
}

qint64 TRmtConnection::Now() const
{
    if (FClock)
        return FClock();
    // Steady time, so a change of the system clock neither fires timers early nor holds them back.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TRmtConnection::StartWorker()
{
    // Called with FLock held, so the new thread waits at its first lock until the caller is done.
    // Each worker gets a fresh FSync, as Stop cancels the previous one.
    FSync = std::make_unique<MainThreadSync>(this);
    FStop = false;
    FWorker = std::thread([this] { WorkerLoop(); });
}

void TRmtConnection::PostRequest(std::unique_ptr<TRmtRequest> request, bool)
{
    std::lock_guard guard(FLock);
    FQueue.push_back(std::move(request));
    // Not joinable before the first request and again after Stop has joined, so posting after a
    // Disconnect starts a new worker.
    if (!FWorker.joinable())
        StartWorker();
    FWake.notify_all();
}

void TRmtConnection::InsertRequest(std::unique_ptr<TRmtRequest> request)
{
    // Only parked here: Serve moves these to the front of the queue when BeginRequest returns, and
    // empties the list before each request.
    std::lock_guard guard(FLock);
    FInserted.push_back(std::move(request));
}

bool TRmtConnection::InsertedAhead() const
{
    std::lock_guard guard(FLock);
    return !FInserted.empty();
}

bool TRmtConnection::Idle() const
{
    std::lock_guard guard(FLock);
    return FQueue.empty() && !FCurrent;
}

bool TRmtConnection::Sync(const std::function<void()> &step)
{
    // The connection's own thread must not wait for itself, so the step runs directly. Elsewhere
    // the result is false when no worker was ever started, as FSync does not exist yet.
    if (QThread::currentThread() == thread()) {
        step();
        return true;
    }
    return FSync ? FSync->Run(step) : false;
}

int TRmtConnection::SyncWaiting() const
{
    return FSync ? FSync->Waiting() : 0;
}

void TRmtConnection::Disconnect()
{
    Stop(nullptr);
}

void TRmtConnection::Stop(TRmtDataClientLink *dropOwner)
{
    // Must come before the join: a worker waiting in Sync for this thread would otherwise never
    // end.
    if (FSync)
        FSync->Cancel();
    {
        std::lock_guard guard(FLock);
        FStop = true;
        FWake.notify_all();
    }
    if (FWorker.joinable())
        FWorker.join();
    std::deque<std::unique_ptr<TRmtRequest>> leftovers;
    {
        std::lock_guard guard(FLock);
        // A request interrupted by the stop is in this queue too, since Serve puts it back when it
        // sees FStop. The flags are reset so that the next worker starts afresh.
        leftovers.swap(FQueue);
        FStop = false;
        FSkipQueued = false;
        FConnectAsked = false;
        FReconnectDue = -1;
    }
    // The exchange makes OnDisconnect fire once, and not at all when no connection was open.
    if (FConnected.exchange(false))
        FireState(&TRmtConnection::OnDisconnect);
    AbortRequests(leftovers, dropOwner);
}

void TRmtConnection::AbortRequests(std::deque<std::unique_ptr<TRmtRequest>> &requests, TRmtDataClientLink *dropOwner)
{
    // What was queued fails for good, so no handler waits for a reply that never comes.
    for (auto &request : requests) {
        // Requests without an owner have nobody to tell, and those of a link that is leaving go
        // silently.
        if (!request->Owner || request->Owner == dropOwner)
            continue;
        {
            std::lock_guard guard(FLock);
            // The request becomes the current one so that Request() returns it inside
            // ResponseAbort.
            FCurrent = std::move(request);
        }
        try {
            FCurrent->Owner->ResponseAbort(this);
        } catch (const std::exception &e) {
            ReportError("Disconnect", QString::fromUtf8(e.what()));
        }
        std::lock_guard guard(FLock);
        FCurrent.reset();
    }
}

void TRmtConnection::AddLink(TRmtDataClientLink *link)
{
    std::lock_guard guard(FLock);
    if (std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end())
        FLinks.push_back(link);
}

void TRmtConnection::RemoveLink(TRmtDataClientLink *link)
{
    bool underWay = false;
    {
        std::lock_guard guard(FLock);
        std::erase(FLinks, link);
        // Only waiting requests can be erased here. One being served belongs to the worker, so it
        // is left to Stop, which drops it without an event because its owner is passed as
        // dropOwner.
        std::erase_if(FQueue, [&](const std::unique_ptr<TRmtRequest> &r) { return r->Owner == link; });
        underWay = FCurrent && FCurrent->Owner == link;
    }
    if (underWay)
        Stop(link);
}

std::vector<TRmtDataClientLink *> TRmtConnection::LinksCopy() const
{
    std::lock_guard guard(FLock);
    // Callers walk a copy, so a handler may add or remove links without upsetting the loop or
    // meeting a held lock.
    return FLinks;
}

void TRmtConnection::OpenSession(const QByteArray &id)
{
    CloseSession();
    FSession = std::make_unique<TRmtSession>();
    FSession->ID = id;
    const Options options = Settings();
    FSession->PeerText = options.ServerAddr.toLatin1() + ':' + QByteArray::number(options.ServerPort);
    FSession->OpenTime = NowAsDateTime();
    FSessionOpened = true;
    for (TRmtDataClientLink *link : LinksCopy()) {
        // An exception from one link is reported and the remaining links are still told.
        try {
            link->SessionOpen(this);
        } catch (const std::exception &e) {
            ReportError("SessionOpen", QString::fromUtf8(e.what()));
        }
    }
}

TRmtSession *TRmtConnection::UnnamedSession()
{
    if (!FSession) {
        FSession = std::make_unique<TRmtSession>();
        // Marks the session as unannounced, so CloseSession discards it without SessionClose
        // events.
        FSessionOpened = false;
    }
    return FSession.get();
}

void TRmtConnection::CloseSession()
{
    if (!FSession)
        return;
    if (!FSessionOpened) {
        FSession.reset();
        return;
    }
    // Cleared before the events, while FSession itself stays until all links were told, so they
    // can still read it.
    FSessionOpened = false;
    for (TRmtDataClientLink *link : LinksCopy()) {
        try {
            link->SessionClose(this);
        } catch (const std::exception &e) {
            ReportError("SessionClose", QString::fromUtf8(e.what()));
        }
    }
    FSession.reset();
}

void TRmtConnection::ReportError(const char *operation, const QString &message)
{
    TLogThread::Log(QStringLiteral("ERROR"),
                    QStringLiteral("TRmtConnection.%1 > %2").arg(QLatin1StringView(operation), message));
    if (OnRequestError)
        OnRequestError(this, message);
}

// --- the worker ---

void TRmtConnection::FireDueTimers()
{
    std::vector<TRmtTimer *> due;
    {
        std::lock_guard guard(FLock);
        const qint64 now = Now();
        for (TRmtTimer *timer : FTimers) {
            if (timer->FDue >= 0 && now >= timer->FDue) {
                // Disarmed before it fires, so the function may call Arm again to repeat itself.
                timer->FDue = -1;
                due.push_back(timer);
            }
        }
    }
    for (TRmtTimer *timer : due) {
        std::unique_lock guard(FLock);
        // An earlier firing in this round may have freed this timer. The list is searched for the
        // pointer before anything is read through it.
        if (std::find(FTimers.begin(), FTimers.end(), timer) == FTimers.end())
            continue;
        if (timer->FOnMainThread) {
            // The call carries copies of the flag and the function, not the timer, which may be
            // gone when the main thread gets to it.
            QMetaObject::invokeMethod(
                this, [alive = timer->FAlive, fire = timer->FFire] { if (alive->load()) fire(); },
                Qt::QueuedConnection);
            continue;
        }
        // These two fields let the timer's destructor wait for this firing, or skip the wait when
        // the firing itself frees the timer.
        FFiring = timer;
        FFiringThread = std::this_thread::get_id();
        // A copy: the firing may free the timer.
        const std::function<void()> fire = timer->FFire;
        guard.unlock();
        try {
            fire();
        } catch (const std::exception &e) {
            ReportError("Timer", QString::fromUtf8(e.what()));
        }
        guard.lock();
        FFiring = nullptr;
        FFiringThread = std::thread::id();
        FTimerDone.notify_all();
    }
}

void TRmtConnection::WorkerLoop()
{
    for (;;) {
        std::unique_ptr<TRmtRequest> next;
        bool connect = false;
        std::deque<std::unique_ptr<TRmtRequest>> skipped;
        {
            std::unique_lock guard(FLock);
            if (FStop)
                break;
            if (FSkipQueued) {
                FSkipQueued = false;
                // Taken out under the lock but aborted after it is released, as AbortRequests
                // locks FLock itself.
                skipped.swap(FQueue);
            }
            // Nothing goes out during the pause after a lost connection, nor while the connection
            // is closed and may not open by itself.
            const bool pausing = FReconnectDue >= 0 && Now() < FReconnectDue;
            // An open connection, AutoConnect or an explicit request to connect lets the queue
            // move. Waiting requests come before a bare connect.
            const bool mayOpen = FConnected || FAutoConnect || FConnectAsked;
            if (!FQueue.empty() && !pausing && mayOpen) {
                next = std::move(FQueue.front());
                FQueue.pop_front();
            } else if (!pausing && !FConnected && (FConnectAsked || (FReconnectDue >= 0 && FAutoConnect))) {
                connect = true;
                // Clears the pause that has run out, so that one due time leads to one attempt.
                FReconnectDue = -1;
            } else {
                FWake.wait_for(guard, std::chrono::milliseconds(StepMs));
            }
        }
        AbortRequests(skipped, nullptr);
        if (next) {
            Serve(std::move(next));
        } else if (connect) {
            RefreshSettings();
            OpenSocket();
        } else {
            CheckIdleSocket();
        }
        FireDueTimers();
    }
    // A Qt socket belongs to the thread that made it, so it is released here before the worker
    // ends. Unread bytes of the old connection go with it.
    FSocket.reset();
    FReadBuffer.clear();
}

void TRmtConnection::Serve(std::unique_ptr<TRmtRequest> request)
{
    TRmtRequest *r = request.get();
    TRmtDataClientLink *owner = r->Owner;
    {
        std::lock_guard guard(FLock);
        FCurrent = std::move(request);
        FInserted.clear();
    }
    FResponse.reset();
    const auto finish = [this] {
        std::lock_guard guard(FLock);
        FCurrent.reset();
        FResponse.reset();
    };
    // Puts the current request back with the inserted ones ahead of it, in the order they were
    // inserted. With A and B inserted during C and D waiting, pushing C, B, A to the front gives
    // A, B, C, D.
    const auto requeue = [this] {
        std::lock_guard guard(FLock);
        FQueue.push_front(std::move(FCurrent));
        for (auto it = FInserted.rbegin(); it != FInserted.rend(); ++it)
            FQueue.push_front(std::move(*it));
        FInserted.clear();
    };
    // Runs one event of the owner and turns an exception into a report and false, so a failing
    // handler cannot end the worker thread.
    const auto step = [&](const char *name, void (TRmtDataClientLink::*operation)(TRmtConnection *)) {
        try {
            (owner->*operation)(this);
            return true;
        } catch (const std::exception &e) {
            ReportError(name, QString::fromUtf8(e.what()));
            return false;
        }
    };
    if (!owner) {
        finish();
        return;
    }
    r->Reposting = false;
    RefreshSettings();
    if (!step("BeginRequest", &TRmtDataClientLink::BeginRequest)) {
        // A request its owner cannot prepare fails for good.
        {
            std::lock_guard guard(FLock);
            // Requests inserted before the failure are dropped with it.
            FInserted.clear();
        }
        r->Skipped = true;
        step("ResponseAbort", &TRmtDataClientLink::ResponseAbort);
        finish();
        return;
    }
    // Nothing has been sent yet. On a stop the request goes back for Stop to abort; with requests
    // inserted it goes behind them and gets a new BeginRequest later.
    if (FStop || InsertedAhead()) {
        requeue();
        return;
    }
    // An owner that sets Skipped in BeginRequest gets ResponseDone without any exchange.
    if (r->Skipped) {
        step("ResponseDone", &TRmtDataClientLink::ResponseDone);
        finish();
        return;
    }
    const bool answered = Exchange();
    // Checked before any reply event, so a stopped request ends in Stop's abort and not in a
    // handler for half-finished data.
    if (FStop) {
        requeue();
        return;
    }
    if (answered) {
        step("ResponseData", &TRmtDataClientLink::ResponseData);
        step("DataReceived", &TRmtDataClientLink::DataReceived);
    } else {
        step("ConnectLost", &TRmtDataClientLink::ConnectLost);
        // The owner may set Reposting here to have the request sent again; ResponseAbort follows
        // only if it does not.
        step("RepostCheck", &TRmtDataClientLink::RepostCheck);
        if (!r->Reposting)
            step("ResponseAbort", &TRmtDataClientLink::ResponseAbort);
    }
    if (r->Reposting) {
        r->Reposting = false;
        // Handlers can use this count to limit repeats: it is 2 when the third attempt begins.
        // ResponseDone waits for the attempt that is not repeated.
        ++r->RepostCount;
        r->Skipped = false;
        r->Rejected = false;
        requeue();
        return;
    }
    if (answered)
        step("ResponseDone", &TRmtDataClientLink::ResponseDone);
    finish();
}

// --- links ---

TRmtDataClientLink::~TRmtDataClientLink()
{
    SetClient(nullptr);
}

void TRmtDataClientLink::SetClient(TRmtConnection *client)
{
    // Setting the same client again must change nothing, as RemoveLink would drop the link's
    // queued requests.
    if (client == FClient)
        return;
    if (FClient)
        FClient->RemoveLink(this);
    FClient = client;
    if (FClient)
        FClient->AddLink(this);
}

void TRmtDataClientLink::PassOn(LinkStep step, TRmtNotifyEvent TRmtConnection::*event, TRmtConnection *sender)
{
    // The call through the member pointer is virtual, so the next link's override runs. Connection
    // events fire only at the end of the chain, and not for a null sender or an unset event.
    if (Link) {
        (Link->*step)(sender);
        return;
    }
    if (sender && sender->*event)
        (sender->*event)(sender);
}

void TRmtDataClientLink::SyncEvent(TRmtConnection *sender, const std::function<void()> &step)
{
    // Without a sender there is no thread to hand the step to, so it runs where it is.
    if (AutoSyncEvents && sender)
        sender->Sync(step);
    else
        step();
}
