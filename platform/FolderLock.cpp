/*
 * Takes turns on a folder through a non-blocking flock on its descriptor, retried about every
 * millisecond until the deadline passes; closing the descriptor releases it.
 */
#include "platform/FolderLock.h"

#include <QFile>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

FolderLock::FolderLock(const QString &folder, std::chrono::milliseconds wait)
    : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (fd_ < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Only a held lock or an interrupted call is retried; other failures leave taken_ true.
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;
        if (std::chrono::steady_clock::now() > deadline) {
            taken_ = false;
            return;
        }
        QThread::msleep(1);
    }
}

FolderLock::~FolderLock()
{
    if (fd_ >= 0)
        ::close(fd_); // the lock goes with the file
}

} // namespace platform
