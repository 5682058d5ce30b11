#pragma once
// An exclusive lock on a folder, held while the object lives: programs (and threads, each with a
// lock of its own) that take it on the same folder take turns. It writes nothing, so it is had on
// a full disk too, and it locks the folder itself, which no database connection locks or closes.

#include <QString>
#include <chrono>

namespace platform {

class FolderLock
{
public:
    // Waits up to wait for another holder to let go.
    FolderLock(const QString &folder, std::chrono::milliseconds wait);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // False when another holder kept the lock for the whole wait. A folder that cannot be opened,
    // or a file system without such locks, counts as taken: the caller's own locks still hold.
    bool isTaken() const { return taken_; }

private:
    int fd_ = -1;
    bool taken_ = true;
};

} // namespace platform
