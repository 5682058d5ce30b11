// The notes table: what each kind of save writes, the defaults of empty columns, the kept part of
// the text, users kept apart, stores of older builds, note files and the move of the short-id store.
#include "NoteStoreFixture.h"
#include "core/RichEdit.h"
#include "notes/CommonClassLite.h"

#include <QFileInfo>

using namespace memvo;

namespace {

const QString Code1 = QStringLiteral("20261214030000000ABC");
const QString Code2 = QStringLiteral("20261214030000001XYZ");

// The size 12 and the rectangle differ from the load defaults, 9 and 0, 0, 200, 200, so finding
// them after a load shows that they came from the row. The line break in Contents is there for the
// list, which has to show the text on one line.
TNoteInfo SampleNote()
{
    TNoteInfo info;
    info.Font = QFont(QString::fromUtf8("굴림"), 12);
    info.FontColor = 0x00112233;
    info.ColorIndex = 4;
    info.StayOnTop = true;
    info.FormRect = {10, 20, 310, 270};
    // Whole seconds, so that the loaded date can be compared for equality.
    info.LastModifyDate = QDateTime(QDate(2026, 12, 14), QTime(3, 0, 0));
    info.Title = QString::fromUtf8("회의 메모");
    info.Contents = QString::fromUtf8("첫 줄\r\n둘째 줄");
    return info;
}

class NoteStore : public NoteStoreFixture
{
protected:
    // The folders have to exist before the database is opened inside them. A store that does not
    // open ends the test here, before its body runs.
    void SetUp() override
    {
        NoteStoreFixture::SetUp();
        paths = Paths(QStringLiteral("org.kim"));
        paths.ForceFolders();
        ASSERT_TRUE(store.OpenDatabase(paths.Database));
    }
    TNotePaths paths;
    // Destroyed before the base class's dir, so the store goes first and the folder under it
    // afterwards.
    TDm_History store;
};

} // namespace

TEST_F(NoteStore, SavesWriteOnlyWhatTheirKindAllows)
{
    TNoteInfo info = SampleNote();
    // The steps share one row and their order matters: the state save must leave no row behind, or
    // the full save after it would update instead of insert.
    struct Step
    {
        const char *what;
        bool stateOnly;
        int result;
    } steps[] = {
        {"a state save without a row writes nothing", true, TDm_History::NothingWritten},
        {"the first full save inserts", false, TDm_History::Inserted},
        {"a later full save updates", false, TDm_History::Updated},
        {"a state save of a stored note updates", true, TDm_History::Updated},
    };
    for (const Step &step : steps)
        EXPECT_EQ(store.SaveNote("org.kim", Code1, step.stateOnly, info), step.result) << step.what;

    // A state save leaves title, text and date alone.
    TNoteInfo changed = info;
    // The title is changed along with the state on purpose: the save below is handed "other" and
    // still has to leave the stored title as it was.
    changed.Title = "other";
    changed.FormRect = {1, 2, 3, 4};
    changed.IsFold = true;
    EXPECT_EQ(store.SaveNote("org.kim", Code1, true, changed), TDm_History::Updated);
    TNoteInfo read;
    ASSERT_TRUE(store.LoadNote("org.kim", Code1, read));
    EXPECT_EQ(read.Title, info.Title);
    EXPECT_EQ(read.FormRect, (TNoteRect{1, 2, 3, 4}));
    EXPECT_TRUE(read.IsFold);
    EXPECT_EQ(read.Font.family(), QString::fromUtf8("굴림"));
    EXPECT_EQ(read.Font.pointSize(), 12);
    EXPECT_EQ(read.FontColor, 0x00112233u);
    EXPECT_EQ(read.ColorIndex, 4);
    EXPECT_EQ(read.LastModifyDate, info.LastModifyDate);
    EXPECT_EQ(read.Contents, info.Contents);
    // The user is right but nothing was saved under this code, so the load has to report failure.
    EXPECT_FALSE(store.LoadNote("org.kim", Code2, read));
}

TEST_F(NoteStore, EmptyColumnsLoadWithTheirDefaults)
{
    platform::SqliteDb db(paths.Database);
    // Written past the store to get values into the row that do not fit their columns. SQLite
    // keeps 'big' and '' as text even in integer columns, and the columns not named here, such as
    // FormLeft, StayOnTop and IsFold, are NULL.
    db.exec("insert into NOTEDATA (UID, Code, FontSize, FormRight, FormBottom, LastModifyDate, AlarmTime) values "
            "('org.kim', '20261214030000000ABC', 'big', '', NULL, 'yesterday', '2026-99-99 99:99:99')");
    TNoteInfo read;
    // Set beforehand so that the load has to overwrite it; a load that skipped the NULL column
    // would leave it true.
    read.IsFold = true;
    ASSERT_TRUE(store.LoadNote("org.kim", Code1, read));
    EXPECT_EQ(read.Font.pointSize(), 9);
    EXPECT_EQ(read.FormRect, (TNoteRect{0, 0, 200, 200}));
    EXPECT_TRUE(read.StayOnTop);
    EXPECT_FALSE(read.IsFold);
    EXPECT_EQ(read.FontColor, 0u);
    // Dates that are no dates read as 0; the note is still there.
    EXPECT_FALSE(read.LastModifyDate.isValid());
    EXPECT_FALSE(read.AlarmTime.isValid());
    // An unreadable date must not drop the note from the list either.
    EXPECT_EQ(store.LoadList("org.kim").size(), 1);
}

TEST_F(NoteStore, ContentsKeepsFiveHundredCodePageBytesWithoutBreakingACharacter)
{
    TNoteInfo info = SampleNote();
    // After 499 single bytes the two-byte "한" takes bytes 500 and 501, so a plain cut at 500 would
    // split it. The character that crosses the limit is kept whole, which lets the stored text run
    // one byte over.
    const QString text = QString(499, QLatin1Char('a')) + QString::fromUtf8("한글");
    info.Contents = text;
    store.SaveNote("org.kim", Code1, false, info);
    TNoteInfo read;
    ASSERT_TRUE(store.LoadNote("org.kim", Code1, read));
    EXPECT_EQ(read.Contents, text.left(500)); // 501 bytes: "한" whole, "글" beyond
    EXPECT_EQ(Cp949::fromUnicode(read.Contents).size(), 501);
}

TEST_F(NoteStore, UsersShareTheRootButNotTheirNotes)
{
    const TNotePaths lee = Paths(QStringLiteral("org.lee"));
    lee.ForceFolders();
    TDm_History leeStore;
    ASSERT_TRUE(leeStore.OpenDatabase(lee.Database));
    EXPECT_NE(lee.Database, paths.Database);
    EXPECT_NE(lee.NoteFile(Code1), paths.NoteFile(Code1));
    // Only the root is common to both users; the database and the note files have paths of their
    // own below it.
    EXPECT_EQ(lee.NoteRoot, paths.NoteRoot);

    store.SaveNote("org.kim", Code1, false, SampleNote());
    ASSERT_TRUE(WriteNoteFile(paths.NoteFile(Code1), "{\\rtf1 kim}", paths.UserId));
    TNoteInfo read;
    EXPECT_FALSE(leeStore.LoadNote("org.lee", Code1, read));
    EXPECT_TRUE(leeStore.LoadList("org.lee").isEmpty());
    EXPECT_FALSE(QFile::exists(lee.NoteFile(Code1)));
    // Even handed the file, the other key does not read it.
    EXPECT_TRUE(ReadNoteFile(paths.NoteFile(Code1), lee.UserId).isEmpty());
    // Deleting all of one user's rows leaves the other's.
    leeStore.DeleteAllNotes("org.kim");
    // The delete named org.kim but went to lee's database, so the row in kim's own database has to
    // be there still.
    EXPECT_TRUE(store.LoadNote("org.kim", Code1, read));
    // Private folders and files.
    EXPECT_EQ(QFileInfo(paths.UserFolder).permissions() & 0x0077, 0);
    // In Qt's permission bits 0x0070 is the group and 0x0007 everybody else, so the mask leaves
    // out the owner and must come to zero.
    EXPECT_EQ(QFile::permissions(paths.NoteFile(Code1)) & 0x0077, 0);
    EXPECT_EQ(QFile::permissions(paths.Database) & 0x0077, 0);
}

TEST_F(NoteStore, ListNewestFirstWithOneLineContents)
{
    TNoteInfo info = SampleNote();
    store.SaveNote("org.kim", Code1, false, info);
    // Both notes carry the same LastModifyDate, and two saves in a row can fall within the same
    // second. Setting the first row's RegDate back makes the expected order certain.
    platform::SqliteDb(paths.Database).exec("update NOTEDATA set RegDate='2020-01-01 00:00:00'");
    info.Title = "second";
    store.SaveNote("org.kim", Code2, false, info);
    const QList<TNoteListItem> items = store.LoadList("org.kim");
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].Code, Code2);
    EXPECT_EQ(items[1].Title, QString::fromUtf8("회의 메모"));
    // The CR LF between the two lines turns into one blank, not two.
    EXPECT_EQ(items[1].Contents, QString::fromUtf8("첫 줄 둘째 줄"));
    // The list shows the date without its seconds.
    EXPECT_EQ(items[1].LastModifyDate, "2026-12-14 03:00");
    store.DeleteNote("org.kim", Code2);
    EXPECT_EQ(store.LoadList("org.kim").size(), 1);
}

TEST_F(NoteStore, AnOlderStoreIsReadAsCodePageTextAndMarkedOnce)
{
    // The store lets go of the file before it is removed, so that the next opening meets the old
    // database and not the one SetUp made.
    store.CloseDatabase();
    QFile::remove(paths.Database);
    // The version mark is not set, so SQLite reports user_version as 0, and the texts are code
    // page 949 bytes.
    WriteOldStore(paths.Database, "org.kim", Code1, QString::fromUtf8("옛 메모"));
    ASSERT_TRUE(store.OpenDatabase(paths.Database));
    TNoteInfo read;
    ASSERT_TRUE(store.LoadNote("org.kim", Code1, read));
    EXPECT_EQ(read.Title, QString::fromUtf8("옛 메모"));
    EXPECT_EQ(read.Font.family(), QString::fromUtf8("굴림"));
    // A second opening does not convert the (now UTF-8) texts again.
    store.CloseDatabase();
    // Taking UTF-8 bytes for code page 949 would garble the Korean title, so the check below fails
    // if the conversion runs twice.
    ASSERT_TRUE(store.OpenDatabase(paths.Database));
    ASSERT_TRUE(store.LoadNote("org.kim", Code1, read));
    EXPECT_EQ(read.Title, QString::fromUtf8("옛 메모"));
}

TEST_F(NoteStore, AStoreOfTheReleaseBeforeGetsTheAddedColumnsInPlace)
{
    store.CloseDatabase();
    QFile::remove(paths.Database);
    {
        platform::SqliteDb db(paths.Database);
        db.exec(OldNoteTable);
        // Unlike the store WriteOldStore leaves, this one carries a version mark but still has the
        // old columns, so the mark alone must not make the opening pass over them.
        db.exec("pragma user_version = 1");
        db.exec("insert into NOTEDATA (UID, Code, Title, Contents) values ('org.kim', '" + Code1.toLatin1() +
                "', 'kept', 'text')");
    }
    // Looks through a read-only connection of its own, so the check cannot add the columns itself.
    // The -1 tells a query without a result from a table without the columns.
    const auto addedColumns = [&] {
        platform::SqliteDb db(paths.Database, platform::SqliteDb::OpenMode::ReadOnly);
        platform::SqliteStatement q = db.prepare("select count(*) from pragma_table_info('NOTEDATA') where name in "
                                                 "('PendingRichText', 'PendingFileDigest', 'Revision')");
        return q.step() ? q.columnInt(0) : -1;
    };
    ASSERT_EQ(addedColumns(), 0);
    for (int opening = 0; opening < 2; ++opening) { // the second finds them there
        ASSERT_TRUE(store.OpenDatabase(paths.Database));
        EXPECT_EQ(addedColumns(), 3);
        // Closed in each round so that the next OpenDatabase goes through the whole opening again.
        store.CloseDatabase();
    }
    ASSERT_TRUE(store.OpenDatabase(paths.Database));
    TNoteInfo read;
    ASSERT_TRUE(store.LoadNote("org.kim", Code1, read));
    EXPECT_EQ(read.Title, "kept");
    EXPECT_TRUE(read.PendingRichText.isEmpty());
    // Its rows count no saves yet: a window's save over one is counted from there.
    EXPECT_EQ(read.Revision, 0);
    // SaveText raises the revision in the note it is handed, here from 0 to 1. The copy takes that
    // change, while read stays at 0 and SaveNote below still updates the row with it.
    TNoteInfo counted = read;
    ASSERT_EQ(store.SaveText("org.kim", Code1, counted, {}), TDm_History::Updated);
    EXPECT_EQ(counted.Revision, 1);
    // The whole text rides with the row while the file cannot take it, and goes with the next full save.
    read.PendingRichText = "{\\rtf1 " + QByteArray(2000, 'x') + "}";
    // This test writes no note file, so this is the digest of a missing file; it too has to come
    // back from the row unchanged.
    read.PendingFileDigest = NoteFileDigest(paths.NoteFile(Code1));
    ASSERT_EQ(store.SaveNote("org.kim", Code1, false, read), TDm_History::Updated);
    TNoteInfo again;
    ASSERT_TRUE(store.LoadNote("org.kim", Code1, again));
    EXPECT_EQ(again.PendingRichText, read.PendingRichText);
    EXPECT_EQ(again.PendingFileDigest, read.PendingFileDigest);
    // A full save with an empty PendingRichText has to clear the column, not keep what the save
    // before it stored.
    again.PendingRichText.clear();
    ASSERT_EQ(store.SaveNote("org.kim", Code1, false, again), TDm_History::Updated);
    ASSERT_TRUE(store.LoadNote("org.kim", Code1, again));
    EXPECT_TRUE(again.PendingRichText.isEmpty());
}

TEST_F(NoteStore, NoteFileOfAFixedRtfMatchesTheFixture)
{
    // Blanks and line ends follow the closing brace so that the trimming has something to take
    // off.
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg949\\deff0{\\fonttbl{\\f0\\fnil\\fcharset129 \\'b1\\'bc\\'b8\\'b2;}}"
                           "\\viewkind4\\uc1\\pard\\lang1042\\f0\\fs18 \\'c8\\'b8\\'c0\\'c7 memo\\par\r\n}\r\n \r\n";
    // ORLIN_SOURCE_DIR has to name the source tree; without it the fixture is not found and the
    // test stops at the next line.
    QFile fixture(QString::fromLocal8Bit(qgetenv("ORLIN_SOURCE_DIR")) + "/tests/notes/fixtures/org.kim.npd");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray expected = fixture.readAll();
    // Compared with bytes kept on disk, not only decoded again: a change made to the encoder and
    // decoder alike would pass a round trip but fail here. It also requires the same text and id
    // to give the same bytes each time.
    const QByteArray written = EncodeNoteFile(rtf, "org.kim");
    EXPECT_EQ(written, expected) << written.toStdString();
    // One Base64 line ended by CR LF; reading takes trailing blanks and line ends off.
    EXPECT_TRUE(expected.endsWith("\r\n"));
    EXPECT_EQ(expected.count('\n'), 1);
    EXPECT_EQ(DecodeNoteFile(expected, "org.kim"), TrimRichText(rtf));
    EXPECT_TRUE(TrimRichText(rtf).endsWith('}'));
    // A file broken into lines still reads.
    QByteArray wrapped = expected;
    // Position 16 lies inside the Base64 text, so the decoder has to pass over line ends in the
    // middle and not only at the end.
    wrapped.insert(16, "\r\n");
    EXPECT_EQ(DecodeNoteFile(wrapped, "org.kim"), TrimRichText(rtf));
}

TEST_F(NoteStore, TheShortIdStoreMovesOnce)
{
    // The older store goes by the part after the dot in capitals: org.kim has the folder KIM and
    // the database KIM.db.
    const QString oldFolder = paths.NoteRoot + "/KIM";
    ASSERT_TRUE(QDir().mkpath(oldFolder + "_BACKUP")); // left over by an interrupted start
    // Written under the short id. The move has to write the note anew under the full id, since it
    // is read below with "org.kim".
    ASSERT_TRUE(WriteNoteFile(oldFolder + "_BACKUP/" + Code1 + ".npd",
                              "{\\rtf1\\ansi\\ansicpg949{\\fonttbl{\\f0\\fcharset129 Gulim;}}\\f0 old note\\par}",
                              "kim"));
    // One unreadable file among the old ones: it must not keep the readable note from moving, and
    // no file may appear for it in the new folder.
    QFile broken(oldFolder + "_BACKUP/" + Code2 + ".npd");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a note\r\n");
    broken.close();
    // The rows, too, are kept under the short id, and in code page 949, so the move has to change
    // both the user and the encoding.
    WriteOldStore(paths.NoteRoot + "/KIM.db_BACKUP", "kim", Code1, QString::fromUtf8("옛 메모"));

    MoveOlderStore(paths, store);

    // The _BACKUP names stand for a move that was begun, the _BACKUP2 names for one that is
    // finished. An interrupted move is taken up from the first and ends with the second.
    EXPECT_TRUE(QFileInfo(oldFolder + "_BACKUP2").isDir());
    EXPECT_FALSE(QFileInfo::exists(oldFolder));
    EXPECT_TRUE(QFileInfo(paths.NoteRoot + "/KIM.db_BACKUP2").isFile());
    TRichEdit editor;
    editor.SetRtf(ReadNoteFile(paths.NoteFile(Code1), "org.kim"));
    EXPECT_EQ(editor.PlainText(), "old note");
    EXPECT_FALSE(QFile::exists(paths.NoteFile(Code2)));
    TNoteInfo read;
    ASSERT_TRUE(store.LoadNote("org.kim", Code1, read));
    EXPECT_EQ(read.Title, QString::fromUtf8("옛 메모"));
    // The rectangle that WriteOldStore puts in the row, with its default right edge of 640.
    EXPECT_EQ(read.FormRect, (TNoteRect{10, 20, 640, 480}));

    // A second start finds nothing to move and changes nothing.
    store.SaveNote("org.kim", Code1, false, SampleNote());
    // The row has a new title by now, and the finished backups are still there; neither may be
    // touched by this call.
    MoveOlderStore(paths, store);
    ASSERT_TRUE(store.LoadNote("org.kim", Code1, read));
    EXPECT_EQ(read.Title, QString::fromUtf8("회의 메모"));
    EXPECT_TRUE(QFileInfo(oldFolder + "_BACKUP2").isDir());
}

// "kim" has no dot and "kim." has nothing after it, so neither yields a short id. The folder
// KIM_BACKUP is the bait: if the whole id were taken for a short one, the move would rename it.
TEST_F(NoteStore, IdsWithoutAShortPartMoveNothing)
{
    for (const char *id : {"kim", "kim."}) {
        const auto p = Paths(QString::fromLatin1(id));
        p.ForceFolders();
        QDir().mkpath(p.NoteRoot + "/KIM_BACKUP");
        MoveOlderStore(p, store);
        EXPECT_TRUE(QFileInfo(p.NoteRoot + "/KIM_BACKUP").isDir()) << id;
    }
}

// ShortDateOf is static, so this needs neither a folder nor a database. Among the texts are a day
// and an hour that do not exist, other separators, and one with a wrong last character only; as
// the seconds are not shown, a quick path that checked just the part it shows would miss that one.
TEST(NoteStoreList, TheListsDatesReadAsTheGeneralDateReadingDoes)
{
    // The list's quick path for the stored form must agree with the general reading everywhere.
    for (const char *stored :
         {"2026-01-02 03:04:05", "2012-07-01 09:05:00", "2026-02-30 10:00:00", "2026-01-02 24:00:00",
          "2026/01/02 03:04:05", "2026-01-02T03:04:05", "", "garbage", "2026-01-02 03:04:0x"}) {
        const QString text = QString::fromLatin1(stored);
        EXPECT_EQ(TDm_History::ShortDateOf(text),
                  TCommonClassLite::FormatDateTimeShort(TCommonClassLite::ReadDateTime(text)))
            << stored;
    }
}

TEST_F(NoteStore, TheMoveKeepsTheNewerCopyOfANoteBothStoresHold)
{
    const QDateTime earlier(QDate(2026, 3, 1), QTime(9, 0));
    const QDateTime later(QDate(2026, 3, 2), QTime(9, 0));
    // One note held by both stores under the same code. The times decide which copy survives, and
    // survivor is the word that goes into its text.
    struct Case
    {
        const char *id;
        QDateTime oldTime, currentTime;
        const char *survivor;
    };
    const Case cases[] = {
        {"org.lee", later, earlier, "old"},        // the older build's copy was edited last
        {"org.park", earlier, later, "current"},   // the user wrote on since
        {"org.choi", earlier, earlier, "current"}, // as new as each other: the current one stays
    };
    // Title, Contents and the file's text are all built from this, so a result that mixes the row
    // of one copy with the file of the other is noticed.
    const auto noteText = [](const char *which) {
        return QString::fromUtf8("%1 복사본의 글").arg(QLatin1String(which));
    };
    const auto rtfOf = [](const QString &text) {
        TRichEdit editor;
        editor.setPlainText(text);
        return editor.Rtf();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const TNotePaths user = Paths(QLatin1String(c.id));
        user.ForceFolders();
        // For org.lee this gives lee, and so the folder LEE and the database LEE.db.
        const QString shortId = ShortIdOf(user.UserId);
        const QString oldFolder = user.NoteRoot + QLatin1Char('/') + shortId.toUpper();
        ASSERT_TRUE(QDir().mkpath(oldFolder));
        {
            // In a block of its own, so that the old store is destroyed before the move renames
            // its database file.
            TDm_History old;
            ASSERT_TRUE(old.OpenDatabase(oldFolder + ".db"));
            TNoteInfo info = SampleNote();
            info.LastModifyDate = c.oldTime;
            info.Title = info.Contents = noteText("old");
            old.SaveNote(shortId, Code1, false, info);
        }
        ASSERT_TRUE(WriteNoteFile(oldFolder + "/" + Code1 + ".npd", rtfOf(noteText("old")), shortId));
        TNoteInfo current = SampleNote();
        current.LastModifyDate = c.currentTime;
        current.Title = current.Contents = noteText("current");
        // This store is the one SetUp opened for org.kim, used here for all three users; their
        // rows stay apart by the user id. The move writes to the store it is handed, so the result
        // is read from the same one.
        store.SaveNote(user.UserId, Code1, false, current);
        ASSERT_TRUE(WriteNoteFile(user.NoteFile(Code1), rtfOf(noteText("current")), user.UserId));

        MoveOlderStore(user, store);

        TRichEdit file;
        file.SetRtf(ReadNoteFile(user.NoteFile(Code1), user.UserId));
        // File and row are checked separately, because the move has to decide the same way for
        // both.
        EXPECT_EQ(file.PlainText(), noteText(c.survivor));
        TNoteInfo row;
        ASSERT_TRUE(store.LoadNote(user.UserId, Code1, row));
        EXPECT_EQ(row.Contents, noteText(c.survivor));
        EXPECT_EQ(row.Title, noteText(c.survivor));
        // Whatever stays behind is kept under the backup names.
        EXPECT_TRUE(QFileInfo(oldFolder + "_BACKUP2/" + Code1 + ".npd").isFile());
        // The backup has to be there whichever copy won, so an old copy that lost can still be
        // found.
        EXPECT_TRUE(QFileInfo(oldFolder + ".db_BACKUP2").isFile());
    }
}
