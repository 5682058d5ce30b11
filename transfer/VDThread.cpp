/*
 * Runs each worker's body on a Qt thread and tracks it in one atomic state shared by the owner's
 * thread and the worker. Opening checks the priority, publishes the running state and starts the
 * thread; closing only asks the body to stop, so whoever needs the end must wait for it. The
 * component at the bottom creates a thread when it has none, and its Close deletes that thread,
 * which does the waiting.
 */
#include "transfer/VDThread.h"

#include "transfer/VDObject.h"
#include "transfer/VDTrace.h"

#include <QElapsedTimer>

#include <exception>
#include <optional>

namespace {

// A value between the listed ones, such as 5, gives no result, so that Open refuses it instead of
// rounding it to a neighbour.
std::optional<QThread::Priority> QtPriority(int windowsPriority)
{
    switch (windowsPriority) {
    case -15: return QThread::IdlePriority;
    case -2: return QThread::LowestPriority;
    case -1: return QThread::LowPriority;
    case 0: return QThread::NormalPriority;
    case 1: return QThread::HighPriority;
    case 2: return QThread::HighestPriority;
    case 15: return QThread::TimeCriticalPriority;
    default: return std::nullopt;
    }
}

constexpr int ErrorInvalidParameter = 87;

} // namespace

TVDThread::~TVDThread()
{
    StopBeforeDestroy();
}

void TVDThread::StopBeforeDestroy()
{
    Close();
    // The timed wait adds a trace line when the body overruns CloseTimeout. The unlimited wait
    // after it is the one that counts, since a QThread must not be destroyed while it runs.
    if (FState == vtsRunning || FState == vtsClosing)
        VDWaitFor();
    wait();
}

bool TVDThread::Open()
{
    if (FState != vtsClosed) {
        const bool finished = FState == vtsFinished;
        FLastError = VDERR_NOT_CLOSED_STATE;
        VDTrace(QStringLiteral("[VDThread] TVDThread.Open Error=VDERR_NOT_CLOSED_STATE"));
        if (finished)
            VDTraceFmt("[VDThread] TVDThread.Open can not use thread any more(%s)", ClassName());
        return false;
    }
    FState = vtsOpening;
    FLastError = 0;
    const std::optional<QThread::Priority> priority = QtPriority(Priority);
    if (!priority) {
        FLastError = VDERR_ERROR_IN_SETTHREADPRIORITY;
        VDTraceFmt("[VDThread] TVDThread.Open Error=VDERR_ERROR_IN_SETTHREADPRIORITY GetLastError=%d",
                   ErrorInvalidParameter);
        FState = vtsClosed;
        return false;
    }
    // Set before the start: a short body could otherwise finish first and have its vtsFinished
    // overwritten.
    FState = vtsRunning;
    start(*priority);
    return true;
}

void TVDThread::run()
{
    try {
        // An exception that left run() would end the whole process, so it is traced here and the
        // body counts as finished.
        Run();
    } catch (const std::exception &e) {
        VDTraceFmt("[VDThread] TVDThread.Execute Exception occured (%s) %s", typeid(e).name(), e.what());
    } catch (...) {
        VDTraceFmt("[VDThread] TVDThread.Execute Exception occured (%s) %s", "unknown", "");
    }
    FState = vtsFinished;
}

bool TVDThread::Close()
{
    int running = vtsRunning;
    // Only a running thread may become closing. A plain store could overwrite a vtsFinished set by
    // the body at that moment, and VDWaitFor would then poll until its timeout.
    if (!FState.compare_exchange_strong(running, vtsClosing)) {
        FLastError = VDERR_NOT_OPENED_STATE;
        return false;
    }
    requestInterruption();
    return true;
}

int TVDThread::VDWaitFor()
{
    QElapsedTimer clock;
    clock.start();
    while (FState == vtsRunning || FState == vtsClosing) {
        if (quint64(clock.elapsed()) > CloseTimeout) {
            VDTraceFmt("[VDThread] TVDThread.VDWaitFortime elapsed (%s)", ClassName());
            return VDERR_TIMEOUT;
        }
        QThread::msleep(1);
    }
    return 0;
}

void TVDThreadCompThread::Run()
{
    if (FOwner.OnRun)
        FOwner.OnRun(&FOwner, this);
}

bool TVDThreadComp::Open()
{
    TVDThreadCompThread *thread = FThread;
    // A thread that is still held is used again, so after its body has ended Close must come
    // before the next Open. The settings are copied only when a thread is made.
    if (!thread) {
        thread = new TVDThreadCompThread(*this);
        thread->CloseTimeout = CloseTimeout;
        thread->Priority = Priority;
        thread->FreeOnTerminate = FreeOnTerminate;
        // Stored before the start, because Terminated() answers true without a thread and the
        // event's loop would end at once.
        FThread = thread;
    }
    return thread->Open();
}

bool TVDThreadComp::Close()
{
    TVDThreadCompThread *thread = FThread;
    if (!thread)
        return true;
    const bool result = thread->Close();
    FThread = nullptr; // a body still running sees itself terminated from here on
    delete thread;     // waits for the body to end
    return result;
}

bool TVDThreadComp::IsOpened() const
{
    const TVDThreadCompThread *thread = FThread;
    return thread && thread->IsOpened();
}

bool TVDThreadComp::Terminated() const
{
    const TVDThreadCompThread *thread = FThread;
    return !thread || thread->Terminated();
}

int TVDThreadComp::GetLastError() const
{
    const TVDThreadCompThread *thread = FThread;
    return thread ? thread->GetLastError() : VDERR_NO_THREAD;
}
