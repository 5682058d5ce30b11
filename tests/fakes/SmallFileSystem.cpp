#include "fakes/SmallFileSystem.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

SmallFileSystem::SmallFileSystem(qint64 sizeBytes)
{
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder: %1").arg(dir_.errorString());
        return;
    }
    const QByteArray target = QFile::encodeName(dir_.path());
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0700";
    if (::mount("orlin-test", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        error_ = QStringLiteral("cannot mount a small file system: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
    filler_ = dir_.path() + QStringLiteral("/.filler");
}

SmallFileSystem::~SmallFileSystem()
{
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

qint64 SmallFileSystem::freeBytes() const
{
    struct statvfs info = {};
    if (!mounted_ || ::statvfs(QFile::encodeName(dir_.path()).constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

bool SmallFileSystem::fill(qint64 leaveBytes)
{
    if (!mounted_)
        return false;
    const int fd = ::open(QFile::encodeName(filler_).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const QByteArray zeros(4096, '\0');
    qint64 total = 0;
    for (;;) {
        const qint64 room = freeBytes() - leaveBytes;
        if (room <= 0)
            break;
        const ssize_t written = ::write(fd, zeros.constData(), size_t(qMin<qint64>(room, zeros.size())));
        if (written <= 0)
            break;
        total += written;
    }
    ::close(fd);
    return total > 0 || freeBytes() <= leaveBytes;
}

void SmallFileSystem::release()
{
    if (mounted_)
        QFile::remove(filler_);
}
