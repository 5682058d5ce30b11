// One note saved by two programs on one store (the Memvo of two desktop sessions of the user),
// the second standing here as another connection: a text save writes only over the save it was
// based on, under a write lock that the other program's save cannot get between; a window without
// edits of its own takes the other save's text, and one whose edits meet it keeps them as a new
// note and tells.
#include "NoteWindowFixture.h"
#include "PlainTextRtf.h"
#include "fakes/FileSizeLimit.h"

#include <QElapsedTimer>
#include <future>

using namespace memvo;

namespace {

const QString Code = QStringLiteral("20260102030405000ABC");

class SavedElsewhere : public NoteWindowFixture
{
protected:
    void SetUp() override
    {
        NoteWindowFixture::SetUp();
        ASSERT_TRUE(other.OpenDatabase(context.Paths->Database));
    }

    // A text save of the note as a program saves it: its file under the store's lock, then its row.
    int SaveText(TDm_History &by, TNoteInfo &info, const QString &text, bool *fileWritten = nullptr)
    {
        info.Contents = text;
        info.RichText = RtfOf(text);
        return by.SaveText(context.UserId, Code, info, [&](TNoteInfo &written) {
            if (fileWritten)
                *fileWritten = true;
            WriteNoteFile(context.Paths->NoteFile(Code), written.RichText, context.UserId);
        });
    }
    // The text the note's file holds.
    QString FileText()
    {
        TRichEdit reader;
        reader.SetRtf(ReadNoteFile(context.Paths->NoteFile(Code), context.UserId));
        return reader.PlainText();
    }
    // The note stored with text, as the other program reads it.
    TNoteInfo Stored(const QString &text)
    {
        TNoteInfo info = StoredNote(Code);
        EXPECT_EQ(SaveText(other, info, text), TDm_History::Inserted);
        return info;
    }

    TDm_History other;
};

} // namespace

TEST_F(SavedElsewhere, ATextSaveWritesOnlyOverTheSaveItWasBasedOn)
{
    TNoteInfo seen = Stored(QStringLiteral("first"));
    EXPECT_EQ(seen.Revision, 1);
    EXPECT_FALSE(other.ChangedElsewhere()); // its own save
    TNoteInfo mine;
    ASSERT_TRUE(store.LoadNote(context.UserId, Code, mine));
    EXPECT_TRUE(store.ChangedElsewhere());
    EXPECT_FALSE(store.ChangedElsewhere());

    ASSERT_EQ(SaveText(other, seen, QStringLiteral("second, elsewhere")), TDm_History::Updated);
    EXPECT_EQ(seen.Revision, 2);
    EXPECT_TRUE(store.ChangedElsewhere());
    bool fileWritten = false;
    EXPECT_EQ(SaveText(store, mine, QStringLiteral("first and mine"), &fileWritten), TDm_History::Outdated);
    EXPECT_FALSE(fileWritten);
    EXPECT_EQ(mine.Revision, 1);
    TNoteInfo row;
    ASSERT_TRUE(RowOf(Code, row));
    EXPECT_EQ(row.Contents, QStringLiteral("second, elsewhere"));
    EXPECT_EQ(FileText(), QStringLiteral("second, elsewhere"));

    // Based on what is stored now, it is written.
    ASSERT_TRUE(RowOf(Code, mine));
    EXPECT_EQ(SaveText(store, mine, QStringLiteral("second, and mine"), &fileWritten), TDm_History::Updated);
    EXPECT_TRUE(fileWritten);
    EXPECT_EQ(mine.Revision, 3);
    // A save that copies a note in (the move of an older store) counts too.
    ASSERT_EQ(store.SaveNote(context.UserId, Code, false, row), TDm_History::Updated);
    ASSERT_TRUE(RowOf(Code, row));
    EXPECT_EQ(row.Revision, 4);
    EXPECT_EQ(SaveText(store, mine, QStringLiteral("third"), &fileWritten), TDm_History::Outdated);
}

TEST_F(SavedElsewhere, TwoProgramsSavingAtOnceCannotBothWin)
{
    TNoteInfo seen = Stored(QStringLiteral("first"));
    TNoteInfo mine = seen;
    int meanwhile = -99;
    // While the other program writes its file, this one's save of the same base comes in.
    const int result = other.SaveText(context.UserId, Code, seen, [&](TNoteInfo &written) {
        meanwhile = std::async(std::launch::async, [&] {
                        TDm_History racing;
                        racing.OpenDatabase(context.Paths->Database);
                        return SaveText(racing, mine, QStringLiteral("first and mine"));
                    }).get();
        WriteNoteFile(context.Paths->NoteFile(Code), RtfOf(QStringLiteral("first and its")), context.UserId);
        written.Contents = QStringLiteral("first and its");
    });
    EXPECT_EQ(result, TDm_History::Updated);
    EXPECT_EQ(meanwhile, TDm_History::Failed); // it waited for the lock, and gave up
    EXPECT_EQ(SaveText(store, mine, QStringLiteral("first and mine")), TDm_History::Outdated);
    TNoteInfo row;
    ASSERT_TRUE(RowOf(Code, row));
    EXPECT_EQ(row.Contents, QStringLiteral("first and its"));
    EXPECT_EQ(FileText(), QStringLiteral("first and its"));
}

TEST_F(SavedElsewhere, AWindowTakesTheOtherSaveOrKeepsItsOwnEditsBesideIt)
{
    const struct
    {
        const char *name;
        bool typedBefore; // typed here before the other save; the save comes after it
    } cases[] = {{"no edits of its own", false}, {"its edits meet the other save", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        store.DeleteAllNotes(context.UserId);
        notices.clear();
        TNoteInfo seen = Stored(QString::fromUtf8("처음"));
        TFrm_NewNote *note = Open(false, Code);
        if (c.typedBefore) {
            note->Editor()->moveCursor(QTextCursor::End);
            note->Editor()->insertPlainText(QString::fromUtf8(" 배"));
        }
        seen.Title = QStringLiteral("renamed elsewhere");
        ASSERT_EQ(SaveText(other, seen, QString::fromUtf8("처음 사과")), TDm_History::Updated);
        TFrm_NewNote::TakeNewerSaves();
        const QString expected = c.typedBefore ? QString::fromUtf8("처음 배") : QString::fromUtf8("처음 사과");
        EXPECT_EQ(note->Editor()->PlainText(), expected);
        if (!c.typedBefore) {
            EXPECT_EQ(note->NoteInfo().Title, QStringLiteral("renamed elsewhere"));
            note->Editor()->moveCursor(QTextCursor::End);
            note->Editor()->insertPlainText(QString::fromUtf8(" 배"));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !note->HasUnsavedEdits(); }));

        TNoteInfo row;
        ASSERT_TRUE(RowOf(Code, row));
        QStringList others;
        for (const TNoteListItem &item : store.LoadList(context.UserId))
            if (item.Code != Code)
                others << item.Contents;
        if (c.typedBefore) {
            // The other save stands; this window's text is a note of its own, and the person knows.
            EXPECT_EQ(row.Contents, QString::fromUtf8("처음 사과"));
            EXPECT_EQ(note->Editor()->PlainText(), QString::fromUtf8("처음 사과"));
            EXPECT_EQ(others, QStringList{QString::fromUtf8("처음 배")});
            ASSERT_EQ(notices.size(), 1);
            EXPECT_TRUE(notices[0].contains(QString::fromUtf8("다른 곳"))) << notices[0].toStdString();
            EXPECT_EQ(TFrm_NewNote::NoteWindows().size(), 2);
        } else {
            EXPECT_EQ(row.Contents, QString::fromUtf8("처음 사과 배"));
            EXPECT_TRUE(others.isEmpty());
            EXPECT_TRUE(notices.isEmpty());
        }
        EXPECT_EQ(FileText(), row.Contents);
    }
}

TEST_F(SavedElsewhere, ATextKeptBesideANewerSaveOnAFullDiskIsNotToldAsSaved)
{
    TNoteInfo seen = Stored(QString::fromUtf8("처음"));
    TFrm_NewNote *note = Open(false, Code);
    note->Editor()->moveCursor(QTextCursor::End);
    note->Editor()->insertPlainText(QString::fromUtf8(" 배"));
    ASSERT_EQ(SaveText(other, seen, QString::fromUtf8("처음 사과")), TDm_History::Updated);
    {
        // No file of this process may grow: neither the new note's file nor the store's journal.
        const ScopedFileSizeLimit fullDisk(64);
        ASSERT_TRUE(fullDisk.isActive());
        note->FlushPendingSaves();
    }
    // The refused saves left the store's write lock: the other program saves at once.
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(SaveText(other, seen, QString::fromUtf8("처음 사과 감")), TDm_History::Updated);
    EXPECT_LT(waited.elapsed(), 1000);
    ASSERT_EQ(TFrm_NewNote::NoteWindows().size(), 2);
    TFrm_NewNote *copy = TFrm_NewNote::NoteWindows().last();
    EXPECT_EQ(copy->Editor()->PlainText(), QString::fromUtf8("처음 배"));
    EXPECT_TRUE(copy->TextUnsaved());
    EXPECT_EQ(note->Editor()->PlainText(), QString::fromUtf8("처음 사과"));
    const QStringList beside = notices.filter(QString::fromUtf8("다른 곳"));
    ASSERT_EQ(beside.size(), 1) << notices.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(beside[0].contains(QString::fromUtf8("저장했으며"))) << beside[0].toStdString();
    EXPECT_TRUE(beside[0].contains(QString::fromUtf8("저장하지 못했"))) << beside[0].toStdString();

    // With room again the new note's retry stores it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !copy->TextUnsaved(); }));
    QStringList contents;
    for (const TNoteListItem &item : other.LoadList(context.UserId))
        contents << item.Contents;
    contents.sort();
    EXPECT_EQ(contents, (QStringList{QString::fromUtf8("처음 배"), QString::fromUtf8("처음 사과 감")}));
}
