// The check of a restored history file against what the history store makes itself: a file the
// store (or an earlier release) wrote passes, anything that would run or change behind the
// store's back is refused by name, and what passes is a file the store saves and lists in.
#include "NoteFixture.h"
#include "history/HistoryBackupFile.h"
#include "history/HistorySchema.h"
#include "platform/SqliteDb.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Builds history files with the store's own schema code, alters them by a list of SQL statements
// and hands them to HistoryBackupFile::Verify. The helpers return such lists, which
// MakeRestoredFile runs in order on a fresh file, so a statement may rely on those before it. The
// first test compares the verdict and the reason for a table of alterations. The second also puts
// the files that pass in place of the live database, then saves, lists and signs in again. The %1
// here is the slot for a clause right after the primary key.
const char *const NewUserInfo = "create table USERINFO ( FUserID TEXT not null, FRegDate DATETIME default "
                                "CURRENT_TIMESTAMP not null, CONSTRAINT PK_USERINFO PRIMARY KEY (FUserID)%1 )";

// The first table of the group made again as statement (the store's own, changed by change),
// with its index: what a restored file may carry in its place.
QStringList RemadeTable(HistorySchema::Group group, const std::function<QString(QString)> &change)
{
    // Takes statements[0] as the create table and statements[1] as its index, so the order in the
    // schema definition matters here. A change whose pattern matches nothing returns the statement
    // as it was, and the case would then test the store's own table.
    const HistorySchema::TableDef &table = HistorySchema::Tables(group)[0];
    // SQLite drops a table's indexes along with the table, so the index has to be made again after
    // the changed create.
    return {QStringLiteral("drop table ") + QLatin1String(table.name), change(QString::fromLatin1(table.statements[0])),
            QString::fromLatin1(table.statements[1])};
}

// The note table so made again.
QStringList NoteTable(const std::function<QString(QString)> &change)
{
    return RemadeTable(HistorySchema::Group::RecvMsg, change);
}

// A history file as the store makes it, with the user's row, changed by sql.
void MakeRestoredFile(const QString &path, const QStringList &sql, const char *encoding = "UTF-8")
{
    // The connection is a local of this function, so it is gone before the caller has the file
    // verified.
    platform::SqliteDb db(path);
    db.exec("PRAGMA synchronous=OFF");
    // SQLite fixes the encoding when the database is first written and ignores a later change, so
    // this has to come before the tables are made.
    db.exec(QByteArray("PRAGMA encoding='") + encoding + "'");
    for (const HistorySchema::Group group : HistorySchema::AllGroups)
        HistorySchema::EnsureGroup(db, group);
    db.exec("insert into USERINFO (FUserID) values ('org.me')");
    // The changes come after the schema and the user's row, so a case that drops USERINFO loses
    // that row as well.
    for (const QString &statement : sql)
        db.exec(statement.toUtf8());
}

// The note table with more after its last constraint.
QStringList NoteTableWith(const QString &more)
{
    return NoteTable([more](QString sql) {
        // The pattern takes the last two closing brackets, one of the last constraint and one of
        // the table, and puts more between them: "FUniqueCode) )" with ",UNIQUE(FSenderID)"
        // becomes "FUniqueCode),UNIQUE(FSenderID))". The text must therefore bring its own leading
        // comma, unless it is to extend the last constraint.
        return sql.replace(QRegularExpression(QStringLiteral("\\)\\s*\\)\\s*$")), QStringLiteral(")") + more + ")");
    });
}

// The note table with its unread column declared as column.
QStringList NoteTableUnread(const QString &column)
{
    return NoteTable([column](QString sql) {
        // The match ends with the default and leaves the comma after it, so column must be a whole
        // definition, name included, without a trailing comma.
        return sql.replace(QRegularExpression(QStringLiteral("FUnRead\\s+TEXT default ''")), column);
    });
}

} // namespace

// Verifies one altered file per case. A refusal has to name the object and what is wrong with it,
// so a file refused for some other reason fails the case too.
TEST(HistoryRestoreCheck, OnlyWhatTheStoreMakesPasses)
{
    struct Case
    {
        const char *What;
        QStringList Sql;
        QString Refused; // empty: the file passes
    };
    const QString userInfo = QString::fromLatin1(NewUserInfo);
    // The accepted cases matter as much as the refused ones: an older layout or another spelling
    // must not lock a user out of a good backup. Several refused ones use comments, tabs or quotes
    // in place of blanks, which a plain text search for "on conflict" or "check (" would miss.
    const Case cases[] = {
        {"the store's own file", {}, {}},
        {"a file of an earlier release",
         {"drop index ORLIN_RECVMSG7_DATE", "alter table RECVMSG7 drop column FImportant"},
         {}},
        {"a trigger that drops every note saved",
         {"create trigger KEEPNONE after insert on RECVMSG7 begin delete from RECVMSG7; end"},
         "trigger KEEPNONE"},
        {"a view", {"create view LATEST as select * from RECVMSG7"}, "view LATEST"},
        {"a table the history does not have", {"create table EXTRA (x)"}, "table EXTRA"},
        {"an index the history does not have", {"create index IDX_EXTRA on RECVMSG7(FTitle)"}, "index IDX_EXTRA"},
        {"a history index made unique",
         {"drop index IDX_RECVMSG7_1", "create unique index IDX_RECVMSG7_1 on RECVMSG7(FSenderID)"},
         "index IDX_RECVMSG7_1"},
        {"a history table that drops conflicting rows unseen",
         {"drop table USERINFO", userInfo.arg(" on conflict ignore")},
         "table USERINFO declares conflict"},
        {"a history table without its key",
         {"drop table USERINFO", "create table USERINFO ( FUserID TEXT not null, FRegDate DATETIME not null )"},
         "table USERINFO has column"},
        {"a history table with a column of its own",
         {"alter table NOTIFY7 add column FExtra TEXT"},
         "table NOTIFY7 has column FEXTRA"},
        // Spelt without the blanks a reader of the text would look for.
        {"a second note of a sender dropped unseen",
         NoteTableWith(QStringLiteral(",UNIQUE(FSenderID)ON/**/CONFLICT/**/IGNORE")), "table RECVMSG7 declares unique"},
        {"each note of a sender deleting the one before",
         NoteTableWith(QStringLiteral(", CONSTRAINT x UNIQUE(FSenderID) ON CONFLICT REPLACE")),
         "table RECVMSG7 declares unique"},
        {"a key that replaces what it meets",
         NoteTable([](QString sql) { return sql.replace("FUniqueCode) )", "FUniqueCode)on\tconflict--\nreplace)"); }),
         "table RECVMSG7 declares conflict"},
        {"a default no insert can compute",
         NoteTableUnread(QStringLiteral("FUnRead TEXT default (abs(-9223372036854775808))")),
         "table RECVMSG7 has column FUNREAD"},
        {"another default", NoteTableUnread(QStringLiteral("FUnRead TEXT default 'N'")),
         "table RECVMSG7 has column FUNREAD"},
        {"a collation", NoteTableUnread(QStringLiteral("FUnRead TEXT default ''COLLATE\"NOCASE\"")),
         "table RECVMSG7 declares collate"},
        {"a check", NoteTableWith(QStringLiteral(",constraint\"c\"check/**/(FTitle<>'')")),
         "table RECVMSG7 declares check"},
        {"a check on a column", NoteTableUnread(QStringLiteral("FUnRead TEXT default ''check(FUnRead='')")),
         "table RECVMSG7 declares check"},
        {"a generated column", NoteTableUnread(QStringLiteral("FUnRead TEXT AS ('')")),
         "table RECVMSG7 has column FUNREAD"},
        {"a column that may hold nothing", NoteTable([](QString sql) {
             // Without "not null" the column accepts null, though its name and type are still
             // those of the store.
             return sql.replace(QRegularExpression(QStringLiteral("FSenderName\\s+TEXT not null")), "FSenderName TEXT");
         }),
         "table RECVMSG7 has column FSENDERNAME"},
        {"a column of another null rule spelt as a type", NoteTable([](QString sql) {
             // A quoted word after the type is read as part of the type name, so SQLite sees a
             // type of two words followed by a plain "null", and the column accepts null. With the
             // quotes stripped the text would look like the store's own "not null".
             return sql.replace(QRegularExpression(QStringLiteral("FSenderName\\s+TEXT not null")),
                                "FSenderName TEXT \"not\" null");
         }),
         "table RECVMSG7 has column FSENDERNAME"},
        // Spelling alone changes nothing SQLite does.
        {"the note table spelt otherwise",
         NoteTable([](QString sql) {
             // Lowering comes first, as the replacements below search for small letters. They then
             // bring in three ways of quoting a name, a comment as the gap between two keywords
             // and a table name in mixed case, none of which changes the table's meaning.
             return sql.toLower()
                 .replace("fsenderid", "\"FSenderID\"")
                 .replace("ftitle", "[FTitle]")
                 .replace("not null", "NOT/* kept */NULL")
                 .replace("create table recvmsg7", "CREATE TABLE `RecvMsg7`");
         }),
         {}},
        {"an earlier release's note table brought up to date",
         NoteTable([](QString sql) {
             // The column is taken out together with its comma and comes back through the appended
             // alter table, which adds it after the other columns. The case thus passes with a
             // different column order and with the keywords of the default in capitals.
             return sql.remove(QRegularExpression(QStringLiteral("FImportant\\s+TEXT default '',")));
         }) << QStringLiteral("ALTER TABLE RECVMSG7 ADD COLUMN FImportant TEXT DEFAULT ''"),
         {}},
    };
    for (const Case &c : cases) {
        // A directory per case, so that the schema is made in an empty file and no alteration
        // carries over to the next case.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("restored.db"));
        MakeRestoredFile(path, c.Sql);
        QString reason;
        const bool ok = HistoryBackupFile::Verify(path, reason);
        // Comparing the two flags catches both a bad file let through and a good one refused.
        EXPECT_EQ(ok, c.Refused.isEmpty()) << c.What << ": " << reason.toStdString();
        // An empty text is contained in any reason, so the check would prove nothing for a file
        // that passes.
        if (!c.Refused.isEmpty())
            EXPECT_TRUE(reason.contains(c.Refused)) << c.What << ": " << reason.toStdString();
    }
}

// What the check passes goes live, and the store then saves and lists notes in it with every
// column it names, at this and every later sign-in; what it could not use is refused.
class RestoredHistory : public NoteFixture
{};

// The cases share one store and run in order: a file that passes replaces the database left by the
// case before, while a refused one leaves it in place.
TEST_F(RestoredHistory, GoesLiveOnlyWhenTheStoreSavesAndListsInIt)
{
    struct Case
    {
        const char *What;
        QStringList Sql;
        const char *Encoding;
        QString Refused; // empty: the file goes live
    };
    // The comma belongs to the match, so that removing the column leaves a valid column list.
    const QRegularExpression senderName(QStringLiteral("FSenderName\\s+TEXT not null,"));
    const auto smallLetters = [](QString sql) {
        // Both replacements run on either table's statement, and the one for the other table finds
        // nothing. The blank at the end holds the match to the whole name. The drop before it
        // still uses capitals, which works because SQLite compares table names without regard to
        // case.
        return sql.replace(QStringLiteral("table RECVMSG7 "), QStringLiteral("table recvmsg7 "))
            .replace(QStringLiteral("table SENDMSG7 "), QStringLiteral("table sendmsg7 "));
    };
    // In the second case FImportant stands in the index text though the column is gone, so a
    // search of that text cannot tell whether the column exists. The UTF-16 file has no SQL
    // changes, which leaves its encoding as the sole ground for refusal.
    const Case cases[] = {
        {"a note table without its sender name", NoteTable([&](QString sql) { return sql.remove(senderName); }),
         "UTF-8", "table RECVMSG7 lacks column FSENDERNAME"},
        {"an earlier release's file whose note index names the missing column in a comment",
         {"alter table RECVMSG7 drop column FImportant", "drop index IDX_RECVMSG7_1",
          "create index IDX_RECVMSG7_1 on RECVMSG7(FSenderID /* FImportant */)"},
         "UTF-8",
         {}},
        {"note tables named in small letters",
         NoteTable(smallLetters) + RemadeTable(HistorySchema::Group::SendMsg, smallLetters),
         "UTF-8",
         {}},
        {"a file in UTF-16", {}, "UTF-16le", "UTF-16le"},
        {"an earlier release's file",
         {"drop index ORLIN_RECVMSG7_DATE", "drop index ORLIN_SENDMSG7_DATE",
          "alter table RECVMSG7 drop column FImportant", "alter table SENDMSG7 drop column REV_CANCEL",
          "alter table SENDMSG7 drop column FImportant"},
         "UTF-8",
         {}},
    };
    TNoteFilter year;
    year.StartDate = QStringLiteral("2024-01-01 00:00:00");
    year.EndDate = QStringLiteral("2024-12-31 23:59:59");
    // Reads the list afresh at each call, giving kind and sender per note, sorted so that the
    // order of the list plays no part.
    const auto listed = [&] {
        QList<TMsgHistory> items;
        EXPECT_TRUE(history.ListInMSGAll(year, items));
        QStringList notes;
        for (const TMsgHistory &item : items)
            notes << QString::fromUtf8(item.Kind + ' ' + item.SenderID);
        notes.sort();
        return notes;
    };
    // The sent note and the received one. As the match is exact, notes left over from the case
    // before would show up as extra entries.
    const QStringList both = {QStringLiteral("1 org.me"), QStringLiteral("2 org.kim")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        const QString copy = data.filePath(QStringLiteral("restored.db"));
        // A copy left by an earlier case would otherwise be opened again, and its altered tables
        // would be taken for a new file's.
        QFile::remove(copy);
        MakeRestoredFile(copy, c.Sql, c.Encoding);
        QString reason;
        const bool ok = HistoryBackupFile::Verify(copy, reason);
        EXPECT_EQ(ok, c.Refused.isEmpty()) << reason.toStdString();
        if (!ok) {
            EXPECT_TRUE(reason.contains(c.Refused)) << reason.toStdString();
            // A refused file must not reach ReplaceDatabase.
            continue;
        }
        // A failure here ends the whole test, since the saves below would go into the wrong
        // database.
        ASSERT_TRUE(history.ReplaceDatabase(copy, reason)) << reason.toStdString();
        EXPECT_TRUE(Receive(Note{}));
        EXPECT_TRUE(Send(Note{.sender = "org.me"}));
        EXPECT_EQ(listed(), both);
        // Signing out and in again shows that the notes are in the file itself and that the next
        // sign-in still reads it.
        history.Logout();
        history.Logon();
        EXPECT_EQ(listed(), both);
    }
}
