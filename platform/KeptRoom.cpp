#include "platform/KeptRoom.h"

#include "platform/WholeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QByteArray MarkSignature = "ORLIN KEPT MARK\n";
// Between a name and a token: no user id or token holds it.
const QLatin1Char Separator('~');
constexpr qint64 Chunk = 64 * 1024;
const QString MarkSuffix = QStringLiteral(".mark");
const QString ReserveSuffix = QStringLiteral(".reserve");

QByteArray encodedPath(const QString &path)
{
    return QFile::encodeName(path);
}

bool writeAllAt(int fd, const char *data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
        offset += written;
    }
    return true;
}

} // namespace

QString KeptRoom::newToken()
{
    // Time first, so the names of files sort in the order the runs made them.
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QLatin1Char('-') +
           QString::number(::getpid()) + QLatin1Char('-') +
           QString::number(QRandomGenerator::global()->generate() & 0xffffff, 16);
}

namespace {

QString markText(const QByteArray &bytes)
{
    if (!bytes.startsWith(MarkSignature))
        return {};
    QByteArray text = bytes.mid(MarkSignature.size());
    const qsizetype end = text.indexOf('\0');
    if (end >= 0)
        text.truncate(end);
    return QString::fromUtf8(text);
}

} // namespace

bool isLackOfRoom(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

KeptRoom::~KeptRoom()
{
    release();
}

void KeptRoom::release()
{
    if (FMark >= 0)
        ::close(FMark); // the lock goes with it
    FMark = -1;
    FMarkPath.clear();
    FReservePath.clear();
    FReserved = 0;
}

namespace {

// The blocks a file holds: a hole (a file cut short and grown again) counts for nothing.
qint64 blocksOf(const QString &path)
{
    struct stat info = {};
    if (::stat(encodedPath(path).constData(), &info) != 0)
        return 0;
    return qMin<qint64>(info.st_size, qint64(info.st_blocks) * 512);
}

QByteArray markBytes(const QString &text)
{
    // The text ends at its first zero byte, and as few bytes as that are written, so a small
    // file-size limit takes them too.
    QByteArray bytes = MarkSignature + text.toUtf8();
    bytes.truncate(KeptRoom::MarkBytes - 1);
    bytes.append('\0');
    return bytes;
}

// An ended run's room found in the folder, its mark locked by this run.
struct Standing
{
    int fd = -1;
    QString markPath;
    QString reservePath;
    QString token;
    qint64 reserved = 0; // the blocks of its reserve; -1 when it cannot be adopted
};

} // namespace

bool KeptRoom::take(const QString &folder, const QString &name, qint64 reserveBytes)
{
    drop();
    FFolder = folder;
    FName = name;
    FReserveBytes = qMax<qint64>(reserveBytes, 0);
    FToken = newToken();
    FLastTry.start();
    if (!adoptOrMake())
        return false;
    fillReserve(FReserveBytes);
    return true;
}

bool KeptRoom::takeAgain()
{
    if (FFolder.isEmpty() || whole())
        return whole();
    if (FLastTry.isValid() && FLastTry.elapsed() < FRetryAfter)
        return false;
    FLastTry.start();
    return (taken() || adoptOrMake()) && fillReserve(FReserveBytes);
}

bool KeptRoom::adoptOrMake()
{
    if (FFolder.isEmpty() || FName.isEmpty() || !QDir().mkpath(FFolder))
        return false;
    // A mark names what was typed: the user's alone.
    QFile::setPermissions(FFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QDir dir(FFolder);
    const QString prefix = FName + Separator;

    // The rooms of runs that ended: their marks are read, the one with the most reserve adopted.
    QList<Standing> standing;
    const QStringList marks = dir.entryList({prefix + QLatin1Char('*') + MarkSuffix},
                                            QDir::Files | QDir::Hidden | QDir::CaseSensitive, QDir::Name);
    for (const QString &file : marks) {
        Standing room;
        room.markPath = dir.filePath(file);
        room.token = file.mid(prefix.size(), file.size() - prefix.size() - MarkSuffix.size());
        room.reservePath = dir.filePath(prefix + room.token + ReserveSuffix);
        room.fd = ::open(encodedPath(room.markPath).constData(), O_RDWR | O_CLOEXEC);
        // On a disk turned read-only a mark is still read, but not adopted.
        const bool writable = room.fd >= 0;
        if (!writable)
            room.fd = ::open(encodedPath(room.markPath).constData(), O_RDONLY | O_CLOEXEC);
        if (room.fd < 0)
            continue;
        struct stat held = {}, named = {};
        // A run that still lives, or a mark another start removed while this one opened it.
        if (::flock(room.fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(room.fd, &held) != 0 ||
            ::stat(encodedPath(room.markPath).constData(), &named) != 0 || held.st_ino != named.st_ino ||
            held.st_dev != named.st_dev) {
            ::close(room.fd);
            continue;
        }
        QByteArray bytes(MarkBytes, '\0');
        const ssize_t got = ::pread(room.fd, bytes.data(), size_t(bytes.size()), 0);
        bytes.truncate(got > 0 ? got : 0);
        const QString text = markText(bytes);
        if (!text.isEmpty())
            FEnded << Ended{room.token, text};
        // Only a whole mark is written in place without new blocks.
        room.reserved = writable && held.st_size >= MarkBytes ? blocksOf(room.reservePath) : -1;
        standing << room;
    }
    // A reserve whose mark went (one that could not be emptied) is no run's.
    for (const QString &file :
         dir.entryList({prefix + QLatin1Char('*') + ReserveSuffix}, QDir::Files | QDir::Hidden | QDir::CaseSensitive)) {
        const QString markPath = dir.filePath(file.left(file.size() - ReserveSuffix.size()) + MarkSuffix);
        if (!QFile::exists(markPath))
            QFile::remove(dir.filePath(file));
    }
    qsizetype adopt = -1;
    for (qsizetype i = 0; i < standing.size(); ++i)
        if (standing[i].reserved >= 0 && (adopt < 0 || standing[i].reserved >= standing[adopt].reserved))
            adopt = i;
    for (qsizetype i = 0; i < standing.size(); ++i) {
        if (i == adopt)
            continue;
        QFile::remove(standing[i].reservePath);
        QFile::remove(standing[i].markPath);
        ::close(standing[i].fd);
    }
    if (adopt >= 0) {
        const Standing &room = standing[adopt];
        FMark = room.fd;
        FMarkPath = room.markPath;
        FReservePath = room.reservePath;
        FReserved = room.reserved;
        // What it said is told by this run; from now on the mark says what waits in this one.
        mark(QString());
        return true;
    }

    const QString base = dir.filePath(prefix + FToken);
    const QString markPath = base + MarkSuffix;
    const int fd = ::open(encodedPath(markPath).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    QByteArray empty(MarkBytes, '\0');
    empty.replace(0, MarkSignature.size(), MarkSignature);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeAllAt(fd, empty.constData(), empty.size(), 0)) {
        ::close(fd);
        QFile::remove(markPath);
        return false;
    }
    syncToDisk(fd);
    FMark = fd;
    FMarkPath = markPath;
    FReservePath = base + ReserveSuffix;
    FReserved = 0;
    return true;
}

bool KeptRoom::fillReserve(qint64 upTo)
{
    if (!taken())
        return false;
    if (FReserved >= upTo)
        return true;
    const int fd = ::open(encodedPath(FReservePath).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Real blocks, never a hole a full disk could not fill later: allocated where the file system
    // can, zeros written where it cannot.
    int result = ::fallocate(fd, 0, 0, off_t(upTo));
    bool ok = result == 0;
    if (!ok && (errno == EOPNOTSUPP || errno == ENOSYS)) {
        ok = true;
        const QByteArray zeros(Chunk, '\0');
        for (qint64 at = FReserved; ok && at < upTo; at += Chunk)
            ok = writeAllAt(fd, zeros.constData(), qMin(Chunk, upTo - at), at);
    }
    if (ok) {
        // Allocated blocks stay the run's whether or not the sync went through.
        syncToDisk(fd);
        FReserved = upTo;
    } else if (::ftruncate(fd, off_t(FReserved)) != 0) {
        // What this try took goes back to the disk; what stood before stays.
        FReserved = 0;
        QFile::remove(FReservePath);
    }
    ::close(fd);
    return ok;
}

bool KeptRoom::mark(const QString &text)
{
    if (FMark < 0)
        return false;
    // Within the blocks written when the mark was made, so a full disk still takes it.
    const QByteArray bytes = markBytes(text);
    if (!writeAllAt(FMark, bytes.constData(), bytes.size(), 0))
        return false;
    syncToDisk(FMark);
    return true;
}

bool KeptRoom::giveBack(qint64 bytes)
{
    if (!taken() || FReserved <= 0 || bytes <= 0)
        return false;
    struct stat info = {};
    const qint64 block =
        ::stat(encodedPath(FReservePath).constData(), &info) == 0 && info.st_blksize > 0 ? info.st_blksize : 4096;
    const qint64 blocks = bytes / block + (bytes % block != 0);
    const qint64 left = blocks >= FReserved / block ? 0 : FReserved - blocks * block;
    // Cut from the end, the blocks left keep standing; a reserve that cannot be cut goes whole.
    if (left > 0 && ::truncate(encodedPath(FReservePath).constData(), off_t(left)) == 0) {
        FReserved = blocksOf(FReservePath);
        return true;
    }
    FReserved = 0;
    return QFile::remove(FReservePath);
}

bool KeptRoom::writeInRoom(qint64 bytes, const std::function<bool(int &error)> &write)
{
    int error = 0;
    if (write(error))
        return true;
    const qint64 before = FReserved;
    // Beside the file's own blocks, its name in the folder and the index of its blocks may
    // take a block each.
    qint64 step = qMax<qint64>(bytes, 0) + 8 * 1024;
    while (isLackOfRoom(error) && giveBack(step)) {
        error = 0;
        if (write(error)) {
            // What the write did not keep (blocks it turned out not to need, a journal gone once
            // it was in) is taken back when the run ends, after what else the end writes.
            FGivenBackFrom = qMax(FGivenBackFrom, before);
            return true;
        }
        step = step > std::numeric_limits<qint64>::max() / 2 ? step : step * 2;
    }
    // What it gave back for a write that still did not go in is taken again where the disk
    // lets it, for what is still to be kept and the next run.
    takeBackFree(before);
    return false;
}

void KeptRoom::takeBackFree(qint64 upTo)
{
    if (!taken() || FReserved >= upTo)
        return;
    const int fd = ::open(encodedPath(FReservePath).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat info = {};
    const qint64 block = ::fstat(fd, &info) == 0 && info.st_blksize > 0 ? info.st_blksize : 4096;
    const qint64 from = FReserved;
    // As much as the disk has free, in steps that halve down to one block: another program may
    // have taken some of what was given back meanwhile.
    qint64 step = upTo - FReserved;
    while (FReserved < upTo && step > 0) {
        step = qMin(step, upTo - FReserved);
        if (::fallocate(fd, 0, off_t(FReserved), off_t(step)) == 0) {
            FReserved += step;
            continue;
        }
        const int error = errno;
        if (error == EOPNOTSUPP || error == ENOSYS) {
            // A file system that allocates no blocks ahead takes written zeros, all or nothing.
            ::close(fd);
            fillReserve(upTo);
            return;
        }
        // What a try that failed took goes back to the disk.
        if (::ftruncate(fd, off_t(FReserved)) != 0 || !isLackOfRoom(error) || step <= block)
            break;
        step /= 2;
    }
    if (FReserved > from)
        syncToDisk(fd);
    ::close(fd);
}

void KeptRoom::drop()
{
    // A mark that cannot be emptied would tell of a loss at the next start: it goes instead.
    if (taken() && !mark(QString()) && QFile::remove(FMarkPath)) {
        QFile::remove(FReservePath);
        FGivenBackFrom = 0;
    }
    leave();
}

void KeptRoom::leave()
{
    // What the end gave back beyond what it kept stands again for the next run.
    takeBackFree(std::exchange(FGivenBackFrom, 0));
    release();
    FFolder.clear(); // nothing more is taken for this run
}

QList<KeptRoom::Ended> KeptRoom::takeEnded()
{
    return std::exchange(FEnded, {});
}

} // namespace platform
