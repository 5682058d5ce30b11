/*
 * Makes a disk that can really run full by mounting a tmpfs or a loop-mounted ext4 image on a
 * temporary folder. The constructor mounts, and the outcome is kept in mounted_ and error_, on
 * which the other methods rely. fill and release take and give back space through one filler file,
 * measured by freeBytes. setReadOnly remounts, and for ext4 falls back on the device name found
 * while mounting.
 */
#include "fakes/SmallFileSystem.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Returns an empty string on success, which callers test as "no error". Otherwise the text carries
// the tool's output, with standard error merged in; a tool that cannot start or runs longer than
// 30 seconds counts as failed too.
QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(tool.readAll()).trimmed());
    return {};
}

} // namespace

SmallFileSystem::SmallFileSystem(qint64 sizeBytes, Kind kind)
    : kind_(kind)
{
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder: %1").arg(dir_.errorString());
        return;
    }
    // A failed mount leaves the object usable but unmounted: fill and setReadOnly then return
    // false, and freeBytes returns -1.
    mounted_ = kind == Kind::Tmpfs ? mountTmpfs(sizeBytes) : mountExt4(sizeBytes);
    filler_ = dir_.path() + QStringLiteral("/.filler");
}

bool SmallFileSystem::mountTmpfs(qint64 sizeBytes)
{
    const QByteArray target = QFile::encodeName(dir_.path());
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0700";
    if (::mount("orlin-test", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        error_ =
            QStringLiteral("cannot mount a small file system: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

// No blocks are kept back for root (-m 0): the tests run as root, and the disk must be as full for
// them as for a person.
bool SmallFileSystem::mountExt4(qint64 sizeBytes)
{
    // The image needs a folder of its own, since mounting on dir_ hides whatever lies in that
    // folder.
    if (!imageDir_.isValid()) {
        error_ = QStringLiteral("no temporary folder: %1").arg(imageDir_.errorString());
        return false;
    }
    const QString image = imageDir_.filePath(QStringLiteral("disk.img"));
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(sizeBytes)) {
        error_ = QStringLiteral("cannot make a disk image: %1").arg(file.errorString());
        return false;
    }
    file.close();
    error_ = runTool(QStringLiteral("mke2fs"),
                     {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-t"), QStringLiteral("ext4"),
                      QStringLiteral("-b"), QStringLiteral("1024"), QStringLiteral("-m"), QStringLiteral("0"), image});
    // Runs only if mke2fs succeeded, so error_ keeps the first failure. The errors=remount-ro
    // option is what lets setReadOnly turn the disk read-only by raising an error on it.
    if (error_.isEmpty())
        error_ =
            runTool(QStringLiteral("mount"),
                    {QStringLiteral("-o"), QStringLiteral("loop,nosuid,nodev,errors=remount-ro"), image, dir_.path()});
    if (!error_.isEmpty())
        return false;
    // Asks which device was mounted: /dev/loop3 is kept as loop3. If this fails the name stays
    // empty and the mount still counts as made, because only the fallback in setReadOnly needs it.
    QProcess source;
    source.start(QStringLiteral("findmnt"),
                 {QStringLiteral("-n"), QStringLiteral("-o"), QStringLiteral("SOURCE"), dir_.path()});
    if (source.waitForFinished(10000))
        loopName_ =
            QFileInfo(QString::fromLocal8Bit(source.readAllStandardOutput().trimmed())).fileName().toLocal8Bit();
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0700);
    return true;
}

SmallFileSystem::~SmallFileSystem()
{
    // Must happen here, before the members are destroyed, so that dir_ removes a folder that is no
    // longer a mount point. MNT_DETACH allows it even while files are still open.
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH); // the loop device goes with it
}

bool SmallFileSystem::setReadOnly(bool readOnly)
{
    if (!mounted_)
        return false;
    const QString options = readOnly ? QStringLiteral("remount,ro") : QStringLiteral("remount,rw");
    error_ = runTool(QStringLiteral("mount"), {QStringLiteral("-o"), options, dir_.path()});
    // Only a refused turn to read-only on ext4 goes on to the fallback; a tmpfs, or a refused turn
    // back to writable, reports the remount error.
    if (error_.isEmpty() || !readOnly || kind_ != Kind::Ext4SmallBlocks)
        return error_.isEmpty();
    // A remount is refused while files are open for writing; the kernel's own turn after an
    // error of the disk is not. It lasts until the file system is mounted again.
    QFile trigger(QStringLiteral("/sys/fs/ext4/%1/trigger_fs_error").arg(QString::fromLocal8Bit(loopName_)));
    if (loopName_.isEmpty() || !trigger.open(QIODevice::WriteOnly) || trigger.write("1\n") != 2) {
        error_ += QStringLiteral("; no error can be raised on the disk");
        return false;
    }
    trigger.close();
    // The refused remount left its text in error_, which no longer holds once the disk has been
    // turned the other way.
    error_.clear();
    return true;
}

qint64 SmallFileSystem::freeBytes() const
{
    struct statvfs info = {};
    if (!mounted_ || ::statvfs(QFile::encodeName(dir_.path()).constData(), &info) != 0)
        return -1;
    // Both factors are widened before multiplying; 300 blocks of 1024 bytes give 307200.
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

bool SmallFileSystem::fill(qint64 leaveBytes)
{
    if (!mounted_)
        return false;
    // O_APPEND lets a second fill go on at the end of an existing filler instead of overwriting
    // it, which would take no new space.
    const int fd = ::open(QFile::encodeName(filler_).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const QByteArray zeros(4096, '\0');
    qint64 total = 0;
    for (;;) {
        // Measured anew before each write, because the space used goes by whole blocks and not by
        // the bytes written. With room for 5120 bytes, one write asks for 4096 and the next for
        // what is then left.
        const qint64 room = freeBytes() - leaveBytes;
        if (room <= 0)
            break;
        const ssize_t written = ::write(fd, zeros.constData(), size_t(qMin<qint64>(room, zeros.size())));
        // A full disk ends the loop here as a normal outcome; it is not an error in itself.
        if (written <= 0)
            break;
        total += written;
    }
    ::close(fd);
    // Also true when nothing had to be written: with 2048 bytes free and leaveBytes 4096 the loop
    // stops at once and the goal is already met.
    return total > 0 || freeBytes() <= leaveBytes;
}

void SmallFileSystem::release()
{
    if (mounted_)
        QFile::remove(filler_);
}
