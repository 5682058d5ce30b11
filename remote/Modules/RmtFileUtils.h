#pragma once
// Plain routines over the local disks for the file transfer module and the remote file list: the
// drives, one folder, the flat file list of an item to send, size texts, deleting to the trash and
// setting a file's time. Listings are data-set rows because they travel as they are.
//
// Paths on the wire keep "\" between components, as a Windows peer writes them; locally "\" and
// "/" both separate. This system lists its file system as one drive, "/".

#include "remote/Lib/RmtContainers.h"
#include "remote/Lib/RmtTextForms.h"

#include <QDateTime>
#include <QString>

namespace RmtFileUtils {

// Windows file attributes, made up from what POSIX reports.
enum : int { AttrReadOnly = 1, AttrHidden = 2, AttrSystem = 4, AttrFolder = 16, AttrArchive = 32 };
// The drive type of a fixed disk.
constexpr int DriveFixed = 3;
// The drive text this system's one drive is listed under.
inline QString RootDrive() { return QStringLiteral("/"); }

struct TDiskInfo
{
    int DriveType = 0;
    qint64 Capacity = 0;
    qint64 Free = 0;
};

// A wire path ("a\b") as a local one ("a/b").
QString LocalPath(const QString &path);
// The index of the last "\" or "/", -1 when none.
qsizetype LastSeparator(const QString &path);
// Local time to the date-time value and back.
TDateTime ToDateTime(const QDateTime &local);
QDateTime FromDateTime(TDateTime value);

// Size text with the locale's thousands separator: B below 100 KB, then KB, MB, GB.
QString FormatSize(qint64 size);
// Moves a folder with all its content to the desktop's trash.
bool DeleteFolder(const QString &path);
// 0 on success, else the system's error number.
int SetFileAge(const QString &fileName, TDateTime age);
// Appends the files below folder (recursively, never through symbolic links) with names starting
// with subFolder ("sub\"); returns their total size.
qint64 ScanFolder(const QString &folder, const QString &subFolder, TRmtDataSet &files);
// The flat file list of an item: a file, a folder with its subfolders, a wildcard path, or a
// folder's content when the name ends with a separator. Returns the total size.
qint64 ListItemFiles(const QString &fileName, TRmtDataSet &files);
TDiskInfo GetDiskInfo(const QString &drive);
void ListDrives(TRmtDataSet &data);
void ListFolder(const QString &folder, const QString &mask, TRmtDataSet &data);
// The drives when folder is empty, else the folder.
void GetFilesList(const QString &folder, const QString &mask, TRmtDataSet &data);

} // namespace RmtFileUtils
