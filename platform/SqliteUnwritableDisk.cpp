#include "platform/SqliteUnwritableDisk.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

namespace platform::UnwritableDisk {

namespace {

constexpr const char *Name = "orlin-unwritable";

sqlite3_vfs *unixLayer = nullptr;
sqlite3_vfs layer;

std::mutex methodsLock;
const sqlite3_io_methods *unixMethods = nullptr; // unix's own, as its first file here got them
sqlite3_io_methods unlocked;                     // the same with locks that lock nothing
sqlite3_io_methods unchanging;                   // and a database without a log, read as it lies

int LockNothing(sqlite3_file *, int)
{
    return SQLITE_OK;
}

int NoReservedLock(sqlite3_file *, int *reserved)
{
    *reserved = 0;
    return SQLITE_OK;
}

int UnchangingFile(sqlite3_file *file)
{
    return unixMethods->xDeviceCharacteristics(file) | SQLITE_IOCAP_IMMUTABLE;
}

bool LogExists(const char *database)
{
    const std::string log = std::string(database) + "-wal";
    int exists = 0;
    return unixLayer->xAccess(unixLayer, log.c_str(), SQLITE_ACCESS_EXISTS, &exists) == SQLITE_OK && exists;
}

int Open(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    // The database and its log are read only, whatever SQLite asks for: a descriptor opened for
    // writing on a disk that takes writes again would let a checkpoint in.
    if (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL))
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    const int rc = unixLayer->xOpen(unixLayer, name, file, flags, outFlags);
    if (rc != SQLITE_OK || !file->pMethods)
        return rc;
    std::lock_guard lock(methodsLock);
    if (!unixMethods) {
        unixMethods = file->pMethods;
        unlocked = *unixMethods;
        unlocked.xLock = LockNothing;
        unlocked.xUnlock = LockNothing;
        unlocked.xCheckReservedLock = NoReservedLock;
        unchanging = unlocked;
        unchanging.xDeviceCharacteristics = UnchangingFile;
    }
    if (file->pMethods != unixMethods)
        return rc; // a kind of file of another locking style keeps its own
    // A log cannot be made beside a database on this disk: one without a log holds everything.
    const bool withoutLog = (flags & SQLITE_OPEN_MAIN_DB) && name && !LogExists(name);
    file->pMethods = withoutLog ? &unchanging : &unlocked;
    return rc;
}

void Register()
{
    unixLayer = sqlite3_vfs_find("unix");
    if (!unixLayer)
        return;
    layer = *unixLayer;
    layer.zName = Name;
    layer.pNext = nullptr;
    layer.xOpen = Open;
    sqlite3_vfs_register(&layer, 0);
}

} // namespace

bool Holds(const QString &path)
{
    if (path.isEmpty())
        return false;
    // Asked of the file system by opening the file for writing: a disk the kernel turned
    // read-only after an error of the disk says so only there (its mount still reads as
    // writable). Opened and closed through SQLite's own layer, which keeps the descriptor while
    // another connection of the process holds a lock on the file: closing any other descriptor
    // of the file would drop that lock.
    sqlite3 *db = nullptr;
    const bool readOnly = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                          "unix") == SQLITE_OK &&
                          sqlite3_db_readonly(db, "main") == 1;
    sqlite3_close(db);
    // A file refused for its permissions lies on a disk that takes writes.
    return readOnly && (::access(QFile::encodeName(path).constData(), W_OK) == 0 || errno == EROFS);
}

const char *LayerName()
{
    static std::once_flag registered;
    std::call_once(registered, Register);
    return Name;
}

} // namespace platform::UnwritableDisk
