#include "platform/KeptRoom.h"

#include "platform/WholeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

const QByteArray MarkSignature = "ORLIN KEPT MARK\n";
// Between a name and a token: no user id or token holds it.
const QLatin1Char Separator('~');
constexpr qint64 Chunk = 64 * 1024;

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
    close();
}

void KeptRoom::close()
{
    if (FMark >= 0)
        ::close(FMark); // the lock goes with it
    FMark = -1;
    FMarkPath.clear();
    FReservePath.clear();
    FToken.clear();
}

bool KeptRoom::take(const QString &folder, const QString &name, qint64 reserveBytes)
{
    drop();
    if (folder.isEmpty() || name.isEmpty() || !QDir().mkpath(folder))
        return false;
    // A mark names what was typed: the user's alone.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString token = newToken();
    const QString base = QDir(folder).filePath(name + Separator + token);
    const QString markPath = base + QStringLiteral(".mark");
    const QString reservePath = base + QStringLiteral(".reserve");

    const int mark = ::open(encodedPath(markPath).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (mark < 0)
        return false;
    QByteArray empty(MarkBytes, '\0');
    empty.replace(0, MarkSignature.size(), MarkSignature);
    bool ok = ::flock(mark, LOCK_EX | LOCK_NB) == 0 && writeAllAt(mark, empty.constData(), empty.size(), 0) &&
              syncToDisk(mark);
    if (ok && reserveBytes > 0) {
        const int reserve = ::open(encodedPath(reservePath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ok = reserve >= 0;
        // Real blocks: zeros written, never a hole a full disk could not fill later.
        const QByteArray zeros(Chunk, '\0');
        for (qint64 at = 0; ok && at < reserveBytes; at += Chunk)
            ok = writeAllAt(reserve, zeros.constData(), qMin(Chunk, reserveBytes - at), at);
        ok = ok && syncToDisk(reserve);
        if (reserve >= 0)
            ::close(reserve);
    }
    if (!ok) {
        ::close(mark);
        QFile::remove(reservePath);
        QFile::remove(markPath);
        return false;
    }
    FMark = mark;
    FMarkPath = markPath;
    FReservePath = reserveBytes > 0 ? reservePath : QString();
    FToken = token;
    return true;
}

bool KeptRoom::mark(const QString &text)
{
    if (FMark < 0)
        return false;
    // Within the blocks written at the start, so a full disk still takes it; the text ends at
    // its first zero byte, and as few bytes as that go, so a small file-size limit takes them too.
    QByteArray bytes = MarkSignature + text.toUtf8();
    bytes.truncate(MarkBytes - 1);
    bytes.append('\0');
    return writeAllAt(FMark, bytes.constData(), bytes.size(), 0) && syncToDisk(FMark);
}

bool KeptRoom::giveBack()
{
    if (FReservePath.isEmpty())
        return false;
    const bool removed = QFile::remove(FReservePath);
    FReservePath.clear();
    return removed;
}

void KeptRoom::drop()
{
    if (FMark < 0)
        return;
    giveBack();
    // A mark that cannot go says nothing at the next start.
    if (!QFile::remove(FMarkPath))
        mark(QString());
    close();
}

void KeptRoom::leave()
{
    if (FMark < 0)
        return;
    giveBack();
    close();
}

QList<KeptRoom::Ended> KeptRoom::takeEnded(const QString &folder, const QString &name)
{
    QList<Ended> ended;
    if (folder.isEmpty() || name.isEmpty())
        return ended;
    const QDir dir(folder);
    const QString prefix = name + Separator;
    const QStringList marks = dir.entryList({prefix + QStringLiteral("*.mark")},
                                            QDir::Files | QDir::Hidden | QDir::CaseSensitive, QDir::Name);
    for (const QString &file : marks) {
        const QString path = dir.filePath(file);
        const int fd = ::open(encodedPath(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd); // a run that still lives
            continue;
        }
        QByteArray bytes(MarkBytes, '\0');
        const ssize_t got = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
        bytes.truncate(got > 0 ? got : 0);
        const QString token = file.mid(prefix.size(), file.size() - prefix.size() - int(sizeof(".mark") - 1));
        QFile::remove(dir.filePath(prefix + token + QStringLiteral(".reserve")));
        QFile::remove(path);
        ::close(fd);
        ended << Ended{token, markText(bytes)};
    }
    return ended;
}

} // namespace platform
