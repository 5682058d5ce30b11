#pragma once
// Work the start leaves for after its first window is on screen: the steps run one per pass of
// the event loop once that window has painted (or was hidden before it painted), so that the
// window takes input between them; a caller that needs their results at once runs the rest
// itself. Each step runs once, in the order the steps were added. Jobs for a worker thread
// start with the step that hands them over and are waited for when this object goes.

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

class QWidget;

class TDeferredStart final : public QObject
{
    Q_OBJECT
public:
    explicit TDeferredStart(QObject *parent = nullptr);
    ~TDeferredStart() override;

    void Add(std::function<void()> step);
    // A job that touches no widget and no shared state: it runs on a thread of its own.
    void AddWorkerJob(std::function<void()> job);
    // The steps begin after the first paint of form; without a form on screen, on the next pass.
    void BeginAfterPaint(QWidget *form);
    // The steps not run yet, now.
    void RunAll();
    bool Done() const { return FSteps.empty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void QueueNext();
    void RunNext();

    std::deque<std::function<void()>> FSteps;
    std::vector<std::thread> FWorkers;
    void StopWatching();

    QPointer<QWidget> FWatched;
    QMetaObject::Connection FWatchedGone;
    bool FQueued = false;
};
