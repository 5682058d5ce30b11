// The messenger's memo entries with the real sticky-note plug-in and note program: the signed-in
// messenger starts the plug-in from the test service's catalogue, the note program comes up for
// its user, and the lock ends it while the unlock brings it back.
#include "LoginRoadFixture.h"
#include "contacts/PlugInHostServices.h"
#include "fakes/LoopbackAddress.h"

#include <csignal>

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

} // namespace
