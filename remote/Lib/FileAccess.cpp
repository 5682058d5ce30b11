/*
 * Reads, writes, removes and renames files through POSIX calls. Functions that touch content open
 * a SharedFile, which takes the lock for the sharing mode and releases it when the function
 * returns, so a lock spans one call and not a sequence of them. The unlink and rename calls
 * themselves run without a lock.
 */
#include "remote/Lib/FileAccess.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileAccess {

namespace {

// An open descriptor holding the lock its sharing mode asks for; closed on every path.
class SharedFile
{
public:
    SharedFile(const QString &fileName, ShareMode mode, bool write, bool create)
    {
        const QByteArray name = QFile::encodeName(fileName);
        // O_CLOEXEC keeps a started program from inheriting the descriptor and, with it, the lock.
        int flags = (write ? O_RDWR : O_RDONLY) | O_CLOEXEC;
        // Tried first without O_TRUNC, so that an existing file keeps its content when a part is
        // written into it. Only when this fails is a file created, readable and writable by its
        // owner alone.
        fd_ = ::open(name.constData(), flags);
        if (fd_ < 0 && create)
            fd_ = ::open(name.constData(), flags | O_CREAT | O_TRUNC, 0600);
        if (fd_ < 0)
            return;
        struct stat info
        {};
        // A directory can be opened for reading too, so the file type has to be checked here.
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            Close();
            return;
        }
        // Deny none still respects an exclusive holder; writers under deny write or exclusive keep
        // everyone else out, as do exclusive readers.
        const bool exclusive = mode >= 2 || (write && mode == 1);
        // LOCK_NB makes a conflicting lock fail at once instead of waiting; callers see it as a
        // file that did not open.
        if (::flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
            Close();
    }
    ~SharedFile() { Close(); }
    SharedFile(const SharedFile &) = delete;
    SharedFile &operator=(const SharedFile &) = delete;

    bool Open() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

private:
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        // The constructor may already have closed the descriptor, so the destructor must find -1
        // and not close it twice.
        fd_ = -1;
    }
    int fd_ = -1;
};

} // namespace

// Also answers false for a directory, a file that may not be read and one that another holder has
// locked exclusively.
bool FileExistsShared(const QString &fileName)
{
    return SharedFile(fileName, 0, false, false).Open();
}

qint64 GetFileSizeShared(const QString &fileName)
{
    SharedFile file(fileName, 0, false, false);
    if (!file.Open())
        return -1;
    return qint64(::lseek(file.Fd(), 0, SEEK_END));
}

QByteArray ReadFilePart(const QString &fileName, ShareMode shareMode, qint64 loc, qint64 size)
{
    SharedFile file(fileName, shareMode, false, false);
    if (!file.Open())
        return QByteArray();
    if (loc < 0)
        loc = 0;
    const off_t end = ::lseek(file.Fd(), 0, SEEK_END);
    if (end < 0)
        return QByteArray();
    if (size < 0)
        size = qint64(end) - loc;
    if (::lseek(file.Fd(), off_t(loc), SEEK_SET) != off_t(loc))
        return QByteArray();
    // The file may be shorter than asked: never allocate more than it holds.
    QByteArray data;
    // For a file of 100 bytes, loc 90 and size 50 give min(50, 10) = 10 bytes; loc 120 gives -20,
    // which is raised to 0 and yields an empty result.
    data.resize(qsizetype(std::clamp<qint64>(std::min(size, qint64(end) - loc), 0, qint64(end))));
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t got = ::read(file.Fd(), data.data() + done, std::size_t(data.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return QByteArray();
        // The file can shrink after its size was taken; reading then stops early and the result is
        // cut to what arrived.
        if (got == 0)
            break;
        done += got;
    }
    data.truncate(done);
    return data;
}

bool WriteFilePart(const QString &fileName, const QByteArray &data, ShareMode shareMode, qint64 loc)
{
    SharedFile file(fileName, shareMode, true, true);
    if (!file.Open() || data.isEmpty())
        return false;
    if (loc < 0) {
        if (::lseek(file.Fd(), 0, SEEK_END) < 0)
            return false;
    } else if (::lseek(file.Fd(), off_t(loc), SEEK_SET) != off_t(loc)) {
        return false;
    }
    // write may take fewer bytes than offered, so the loop continues from done. After a failure
    // the bytes already written stay in the file.
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t put = ::write(file.Fd(), data.constData() + done, std::size_t(data.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += put;
    }
    return true;
}

// Removing the old file first means the write starts from an empty file, so a shorter text leaves
// no old tail. A failed unlink is ignored, as the file may simply not exist.
bool WriteNewFile(const QString &fileName, const QByteArray &data, ShareMode shareMode)
{
    ::unlink(QFile::encodeName(fileName).constData());
    return WriteFilePart(fileName, data, shareMode, 0);
}

bool DeleteFileIfExists(const QString &fileName)
{
    if (!FileExistsShared(fileName))
        return false;
    return ::unlink(QFile::encodeName(fileName).constData()) == 0;
}

// An existing file at newName is replaced, and a move to another file system fails, as rename
// works within one only.
bool RenameFileTo(const QString &oldName, const QString &newName)
{
    return ::rename(QFile::encodeName(oldName).constData(), QFile::encodeName(newName).constData()) == 0;
}

} // namespace FileAccess
