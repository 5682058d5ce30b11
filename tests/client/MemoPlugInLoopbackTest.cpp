// The messenger's memo entries with the real sticky-note plug-in and note program: the signed-in
// messenger starts the plug-in from the test service's catalogue, the note program comes up for
// its user, and the lock ends it while the unlock brings it back. A lost connection leaves the
// notes as they are; a sign-out ends them.
#include "LoginRoadFixture.h"
#include "contacts/PlugInHostServices.h"
#include "core/SiteSettings.h"
#include "fakes/LoopbackAddress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <thread>

namespace {

class MemoPlugInOnLoopback : public LoginRoadFixture
{
protected:
    MemoPlugInOnLoopback()
        : LoginRoadFixture(orlin::test::Loopback(244))
    {}
    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        // The plug-in and the program it starts find the messenger's window in the same folder.
        previousRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
        adjustEnvironment = [base = adjustEnvironment](TMainWindowEnvironment &env) {
            base(env);
            env.MakePlugInHost = nullptr; // the program's own host
            // The plug-in names the site of the settings file beside the programs.
            env.IdentificationText = Identification;
        };
        Create();
        TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << ReadLog("ERROR").toStdString();
        // Installed as the build lays it out: plugin/4/Memvo.so with the program in plugin/4/Memvo/.
        QDir().mkpath(AppInfo.DataDir + QStringLiteral("plugin"));
        ASSERT_TRUE(QFile::link(QCoreApplication::applicationDirPath() + QStringLiteral("/plugin/4"),
                                AppInfo.DataDir + QStringLiteral("plugin/4")));
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("notes")).toLocal8Bit());
    }
    void TearDown() override
    {
        if (PlugInHostServices *host = window ? window->PlugInHost() : nullptr)
            host->CloseAllPlugIns();
        spinUntil([] { return false; }, 200);
        for (const platform::ProgramWindowRef &notes : platform::FindWindows(QStringLiteral("TFrm_Orlin_Memvo")))
            ::kill(pid_t(notes.Pid), SIGKILL);
        qunsetenv("XDG_DATA_HOME");
        qputenv("XDG_RUNTIME_DIR", previousRuntime);
        LoginRoadFixture::TearDown();
    }
    static bool NotesRun()
    {
        // The window first: the mutex is never probed while the program is taking it.
        return !platform::FindWindow(QStringLiteral("TFrm_Orlin_Memvo")).isNull() &&
               platform::NamedMutex::exists(QStringLiteral("ORLIN-MEMVO"));
    }

    // The build's own copy of the note program (the plug-in starts the plug-in folder's), started
    // as a person types it.
    static void StartBuildsNotes(QProcess &notes, const QStringList &arguments)
    {
        notes.setProcessChannelMode(QProcess::MergedChannels);
        notes.start(QCoreApplication::applicationDirPath() + QStringLiteral("/Memvo"), arguments);
    }
    // The README's hand line for the signed-in user, typed in the build's folder.
    void StartNotesByHand(QProcess &notes) const
    {
        const QString ident = QString::fromUtf8(
            SiteSettings::fromFile(QCoreApplication::applicationDirPath() + QStringLiteral("/orlin.conf"))
                .identificationText());
        StartBuildsNotes(notes, {QStringLiteral("/run"), ident, QStringLiteral("4"), QString::fromUtf8("메모장"),
                                 UserInfo->UserID, QString::fromUtf8("김철수"), QStringLiteral("Hide")});
    }
    // The note program now running, by its process.
    static qint64 NotesProcess()
    {
        return NotesRun() ? platform::FindWindow(QStringLiteral("TFrm_Orlin_Memvo")).Pid : 0;
    }
    static QWidget *PlugInForm()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("Form1"))
                return widget;
        return nullptr;
    }

    QByteArray previousRuntime;
};

TEST_F(MemoPlugInOnLoopback, TheManagerEntryStartsTheNotesAndTheLockEndsThemUntilTheUnlock)
{
    window->StartMemoPlugIn("K1", 2, QByteArray());
    PlugInHostServices *host = window->PlugInHost();
    ASSERT_TRUE(host);
    EXPECT_TRUE(host->IsPlugInLoaded(4)) << ReadLog("ERROR").toStdString();
    ASSERT_TRUE(spinUntil([] { return NotesRun(); }, 30000)) << "the note program did not start";
    TLogThread::Flush();
    EXPECT_FALSE(ReadLog("EVENT").contains(QStringLiteral("did not start")));

    host->SendLockStateToAll(true);
    ASSERT_TRUE(spinUntil([] { return !platform::NamedMutex::exists(QStringLiteral("ORLIN-MEMVO")); }, 20000));
    EXPECT_TRUE(host->IsPlugInLoaded(4)) << "the plug-in waits for the unlock";
    host->SendLockStateToAll(false);
    ASSERT_TRUE(spinUntil([] { return NotesRun(); }, 30000)) << "the notes did not come back";
    spinUntil([] { return false; }, 1500);
    EXPECT_TRUE(host->IsPlugInLoaded(4));
}

// The session server goes away under a signed-in messenger with a note open: the note program that
// shows it runs on through the sign-in again (the notes ask the messenger every second, so several
// questions meet the wait), and the plug-in still steers it afterwards.
TEST_F(MemoPlugInOnLoopback, TheNotesShownStayThroughASignInAgainAndThePlugInStillSteersThem)
{
    window->StartMemoPlugIn("K1", 1, QByteArray("Quarterly figures to Park by Friday"));
    PlugInHostServices *host = window->PlugInHost();
    ASSERT_TRUE(host);
    ASSERT_TRUE(spinUntil([] { return NotesRun(); }, 30000)) << "the note program did not start";
    const qint64 notes = NotesProcess();

    ServiceDropsAndComesBack();
    ASSERT_FALSE(HasFatalFailure());
    spinUntil([] { return false; }, 3000);
    EXPECT_EQ(NotesProcess(), notes) << "the notes closed when the connection was lost";
    CountDownToTheSignInAgain();
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }, 10000)) << ReadLog("ERROR").toStdString();
    spinUntil([] { return false; }, 2000);
    EXPECT_EQ(NotesProcess(), notes) << "the notes shown before are not shown after the sign-in again";
    EXPECT_TRUE(host->IsPlugInLoaded(4));
    ASSERT_TRUE(PlugInForm());

    host->SendLockStateToAll(true);
    EXPECT_TRUE(spinUntil([] { return !platform::NamedMutex::exists(QStringLiteral("ORLIN-MEMVO")); }, 20000));
    host->SendLockStateToAll(false);
    EXPECT_TRUE(spinUntil([] { return NotesRun(); }, 30000)) << "the notes did not come back at the unlock";
}

// The control: the person's own sign-out ends the notes and closes the plug-in, and the next
// sign-in starts neither by itself.
TEST_F(MemoPlugInOnLoopback, ASignOutEndsTheNotesAndTheNextSignInStartsNone)
{
    window->StartMemoPlugIn("K1", 1, QByteArray("Quarterly figures to Park by Friday"));
    PlugInHostServices *host = window->PlugInHost();
    ASSERT_TRUE(host);
    ASSERT_TRUE(spinUntil([] { return NotesRun(); }, 30000)) << "the note program did not start";

    window->MI_File_LogoutClick();
    EXPECT_TRUE(spinUntil([] { return platform::FindWindow(QStringLiteral("TFrm_Orlin_Memvo")).isNull(); }, 10000));
    EXPECT_TRUE(spinUntil([&] { return !host->IsPlugInLoaded(4); }, 10000));
    TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }, 10000)) << ReadLog("ERROR").toStdString();
    spinUntil([] { return false; }, 2000);
    EXPECT_FALSE(NotesRun());
    EXPECT_FALSE(host->IsPlugInLoaded(4));
}

// The notes ask the messenger every second while the messenger's plug-in asks the notes: neither
// program's main thread waits on the other. The plug-in asks as often as it can here, so that each
// of the notes' questions meets one of the messenger's.
TEST_F(MemoPlugInOnLoopback, TheMessengerAndItsNotesNeverWaitOnEachOther)
{
    window->StartMemoPlugIn("K1", 2, QByteArray());
    ASSERT_TRUE(spinUntil([] { return NotesRun(); }, 30000)) << "the note program did not start";
    QWidget *form = PlugInForm();
    ASSERT_TRUE(form);
    form->findChild<QTimer *>(QStringLiteral("Tm_Check_Exe"))->setInterval(0);

    // The messenger's main thread: the longest gap between the ticks of a 10 ms timer.
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 messengerStall = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { messengerStall = std::max(messengerStall, sinceTick.restart()); });
    probe.start(10);
    // The notes' main thread: the longest wait for its answer to a run check from elsewhere.
    std::atomic<bool> asking{true};
    std::atomic<qint64> notesStall{0};
    std::thread asker([&] {
        const QByteArray check = "ORLIN-MEMVO\r\n/isrun\r\n\"x\"\r\n4\r\n\"x\"\r\n\"nobody\"\r\n\"x\"" + QByteArray(1, '\0');
        while (asking) {
            QElapsedTimer took;
            took.start();
            qintptr answer = 0;
            platform::SendCopyData(platform::FindWindow(QStringLiteral("TFrm_Orlin_Memvo")), 1001, check, answer, 5000);
            notesStall = std::max<qint64>(notesStall, took.elapsed());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    spinUntil([] { return false; }, 4000);
    asking = false;
    asker.join();
    probe.stop();
    EXPECT_LT(messengerStall, 1000);
    EXPECT_LT(notesStall, 1000);
    EXPECT_TRUE(NotesRun());

    // Typed from the build's folder, the end reaches the plug-in folder's copy, at once.
    QProcess stop;
    StartBuildsNotes(stop, {QStringLiteral("/stop")});
    ASSERT_TRUE(spinUntil([&] { return stop.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(stop.exitCode(), 0) << stop.readAll().constData();
    EXPECT_TRUE(spinUntil([] { return platform::FindWindow(QStringLiteral("TFrm_Orlin_Memvo")).isNull(); }, 10000));
}

// The note program a person started from the build's folder ends at the messenger's lock, which the
// plug-in sends from the plug-in folder's copy.
TEST_F(MemoPlugInOnLoopback, AHandStartedNotesProgramEndsAtTheLock)
{
    QProcess notes;
    StartNotesByHand(notes);
    ASSERT_TRUE(spinUntil([] { return NotesRun(); }, 30000)) << notes.readAll().constData();

    window->StartMemoPlugIn("K1", 2, QByteArray());
    PlugInHostServices *host = window->PlugInHost();
    ASSERT_TRUE(host && host->IsPlugInLoaded(4));
    spinUntil([] { return false; }, 1500);
    ASSERT_TRUE(PlugInForm()) << "the plug-in's watch takes the hand-started program for its own";

    host->SendLockStateToAll(true);
    EXPECT_TRUE(spinUntil([&] { return notes.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(notes.exitCode(), 0) << notes.readAll().constData();
}

// The same with no plug-in loaded (no memo entry used since the sign-in, or the plug-in's own
// program ended before): the messenger's lock still ends the notes a person started.
TEST_F(MemoPlugInOnLoopback, AHandStartedNotesProgramEndsAtTheLockWithNoPlugInLoaded)
{
    QProcess notes;
    StartNotesByHand(notes);
    ASSERT_TRUE(spinUntil([] { return NotesRun(); }, 30000)) << notes.readAll().constData();
    PlugInHostServices *host = window->PlugInHost();
    ASSERT_FALSE(host && host->IsPlugInLoaded(4));

    window->MI_Tool_LockClick();
    ASSERT_TRUE(UserInfo->Locked);
    EXPECT_TRUE(spinUntil([&] { return notes.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(notes.exitCode(), 0) << notes.readAll().constData();
}

} // namespace
