/*
 * Works on the local file system through Qt, with POSIX calls for locks and owners and the
 * platform layer for programs and the file manager. The shell-style copy and delete first expand
 * their path into entries, then walk each tree recursively, carrying on after a failed entry.
 * Symbolic links met in a tree are never followed: a copy skips them and a deletion removes the
 * link itself. Failures come back as false, an empty text or -1, except that the temporary and
 * opened-files folders throw.
 */
#include "core/CommonClass.h"
#include "core/AppInfo.h"

#include "platform/Programs.h"
#include "platform/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace {

// An empty path stays empty, so an unknown folder does not turn into the root "/".
QString withSlash(const QString &dir)
{
    return dir.isEmpty() || dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

QStandardPaths::StandardLocation locationOf(TCommonClass::SpecialFolder id)
{
    using F = TCommonClass::SpecialFolder;
    switch (id) {
    case F::Desktop:
        return QStandardPaths::DesktopLocation;
    case F::Documents:
        return QStandardPaths::DocumentsLocation;
    case F::AppData:
        return QStandardPaths::GenericConfigLocation;
    case F::LocalAppData:
        return QStandardPaths::GenericDataLocation;
    case F::Pictures:
        return QStandardPaths::PicturesLocation;
    case F::Music:
        return QStandardPaths::MusicLocation;
    case F::Downloads:
        return QStandardPaths::DownloadLocation;
    case F::Temp:
        return QStandardPaths::TempLocation;
    case F::Home:
        break;
    }
    return QStandardPaths::HomeLocation;
}

// Copies a regular file or a folder tree; other kinds (links, devices) are left out so a copy
// never reaches outside the source tree.
bool copyTree(const QFileInfo &source, const QString &target)
{
    // A skipped entry counts as success, so a link inside a tree does not make the whole copy
    // report failure.
    if (source.isSymLink())
        return true;
    if (source.isFile()) {
        // QFile::copy refuses to overwrite, so an existing target has to go first.
        if (QFileInfo::exists(target) && !QFile::remove(target))
            return false;
        return QFile::copy(source.filePath(), target);
    }
    if (!source.isDir())
        return true;
    if (!QDir().mkpath(target))
        return false;
    bool ok = true;
    const QFileInfoList entries =
        QDir(source.filePath()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // The copy stands left of && so that it still runs once ok is false.
    for (const QFileInfo &entry : entries)
        ok = copyTree(entry, target + QLatin1Char('/') + entry.fileName()) && ok;
    return ok;
}

// The entries a shell path names: the path itself, or the matches of a wildcard in its last part.
QFileInfoList expandWildcard(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // exists() looks through a link and is false when its target is gone; isSymLink() keeps such a
    // link in the result.
    if (!name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?')))
        return info.exists() || info.isSymLink() ? QFileInfoList{info} : QFileInfoList{};
    // As a plain wildcard "*.*" would demand a dot and miss names such as "README".
    const QString pattern = name == QLatin1String("*.*") ? QStringLiteral("*") : name;
    return QDir(info.path())
        .entryInfoList({pattern}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

void TCommonClass::ForceDir(const QString &dir)
{
    if (!dir.isEmpty() && !QDir(dir).exists())
        QDir().mkpath(dir);
}

QString TCommonClass::GetSpecialFolder(SpecialFolder id)
{
    return withSlash(GetSpecialFolderPath(id, false));
}

QString TCommonClass::GetSpecialFolderPath(SpecialFolder id, bool create)
{
    QString path = QStandardPaths::writableLocation(locationOf(id));
    if (path.isEmpty())
        return {};
    if (create)
        QDir().mkpath(path);
    // Stops at one character so that "/" itself survives.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString TCommonClass::GetFileVersion(const QString &fileName, bool withBuild)
{
    // Program files carry no version resource here; the running program knows its own version.
    const QFileInfo file(fileName);
    // Canonical paths let a link or relative path to the running program match. A missing file has
    // an empty canonical path, hence the separate existence test.
    if (!file.exists() ||
        file.canonicalFilePath() != QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath())
        return {};
    QStringList parts = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    for (const QString &part : parts) {
        bool ok = false;
        // Each part must be a number that fits 16 bits. An empty version splits into one empty
        // part, which fails here.
        if (part.toUInt(&ok) > 0xFFFF || !ok)
            return {};
    }
    while (parts.size() < 4)
        parts.append(QStringLiteral("0"));
    return parts.mid(0, withBuild ? 4 : 3).join(QLatin1Char('.'));
}

qint64 TCommonClass::GetFileSize64(const QString &fileName)
{
    QFile file(fileName);
    // Opening the file tests that it can be read, which its size alone would not show.
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.size();
}

bool TCommonClass::IsFileInUse(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return false;
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDWR | O_CLOEXEC);
    // Failing to open an existing file for both reading and writing counts as in use, whatever the
    // cause.
    if (fd < 0)
        return true;
    // Programs here mark exclusive use with a lock rather than with sharing modes.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    // The lock attempt does not wait, and a lock gained by it ended with the close above.
    return locked;
}

namespace {

// The longest file name, in bytes, the file systems here take.
constexpr qsizetype MaxNameBytes = 255;

} // namespace

QString TCommonClass::GetUniqueFileName(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return fileName;
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    // "/a/b.txt" splits into "/a/", "b" and ".txt", giving "/a/b(1).txt"; "/a/.profile" gives
    // "/a/.profile(1)". A dot inside a folder name lies before the slash and is ignored too.
    qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A leading dot starts a hidden name, not an extension.
    if (dot <= slash + 1)
        dot = fileName.size();
    const QString folder = fileName.left(slash + 1);
    const QString stem = fileName.mid(slash + 1, dot - slash - 1);
    const QString extension = fileName.mid(dot);
    for (int n = 1;; ++n) {
        const QString mark = QStringLiteral("(%1)").arg(n);
        // A name as long as the file system takes gives up the end of its stem for the mark.
        QString shortened = stem;
        // The limit is in encoded bytes, not characters: a Hangul syllable takes three in UTF-8.
        while (!shortened.isEmpty() && QFile::encodeName(shortened + mark + extension).size() > MaxNameBytes) {
            shortened.chop(1);
            // Chopping the low half of a surrogate pair leaves its high half at the end, which is
            // no character by itself.
            if (!shortened.isEmpty() && shortened.back().isHighSurrogate())
                shortened.chop(1);
        }
        const QString candidate = folder + (shortened.isEmpty() ? stem : shortened) + mark + extension;
        // A link with a missing target fails exists() but still occupies the name.
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

void TCommonClass::DeleteFolder(const QString &dir, bool removeDir)
{
    const QFileInfo self(dir);
    if (self.isSymLink()) {
        // A link to a folder is not the folder: never empty its target.
        if (removeDir)
            QFile::remove(dir);
        return;
    }
    QDir folder(dir);
    // QDir takes an empty path as the current folder, so without this test an empty dir would
    // clear the working folder.
    if (dir.isEmpty() || !folder.exists() || !folder.isReadable())
        return;
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            DeleteFolder(entry.filePath(), true);
        else
            QFile::remove(entry.filePath()); // a link itself, never what it points to
    }
    // rmdir removes only an empty folder, so an entry that could not be deleted keeps its parent
    // folders too.
    if (removeDir)
        QDir().rmdir(dir);
}

QString TCommonClass::GetOpenedFilesDir()
{
    const QString dir = withSlash(DataRoot(AppInfo)) + QStringLiteral("temp/open/");
    // The trailing slash must go before the link test, because a path ending in a slash names the
    // link's target rather than the link.
    const QFileInfo info(QDir::cleanPath(dir));
    if (info.isSymLink() || (info.exists() && (!info.isDir() || info.ownerId() != ::getuid())))
        throw std::runtime_error("the folder of opened files is not the user's own");
    if (!info.exists() && !QDir().mkpath(dir))
        throw std::runtime_error("the folder of opened files cannot be created");
    // Set on every call, since a folder just made has the default permissions and an existing one
    // may have been opened up.
    if (!QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw std::runtime_error("the folder of opened files cannot be made private");
    return dir;
}

void TCommonClass::EmptyOpenedFilesDir()
{
    const QString dir = withSlash(DataRoot(AppInfo)) + QStringLiteral("temp/open/");
    // Tested here on the cleaned path because DeleteFolder receives dir with its trailing slash.
    if (!QFileInfo(QDir::cleanPath(dir)).isSymLink())
        DeleteFolder(dir, false);
}

QString TCommonClass::GetTempDir()
{
    // Tried in order; the second comes out as "/tmp/".
    const QStringList candidates = {withSlash(QDir::tempPath()), GetWindowsDir() + QStringLiteral("tmp/"),
                                    QStringLiteral("/var/tmp/")};
    for (const QString &candidate : candidates) {
        if (QDir(candidate).exists() || QDir().mkpath(candidate))
            return candidate;
    }
    throw std::runtime_error("no temporary folder can be created");
}

QString TCommonClass::GetWindowsDir()
{
    return QDir::rootPath();
}

QString TCommonClass::ExtractRootPath(const QString &path)
{
    // Drive paths: "C:\x\y" gives "C:\".
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':'))
        return path.left(2) + QLatin1Char('\\');
    // Network paths keep server and share: "\\srv\pub\a" gives "\\srv\pub". With no further part
    // the path comes back as it is.
    if (path.startsWith(QLatin1String("\\\\"))) {
        const qsizetype serverEnd = path.indexOf(QLatin1Char('\\'), 2);
        if (serverEnd < 0)
            return path;
        const qsizetype shareEnd = path.indexOf(QLatin1Char('\\'), serverEnd + 1);
        return shareEnd < 0 ? path : path.left(shareEnd);
    }
    if (path.startsWith(QLatin1Char('/'))) {
        // The mount point of the volume that holds the path (or of its nearest existing folder).
        QFileInfo info(path);
        // Climbs one folder at a time and ends at "/" at the latest.
        while (!info.exists() && info.absoluteFilePath() != QDir::rootPath())
            info = QFileInfo(info.absolutePath());
        const QStorageInfo storage(info.absoluteFilePath());
        return storage.isValid() ? withSlash(storage.rootPath()) : QDir::rootPath();
    }
    return {};
}

bool TCommonClass::GetDiskSpace(const QString &root, qint64 &totalBytes, qint64 &freeBytes)
{
    const QStorageInfo storage(root);
    if (!storage.isValid() || !storage.isReady())
        return false;
    totalBytes = storage.bytesTotal();
    // bytesAvailable counts what this user may fill, which can be less than the free space of the
    // volume.
    freeBytes = storage.bytesAvailable();
    return totalBytes >= 0 && freeBytes >= 0;
}

bool TCommonClass::ShellCopyFiles(const QString &from, const QString &to, bool renameOnCollision)
{
    const QFileInfoList sources = expandWildcard(from);
    if (sources.isEmpty())
        return false;
    const bool intoFolder = sources.size() > 1 || sources.first().filePath() != QFileInfo(from).filePath();
    bool ok = true;
    for (const QFileInfo &source : sources) {
        QString target = intoFolder ? to + QLatin1Char('/') + source.fileName() : to;
        if (intoFolder)
            QDir().mkpath(to);
        // Has to precede copyTree, which replaces an existing target file and merges into an
        // existing folder.
        if (renameOnCollision)
            target = GetUniqueFileName(target);
        ok = copyTree(source, target) && ok;
    }
    return ok;
}

bool TCommonClass::ShellDeleteFiles(const QString &path)
{
    const QFileInfoList targets = expandWildcard(path);
    if (targets.isEmpty())
        return false;
    bool ok = true;
    for (const QFileInfo &target : targets) {
        if (target.isDir() && !target.isSymLink()) {
            DeleteFolder(target.filePath(), true);
            // DeleteFolder reports nothing, so success is judged by whether the folder is gone.
            ok = ok && !QFileInfo::exists(target.filePath());
        } else {
            ok = QFile::remove(target.filePath()) && ok;
        }
    }
    return ok;
}

int TCommonClass::ShowInExplorer(const QString &fileName)
{
    // Callers test for a value above 32, so 33 means started and 2 means failed.
    return platform::showInFileManager(fileName) ? 33 : 2;
}

int TCommonClass::TerminateProgram(const QString &exeName, int timeoutMs)
{
    QString path = exeName;
    // A bare program name means the program that sits beside ours.
    if (!path.contains(QLatin1Char('/')))
        path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + path;
    // The platform result passes through as a number, so its values must stay in step with the 0,
    // 1 and 2 promised for this method.
    return int(platform::terminateProgram(path, timeoutMs));
}
