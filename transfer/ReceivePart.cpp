#include "transfer/ReceivePart.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ReceivePart {

namespace {

constexpr QLatin1StringView Suffix{".orlin-part"};
// More receives of one file at a time than anyone starts.
constexpr int MaxHolders = 16;
// A name a clean-up keeps unlinking under a claim is passed by after so many tries.
constexpr int MaxReopens = 8;

// Whether the open handle is the file at path (and path is no link).
bool IsAtPath(int handle, const QString &path)
{
    struct stat held = {}, named = {};
    return ::fstat(handle, &held) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

namespace {

QByteArray Digest(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).left(4).toHex();
}

// The first 8 of a part name's 16 hex digits: those of every part of one target name.
QByteArray NameDigest(const QFileInfo &target)
{
    return Digest(QFile::encodeName(target.fileName()));
}

} // namespace

QString PathFor(const QString &target, const QByteArray &key, int n)
{
    const QFileInfo info(target);
    QByteArray identity = QFile::encodeName(info.fileName()) + '\0' + key;
    if (n > 0)
        identity += '\0' + QByteArray::number(n);
    // 16 hex digits: far below any limit on a name, and no two files meet by chance. The first
    // half names the target alone, so the parts of a file of any size are found by its name.
    return info.path() + QLatin1String("/.") + QLatin1String(NameDigest(info) + Digest(identity)) + Suffix;
}

std::unique_ptr<QFile> Claim(const QString &target, const QByteArray &key, QString &error)
{
    error = QStringLiteral("every part name is held");
    for (int n = 0; n < MaxHolders; ++n) {
        const QString path = PathFor(target, key, n);
        for (int tries = 0; tries < MaxReopens; ++tries) {
            const QFileInfo info(path);
            // Whatever else lies there is not a part this program wrote: it is passed by.
            if (info.isSymLink() || (info.exists() && !info.isFile()))
                break;
            auto file = std::make_unique<QFile>(path);
            if (!file->open(QIODevice::ReadWrite)) {
                error = file->errorString();
                return nullptr;
            }
            // Held by another receive: the next name.
            if (::flock(file->handle(), LOCK_EX | LOCK_NB) != 0)
                break;
            // An arrival's clean-up may have unlinked the part between the open and the lock:
            // what was written to that one would reach nobody, so the name is opened again.
            if (IsAtPath(file->handle(), path))
                return file;
        }
    }
    return nullptr;
}

qint64 SizeOnDisk(const QFile &file)
{
    struct stat info = {};
    return file.handle() >= 0 && ::fstat(file.handle(), &info) == 0 ? qint64(info.st_size) : -1;
}

MoveResult MoveNoReplace(const QString &from, const QString &to, QString &error)
{
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return MoveResult::Moved;
    int code = errno;
    // A file system that cannot rename without replacing: a second name, which never replaces
    // either, and then the first one goes.
    if (code == EINVAL || code == ENOSYS || code == EOPNOTSUPP) {
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            return MoveResult::Moved;
        }
        code = errno;
    }
    // One without links either: the name is taken first by an empty file of this call's own,
    // which alone the rename then replaces.
    if (code == EPERM || code == ENOSYS || code == EOPNOTSUPP) {
        const int reserved = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (reserved >= 0) {
            ::close(reserved);
            if (::rename(source.constData(), target.constData()) == 0)
                return MoveResult::Moved;
            code = errno;
            ::unlink(target.constData());
        } else {
            code = errno;
        }
    }
    if (code == EEXIST)
        return MoveResult::NameTaken;
    error = QString::fromLocal8Bit(std::strerror(code));
    return MoveResult::Failed;
}

bool IsPartName(const QString &fileName)
{
    static const QRegularExpression form(QStringLiteral("^\\.[0-9a-f]{16}\\.orlin-part$"));
    return form.match(fileName).hasMatch();
}

QString ListedTarget(const QString &path)
{
    const QFileInfo info(path);
    if (!IsPartName(info.fileName()))
        return path;
    return path.left(path.size() - Suffix.size()) + QLatin1String("(1)") + Suffix;
}

namespace {

const QByteArray LengthKey = QByteArrayLiteral("length before a resume");

QString NotePath(const QString &target)
{
    return PathFor(target, LengthKey);
}

} // namespace

void RemoveLeft(const QString &target)
{
    const QFileInfo about(target);
    const QString note = NotePath(target);
    const QStringList names =
        QDir(about.path())
            .entryList({QLatin1String(".") + QLatin1String(NameDigest(about)) + QLatin1String("????????") + Suffix},
                       QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString path = about.path() + QLatin1Char('/') + name;
        const QFileInfo info(path);
        // A note of what a file under the name held is no part: it goes only with its cut-back.
        if (path == note || !IsPartName(name) || info.isSymLink() || !info.isFile())
            continue;
        QFile file(path);
        // Unlinked while held, so no receive takes it up in between.
        if (file.open(QIODevice::ReadOnly) && ::flock(file.handle(), LOCK_EX | LOCK_NB) == 0)
            QFile::remove(path);
    }
}

namespace {

// The file's identity: a note never cuts another file that took the name since.
QByteArray Identity(int handle)
{
    struct stat info = {};
    if (::fstat(handle, &info) != 0)
        return {};
    return QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino));
}

} // namespace

bool Modified(int handle, timespec &modified)
{
    struct stat info = {};
    if (::fstat(handle, &info) != 0)
        return false;
    modified = info.st_mtim;
    return true;
}

bool KeepModified(int handle, const timespec *modified)
{
    const timespec times[2] = {{0, UTIME_OMIT}, modified ? *modified : timespec{0, UTIME_NOW}};
    return ::futimens(handle, times) == 0;
}

namespace {

QByteArray TimeText(const timespec &time)
{
    return QByteArray::number(qint64(time.tv_sec)) + ':' + QByteArray::number(qint64(time.tv_nsec));
}

} // namespace

bool NoteLength(const QFile &file, const timespec &modified, QString &error)
{
    const QByteArray identity = Identity(file.handle());
    const qint64 length = SizeOnDisk(file);
    QFile note(NotePath(file.fileName()));
    if (identity.isEmpty() || length < 0 || QFileInfo(note.fileName()).isSymLink() ||
        !note.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = note.errorString();
        return false;
    }
    const QByteArray text = QByteArray::number(length) + ' ' + identity + ' ' + TimeText(modified) + '\n';
    if (note.write(text) != text.size() || !note.flush() || ::fsync(note.handle()) != 0) {
        error = note.errorString();
        note.close();
        note.remove();
        return false;
    }
    return true;
}

void MarkAdding(const QFile &file, const timespec *modified)
{
    // Through the path: the note is not held open while blocks are added.
    const timespec times[2] = {{0, UTIME_OMIT}, modified ? *modified : timespec{0, UTIME_NOW}};
    ::utimensat(AT_FDCWD, QFile::encodeName(NotePath(file.fileName())).constData(), times, AT_SYMLINK_NOFOLLOW);
}

namespace {

// Longer than the writes of one block take; a person saving the file again comes later.
constexpr qint64 BlockWriteNanoseconds = 2'000'000'000;

qint64 Nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Whether a file with the time now is as the receive that noted modified left it, the note
// itself last marked at mark: with that time between blocks, and a time the writes of the block
// under way gave it (from the mark on, for no longer than a block takes) when killed within one.
bool TimeAsLeft(const timespec &now, const timespec &modified, const timespec &mark)
{
    if (Nanoseconds(now) == Nanoseconds(modified))
        return true;
    if (Nanoseconds(mark) == Nanoseconds(modified))
        return false;
    const qint64 since = Nanoseconds(now) - Nanoseconds(mark);
    return since >= 0 && since <= BlockWriteNanoseconds;
}

} // namespace

void DropLengthNote(const QString &target)
{
    QFile::remove(NotePath(target));
}

bool RestoreNotedLength(const QString &target)
{
    const QString notePath = NotePath(target);
    const QFileInfo noteInfo(notePath);
    if (!noteInfo.isFile() || noteInfo.isSymLink())
        return true;
    struct stat noteState = {};
    const bool marked = ::lstat(QFile::encodeName(notePath).constData(), &noteState) == 0;
    QFile note(notePath);
    const QList<QByteArray> fields =
        note.open(QIODevice::ReadOnly) ? note.readAll().trimmed().split(' ') : QList<QByteArray>{};
    // A note without the modification time cannot tell the file as it was left from one written
    // since: the file stays as it is.
    bool ok = fields.size() == 3;
    const qint64 length = ok ? fields[0].toLongLong(&ok) : -1;
    const QList<QByteArray> time = ok ? fields[2].split(':') : QList<QByteArray>{};
    bool secondsOk = false, nanosecondsOk = false;
    timespec modified = {};
    if (time.size() == 2) {
        modified.tv_sec = time_t(time[0].toLongLong(&secondsOk));
        modified.tv_nsec = long(time[1].toLong(&nanosecondsOk));
    }
    ok = ok && secondsOk && nanosecondsOk && marked;
    QFile file(target);
    if (QFileInfo(target).isSymLink() || !file.open(QIODevice::ReadWrite)) {
        // The file is gone (or is no longer one to write): nothing is left to cut back.
        if (!QFileInfo::exists(target))
            QFile::remove(notePath);
        return true;
    }
    // Held: a receive of this program is continuing it right now.
    if (::flock(file.handle(), LOCK_EX | LOCK_NB) != 0)
        return true;
    timespec now = {};
    // Still as the receive left it: the same file, longer, and not written by anyone since.
    const bool asLeft = ok && length >= 0 && fields[1] == Identity(file.handle()) && Modified(file.handle(), now) &&
                        TimeAsLeft(now, modified, noteState.st_mtim) && SizeOnDisk(file) > length;
    if (asLeft) {
        if (!file.resize(length))
            return false;
        KeepModified(file.handle(), &modified);
    }
    QFile::remove(notePath);
    return true;
}

} // namespace ReceivePart
