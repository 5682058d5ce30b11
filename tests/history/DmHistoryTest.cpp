// The history store: file per user, schema groups and upgrades, stored text bytes, logon purges.

#include "history/DmHistory.h"
#include "core/Cp949.h"
#include "history/HistoryText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using HistoryQuery::Rows;

namespace {

// Exposes the statement helpers the other history operations use.
class TestHistory : public TDmHistory
{
public:
    using TDmHistory::Database;
    using TDmHistory::ExecSQL;
    using TDmHistory::GetTable;
    using TDmHistory::TDmHistory;
};

// Gives each test its own data and program folders and a store that asks for the user ID through a
// callback. A test changes user by assigning userId and calling Logon again; the assignment alone
// does not switch the open file.
class DmHistoryTest : public ::testing::Test
{
protected:
    // Declared before the store, so the folders exist when it is built and are removed after it
    // has been destroyed.
    QTemporaryDir data, program;
    QString userId = QStringLiteral("demo01");
    TestHistory history{[this] { return userId; },
                        {data.path() + QStringLiteral("/"), program.path() + QStringLiteral("/")}};

    QString DataFile(const QString &name) const { return data.path() + QStringLiteral("/history/") + name; }

    // The column is looked up by its result name, so expressions need an alias, such as count(*)
    // n.
    QStringList Column(const QByteArray &sql, const QByteArray &column)
    {
        QStringList values;
        Rows rows = history.GetTable(sql);
        for (; !rows.Eof(); rows.Next())
            values << QString::fromUtf8(rows.FieldAsString(column));
        return values;
    }
    // "name type notnull default pk" per column, as SQLite understood the create statement.
    QStringList Layout(const QByteArray &table)
    {
        // A column without a default leaves its part empty, which gives the two spaces in "FTitle
        // TEXT 0  0". An empty-text default shows as '' instead, and the last number is the
        // column's place in the primary key, 0 if it has none.
        QStringList columns;
        Rows rows = history.GetTable("pragma table_info(" + table + ")");
        for (; !rows.Eof(); rows.Next())
            columns << QString::fromUtf8(rows.FieldAsString("name") + ' ' + rows.FieldAsString("type") + ' ' +
                                         rows.FieldAsString("notnull") + ' ' + rows.FieldAsString("dflt_value") + ' ' +
                                         rows.FieldAsString("pk"))
                           .trimmed();
        return columns;
    }
};

TEST_F(DmHistoryTest, LogonOpensTheUpperCaseFileAndRecordsEveryIdThatOpensIt)
{
    // The file name is the ID in upper case, so abc and ABC share ABC.db.
    userId = QStringLiteral("abc");
    history.Logon();
    ASSERT_TRUE(history.IsOpen());
    EXPECT_EQ(history.DatabasePath(), DataFile(QStringLiteral("ABC.db")));

    userId = QStringLiteral("ABC"); // logging on while open closes and reopens
    history.Logon();
    EXPECT_EQ(history.DatabasePath(), DataFile(QStringLiteral("ABC.db")));
    // USERINFO keeps the IDs as they were given, hence two rows in one file. SQLite's default
    // order compares bytes, which puts ABC before abc.
    EXPECT_EQ(Column("select FUserID from USERINFO order by FUserID", "FUserID"),
              (QStringList{QStringLiteral("ABC"), QStringLiteral("abc")}));

    userId = QStringLiteral("other");
    history.Logon();
    EXPECT_EQ(history.DatabasePath(), DataFile(QStringLiteral("OTHER.db")));

    history.Logout();
    EXPECT_FALSE(history.IsOpen());
    EXPECT_FALSE(history.CreateDBandTableInRecvMSG()); // closed: fails, logs, no crash
    EXPECT_FALSE(history.ExistTable(QStringLiteral("USERINFO")));
    // These return nothing to check; the test just needs them to come back with no database open.
    history.BeginTrans();
    history.CommitTrans();
}

TEST_F(DmHistoryTest, IdsThatCannotNameAFileLeaveTheStoreClosedAndTouchNothing)
{
    // Covers the empty ID, parent and separator forms, a leading dot, a line break, non-ASCII
    // letters and an ID of 65 characters. Each would be unfit as a file name or could lead out of
    // the history folder.
    for (const QString &id :
         {QString(), QStringLiteral(".."), QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
          QStringLiteral(".hidden"), QStringLiteral("a\nb"), QStringLiteral("한글"), QString(65, QLatin1Char('a'))}) {
        userId = id;
        history.Logon();
        EXPECT_FALSE(history.IsOpen()) << id.toStdString();
    }
    // An empty history folder is accepted; what must not appear is a file in it.
    EXPECT_FALSE(QDir(data.path() + QStringLiteral("/history")).exists() &&
                 !QDir(data.path() + QStringLiteral("/history")).isEmpty());
    EXPECT_TRUE(QDir(program.path()).isEmpty());
}

TEST_F(DmHistoryTest, AFileOnlyInTheProgramFolderMovesOnceAndABothPlacesFileStays)
{
    ASSERT_TRUE(QDir().mkpath(program.path() + QStringLiteral("/history")));
    const QString oldFile = program.path() + QStringLiteral("/history/DEMO01.db");
    {
        // The inner scope closes this connection before Logon has to move the file.
        platform::SqliteDb old(oldFile);
        old.exec("create table MARK (x)");
    }
    history.Logon();
    EXPECT_EQ(history.DatabasePath(), DataFile(QStringLiteral("DEMO01.db")));
    EXPECT_FALSE(QFile::exists(oldFile));
    // MARK shows that the old file itself was moved, not replaced by a fresh one. The lower-case
    // name also shows that the lookup ignores case.
    EXPECT_TRUE(history.ExistTable(QStringLiteral("mark")));
    history.Logout();

    {
        platform::SqliteDb old(oldFile);
        old.exec("create table OTHER (x)");
    }
    // Both places now hold a file. The one in the data folder is opened and the old one is left
    // where it is, so its table OTHER stays out of sight.
    history.Logon();
    EXPECT_TRUE(QFile::exists(oldFile));
    EXPECT_FALSE(history.ExistTable(QStringLiteral("OTHER")));
}

TEST_F(DmHistoryTest, EveryGroupCreatesItsTablesAndIndexesOnFirstUse)
{
    history.Logon();
    // Logon's purges create the user, received-note, instruction and staging groups only.
    EXPECT_EQ(Column("select name from sqlite_master where type='table' order by name", "name"),
              (QStringList{"DIALOG7TEMP", "DIALOG7TEMP_CONTENTS", "DIALOG7TEMP_MEMBERINFO", "DIALOG7TEMP_PACKET",
                           "INSTRUCTION7", "RECVMSG7", "RECVMSG7_PACKET", "RECVMSG7_RECVINFO", "USERINFO"}));

    // Each call creates its group in the open file and must succeed whether or not the tables
    // exist, since callers make it before using them.
    EXPECT_TRUE(history.CreateDBandTableInSendMSG());
    EXPECT_TRUE(history.CreateDBandTableInSendMSGConfirm());
    EXPECT_TRUE(history.CreateDBandTableInDialog());
    EXPECT_TRUE(history.CreateDBandTableInRecvFile());
    EXPECT_TRUE(history.CreateDBandTableInSendFile());
    EXPECT_TRUE(history.CreateDBandTableInNotify());
    EXPECT_TRUE(history.CreateDBandTableInNotify()); // a second call finds everything in place

    // The nine tables from Logon are included, so the six groups above add fifteen.
    EXPECT_EQ(Column("select count(*) n from sqlite_master where type='table'", "n"), QStringList{"24"});
    // The name pattern leaves out the indexes SQLite makes itself for primary keys, whose names
    // start with sqlite_autoindex.
    EXPECT_EQ(Column("select name from sqlite_master where type='index' and name like 'IDX%' order by name", "name"),
              (QStringList{"IDX_DIALOG7TEMP_CONTENTS_1",
                           "IDX_DIALOG7TEMP_CONTENTS_2",
                           "IDX_DIALOG7TEMP_MEMBERINFO_1",
                           "IDX_DIALOG7TEMP_PACKET_1",
                           "IDX_DIALOG7TEMP_PACKET_2",
                           "IDX_DIALOG7TEMP_PACKET_3",
                           "IDX_DIALOG7_CONTENTS_1",
                           "IDX_DIALOG7_CONTENTS_2",
                           "IDX_DIALOG7_MEMBERINFO_1",
                           "IDX_DIALOG7_PACKET_1",
                           "IDX_DIALOG7_PACKET_2",
                           "IDX_DIALOG7_PACKET_3",
                           "IDX_INSTRUCTION7_1",
                           "IDX_RECVMSG7_1",
                           "IDX_RECVMSG7_PACKET_1",
                           "IDX_RECVMSG7_RECVINFO_1",
                           "IDX_SENDMSG7_1",
                           "IDX_SENDMSG7_CONFIRM_1",
                           "IDX_SENDMSG7_PACKET_1",
                           "IDX_SENDMSG7_RECVINFO_1"}));

    // Column layouts, keys and defaults of tables other operations depend on.
    EXPECT_EQ(Layout("RECVMSG7"),
              (QStringList{"FSenderID TEXT 1  1", "FSessionCode TEXT 1  2", "FUniqueCode TEXT 1  3", "FTitle TEXT 0  0",
                           "FRecvDate TEXT 0 '' 0", "FReserved TEXT 0 '' 0", "FSenderName TEXT 1  0",
                           "FFuncOption TEXT 0 '' 0", "FProtect TEXT 0 '' 0", "FImportant TEXT 0 '' 0",
                           "FUnRead TEXT 0 '' 0", "FRegDate DATETIME 1 CURRENT_TIMESTAMP 0"}));
    // The recipient type is the fifth key column, so one recipient can stand in the same note once
    // per type.
    EXPECT_EQ(Layout("SENDMSG7_RECVINFO"),
              (QStringList{"FSenderID TEXT 1  1", "FSessionCode TEXT 1  2", "FUniqueCode TEXT 1  3",
                           "FRecvID TEXT 1  4", "FRecvName TEXT 1  0", "FRecvType TEXT 1 'R' 5"}));
    // The sender is part of the key, so the same unique code from two senders in a session makes
    // two rows.
    EXPECT_EQ(Layout("DIALOG7_PACKET"),
              (QStringList{"FSessionCode TEXT 1  1", "FSenderID TEXT 1  2", "FUniqueCode TEXT 1  3",
                           "FContentsType TEXT 0 'P' 0", "FPacket TEXT 0  0", "FContents TEXT 0  0"}));
    // The two file-detail tables are keyed differently.
    EXPECT_EQ(Layout("RECVFILE7_INFO"),
              (QStringList{"FSenderID TEXT 1  1", "FRecvID TEXT 1  2", "FSessionCode TEXT 1  3",
                           "FUniqueCode TEXT 1  0", "FFileIndex INTEGER 1 0 4", "FPFileIndex INTEGER 1 0 0",
                           "FFilePath TEXT 0  0", "FFileSize INTEGER 1 0 0", "FFileType TEXT 1 'F' 0"}));
    // Here FUniqueCode is the fourth key column, while in RECVFILE7_INFO it is outside the key and
    // FFileIndex is fourth. Statements for one table cannot simply be reused for the other.
    EXPECT_EQ(Layout("SENDFILE7_INFO").at(3), QStringLiteral("FUniqueCode TEXT 1  4"));
    // The lower-case c is the name as created. SQLite ignores case in column names, but this
    // comparison does not.
    EXPECT_EQ(Layout("SENDFILE7_CONTENTS").at(4), QStringLiteral("Fcontents TEXT 0  0"));
    EXPECT_EQ(Layout("NOTIFY7").size(), 18);
    EXPECT_EQ(Layout("NOTIFY7").at(8), QStringLiteral("FRecvDate TEXT 1  0"));

    // The name is given to the existence check in lower case afterwards, so a drop that missed the
    // table could not hide behind a difference in case.
    EXPECT_TRUE(history.DropTable(QStringLiteral("NOTIFY7")));
    EXPECT_FALSE(history.ExistTable(QStringLiteral("notify7")));
    EXPECT_TRUE(history.DropTable(QStringLiteral("NOTIFY7"))); // missing: nothing to do
    // A name that carries a second statement is refused as a whole, and USERINFO must still be
    // there afterwards.
    EXPECT_FALSE(history.DropTable(QStringLiteral("RECVMSG7; drop table USERINFO")));
    EXPECT_TRUE(history.ExistTable(QStringLiteral("USERINFO")));
}

TEST_F(DmHistoryTest, FilesOfEarlierReleasesGainTheMissingColumnsWithEmptyValues)
{
    // SQLite creates a missing file but not a missing folder, so the folder has to be made before
    // the old file is written.
    ASSERT_TRUE(QDir().mkpath(data.path() + QStringLiteral("/history")));
    {
        platform::SqliteDb old(DataFile(QStringLiteral("DEMO01.db")));
        // The tables are cut down to a few columns and hold one row each in RECVMSG7 and SENDMSG7,
        // because the values given to existing rows are what the upgrade must get right.
        old.exec("create table RECVMSG7 (FSenderID TEXT not null, FSessionCode TEXT not null, FUniqueCode TEXT not "
                 "null, FSenderName TEXT not null, FUnRead TEXT default '', FRegDate DATETIME default "
                 "CURRENT_TIMESTAMP not null);"
                 "create table SENDMSG7 (FSenderID TEXT not null, FSessionCode TEXT not null, FUniqueCode TEXT not "
                 "null, FSenderName TEXT not null);"
                 "create table SENDMSG7_PACKET (FSenderID TEXT not null);"
                 "insert into RECVMSG7 (FSenderID, FSessionCode, FUniqueCode, FSenderName) values ('a','s','u','n');"
                 "insert into SENDMSG7 values ('a','s','u','n');");
    }
    // Logon reaches the received notes through its purge, so RECVMSG7 is upgraded here. SENDMSG7
    // waits for the explicit call that follows.
    history.Logon();
    EXPECT_TRUE(history.CreateDBandTableInSendMSG());
    EXPECT_EQ(Column("select FImportant from RECVMSG7", "FImportant"), QStringList{""});
    // In SQL, joining with null gives null, so the result "|" proves that both added columns hold
    // empty text.
    EXPECT_EQ(Column("select REV_CANCEL||'|'||FImportant v from SENDMSG7", "v"), QStringList{"|"});
    // The old file had no recipient table at all, so adding columns and creating missing tables
    // must work in the same call.
    EXPECT_TRUE(history.ExistTable(QStringLiteral("SENDMSG7_RECVINFO")));
}

TEST_F(DmHistoryTest, BoundTextsCarryTheirZeroByteAndANameUsedTwiceBindsOneValue)
{
    history.Logon();
    // In CP949 this title is the bytes 41 B0 A1, so the text mixes a single-byte and a double-byte
    // character.
    const QByteArray title = Cp949::fromUnicode(QStringLiteral("A가"));
    // Five placeholders take four values: :ID appears twice but counts once, and the values follow
    // the order of first appearance.
    history.ExecSQL("insert into RECVMSG7 (FSenderID, FSessionCode, FUniqueCode, FSenderName, FTitle) values "
                    "(:ID, :S, :U, :ID, :T)",
                    {QByteArray("id"), QByteArray("s1"), QByteArray(), title});
    // length() stops at the first zero character, so the empty code has length 0 although hex()
    // shows its stored 00. The search runs on hex text: the pattern %B0A1% finds the second
    // character inside 41B0A100.
    Rows rows = history.GetTable("select hex(FTitle) h, length(FUniqueCode) l, hex(FUniqueCode) e, FSenderName, "
                                 "FTitle, 7 n from RECVMSG7 where FSenderID = :ID and hex(FTitle) like :P",
                                 {QByteArray("id"), HistoryText::SearchPattern(Cp949::fromUnicode("가"))});
    ASSERT_EQ(rows.RowCount(), 1);
    EXPECT_EQ(rows.FieldAsString("h"), QByteArray("41B0A100"));
    EXPECT_EQ(rows.FieldAsString("l"), QByteArray("0"));
    EXPECT_EQ(rows.FieldAsString("e"), QByteArray("00"));
    // The field is asked for in lower case, so lookup by name must ignore case.
    EXPECT_EQ(rows.FieldAsString("fsendername"), QByteArray("id"));
    EXPECT_EQ(rows.FieldAsString("FTitle"), title); // read back without the zero byte
    EXPECT_EQ(rows.FieldAsString("n"), QByteArray("7"));
    // A key bound without going through the store's convention does not match.
    EXPECT_EQ(history.GetTable("select 1 from RECVMSG7 where FSenderID = 'id'").RowCount(), 0);
}

TEST_F(DmHistoryTest, LogonPurgesReadNotesThatAreNotKeptAndEveryStagingRow)
{
    // This first logon just creates the tables; its purge finds nothing to delete.
    history.Logon();
    // Notes a..d: not kept and read (purged), not kept and unread, kept for good after being
    // marked important, and an ordinary read note.
    const char *notes[][3] = {
        {"a", "0", "'1'"}, {"b", "0", "''"}, {"c", "CURRENT_TIMESTAMP", "'1'"}, {"d", "CURRENT_TIMESTAMP", "'1'"}};
    // FRegDate 0 marks a note as not kept, and FUnRead is '' while the note is unread. Both
    // conditions are needed for the purge: b fails the second, c and d the first.
    for (const auto &note : notes) {
        const QByteArray id(note[0]);
        // Date and read mark are spliced in as SQL text so that CURRENT_TIMESTAMP is evaluated; a
        // bound value would be stored as those letters.
        history.ExecSQL("insert into RECVMSG7 (FSenderID, FSessionCode, FUniqueCode, FSenderName, FRegDate, FUnRead) "
                        "values (:ID, :ID, :ID, :ID, " +
                            QByteArray(note[1]) + ", " + note[2] + ")",
                        {id});
        // Packet and recipient rows share the note's key, so the test can see whether the purge
        // removes them along with the note.
        history.ExecSQL("insert into RECVMSG7_PACKET (FSenderID, FSessionCode, FUniqueCode) values (:ID, :ID, :ID)",
                        {id});
        history.ExecSQL("insert into RECVMSG7_RECVINFO (FSenderID, FSessionCode, FUniqueCode, FRecvID, FRecvName) "
                        "values (:ID, :ID, :ID, 'me', 'me')",
                        {id});
    }
    // Staging rows have no condition that could keep them; a new logon clears whatever an earlier
    // session left.
    history.ExecSQL("insert into DIALOG7TEMP (FSessionCode) values (:S)", {QByteArray("s")});
    history.ExecSQL("insert into DIALOG7TEMP_MEMBERINFO (FSessionCode, FSenderID) values (:S, :S)", {QByteArray("s")});
    history.Logout();

    // The purge belongs to Logon, so the rows have to be in the file before this second logon.
    history.Logon();
    // The same list is expected from all three tables: a leaves no orphaned packet or recipient
    // row, and the others lose nothing.
    const QStringList kept{"b", "c", "d"};
    EXPECT_EQ(Column("select FSenderID from RECVMSG7 order by 1", "FSenderID"), kept);
    EXPECT_EQ(Column("select FSenderID from RECVMSG7_PACKET order by 1", "FSenderID"), kept);
    EXPECT_EQ(Column("select FSenderID from RECVMSG7_RECVINFO order by 1", "FSenderID"), kept);
    // union all keeps duplicate rows, so a leftover in either table makes the row count differ
    // from 0.
    EXPECT_EQ(history.GetTable("select 1 from DIALOG7TEMP union all select 1 from DIALOG7TEMP_MEMBERINFO").RowCount(),
              0);
}

TEST(HistoryTextTest, HexPatternsAndTheCancelMark)
{
    // The helper converts the bytes as given and adds no zero byte: three bytes become six digits.
    // That lets a pattern match in the middle of a stored text.
    EXPECT_EQ(HistoryText::TextToHex(QByteArray("A\xB0\xA1")), QByteArray("41B0A1"));
    EXPECT_EQ(HistoryText::TextToHex(QByteArray()), QByteArray());
    // An empty search word gives a pattern that matches any text.
    EXPECT_EQ(HistoryText::SearchPattern(QByteArray()), QByteArray("%%"));

    // set is the option list after marking and get the mark read from the unmarked input. An
    // existing C entry is changed where it stands, as in "F:0,C:1,U:0"; otherwise C:1 is appended,
    // without a comma if the list was empty.
    const struct
    {
        const char *in, *set, *get;
    } cases[] = {
        {"F:0,V:1,U:0", "F:0,V:1,U:0,C:1", ""},
        {"F:0,V:1,U:0,C:0", "F:0,V:1,U:0,C:1", "0"},
        {"F:0,C:1,U:0", "F:0,C:1,U:0", "1"},
        {"F:0,V:1", "F:0,V:1,C:1", ""}, // short lists are marked too
        {"C:0", "C:1", "0"},
        {"", "C:1", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(HistoryText::SetCancelFuncOption(QString::fromLatin1(c.in)), QString::fromLatin1(c.set)) << c.in;
        // Reads c.in again, not the marked result, so an absent mark gives an empty string and
        // stays distinct from "0".
        EXPECT_EQ(HistoryText::GetCancelFuncOption(QString::fromLatin1(c.in)), QString::fromLatin1(c.get)) << c.in;
    }
}

} // namespace
