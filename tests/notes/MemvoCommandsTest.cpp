// The program's commands from the plug-in and from later starts, and the messenger watch.
#include "MemvoFixture.h"
#include "notes/NoteStore.h"

#include <QThread>
#include <atomic>

using namespace memvo;

TEST_F(MemvoFixture, TheWatchEndsTheProgramOnceTheMessengerIsNoLongerItsUsersAndSavesTheTypedNote)
{
    TFrm_Orlin_Memvo *memvo = Start();
    ASSERT_FALSE(memvo->Ended());
    ASSERT_FALSE(logons.isEmpty());
    EXPECT_EQ(logons.first(), QByteArray("Tavin Messenger\r\n/islogon\r\norg.kim") + '\0');

    TFrm_NewNote *note = StoredNote(QStringLiteral("first"));
    const QString code = note->Code();
    // Typed just now: the text still waits in the note's debounce when the tick comes.
    QTest::keyClicks(note->Editor(), QStringLiteral(" and more"));
    messengerAnswer = 1;
    memvo->Tm_IsRunMainTimer();
    EXPECT_TRUE(QTest::qWaitFor([&] { return memvo->Ended(); }));
    EXPECT_EQ(quits, 1);
    TNoteInfo info;
    ASSERT_TRUE(memvo->Store().LoadNote(QStringLiteral("org.kim"), code, info));
    EXPECT_EQ(info.Contents, QStringLiteral("first and more"));
}

namespace {

// The messenger as another program: its window on a thread of its own answers after holdMs.
class MessengerThread : public QThread
{
public:
    MessengerThread(int holdMs, int answer)
        : holdMs(holdMs)
        , answer(answer)
    {}
    std::atomic<bool> listening{false};
    std::atomic<int> asked{0};

protected:
    void run() override
    {
        platform::ProgramWindow window(QStringLiteral("TFrm_Main_Orlin"), QString::fromUtf8("Tavin군 메신저"), nullptr);
        window.setCopyDataHandler([this](quint32, const QByteArray &) {
            ++asked;
            QThread::msleep(holdMs);
            return qintptr(answer);
        });
        listening = window.isListening();
        exec();
    }

private:
    int holdMs, answer;
};

} // namespace

// Only the messenger's answer ends the program: a question it leaves unanswered past its time
// (10 s, here 200 ms) is asked again.
TEST_F(MemvoFixture, OnlyTheMessengersAnswerEndsTheProgramNotItsSilence)
{
    const struct
    {
        const char *what;
        int holdMs;
        bool ends;
    } cases[] = {
        {"signed out, answered at once", 0, true},
        {"no answer in time", 600, false},
    };
    for (const auto &c : cases) {
        TFrm_Orlin_Memvo *memvo = Start();
        ASSERT_FALSE(memvo->Ended()) << c.what;
        // The newest messenger window is the one asked.
        MessengerThread other(c.holdMs, 1);
        other.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return other.listening.load(); })) << c.what;
        messenger.reset();
        QTest::qWait(500);
        EXPECT_GE(other.asked, 1) << c.what;
        EXPECT_EQ(memvo->Ended(), c.ends) << c.what;
        other.quit();
        other.wait();
        StartMessenger();
    }
}

TEST_F(MemvoFixture, WithoutAMessengerOrAUserTheProgramEndsAtStart)
{
    messenger.reset();
    TFrm_Orlin_Memvo *memvo = Start();
    EXPECT_TRUE(memvo->Ended());
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(QFile::exists(dataDir + QStringLiteral("4/ORG.KIM.db")));

    // Started with no arguments the messenger is asked for the empty user, whom it never has.
    StartMessenger();
    messengerAnswer = 0;
    memvo = Start({QLatin1String(ProgramPath)});
    EXPECT_TRUE(memvo->Ended());
    EXPECT_EQ(logons.last(), QByteArray("Tavin Messenger\r\n/islogon\r\n") + '\0');
}

TEST_F(MemvoFixture, TheRunCheckAnswersFromEachMessageAlone)
{
    TFrm_Orlin_Memvo *memvo = Start();
    const auto isRun = [](const char *id) {
        return Lines({QStringLiteral("ORLIN-MEMVO"), QStringLiteral("/isrun"), QStringLiteral("\"%1\"").arg(Ident),
                      QStringLiteral("4"), QString::fromUtf8("\"메모장\""), QLatin1String(id),
                      QString::fromUtf8("\"김철수\"")}) +
               '\0';
    };
    EXPECT_EQ(Send(1001, isRun("\"org.kim\"")), 10);
    EXPECT_EQ(Send(1001, isRun("\"org.lee\"")), 0);
    EXPECT_EQ(Send(1001, isRun("\"org.kim\"")), 10);
    EXPECT_FALSE(memvo->isVisible());
    // An unknown command after a run check is not answered with the run check's 10.
    EXPECT_EQ(Send(1001, Lines({QStringLiteral("ORLIN-MEMVO"), QStringLiteral("/what"), "a", "b", "c", "d", "e"})), 0);
    EXPECT_TRUE(memvo->isVisible());
    EXPECT_FALSE(memvo->Ended());
    EXPECT_EQ(quits, 0);
}

// A command is taken from this program started from any folder (the build's copy, the plug-in
// folder's), never from another program.
TEST_F(MemvoFixture, ACommandIsTakenFromAnyCopyOfTheProgramOnly)
{
    const struct
    {
        QString sender;
        bool taken;
    } cases[] = {
        {QStringLiteral("/usr/bin/other"), false},
        {QStringLiteral("/opt/orlin/plugin/Memvo/Memvo.old"), false},
        {QStringLiteral("/home/kim/.local/share/Tavin Messenger/plugin/4/Memvo/Memvo"), true},
        {QStringLiteral("/home/kim/orlin/build-run/bin/memvo"), true},
        {QString::fromLatin1(ProgramPath).toUpper(), true},
    };
    for (const auto &[sender, taken] : cases) {
        TFrm_Orlin_Memvo *memvo = Start();
        QStringList lock = PlugInLine("/lock");
        lock[0] = sender;
        EXPECT_EQ(Send(1001, Lines(lock)), 0);
        EXPECT_EQ(memvo->Ended(), taken) << sender.toStdString();
        EXPECT_FALSE(memvo->isVisible()) << sender.toStdString();
    }
}

TEST_F(MemvoFixture, AForwardedRunForAnotherUserChangesNothing)
{
    TFrm_Orlin_Memvo *memvo = Start();
    const QString key = memvo->SettingsKey();
    EXPECT_EQ(Send(1001, Lines(RunLine(QStringLiteral("org.lee"), QStringLiteral("Hide")))), 0);
    EXPECT_EQ(memvo->UserId(), QStringLiteral("org.kim"));
    EXPECT_EQ(memvo->SettingsKey(), key);
    EXPECT_FALSE(memvo->isVisible());
    EXPECT_FALSE(memvo->Ended());
}

TEST_F(MemvoFixture, RunAndUnlockCountOnlyWithTheSitesIdentityAndAUser)
{
    TFrm_Orlin_Memvo *memvo = Start();
    struct Case
    {
        const char *what;
        int item;
        QString value;
        bool accepted;
    };
    const Case cases[] = {
        {"as the plug-in sends it", 0, {}, true},
        {"another identification text", 2, QStringLiteral("SOMEONE-ELSE"), false},
        {"another plug-in id", 3, QStringLiteral("5"), false},
        {"a plug-in id that is no number", 3, QStringLiteral("four"), false},
        {"no user name", 6, QString(), false},
    };
    const QByteArray good = Lines(RunLine());
    const QByteArray unlock = Lines(PlugInLine("/unlock"));
    for (const Case &c : cases) {
        QStringList line = RunLine();
        if (c.item > 0)
            line[c.item] = c.value;
        const QByteArray run = Lines(line);
        EXPECT_EQ(memvo->ParseCommand(&run), c.accepted) << c.what;
        // An unlock is judged by the values the last run left.
        EXPECT_EQ(memvo->ParseCommand(&unlock), c.accepted) << c.what;
        memvo->ParseCommand(&good);
    }
}

TEST_F(MemvoFixture, AHandedOverTextBecomesANewNoteSavedASecondAfterItShows)
{
    TFrm_Orlin_Memvo *memvo = Start();
    ASSERT_EQ(Rows(), 0);
    struct Case
    {
        QByteArray sent;
        QString shown;
    };
    const Case cases[] = {
        // As the plug-in's block: the text, its zero and zeros to the end.
        {QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Call {\\b Lee} back}") + QByteArray(40, '\0'),
         QStringLiteral("Call Lee back")},
        {QString::fromUtf8("그냥 글자").toUtf8() + '\0', QString::fromUtf8("그냥 글자")},
    };
    int rows = 0;
    for (const Case &c : cases) {
        EXPECT_EQ(Send(1002, c.sent), 0);
        TFrm_NewNote *note = TFrm_NewNote::NoteWindows().last();
        EXPECT_TRUE(note->isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return Rows() == rows + 1; }));
        ++rows;
        EXPECT_EQ(note->Editor()->PlainText(), c.shown);
        TNoteInfo info;
        ASSERT_TRUE(memvo->Store().LoadNote(QStringLiteral("org.kim"), note->Code(), info));
        EXPECT_EQ(info.Contents, c.shown);
    }
    EXPECT_EQ(Send(1003, QByteArray(4, '\0')), 0);
    EXPECT_TRUE(memvo->isVisible());
}

TEST_F(MemvoFixture, ALaterStartHandsOverItsCommandLineAndEnds)
{
    TMemvoStart first = StartMemvo(RunLine());
    ASSERT_TRUE(first.RunHere);
    TFrm_Orlin_Memvo *memvo = Start();

    TMemvoStart second = StartMemvo(RunLine());
    EXPECT_FALSE(second.RunHere);
    EXPECT_FALSE(second.Mutex);
    EXPECT_TRUE(memvo->isVisible());

    // A lock from a later start ends the running program with what was just typed saved.
    TFrm_NewNote *note = StoredNote(QStringLiteral("kept"));
    QTest::keyClicks(note->Editor(), QStringLiteral(" too"));
    const QString code = note->Code();
    EXPECT_FALSE(StartMemvo(PlugInLine("/lock")).RunHere);
    EXPECT_TRUE(memvo->Ended());
    TNoteInfo info;
    ASSERT_TRUE(memvo->Store().LoadNote(QStringLiteral("org.kim"), code, info));
    EXPECT_EQ(info.Contents, QStringLiteral("kept too"));
}

// The plug-in starts the program with each value in quotes that belong to the item; a later start
// hands that line over as it got it, and the running program takes it as its own line.
TEST_F(MemvoFixture, ALaterStartOfTheSameUserShowsTheManagerHoweverItsValuesAreQuoted)
{
    const auto quoted = [](QString item) { return QLatin1Char('"') + item + QLatin1Char('"'); };
    QStringList plugIns = RunLine();
    for (const int item : {2, 4, 5, 6, 7})
        plugIns[item] = quoted(plugIns[item]);
    const struct
    {
        const char *what;
        QStringList line;
    } cases[] = {{"as typed in a shell", RunLine()}, {"as the plug-in starts it", plugIns}};
    for (const auto &c : cases) {
        TMemvoStart first = StartMemvo(RunLine(QStringLiteral("org.kim"), QStringLiteral("Hide")));
        ASSERT_TRUE(first.RunHere) << c.what;
        TFrm_Orlin_Memvo *memvo = Start(RunLine(QStringLiteral("org.kim"), QStringLiteral("Hide")));
        ASSERT_FALSE(memvo->isVisible()) << c.what;

        TMemvoStart second = StartMemvo(c.line);
        EXPECT_FALSE(second.RunHere) << c.what;
        EXPECT_TRUE(second.Failure.isEmpty()) << c.what << " " << second.Failure.toStdString();
        EXPECT_TRUE(memvo->isVisible()) << c.what;
        EXPECT_EQ(memvo->UserId(), QStringLiteral("org.kim")) << c.what;
        program.reset();
    }
}

TEST_F(MemvoFixture, AStartForAnotherUserWaitsForTheRunningProgramToEnd)
{
    auto first = std::make_unique<TMemvoStart>(StartMemvo(RunLine()));
    TFrm_Orlin_Memvo *memvo = Start();

    // The other user's program does not end in time: this start ends and the running one is left alone.
    TMemvoStart refused = StartMemvo(RunLine(QStringLiteral("org.lee")), 200);
    EXPECT_FALSE(refused.RunHere);
    EXPECT_EQ(memvo->UserId(), QStringLiteral("org.kim"));
    EXPECT_FALSE(memvo->isVisible());

    // It ends within the wait: this start runs in its place.
    QTimer::singleShot(100, [&] {
        program.reset();
        first.reset();
    });
    TMemvoStart taken = StartMemvo(RunLine(QStringLiteral("org.lee")), 3000);
    EXPECT_TRUE(taken.RunHere);
    EXPECT_TRUE(taken.Mutex && taken.Mutex->isHeld());
}

TEST_F(MemvoFixture, AStartByUnlockRunsForTheUserAgain)
{
    // Items as a command line carries them, in quotes.
    QStringList line = PlugInLine("/unlock");
    for (int i : {2, 4, 5, 6})
        line[i] = QLatin1Char('"') + line[i] + QLatin1Char('"');
    TFrm_Orlin_Memvo *memvo = Start(line);
    EXPECT_FALSE(memvo->Ended());
    EXPECT_EQ(memvo->UserId(), QStringLiteral("org.kim"));
    EXPECT_TRUE(QFile::exists(dataDir + QStringLiteral("4/ORG.KIM.db")));
}


TEST_F(MemvoFixture, EveryWayOutSavesTheTextStillWaiting)
{
    struct Case
    {
        const char *way;
        std::function<void(TFrm_Orlin_Memvo *)> leave;
        bool ends;
        const char *notice;
    };
    const Case cases[] = {
        {"/stop", [this](TFrm_Orlin_Memvo *) { Send(1001, Lines(PlugInLine("/stop"))); }, true, nullptr},
        {"an unhandled error", [](TFrm_Orlin_Memvo *m) { m->ApplicationException(QStringLiteral("boom")); }, true,
         "메모장 프로그램에 장애가 발생했습니다. 다시 실행해 주시기 바랍니다.\r\nboom"},
        {"the end of the session", [](TFrm_Orlin_Memvo *m) { EXPECT_TRUE(m->QueryEndSession()); }, false, nullptr},
    };
    for (const Case &c : cases) {
        notices.clear();
        quits = 0;
        TFrm_Orlin_Memvo *memvo = Start();
        TFrm_NewNote *note = StoredNote(QStringLiteral("note"));
        QTest::keyClicks(note->Editor(), QStringLiteral(" typed"));
        const QString code = note->Code();
        c.leave(memvo);
        EXPECT_EQ(memvo->Ended(), c.ends) << c.way;
        EXPECT_EQ(quits, c.ends ? 1 : 0) << c.way;
        EXPECT_EQ(notices, c.notice ? QStringList(QString::fromUtf8(c.notice)) : QStringList()) << c.way;
        TNoteInfo info;
        ASSERT_TRUE(memvo->Store().LoadNote(QStringLiteral("org.kim"), code, info)) << c.way;
        EXPECT_EQ(info.Contents, QStringLiteral("note typed")) << c.way;
        program.reset();
        // The next start opens the saved note again.
        for (TFrm_NewNote *open : QList<TFrm_NewNote *>(TFrm_NewNote::NoteWindows()))
            delete open;
    }
}

TEST_F(MemvoFixture, TheAlarmClockRingsANoteWhoseTimeHasCome)
{
    TFrm_Orlin_Memvo *memvo = Start();
    TFrm_NewNote *note = StoredNote(QStringLiteral("ring"));
    const QTime now = QTime::currentTime();
    note->SetAlarm(true, QDateTime(QDate::currentDate(), QTime(now.hour(), now.minute())));
    EXPECT_TRUE(QTest::qWaitFor([&] { return note->IsShaking(); }, 3000));
    EXPECT_FALSE(sound.calls.isEmpty());
    (void)memvo;
}
