#include "converter/Converter.h"

#include "history/HistorySchema.h"
#include "platform/SqliteDb.h"

#include <QFile>
#include <QFileInfo>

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

void RemoveDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

bool TConverter::IsConverted(const QString &dbPath) const
{
    if (!QFileInfo(dbPath).isFile())
        return false;
    platform::SqliteDb db(dbPath, platform::SqliteDb::OpenMode::ReadOnly);
    return HasMark(db);
}

void TConverter::Convert(const QString &oldDbPath, const QString &newDbPath)
{
    FConvertedPackets = 0;
    FUnreadablePackets = 0;
    const QFileInfo newInfo(newDbPath);
    const bool created = !newInfo.exists();
    if (!created && !newInfo.isFile())
        throw ConvertError("the new history database " + newDbPath.toStdString() + " is not a file");
    const auto oldMissing = [&oldDbPath] {
        return !QFileInfo(oldDbPath).isFile();
    };
    const auto missingError = [&oldDbPath] {
        return ConvertError("the old history database " + oldDbPath.toStdString() + " does not exist");
    };
    // Without the old file there is nothing to convert: marking the new file anyway would make
    // a later call with the right path skip the copy.
    if (created && oldMissing())
        throw missingError();

    try {
        platform::SqliteDb db(newDbPath, platform::SqliteDb::OpenMode::ReadWriteCreate);
        if (created)
            PrepareNewDatabase(db);
        platform::SqliteTransaction transaction(db, platform::SqliteTransaction::Mode::Immediate);
        for (const HistorySchema::Group group : HistorySchema::AllGroups)
            HistorySchema::EnsureGroup(db, group);
        if (!HasMark(db)) {
            if (oldMissing())
                throw missingError();
            platform::SqliteDb oldDb(oldDbPath, platform::SqliteDb::OpenMode::ReadOnly);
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
            RemoveDatabaseFiles(newDbPath);
        throw;
    }
}

void TConverter::Log(const QString &operation, const QString &message) const
{
    if (OnLog)
        OnLog(QStringLiteral("TConverter.") + operation + QStringLiteral(" > ") + message);
}
