// A database of this process on a disk that takes no writes (a file system mounted read-only,
// as the kernel leaves a disk with errors) is still read: kept in WAL mode, whether its log was
// folded in at its close or left with the last commits in it (the program ended before it could
// fold it), and, as the control, kept with a rollback journal. Writes are refused as read-only,
// nothing of the disk changes, and once the disk takes writes the file opens for writing again.
#include "fakes/SmallFileSystem.h"
#include "platform/SqliteDb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using platform::SqliteDb;

enum class LeftAs { LogFolded, LogWithCommits, RollbackJournal };

struct Case
{
    const char *name;
    LeftAs left;
};

class SqliteUnwritableDisk : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        if (!disk.isMounted())
            GTEST_SKIP() << disk.error().toStdString();
        path = disk.path() + QStringLiteral("/ME.db");
    }
    void TearDown() override
    {
        if (disk.isMounted())
            disk.setReadOnly(false);
    }

    // Rows 1..3 in the database; 4 and 5 committed after them, in the log where it is left.
    void Make()
    {
        SqliteDb db;
        db.open(path, SqliteDb::OpenMode::ReadWriteCreate, SqliteDb::Sharing::ThisProcess);
        if (GetParam().left != LeftAs::RollbackJournal)
            ASSERT_TRUE(db.keepWriteAheadLog());
        db.exec("create table t(x); insert into t values (1), (2), (3)");
        if (GetParam().left == LeftAs::LogWithCommits) {
            db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
            // As after an end that came before the log was folded in.
            ASSERT_EQ(sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
        }
        db.exec("insert into t values (4); insert into t values (5)");
        db.close();
        ASSERT_EQ(QFile::exists(path + QStringLiteral("-wal")), GetParam().left == LeftAs::LogWithCommits);
    }

    static QString Rows(SqliteDb &db)
    {
        QStringList rows;
        auto query = db.prepare("select x from t order by x");
        while (query.step())
            rows << QString::number(query.columnInt(0));
        return rows.join(QLatin1Char(' '));
    }

    // Every file of the disk with its bytes' digest.
    QStringList Files() const
    {
        QStringList files;
        const QDir folder(disk.path());
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
            QFile file(folder.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            files << name + QLatin1Char(' ') +
                         QString::fromLatin1(
                             QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
        }
        return files;
    }

    SmallFileSystem disk{1024 * 1024};
    QString path;
};

TEST_P(SqliteUnwritableDisk, EveryConnectionReadsTheFileAndItsWritesAreRefusedUntilTheDiskTakesWrites)
{
    Make();
    ASSERT_FALSE(HasFatalFailure());
    const QStringList before = Files();
    ASSERT_TRUE(disk.setReadOnly(true)) << disk.error().toStdString();

    // The message box's reader, open from one load to the next, also when the disk takes writes again.
    SqliteDb reader(path, SqliteDb::OpenMode::ReadOnly);
    {
        // The store's connection, and another of the process opened and closed beside it.
        SqliteDb store;
        store.open(path, SqliteDb::OpenMode::ReadWriteCreate, SqliteDb::Sharing::ThisProcess);
        EXPECT_EQ(Rows(store), QStringLiteral("1 2 3 4 5"));
        EXPECT_EQ(Rows(reader), QStringLiteral("1 2 3 4 5"));
        EXPECT_TRUE(store.readsUnwritableDisk());
        EXPECT_FALSE(store.holdsExclusively());
        try {
            store.exec("insert into t values (6)");
            ADD_FAILURE() << "a write on a disk that takes none went in";
        } catch (const platform::SqliteError &error) {
            EXPECT_EQ(error.code & 0xff, SQLITE_READONLY) << error.what();
        }
        EXPECT_FALSE(store.diskTakesWritesAgain());
        {
            SqliteDb beside(path, SqliteDb::OpenMode::ReadOnly);
            EXPECT_EQ(Rows(beside), QStringLiteral("1 2 3 4 5"));
        }
        EXPECT_EQ(Rows(store), QStringLiteral("1 2 3 4 5"));

        ASSERT_TRUE(disk.setReadOnly(false)) << disk.error().toStdString();
        EXPECT_TRUE(store.diskTakesWritesAgain());
        EXPECT_TRUE(reader.diskTakesWritesAgain());
    }
    EXPECT_EQ(Files(), before);

    SqliteDb store;
    store.open(path, SqliteDb::OpenMode::ReadWriteCreate, SqliteDb::Sharing::ThisProcess);
    EXPECT_FALSE(store.readsUnwritableDisk());
    store.exec("insert into t values (6)");
    EXPECT_EQ(Rows(store), QStringLiteral("1 2 3 4 5 6"));
    // The reader's close leaves the file held by the store: another process is refused it.
    reader.close();
    QProcess other;
    other.start(QStringLiteral("sqlite3"), {path, QStringLiteral("select count(*) from t")});
    ASSERT_TRUE(other.waitForFinished(10000));
    EXPECT_TRUE(other.readAllStandardError().contains("locked")) << other.readAllStandardOutput().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Left, SqliteUnwritableDisk,
                         ::testing::Values(Case{"LogFolded", LeftAs::LogFolded},
                                           Case{"LogWithCommits", LeftAs::LogWithCommits},
                                           Case{"RollbackJournal", LeftAs::RollbackJournal}),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
