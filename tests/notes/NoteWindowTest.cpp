// Note windows with short timers: when typing and moving reach the store, what closing and
// deleting keep, folding, transparency on every note, the alarm, the placement of new notes and
// of all notes, and the text files.
#include "NoteWindowFixture.h"
#include "core/Cp949.h"
#include "notes/CommonClassLite.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

using namespace memvo;

namespace {

// Code under which tests put a note in the store before opening its window; the note's row and its
// file are both found by it.
const QString Stored = QStringLiteral("20260102030405000ABC");

class NoteWindow : public NoteWindowFixture
{};

} // namespace

TEST_F(NoteWindow, TypingSavesOnceAfterAPauseThenUpdates)
{
    TFrm_NewNote *note = Open();
    const QString code = note->Code();
    Type(note, QStringLiteral("milk"));
    TNoteInfo row;
    EXPECT_FALSE(RowOf(code, row)); // still waiting for the pause
    // Waiting runs the event loop, which lets the save timer fire; a plain sleep would not.
    ASSERT_TRUE(QTest::qWaitFor([&] { return RowOf(code, row); }));
    EXPECT_EQ(row.Contents, "milk");
    // Four key presses, one new row, one refresh of the manager.
    EXPECT_EQ(refreshes, 1);
    TRichEdit reader;
    // The file holds RTF, so it is read back through an editor to compare the plain text.
    reader.SetRtf(ReadNoteFile(context.Paths->NoteFile(code), context.UserId));
    EXPECT_EQ(reader.PlainText(), "milk");

    Type(note, QStringLiteral(" and eggs"));
    // The row exists since the first save, so its presence proves nothing here; the wait has to
    // look at the contents.
    ASSERT_TRUE(QTest::qWaitFor([&] { return RowOf(code, row) && row.Contents == "milk and eggs"; }));
    EXPECT_EQ(refreshes, 1); // an update is no new row
    EXPECT_TRUE(note->findChild<QLabel *>("Lbl_LastModifyDate")->text().startsWith(QString::fromUtf8("최종 수정: ")));
}

TEST_F(NoteWindow, AnUntouchedNewNoteLeavesNothingBehind)
{
    TFrm_NewNote *note = Open();
    // Copied now, so that the checks after close() do not need the window any more.
    const QString code = note->Code();
    note->move(note->pos() + QPoint(30, 30)); // a state save never makes a row
    // Six of the scaled 10 ms pauses, enough for a wrongly started save to show up.
    QTest::qWait(60);
    note->close();
    TNoteInfo row;
    EXPECT_FALSE(RowOf(code, row));
    EXPECT_FALSE(QFile::exists(context.Paths->NoteFile(code)));
    EXPECT_EQ(refreshes, 0);
}

TEST_F(NoteWindow, EveryWayOfClosingSavesTheWaitingText)
{
    TFrm_NewNote *closed = Open();
    TFrm_NewNote *hidden = Open();
    TFrm_NewNote *running = Open();
    // Same order as the windows, so codes[1] is the hidden note. The codes are taken before any
    // window closes.
    const QStringList codes = {closed->Code(), hidden->Code(), running->Code()};
    // No wait follows the typing, so all three texts are still pending when the windows are
    // closed, hidden and flushed.
    for (TFrm_NewNote *note : {closed, hidden, running})
        Type(note, QStringLiteral("typed"));
    closed->close();
    hidden->HideNote();
    TFrm_NewNote::FlushAllPendingSaves(); // what the program's exits call
    for (const QString &code : codes) {
        TNoteInfo row;
        ASSERT_TRUE(RowOf(code, row)) << code.toStdString();
        EXPECT_EQ(row.Contents, "typed");
    }
    TNoteInfo row;
    RowOf(codes[1], row);
    EXPECT_TRUE(row.IsHide);
}

TEST_F(NoteWindow, OpeningALongStoredNoteIsNoEdit)
{
    TNoteInfo info = StoredNote(Stored);
    const QString text = QString(600, QLatin1Char('x'));
    info.Contents = text; // the row keeps 500 of them
    store.SaveNote(context.UserId, Stored, false, info);
    TRichEdit writer;
    writer.setPlainText(text);
    // The file keeps all 600 characters while the row is cut, so the two differ from the start.
    ASSERT_TRUE(WriteNoteFile(context.Paths->NoteFile(Stored), writer.Rtf(), context.UserId));

    TFrm_NewNote *note = Open(false, Stored);
    // All 600 characters are back, so the text came from the file and not from the shortened row.
    EXPECT_EQ(note->Editor()->PlainText(), text);
    QTest::qWait(100); // ten debounce intervals
    TNoteInfo row;
    ASSERT_TRUE(RowOf(Stored, row));
    // Filling the editor while loading must not count as typing; a save started by it would have
    // replaced this date.
    EXPECT_EQ(row.LastModifyDate, info.LastModifyDate);
    EXPECT_EQ(note->geometry(), QRect(40, 50, 250, 250));
    EXPECT_EQ(note->findChild<QLabel *>("Lbl_Title")->toolTip(), QString::fromUtf8("장보기"));
}

TEST_F(NoteWindow, DeletingAsksAndNoKeepsTheNote)
{
    store.SaveNote(context.UserId, Stored, false, StoredNote(Stored));
    ASSERT_TRUE(WriteNoteFile(context.Paths->NoteFile(Stored), "{\\rtf1 x}", context.UserId));
    // A QPointer turns null when the window is destroyed, which is how the test sees the deletion
    // without touching freed memory.
    QPointer<TFrm_NewNote> note = Open(false, Stored);
    // Taken from the front: "No" for the button's click, "Yes" for the RequestDelete() further
    // down.
    answers = {false, true};
    note->findChild<QToolButton *>("MBDeleteItem")->click();
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_FALSE(note->DeleteRequested());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QString::fromUtf8("메모장|해당 메모를 삭제하시겠습니까? 메모 내용이 영구히 삭제됩니다."));
    // After "No" a plain close is a close, not a delete.
    note->RequestDelete();
    // The window need not be gone when RequestDelete() returns, so the event loop runs until it
    // is.
    ASSERT_TRUE(QTest::qWaitFor([&] { return note.isNull(); }));
    TNoteInfo row;
    EXPECT_FALSE(RowOf(Stored, row));
    EXPECT_FALSE(QFile::exists(context.Paths->NoteFile(Stored)));
    // One refresh for the deletion; the refused attempt caused none.
    EXPECT_EQ(refreshes, 1);
    // A new note never stored just closes.
    QPointer<TFrm_NewNote> fresh = new TFrm_NewNote(context, 0, true);
    fresh->RequestDelete();
    // Still the two questions from above: without a stored row there is nothing to lose, so
    // nothing is asked.
    EXPECT_EQ(questions.size(), 2);
}

TEST_F(NoteWindow, FoldingKeepsTheUnfoldedSize)
{
    store.SaveNote(context.UserId, Stored, false, StoredNote(Stored));
    TFrm_NewNote *note = Open(false, Stored);
    note->findChild<QToolButton *>("MImg_Minimized")->click();
    EXPECT_EQ(note->size(), QSize(100, 17));
    EXPECT_FALSE(note->findChild<QFrame *>("Pnl_Main")->isVisible());
    // A size given to the folded window must not reach FormRect, or unfolding would bring back 300
    // by 40 instead of the note's real size.
    note->resize(300, 40); // the system resizing a folded note
    TNoteInfo row;
    // Read without waiting: the fold state is stored at once and not after a pause like typed
    // text.
    ASSERT_TRUE(RowOf(Stored, row));
    EXPECT_TRUE(row.IsFold);
    EXPECT_EQ(note->NoteInfo().FormRect, (TNoteRect{40, 50, 290, 300}));
    // Escape unfolds a folded note.
    QTest::keyClick(note, Qt::Key_Escape);
    EXPECT_EQ(note->size(), QSize(250, 250));
    ASSERT_TRUE(RowOf(Stored, row));
    EXPECT_FALSE(row.IsFold);
}

TEST_F(NoteWindow, TheSliderLevelReachesEveryOpenNote)
{
    QList<TFrm_NewNote *> notes = {Open(), Open(), Open()};
    auto *track = notes[0]->findChild<QLabel *>("FImgTransparent");
    auto *grip = notes[0]->findChild<QLabel *>("FImgTransparentGrip");
    // Left end of the grip's travel, with the grip's middle on the start of the track.
    const int l0 = track->x() - grip->width() / 2;
    struct Case
    {
        int level;
        // The opacity is (level + 68) / 255, at most 1: level 65 gives 133/255, level 180 gives
        // 248/255, and 225 would give 293/255 and is cut to 1.0.
        double opacity;
    } cases[] = {{65, 133 / 255.0}, {185, 253 / 255.0}, {225, 1.0}, {180, 248 / 255.0}};
    for (const Case &c : cases) {
        // One pixel is five levels, and the travel starts at level 65: 65 / 5 - 13 = 0 is the left
        // end, 185 lies 24 pixels on, and 225 is the right end at 32.
        notes[0]->DragTransparencyGrip(l0 + c.level / 5 - 13);
        for (TFrm_NewNote *note : notes) {
            EXPECT_EQ(note->TransparencyLevel(), c.level);
            // The tolerance is below one opacity step of 1/255, about 0.0039, so a level that is
            // off by one fails.
            EXPECT_NEAR(note->windowOpacity(), c.opacity, 0.002) << c.level;
        }
        EXPECT_EQ(context.TransparencyLevel, c.level);
    }
    // One entry for each drag, although three notes changed: the level is stored once and not by
    // every note.
    EXPECT_EQ(storedLevels, (QList<int>{65, 185, 225, 180}));
    // Past the ends the grip stops at them.
    notes[1]->DragTransparencyGrip(l0 - 50);
    // Dragged on the second note and read from the third, so any note's slider sets the level of
    // all.
    EXPECT_EQ(notes[2]->TransparencyLevel(), 65);
    // A note opened later takes the level; level 0 is opaque.
    EXPECT_NEAR(Open()->windowOpacity(), 133 / 255.0, 0.002);
    notes[0]->SetupTransparency(0);
    EXPECT_EQ(notes[0]->windowOpacity(), 1.0);
    // Level 0 puts the grip at the right end, where level 225 also stands, since both are fully
    // opaque.
    EXPECT_EQ(notes[0]->findChild<QLabel *>("FImgTransparentGrip")->x(), l0 + 32);
}

TEST_F(NoteWindow, AnAlarmRingsEveryTenSecondsUntilConfirmed)
{
    store.SaveNote(context.UserId, Stored, false, StoredNote(Stored));
    TFrm_NewNote *note = Open(false, Stored);
    const QDateTime due(QDate(2026, 12, 14), QTime(8, 30));
    // The time to compare with is handed to CheckAlarms(), so the test does not depend on the
    // clock.
    TFrm_NewNote::SetAlarmOfNote(Stored, true, due);
    auto *panel = note->findChild<QFrame *>("Pnl_AlarmOk");
    TFrm_NewNote::CheckAlarms(due.addSecs(-120));
    EXPECT_TRUE(sound.calls.isEmpty());
    // The alarm is due one minute ahead: 120 seconds before its time it is silent, 60 seconds
    // before it rings.
    TFrm_NewNote::CheckAlarms(due.addSecs(-60));
    // The entry is "play:" followed by the sound's resource path, which the next check looks up.
    EXPECT_EQ(sound.calls, QStringList{"play::/notes/sounds/WAV_ALARM.wav"});
    EXPECT_TRUE(QFile::exists(":/notes/sounds/WAV_ALARM.wav"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(note->IsShaking());
    // The first ring and two repeats, 200 ms apart at this time scale.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sound.calls.size() >= 3; })); // 10 s each, scaled
    note->findChild<QToolButton *>("MImg_AlarmOK")->click();
    EXPECT_FALSE(panel->isVisible());
    const int rung = int(sound.calls.size());
    // More than two repeat intervals of 200 ms, so a repeat timer left running would be noticed.
    QTest::qWait(450);
    EXPECT_EQ(sound.calls.size(), rung);
    TNoteInfo row;
    ASSERT_TRUE(RowOf(Stored, row));
    EXPECT_TRUE(row.IsAlarmOK); // it does not ring again at the next start
    // The alarm's own minute has come, but the confirmed alarm stays quiet.
    TFrm_NewNote::CheckAlarms(due);
    EXPECT_EQ(sound.calls.size(), rung);
}

TEST_F(NoteWindow, AnAlarmMissedWhileNotRunningStillRings)
{
    context.Options.TypeNudge = false;
    TFrm_NewNote *note = Open();
    note->SetAlarm(true, QDateTime(QDate(2026, 12, 14), QTime(8, 30)));
    // Two and a half hours late: an alarm does not have to be met at its exact minute.
    TFrm_NewNote::CheckAlarms(QDateTime(QDate(2026, 12, 14), QTime(11, 0)));
    EXPECT_EQ(sound.calls.size(), 1);
    EXPECT_FALSE(note->IsShaking());
    // With neither sound nor shaking the alarm counts as confirmed at once.
    context.Options.TypeSound = false;
    TFrm_NewNote *quiet = Open();
    quiet->SetAlarm(true, QDateTime(QDate(2026, 12, 14), QTime(8, 30)));
    // Nudging is still off from above, so this note has no way left to draw attention and nothing
    // a person could confirm.
    quiet->CheckAlarm(QDateTime(QDate(2026, 12, 14), QTime(8, 30)));
    EXPECT_TRUE(quiet->NoteInfo().IsAlarmOK);
}

TEST_F(NoteWindow, NewNotesStepAndTakeTheColoursInTurn)
{
    context.Options.IsAllUseColor = true;
    QList<int> colours;
    QList<QPoint> places;
    // Eleven notes for ten colours, so the last one shows the turn starting over at 0.
    for (int i = 0; i < 11; ++i) {
        // The notes are never shown; place and colour are already settled by the constructor.
        auto *note = new TFrm_NewNote(context, 0, true);
        colours << note->NoteInfo().ColorIndex;
        places << note->pos();
    }
    EXPECT_EQ(colours, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
    // The first stands right of the middle; the next, 20 pixels on, would leave the work area and
    // is centred; the one after it steps on from there.
    const QRect area = TCommonClassLite::GetWorkArea();
    // In a work area 800 wide the first note stands at x = 600 and just fits with its 200 pixels.
    // The next would end at 820, so it goes to x = 300, and the third to 320.
    EXPECT_EQ(places[0], QPoint(area.width() / 2 + 200, (area.height() - 200) / 2));
    EXPECT_EQ(places[1], QPoint((area.width() - 200) / 2, (area.height() - 200) / 2));
    EXPECT_EQ(places[2], places[1] + QPoint(20, 20));
    // A note that would leave the work area is centred.
    for (const QPoint &p : places)
        EXPECT_LE(p.x() + 200, area.right() + 1);
    // The fourth note has colour index 3; its window background has to be that colour.
    auto *palette = TFrm_NewNote::FindNote(TFrm_NewNote::NoteWindows()[3]->Code());
    EXPECT_EQ(palette->palette().color(QPalette::Window), TNoteInfo::ColorOf(0xFDEAD5));
}

TEST_F(NoteWindow, AlignAndTilePlaceTheActiveNotes)
{
    const QRect area = TCommonClassLite::GetWorkArea();
    ASSERT_EQ(area.topLeft(), QPoint(0, 0)); // the offscreen screen
    ASSERT_EQ(area.width(), 800);
    // The two tiled rows of 250 need 500 pixels; a lower screen could make the notes wrap
    // differently.
    ASSERT_GE(area.height(), 600);
    context.SizeW = context.SizeH = 250;
    QList<TFrm_NewNote *> notes;
    for (int i = 0; i < 6; ++i)
        notes << Open();
    notes[5]->HideNote(); // hidden notes stay where they are
    const QPoint hiddenAt = notes[5]->pos();
    TFrm_NewNote::AlignAll();
    // Against the right edge, 800 - 250 = 550, each note 20 pixels below the one before, so that
    // the upper strip of each stays visible.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(notes[i]->pos(), QPoint(550, 20 * i)) << i;
    TFrm_NewNote::TileAll();
    // A row that cannot take the next note starts again below it.
    const QList<QPoint> tiled = {{0, 0}, {250, 0}, {500, 0}, {0, 250}, {250, 250}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(notes[i]->pos(), tiled[i]) << i;
    // Neither aligning nor tiling moved the hidden note, and it took no place in the tiled rows.
    EXPECT_EQ(notes[5]->pos(), hiddenAt);
    // On top for all, then normal for all.
    TFrm_NewNote::StayOnTopAll();
    EXPECT_TRUE(notes[1]->IsStayOnTop());
    TFrm_NewNote::NormalStateAll();
    EXPECT_FALSE(notes[1]->IsStayOnTop());
    // The tooltip names what a click would do, so back in the normal state it offers to set the
    // note on top.
    EXPECT_TRUE(notes[1]->findChild<QToolButton *>("MImg_StayOnTop")->toolTip() == QString::fromUtf8("항상 위 설정"));
    TFrm_NewNote::ShowAll();
    EXPECT_TRUE(notes[5]->IsActiveNote());
}

TEST_F(NoteWindow, OpeningListedNotesSkipsOpenOnes)
{
    const QString other = QStringLiteral("20260102030405000XYZ");
    store.SaveNote(context.UserId, Stored, false, StoredNote(Stored));
    store.SaveNote(context.UserId, other, false, StoredNote(other));
    TFrm_NewNote *open = Open(false, Stored);
    QStringList codes;
    // The list holds both stored notes, including the one that is already open.
    for (const TNoteListItem &item : store.LoadList(context.UserId))
        codes << item.Code;
    TFrm_NewNote::OpenNotes(context, codes);
    EXPECT_EQ(TFrm_NewNote::NoteWindows().size(), 2);
    // The same window as before, not a replacement that would have dropped its unsaved state.
    EXPECT_EQ(TFrm_NewNote::FindNote(Stored), open);
    ASSERT_TRUE(TFrm_NewNote::FindNote(other));
}

TEST_F(NoteWindow, TextFilesAndPrintingSpeakOnlyWhenThereIsSomethingToSay)
{
    TFrm_NewNote *note = Open();
    QString chosen;
    QString proposed;
    // Stands in for the file dialog. It captures by reference, so each later change of chosen is
    // the next answer, and proposed keeps the name from the latest call.
    context.ChooseTextFile = [&](bool, const QString &name) {
        proposed = name;
        return chosen;
    };
    note->LoadTextFile(); // cancelled
    EXPECT_TRUE(notices.isEmpty());
    chosen = dir.filePath("missing.txt");
    note->LoadTextFile();
    EXPECT_EQ(notices, QStringList{QString::fromUtf8("메모장|해당 파일은 존재하지 않습니다.")});

    chosen = dir.filePath("in.txt");
    QFile in(chosen);
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    // The bytes are written in code page 949 and not UTF-8, so the right text in the editor proves
    // the conversion.
    in.write(Cp949::fromUnicode(QString::fromUtf8("첫 줄\r\n둘째")));
    // Closing flushes the buffered bytes; the note opens the file by itself afterwards.
    in.close();
    note->LoadTextFile();
    EXPECT_EQ(note->Editor()->PlainText(), QString::fromUtf8("첫 줄\r\n둘째"));

    chosen = dir.filePath("out.txt");
    note->SaveTextFile();
    EXPECT_EQ(proposed, QString::fromUtf8("메모장_org.kim_") + note->Code() + ".txt");
    QFile out(chosen);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Text and CRLF line ends come back byte for byte after the way through the editor.
    EXPECT_EQ(out.readAll(), Cp949::fromUnicode(QString::fromUtf8("첫 줄\r\n둘째")));

    // The notice about the missing file is still in the list and would spoil the comparison below.
    notices.clear();
    note->PrintNote(); // no printer here
    EXPECT_EQ(notices, QStringList{QString::fromUtf8("메모장|설치된 프린터 정보가 없습니다.")});
}

TEST_F(NoteWindow, TheMenusCarryTheirTexts)
{
    TFrm_NewNote *note = Open();
    QStringList texts;
    // What a person sees: "새 메모로 저장" is there for a damaged note only.
    for (QAction *action : note->MainMenu()->actions())
        if (!action->isSeparator() && action->isVisible())
            texts << action->text();
    EXPECT_EQ(texts.join('|'),
              QString::fromUtf8("새 메모|삭제|접기|숨기기|글꼴/메모색 설정...|제목 변경...|항상 위|인쇄|"
                                "알람 설정...|쪽지로 보내기|텍스트파일 읽어오기|텍스트파일 저장하기|"
                                "메모 위치|메모 정렬|메모장 관리 보기|환경 설정..."));
    QStringList asked;
    // Set after the window was made: the context's callback is looked up when the menu entry is
    // triggered.
    context.ShowTitleDialog = [&](const QString &code) {
        asked << code;
    };
    for (QAction *action : note->MainMenu()->actions())
        if (action->text() == QString::fromUtf8("제목 변경..."))
            action->trigger();
    EXPECT_EQ(asked, QStringList{note->Code()});
    TFrm_NewNote::SetTitleOfNote(note->Code(), QString::fromUtf8("새 제목"));
    TNoteInfo row;
    // Nothing was typed into this note, yet it has a row now: a title stores a new note, while
    // merely moving it does not.
    ASSERT_TRUE(RowOf(note->Code(), row));
    EXPECT_EQ(row.Title, QString::fromUtf8("새 제목"));
}

TEST_F(NoteWindow, TheBordersResizeByTheirPlaceAndNotWhileFolded)
{
    TFrm_NewNote *note = Open();
    auto *bottom = note->findChild<QLabel *>("Lbl_BorderBottom");
    auto *left = note->findChild<QLabel *>("Lbl_BorderLeft");
    auto *right = note->findChild<QLabel *>("Lbl_BorderRight");
    auto *corner = note->findChild<QLabel *>("Img_RightCorner_Mini");
    // Sends the border a move without a pressed button, which only picks the cursor and resizes
    // nothing. sendEvent() delivers at once, so the shape can be read right after it.
    const auto cursorAt = [](QWidget *border, QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, border->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(border, &move);
        return border->cursor().shape();
    };
    // The ends of a border count as corners: on the bottom one x = 2 gives the left diagonal, the
    // middle the vertical and width - 3 the right diagonal. The side borders turn diagonal near
    // their lower end.
    struct Case
    {
        QWidget *border;
        QPoint at;
        Qt::CursorShape shape;
    } cases[] = {
        {bottom, {2, 0}, Qt::SizeBDiagCursor},
        {bottom, {bottom->width() / 2, 0}, Qt::SizeVerCursor},
        {bottom, {bottom->width() - 3, 0}, Qt::SizeFDiagCursor},
        {left, {0, 10}, Qt::SizeHorCursor},
        {left, {0, left->height() - 2}, Qt::SizeBDiagCursor},
        {right, {0, 10}, Qt::SizeHorCursor},
        {right, {0, right->height() - 2}, Qt::SizeFDiagCursor},
        {corner, {5, 5}, Qt::SizeFDiagCursor},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cursorAt(c.border, c.at), c.shape) << c.border->objectName().toStdString() << c.at.x();
    note->Fold();
    // The same point showed the vertical resize cursor before folding; a folded note offers no
    // resizing.
    EXPECT_EQ(cursorAt(bottom, {bottom->width() / 2, 0}), Qt::ArrowCursor);
}

TEST_F(NoteWindow, AShakeEndsWhereItBegan)
{
    TFrm_NewNote *note = Open();
    const QPoint origin = note->pos();
    note->Shake(false);
    ASSERT_TRUE(note->IsShaking());
    QList<QPoint> seen;
    // The condition is polled while the event loop runs, so it also samples the offsets; some
    // steps may fall between two polls.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        seen << note->pos() - origin;
        return !note->IsShaking();
    }));
    EXPECT_EQ(note->pos(), origin);
    // A sample is either the resting place or a diagonal step of 3 pixels on both axes. The
    // offsets are measured from the origin, so steps that added up would fail.
    for (const QPoint &offset : seen)
        EXPECT_TRUE(offset.isNull() || (qAbs(offset.x()) == 3 && qAbs(offset.y()) == 3));
    EXPECT_EQ(note->NoteInfo().FormRect.Left, origin.x()); // shaking records no bounds
}
