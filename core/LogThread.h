#pragma once
// The program's log: TLogThread::Log(kind, text) from any thread queues one request and returns
// at once; one writer thread appends each request, in queue order, to the file of its kind and
// day. The writer does the file work itself, so a busy or blocked main thread never stalls logging.
//
// Kinds: "ERROR", "EVENT", "INFO" (appended) and "ONCE" (the day's file keeps only the last
// entry). Any other kind is accepted and dropped.

#include <QDateTime>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

struct TLogRequest
{
    QString Kind;
    QString Text;
};

class TLogThread
{
public:
    // Requests waiting beyond this are dropped (and counted) rather than queued: a writer that
    // cannot keep up must not take the program's memory with it.
    static constexpr size_t MaxQueued = 20000;

    // The writer thread starts with the first request.
    TLogThread();
    // Terminates: what is still queued is written first.
    ~TLogThread();
    TLogThread(const TLogThread &) = delete;
    TLogThread &operator=(const TLogThread &) = delete;

    // The program-wide logging call.
    static void Log(const QString &kind, const QString &text);
    // The program-wide instance (never destroyed; Shutdown stops it).
    static TLogThread &Instance();
    // Waits until the program-wide queue is written (tests, and before reading a log file).
    static void Flush();
    // Program end: writes what is queued, stops the writer; later Log calls do nothing.
    static void Shutdown();

    void Add(const QString &kind, const QString &text);
    // Entries lost since the last report (queue full, or a write that failed).
    quint64 Dropped() const;
    void WaitIdle();
    void Terminate();
    bool Terminated() const;

    // The clock that stamps entries and picks the day's file (tests replace it).
    using Clock = std::function<QDateTime()>;
    void SetClock(Clock clock);

private:
    void Execute();
    // False when the entry could not be written.
    bool LogWork(const TLogRequest &request);
    void ReportDropped(const QDateTime &when);
    static void ReportError(const QString &operation, const QString &message, const QString &step);

    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::condition_variable FIdle;
    std::deque<TLogRequest> FQueue;
    bool FTerminated = false;
    bool FWriting = false;
    quint64 FDropped = 0;
    std::thread FThread;
    Clock FClock;
};

// The start and end banners, each written to the ERROR and the EVENT file.
// The start banner carries the system-information block.
void LogProgramStart(const QString &title, const QString &version);
void LogProgramEnd(const QString &title, const QString &version);
