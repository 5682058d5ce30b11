#pragma once
// What a connection reads of its database, copied into memory, and the stamp of the database's
// files that says whether the copy still holds what the files hold.

#include "platform/SqliteDb.h"

#include <QString>
#include <memory>

namespace platform {

// Device, inode, length and times of a database file and of its write-ahead log ("-wal"). A commit
// into either, a conversion, a removal or a replacement of either changes it.
struct DatabaseStamp
{
    struct File
    {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const File &) const = default;
    };
    File database;
    File log;
    bool operator==(const DatabaseStamp &) const = default;

    static DatabaseStamp of(const QString &path);
};

// A connection to a copy in memory of everything source reads now, kept from writing; nullptr
// when the copy cannot be made.
std::unique_ptr<SqliteDb> copyIntoMemory(SqliteDb &source);

} // namespace platform
