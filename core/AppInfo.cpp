/*
 * Works out the program's folders and version, keeps them in two copies and prepares the data
 * folders on disk. MakeAppInfo returns a record without storing it; SetAppInfo has to be called
 * with it before AppInfo or PublishedAppInfo show anything. The first copy is read without a lock,
 * the second only under publishedMutex. ForceDataFolders works on the record it is given, so it
 * does not depend on either copy.
 */
#include "core/AppInfo.h"

#include "core/CommonClass.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <mutex>

TAppInfo AppInfo;

// Constant-initialised, so code that logs during static start-up already sees them.
const bool Win2000OrLater = true;
const bool VistaOrLater = true;

namespace {

// Built on first use, so a call during static start-up of another source file finds it ready
// whatever the order of initialisation.
std::mutex &publishedMutex()
{
    static std::mutex m;
    return m;
}

TAppInfo &published()
{
    static TAppInfo info;
    return info;
}

// An empty folder stays empty, since adding the slash would turn "unknown" into the file system
// root.
QString withSlash(const QString &dir)
{
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')))
        return dir;
    return dir + QLatin1Char('/');
}

QString forcedLocation(QStandardPaths::StandardLocation location)
{
    const QString dir = QStandardPaths::writableLocation(location);
    if (dir.isEmpty())
        return {};
    QDir().mkpath(dir);
    return withSlash(dir);
}

} // namespace

QString AppDataName()
{
    return QStringLiteral("Tavin Messenger");
}

QString LocalAppDataFolder()
{
    return forcedLocation(QStandardPaths::GenericDataLocation);
}

QString RoamingAppDataFolder()
{
    return forcedLocation(QStandardPaths::GenericConfigLocation);
}

TAppInfo MakeAppInfo()
{
    TAppInfo info;
    info.LogSubDir = QStringLiteral("LOG/CT");
    info.AppDir = withSlash(QCoreApplication::applicationDirPath());
    info.AppVersion = TCommonClass::GetFileVersion(QCoreApplication::applicationFilePath(), false);
    const QString local = LocalAppDataFolder();
    // With no local folder DataDir stays empty, and ForceDataFolders then does nothing.
    if (!local.isEmpty())
        info.DataDir = local + AppDataName() + QLatin1Char('/');
    const QString roaming = RoamingAppDataFolder();
    if (!roaming.isEmpty()) {
        info.RemoteViewerDir = roaming + QStringLiteral("runRemoteViewer/");
        info.RemoteServerDir = roaming + QStringLiteral("runRemoteServer/");
        info.RemoteViewer1Dir = roaming + QStringLiteral("runRemoteViewer1/");
        info.RemoteServer1Dir = roaming + QStringLiteral("runRemoteServer1/");
        info.RemoteViewer2Dir = roaming + QStringLiteral("runRemoteViewer2/");
        info.RemoteServer2Dir = roaming + QStringLiteral("runRemoteServer2/");
    }
    return info;
}

void SetAppInfo(const TAppInfo &info)
{
    AppInfo = info;
    std::lock_guard lock(publishedMutex());
    published() = info;
}

void ClearAppInfo()
{
    SetAppInfo(TAppInfo());
}

TAppInfo PublishedAppInfo()
{
    // The returned copy is made before the lock is let go, so a SetAppInfo on another thread
    // cannot change it halfway.
    std::lock_guard lock(publishedMutex());
    return published();
}

void ForceDataFolders(const TAppInfo &info)
{
    if (info.DataDir.isEmpty())
        return;
    // Logs and history hold private texts: only the user may open them. Tightened on every
    // start, not only when made, so a folder made loose before (or by hand) is mended too.
    constexpr QFileDevice::Permissions ownerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QDir().mkpath(info.DataDir);
    QFile::setPermissions(info.DataDir, ownerFolder);
    QDir().mkpath(info.DataDir + QStringLiteral("temp"));
    const QString history = DataRoot(info) + QStringLiteral("history");
    QDir().mkpath(history);
    QFile::setPermissions(history, ownerFolder);
    // The databases and their journals.
    const QFileInfoList stores = QDir(history).entryInfoList({QStringLiteral("*.db*")}, QDir::Files);
    // The pattern takes in names such as "a.db" and "a.db-journal"; these files get no execute
    // bit, which only the folders need in order to be entered.
    for (const QFileInfo &store : stores)
        QFile::setPermissions(store.filePath(), QFile::ReadOwner | QFile::WriteOwner);
}

QString DataRoot(const TAppInfo &info)
{
    return VistaOrLater ? info.DataDir : info.AppDir;
}
