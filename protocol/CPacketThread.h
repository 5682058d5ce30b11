#pragma once
// The receive thread of one server connection. The connection's read event pushes every text it
// reads; the thread joins them into a buffer, takes the complete frames from its start in order
// (skipping what can never be a frame), hands each to the operation of its kind, and runs the
// handlers of the known command lines of BAS frames on the main thread, each line whole and in
// order: the lines of one read go over in one main-thread step, so a burst of small frames costs
// one hand-over instead of one per line, and the thread reads the next text while the main thread
// handles them. The server links derive from it and supply their command table and handlers.

#include "core/uType.h"
#include "protocol/CommandIndex.h"
#include "protocol/FrameScan.h"
#include "protocol/LineSegments.h"
#include "protocol/TextBlock.h"
#include "protocol/ThreadSupport.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class TCSocket;
class TLogger;
class TMsgPacketRecv;
class TDatPacketRecv;
class TBotPacketRecv;
class TIcpPacketRecv;
class TIspPacketRecv;
class TRMCPacketRecv;
namespace platform {
class StreamSocket;
}

class TCPacketThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int WorkLogIntervalSec = 60;

    // Protocols is the subclass's command table; INF is its entry 0 on every server link.
    TCPacketThread(TCSocket *Socket, platform::StreamSocket *WinSocket, const TProtocols &Protocols,
                   bool CreateSuspended, bool DecryptBAS, bool DecryptMES, bool DecryptDAT, bool DecryptBOT,
                   bool DecryptICP, bool DecryptISP);
    // Ends the thread first (see Shutdown).
    ~TCPacketThread() override;

    TCSocket *Socket() const { return socket_; }
    platform::StreamSocket *WinSocket() const { return winSocket_; }

    void SetLog(LogFn log) { log_ = std::move(log); }
    void SetClock(ClockFn clock) { clock_ = std::move(clock); }

    // Bytes read but not yet taken by the thread: above BacklogHighMark the connection stops
    // reading, so the server's sends stall in TCP, until the thread is down to BacklogLowMark.
    static constexpr qint64 BacklogHighMark = 4 * 1024 * 1024;
    static constexpr qint64 BacklogLowMark = 1024 * 1024;
    // What a connection may hold unread at all; a text beyond it is refused.
    static constexpr qint64 BacklogCap = 16 * 1024 * 1024;

    enum class Backlog { Room, Full, Overflow };
    // Main thread, from the read event. Starts the thread with its first text unless StartIdle
    // has. Full: the backlog is above BacklogHighMark, the caller stops reading, and
    // OnBacklogDrained runs (on this thread) once the thread has taken enough of it. Overflow: the text was refused, and the
    // stream cannot go on without it.
    Backlog PushRecvText(QByteArray Text);
    // Main thread: starts a thread made suspended, which then waits for its first text; the
    // connection does it when it comes up, so that the thread is ready when the first bytes are.
    void StartIdle();
    QByteArray PopRecvText();
    int RecvTextCount() const;
    qint64 BacklogBytes() const;
    // Main thread: everything pushed so far has been parsed and handed over, its main-thread
    // steps included (also once the thread is ended).
    bool HandedOver() const;
    void SetOnBacklogDrained(std::function<void()> fn) { onBacklogDrained_ = std::move(fn); }
    // The traffic copy of every frame as it was reassembled, under kind ("SS(R)" ...); copying
    // whole frames lets the copy mask a secret line however the reads cut it.
    void SetTrafficCopy(TLogger *logger, const QString &kind);
    void SetClosing();
    bool Closing() const;
    void SetDecryptRMC(bool Value) { decryptRMC_ = Value; }

    // Main thread: marks the thread closing and ends it promptly, also while it waits for a
    // handler step on the main thread or for more bytes; texts not yet parsed are dropped.
    void Shutdown();
    // True while a step of this thread runs on the main thread; whoever ends the thread from
    // inside such a step frees it later (deleteLater), after the step has returned.
    bool InMainStep() const { return handling_.InStep; }

    // Runs the command lines of Text against Table, in order, calling Handler with each line's
    // entry index while Segments holds that line. An unknown line, a wrong segment count or a
    // last line without CR LF ends the run. Handler runs on this thread: wrap main-thread work
    // in Synchronize.
    void PerformTemplate(const TProtocols &Table, const QByteArray &Text, const std::function<void(int)> &Handler);
    static bool CheckSegmentCount(const TLineSegments &Segments, int Count);

    // Lines waiting for their main-thread step: at most this many, and a step hands the main
    // thread back after about StepSliceMs (looked at every ClockEveryLines lines), the rest
    // following in the next step.
    static constexpr size_t MaxPendingLines = 4096;
    static constexpr int StepSliceMs = 20;
    static constexpr size_t ClockEveryLines = 8;
    // Steps of lines handed to the main thread and not yet handled: the thread goes on reading
    // while there are fewer, and waits for the main thread once there are this many.
    static constexpr int MaxQueuedSteps = 4;

    // The segments of the line being handled (still escaped), as views into the frame's text: on
    // the main thread the line of the running handler, on this thread the line of PerformTemplate.
    const TLineSegments &Segments() const
    {
        return QThread::currentThread() == this ? segments_ : *handling_.Current;
    }

protected:
    void run() override;

    // Runs step on the main thread and waits; false when the thread is being shut down.
    bool Synchronize(const std::function<void()> &step);

    // Main thread: runs the handler of table entry Index (reads Segments()).
    virtual void PerformCommand(int Index) = 0;
    // Main thread: a server notice "INF <text>".
    virtual void PerformINF();
    // On this thread; the packet is freed when the call returns.
    virtual void PerformMSG(TMsgPacketRecv &Packet) = 0;
    virtual void PerformDAT(TDatPacketRecv &Packet) = 0;
    virtual void PerformBOT(TBotPacketRecv &Packet) = 0;
    // True: parse the envelope's inner frame.
    virtual bool PerformICP(TIcpPacketRecv &Packet) = 0;
    virtual bool PerformISP(TIspPacketRecv &Packet) = 0;
    virtual void PerformRMC(TRMCPacketRecv &Packet) = 0;

    bool Terminated() const;
    QString ClassName() const;
    void Log(const QString &kind, const QString &text) const { log_(kind, text); }

private:
    // Handles one frame as the scan found it (whole, its kind by exact name); depth counts
    // envelopes around it.
    void ParsePacket(QByteArrayView Frame, int depth);
    // The table entry of Text's line [from, to), with its fields split into segments (sharing
    // Text); -1 when the line is unknown or has the wrong segment count.
    static int MatchLine(const TProtocols &Table, QByteArray Text, qsizetype from, qsizetype to,
                         TLineSegments &segments);
    // Lines waiting for the main thread or handed to it in one step, and how far it has handled
    // them. The entries lie apart from the segments: picking a line's handler reads only them.
    struct LineBatch
    {
        std::vector<TLineSegments> Segments;
        std::vector<int> Entries; // the table entry of each line
        size_t Next = 0;
        size_t size() const { return Entries.size(); }
        bool empty() const { return Entries.empty(); }
        void clear()
        {
            Segments.clear();
            Entries.clear();
            Next = 0;
        }
    };
    // Adds the command lines of a BAS text, Block's bytes [from, to), to the lines waiting for the
    // main thread; they share Block.
    void QueueLines(const QByteArray &Block, qsizetype from, qsizetype to);
    // Queue: hands the waiting lines to the main thread, which runs them in order after the lines
    // handed over before, and goes on. Wait: also waits until every line handed over has been
    // handled (before a frame this thread handles itself).
    enum class HandOver { Queue, Wait };
    void FlushLines(HandOver how);
    // Main thread: handles batch's lines in order for one slice of time; false when some are left
    // for a later step.
    bool HandleLines(LineBatch &batch);
    // Frees the lines the main thread has handled, here, and keeps their room for new ones.
    void ReclaimLines();
    LineBatch ReusedLines();
    // Counts a frame handled; the clock is asked for the first frame of a read only.
    void CountWork()
    {
        ++workCount_;
        if (workClockDue_)
            LogWorkCount();
    }
    void LogWorkCount();
    QByteArray TakeText(bool &drained);

    TCSocket *socket_;
    platform::StreamSocket *winSocket_;
    const TProtocols protocols_;
    const TCommandIndex commands_; // of protocols_
    const int noticeIndex_; // the table entry of "INF", or -1
    const bool decryptBAS_, decryptMES_, decryptDAT_, decryptBOT_, decryptICP_, decryptISP_;
    bool decryptRMC_ = false;
    LogFn log_;
    ClockFn clock_;
    MainThreadSync sync_;

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<QByteArray> rawTexts_;
    qint64 backlogBytes_ = 0;
    bool drainWanted_ = false;
    std::function<void()> onBacklogDrained_;
    TLogger *traffic_ = nullptr;
    QString trafficKind_;
    bool closing_ = false;
    bool working_ = false; // a text is taken and its frames not all handed over yet
    std::atomic<bool> terminated_{false}; // written under lock_, read without it
    bool started_ = false;

    // Owned by the thread.
    QByteArray buffer_;
    FrameScan::Progress scanProgress_;
    TTextBlock texts_; // the plain texts of BAS frames, shared by their waiting lines
    TLineSegments segments_;                  // the line of PerformTemplate
    LineBatch pending_;
    std::vector<LineBatch> handled_; // given back by the main thread, under lock_
    std::vector<LineBatch> free_;    // emptied, their room kept
    int workCount_ = 0;
    QDateTime lastWorkLogTime_;
    QElapsedTimer workCheck_; // when the clock was last asked
    bool workClockDue_ = true; // the first frame of a read looks at the clock

    // Written by the main thread for every line it handles: on a cache line of its own, apart from
    // what this thread writes for every frame, so that neither thread waits for the other's line.
    struct alignas(64) Handling
    {
        const TLineSegments *Current = nullptr; // the line being handled
        std::atomic<bool> InStep{false};
    };
    Handling handling_;
};
