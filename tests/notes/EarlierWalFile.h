#pragma once
// What an earlier version of the suite leaves beside a database it kept in WAL mode when it ended
// without its last close (killed, a crash): committed rows that are only in the "-wal", and the
// wal-index ("-shm") that maps it, which another program may cut or make unwritable; and a
// child process to run a store in, so that a death by a signal is seen as such.

#include "ImmutablePath.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <functional>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

enum class IndexFault { None, CutToNothing, CutInHalf, Unwritable };

// Runs body in a child process: its exit code, or 128 + the signal that killed it.
inline int InChild(const std::function<int()> &body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0)
        ::_exit(body());
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return -1;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// The row an earlier version's run committed into the log of the database at path (table
// "earlier"), left there with its index as that run's end left them.
inline bool LeaveEarlierWalRun(const QString &path)
{
    const int code = InChild([&] {
        sqlite3 *db = nullptr;
        if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
            return 1;
        const int rc = sqlite3_exec(db,
                                    "PRAGMA journal_mode=WAL; CREATE TABLE IF NOT EXISTS earlier(x);"
                                    "INSERT INTO earlier VALUES ('kept in the log')",
                                    nullptr, nullptr, nullptr);
        return rc == SQLITE_OK ? 0 : 2; // ends without closing: nothing is folded in
    });
    return code == 0 && QFileInfo::exists(path + QStringLiteral("-wal")) &&
           QFileInfo::exists(path + QStringLiteral("-shm"));
}

// Does fault to the wal-index of the database at path, where there is one. False when it could
// not be done.
inline bool BreakIndex(const QString &path, IndexFault fault)
{
    const QString index = path + QStringLiteral("-shm");
    if (fault == IndexFault::None || !QFileInfo::exists(index))
        return true;
    const QByteArray name = QFile::encodeName(index);
    switch (fault) {
    case IndexFault::None:
        return true;
    case IndexFault::CutToNothing:
        return ::truncate(name.constData(), 0) == 0;
    case IndexFault::CutInHalf:
        return ::truncate(name.constData(), QFileInfo(index).size() / 2) == 0;
    case IndexFault::Unwritable:
        // Root writes past any mode bits: only the immutable flag stops it.
        return SetImmutable(index, true);
    }
    return false;
}

inline void RepairIndex(const QString &path)
{
    SetImmutable(path + QStringLiteral("-shm"), false);
}

// The first column of each row of sql on the database at path, read without the store's code;
// empty on any error.
inline QStringList RawRows(const QString &path, const char *sql)
{
    QStringList rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// Whether the database at path is (still) in WAL mode, as its header says.
inline bool InWalMode(const QString &path)
{
    QFile file(path);
    const QByteArray header = file.open(QIODevice::ReadOnly) ? file.read(20) : QByteArray();
    return header.size() == 20 && (header[18] == 2 || header[19] == 2);
}
