#pragma once
// A real full disk for tests: a small file system mounted on a fresh temporary folder for as long as
// the object lives: a tmpfs, or an ext4 image with 1 KiB blocks on a loop device (what mke2fs makes
// of a small partition, where a file's blocks and a mapped file's pages do not line up). Writes into it fail with
// ENOSPC once it is full, as on a person's full disk, and the space comes back when the filler is removed. Mounting
// needs the right to mount (root in the sandbox and in CI); where it is refused, isMounted() is false and error() says
// why, and the test skips with that reason.

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

class SmallFileSystem
{
public:
    enum class Kind { Tmpfs, Ext4SmallBlocks };
    // sizeBytes is rounded up to whole pages (tmpfs) or blocks (ext4) by the kernel.
    explicit SmallFileSystem(qint64 sizeBytes, Kind kind = Kind::Tmpfs);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isMounted() const { return mounted_; }
    QString error() const { return error_; }
    // The mount point; every file of the test that must meet the full disk goes below it.
    QString path() const { return dir_.path(); }
    // Fills the free space with a filler file, leaving at most leaveBytes free (rounded down to
    // what the file system hands out). False when nothing could be written.
    bool fill(qint64 leaveBytes = 0);
    // Removes the filler: the space comes back.
    void release();
    // Free bytes as the file system counts them.
    qint64 freeBytes() const;
    // Turns the mounted file system read-only, as the kernel does after an error of its disk, or
    // writable again. Files open for writing keep their descriptors; their writes fail with EROFS.
    // While files are open for writing only the ext4 kind can be turned (by an error raised on
    // it, as the kernel does), and then for good: it cannot be made writable again.
    bool setReadOnly(bool readOnly);

private:
    bool mountTmpfs(qint64 sizeBytes);
    bool mountExt4(qint64 sizeBytes);

    QTemporaryDir dir_;
    QTemporaryDir imageDir_;
    Kind kind_ = Kind::Tmpfs;
    QString filler_;
    QByteArray loopName_; // the ext4 kind's device, "loop3"
    QString error_;
    bool mounted_ = false;
};
