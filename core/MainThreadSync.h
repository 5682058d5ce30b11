#pragma once
// Running a step on the main thread and waiting for it, without ever blocking a main thread that is
// itself waiting for the worker. Shared by the messenger's connection threads and the remote-call
// transport.

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Runs steps on the thread of a main-thread object and waits for each until it has run or until
// Cancel() is called. Cancel() (main thread) wakes a waiting worker at once and makes every step
// still queued, or queued later, a no-op, so a main thread that then waits for the worker to end
// is never waiting on a worker that waits on it.
class MainThreadSync
{
public:
    explicit MainThreadSync(QObject *mainContext);
    ~MainThreadSync();
    MainThreadSync(const MainThreadSync &) = delete;
    MainThreadSync &operator=(const MainThreadSync &) = delete;

    // True when the step ran. Called on the main thread itself, it runs the step directly.
    bool Run(const std::function<void()> &step);
    void Cancel();
    bool Cancelled() const;
    // How many workers wait in Run at this moment.
    int Waiting() const { return shared_->waiting.load(); }

private:
    struct Shared
    {
        std::mutex lock;
        std::condition_variable done;
        bool cancelled = false;
        std::atomic<int> waiting{0};
    };
    QObject *context_;
    std::shared_ptr<Shared> shared_;
};
