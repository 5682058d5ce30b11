#pragma once
// The main window's share of remote control, whose connection itself is run by outside
// programs: ending the programs a session left running, waiting until the set-up programs of the
// remote-support program have finished before starting it, the setting that program reads at
// start, and the server number of a user's organisation.

#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class QTimer;
struct TAppInfo;

namespace platform {
class StartedProcess;
}

struct TRemoteControlEnv
{
    // The VNC programs live in AppDir + "plugin/remotecontrol/"; the remote-support program's two
    // sides in their own folders.
    QString AppDir;
    QString RemoteServerDir;
    QString RemoteViewerDir;
    // File names of the set-up programs the wait looks for.
    QStringList SetupPrograms;
    // The remote-support program's settings key is "\Software\<vendor>\Settings"; the three
    // values it may hold (server addresses enciphered for that program). Never logged.
    QString SettingsVendor;
    QStringList ServerValues;
    // The program files of the running processes, as the process table gives them.
    std::function<QStringList()> ProcessTable;
    // Starts program with arguments in folder (an argument list, never a shell); the process it
    // started, null when it did not start.
    std::function<std::unique_ptr<platform::StartedProcess>(const QString &program, const QStringList &arguments,
                                                            const QString &folder)>
        StartProgram;
    // Asks the main window of a started process to log out and close (message 2028).
    std::function<void(qint64 pid)> AskToLogOut;
    // Ends a program by its path, waiting at most timeoutMs before it is killed.
    std::function<void(const QString &path, int timeoutMs)> TerminateProgram;
};

// The real environment: the folders of this run, the site's settings, the process table and the
// program starts and ends of the platform layer (ends run off the main thread).
TRemoteControlEnv SiteRemoteControlEnv(const TAppInfo &app);

class TRemoteControlPrograms : public QObject
{
    Q_OBJECT
public:
    static constexpr int SetupPollMs = 1000;
    static constexpr int SetupSettleMs = 2000;
    static constexpr int CleanupDelayMs = 100;
    static constexpr int EndWaitMs = 1000;
    // How long a viewer asked to log out has before it is ended.
    static constexpr int LogoutWaitMs = 500;

    explicit TRemoteControlPrograms(TRemoteControlEnv env, QObject *parent = nullptr);

    TRemoteControlEnv &Env() { return FEnv; }

    // Starts an outside remote-control program (a set-up program or one of the two sides) with
    // the argument list "-Run <session code> 4 0" or none, in folder; a viewer started is kept by
    // its session code so that it can be ended when its request is refused.
    bool StartProgram(const QString &program, const QStringList &arguments, const QString &folder);

    // Outside programs a session leaves behind: every viewer this program started, and one left
    // by an earlier run.
    void EndVncPrograms();
    void EndRemoteViewer();
    // The viewer started for sessionCode (16 characters): asked to log out, ended shortly after
    // when it is still running.
    void EndRemoteViewer(const QString &sessionCode);
    // Viewers started and still kept.
    int StartedViewers() const { return int(FViewers.size()); }
    // The VNC plug-in has ended: its programs are ended shortly after.
    void StartCleanup();
    void Tm_RemoteControlTimer();

    // Starts program (a file name in the side's folder) with params once no set-up program runs;
    // mode 1 or 3 the controlled side, 2 or 4 the controlling side. A later call replaces the wait.
    void BeginRemoteSetupCheck(const QString &program, const QString &params, int mode);
    void tmSetupCheckTimer();
    void tmSetupCheck2Timer();

    // A process runs whose program file name, or whole path, is exeName (case ignored).
    bool IsProcessRunning(const QString &exeName) const;
    // Writes value set 1, 2 or 3 into the remote-support program's settings key when that key
    // exists; the text read back (empty when nothing was written).
    QString WriteRemoteProgramRegistry(int valueSet);
    // The server number of the organisation of userId ("org.user") in the three-line list of
    // name, code and server number; "1" when the organisation is not listed.
    static QString GetServerNoOfUser(const QStringList &orgList, const QString &userId);

    QTimer *tmSetupCheck() const { return FSetupCheck; }
    QTimer *tmSetupCheck2() const { return FSetupCheck2; }
    QTimer *Tm_RemoteControl() const { return FRemoteControl; }

private:
    void End(const QString &path);
    void EndStarted(std::shared_ptr<platform::StartedProcess> process);

    TRemoteControlEnv FEnv;
    QTimer *FSetupCheck;
    QTimer *FSetupCheck2;
    QTimer *FRemoteControl;
    QString FRemoteSetupProgram;
    QString FRemoteSetupParams;
    int FRemoteSetupMode = 0;
    QHash<QString, std::shared_ptr<platform::StartedProcess>> FViewers; // by session code
};
