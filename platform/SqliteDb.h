#pragma once
// A small RAII layer over the SQLite C API: a connection, prepared statements with bound
// parameters, and transactions that roll back unless committed. Every failure raises SqliteError
// carrying SQLite's extended result code and message.

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

struct SqliteError : std::runtime_error
{
    SqliteError(int code, const QString &message);
    int code;            // extended result code
    bool isBusy() const; // the database was locked by another connection for longer than the busy timeout
};

class SqliteStatement
{
public:
    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // Parameters are numbered from 1, as in SQL's "?1". Each returns *this so binds can be chained.
    SqliteStatement &bind(int index, int value);
    SqliteStatement &bind(int index, std::int64_t value);
    SqliteStatement &bind(int index, double value);
    SqliteStatement &bind(int index, const QString &value);       // as UTF-8 text
    SqliteStatement &bind(int index, const QByteArray &value);    // as a blob; an empty array stays an empty blob
    SqliteStatement &bindText(int index, const QByteArray &utf8); // bytes already UTF-8, stored as text
    SqliteStatement &bindNull(int index);

    // true when a row is ready to read, false when the statement has run to its end.
    bool step();
    // Runs a statement that returns no rows (or ignores them) to its end.
    void run();
    // Makes the statement ready to run again; bindings stay until clearBindings().
    void reset();
    void clearBindings();

    int columnCount() const;
    QByteArray columnName(int column) const; // as the statement names its result column
    bool columnIsNull(int column) const;     // columns are numbered from 0
    int columnInt(int column) const;
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;
    QByteArray columnBlob(int column) const; // raw bytes of a blob or text column; empty for NULL
    // The same bytes without a copy, valid until the next step, reset or conversion of the column.
    QByteArrayView columnView(int column) const;

    bool isValid() const { return stmt_ != nullptr; }

private:
    friend class SqliteDb;
    SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt)
        : db_(db)
        , stmt_(stmt)
    {}
    void check(int rc) const;

    sqlite3 *db_ = nullptr;
    sqlite3_stmt *stmt_ = nullptr;
};

class SqliteDb
{
public:
    enum class OpenMode { ReadWriteCreate, ReadWrite, ReadOnly };

    SqliteDb() = default;
    explicit SqliteDb(const QString &path, OpenMode mode = OpenMode::ReadWriteCreate);
    ~SqliteDb();
    SqliteDb(SqliteDb &&other) noexcept;
    SqliteDb &operator=(SqliteDb &&other) noexcept;
    SqliteDb(const SqliteDb &) = delete;
    SqliteDb &operator=(const SqliteDb &) = delete;

    // The connection is used by one thread at a time (SQLite's multi-thread mode). A database that
    // processes share is kept with a rollback journal: in WAL mode SQLite maps the wal-index ("-shm" beside the
    // database) into memory, and a page of it the file system cannot back (full, cut short, made
    // unwritable) kills the process with SIGBUS instead of failing. A database an earlier version
    // left in WAL mode is converted here without the "-shm" ever being mapped (see
    // leaveWriteAheadLog); a read-only open converts it first when the file can be written.
    //
    // A database of one process (Sharing::ThisProcess: the history, which only its messenger
    // writes) is held against every other process through SQLite's "unix-excl" file system
    // layer, and every connection this process opens to it while it is so held takes the same
    // layer; its WAL index then lives in this process's memory, never in a mapped "-shm", so it
    // keeps WAL mode (see keepWriteAheadLog), where a long read of one connection never makes a
    // commit of another wait. Another process opening it fails with SQLITE_BUSY.
    // With EarlierLog::Keep the conversion is not tried: the connection reads and writes the log
    // as it is, holding the file for itself (holdsExclusively()), for a caller that tries the
    // conversion only now and then.
    enum class Sharing { Processes, ThisProcess };
    enum class EarlierLog { Fold, Keep };
    void open(const QString &path, OpenMode mode = OpenMode::ReadWriteCreate, Sharing sharing = Sharing::Processes,
              EarlierLog earlier = EarlierLog::Fold);
    void open(const QString &path, OpenMode mode, EarlierLog earlier) { open(path, mode, Sharing::Processes, earlier); }
    void close();
    // True when this connection holds its database for itself for the rest of its life: an
    // earlier version's write-ahead log could not be (a full disk) or was not to be folded into
    // it, so it reads and writes that log with the index in its own memory. Nothing is lost, but
    // no other connection can read the database until this one closes.
    bool holdsExclusively() const { return exclusive_; }
    // For such a connection, outside a transaction: a log longer than logBefore bytes is cut back
    // to that length, for a caller that knows nothing was committed since the log had it (frames
    // of a refused commit, which would keep the disk's blocks until the next conversion).
    void giveBackLogGrowth(qint64 logBefore);
    bool isOpen() const { return db_ != nullptr; }
    // True when the connection reads a database on a disk that took no writes when it opened
    // (mounted read-only, or turned read-only by the kernel): every write is refused with
    // SQLITE_READONLY. A WAL database there is read as it lay then, never converted (see
    // SqliteUnwritableDisk.h).
    bool readsUnwritableDisk() const { return unwritable_; }
    // For such a connection: its disk takes writes now, so it should be opened again, as what it
    // shows may change.
    bool diskTakesWritesAgain() const;
    // Switches a database of this process to WAL mode; false (the mode unchanged, still usable)
    // when the file cannot take it now, as on a full disk.
    bool keepWriteAheadLog();
    QString path() const { return path_; }

    // How long a statement waits for another connection's lock before failing with SQLITE_BUSY.
    void setBusyTimeout(std::chrono::milliseconds timeout);

    // Runs one or more statements without parameters.
    void exec(const QByteArray &sql);
    SqliteStatement prepare(const QByteArray &sql);

    std::int64_t lastInsertRowId() const;
    int changes() const; // rows changed by the last INSERT, UPDATE or DELETE
    bool inTransaction() const;

    sqlite3 *handle() const { return db_; }

private:
    void check(int rc) const;
    void leaveWriteAheadLog(EarlierLog earlier);
    bool openOnUnwritableDisk(const QString &path);
    void giveBackGrowth(qint64 lengthBefore, const QString &log, qint64 logBefore);

    sqlite3 *db_ = nullptr;
    QString path_;
    bool exclusive_ = false;
    QString heldPath_; // the file this connection holds for the process, while open
    bool unwritable_ = false;
};

// Begins a transaction on construction and rolls it back on destruction unless commit() ran.
// Immediate takes the write lock at once, so a writer waits for another writer (within the busy
// timeout) instead of failing when it later tries to upgrade a read.
class SqliteTransaction
{
public:
    enum class Mode { Deferred, Immediate, Exclusive };

    explicit SqliteTransaction(SqliteDb &db, Mode mode = Mode::Deferred);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    void commit();
    void rollback();

private:
    SqliteDb &db_;
    bool open_ = true;
};

} // namespace platform
