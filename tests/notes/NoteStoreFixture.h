/*
 * Gives each test a temporary folder, removed together with the fixture, and derives the paths of
 * a user's notes from it. WriteOldStore fills a database through the SQLite wrapper and not
 * through TDm_History, so a test can open it with the store afterwards and see how old data is
 * taken over. Everything lies below dir, so tests do not see each other's notes.
 */
#pragma once
// A notes data folder of its own, and rows and files written the way older builds wrote them.

#include "core/Cp949.h"
#include "notes/NoteFiles.h"
#include "notes/NoteStore.h"
#include "platform/SqliteDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Has no PendingRichText, PendingFileDigest or Revision column; a test counts on their absence
// before the store opens such a table.
inline constexpr char OldNoteTable[] =
    "create table NOTEDATA (UID varchar(30) not null, Code varchar(20) not null, FontName varchar(100), "
    "FontSize integer, FontColor integer, ColorIndex integer, StayOnTop integer, IsFold integer, IsHide integer, "
    "FormLeft integer, FormTop integer, FormRight integer, FormBottom integer, LastModifyDate varchar(30), "
    "Title varchar(500), Contents varchar(1000), IsAlarm integer, AlarmTime varchar(30), IsAlarmOK integer, "
    "RegDate date default CURRENT_TIMESTAMP, constraint PK_NOTEDATA primary key (UID, Code))";

class NoteStoreFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The result of ForUser is dereferenced unchecked, so id has to be one that it accepts.
    memvo::TNotePaths Paths(const QString &id) const
    {
        return *memvo::TNotePaths::ForUser(dir.path() + QStringLiteral("/Tavin Messenger/"), id);
    }

    // A database as an older build left it: no version mark, texts in code page 949.
    static void WriteOldStore(const QString &path, const QString &uid, const QString &code, const QString &title,
                              const QByteArray &formRight = "640")
    {
        platform::SqliteDb db(path);
        db.exec(OldNoteTable);
        platform::SqliteStatement insert =
            db.prepare("insert into NOTEDATA (UID, Code, FontName, FontSize, FormLeft, FormTop, FormRight, FormBottom, "
                       "LastModifyDate, Title, Contents, StayOnTop) values (?1, ?2, ?3, 11, 10, 20, ?4, 480, "
                       "'2012-07-01 09:05:00', ?5, ?6, 0)");
        insert.bindText(1, Cp949::fromUnicode(uid));
        insert.bindText(2, code.toLatin1());
        insert.bindText(3, Cp949::fromUnicode(QString::fromUtf8("굴림")));
        // Bound as text: SQLite's integer affinity stores "640" as a number but keeps a value that
        // is no number as it is.
        insert.bindText(4, formRight);
        insert.bindText(5, Cp949::fromUnicode(title));
        insert.bindText(6, Cp949::fromUnicode(QString::fromUtf8("내용")));
        insert.run();
    }

    QTemporaryDir dir;
};
