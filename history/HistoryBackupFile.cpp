#include "history/HistoryBackupFile.h"

#include "history/HistorySchema.h"
#include "platform/SqliteDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <filesystem>
#include <sqlite3.h>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace HistoryBackupFile {

namespace {

// Pages copied between two looks at the cancel flag (a few hundred kilobytes).
constexpr int PagesPerStep = 128;

std::filesystem::path FsPath(const QString &path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

void RemoveWithCompanions(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// The file's bytes reach the disk before its name is moved onto the live one.
bool SyncFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    return file.flush();
#endif
}

QString SqliteMessage(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// One column as the file declares it.
struct Column
{
    QString Type;
    bool NotNull = false;
    int Key = 0; // place in the primary key, 0 outside it
    bool Hidden = false;
    bool operator==(const Column &) const = default;
};

QString Normalised(const QString &sql)
{
    return sql.simplified().toUpper();
}

QHash<QString, Column> Columns(platform::SqliteDb &db, const QString &table)
{
    QHash<QString, Column> columns;
    auto query = db.prepare("select name, type, \"notnull\", pk, hidden from pragma_table_xinfo(?1)");
    query.bindText(1, table.toUtf8());
    while (query.step())
        columns.insert(query.columnText(0).toUpper(), {query.columnText(1).toUpper(), query.columnInt(2) != 0,
                                                       query.columnInt(3), query.columnInt(4) != 0});
    return columns;
}

// What the history store creates itself: every group's tables with their indexes, each keyed by
// its upper-case name, with the statement SQLite keeps for it and, for tables, the columns.
struct StoreObjects
{
    QHash<QString, QString> Tables, Indexes; // name -> normalised statement
    QHash<QString, QHash<QString, Column>> TableColumns;
};

const StoreObjects &Store()
{
    static const StoreObjects objects = [] {
        StoreObjects made;
        platform::SqliteDb db(QStringLiteral(":memory:"));
        for (const HistorySchema::Group group : HistorySchema::AllGroups)
            HistorySchema::EnsureGroup(db, group);
        auto query = db.prepare("select type, name, sql from sqlite_master");
        while (query.step()) {
            const QString name = query.columnText(1).toUpper();
            if (query.columnText(0) == QLatin1String("table")) {
                made.Tables.insert(name, Normalised(query.columnText(2)));
                made.TableColumns.insert(name, Columns(db, name));
            } else if (query.columnText(0) == QLatin1String("index") && !query.columnIsNull(2)) {
                made.Indexes.insert(name, Normalised(query.columnText(2)));
            }
        }
        return made;
    }();
    return objects;
}

// A table of the store as an earlier release may have left it: its columns are the store's own
// (older files lack the columns added since; the store adds them), with the same primary key
// and no constraint the store never declares (a unique or conflict clause could drop notes
// unseen).
QString TableProblem(platform::SqliteDb &db, const QString &name, const QString &sql)
{
    const QString statement = Normalised(sql);
    if (!statement.startsWith(QLatin1String("CREATE TABLE ")))
        return QStringLiteral("table %1 is not a plain table").arg(name);
    for (const char *word : {" UNIQUE", " CONFLICT", " CHECK", " REFERENCES", " COLLATE", " GENERATED", "WITHOUT ROWID"})
        if (statement.contains(QLatin1String(word)) && !Store().Tables.value(name).contains(QLatin1String(word)))
            return QStringLiteral("table %1 declares%2").arg(name, QString::fromLatin1(word).toLower());
    const QHash<QString, Column> own = Store().TableColumns.value(name);
    const QHash<QString, Column> found = Columns(db, name);
    for (auto it = found.begin(); it != found.end(); ++it)
        if (!own.contains(it.key()) || own.value(it.key()) != it.value())
            return QStringLiteral("table %1 has column %2 unlike the history's").arg(name, it.key());
    for (auto it = own.begin(); it != own.end(); ++it)
        if (it->Key > 0 && !found.contains(it.key()))
            return QStringLiteral("table %1 lacks key column %2").arg(name, it.key());
    return {};
}

// Anything in the file the store does not create itself: a trigger would run on every note the
// store saves, a view or a foreign table or index may change what it reads or keeps.
QString SchemaProblem(platform::SqliteDb &db)
{
    struct Entry
    {
        QString Type, Name, Table, Sql;
        bool HasSql;
    };
    QList<Entry> entries;
    {
        auto query = db.prepare("select type, name, tbl_name, sql from sqlite_master");
        while (query.step())
            entries.append({query.columnText(0), query.columnText(1).toUpper(), query.columnText(2).toUpper(),
                            query.columnText(3), !query.columnIsNull(3)});
    }
    const StoreObjects &store = Store();
    for (const Entry &e : entries) {
        if (e.Type == QLatin1String("table")) {
            if (e.Name == QLatin1String("SQLITE_SEQUENCE") || e.Name.startsWith(QLatin1String("SQLITE_STAT")))
                continue; // kept by SQLite itself
            if (!store.Tables.contains(e.Name))
                return QStringLiteral("table %1 is not part of the history").arg(e.Name);
            const QString problem = TableProblem(db, e.Name, e.Sql);
            if (!problem.isEmpty())
                return problem;
        } else if (e.Type == QLatin1String("index")) {
            // A key's own index (no statement) belongs to a table checked above.
            const bool keyIndex = !e.HasSql && store.Tables.contains(e.Table) &&
                                  e.Name.startsWith(QLatin1String("SQLITE_AUTOINDEX_") + e.Table + QLatin1Char('_'));
            if (!keyIndex && (!store.Indexes.contains(e.Name) || store.Indexes.value(e.Name) != Normalised(e.Sql)))
                return QStringLiteral("index %1 is not part of the history").arg(e.Name);
        } else {
            return QStringLiteral("%1 %2 is not part of the history").arg(e.Type, e.Name);
        }
    }
    return {};
}

} // namespace

QString RestoreCopyPath(const QString &livePath)
{
    const QFileInfo live(livePath);
    return live.absolutePath() + QStringLiteral("/temp/") + live.fileName();
}

QString PreviousCopyPath(const QString &livePath)
{
    return livePath + QStringLiteral(".prev");
}

bool Snapshot(const QString &livePath, const QString &snapshotPath, const std::function<bool()> &cancelled,
              QString &reason)
{
    RemoveWithCompanions(snapshotPath);
    bool copied = false;
    try {
        platform::SqliteDb source(livePath, platform::SqliteDb::OpenMode::ReadWrite);
        source.setBusyTimeout(std::chrono::milliseconds(5000));
        // The read transaction fixes the moment the copy shows.
        source.exec("begin");
        source.exec("select count(*) from sqlite_master");
        platform::SqliteDb target(snapshotPath);
        sqlite3_backup *backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
        if (!backup)
            throw platform::SqliteError(sqlite3_extended_errcode(target.handle()), SqliteMessage(target.handle()));
        int rc = SQLITE_OK;
        bool stopped = false;
        while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (cancelled && cancelled()) {
                stopped = true;
                break;
            }
            rc = sqlite3_backup_step(backup, PagesPerStep);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                QThread::msleep(5);
        }
        sqlite3_backup_finish(backup);
        if (stopped) {
            reason = QStringLiteral("cancelled");
        } else if (rc != SQLITE_DONE) {
            reason = QString::fromUtf8(sqlite3_errstr(rc));
        } else {
            source.exec("commit");
            // The copy took the live file's journal mode with its header; alone it needs none.
            target.exec("PRAGMA journal_mode=DELETE");
            copied = true;
        }
    } catch (const std::exception &error) {
        reason = QString::fromUtf8(error.what());
    }
    if (!copied)
        RemoveWithCompanions(snapshotPath);
    return copied;
}

bool Verify(const QString &path, QString &reason)
{
    try {
        if (!QFileInfo(path).isFile())
            throw std::runtime_error("the restored file is missing");
        {
            platform::SqliteDb db(path, platform::SqliteDb::OpenMode::ReadWrite);
            QStringList problems;
            {
                auto check = db.prepare("PRAGMA integrity_check");
                while (check.step())
                    problems << check.columnText(0);
            }
            if (problems != QStringList{QStringLiteral("ok")})
                throw std::runtime_error(("integrity check: " + problems.join(QStringLiteral("; ")).left(300))
                                             .toStdString());
            int tables = 0;
            {
                auto table = db.prepare("select count(*) from sqlite_master where type='table' and name='USERINFO'");
                if (table.step())
                    tables = table.columnInt(0);
            }
            if (tables != 1)
                throw std::runtime_error("no USERINFO table");
            const QString foreign = SchemaProblem(db);
            if (!foreign.isEmpty())
                throw std::runtime_error(("the restored file holds what the history does not make itself: " + foreign)
                                             .toStdString());
            db.exec("PRAGMA journal_mode=DELETE");
        }
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            if (QFile::exists(path + QLatin1String(suffix)))
                throw std::runtime_error("the restored file still has a log beside it");
        return true;
    } catch (const std::exception &error) {
        reason = QString::fromUtf8(error.what());
        return false;
    }
}

bool Replace(const QString &livePath, const QString &newFile, QString &reason)
{
    for (const char *suffix : {"-wal", "-shm"}) {
        if (QFile::exists(livePath + QLatin1String(suffix))) {
            reason = QStringLiteral("the history database is still in use (%1 exists)").arg(QLatin1String(suffix));
            return false;
        }
    }
    if (!SyncFile(newFile)) {
        reason = QStringLiteral("cannot write the restored file");
        return false;
    }
    std::error_code error;
    if (QFileInfo::exists(livePath)) {
        // The previous copy shares the live file's bytes when the file system allows it, so the
        // live name is never without a database.
        const QString previous = PreviousCopyPath(livePath);
        const QString staged = previous + QStringLiteral(".new");
        QFile::remove(staged);
        std::filesystem::create_hard_link(FsPath(livePath), FsPath(staged), error);
        if (error && !QFile::copy(livePath, staged)) {
            QFile::remove(staged);
            reason = QStringLiteral("cannot keep the previous history database");
            return false;
        }
        std::filesystem::rename(FsPath(staged), FsPath(previous), error);
        if (error) {
            QFile::remove(staged);
            reason = QStringLiteral("cannot keep the previous history database: ") +
                     QString::fromStdString(error.message());
            return false;
        }
    }
    std::filesystem::rename(FsPath(newFile), FsPath(livePath), error);
    if (error) {
        reason = QStringLiteral("cannot replace the history database: ") + QString::fromStdString(error.message());
        return false;
    }
    return true;
}

} // namespace HistoryBackupFile
