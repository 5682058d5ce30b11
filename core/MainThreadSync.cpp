#include "core/MainThreadSync.h"

#include <QThread>

#include <limits>

MainThreadSync::MainThreadSync(QObject *mainContext)
    : context_(mainContext)
    , shared_(std::make_shared<Shared>())
{}

MainThreadSync::~MainThreadSync()
{
    Cancel();
}

void MainThreadSync::RunFront(const std::shared_ptr<Shared> &shared, QObject *context)
{
    std::function<bool()> step;
    {
        std::lock_guard guard(shared->lock);
        if (shared->cancelled || shared->queue.empty()) {
            shared->scheduled = false;
            return;
        }
        // Taken out of the queue while it runs: a Cancel from inside it may clear the queue.
        step = std::move(shared->queue.front());
        shared->queue.pop_front();
    }
    bool done = true;
    try {
        done = step();
    } catch (...) {
        // A step reports its own errors; one that throws anyway counts as finished.
    }
    bool more = false;
    {
        std::lock_guard guard(shared->lock);
        if (!shared->cancelled) {
            if (done)
                --shared->unfinished;
            else
                shared->queue.push_front(std::move(step));
            more = !shared->queue.empty();
        }
        shared->scheduled = more;
    }
    shared->changed.notify_all();
    // The main thread serves its other events before the next step.
    if (more)
        QMetaObject::invokeMethod(
            context, [shared, context] { RunFront(shared, context); }, Qt::QueuedConnection);
}

bool MainThreadSync::Post(std::function<bool()> step, int limit)
{
    const bool onMain = QThread::currentThread() == context_->thread();
    bool schedule = false;
    {
        std::unique_lock guard(shared_->lock);
        if (!onMain && !shared_->cancelled && shared_->unfinished >= limit) {
            ++shared_->waiting;
            shared_->changed.wait(guard, [&] { return shared_->cancelled || shared_->unfinished < limit; });
            --shared_->waiting;
        }
        if (shared_->cancelled)
            return false;
        shared_->queue.push_back(std::move(step));
        ++shared_->unfinished;
        schedule = !shared_->scheduled;
        shared_->scheduled = true;
    }
    if (schedule) {
        auto shared = shared_;
        QObject *context = context_;
        QMetaObject::invokeMethod(
            context_, [shared, context] { RunFront(shared, context); }, Qt::QueuedConnection);
    }
    return true;
}

bool MainThreadSync::WaitIdle()
{
    std::unique_lock guard(shared_->lock);
    if (QThread::currentThread() == context_->thread())
        return !shared_->cancelled && shared_->unfinished == 0;
    ++shared_->waiting;
    shared_->changed.wait(guard, [&] { return shared_->cancelled || shared_->unfinished == 0; });
    --shared_->waiting;
    return !shared_->cancelled;
}

bool MainThreadSync::Run(const std::function<void()> &step)
{
    if (QThread::currentThread() == context_->thread()) {
        if (Cancelled())
            return false;
        step();
        return true;
    }
    auto ran = std::make_shared<bool>(false);
    auto shared = shared_;
    // The step is copied into the queue: a cancelled step never touches what it refers to.
    const bool queued = Post(
        [shared, ran, step] {
            // Marked as run however the step ends, so the worker never waits for it in vain.
            struct Mark
            {
                Shared &shared;
                bool &ran;
                ~Mark()
                {
                    std::lock_guard guard(shared.lock);
                    ran = true;
                }
            } mark{*shared, *ran};
            step();
            return true;
        },
        std::numeric_limits<int>::max());
    if (!queued)
        return false;
    std::unique_lock guard(shared->lock);
    ++shared->waiting;
    shared->changed.wait(guard, [&] { return *ran || shared->cancelled; });
    --shared->waiting;
    return *ran;
}

void MainThreadSync::Cancel()
{
    std::deque<std::function<bool()>> dropped;
    {
        std::lock_guard guard(shared_->lock);
        shared_->cancelled = true;
        dropped.swap(shared_->queue);
        shared_->unfinished = 0;
    }
    shared_->changed.notify_all();
    // dropped goes here, outside the lock: what its steps hold is freed without it.
}

bool MainThreadSync::Cancelled() const
{
    std::lock_guard guard(shared_->lock);
    return shared_->cancelled;
}

bool MainThreadSync::Idle() const
{
    std::lock_guard guard(shared_->lock);
    return shared_->cancelled || shared_->unfinished == 0;
}
