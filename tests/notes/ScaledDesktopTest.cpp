// Notes on a 1280 × 900 screen at 150 % scaling, a work area of 853 × 600: a note opens wholly
// inside it whatever size it was left at, and a note whose remembered place fits opens exactly there.
#include "NoteWindowFixture.h"
#include "core/WorkArea.h"
#include "fakes/DesktopProcess.h"

#include <QGuiApplication>
#include <QScreen>

using namespace memvo;

namespace {

class ScaledNotes : public NoteWindowFixture
{};

TEST_F(ScaledNotes, DISABLED_NotesOpenInsideTheWorkArea)
{
    if (!DesktopProcess::Running())
        GTEST_SKIP() << "runs in the process of NotesOpenInsideTheWorkArea";
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(853, 600));
    WorkArea::KeepEveryWindowInside(); // as the program's application does
    context.TimerScale = 1;            // the note's own start runs after the first checks, as in use

    const struct
    {
        const char *name;
        TNoteRect remembered;
        QRect expected; // empty: anywhere inside
    } cases[] = {
        {"left larger than the screen is now", {100, 100, 1100, 800}, {}},
        {"remembered where it fits", {500, 300, 750, 550}, {500, 300, 250, 250}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString code = QStringLiteral("2026010203040500%1ABC").arg(++n);
        TNoteInfo info = StoredNote(code);
        info.FormRect = c.remembered;
        store.SaveNote(context.UserId, code, false, info);
        TFrm_NewNote *note = Open(false, code);
        QTest::qWait(50);
        EXPECT_TRUE(DesktopProcess::InsideWorkArea(note)) << DesktopProcess::InsideWorkArea(note).message();
        if (!c.expected.isEmpty())
            EXPECT_EQ(note->geometry(), c.expected);
    }
}

TEST(ScaledNotesRun, NotesOpenInsideTheWorkArea)
{
    Desktop desktop;
    desktop.scale = "1.5";
    EXPECT_TRUE(DesktopProcess::RunCase("ScaledNotes.DISABLED_NotesOpenInsideTheWorkArea", desktop));
}

} // namespace
