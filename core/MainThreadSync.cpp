#include "core/MainThreadSync.h"

#include <QThread>

MainThreadSync::MainThreadSync(QObject *mainContext)
    : context_(mainContext)
    , shared_(std::make_shared<Shared>())
{}

MainThreadSync::~MainThreadSync()
{
    Cancel();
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
    // The step is copied into the call: a cancelled call never touches what it refers to.
    auto call = [shared, ran, step] {
        {
            std::lock_guard guard(shared->lock);
            if (shared->cancelled)
                return;
        }
        step();
        {
            std::lock_guard guard(shared->lock);
            *ran = true;
        }
        shared->done.notify_all();
    };
    {
        std::lock_guard guard(shared->lock);
        if (shared->cancelled)
            return false;
    }
    QMetaObject::invokeMethod(context_, call, Qt::QueuedConnection);
    std::unique_lock guard(shared->lock);
    ++shared->waiting;
    shared->done.wait(guard, [&] { return *ran || shared->cancelled; });
    --shared->waiting;
    return *ran;
}

void MainThreadSync::Cancel()
{
    {
        std::lock_guard guard(shared_->lock);
        shared_->cancelled = true;
    }
    shared_->done.notify_all();
}

bool MainThreadSync::Cancelled() const
{
    std::lock_guard guard(shared_->lock);
    return shared_->cancelled;
}
