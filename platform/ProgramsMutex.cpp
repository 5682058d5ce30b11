/*
 * Gives programs a named lock by holding flock on one file per name. The constructor takes the
 * exclusive lock and keeps the descriptor, the destructor closes it, and exists() probes the same
 * file without creating it. The lock belongs to the open descriptor, so a leftover file does not
 * mean a held name.
 */
#include "platform/Programs.h"

#include <QCryptographicHash>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

// A file name for any mutex name: plain names stay readable, others become a digest.
QString lockFilePath(const QString &name)
{
    const QString folder = programsFolder();
    if (folder.isEmpty() || name.isEmpty())
        return {};
    bool plain = name.size() <= 100;
    for (QChar c : name)
        plain = plain && c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-'));
    const QString stem =
        plain ? name : QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex());
    return folder + QStringLiteral("/mutex-") + stem + QStringLiteral(".lock");
}

int openLockFile(const QString &path, int flags)
{
    return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
}

} // namespace

NamedMutex::NamedMutex(const QString &name)
{
    const QString path = lockFilePath(name);
    if (path.isEmpty())
        return;
    const int fd = openLockFile(path, O_RDWR | O_CREAT);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read before close(), which may overwrite errno. Only a lock held elsewhere counts as
        // existing, not other failures.
        FAlreadyExists = errno == EWOULDBLOCK;
        ::close(fd);
        return;
    }
    FFd = fd;
}

NamedMutex::~NamedMutex()
{
    if (FFd >= 0)
        ::close(FFd); // releases the lock; the file stays for the next holder
}

bool NamedMutex::exists(const QString &name)
{
    const QString path = lockFilePath(name);
    if (path.isEmpty())
        return false;
    const int fd = openLockFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    // A shared lock is refused only while someone holds the exclusive one, so two probes do not
    // take each other for a holder.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace platform
