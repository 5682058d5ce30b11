// The note manager's buttons, the wipe of all notes and the tray icon.
#include "MemvoFixture.h"
#include "notes/MemvoSettings.h"
#include "platform/Registry.h"
#include "platform/SqliteDb.h"

#include <QMenu>

using namespace memvo;

// View on an open note must shake that very window, and on a closed one must load it from the
// store into a new window. The two codes send the same button down both paths.
TEST_F(MemvoFixture, ViewShakesTheOpenNoteOrOpensTheStoredOne)
{
    TFrm_Orlin_Memvo *memvo = Start();
    TFrm_NewNote *open = StoredNote(QStringLiteral("open one"));
    const QString openCode = open->Code();
    TFrm_NewNote *closed = StoredNote(QStringLiteral("closed one"));
    const QString closedCode = closed->Code();
    closed->close();
    // close() need not drop the window at once. While FindNote still returned it, View would take
    // the open-note path for both codes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TFrm_NewNote::FindNote(closedCode); }));
    Refresh();
    ASSERT_EQ(Rows(), 2);

    for (const QString &code : {openCode, closedCode}) {
        // The list's order is not assumed: with two rows, a code that is not in row 0 must be in
        // row 1.
        const int row = program->NoteList()->CodeAt(0) == code ? 0 : 1;
        Select(row);
        memvo->findChild<QPushButton *>("Btn_View")->click();
        TFrm_NewNote *note = TFrm_NewNote::FindNote(code);
        ASSERT_TRUE(note);
        EXPECT_TRUE(note->isVisible());
        EXPECT_TRUE(note->IsShaking());
        // The shake alone must not pass for an alarm, so the panel that confirms one stays hidden.
        EXPECT_FALSE(note->findChild<QWidget *>("Pnl_AlarmOk")->isVisible());
    }
    // Two windows, not three: viewing the open note made no second window for it.
    EXPECT_EQ(TFrm_NewNote::NoteWindows().size(), 2);
}

// Delete acts on the stored note alone, so the window is closed first and the file is known to
// exist before the click.
TEST_F(MemvoFixture, DeleteRemovesTheRowAndTheFile)
{
    TFrm_Orlin_Memvo *memvo = Start();
    TFrm_NewNote *note = StoredNote(QStringLiteral("to go"));
    const QString code = note->Code();
    const QString file = memvo->Context().Paths->NoteFile(code);
    note->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TFrm_NewNote::FindNote(code); }));
    ASSERT_TRUE(QFile::exists(file));
    Refresh();
    ASSERT_EQ(Rows(), 1);

    memvo->findChild<QPushButton *>("Btn_Delete")->click(); // no selection: nothing
    EXPECT_EQ(Rows(), 1);
    Select(0);
    memvo->findChild<QPushButton *>("Btn_Delete")->click();
    // No Refresh comes between the click and this check, so the button itself must take the row
    // out of the shown list.
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(QFile::exists(file));
    TNoteInfo info;
    EXPECT_FALSE(memvo->Store().LoadNote(QStringLiteral("org.kim"), code, info));
    EXPECT_TRUE(questions.isEmpty());
}

// The program's own saves go by a code, so the row with an empty one is written straight into the
// database.
TEST_F(MemvoFixture, ARowWithoutACodeIsReportedForViewAndDelete)
{
    TFrm_Orlin_Memvo *memvo = Start();
    {
        platform::SqliteDb db(memvo->Context().Paths->Database);
        db.exec("insert into NOTEDATA (UID, Code, Title) values ('org.kim', '', 'broken')");
    }
    // Start has already read the list, so the inserted row shows only after another read.
    Refresh();
    ASSERT_EQ(Rows(), 1);
    for (const char *button : {"Btn_View", "Btn_Delete"}) {
        Select(0);
        memvo->findChild<QPushButton *>(button)->click();
    }
    // One notice for each of the two buttons, with the same text.
    EXPECT_EQ(notices, QStringList(2, QString::fromUtf8("해당 메모는 정상적인 정보를 가지고 있지 않습니다.")));
    EXPECT_TRUE(TFrm_NewNote::NoteWindows().isEmpty());
}

// Runs the wipe twice, first refused and then agreed to, over two open notes and a folder holding
// a subfolder and a link.
TEST_F(MemvoFixture, TheWipeClosesOpenNotesWithoutAskingForEach)
{
    TFrm_Orlin_Memvo *memvo = Start();
    StoredNote(QStringLiteral("one"));
    StoredNote(QStringLiteral("two"));
    const QString folder = memvo->Context().Paths->UserFolder;
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    QFile(folder + QStringLiteral("/sub/left.npd")).open(QIODevice::WriteOnly);
    // A link inside the folder goes; what it points at stays.
    const QString outside = registry.filePath(QStringLiteral("outside.txt"));
    QFile(outside).open(QIODevice::WriteOnly);
    // The link leads to the test's whole folder, which holds outside.txt, so a recursive removal
    // that followed it would take that file too.
    QFile::link(registry.filePath(QString()), folder + QStringLiteral("/link"));

    // The script holds one "no". The first wipe uses it up, and the second finds the script empty,
    // which the fixture answers with "yes".
    answers = {false};
    memvo->WipeAllNotes();
    EXPECT_EQ(TFrm_NewNote::NoteWindows().size(), 2);

    memvo->WipeAllNotes();
    ASSERT_TRUE(QTest::qWaitFor([] { return TFrm_NewNote::NoteWindows().isEmpty(); }));
    EXPECT_EQ(questions.size(), 2); // the wipe's own question, twice
    EXPECT_TRUE(QTest::qWaitFor([&] { return Rows() == 0; }));
    EXPECT_TRUE(memvo->Store().LoadList(QStringLiteral("org.kim")).isEmpty());
    EXPECT_TRUE(QDir(folder).exists());
    // QDir::System makes the listing include links whose target is gone, so a leftover link cannot
    // hide from this check.
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
    EXPECT_TRUE(QFile::exists(outside));
    // A single notice after two calls: the refused wipe reports nothing.
    EXPECT_EQ(notices, QStringList(QString::fromUtf8("메모장이 초기화 되었습니다.")));
}

// A double click either opens a new note or shows the manager, not both. Without a stored value it
// acts as for 1.
TEST_F(MemvoFixture, TheTrayDoubleClickFollowsTheSetting)
{
    struct Case
    {
        int stored; // -1: not stored
        bool opensNote;
    };
    // The unstored case has to come first, since a value written by one round stays in the
    // registry for the next.
    for (const Case c : {Case{-1, true}, Case{1, true}, Case{0, false}}) {
        if (c.stored >= 0) {
            platform::Registry reg;
            ASSERT_TRUE(reg.openKey(TMemvoSettings::KeyOf(QStringLiteral("org.kim"), 4), true));
            reg.writeInteger(QStringLiteral("TrayiconDblClick"), c.stored);
        }
        TFrm_Orlin_Memvo *memvo = Start();
        memvo->TrayIconMessage(TFrm_Orlin_Memvo::WM_LBUTTONDBLCLK);
        EXPECT_EQ(TFrm_NewNote::NoteWindows().size(), c.opensNote ? 1 : 0) << c.stored;
        EXPECT_EQ(memvo->isVisible(), !c.opensNote) << c.stored;
        // The old program goes before Start makes the next one. Its note windows must go with it,
        // because the list of windows is static and the next round counts it from zero.
        program.reset();
    }
}

TEST_F(MemvoFixture, TheTrayMenuEndsTheProgramWithItsNotesSaved)
{
    TFrm_Orlin_Memvo *memvo = Start();
    EXPECT_TRUE(memvo->TrayShown());
    TFrm_NewNote *note = StoredNote(QStringLiteral("saved"));
    // These keys come after the first save and nothing waits for another, so the end of the
    // program has to store them.
    QTest::keyClicks(note->Editor(), QStringLiteral(" at exit"));
    const QString code = note->Code();
    memvo->TrayMenu()->findChild<QAction *>("Mi_Exit")->trigger();
    EXPECT_TRUE(memvo->Ended());
    EXPECT_FALSE(memvo->TrayShown());
    TNoteInfo info;
    // Ended() does not destroy the program object, so its store can still be read here.
    ASSERT_TRUE(memvo->Store().LoadNote(QStringLiteral("org.kim"), code, info));
    EXPECT_EQ(info.Contents, QStringLiteral("saved at exit"));
}

TEST_F(MemvoFixture, ClosingTheManagerOnlyHidesIt)
{
    TFrm_Orlin_Memvo *memvo = Start();
    memvo->ShowManager();
    memvo->close();
    EXPECT_FALSE(memvo->isVisible());
    EXPECT_FALSE(memvo->Ended());
    // Shown again so that Escape is tested on a visible window, apart from close().
    memvo->ShowManager();
    QTest::keyClick(memvo, Qt::Key_Escape);
    EXPECT_FALSE(memvo->isVisible());
}
