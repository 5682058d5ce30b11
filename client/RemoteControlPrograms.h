#pragma once
// The main window's share of remote control, whose connection itself is run by outside
// programs: ending the programs a session left running, waiting until the set-up programs of the
// remote-support program have finished before starting it, the setting that program reads at
// start, and the server number of a user's organisation.

#include <QObject>
#include <QStringList>
#include <functional>

class QTimer;
struct TAppInfo;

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
    // Starts program with arguments in folder (an argument list, never a shell).
    std::function<bool(const QString &program, const QStringList &arguments, const QString &folder)> StartProgram;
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

    explicit TRemoteControlPrograms(TRemoteControlEnv env, QObject *parent = nullptr);

    TRemoteControlEnv &Env() { return FEnv; }

    // Outside programs a session leaves behind.
    void EndVncPrograms();
    void EndRemoteViewer();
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

    TRemoteControlEnv FEnv;
    QTimer *FSetupCheck;
    QTimer *FSetupCheck2;
    QTimer *FRemoteControl;
    QString FRemoteSetupProgram;
    QString FRemoteSetupParams;
    int FRemoteSetupMode = 0;
};
