/*
 * Starts, watches and ends the outside programs of a remote-control session. Process work goes
 * through the function objects of TRemoteControlEnv, which SiteRemoteControlEnv fills for real
 * use, while the registry is opened directly. BeginRemoteSetupCheck polls until no set-up program
 * runs, lets a settling time pass, then writes the server value and starts the program, in that
 * order because the program reads the value at start. Started viewers stay in FViewers under their
 * session code so that EndRemoteViewer can find them again. The waits are timers, so the owning
 * thread needs a running event loop.
 */
#include "client/RemoteControlPrograms.h"

#include "client/NamedTimer.h"
#include "core/AppInfo.h"
#include "core/LogThread.h"
#include "core/SiteSettings.h"
#include "platform/Programs.h"
#include "platform/Registry.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>

namespace {

const QString VncFolder = QStringLiteral("plugin/remotecontrol/");
const QString ViewerWindowClass = QStringLiteral("TControlMainForm");
// 0x0400 is WM_USER, so this is 1024 + 1004 = 2028, a private message number that the viewer
// program must know under the same value.
constexpr quint32 WM_REMOTE_LOGOUT = 0x0400 + 1004;
const QString ServerIpValue = QStringLiteral("REG_PLUGIN_SERVER_IP");

void LogError(const QString &operation, const QString &message)
{
    TLogThread::Log(QStringLiteral("ERROR"),
                    QStringLiteral("TFrm_Main_Orlin.") + operation + QStringLiteral(" > ") + message);
}

// A program named by the plug-in host must be a plain file name inside its folder.
bool IsPlainFileName(const QString &name)
{
    // The name is appended to a folder path: a separator or ".." would lead out of that folder,
    // and an empty name would give the folder itself.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace

// A failure while reading the settings is logged and the environment is still returned.
// ServerValues then holds only the values read before the failure, and an empty SettingsVendor
// makes WriteRemoteProgramRegistry return without writing.
TRemoteControlEnv SiteRemoteControlEnv(const TAppInfo &app)
{
    TRemoteControlEnv env;
    env.AppDir = app.AppDir;
    env.RemoteServerDir = app.RemoteServerDir;
    env.RemoteViewerDir = app.RemoteViewerDir;
    env.SetupPrograms = {QStringLiteral("RunRemoteServerSetup"), QStringLiteral("RemoteViewerSetup")};
    try {
        const SiteSettings &site = SiteSettings::process();
        env.SettingsVendor = site.value(QStringLiteral("RemoteProgramVendor"));
        for (int set = 1; set <= 3; ++set)
            env.ServerValues << site.value(QStringLiteral("RemoteServerValue%1").arg(set));
    } catch (const std::exception &e) {
        LogError(QStringLiteral("SiteRemoteControlEnv"), QString::fromUtf8(e.what()));
    }
    env.ProcessTable = [] {
        return platform::runningProgramPaths();
    };
    env.StartProgram = [](const QString &program, const QStringList &arguments,
                          const QString &folder) -> std::unique_ptr<platform::StartedProcess> {
        // A pid of 0 or less means that nothing was started; it becomes null here, which
        // StartProgram turns into false.
        const qint64 pid = platform::startProgramProcess(program, arguments, folder);
        return pid > 0 ? std::make_unique<platform::StartedProcess>(pid) : nullptr;
    };
    env.AskToLogOut = [](qint64 pid) {
        for (const platform::ProgramWindowRef &window : platform::FindWindows(ViewerWindowClass))
            if (window.Pid == pid)
                platform::PostProgramMessage(window, WM_REMOTE_LOGOUT);
    };
    // Ending waits for the program; the window goes on meanwhile.
    env.TerminateProgram = [](const QString &path, int timeoutMs) {
        // Path and timeout are captured by value because the task runs after this call has
        // returned.
        QThreadPool::globalInstance()->start([path, timeoutMs] { platform::terminateProgram(path, timeoutMs); });
    };
    return env;
}

TRemoteControlPrograms::TRemoteControlPrograms(TRemoteControlEnv env, QObject *parent)
    : QObject(parent)
    , FEnv(std::move(env))
    , FSetupCheck(NamedTimer(this, "tmSetupCheck", SetupPollMs))
    , FSetupCheck2(NamedTimer(this, "tmSetupCheck2", SetupSettleMs))
    , FRemoteControl(NamedTimer(this, "Tm_RemoteControl", CleanupDelayMs))
{
    // The settling and cleanup timers fire once per start, while FSetupCheck keeps repeating until
    // its handler finds no set-up program.
    FSetupCheck2->setSingleShot(true);
    FRemoteControl->setSingleShot(true);
    connect(FSetupCheck, &QTimer::timeout, this, &TRemoteControlPrograms::tmSetupCheckTimer);
    connect(FSetupCheck2, &QTimer::timeout, this, &TRemoteControlPrograms::tmSetupCheck2Timer);
    connect(FRemoteControl, &QTimer::timeout, this, &TRemoteControlPrograms::Tm_RemoteControlTimer);
}

void TRemoteControlPrograms::End(const QString &path)
{
    try {
        if (FEnv.TerminateProgram)
            FEnv.TerminateProgram(path, EndWaitMs);
    } catch (...) {
        // A program that cannot be ended is left as it is.
    }
}

void TRemoteControlPrograms::EndVncPrograms()
{
    End(FEnv.AppDir + VncFolder + QStringLiteral("vncviewer"));
    End(FEnv.AppDir + VncFolder + QStringLiteral("WinVNC"));
}

// True means that the process started, whether or not it is kept. With the arguments "-Run",
// "ABC", "4", "0" in the viewer folder the process is kept under "ABC".
bool TRemoteControlPrograms::StartProgram(const QString &program, const QStringList &arguments,
                                          const QString &folder)
{
    if (!FEnv.StartProgram)
        return false;
    std::unique_ptr<platform::StartedProcess> process = FEnv.StartProgram(program, arguments, folder);
    if (!process)
        return false;
    // Viewers that ended by themselves are let go.
    FViewers.removeIf([](const auto &viewer) { return !viewer.value()->isRunning(); });
    // cleanPath drops a trailing slash, so both spellings of the folder compare equal. The empty
    // test keeps an unset viewer folder from matching an empty folder argument.
    const bool viewerSide = !FEnv.RemoteViewerDir.isEmpty() &&
                            QDir::cleanPath(folder) == QDir::cleanPath(FEnv.RemoteViewerDir);
    // Any other process object is released on return. A second viewer with the same session code
    // replaces the kept entry of the first.
    if (viewerSide && arguments.size() >= 2)
        FViewers.insert(arguments.at(1), std::move(process));
    return true;
}

void TRemoteControlPrograms::EndRemoteViewer()
{
    // EndStarted gets its own shared copy, so clearing the table right afterwards does not take
    // the process object away from the delayed kill.
    for (const std::shared_ptr<platform::StartedProcess> &viewer : std::as_const(FViewers))
        EndStarted(viewer);
    FViewers.clear();
    End(FEnv.RemoteViewerDir + QStringLiteral("runRemoteViewer"));
}

void TRemoteControlPrograms::EndRemoteViewer(const QString &sessionCode)
{
    // take removes the entry while fetching it. An unknown code yields null, so a second call for
    // the same session does nothing.
    if (std::shared_ptr<platform::StartedProcess> viewer = FViewers.take(sessionCode))
        EndStarted(std::move(viewer));
}

void TRemoteControlPrograms::EndStarted(std::shared_ptr<platform::StartedProcess> process)
{
    try {
        if (!process || !process->isRunning())
            return;
        // It logs out of the gateway and closes by itself; what still runs then is ended. The
        // window goes on meanwhile.
        if (FEnv.AskToLogOut)
            FEnv.AskToLogOut(process->pid());
        // The lambda shares ownership of the process until it has run. With this object as
        // context, the call is dropped if the object is destroyed before the 500 ms are over.
        QTimer::singleShot(LogoutWaitMs, this, [process] {
            if (process->isRunning())
                process->kill();
        });
    } catch (...) {
        // A program that cannot be ended is left as it is.
    }
}

void TRemoteControlPrograms::StartCleanup()
{
    // Starting a running timer begins its 100 ms anew, so several calls in quick succession lead
    // to one cleanup.
    FRemoteControl->start();
}

void TRemoteControlPrograms::Tm_RemoteControlTimer()
{
    FRemoteControl->stop();
    EndVncPrograms();
}

void TRemoteControlPrograms::BeginRemoteSetupCheck(const QString &program, const QString &params, int mode)
{
    // The request lives in these three fields until tmSetupCheck2Timer reads them, so a later call
    // overwrites the earlier program, parameters and mode.
    FRemoteSetupMode = mode;
    FRemoteSetupProgram = program;
    FRemoteSetupParams = params;
    FSetupCheck->stop();
    FSetupCheck->setInterval(SetupPollMs);
    FSetupCheck->start();
}

void TRemoteControlPrograms::tmSetupCheckTimer()
{
    // One running set-up program is enough to keep polling; the next look comes a second later,
    // and the number of looks has no limit.
    for (const QString &setup : FEnv.SetupPrograms)
        if (IsProcessRunning(setup))
            return;
    FSetupCheck->stop();
    FSetupCheck2->stop();
    FSetupCheck2->setInterval(SetupSettleMs);
    FSetupCheck2->start();
}

void TRemoteControlPrograms::tmSetupCheck2Timer()
{
    FSetupCheck2->stop();
    // Odd modes write value set 1 and the others set 2, so mode 3 gives 1 and mode 4 gives 2. This
    // comes before the folder is chosen, so a mode outside 1 to 4 writes a value but starts
    // nothing.
    WriteRemoteProgramRegistry(FRemoteSetupMode % 2 == 1 ? 1 : 2);
    QString folder;
    if (FRemoteSetupMode == 1 || FRemoteSetupMode == 3)
        folder = FEnv.RemoteServerDir;
    else if (FRemoteSetupMode == 2 || FRemoteSetupMode == 4)
        folder = FEnv.RemoteViewerDir;
    else
        return;
    if (!IsPlainFileName(FRemoteSetupProgram)) {
        LogError(QStringLiteral("tmSetupCheck2Timer"), QStringLiteral("the program is not a file name"));
        return;
    }
    try {
        // The parameters must stay in second place, because StartProgram takes the session code of
        // a viewer from there.
        StartProgram(folder + FRemoteSetupProgram,
                     {QStringLiteral("-Run"), FRemoteSetupParams, QStringLiteral("4"), QStringLiteral("0")}, folder);
    } catch (...) {
        // A failed start is not reported; the person may ask again.
    }
}

bool TRemoteControlPrograms::IsProcessRunning(const QString &exeName) const
{
    if (!FEnv.ProcessTable || exeName.isEmpty())
        return false;
    const QStringList table = FEnv.ProcessTable();
    return std::any_of(table.begin(), table.end(), [&exeName](const QString &path) {
        return QFileInfo(path).fileName().compare(exeName, Qt::CaseInsensitive) == 0 ||
               path.compare(exeName, Qt::CaseInsensitive) == 0;
    });
}

QString TRemoteControlPrograms::WriteRemoteProgramRegistry(int valueSet)
{
    // A set number without a stored value gives an empty text, which is still written when the key
    // exists.
    const QString value =
        valueSet >= 1 && valueSet <= FEnv.ServerValues.size() ? FEnv.ServerValues.at(valueSet - 1) : QString();
    if (FEnv.SettingsVendor.isEmpty())
        return {};
    try {
        platform::Registry registry(platform::RootKey::CurrentUser);
        // The program's own set-up makes the key; without it there is nobody to read the value.
        if (!registry.openKey(QStringLiteral("\\Software\\") + FEnv.SettingsVendor + QStringLiteral("\\Settings"),
                              false))
            return {};
        // The value is stored with a null character of its own at the end; the text read back is
        // cut at the first null so that the caller gets it without one.
        registry.writeString(ServerIpValue, value + QChar(0));
        QString stored = registry.readString(ServerIpValue);
        if (const qsizetype end = stored.indexOf(QChar(0)); end >= 0)
            stored.truncate(end);
        return stored;
    } catch (const std::exception &) {
        // The store's message names the key, which stays out of the log.
        LogError(QStringLiteral("WriteRemoteProgramRegistry"), QStringLiteral("the setting could not be written"));
        return {};
    }
}

// The list runs in threes of name, code and number. For "abc.kim" the code is "abc", and the entry
// after a matching code is returned.
QString TRemoteControlPrograms::GetServerNoOfUser(const QStringList &orgList, const QString &userId)
{
    const qsizetype dot = userId.indexOf(QLatin1Char('.'));
    const QString code = dot < 0 ? QString() : userId.left(dot);
    // An incomplete group at the end is ignored: with five entries only the group at 0 is looked
    // at, since 3 + 2 is not below 5.
    for (qsizetype i = 0; i + 2 < orgList.size(); i += 3)
        if (orgList.at(i + 1) == code)
            return orgList.at(i + 2);
    return QStringLiteral("1");
}
