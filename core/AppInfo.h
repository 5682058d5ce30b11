#pragma once
// The program's folders and version, filled once by the main window while it is created.
//
// Per-user data (logs, history, temp files) lives under the user's local data folder
// ("~/.local/share/Tavin Messenger/"); the launch folders of the remote-support programs live
// under the user's config folder. Every folder text ends with "/".
//
// AppInfo itself belongs to the main thread. The log writer runs on its own thread, so the
// record is filled through SetAppInfo, which also publishes a copy the writer reads under a lock.

#include <QString>

struct TAppInfo
{
    QString LogSubDir;  // "LOG/CT": below the data root, no leading or trailing slash
    QString AppDir;     // folder of the running program file
    QString AppVersion; // major.minor.release
    QString DataDir;    // local data folder + "Tavin Messenger/"
    QString RemoteViewerDir;
    QString RemoteServerDir;
    QString RemoteViewer1Dir;
    QString RemoteServer1Dir;
    QString RemoteViewer2Dir;
    QString RemoteServer2Dir;
};

extern TAppInfo AppInfo;

// Kept for callers that branch on the platform generation; both hold on every platform we run on.
extern const bool Win2000OrLater;
extern const bool VistaOrLater;

// "Tavin Messenger": the name of the data folder and of the registry root.
QString AppDataName();

// The user's local data folder ("~/.local/share/"), created if missing; empty when unknown.
QString LocalAppDataFolder();
// The user's roaming-settings folder ("~/.config/"), created if missing; empty when unknown.
QString RoamingAppDataFolder();

// Computes the record for the running program. Creates the base folders it names, not DataDir.
TAppInfo MakeAppInfo();
// Assigns AppInfo and publishes it to the log writer.
void SetAppInfo(const TAppInfo &info);
// Empties AppInfo at program end.
void ClearAppInfo();
// A copy of the published record; safe on any thread.
TAppInfo PublishedAppInfo();
// Creates DataDir (owner-only) and DataDir + "temp" when missing.
void ForceDataFolders(const TAppInfo &info);

// Root of logs and history: DataDir (the program folder on platforms without per-user data).
QString DataRoot(const TAppInfo &info);
