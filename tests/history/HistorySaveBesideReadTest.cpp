// Saves of the history beside a long read of another of its connections (the message box's
// loader on a large box, the backup's copy): each is stored at once and for good, as another
// connection and the next sign-in find it. A commit that fails all the same (a rollback journal,
// where a read holds a commit back) ends its transaction, so the connection never goes on inside
// one that every later save would join and lose.
#include "NoteFixture.h"
#include "history/HistoryQuery.h"
#include "platform/SqliteDb.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>

namespace {

// A read of a connection of its own, under way until it goes: a read transaction with a
// statement stepped into it.
class HeldRead
{
public:
    explicit HeldRead(const QString &path)
        : FDb(path, platform::SqliteDb::OpenMode::ReadOnly)
    {
        FDb.exec("begin");
        FRead = FDb.prepare("select * from sqlite_master");
        FRead.step();
    }
    ~HeldRead()
    {
        FRead = platform::SqliteStatement();
        FDb.exec("commit");
    }

private:
    platform::SqliteDb FDb;
    platform::SqliteStatement FRead;
};

QString CountBeside(const QString &path, const QByteArray &sql)
{
    platform::SqliteDb other(path, platform::SqliteDb::OpenMode::ReadOnly);
    auto count = other.prepare(sql);
    return count.step() ? count.columnText(0) : QString();
}

class HistorySaveBesideReadTest : public NoteFixture
{
};

TEST_F(HistorySaveBesideReadTest, EverySaveBesideALongReadIsStoredAtOnceAndForGood)
{
    ASSERT_TRUE(Receive(Note{}));
    struct Write
    {
        const char *name;
        std::function<bool(const char *round)> save;
        QByteArray count; // of what the saves of both rounds stored
        const char *stored;
    };
    const Write writes[] = {
        {"chat line", [&](const char *round) { return Line(false, "S1", "org.lee", round, "org.lee:R"); },
         "select count(*) from DIALOG7_CONTENTS where FSessionCode like 'S%'", "2"},
        {"received note",
         [&](const char *round) {
             Note n;
             n.unique = round;
             return Receive(n);
         },
         "select count(*) from RECVMSG7", "3"},
        {"staged chat moved",
         [&](const char *round) {
             dialogAutoSave = 3;
             const QString session = QStringLiteral("T") + QString::fromLatin1(round);
             const bool moved = Line(true, session.toLatin1().constData(), "org.lee", round, "org.lee:R") &&
                                history.SaveInDialogFromTempAndDeleteTemp(session);
             dialogAutoSave = 1;
             return moved;
         },
         "select count(*) from DIALOG7 where FSessionCode like 'T%'", "2"},
        {"file record",
         [&](const char *round) {
             TFileSave t;
             t.SessionCode = QStringLiteral("F") + QString::fromLatin1(round);
             t.UniqueCode = QStringLiteral("U1");
             t.SenderID = QStringLiteral("org.me");
             t.RecvID = QStringLiteral("org.kim");
             t.State = QStringLiteral("S");
             t.Files = {{1, 0, "", "a.txt", 3, 0}};
             return history.SaveInSendFile(t);
         },
         "select count(*) from SENDFILE7_INFO", "2"},
        {"note mark",
         [&](const char *round) {
             return history.ProtectInRecvMsg(QStringLiteral("org.kim"), QString::fromLatin1(round),
                                             QStringLiteral("S1")) == 1;
         },
         "select count(*) from RECVMSG7 where length(FProtect)<>0", "2"},
    };
    // The control first, with no read; then the same saves while another connection reads.
    std::unique_ptr<HeldRead> read;
    for (const char *round : {"R1", "R2"}) {
        if (QByteArray(round) == "R2")
            read = std::make_unique<HeldRead>(history.DatabasePath());
        for (const Write &w : writes) {
            QElapsedTimer timer;
            timer.start();
            EXPECT_TRUE(w.save(round)) << w.name << ' ' << round;
            // Never the wait for a read to end: a line is saved on the main thread.
            EXPECT_LT(timer.elapsed(), 1000) << w.name << ' ' << round;
        }
        EXPECT_EQ(history.PendingCount(), 0) << round;
    }
    // Another connection sees everything, and so does the next sign-in; the read is still under way.
    for (const Write &w : writes)
        EXPECT_EQ(CountBeside(history.DatabasePath(), w.count), QString::fromLatin1(w.stored)) << w.name;
    read.reset();
    history.Logout();
    history.Logon();
    for (const Write &w : writes)
        EXPECT_EQ(Rows(w.count), QStringList{QString::fromLatin1(w.stored)}) << w.name;
}

// A file of the rollback journal, where a read of one connection holds the commit of another
// back: the commit that fails rolls its transaction back whole, and the next save commits.
TEST(HistorySavepointTest, ACommitThatFailsEndsItsTransactionAndTheNextSaveCommits)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/journal.db");
    platform::SqliteDb db(path);
    db.exec("create table T (x)");
    db.setBusyTimeout(std::chrono::milliseconds(50));
    auto save = [&](int value) {
        HistoryQuery::Savepoint change(db);
        HistoryQuery::ExecSQL(db, "insert into T values (:x)", {value});
        change.Release();
    };
    {
        HeldRead read(path);
        EXPECT_THROW(save(1), platform::SqliteError);
        EXPECT_FALSE(db.inTransaction());
    }
    save(2);
    EXPECT_FALSE(db.inTransaction());
    // Nested in a transaction of the caller, a savepoint that is not released undoes its own part only.
    db.exec("begin");
    save(3);
    {
        HistoryQuery::Savepoint undone(db);
        HistoryQuery::ExecSQL(db, "insert into T values (4)");
    }
    db.exec("commit");
    db.close();
    platform::SqliteDb other(path);
    auto rows = other.prepare("select group_concat(x) from T");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.columnText(0), QStringLiteral("2,3"));
}

} // namespace
