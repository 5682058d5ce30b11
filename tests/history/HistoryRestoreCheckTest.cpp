// The check of a restored history file against what the history store makes itself: a file the
// store (or an earlier release) wrote passes, anything that would run or change behind the
// store's back is refused by name.
#include "history/HistoryBackupFile.h"
#include "history/HistorySchema.h"
#include "platform/SqliteDb.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const char *const NewUserInfo = "create table USERINFO ( FUserID TEXT not null, FRegDate DATETIME default "
                                "CURRENT_TIMESTAMP not null, CONSTRAINT PK_USERINFO PRIMARY KEY (FUserID)%1 )";

} // namespace

TEST(HistoryRestoreCheck, OnlyWhatTheStoreMakesPasses)
{
    struct Case
    {
        const char *What;
        QStringList Sql;
        QString Refused; // empty: the file passes
    };
    const QString userInfo = QString::fromLatin1(NewUserInfo);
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
         "table USERINFO has column FUSERID unlike"},
        {"a history table with a column of its own",
         {"alter table NOTIFY7 add column FExtra TEXT"},
         "table NOTIFY7 has column FEXTRA"},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("restored.db"));
        {
            platform::SqliteDb db(path);
            db.exec("PRAGMA synchronous=OFF");
            for (const HistorySchema::Group group : HistorySchema::AllGroups)
                HistorySchema::EnsureGroup(db, group);
            db.exec("insert into USERINFO (FUserID) values ('org.me')");
            for (const QString &sql : c.Sql)
                db.exec(sql.toUtf8());
        }
        QString reason;
        const bool ok = HistoryBackupFile::Verify(path, reason);
        EXPECT_EQ(ok, c.Refused.isEmpty()) << c.What << ": " << reason.toStdString();
        if (!c.Refused.isEmpty())
            EXPECT_TRUE(reason.contains(c.Refused)) << c.What << ": " << reason.toStdString();
    }
}
