/*
 * Exercises the SQLite wrapper on real files in a temporary folder: values bound and read back,
 * transactions, errors, locking and statement reuse. The fixture opens one connection and creates
 * a small table, and the tests prepare statements on it, bind, step and read columns. Locking is
 * checked from two sides, by a second connection in this process and by the sqlite3 program run as
 * another process. Failures are expected as exceptions that carry SQLite's code.
 */
#include "platform/SqliteDb.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using platform::SqliteDb;
using platform::SqliteError;
using platform::SqliteTransaction;

namespace {

class SqliteDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db.open(file());
        // Column v has no declared type, so SQLite converts nothing and stores each value in the
        // type it was bound with. Column k is the row id: a repeated key is refused, and an insert
        // that omits it gets one assigned.
        db.exec("CREATE TABLE t (k INTEGER PRIMARY KEY, v)");
    }
    QString file() const { return dir.filePath(QStringLiteral("test.db")); }
    // Asks SQLite itself for the storage class, so the answer does not depend on the wrapper's
    // column readers converting a value.
    QByteArray typeOf(int key)
    {
        auto query = db.prepare("SELECT typeof(v) FROM t WHERE k = ?1");
        query.bind(1, key);
        EXPECT_TRUE(query.step());
        return query.columnBlob(0);
    }

    // Declared before the connection, so the connection is destroyed first and the folder is
    // removed after it.
    QTemporaryDir dir;
    SqliteDb db;
};

// Whether another process can take the file's write lock and commit now (no waiting).
bool anotherProcessCommits(const QString &file)
{
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    EXPECT_FALSE(sqlite.isEmpty()) << "sqlite3 is not installed (scripts/install-deps.sh)";
    QProcess other;
    // BEGIN IMMEDIATE takes the write lock without changing data. The sqlite3 program sets no busy
    // timeout of its own here, so a held lock makes it exit with an error at once; a failed start
    // or a run over ten seconds also counts as no.
    other.start(sqlite, {file, QStringLiteral("BEGIN IMMEDIATE; COMMIT;")});
    return other.waitForFinished(10000) && other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0;
}

TEST_F(SqliteDbTest, ANewStoreIsOwnerOnly)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(file()) & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFile::permissions(file()) & QFileDevice::WriteOwner);
}

TEST_F(SqliteDbTest, BoundValuesComeBackWithTheirTypes)
{
    // The length is given because the first byte is zero; without it the array would end there and
    // be empty.
    const QByteArray bytes("\x00\xff\x01", 3);
    auto insert = db.prepare("INSERT INTO t (k, v) VALUES (?1, ?2)");
    // 2 to the power of 40 does not fit in 32 bits, so a binding or a read that narrowed the value
    // would show.
    insert.bind(1, 1).bind(2, std::int64_t(1) << 40).run();
    insert.bind(1, 2).bind(2, QStringLiteral("한글")).run();
    insert.bind(1, 3).bind(2, bytes).run();
    insert.bind(1, 4).bind(2, QByteArray()).run(); // empty blob, not NULL
    // Rows 4 and 5 are both empty and differ only in type, blob against text.
    insert.bind(1, 5).bindText(2, QByteArray()).run();
    insert.bind(1, 6).bindNull(2).run();
    insert.bind(1, 7).bind(2, 2.5).run();

    EXPECT_EQ(typeOf(1), "integer");
    EXPECT_EQ(typeOf(2), "text");
    EXPECT_EQ(typeOf(3), "blob");
    EXPECT_EQ(typeOf(4), "blob");
    EXPECT_EQ(typeOf(5), "text");
    EXPECT_EQ(typeOf(6), "null");
    EXPECT_EQ(typeOf(7), "real");

    auto query = db.prepare("SELECT v FROM t ORDER BY k");
    ASSERT_TRUE(query.step());
    EXPECT_EQ(query.columnInt64(0), std::int64_t(1) << 40);
    ASSERT_TRUE(query.step());
    EXPECT_EQ(query.columnText(0), QStringLiteral("한글"));
    // The two characters take three bytes each in UTF-8, so reading the text as a blob gives six
    // bytes.
    EXPECT_EQ(query.columnBlob(0), QByteArray("\xed\x95\x9c\xea\xb8\x80"));
    ASSERT_TRUE(query.step());
    EXPECT_EQ(query.columnBlob(0), bytes);
    EXPECT_EQ(query.columnView(0), bytes); // the zero byte inside is kept
    ASSERT_TRUE(query.step());
    EXPECT_TRUE(query.columnBlob(0).isEmpty());
    EXPECT_FALSE(query.columnIsNull(0));
    // This step lands on row 5, the empty text, which is passed over; the next one reaches the
    // NULL in row 6.
    ASSERT_TRUE(query.step());
    ASSERT_TRUE(query.step());
    EXPECT_TRUE(query.columnIsNull(0));
    EXPECT_TRUE(query.columnView(0).isEmpty());
    ASSERT_TRUE(query.step());
    EXPECT_DOUBLE_EQ(query.columnDouble(0), 2.5);
    EXPECT_FALSE(query.step());
}

TEST_F(SqliteDbTest, TransactionRollsBackUnlessCommitted)
{
    {
        SqliteTransaction transaction(db, SqliteTransaction::Mode::Immediate);
        db.exec("INSERT INTO t (k, v) VALUES (1, 'kept')");
        transaction.commit();
    }
    try {
        SqliteTransaction transaction(db, SqliteTransaction::Mode::Immediate);
        db.exec("INSERT INTO t (k, v) VALUES (2, 'dropped')");
        // Key 1 was committed above, so this insert throws before the commit below is reached.
        // Leaving the scope then rolls back row 2 as well, and the count at the end is 1.
        db.exec("INSERT INTO t (k, v) VALUES (1, 'duplicate key')");
        transaction.commit();
        FAIL() << "the duplicate key was accepted";
    } catch (const SqliteError &e) {
        // This is the extended code, which names the primary key; the plain constraint code would
        // not match.
        EXPECT_EQ(e.code, SQLITE_CONSTRAINT_PRIMARYKEY);
    }
    EXPECT_FALSE(db.inTransaction());
    auto count = db.prepare("SELECT count(*) FROM t");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.columnInt(0), 1);
}

TEST_F(SqliteDbTest, ErrorsRaiseWithCodeAndMessage)
{
    EXPECT_THROW(db.prepare("SELECT v FROM nowhere"), SqliteError);
    EXPECT_THROW(db.exec("NOT SQL"), SqliteError);
    // The folder named missing was never created, so the open itself has to throw.
    EXPECT_THROW(SqliteDb(dir.filePath(QStringLiteral("missing/x.db")), SqliteDb::OpenMode::ReadWrite), SqliteError);
    SqliteDb closed;
    EXPECT_THROW(closed.exec("SELECT 1"), SqliteError);
    try {
        db.prepare("SELECT v FROM nowhere");
    } catch (const SqliteError &e) {
        EXPECT_EQ(e.code, SQLITE_ERROR);
        EXPECT_NE(std::string(e.what()).find("nowhere"), std::string::npos) << e.what();
    }
}

TEST_F(SqliteDbTest, SecondWriterWaitsForTheBusyTimeoutThenFails)
{
    SqliteDb other(file());
    other.setBusyTimeout(std::chrono::milliseconds(50));
    SqliteTransaction held(db, SqliteTransaction::Mode::Immediate);
    try {
        // An immediate transaction asks for the write lock when it begins, so the constructor
        // throws after the 50 ms wait and no statement is needed.
        SqliteTransaction blocked(other, SqliteTransaction::Mode::Immediate);
        FAIL() << "two writers held the lock at once";
    } catch (const SqliteError &e) {
        EXPECT_TRUE(e.isBusy());
    }
    held.commit();
    // The connection that was refused can begin normally once the lock is free.
    SqliteTransaction now(other, SqliteTransaction::Mode::Immediate);
    now.commit();
}

// Opening a connection while another of this process is inside its transaction leaves that
// transaction's locks in place: no other process writes beside it.
TEST_F(SqliteDbTest, AConnectionOpenedDuringAnothersTransactionLeavesItsLocks)
{
    for (const auto mode : {SqliteDb::OpenMode::ReadWrite, SqliteDb::OpenMode::ReadOnly}) {
        SCOPED_TRACE(int(mode));
        SqliteTransaction held(db, SqliteTransaction::Mode::Immediate);
        db.exec("INSERT INTO t (v) VALUES ('held')");
        // On POSIX systems, closing any descriptor of a file drops all the record locks this
        // process holds on it. An open that looked at the file through a descriptor of its own and
        // closed it would therefore free the held lock, and the other process could commit.
        SqliteDb opened(file(), mode);
        EXPECT_FALSE(anotherProcessCommits(file()));
        held.commit();
    }
    // The control: with no transaction open the same command succeeds, so the refusals above came
    // from the lock.
    EXPECT_TRUE(anotherProcessCommits(file()));
}

TEST_F(SqliteDbTest, StatementRunsAgainAfterReset)
{
    db.exec("INSERT INTO t (k, v) VALUES (1, 'a'), (2, 'b')");
    auto query = db.prepare("SELECT v FROM t WHERE k = ?1");
    for (int key : {1, 2, 1}) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // reset comes first. Returning to key 1 in the third pass shows that no earlier binding or
        // row lingers.
        query.reset();
        query.bind(1, key);
        ASSERT_TRUE(query.step());
        EXPECT_EQ(query.columnText(0), key == 1 ? QStringLiteral("a") : QStringLiteral("b"));
    }
    SqliteDb moved = std::move(db);
    EXPECT_FALSE(db.isOpen());
    EXPECT_TRUE(moved.isOpen());
}

} // namespace
