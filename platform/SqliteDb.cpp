#include "platform/SqliteDb.h"

#include "platform/SqliteUnwritableDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <utility>

namespace platform {

namespace {

// The system's error number of the connection's last file failure. SQLite's own copy is errno
// read after its clean-up ran, often 0 by then; the file that failed keeps the number it saw: the
// database, or its journal.
int systemErrorOf(sqlite3 *db)
{
    if (const int error = sqlite3_system_errno(db))
        return error;
    int error = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &error) == SQLITE_OK && error != 0)
        return error;
    sqlite3_file *journal = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal) != SQLITE_OK || !journal ||
        !journal->pMethods || !journal->pMethods->xFileControl)
        return 0;
    error = 0;
    return journal->pMethods->xFileControl(journal, SQLITE_FCNTL_LAST_ERRNO, &error) == SQLITE_OK ? error : 0;
}

QString messageOf(sqlite3 *db, int rc)
{
    // sqlite3_errmsg describes the last failure on the connection; without one fall back to the code's text.
    if (!db)
        return QString::fromUtf8(sqlite3_errstr(rc));
    // Where the file system failed, SQLite's words ("disk I/O error") hide the system's reason
    // ("File too large", "Operation not permitted"), which is the one a person can act on.
    const int primary = sqlite3_extended_errcode(db) & 0xff;
    const int systemError = systemErrorOf(db);
    if ((primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN) && systemError != 0)
        return QString::fromLocal8Bit(std::strerror(systemError));
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Whether the file at path is a database an earlier version left in WAL mode (the header's read
// and write versions are 2). Read from the file itself, before SQLite touches anything of it.
// How long the conversion of such a database waits for another connection that reads it.
constexpr int ConversionBusyMs = 2000;

// SQLite's layer that holds a file against other processes and keeps a WAL index in memory.
constexpr const char *ProcessOwnVfs = "unix-excl";

// The files connections of this process hold for it (see SqliteDb::Sharing), with how many.
QMutex heldLock;
QHash<QString, int> heldFiles;

QString heldKey(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char(':')) || path.startsWith(QStringLiteral("file:")))
        return QString();
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool isHeld(const QString &key)
{
    QMutexLocker lock(&heldLock);
    return !key.isEmpty() && heldFiles.contains(key);
}

void hold(const QString &key)
{
    QMutexLocker lock(&heldLock);
    ++heldFiles[key];
}

void letGo(const QString &key)
{
    QMutexLocker lock(&heldLock);
    if (--heldFiles[key] <= 0)
        heldFiles.remove(key);
}

// The file SQLite has open for the connection (op names which), or nullptr.
sqlite3_file *openFile(sqlite3 *db, int op)
{
    sqlite3_file *file = nullptr;
    return sqlite3_file_control(db, "main", op, &file) == SQLITE_OK && file && file->pMethods ? file : nullptr;
}

// Cuts a file SQLite has open for the connection (op names which) to length.
void cutOpenFile(sqlite3 *db, int op, qint64 length)
{
    if (sqlite3_file *file = openFile(db, op))
        file->pMethods->xTruncate(file, length);
}

// Whether the header of the database the connection has open asks for a log (WAL mode). Read
// through SQLite's own handle: a close of any other descriptor of the file would drop every lock
// this process holds on it (another connection's, in the middle of its transaction), and let
// other programs in beside it.
bool openDatabaseInWalMode(sqlite3 *db)
{
    unsigned char header[20] = {};
    sqlite3_file *file = openFile(db, SQLITE_FCNTL_FILE_POINTER);
    return file && file->pMethods->xRead(file, header, sizeof header, 0) == SQLITE_OK &&
           std::memcmp(header, "SQLite format 3", 16) == 0 && (header[18] == 2 || header[19] == 2);
}

// A connection to path through vfs (nullptr: the default), or the error of the open.
sqlite3 *openHandle(const QString &path, int flags, const char *vfs)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, vfs);
    if (rc != SQLITE_OK) {
        const SqliteError error(db ? sqlite3_extended_errcode(db) : rc,
                                messageOf(db, rc) + QStringLiteral(": ") + path);
        sqlite3_close(db); // a handle is returned even on failure
        throw error;
    }
    sqlite3_extended_result_codes(db, 1);
    return db;
}

} // namespace

SqliteError::SqliteError(int code, const QString &message)
    : std::runtime_error(message.toStdString())
    , code(code)
{}

bool SqliteError::isBusy() const
{
    return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

// --- SqliteStatement

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(stmt_);
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : db_(std::exchange(other.db_, nullptr))
    , stmt_(std::exchange(other.stmt_, nullptr))
{}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

void SqliteStatement::check(int rc) const
{
    if (rc != SQLITE_OK)
        throw SqliteError(sqlite3_extended_errcode(db_), messageOf(db_, rc));
}

SqliteStatement &SqliteStatement::bind(int index, int value)
{
    check(sqlite3_bind_int(stmt_, index, value));
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, std::int64_t value)
{
    check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, double value)
{
    check(sqlite3_bind_double(stmt_, index, value));
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, const QString &value)
{
    return bindText(index, value.toUtf8());
}

SqliteStatement &SqliteStatement::bind(int index, const QByteArray &value)
{
    // A null data pointer would bind SQL NULL; an empty value must stay an empty blob.
    if (value.isEmpty())
        check(sqlite3_bind_zeroblob(stmt_, index, 0));
    else
        check(sqlite3_bind_blob64(stmt_, index, value.constData(), sqlite3_uint64(value.size()), SQLITE_TRANSIENT));
    return *this;
}

SqliteStatement &SqliteStatement::bindText(int index, const QByteArray &utf8)
{
    // constData() of an empty QByteArray is "" rather than null, so an empty text stays text.
    check(sqlite3_bind_text64(stmt_, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
    return *this;
}

SqliteStatement &SqliteStatement::bindNull(int index)
{
    check(sqlite3_bind_null(stmt_, index));
    return *this;
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const SqliteError error(sqlite3_extended_errcode(db_), messageOf(db_, rc));
    sqlite3_reset(stmt_); // release the statement's locks before the caller recovers
    throw error;
}

void SqliteStatement::run()
{
    while (step()) {
    }
    sqlite3_reset(stmt_);
}

void SqliteStatement::reset()
{
    // The code sqlite3_reset returns repeats the last step's failure, which step() already raised.
    sqlite3_reset(stmt_);
}

void SqliteStatement::clearBindings()
{
    sqlite3_clear_bindings(stmt_);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

QByteArray SqliteStatement::columnName(int column) const
{
    return QByteArray(sqlite3_column_name(stmt_, column));
}

bool SqliteStatement::columnIsNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

int SqliteStatement::columnInt(int column) const
{
    return sqlite3_column_int(stmt_, column);
}

std::int64_t SqliteStatement::columnInt64(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

double SqliteStatement::columnDouble(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

QString SqliteStatement::columnText(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column));
}

QByteArray SqliteStatement::columnBlob(int column) const
{
    // The pointer must be taken before the size (SQLite's rule for conversions).
    const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return data ? QByteArray(data, size) : QByteArray();
}

QByteArrayView SqliteStatement::columnView(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return data ? QByteArrayView(data, size) : QByteArrayView();
}

// --- SqliteDb

SqliteDb::SqliteDb(const QString &path, OpenMode mode)
{
    open(path, mode);
}

SqliteDb::~SqliteDb()
{
    close();
}

SqliteDb::SqliteDb(SqliteDb &&other) noexcept
    : db_(std::exchange(other.db_, nullptr))
    , path_(std::move(other.path_))
    , exclusive_(std::exchange(other.exclusive_, false))
    , heldPath_(std::exchange(other.heldPath_, QString()))
    , unwritable_(std::exchange(other.unwritable_, false))
{}

SqliteDb &SqliteDb::operator=(SqliteDb &&other) noexcept
{
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        path_ = std::move(other.path_);
        exclusive_ = std::exchange(other.exclusive_, false);
        heldPath_ = std::exchange(other.heldPath_, QString());
        unwritable_ = std::exchange(other.unwritable_, false);
    }
    return *this;
}

void SqliteDb::open(const QString &path, OpenMode mode, Sharing sharing, EarlierLog earlier)
{
    close();
    const QString key = heldKey(path);
    const bool unwritable = !key.isEmpty() && UnwritableDisk::Holds(path);
    if (unwritable && openOnUnwritableDisk(path)) {
        if (sharing == Sharing::ThisProcess) {
            heldPath_ = key;
            hold(key);
        }
        return;
    }
    // Every connection to a file of this process shares its lock and its index in memory; its
    // WAL mode is kept, never converted.
    const bool ownVfs = !key.isEmpty() && (sharing == Sharing::ThisProcess || isHeld(key));
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case OpenMode::ReadWriteCreate:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case OpenMode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case OpenMode::ReadOnly:
        // A read-only handle under "unix-excl" locks its file as other processes do, and its
        // unlock drops the lock this process holds the file with: a reader of a held file opens
        // it as a writer would and is kept from writing below.
        flags |= ownVfs ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
        break;
    }
    sqlite3 *db = openHandle(path, flags, ownVfs ? ProcessOwnVfs : nullptr);
    bool writeAhead = !ownVfs && openDatabaseInWalMode(db);
    // A reader converts the file as its writer would; where it cannot (the writer holds it, the
    // file is read-only), it reads with the index in its own memory, or fails, but never maps it.
    if (writeAhead && mode == OpenMode::ReadOnly) {
        sqlite3_close(db);
        try {
            SqliteDb writer(path, OpenMode::ReadWrite);
        } catch (const SqliteError &) {
        }
        db = openHandle(path, flags, nullptr);
        writeAhead = openDatabaseInWalMode(db);
    }
    if (ownVfs && mode == OpenMode::ReadOnly &&
        sqlite3_exec(db, "PRAGMA query_only=ON", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const SqliteError error(sqlite3_extended_errcode(db), messageOf(db, SQLITE_ERROR) + QStringLiteral(": ") + path);
        sqlite3_close(db);
        throw error;
    }
    // Every store of this suite holds private texts: owner only (journals take the same mode).
    if (mode == OpenMode::ReadWriteCreate && !path.isEmpty() && !path.startsWith(QLatin1Char(':')) &&
        !path.startsWith(QStringLiteral("file:")))
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    db_ = db;
    path_ = path;
    unwritable_ = unwritable;
    if (sharing == Sharing::ThisProcess && !key.isEmpty()) {
        heldPath_ = key;
        hold(key);
    }
    if (writeAhead)
        leaveWriteAheadLog(earlier);
}

// A WAL database on a disk that takes no writes is read, never converted (see
// SqliteUnwritableDisk.h). Every other file goes the usual way: a database with a rollback
// journal is read on such a disk by SQLite's own layers.
bool SqliteDb::openOnUnwritableDisk(const QString &path)
{
    sqlite3 *db = openHandle(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, UnwritableDisk::LayerName());
    if (!openDatabaseInWalMode(db)) {
        sqlite3_close(db);
        return false;
    }
    // Before the first read: the log's index is then kept in this connection's memory.
    if (sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const SqliteError error(sqlite3_extended_errcode(db), messageOf(db, SQLITE_ERROR) + QStringLiteral(": ") + path);
        sqlite3_close(db);
        throw error;
    }
    db_ = db;
    path_ = path;
    unwritable_ = true;
    return true;
}

bool SqliteDb::diskTakesWritesAgain() const
{
    return unwritable_ && !UnwritableDisk::Holds(path_);
}

bool SqliteDb::keepWriteAheadLog()
{
    if (heldPath_.isEmpty())
        return false;
    try {
        SqliteStatement mode = prepare("PRAGMA journal_mode=WAL");
        return mode.step() && mode.columnText(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    } catch (const SqliteError &) {
        return false;
    }
}

// Set before the first access, exclusive locking keeps the wal-index in this connection's memory
// and SQLite never maps the "-shm" file, whatever state it is in; the log itself is still read.
// Leaving WAL mode then folds the log into the database. Where that cannot be done (a full disk)
// the connection stays as it is for its life: what the log holds is read and kept.
void SqliteDb::leaveWriteAheadLog(EarlierLog earlier)
{
    exclusive_ = true;
    const QString log = path_ + QStringLiteral("-wal");
    const qint64 lengthBefore = QFileInfo(path_).size();
    const qint64 logBefore = QFileInfo(log).size();
    try {
        exec("PRAGMA locking_mode=EXCLUSIVE");
        if (earlier == EarlierLog::Keep)
            return;
        sqlite3_busy_timeout(db_, ConversionBusyMs);
        SqliteStatement mode = prepare("PRAGMA journal_mode=DELETE");
        if (mode.step() && mode.columnText(0).compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0) {
            mode = SqliteStatement();
            // The exclusive lock goes at the end of the next read.
            exec("PRAGMA locking_mode=NORMAL");
            exec("SELECT count(*) FROM sqlite_master");
            exclusive_ = false;
            // Nobody maps it any more; one left behind is harmless, so a refused removal is too.
            QFile::remove(path_ + QStringLiteral("-shm"));
        }
    } catch (const SqliteError &) {
        // Stays in exclusive WAL mode; the caller's own use reports what fails.
    }
    if (exclusive_ && earlier == EarlierLog::Fold)
        giveBackGrowth(lengthBefore, log, logBefore);
    sqlite3_busy_timeout(db_, 0);
}

// A fold that failed part way (the disk filled) has copied pages of the log into the database
// and grown it: the blocks it took are given back to the disk, which other writers need. What
// it wrote is still in the log, whole and in place, and every page it has no frame for lies
// within the length the file had before, so cutting the file back loses nothing. Where the log
// is gone, its pages are only in the database, which is then left as it is.
void SqliteDb::giveBackGrowth(qint64 lengthBefore, const QString &log, qint64 logBefore)
{
    const QFileInfo logNow(log);
    if (lengthBefore <= 0 || logBefore <= 0 || !logNow.exists() || logNow.size() != logBefore ||
        QFileInfo(path_).size() <= lengthBefore || !openDatabaseInWalMode(db_))
        return;
    cutOpenFile(db_, SQLITE_FCNTL_FILE_POINTER, lengthBefore);
}

void SqliteDb::giveBackLogGrowth(qint64 logBefore)
{
    if (!exclusive_ || inTransaction())
        return;
    const QFileInfo log(path_ + QStringLiteral("-wal"));
    if (log.exists() && log.size() > logBefore)
        cutOpenFile(db_, SQLITE_FCNTL_JOURNAL_POINTER, logBefore);
}

void SqliteDb::close()
{
    if (!db_)
        return;
    // Statements still alive keep the connection as a zombie until they are finalised.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    path_.clear();
    exclusive_ = false;
    unwritable_ = false;
    if (!heldPath_.isEmpty())
        letGo(std::exchange(heldPath_, QString()));
}

void SqliteDb::check(int rc) const
{
    if (rc != SQLITE_OK)
        throw SqliteError(db_ ? sqlite3_extended_errcode(db_) : rc, messageOf(db_, rc));
}

void SqliteDb::setBusyTimeout(std::chrono::milliseconds timeout)
{
    check(sqlite3_busy_timeout(db_, int(timeout.count())));
}

void SqliteDb::exec(const QByteArray &sql)
{
    if (!db_)
        throw SqliteError(SQLITE_MISUSE, QStringLiteral("database is not open"));
    char *error = nullptr;
    const int rc = sqlite3_exec(db_, sql.constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : messageOf(db_, rc);
        sqlite3_free(error);
        throw SqliteError(sqlite3_extended_errcode(db_), message);
    }
}

SqliteStatement SqliteDb::prepare(const QByteArray &sql)
{
    if (!db_)
        throw SqliteError(SQLITE_MISUSE, QStringLiteral("database is not open"));
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &stmt, nullptr));
    if (!stmt)
        throw SqliteError(SQLITE_MISUSE, QStringLiteral("no statement in: ") + QString::fromUtf8(sql));
    return SqliteStatement(db_, stmt);
}

std::int64_t SqliteDb::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(db_);
}

int SqliteDb::changes() const
{
    return sqlite3_changes(db_);
}

bool SqliteDb::inTransaction() const
{
    return db_ && !sqlite3_get_autocommit(db_);
}

// --- SqliteTransaction

SqliteTransaction::SqliteTransaction(SqliteDb &db, Mode mode)
    : db_(db)
{
    switch (mode) {
    case Mode::Deferred:
        db_.exec("BEGIN DEFERRED");
        break;
    case Mode::Immediate:
        db_.exec("BEGIN IMMEDIATE");
        break;
    case Mode::Exclusive:
        db_.exec("BEGIN EXCLUSIVE");
        break;
    }
}

SqliteTransaction::~SqliteTransaction()
{
    if (open_) {
        try {
            rollback();
        } catch (const SqliteError &) {
            // Nothing more to do: SQLite has already rolled back after a failed statement.
        }
    }
}

void SqliteTransaction::commit()
{
    db_.exec("COMMIT");
    open_ = false;
}

void SqliteTransaction::rollback()
{
    open_ = false;
    if (db_.inTransaction())
        db_.exec("ROLLBACK");
}

} // namespace platform
