/*
 * Spreads start-up work over the event loop through a queue of steps. BeginAfterPaint watches the
 * form, eventFilter sees its first paint or hide, and from there QueueNext and RunNext take turns
 * until the queue is empty. RunAll drains the same queue at once.
 */
#include "client/DeferredStart.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

TDeferredStart::TDeferredStart(QObject *parent)
    : QObject(parent)
{}

TDeferredStart::~TDeferredStart()
{
    // Destroying a joinable std::thread ends the program, so this blocks until each job has
    // returned.
    for (std::thread &worker : FWorkers)
        worker.join();
}

void TDeferredStart::Add(std::function<void()> step)
{
    FSteps.push_back(std::move(step));
}

void TDeferredStart::AddWorkerJob(std::function<void()> job)
{
    Add([this, job = std::move(job)] { FWorkers.emplace_back(job); });
}

void TDeferredStart::BeginAfterPaint(QWidget *form)
{
    if (!form || !form->isVisible()) {
        QueueNext();
        return;
    }
    FWatched = form;
    form->installEventFilter(this);
    // A form destroyed before it paints must still set the steps going.
    FWatchedGone = connect(form, &QObject::destroyed, this, [this] {
        FWatched = nullptr;
        QueueNext();
    });
}

void TDeferredStart::StopWatching()
{
    if (FWatched)
        FWatched->removeEventFilter(this);
    disconnect(FWatchedGone);
    FWatched = nullptr;
}

bool TDeferredStart::eventFilter(QObject *watched, QEvent *event)
{
    // The paint is handled first; the steps wait for the next pass, after the picture went out.
    if (watched == FWatched && (event->type() == QEvent::Paint || event->type() == QEvent::Hide)) {
        StopWatching();
        QueueNext();
    }
    return false;
}

void TDeferredStart::RunAll()
{
    StopWatching();
    // A step that itself asks for the rest finds them already taken off the list.
    while (!FSteps.empty()) {
        std::function<void()> step = std::move(FSteps.front());
        FSteps.pop_front();
        step();
    }
}

void TDeferredStart::QueueNext()
{
    // FQueued keeps at most one timer shot pending, however many callers ask.
    if (FQueued || FSteps.empty())
        return;
    FQueued = true;
    QTimer::singleShot(0, this, &TDeferredStart::RunNext);
}

void TDeferredStart::RunNext()
{
    FQueued = false;
    if (FSteps.empty())
        return;
    std::function<void()> step = std::move(FSteps.front());
    // The step leaves the queue before it runs, so a nested RunAll cannot run it twice.
    FSteps.pop_front();
    step();
    QueueNext();
}
