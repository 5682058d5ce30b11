/*
 * Reads folders, drives and file details through POSIX calls and writes them as data-set rows with
 * Windows-style attributes, dates and "\" paths. ForEachEntry does the directory reading for both
 * kinds of listing: ListFolder describes links by their targets, while ScanFolder and wildcard
 * lists leave links out. ListItemFiles works out what a name stands for and uses ScanFolder for
 * folders, adding up sizes on the way. ToDateTime and FromDateTime convert times between Qt and
 * the day count used in the rows.
 */
#include "remote/Modules/RmtFileUtils.h"

#include "core/CommonClass.h"

#include <QFile>
#include <QLocale>
#include <QStorageInfo>
#include <QTimeZone>

#include <cerrno>
#include <cmath>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RmtFileUtils {

namespace {

constexpr double SecondsPerDay = 86400.0;

// One directory entry as it is (a symbolic link is a link, not what it points to).
struct Entry
{
    QString name;
    struct stat info
    {};
};

// The entries of a folder except "." and ".."; none when it cannot be read.
template<class Visit> void ForEachEntry(const QString &folder, bool followLinks, Visit &&visit)
{
    // An empty folder name means the root here, as opendir would fail on an empty path.
    const QByteArray path = QFile::encodeName(folder.isEmpty() ? QStringLiteral("/") : folder);
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent *found = ::readdir(dir)) {
        const QByteArray raw(found->d_name);
        if (raw == "." || raw == "..")
            continue;
        Entry entry;
        entry.name = QFile::decodeName(raw);
        // Looking the name up relative to the open folder needs no joined path. An entry whose
        // details cannot be read, for instance because it was just deleted, is left out.
        if (::fstatat(dirFd, found->d_name, &entry.info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (followLinks && S_ISLNK(entry.info.st_mode)) {
            struct stat target
            {};
            // A link whose target cannot be read keeps its own details, so it is still visited.
            if (::fstatat(dirFd, found->d_name, &target, 0) == 0)
                entry.info = target;
        }
        visit(entry);
    }
    ::closedir(dir);
}

// A writable folder named ".git" gives 16 + 2 = 18; a file "a.txt" without the owner's write bit
// gives 32 + 1 = 33.
int Attributes(const QString &name, const struct stat &info)
{
    int attr = S_ISDIR(info.st_mode) ? AttrFolder : AttrArchive;
    if (!(info.st_mode & S_IWUSR))
        attr |= AttrReadOnly;
    if (name.startsWith(QLatin1Char('.')))
        attr |= AttrHidden;
    return attr;
}

void SetAge(TRmtDataSet &rows, const QString &field, const struct stat &info)
{
    const QDateTime age = QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec).toLocalTime();
    if (age.isValid())
        rows.SetDateTime(field, ToDateTime(age));
    else
        rows.SetNull(field, true);
}

// The bare name is passed apart from the shown one because the hidden flag depends on its first
// character: in "sub\.x" the leading dot would be missed.
void AppendFileRow(TRmtDataSet &files, const QString &name, const QString &shownName, const struct stat &info)
{
    files.Append();
    files.SetText(QStringLiteral("name"), shownName);
    SetAge(files, QStringLiteral("age"), info);
    files.SetInteger(QStringLiteral("attr"), Attributes(name, info));
    files.SetLargeInt(QStringLiteral("size"), qint64(info.st_size));
}

// "*.*" means every entry on Windows, dotted or not.
QString LocalMask(const QString &mask)
{
    return mask.isEmpty() || mask == QStringLiteral("*.*") ? QStringLiteral("*") : mask;
}

QString Joined(const QString &folder, const QString &name)
{
    // The root already ends in a separator, so "/" and "a" give "/a" rather than "//a".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

QString LocalPath(const QString &path)
{
    QString local = path;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return local;
}

qsizetype LastSeparator(const QString &path)
{
    return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}

TDateTime ToDateTime(const QDateTime &local)
{
    // Days since 1899-12-30, local time, as the wire's date-time counts them.
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    // The local clock reading is relabelled as UTC, so daylight saving changes do not shift the
    // day count. Noon on 1900-01-01 gives 2.5.
    const QDateTime asUtc(local.date(), local.time(), Qt::UTC);
    return double(epoch.msecsTo(asUtc)) / (SecondsPerDay * 1000.0);
}

QDateTime FromDateTime(TDateTime value)
{
    // Rejecting infinite, NaN and very large values keeps the rounding to milliseconds within 64
    // bits. Callers must check isValid on the result.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return {};
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    const QDateTime asUtc = epoch.addMSecs(qint64(std::llround(value * SecondsPerDay * 1000.0)));
    // The date and time are taken over as a local clock reading, the reverse of the relabelling in
    // ToDateTime.
    return QDateTime(asUtc.date(), asUtc.time());
}

// Each unit is kept until the value reaches 100 of the next: 102399 is still shown in B, while
// 102400 becomes 100 KB and 104857600 becomes 100 MB.
QString FormatSize(qint64 size)
{
    const QLocale locale;
    const auto whole = [&](double value) { return locale.toString(qint64(std::llround(value))); };
    if (size < 102400)
        return whole(double(size)) + QStringLiteral(" B");
    if (size < 104857600)
        return whole(double(size) / 1024.0) + QStringLiteral(" KB");
    if (size < 107374182400LL)
        return whole(double(size) / 1048576.0) + QStringLiteral(" MB");
    return whole(double(size) / 1073741824.0) + QStringLiteral(" GB");
}

bool DeleteFolder(const QString &path)
{
    const QString local = LocalPath(path);
    struct stat info
    {};
    // lstat describes a link itself, so a path that names a link to a folder counts as no folder
    // and gives false.
    if (::lstat(QFile::encodeName(local).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    return QFile::moveToTrash(local);
}

int SetFileAge(const QString &fileName, TDateTime age)
{
    const int fd = ::open(QFile::encodeName(LocalPath(fileName)).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const QDateTime when = FromDateTime(age);
    // Stays the result when the age cannot be converted; the file's time is then not touched.
    int result = EINVAL;
    if (when.isValid()) {
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(when.toSecsSinceEpoch()), 0}};
        result = ::futimens(fd, times) == 0 ? 0 : errno;
    }
    ::close(fd);
    return result;
}

qint64 ScanFolder(const QString &folder, const QString &subFolder, TRmtDataSet &files)
{
    qint64 total = 0;
    const QString local = LocalPath(folder);
    ForEachEntry(local, false, [&](const Entry &entry) {
        if (S_ISDIR(entry.info.st_mode)) {
            // The prefix grows by one component per level: inside "sub\", a folder "a" passes on
            // "sub\a\", and its file "x" is listed as "sub\a\x".
            total += ScanFolder(Joined(local, entry.name), subFolder + entry.name + QLatin1Char('\\'), files);
        } else if (S_ISREG(entry.info.st_mode)) {
            AppendFileRow(files, entry.name, subFolder + entry.name, entry.info);
            // Only regular files are counted; links, pipes and devices give no row and no size.
            total += entry.info.st_size;
        }
    });
    return total;
}

qint64 ListItemFiles(const QString &fileName, TRmtDataSet &files)
{
    // A trailing separator asks for the content: "docs\" becomes "docs\*.*" and lists "x", while
    // "docs" alone lists "docs\x".
    if (fileName.endsWith(QLatin1Char('\\')) || fileName.endsWith(QLatin1Char('/')))
        return ListItemFiles(fileName + QStringLiteral("*.*"), files);
    const QString local = LocalPath(fileName);
    const qsizetype cut = local.lastIndexOf(QLatin1Char('/'));
    // "a.txt" is looked up in ".", "/a.txt" in "/" and "/d/a.txt" in "/d"; without the middle case
    // the root would become an empty path.
    const QString base = cut < 0 ? QStringLiteral(".") : (cut == 0 ? QStringLiteral("/") : local.left(cut));
    const QString pattern = local.mid(cut + 1);
    qint64 total = 0;
    const auto take = [&](const QString &name, const struct stat &info) {
        if (S_ISDIR(info.st_mode)) {
            total += ScanFolder(Joined(base, name), name + QLatin1Char('\\'), files);
        } else if (S_ISREG(info.st_mode)) {
            AppendFileRow(files, name, name, info);
            total += info.st_size;
        }
    };
    // Only "*" makes a pattern, so a name containing "?" is looked up literally. A path that does
    // not exist adds no rows and returns 0.
    if (!pattern.contains(QLatin1Char('*'))) {
        // A path the person named: a link to a file or folder is taken for what it names.
        struct stat info
        {};
        if (!pattern.isEmpty() && ::stat(QFile::encodeName(local).constData(), &info) == 0)
            take(pattern, info);
        return total;
    }
    const QString mask = LocalMask(pattern);
    ForEachEntry(base, false, [&](const Entry &entry) {
        if (TCommonClass::MatchWildcard(entry.name, mask))
            take(entry.name, entry.info);
    });
    return total;
}

TDiskInfo GetDiskInfo(const QString &drive)
{
    TDiskInfo info;
    // "/" and an empty text both mean the root; another text is treated as a local path.
    const QString root = drive == RootDrive() || drive.isEmpty() ? QStringLiteral("/") : LocalPath(drive);
    struct stat rootInfo
    {};
    if (::stat(QFile::encodeName(root).constData(), &rootInfo) != 0 || !S_ISDIR(rootInfo.st_mode)) {
        info.DriveType = 1; // no root folder
        return info;
    }
    info.DriveType = DriveFixed;
    qint64 total = 0, free = 0;
    // If the space cannot be read, the drive is still reported as fixed, with capacity and free
    // space at 0.
    if (TCommonClass::GetDiskSpace(root, total, free)) {
        info.Capacity = total;
        info.Free = free;
    }
    return info;
}

void ListDrives(TRmtDataSet &data)
{
    const TDiskInfo info = GetDiskInfo(RootDrive());
    QString label = QStorageInfo(QStringLiteral("/")).displayName();
    if (label.isEmpty())
        label = RootDrive();
    data.Append();
    data.SetText(QStringLiteral("drive"), RootDrive());
    data.SetLargeInt(QStringLiteral("size"), info.Capacity);
    data.SetLargeInt(QStringLiteral("free"), info.Free);
    data.SetInteger(QStringLiteral("type"), info.DriveType);
    data.SetText(QStringLiteral("label"), label);
}

void ListFolder(const QString &folder, const QString &mask, TRmtDataSet &data)
{
    const QString local = LocalPath(folder);
    const QString wanted = LocalMask(mask);
    // Links are followed here, so a link to a folder is shown as a folder.
    ForEachEntry(local, true, [&](const Entry &entry) {
        if (!TCommonClass::MatchWildcard(entry.name, wanted))
            return;
        data.Append();
        data.SetText(QStringLiteral("file"), entry.name);
        SetAge(data, QStringLiteral("age"), entry.info);
        data.SetInteger(QStringLiteral("attr"), Attributes(entry.name, entry.info));
        // Folders get no size, so the field stays unset in their rows.
        if (!S_ISDIR(entry.info.st_mode))
            data.SetLargeInt(QStringLiteral("size"), qint64(entry.info.st_size));
    });
}

void GetFilesList(const QString &folder, const QString &mask, TRmtDataSet &data)
{
    if (folder.isEmpty())
        ListDrives(data);
    else
        ListFolder(folder, mask, data);
}

} // namespace RmtFileUtils
