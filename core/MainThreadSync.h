#pragma once
// Running steps on the main thread, in the order they were handed over, without ever blocking a
// main thread that is itself waiting for the worker. Shared by the messenger's connection threads
// and the remote-call transport.

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// Steps queued by workers run on the thread of a main-thread object, one per turn of its event
// loop, in the order they were queued. A worker either waits for its step (Run) or goes on with
// its own work while the main thread runs it (Post), up to a bound of unfinished steps. Cancel()
// (main thread) wakes every waiting worker at once and makes every step still queued, or queued
// later, a no-op, so a main thread that then waits for a worker to end is never waiting on a
// worker that waits on it.
class MainThreadSync
{
public:
    explicit MainThreadSync(QObject *mainContext);
    ~MainThreadSync();
    MainThreadSync(const MainThreadSync &) = delete;
    MainThreadSync &operator=(const MainThreadSync &) = delete;

    // Runs step after every step queued before it and waits for it. True when the step ran.
    // Called on the main thread itself, it runs the step directly.
    bool Run(const std::function<void()> &step);
    // Queues step and returns at once while fewer than limit queued steps are unfinished, and
    // otherwise once one of them has finished. step returns false when it gave the main thread
    // back before its work was done: it runs again in a later turn, before the steps queued after
    // it. On the main thread it never waits. False when cancelled (step is dropped).
    bool Post(std::function<bool()> step, int limit);
    // Worker: waits until every step queued so far has finished; false when cancelled.
    bool WaitIdle();
    void Cancel();
    bool Cancelled() const;
    // No step is queued or running (also once cancelled).
    bool Idle() const;
    // How many workers wait for the main thread at this moment.
    int Waiting() const { return shared_->waiting.load(); }

private:
    struct Shared
    {
        std::mutex lock;
        std::condition_variable changed;
        bool cancelled = false;
        std::atomic<int> waiting{0};
        std::deque<std::function<bool()>> queue;
        int unfinished = 0;     // queued or running
        bool scheduled = false; // a turn of the main thread is asked for or running
    };
    // Main thread: runs the step at the front of the queue and asks for another turn while
    // steps remain.
    static void RunFront(const std::shared_ptr<Shared> &shared, QObject *context);

    QObject *context_;
    std::shared_ptr<Shared> shared_;
};
