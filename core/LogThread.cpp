/*
 * Carries log entries from the calling threads to the log files through a bounded queue. Add
 * queues a request and starts the writer if needed; Execute takes one at a time, and LogWork picks
 * the file by kind. One mutex guards the queue, the flags, the loss counter, the clock and the
 * thread handle, but it is not held during the writer's file work, so callers do not wait for the
 * disk. Terminate lets the writer empty the queue before joining it.
 */
#include "core/LogThread.h"

#include "core/AppInfo.h"
#include "core/CommonClass.h"

#include <cstdlib>
#include <exception>

namespace {

QString messageOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

TLogThread::TLogThread() = default;

TLogThread::~TLogThread()
{
    Terminate();
}

TLogThread &TLogThread::Instance()
{
    // Deliberately never destroyed: code that runs during static destruction may still log.
    static TLogThread *instance = [] {
        // Static initialisation runs this once even when several threads log first together, so
        // one exit handler is registered.
        auto *created = new TLogThread;
        std::atexit([] { TLogThread::Shutdown(); });
        return created;
    }();
    return *instance;
}

void TLogThread::Log(const QString &kind, const QString &text)
{
    Instance().Add(kind, text);
}

void TLogThread::Flush()
{
    Instance().WaitIdle();
}

void TLogThread::Shutdown()
{
    Instance().Terminate();
}

void TLogThread::Add(const QString &kind, const QString &text)
{
    try {
        std::lock_guard lock(FLock);
        if (FTerminated)
            return;
        // The request being written has already left the queue and does not count; with 20000
        // waiting, the next only raises FDropped.
        if (FQueue.size() >= MaxQueued) {
            ++FDropped;
            return;
        }
        FQueue.push_back(TLogRequest{kind, text});
        // Started under the lock, so two first callers cannot both create a writer. If creation
        // throws, the request stays queued and the next Add tries again.
        if (!FThread.joinable())
            FThread = std::thread([this] { Execute(); });
    } catch (...) {
        ReportError(QStringLiteral(".Log - "), messageOf(std::current_exception()), QString());
        return;
    }
    FWake.notify_one();
}

void TLogThread::WaitIdle()
{
    std::unique_lock lock(FLock);
    // An empty queue is not enough, because the writer removes a request before writing it;
    // FWriting covers that gap. Without a thread handle the call returns at once.
    FIdle.wait(lock, [this] { return (FQueue.empty() && !FWriting) || !FThread.joinable(); });
}

void TLogThread::Terminate()
{
    std::thread writer;
    {
        std::lock_guard lock(FLock);
        if (FTerminated)
            return;
        FTerminated = true;
        // The handle is moved out so that the join happens without FLock, which the writer needs
        // to finish; joining under the lock would deadlock.
        writer = std::move(FThread);
    }
    FWake.notify_all();
    if (writer.joinable())
        writer.join();
    std::lock_guard lock(FLock);
    FQueue.clear();
    FIdle.notify_all();
}

quint64 TLogThread::Dropped() const
{
    std::lock_guard lock(FLock);
    return FDropped;
}

bool TLogThread::Terminated() const
{
    std::lock_guard lock(FLock);
    return FTerminated;
}

void TLogThread::SetClock(Clock clock)
{
    std::lock_guard lock(FLock);
    FClock = std::move(clock);
}

void TLogThread::Execute()
{
    for (;;) {
        QString step;
        try {
            TLogRequest request;
            {
                std::unique_lock lock(FLock);
                // FTerminated ends the wait, but the loop returns only on an empty queue: three
                // requests left at Terminate are still handled.
                FWake.wait(lock, [this] { return !FQueue.empty() || FTerminated; });
                if (FQueue.empty())
                    return; // terminated and everything written
                step = QStringLiteral("1_1");
                request = std::move(FQueue.front());
                step = QStringLiteral("1_1_2");
                FQueue.pop_front();
                FWriting = true;
            }
            step = QStringLiteral("2");
            // LogWork locks FLock itself to read the clock, and the mutex is not recursive, so it
            // is called unlocked.
            const bool written = LogWork(request);
            step = QStringLiteral("3");
            std::lock_guard lock(FLock);
            if (!written)
                ++FDropped;
        } catch (...) {
            ReportError(QStringLiteral(".Execute - "), messageOf(std::current_exception()), step);
        }
        // Reached after an exception too: FWriting must drop back to false, or WaitIdle would go
        // on waiting for a write that has ended.
        std::lock_guard lock(FLock);
        FWriting = false;
        if (FQueue.empty())
            FIdle.notify_all();
    }
}

bool TLogThread::LogWork(const TLogRequest &request)
{
    QDateTime when;
    {
        std::lock_guard lock(FLock);
        // The clock runs under FLock, so it must not log through this object. Without one, the
        // time stays a null QDateTime.
        if (FClock)
            when = FClock();
    }
    const QString subDir = PublishedAppInfo().LogSubDir;
    QString step = QStringLiteral("1");
    bool written = true;
    try {
        if (request.Kind == QLatin1String("ERROR"))
            written = TCommonClass::WriteErrorLog(subDir, request.Text, QString(), when);
        else if (request.Kind == QLatin1String("EVENT"))
            written = TCommonClass::WriteEventLog(subDir, request.Text, when);
        else if (request.Kind == QLatin1String("ONCE"))
            TCommonClass::WriteOnceLog(subDir, request.Text, when);
        else if (request.Kind == QLatin1String("INFO"))
            written = TCommonClass::WriteInfoLog(subDir, request.Text, when);
        step = QStringLiteral("3");
    } catch (...) {
        ReportError(QStringLiteral(".LogWork - "), messageOf(std::current_exception()), step);
        return false;
    }
    if (written)
        ReportDropped(when);
    return written;
}

void TLogThread::ReportDropped(const QDateTime &when)
{
    // Writing works (again): say once how many entries were lost before.
    quint64 dropped;
    {
        std::lock_guard lock(FLock);
        dropped = std::exchange(FDropped, 0);
    }
    if (dropped == 0)
        return;
    if (!TCommonClass::WriteErrorLog(PublishedAppInfo().LogSubDir,
                                     QStringLiteral("TLogThread.LogWork > %1 log entries were lost "
                                                    "(the log could not be written or its queue was full)")
                                         .arg(dropped),
                                     QString(), when)) {
        std::lock_guard lock(FLock);
        // Added back, not assigned: if 5 were taken and 2 more were lost during the write, the
        // counter becomes 7.
        FDropped += dropped;
    }
}

void TLogThread::ReportError(const QString &operation, const QString &message, const QString &step)
{
    // Written at once on the failing thread: the logger never queues its own failures.
    try {
        TCommonClass::WriteErrorLog(PublishedAppInfo().LogSubDir,
                                    QStringLiteral("TLogThread") + operation + message + QStringLiteral(" - ") + step);
    } catch (...) {
    }
}

void LogProgramStart(const QString &title, const QString &version)
{
    QString text =
        QStringLiteral("========== PROGRAM START (%1 v%2) ==========").arg(title, version) + QStringLiteral("\r\n");
    // If collecting the system information fails, that is logged as its own entry and the banner
    // still goes out without the block.
    try {
        text += TCommonClass::GetSystemInfoToString();
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("GetSystemInfoToString - ") + QString::fromUtf8(e.what()));
    }
    TLogThread::Log(QStringLiteral("ERROR"), text);
    TLogThread::Log(QStringLiteral("EVENT"), text);
}

void LogProgramEnd(const QString &title, const QString &version)
{
    const QString text = QStringLiteral("========== PROGRAM E N D (%1 v%2) ==========").arg(title, version);
    TLogThread::Log(QStringLiteral("ERROR"), text);
    TLogThread::Log(QStringLiteral("EVENT"), text);
}
