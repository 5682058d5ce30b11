#include "converter/Converter.h"

#include "history/HistorySchema.h"
#include "platform/SqliteDb.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <sqlite3.h>
#include <system_error>
#include <vector>

namespace {

const QByteArray MarkTable = "INFORMATION8";
const QByteArray MarkVersion = "8.0";

bool HasMark(platform::SqliteDb &db)
{
    if (!HistorySchema::ExistTable(db, MarkTable))
        return false;
    auto query = db.prepare("SELECT FVersion FROM INFORMATION8");
    return query.step() && query.columnBlob(0) == MarkVersion;
}

void WriteMark(platform::SqliteDb &db)
{
    if (!HistorySchema::ExistTable(db, MarkTable))
        db.exec("CREATE TABLE INFORMATION8(FVersion TEXT)");
    const bool hasRow = db.prepare("SELECT * FROM INFORMATION8").step();
    auto write = db.prepare(hasRow ? "UPDATE INFORMATION8 SET FVersion = :FVersion"
                                   : "INSERT INTO INFORMATION8 VALUES(:FVersion)");
    write.bindText(1, MarkVersion);
    write.run();
}

// A new database gets the messenger's own tables, created from the history store's definitions
// so that both always agree; page size and text encoding only take effect before the first table.
void PrepareNewDatabase(platform::SqliteDb &db)
{
    db.exec("PRAGMA page_size = 1024");
    db.exec("PRAGMA encoding = 'UTF-8'");
}

// The file SQLite opens for a name, which is not always what the name gives the file system:
// SQLite drops empty and "." parts, so it opens x.db for "x.db/", a name stat refuses for a
// file. Every check and every open of a conversion uses this name.
QString OpenedFile(const QString &path)
{
    sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    std::vector<char> full(size_t(vfs ? vfs->mxPathname : 0) + 1);
    if (!vfs || (vfs->xFullPathname(vfs, path.toUtf8().constData(), int(full.size()), full.data()) & 0xff) != SQLITE_OK)
        throw ConvertError("the database path " + path.toStdString() + " cannot be resolved");
    return QString::fromUtf8(full.data());
}

// Compared as files, not names: through a hard link or a bind mount two names share one file.
bool SameFile(const QString &a, const QString &b)
{
    std::error_code error;
    return std::filesystem::equivalent(std::filesystem::path(QFile::encodeName(a).toStdString()),
                                       std::filesystem::path(QFile::encodeName(b).toStdString()), error) &&
           !error;
}

void RemoveDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

bool TConverter::IsConverted(const QString &dbPath) const
{
    const QString file = OpenedFile(dbPath);
    if (!QFileInfo(file).isFile())
        return false;
    platform::SqliteDb db(file, platform::SqliteDb::OpenMode::ReadOnly);
    return HasMark(db);
}

void TConverter::Convert(const QString &oldDbPath, const QString &newDbPath)
{
    FConvertedPackets = 0;
    FUnreadablePackets = 0;
    const QString oldFile = OpenedFile(oldDbPath);
    const QString newFile = OpenedFile(newDbPath);
    const QFileInfo newInfo(newFile);
    const bool created = !newInfo.exists();
    if (!created && !newInfo.isFile())
        throw ConvertError("the new history database " + newDbPath.toStdString() + " is not a file");
    // Checked before the new file is touched: marking it after a wrong source would make a later
    // call with the right one skip the copy, and a converted history read as an old one would
    // have its packets garbled.
    CheckOldDatabase(oldDbPath, oldFile, newFile);

    try {
        platform::SqliteDb db(newFile, platform::SqliteDb::OpenMode::ReadWriteCreate);
        if (created)
            PrepareNewDatabase(db);
        platform::SqliteTransaction transaction(db, platform::SqliteTransaction::Mode::Immediate);
        for (const HistorySchema::Group group : HistorySchema::AllGroups)
            HistorySchema::EnsureGroup(db, group);
        if (!HasMark(db)) {
            platform::SqliteDb oldDb(oldFile, platform::SqliteDb::OpenMode::ReadOnly);
            // One read transaction: the row counts and the rows come from the same snapshot.
            platform::SqliteTransaction snapshot(oldDb);
            for (int step = 1; step <= StepCount; ++step) {
                if (OnStep)
                    OnStep(this, StepCount, step);
                CopyTable(oldDb, db, Step(step));
            }
        }
        WriteMark(db);
        transaction.commit();
    } catch (...) {
        // The transaction has been rolled back and both databases closed; a file this call
        // created holds nothing worth keeping.
        if (created)
            RemoveDatabaseFiles(newFile);
        throw;
    }
}

void TConverter::CheckOldDatabase(const QString &oldDbPath, const QString &oldFile, const QString &newFile)
{
    const std::string name = "the old history database " + oldDbPath.toStdString();
    const QFileInfo oldInfo(oldFile);
    if (!oldInfo.isFile())
        throw ConvertError(name + " does not exist");
    if (QFileInfo::exists(newFile) && SameFile(oldFile, newFile))
        throw ConvertError(name + " is the new database itself");
    platform::SqliteDb oldDb(oldFile, platform::SqliteDb::OpenMode::ReadOnly);
    if (HistorySchema::ExistTable(oldDb, MarkTable)) {
        auto query = oldDb.prepare("SELECT FVersion FROM INFORMATION8");
        const QByteArray version = query.step() ? query.columnBlob(0) : QByteArray();
        throw ConvertError(name + " carries the version mark of a converted history (INFORMATION8 '" +
                           version.left(20).toStdString() + "') and is not converted again");
    }
    for (int step = 1; step <= StepCount; ++step)
        if (HistorySchema::ExistTable(oldDb, TableOf(step)))
            return;
    throw ConvertError(name + " has none of the history tables a conversion copies (DIALOG7 ... USERINFO)");
}

void TConverter::Log(const QString &operation, const QString &message) const
{
    if (OnLog)
        OnLog(QStringLiteral("TConverter.") + operation + QStringLiteral(" > ") + message);
}
