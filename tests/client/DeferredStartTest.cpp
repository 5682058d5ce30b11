// Work left for after the first window is on screen: it waits for that window's first paint,
// keeps its order, runs each step once, and its worker jobs are done when it goes.
#include "client/DeferredStart.h"
#include "fakes/EventLoopWait.h"

#include <QStringList>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A form that notes its paints in the same log as the steps.
class PaintLoggingForm final : public QWidget
{
public:
    explicit PaintLoggingForm(QStringList &log)
        : FLog(log)
    {}

protected:
    void paintEvent(QPaintEvent *) override { FLog << QStringLiteral("paint"); }

private:
    QStringList &FLog;
};

void AddSteps(TDeferredStart &start, QStringList &log, int count)
{
    for (int n = 1; n <= count; ++n)
        start.Add([&log, n] { log << QStringLiteral("step %1").arg(n); });
}

TEST(DeferredStart, StepsWaitForTheFormsFirstPaintAndKeepTheirOrder)
{
    QStringList log;
    PaintLoggingForm form(log);
    form.resize(120, 80);
    form.show();
    TDeferredStart start;
    AddSteps(start, log, 3);
    start.BeginAfterPaint(&form);
    EXPECT_TRUE(log.isEmpty()) << "nothing runs before the event loop";
    ASSERT_TRUE(WaitUntil([&] { return start.Done(); }));
    ASSERT_GE(log.size(), 4);
    EXPECT_EQ(log.first(), "paint");
    log.removeAll(QStringLiteral("paint"));
    EXPECT_EQ(log, (QStringList{"step 1", "step 2", "step 3"}));
}

TEST(DeferredStart, WithoutAPaintedFormTheStepsStillRun)
{
    // No form, a form hidden before it painted, a form deleted before it painted.
    for (const char *which : {"none", "hidden", "deleted"}) {
        SCOPED_TRACE(which);
        QStringList log;
        auto form = std::make_unique<QWidget>();
        form->show();
        TDeferredStart start;
        AddSteps(start, log, 2);
        start.BeginAfterPaint(QByteArray(which) == "none" ? nullptr : form.get());
        if (QByteArray(which) == "hidden")
            form->hide();
        if (QByteArray(which) == "deleted")
            form.reset();
        ASSERT_TRUE(WaitUntil([&] { return start.Done(); }));
        EXPECT_EQ(log, (QStringList{"step 1", "step 2"}));
    }
}

TEST(DeferredStart, RunAllTakesTheRestAtOnceAndNoStepRunsTwice)
{
    QStringList log;
    QWidget form;
    form.show();
    TDeferredStart start;
    start.Add([&] { log << "step 1"; });
    // A step that needs what comes after it asks for the rest itself.
    start.Add([&] {
        log << "step 2";
        start.RunAll();
    });
    start.Add([&] { log << "step 3"; });
    start.Add([&] { log << "step 4"; });
    start.BeginAfterPaint(&form);
    start.RunAll();
    EXPECT_TRUE(start.Done());
    EXPECT_EQ(log, (QStringList{"step 1", "step 2", "step 3", "step 4"}));
    Serve(50);
    EXPECT_EQ(log.size(), 4) << "the paint of the form starts nothing more";
}

TEST(DeferredStart, WorkerJobsRunOffTheMainThreadAndAreWaitedForAtTheEnd)
{
    std::atomic<bool> finished{false};
    std::atomic<bool> onMainThread{true};
    QThread *const mainThread = QThread::currentThread();
    {
        TDeferredStart start;
        start.AddWorkerJob([&] {
            onMainThread = QThread::currentThread() == mainThread;
            QThread::msleep(100);
            finished = true;
        });
        start.RunAll();
    }
    EXPECT_TRUE(finished) << "the end of the start waits for its workers";
    EXPECT_FALSE(onMainThread);
}

} // namespace
