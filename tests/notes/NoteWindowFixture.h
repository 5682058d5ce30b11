/*
 * Gives each test an open store, a context whose callbacks record into fixture members, and note
 * windows made on demand. The windows work on the fixture's own context, so a test can change an
 * option or a callback while they are open. Afterwards it reads refreshes, storedLevels,
 * questions, notices and sound to see what the windows asked for. TearDown deletes the windows
 * while the store and the recorders they use still exist.
 */
#pragma once
// Note windows of one user over a store in a temporary folder, with short timers, a recording
// sound player and message boxes that answer from a script.

#include "NoteStoreFixture.h"
#include "core/RichEdit.h"
#include "fakes/FakeAudio.h"
#include "notes/NewNote.h"

#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <deque>

class NoteWindowFixture : public NoteStoreFixture
{
protected:
    void SetUp() override
    {
        NoteStoreFixture::SetUp();
        // These statics outlive a test, so without the reset the first new note would step on from
        // the place and colour of the previous test's last one.
        memvo::TFrm_NewNote::LastNewLeft = memvo::TFrm_NewNote::LastNewTop = memvo::TFrm_NewNote::LastNewColor = -1;
        context.UserId = QStringLiteral("org.kim");
        context.Paths = Paths(context.UserId);
        context.Paths->ForceFolders();
        ASSERT_TRUE(store.OpenDatabase(context.Paths->Database));
        context.Store = &store;
        context.Sound = &sound;
        context.TimerScale = 0.02; // 100 ms -> 2 ms, 500 ms -> 10 ms, 10 s -> 200 ms
        context.RefreshManager = [this] {
            ++refreshes;
        };
        context.StoreTransparency = [this](int level) {
            storedLevels << level;
        };
        context.AskYesNo = [this](const QString &title, const QString &text) {
            questions << title + QLatin1Char('|') + text;
            // An empty script answers yes, so only a test that needs a "No" has to fill it.
            const bool yes = answers.empty() || answers.front();
            if (!answers.empty())
                answers.pop_front();
            return yes;
        };
        context.ShowInfo = [this](const QString &title, const QString &text) {
            notices << title + QLatin1Char('|') + text;
        };
    }
    void TearDown() override
    {
        // The loop walks a copy of the list, which keeps it valid while windows go away.
        for (memvo::TFrm_NewNote *note : QList<memvo::TFrm_NewNote *>(memvo::TFrm_NewNote::NoteWindows()))
            delete note;
    }

    // A note shown and past its first show.
    memvo::TFrm_NewNote *Open(bool isNew = true, const QString &code = QString())
    {
        auto *note = new memvo::TFrm_NewNote(context, context.TransparencyLevel, isNew, code);
        note->show();
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !note->findChild<QTimer *>("Tm_Start")->isActive(); }));
        return note;
    }
    static memvo::TNoteInfo StoredNote(const QString &code, const memvo::TNoteInfo &base = {})
    {
        memvo::TNoteInfo info = base;
        info.Title = QString::fromUtf8("장보기");
        // Left, top, right, bottom: the window opens at 40, 50 with 290 - 40 = 250 by 300 - 50 =
        // 250 pixels.
        info.FormRect = {40, 50, 290, 300};
        info.LastModifyDate = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        info.Font = QFont(QStringLiteral("DejaVu Sans"), 9);
        (void)code;
        return info;
    }
    bool RowOf(const QString &code, memvo::TNoteInfo &info) { return store.LoadNote(context.UserId, code, info); }
    static void Type(memvo::TFrm_NewNote *note, const QString &text) { QTest::keyClicks(note->Editor(), text); }

    memvo::TDm_History store;
    memvo::TMemvoContext context;
    FakeSoundPlayer sound;
    int refreshes = 0;
    QList<int> storedLevels;
    std::deque<bool> answers;
    QStringList questions, notices;
};
