#pragma once
// Starting and ending the outside programs of a plug-in. Ending asks the program's main window to
// log out (message 2028) and, 500 ms later, ends the processes still running, waiting up to
// 1000 ms for them: all on timers of the main thread, never sleeping in the messenger. The
// plug-in's closed report (0x8000) waits until every end has finished.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace platform {
class StartedProcess;
}

namespace plugin {

inline constexpr quint32 WM_REMOTE_LOGOUT = 2028; // WM_USER + 1004: log out and close

struct TEndTimes
{
    int LogoutWaitMs = 500;
    int ExitWaitMs = 1000;
};

// Starts program with an argument list in its own folder; the process, or null when it did not
// start (failures are not reported further).
std::unique_ptr<platform::StartedProcess> StartProgram(const QString &program, const QStringList &arguments);

// Ends processes as above; windowClass names the program's main window.
void EndProgram(const QString &windowClass, std::vector<std::unique_ptr<platform::StartedProcess>> processes,
                TEndTimes times = {});
// The clean-up before a new session: this user's processes of exactly that program file.
void EndLeftoverPrograms(const QString &windowClass, const QString &program, TEndTimes times = {});
// Ends still pending, for tests.
int PendingProgramEnds();

} // namespace plugin
