#include "platform/WholeFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

QString errnoReason()
{
    return errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("write failed");
}

QString osReason(const QFileDevice &file)
{
    const QString reason = file.errorString();
    if (!reason.isEmpty() && reason != QLatin1String("Unknown error"))
        return reason;
    return errnoReason();
}

// A folder this process may write to but not open (no read right) is not synced: the rename
// stands, as without this step.
bool syncFolderOf(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    errno = 0;
    int result = 0;
    do
        result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    const int syncError = errno;
    ::close(fd);
    errno = syncError;
    return result == 0 || syncError == EINVAL;
}

} // namespace

// Whether what was written to fd is on the disk. A file system that cannot sync (EINVAL) has
// nothing more to give, so that counts as done; any other failure (EIO: the disk refused the
// pages) means the bytes may never arrive. QSaveFile syncs as well but drops the result.
bool syncToDisk(int fd)
{
    errno = 0;
    int result = 0;
    do
        result = ::fdatasync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0 || errno == EINVAL;
}

WholeFileWriter::WholeFileWriter(const QString &path)
    : FFile(path)
{}

WholeFileWriter::~WholeFileWriter()
{
    if (!FDone)
        cancel();
}

QString WholeFileWriter::fileName() const
{
    return FFile.fileName();
}

bool WholeFileWriter::open()
{
    FError.clear();
    FErrno = 0;
    FDone = false;
    FInPlace = false;
    FSyncFailed = false;
    errno = 0;
    if (FFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return true;
    fail(osReason(FFile));
    FDone = true;
    return false;
}

bool WholeFileWriter::setPermissions(QFileDevice::Permissions permissions)
{
    if (failed())
        return false;
    if (FFile.setPermissions(permissions))
        return true;
    fail(osReason(FFile));
    return false;
}

bool WholeFileWriter::write(const QByteArray &bytes)
{
    return write(bytes.constData(), bytes.size());
}

bool WholeFileWriter::write(const char *data, qint64 size)
{
    if (failed() || FDone)
        return false;
    if (!FFile.isOpen()) {
        fail(QStringLiteral("file not open"));
        return false;
    }
    // A write may stop short (the limit reached part way); the rest is tried once more so the
    // OS names the reason, and a second shortfall gives the whole write up.
    while (size > 0) {
        errno = 0;
        const qint64 written = FFile.write(data, size);
        if (written <= 0) {
            fail(written == 0 ? QStringLiteral("nothing written") : osReason(FFile));
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool WholeFileWriter::commit()
{
    if (FDone)
        return false;
    if (!failed() && FFile.isOpen()) {
        errno = 0;
        if (!FFile.flush() || FFile.error() != QFileDevice::NoError)
            fail(osReason(FFile));
        else if (!syncToDisk(FFile.handle())) {
            FSyncFailed = true;
            if (FSyncRequired)
                fail(errnoReason());
        }
    }
    if (failed() || !FFile.isOpen()) {
        if (!failed())
            fail(QStringLiteral("file not open"));
        cancel();
        return false;
    }
    FDone = true;
    errno = 0;
    if (!FFile.commit()) {
        fail(osReason(FFile));
        return false;
    }
    FInPlace = true;
    // The rename itself reaches the disk only with its folder.
    if (!syncFolderOf(FFile.fileName())) {
        FSyncFailed = true;
        if (FSyncRequired) {
            fail(errnoReason());
            return false;
        }
    }
    return true;
}

bool WholeFileWriter::commitUnsynced()
{
    FSyncRequired = false;
    const bool placed = commit();
    FSyncRequired = true;
    return placed;
}

void WholeFileWriter::cancel()
{
    FDone = true;
    if (!FFile.isOpen())
        return;
    FFile.cancelWriting();
    FFile.commit(); // after cancelWriting this only removes the temporary file
}

void WholeFileWriter::fail(const QString &reason)
{
    if (FError.isEmpty()) {
        FError = reason;
        FErrno = errno;
    }
    if (FFile.isOpen())
        FFile.cancelWriting();
}

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error, bool *inPlace)
{
    WholeFileWriter writer(path);
    const bool ok = writer.open() && writer.write(bytes) && writer.commit();
    if (!ok && error)
        *error = writer.errorString();
    if (inPlace)
        *inPlace = writer.inPlace();
    return ok;
}

bool writeWholeImage(const QString &path, const QImage &image, const char *format, QString *error, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format, quality)) {
        if (error)
            *error = QStringLiteral("cannot encode the picture");
        return false;
    }
    return writeWholeFile(path, bytes, error);
}

} // namespace platform
