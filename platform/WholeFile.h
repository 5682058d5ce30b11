#pragma once
// Replacing a kept file whole or not at all. QSaveFile alone renames its temporary file into
// place even after a short write, a failed flush (a full disk, a file-size limit) or a failed
// sync to the disk, so a good file became a short one, or one whose bytes never reached the disk.
// Here every count, the flush and the sync are checked; on any shortfall the temporary file is
// dropped, the old file stays byte for byte, and the caller is told why.

#include <QByteArray>
#include <QFileDevice>
#include <QImage>
#include <QSaveFile>
#include <QString>

namespace platform {

class WholeFileWriter
{
public:
    explicit WholeFileWriter(const QString &path);
    // Drops the temporary file unless commit() succeeded.
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter &) = delete;
    WholeFileWriter &operator=(const WholeFileWriter &) = delete;

    QString fileName() const;
    // Opens the temporary file beside path (unbuffered, so every count is the OS's own).
    bool open();
    // Sets the permissions the file will have once in place; false when refused.
    bool setPermissions(QFileDevice::Permissions permissions);
    // Writes all of bytes. On any shortfall it remembers the first reason and gives the write
    // up; every later write and the commit then fail.
    bool write(const QByteArray &bytes);
    bool write(const char *data, qint64 size);
    // Renames the temporary file into place only when every write, the flush and the sync to the
    // disk succeeded; otherwise drops it and returns false, the old file untouched. The folder is
    // synced after the rename; when that fails the new file is in place but may not outlast a
    // crash, and commit() returns false with the reason as well, so the caller saves again.
    bool commit();
    // For a file kept when nothing better can be had (what waits at a program's end): it takes
    // its place once written whole and flushed, whether the syncs to the disk went through or not,
    // being as likely on the disk as anything else the program wrote; true when in place, and
    // syncFailed() then says whether a sync failed.
    bool commitUnsynced();
    bool syncFailed() const { return FSyncFailed; }
    // Whether the new file took the old one's place, also when commit() failed after that (the
    // folder's sync): the caller then says that the new file is there but may not be kept.
    bool inPlace() const { return FInPlace; }
    // Gives the write up: the old file stays as it was.
    void cancel();
    bool failed() const { return !FError.isEmpty(); }
    // Why the last open, write or commit failed, as the OS said it ("No space left on device").
    QString errorString() const { return FError; }
    // The errno of that reason (0 when the OS gave none): ENOSPC, EFBIG, EROFS ...
    int errorNumber() const { return FErrno; }

private:
    void fail(const QString &reason);

    QSaveFile FFile;
    QString FError;
    int FErrno = 0;
    bool FDone = false;
    bool FInPlace = false;
    bool FSyncFailed = false;
    bool FSyncRequired = true;
};

// Whether what was written to fd is on the disk (fdatasync; a file system that cannot sync counts
// as done). On false errno holds the reason.
bool syncToDisk(int fd);

// Writes bytes as the whole new content of path; false (with the reason in *error) leaves the
// old file as it was, but for a failed sync of the folder (see commit()).
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr, bool *inPlace = nullptr);

// The same for a picture, encoded in memory first in format ("BMP", "JPG", ...).
bool writeWholeImage(const QString &path, const QImage &image, const char *format, QString *error = nullptr,
                     int quality = -1);

} // namespace platform
