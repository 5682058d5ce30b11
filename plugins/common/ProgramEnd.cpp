#include "plugins/common/ProgramEnd.h"

#include "platform/Programs.h"
#include "platform/Shell.h"
#include "plugins/common/PlugInSkeleton.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace plugin {

namespace {

// Timers of ends in progress. Whatever is left when the library is unloaded goes with it, while
// its code is still mapped.
struct TEndTimers
{
    QList<QPointer<QTimer>> Timers;
    ~TEndTimers()
    {
        for (const QPointer<QTimer> &timer : Timers)
            delete timer.data();
    }
};

TEndTimers &EndTimers()
{
    static TEndTimers timers;
    return timers;
}

constexpr int ExitPollMs = 50;

} // namespace

std::unique_ptr<platform::StartedProcess> StartProgram(const QString &program, const QStringList &arguments)
{
    try {
        const qint64 pid = platform::startProgramProcess(program, arguments, QFileInfo(program).absolutePath());
        if (pid > 0)
            return std::make_unique<platform::StartedProcess>(pid);
    } catch (...) {
    }
    return nullptr;
}

void EndProgram(const QString &windowClass, std::vector<std::unique_ptr<platform::StartedProcess>> processes,
                TEndTimes times)
{
    try {
        std::erase_if(processes, [](const auto &process) { return !process || !process->isRunning(); });
        // Only the window of a process this plug-in started: another instance of the program is
        // not this plug-in's to end.
        platform::ProgramWindowRef window;
        for (const platform::ProgramWindowRef &candidate : platform::FindWindows(windowClass))
            for (const auto &process : processes)
                if (candidate.Pid == process->pid())
                    window = candidate;
        if (!window.isNull())
            platform::PostProgramMessage(window, WM_REMOTE_LOGOUT);
        if (processes.empty())
            return;

        EndStarted();
        auto *timer = new QTimer;
        EndTimers().Timers.removeAll(nullptr);
        EndTimers().Timers.append(timer);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        // Shared: the slot object must stay copyable.
        auto running = std::make_shared<std::vector<std::unique_ptr<platform::StartedProcess>>>(std::move(processes));
        // Forever until the log-out wait is over.
        auto deadline = std::make_shared<QDeadlineTimer>(QDeadlineTimer::Forever);
        QObject::connect(timer, &QTimer::timeout, [timer, running, deadline, times] {
            std::erase_if(*running, [](const auto &process) { return !process->isRunning(); });
            if (deadline->isForever()) {
                // The log-out wait is over: end what still runs.
                for (const auto &process : *running)
                    process->kill();
                *deadline = QDeadlineTimer(times.ExitWaitMs);
            }
            if (!running->empty() && !deadline->hasExpired()) {
                timer->start(ExitPollMs);
                return;
            }
            timer->deleteLater();
            EndFinished();
        });
        timer->start(times.LogoutWaitMs);
    } catch (...) {
    }
}

void EndLeftoverPrograms(const QString &windowClass, const QString &program, TEndTimes times)
{
    try {
        std::vector<std::unique_ptr<platform::StartedProcess>> processes;
        for (qint64 pid : platform::findProcesses(program))
            processes.push_back(std::make_unique<platform::StartedProcess>(pid));
        if (!processes.empty())
            EndProgram(windowClass, std::move(processes), times);
    } catch (...) {
    }
}

int PendingProgramEnds()
{
    return Globals().PendingEnds;
}

} // namespace plugin
