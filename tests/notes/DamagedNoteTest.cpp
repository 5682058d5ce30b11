// Note files that cannot be read: the program names the note once at start, puts the file aside
// untouched, shows the row's text read-only and lets the person save it as a new note.
#include "MemvoFixture.h"
#include "PlainTextRtf.h"
#include "notes/NoteFiles.h"
#include "notes/NoteStore.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>
#include <QSet>
#include <algorithm>

using namespace memvo;

namespace {

// Both are well-formed codes, 17 digits and three capital letters, as NoteFile gives no path for
// anything else. Being at namespace scope, they can be used in the waiting lambdas without a
// capture.
const QString GoodCode = QStringLiteral("20260301090000000ABC");
const QString DamagedCode = QStringLiteral("20260301090000001XYZ");

// Gives a marker for a file that cannot be opened, so that a missing file does not compare equal
// to an empty one. The "empty" case depends on this.
QByteArray Bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class DamagedNote : public MemvoFixture
{
protected:
    // The user's store with a readable note and one whose file holds damagedBytes.
    TNotePaths WriteStore(const QString &uid, const QByteArray &damagedBytes)
    {
        // The optional is dereferenced unchecked, so uid must be an id that ForUser accepts.
        const TNotePaths paths = *TNotePaths::ForUser(dataDir, uid);
        // The folders come first: the database and the note files are created inside them.
        paths.ForceFolders();
        TDm_History store;
        EXPECT_TRUE(store.OpenDatabase(paths.Database));
        TNoteInfo info;
        info.FormRect = {40, 50, 290, 300};
        info.LastModifyDate = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
        info.Title = QString::fromUtf8("멀쩡한 메모");
        info.Contents = QStringLiteral("readable");
        store.SaveNote(uid, GoodCode, false, info);
        EXPECT_TRUE(WriteNoteFile(paths.NoteFile(GoodCode), RtfOf(info.Contents), uid));
        info.Title = QString::fromUtf8("손상된 메모");
        // The row's copy of the text is set apart from the file's bytes, so a window showing it
        // proves that the text came from the database.
        info.Contents = DamagedContents;
        info.FormRect = {320, 50, 570, 300};
        store.SaveNote(uid, DamagedCode, false, info);
        // Written directly and not through WriteNoteFile, which would encode the bytes into a
        // readable note. The QFile closes on return, so the bytes are on disk before the program
        // starts.
        QFile file(paths.NoteFile(DamagedCode));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damagedBytes);
        return paths;
    }
    QString StoredContents(const TNotePaths &paths, const QString &code)
    {
        // Opens the database through a store of its own, so the answer is what was really saved
        // and not what a window still holds.
        TDm_History store;
        TNoteInfo row;
        EXPECT_TRUE(store.OpenDatabase(paths.Database) && store.LoadNote(paths.UserId, code, row));
        return row.Contents;
    }

    // The emoji lies outside code page 949, so the text also shows that the row keeps characters
    // the code page lacks.
    const QString DamagedContents = QString::fromUtf8("저장된 앞부분 😀");
};

} // namespace

TEST_F(DamagedNote, IsNamedKeptAsideAndNeverWrittenOver)
{
    // Forty lines make the encoded file long enough for half of it to be a real fragment with
    // content in it.
    const QString longText = QString::fromUtf8("긴 메모의 한 줄입니다.\n").repeated(40);
    const QByteArray whole = EncodeNoteFile(RtfOf(longText), QStringLiteral("org.kim"));
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // The length 16 is given because the bytes contain zeros; without it the array would end at
    // the first one, after seven bytes. The last case is a complete file, but encoded for another
    // user.
    const Case cases[] = {
        {"other bytes", QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff", 16) + QByteArray(300, '\x7f')},
        {"truncated", whole.left(whole.size() / 2)},
        {"empty", QByteArray()},
        {"wrong key", EncodeNoteFile(RtfOf(longText), QStringLiteral("org.lee"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case a user of its own.
        const QString uid = QStringLiteral("org.kim") + QString::number(&c - cases);
        // The index in the name gives org.kim0 to org.kim3. The cases share one data folder, so
        // without it a later case would find the notes and put-aside files of the one before.
        const TNotePaths paths = WriteStore(uid, c.bytes);
        const QString aside = paths.NoteFile(DamagedCode) + QStringLiteral(".damaged");
        // The fixture collects messages across the whole loop; clearing them makes the count of
        // one below apply to this case.
        notices.clear();
        Start(RunLine(uid));
        // Two windows are expected: an unreadable file does not keep its note from opening.
        ASSERT_TRUE(QTest::qWaitFor([] { return TFrm_NewNote::NoteWindows().size() == 2; }));

        // One message, naming only the damaged note.
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].contains(QString::fromUtf8("손상된 메모")));
        EXPECT_FALSE(notices[0].contains(QString::fromUtf8("멀쩡한 메모")));
        EXPECT_FALSE(QFileInfo::exists(paths.NoteFile(DamagedCode)));
        // Together with the check before it, this shows a move and not a copy: the old name is
        // gone and the bytes under the new one are unchanged.
        EXPECT_EQ(Bytes(aside), c.bytes);

        TFrm_NewNote *good = TFrm_NewNote::FindNote(GoodCode);
        TFrm_NewNote *damaged = TFrm_NewNote::FindNote(DamagedCode);
        ASSERT_TRUE(good && damaged);
        // Each window shows its text once its own start has run.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            // The timers are looked up by object name and used without a null check, so renaming
            // Tm_Start in the window would crash this test.
            return !good->findChild<QTimer *>("Tm_Start")->isActive() &&
                   !damaged->findChild<QTimer *>("Tm_Start")->isActive();
        }));
        EXPECT_FALSE(good->IsDamaged());
        EXPECT_EQ(good->Editor()->PlainText(), "readable");
        EXPECT_TRUE(damaged->IsDamaged());
        EXPECT_TRUE(damaged->Editor()->isReadOnly());
        EXPECT_EQ(damaged->Editor()->PlainText(), DamagedContents);

        // Typing, pasting and a text file change nothing; the program's end saves what there is.
        QTest::keyClicks(damaged->Editor(), QStringLiteral("typed"));
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        // The action is found by the beginning of its caption, so a shortcut written after the
        // words does not matter.
        for (QAction *action : damaged->findChild<QMenu *>("Pmu_Edit_Write")->actions())
            if (action->text().startsWith(QString::fromUtf8("붙여넣기")))
                action->trigger();
        EXPECT_EQ(damaged->Editor()->PlainText(), DamagedContents);
        // Closing the window and then destroying the program runs both moments at which a note
        // could be saved. The checks after them must come last, since a save at the end would
        // write an empty or shortened text over the file or the row.
        damaged->close();
        program.reset();
        EXPECT_EQ(Bytes(aside), c.bytes);
        // A new file under the old name would look like a readable note at the next start and hide
        // the damaged one.
        EXPECT_FALSE(QFileInfo::exists(paths.NoteFile(DamagedCode)));
        EXPECT_EQ(StoredContents(paths, DamagedCode), DamagedContents);
    }
}

TEST_F(DamagedNote, StaysDamagedAfterARestartAndCanBeSavedAsANewNote)
{
    const TNotePaths paths = WriteStore(QStringLiteral("org.kim"), "not a note\r\n");
    // The first run exists to put the file aside. Ending it and clearing the messages leaves the
    // second start with just the .damaged file and the row to go by.
    Start();
    ASSERT_TRUE(QTest::qWaitFor([] { return TFrm_NewNote::FindNote(DamagedCode) != nullptr; }));
    program.reset();
    notices.clear();

    // The file put aside is all there is of the note's text: the next start says so again.
    Start();
    ASSERT_TRUE(QTest::qWaitFor([] { return TFrm_NewNote::FindNote(DamagedCode) != nullptr; }));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QString::fromUtf8("손상된 메모")));
    TFrm_NewNote *damaged = TFrm_NewNote::FindNote(DamagedCode);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !damaged->findChild<QTimer *>("Tm_Start")->isActive(); }));
    EXPECT_TRUE(damaged->IsDamaged());
    // The second start must neither rewrite the put-aside file nor move it again under a further
    // name.
    EXPECT_EQ(Bytes(paths.NoteFile(DamagedCode) + ".damaged"), "not a note\r\n");

    QAction *saveAsNew = nullptr;
    // Changing the title and reading in a text file would both alter a note that is read-only, so
    // they are disabled; saving as a new note is the way out that stays open.
    for (QAction *action : damaged->MainMenu()->actions()) {
        if (action->text() == QString::fromUtf8("제목 변경...") ||
            action->text() == QString::fromUtf8("텍스트파일 읽어오기"))
            EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
        if (action->text() == QString::fromUtf8("새 메모로 저장"))
            saveAsNew = action;
    }
    // Stops here if the caption was not found, as the pointer is used on the next line.
    ASSERT_TRUE(saveAsNew && saveAsNew->isVisible());
    saveAsNew->trigger();
    // The window just opened is the last in the list; the check after it guards against picking up
    // the damaged note again.
    TFrm_NewNote *copy = TFrm_NewNote::NoteWindows().last();
    ASSERT_NE(copy, damaged);
    // Saved as every new note with a text is, a moment after it shows.
    TNoteInfo row;
    // The save comes later from the event loop, so the row is polled for. A successful LoadNote
    // also fills row for the checks below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return program->Context().Store->LoadNote(paths.UserId, copy->Code(), row); }));
    EXPECT_FALSE(copy->IsDamaged());
    EXPECT_EQ(row.Contents, DamagedContents);
    EXPECT_EQ(row.Title, QString::fromUtf8("손상된 메모"));
    TRichEdit file;
    // The text must be in the file as well as in the row, since a later start reads the note from
    // its file. Decoding it with the user's id shows that it was written for this user.
    file.SetRtf(ReadNoteFile(paths.NoteFile(copy->Code()), paths.UserId));
    EXPECT_EQ(file.PlainText(), DamagedContents);
}

TEST_F(DamagedNote, UntitledOnesAreToldApartInTheMessage)
{
    const QString uid = QStringLiteral("org.kim");
    const TNotePaths paths = *TNotePaths::ForUser(dataDir, uid);
    paths.ForceFolders();
    // The rows are paired so that neither date nor text is enough alone: two share Monday, two
    // share the groceries text, and the last has no text, leaving its date to name it.
    const QDateTime monday(QDate(2026, 3, 2), QTime(9, 15)), tuesday(QDate(2026, 3, 3), QTime(18, 30));
    const QString groceries = QString::fromUtf8("장보기: 우유, 달걀");
    // Long, over lines, with a character of two code units where the message cuts it.
    const QString minutes = QString::fromUtf8("회의록\r\n") + QString::fromUtf8("가").repeated(25) +
                            QString::fromUtf8("😀 다음 주 월요일까지");
    struct Row
    {
        QString Code;
        QDateTime Modified;
        QString Contents;
        QString Shown; // what the message must show of it
    };
    // The line break in the minutes must show as one blank, "회의록 가가가". The emoji then follows 3 +
    // 1 + 25 = 29 code units and fills the 30th and 31st, so a cut after 30 would halve it.
    const Row rows[] = {
        {QStringLiteral("20260302091500000AAA"), monday, groceries, groceries},
        {QStringLiteral("20260302091500000BBB"), monday, minutes, QString::fromUtf8("회의록 가가가")},
        {QStringLiteral("20260303183000000CCC"), tuesday, groceries, groceries},
        {QStringLiteral("20260303183000000DDD"), tuesday, QString(), QStringLiteral("2026-03-03 18:30")},
    };
    {
        // The block ends the store's life before the program opens the same database.
        TDm_History store;
        ASSERT_TRUE(store.OpenDatabase(paths.Database));
        for (const Row &row : rows) {
            TNoteInfo info;
            info.FormRect = {40, 50, 290, 300};
            info.Title = QString::fromUtf8("제목없음");
            info.LastModifyDate = row.Modified;
            info.Contents = row.Contents;
            store.SaveNote(uid, row.Code, false, info);
            QFile file(paths.NoteFile(row.Code));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a note\r\n");
        }
    }
    Start(RunLine(uid));
    ASSERT_TRUE(QTest::qWaitFor([] { return TFrm_NewNote::NoteWindows().size() == 4; }));

    ASSERT_EQ(notices.size(), 1);
    QStringList lines;
    // The message puts each note on a line of its own starting with "- "; the other lines are its
    // general text.
    for (const QString &line : notices[0].split(QStringLiteral("\r\n")))
        if (line.startsWith(QStringLiteral("- ")))
            lines << line;
    ASSERT_EQ(lines.size(), 4) << notices[0].toStdString();
    // A set drops duplicates, so a size of 4 means that no two notes are described by the same
    // line.
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), 4) << notices[0].toStdString();
    for (const Row &row : rows) {
        const QString date = row.Modified.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        // A line has to hold the title, the date and the text together; finding them spread over
        // different lines would not count.
        const auto named = std::count_if(lines.begin(), lines.end(), [&](const QString &line) {
            return line.contains(QString::fromUtf8("제목없음")) && line.contains(date) && line.contains(row.Shown);
        });
        EXPECT_GE(named, 1) << row.Code.toStdString() << "\n" << notices[0].toStdString();
    }
    // Half of a surrogate pair cannot be written as UTF-8 and is replaced on the way, so a line
    // cut inside the emoji comes back different.
    for (const QString &line : lines)
        EXPECT_EQ(QString::fromUtf8(line.toUtf8()), line) << "half a character in " << line.toStdString();
}

// What saves cut off by an earlier run's end left beside the notes ("<Code>.npd.XXXXXX", the
// whole-file writer's temporary names) goes at the next start; the notes, the put-aside damaged
// copies and anything not named like a cut save stay.
TEST_F(DamagedNote, CutSavesOfAnEarlierRunAreClearedAtStart)
{
    const TNotePaths paths = WriteStore(QStringLiteral("org.kim"), QByteArray("no note at all"));
    const QString folder = paths.UserFolder + QLatin1Char('/');
    // A cut save is a valid code, ".npd." and exactly six letters.
    const QStringList cut = {GoodCode + QStringLiteral(".npd.aBcDeF"), DamagedCode + QStringLiteral(".npd.QWERTY")};
    // These come close but fail the pattern in one respect: the note itself, the put-aside copy,
    // endings of five and seven letters, a name that is no code, another extension, and a code
    // with small letters.
    const QStringList kept = {GoodCode + QStringLiteral(".npd"),
                              GoodCode + QStringLiteral(".npd.damaged"),
                              GoodCode + QStringLiteral(".npd.abcde"),
                              GoodCode + QStringLiteral(".npd.abcdefg"),
                              QStringLiteral("notacode.npd.aBcDeF"),
                              GoodCode + QStringLiteral(".txt.aBcDeF"),
                              QStringLiteral("20260301090000000abc.npd.aBcDeF")};
    for (const QString &name : cut + kept) {
        QFile file(folder + name);
        // The good note's own file already exists from WriteStore and must not be overwritten, or
        // it would no longer be a readable note.
        if (!file.exists())
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("left over") > 0) << name.toStdString();
    }
    const QByteArray note = Bytes(folder + GoodCode + QStringLiteral(".npd"));
    // The clearing is done by the time Start returns, so the files are checked at once without
    // waiting for windows.
    Start();
    for (const QString &name : cut)
        EXPECT_FALSE(QFileInfo::exists(folder + name)) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(QFileInfo::exists(folder + name)) << name.toStdString();
    EXPECT_EQ(Bytes(folder + GoodCode + QStringLiteral(".npd")), note);
}
