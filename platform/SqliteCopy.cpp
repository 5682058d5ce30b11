/*
 * Stamps a database file and its log through stat, and clones a connection's main database by
 * serializing it into a buffer that a fresh in-memory connection takes over.
 */
#include "platform/SqliteCopy.h"

#include <QFile>
#include <sqlite3.h>
#include <sys/stat.h>

namespace platform {

namespace {

DatabaseStamp::File stampOf(const QString &path)
{
    struct stat info = {};
    // Any failed stat gives exists false and zeros, so two stamps of an absent log compare equal.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true,
            quint64(info.st_dev),
            quint64(info.st_ino),
            qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

} // namespace

DatabaseStamp DatabaseStamp::of(const QString &path)
{
    return {stampOf(path), stampOf(path + QStringLiteral("-wal"))};
}

std::unique_ptr<SqliteDb> copyIntoMemory(SqliteDb &source)
{
    sqlite3_int64 size = 0;
    // With flags 0 SQLite allocates the buffer, which must be freed here until sqlite3_deserialize
    // takes it.
    unsigned char *bytes = sqlite3_serialize(source.handle(), "main", &size, 0);
    if (!bytes)
        return nullptr;
    // The copy keeps a rollback journal in memory: its header must not ask for a log.
    if (size >= 20) {
        // Write and read versions: 2 means WAL, 1 a rollback journal.
        bytes[18] = 1;
        bytes[19] = 1;
    }
    auto copy = std::make_unique<SqliteDb>();
    try {
        copy->open(QStringLiteral(":memory:"));
    } catch (const SqliteError &) {
        sqlite3_free(bytes);
        return nullptr;
    }
    // The size goes in twice, as content length and as buffer capacity; on success the bytes live
    // until the copy closes.
    if (sqlite3_deserialize(copy->handle(), "main", bytes, size, size,
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) != SQLITE_OK)
        return nullptr; // the bytes were freed with the failure
    try {
        copy->exec("PRAGMA query_only=ON");
    } catch (const SqliteError &) {
        return nullptr;
    }
    return copy;
}

} // namespace platform
