// Creation, closing, shutdown, old logs and the organisation list of the main window.
#include "MainWindowFixture.h"
#include "core/Emoticon.h"
#include "core/IniMessengerInfo.h"
#include "core/RegInfo.h"
#include "fakes/EventLoopWait.h"
#include "platform/Programs.h"
#include "platform/Registry.h"
#include "protocol/CSocket.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <thread>

namespace {

using Lifecycle = MainWindowFixture;

TEST_F(Lifecycle, CreationBuildsEverythingAndShowsTheLoginForm)
{
    Create();
    EXPECT_TRUE(window->FormCreated());
    EXPECT_FALSE(window->ApplicationEnding());
    ASSERT_NE(UserInfo, nullptr);
    EXPECT_EQ(window->windowTitle(), TFrm_Main_Orlin::MainCaption);
    EXPECT_EQ(AppInfo.DataDir, DataDir());
    // DataDir() is joined to "temp" with no slash between, so the check relies on the folder name
    // already ending in one.
    EXPECT_TRUE(QFileInfo(DataDir() + "temp").isDir());
    ASSERT_NE(window->IniMessengerInfo(), nullptr);
    EXPECT_EQ(window->IniMessengerInfo()->URL, "http://127.0.0.1:6935/orlin/os/windows/service.ini");
    ASSERT_NE(window->Socket_DS(), nullptr);
    EXPECT_EQ(window->Socket_DS()->Name(), "CT:DS");
    EXPECT_EQ(window->Socket_SS()->Name(), "CT:SS");
    // Qt timer intervals are in milliseconds, so this is a limit of 30 seconds.
    EXPECT_EQ(window->Tm_LoginLimit()->interval(), 30000);
    EXPECT_TRUE(idle->installed);
    EXPECT_TRUE(tray->shown);
    EXPECT_EQ(tray->tipText, TTrayState::TipPrefix + TFrm_Main_Orlin::NotLoggedInText);
    EXPECT_TRUE(window->CommandWindow()->isListening());
    ASSERT_NE(window->LoginForm(), nullptr);
    EXPECT_TRUE(window->LoginForm()->isVisible());
    EXPECT_FALSE(window->isVisible()) << "the main window waits for a completed login";
    EXPECT_FALSE(window->Tm_AutoLogin()->isActive());
    EXPECT_TRUE(ReadLog("EVENT").contains("========== PROGRAM START ( v8.0.0) =========="));
}

// An event filter on the whole application takes a snapshot at the form's first paint, while
// Create() is still running. The expectations after Create() then compare that snapshot with the
// finished state.
TEST_F(Lifecycle, TheLoginFormIsPaintedBeforeTheRestOfTheProgramIsMade)
{
    // At the form's first paint the tray shows already; the menus and the connections are still
    // to be made, behind the form.
    struct FirstPaint : QObject
    {
        // This is the address of the fixture's pointer, not a copy of it, so the filter sees the
        // tray that exists at the moment of the paint. A tray not yet made reads as not shown.
        FakeTray *const *tray = nullptr;
        bool painted = false, trayShown = false, menusMade = false;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // The painted flag lets the snapshot be taken once. Later paints may come after the
            // menus are made and would spoil it. An application filter runs before the widget
            // handles the event, so this is the state just before the form draws.
            if (!painted && event->type() == QEvent::Paint && watched->objectName() == "Frm_Login") {
                painted = true;
                trayShown = *tray && (*tray)->shown;
                // The menu is looked for below all top-level widgets, so the filter needs no
                // pointer to the main window, which is still being made.
                for (QWidget *top : QApplication::topLevelWidgets())
                    menusMade = menusMade || top->findChild<QMenu *>("Pmu_TrayIcon") != nullptr;
            }
            // Returning true would swallow the application's events, and the form would never be
            // painted.
            return false;
        }
    } watch;
    watch.tray = &tray;
    // The filter is in place just for the length of Create(), so painted also proves that the form
    // was drawn before Create() returned.
    qApp->installEventFilter(&watch);
    Create();
    qApp->removeEventFilter(&watch);
    EXPECT_TRUE(watch.painted) << "painted while the window was made";
    EXPECT_TRUE(watch.trayShown);
    EXPECT_FALSE(watch.menusMade);
    // What was made after the paint follows the logged-out state all the same.
    ASSERT_NE(window->findChild<QMenu *>("Pmu_TrayIcon"), nullptr);
    const auto item = [this](const char *name) { return window->findChild<QAction *>(name); };
    ASSERT_NE(item("Mui_MyStatus"), nullptr);
    EXPECT_FALSE(item("Mui_MyStatus")->isEnabled());
    EXPECT_TRUE(item("Mui_Login")->isEnabled());
}

TEST_F(Lifecycle, ThePanelsFollowTheLoginFormUnlessAnotherStartNeedsThemFirst)
{
    // With this off, Create() returns while the panels are still unbuilt, which makes the stage
    // between the form and the panels visible to the test. It stays off for the second start
    // below.
    completeStart = false;
    Create();
    ASSERT_TRUE(window->LoginForm() && window->LoginForm()->isVisible());
    EXPECT_EQ(window->CenterPages(), nullptr) << "nothing the login form does not show is built before it";
    EXPECT_EQ(window->Chrome(), nullptr);
    // isEmpty() also holds for a folder that does not exist yet, so this says just that no picture
    // has been written.
    EXPECT_TRUE(QDir(TEmoticon::PictureFolder(DataDir())).isEmpty());
    ASSERT_TRUE(WaitUntil([this] { return window->Chrome() != nullptr; }, 10000));
    EXPECT_NE(window->CenterPages(), nullptr);
    EXPECT_NE(window->TeamChart(), nullptr);
    EXPECT_NE(window->UserPanels(), nullptr);
    // The pictures get a wait of their own, because the panels being there does not mean that the
    // files are all written. The count must match exactly; one file too many would also run into
    // the timeout.
    EXPECT_TRUE(WaitUntil(
        [this] {
            return QDir(TEmoticon::PictureFolder(DataDir())).entryList(QDir::Files).size() == TEmoticon::CodeCount;
        },
        10000));
    window.reset();

    // A command text of a later start, handled before the form was painted, finds them built.
    Create();
    EXPECT_EQ(window->Chrome(), nullptr);
    // The text is handed over by a direct call and the event loop does not run before the next
    // checks, so the panels have to be built inside this call.
    window->CopyDataReceived(TFrm_Main_Orlin::CopyDataCommand, ProgramEntry::CommandText({programPath}));
    EXPECT_NE(window->Chrome(), nullptr);
    EXPECT_NE(window->TeamChart(), nullptr);
    EXPECT_TRUE(window->LoginForm()->isVisible());
}

TEST_F(Lifecycle, AStartCommandLineDecidesTheFirstState)
{
    // "/stopapp" ends before anything is shown.
    Create({"/stopapp"});
    EXPECT_TRUE(window->ApplicationEnding());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->LoginForm(), nullptr);
    window.reset();

    // "/login" of kind W starts a login with the id only.
    Create({"/login", " kim ", "secret", "w"});
    // The arguments are normalised on the way: " kim " loses its blanks and "w" becomes "W". State
    // 1 is a login under way.
    EXPECT_FALSE(window->ApplicationEnding());
    EXPECT_EQ(UserInfo->LoginState, 1);
    EXPECT_EQ(UserInfo->LoginID, "kim");
    EXPECT_EQ(UserInfo->LoginKind, "W");
    EXPECT_EQ(UserInfo->StatusCode, "ONL");
    EXPECT_TRUE(UserInfo->Password.isEmpty()) << "a password on the command line is never taken";
    EXPECT_TRUE(!window->LoginForm() || !window->LoginForm()->isVisible()) << "a W login shows no form";
    window.reset();

    // "/repair" with a saved id and password starts the automatic login.
    {
        // The settings are written between two windows, so that the next start reads them. The
        // "/repair" command line carries no id, so the "kim" checked below has to come from the
        // store.
        TUserInfo saved{QFont(), QString()};
        saved.LoginID = "kim";
        saved.Password = "pw";
        saved.SaveIdPw3 = true;
        TRegInfo::SetCommonRegInfo(TRegInfoContext{saved, nullptr, &secrets, nullptr, 1}, false);
    }
    Create({"/repair"});
    EXPECT_EQ(UserInfo->LoginID, "kim");
    EXPECT_TRUE(window->Tm_AutoLogin()->isActive());
}

TEST_F(Lifecycle, AnIdleSourceThatFailsIsLoggedAndCreationGoesOn)
{
    // The second argument makes the installation of the idle source fail.
    Create({}, false);
    EXPECT_TRUE(ReadLog("ERROR").contains("TFrm_Main_Orlin.InstallInputHook > Failed Install Dozar"));
    EXPECT_TRUE(window->FormCreated());
    EXPECT_NE(window->LoginForm(), nullptr) << "the login form is shown as without the failure";
    EXPECT_NE(window->Socket_SS(), nullptr);
}

TEST_F(Lifecycle, ClosingHidesAndShutDownTwiceIsHarmless)
{
    Create();
    window->show();
    // QWidget::close() returns false when the window refuses the close event. The window hides
    // itself but stays alive, and its data with it.
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_NE(UserInfo, nullptr) << "closing is not ending";

    // The end of the session frees the user data and the connections while the window object still
    // exists. ShutDown() and the destructor then come to the same ending again, and the single end
    // line counted in the log shows that its work is done once.
    window->WMQueryEndSession();
    EXPECT_EQ(UserInfo, nullptr);
    EXPECT_EQ(window->Socket_SS(), nullptr);
    EXPECT_EQ(window->IniMessengerInfo(), nullptr);
    EXPECT_FALSE(tray->shown);
    EXPECT_FALSE(idle->installed);
    window->ShutDown();
    window.reset();
    const QString events = ReadLog("EVENT");
    EXPECT_TRUE(events.contains("WMQueryEndSession"));
    EXPECT_TRUE(events.contains("OnDestroy"));
    EXPECT_EQ(events.count("========== PROGRAM E N D ( v8.0.0) =========="), 1);
}

TEST_F(Lifecycle, TheExitCommandEndsTheEventLoopWhateverWindowsAreShown)
{
    Create();
    window->show();
    // A chat window beside it.
    QWidget chat;
    // The widget counts as visible for Qt without appearing on a screen.
    chat.setAttribute(Qt::WA_DontShowOnScreen);
    chat.show();
    auto *exitItem = window->findChild<QAction *>(QStringLiteral("MI_File_Exit"));
    ASSERT_NE(exitItem, nullptr);

    bool stillRunning = false;
    // A guard against hanging: if the exit command does not end the loop, this does so after five
    // seconds, and exec() returns 1 instead of 0.
    QTimer::singleShot(5000, window.get(), [&] {
        stillRunning = true;
        QCoreApplication::exit(1);
    });
    // The command is triggered before the loop runs. Qt ignores an exit() called with no loop
    // running, so the command has to leave its ending for exec() to carry out.
    exitItem->trigger();
    EXPECT_EQ(QCoreApplication::exec(), 0); // the program's event loop, as its entry runs it
    EXPECT_FALSE(stillRunning) << "a shown window held the end";
    EXPECT_TRUE(window->ApplicationEnding());
    EXPECT_TRUE(chat.isVisible()) << "no window is asked to close on the way out";
}

TEST_F(Lifecycle, AnotherProgramMayCloseTheMessengerButPostNothingElse)
{
    Create();
    // The signed-in state is set by hand so that a logout, if it were obeyed, would show as a
    // change.
    UserInfo->LoginState = 2;
    // Another program posts over the command window's socket (a thread of this test stands in).
    std::thread other([] {
        // A failed ASSERT in here leaves just the lambda, not the test.
        const platform::ProgramWindowRef w =
            platform::FindWindow(TFrm_Main_Orlin::ClassName, TFrm_Main_Orlin::MainCaption);
        ASSERT_FALSE(w.isNull());
        // Posting succeeds even for a message the window will not obey; the refusal happens on the
        // receiving side.
        EXPECT_TRUE(platform::PostProgramMessage(w, TFrm_Main_Orlin::WM_CMD_LOGOUT));
        EXPECT_TRUE(platform::PostProgramMessage(w, WM_SOCKET_RESULT, 0));
    });
    // The main thread is blocked until the posts are done, so they cannot depend on an answer from
    // the window. The messages are handled when Serve() runs the loop.
    other.join();
    Serve(100);
    EXPECT_EQ(UserInfo->LoginState, 2) << "an internal message from outside changes nothing";
    EXPECT_FALSE(window->ApplicationEnding());

    other = std::thread([] {
        const platform::ProgramWindowRef w =
            platform::FindWindow(TFrm_Main_Orlin::ClassName, TFrm_Main_Orlin::MainCaption);
        EXPECT_TRUE(platform::PostProgramMessage(w, platform::WM_CLOSE));
    });
    other.join();
    ASSERT_TRUE(WaitUntil([&] { return window->ApplicationEnding(); }));
    window.reset(); // what the program entry does once the event loop has ended
    const QString events = ReadLog("EVENT");
    EXPECT_TRUE(events.contains("WM_CLOSE"));
    EXPECT_EQ(events.count("========== PROGRAM E N D ( v8.0.0) =========="), 1);
}

TEST_F(Lifecycle, ADamagedSettingsStoreIsReplacedAndThePersonToldOnce)
{
    const QString registry = platform::registryFolder();
    ASSERT_TRUE(QDir().mkpath(registry));
    QFile store(registry + QStringLiteral("/HKCU.db"));
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    // The damage must be on disk before Create(), which opens the store. A run of one repeated
    // letter is no valid database.
    store.write(QByteArray(8192, 'G'));
    store.close();
    Create();
    Serve(20);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().startsWith(TFrm_Main_Orlin::SettingsStoreRecoveredText));
    EXPECT_TRUE(notices.first().contains(QStringLiteral("HKCU.db.broken-")));
    EXPECT_TRUE(ReadLog("ERROR").contains("damaged settings store moved to"));

    window.reset();
    Create(); // the next start finds a sound store
    Serve(20);
    // The notices gathered by the fixture span both starts, so a count still at 1 means that the
    // second start reported nothing.
    EXPECT_EQ(notices.size(), 1);
}

TEST_F(Lifecycle, AnErrorInTheEventLoopIsLoggedAndASocketErrorRetriesTheLogin)
{
    Create();
    UserInfo->LoginID = "kim";
    UserInfo->LoginState = 1;
    // The handler receives nothing but the text, so a socket error has to be recognised by its
    // wording.
    window->ApplicationEvents1Exception("Windows socket error: connection reset (10054), on API 'recv'");
    EXPECT_EQ(UserInfo->LoginState, 0) << "a login under way is ended first";
    EXPECT_TRUE(window->Tm_AutoLogin()->isActive()) << "and tried again, without any updater";
    EXPECT_FALSE(window->ApplicationEnding());
    EXPECT_TRUE(notices.isEmpty());

    // The timer started by the first error is stopped, otherwise the check after the second error
    // could not tell who started it.
    window->Tm_AutoLogin()->stop();
    UserInfo->LoginState = 2;
    window->ApplicationEvents1Exception("list index out of bounds (3)");
    EXPECT_EQ(UserInfo->LoginState, 2) << "other errors are only logged";
    EXPECT_FALSE(window->Tm_AutoLogin()->isActive());
    const QString errors = ReadLog("ERROR");
    EXPECT_TRUE(errors.contains("Application Exception - Windows socket error: connection reset"));
    EXPECT_TRUE(errors.contains("Application Exception - list index out of bounds (3)"));
}

TEST_F(Lifecycle, LogFilesOlderThanThirtyDaysAreRemovedAtStart)
{
    ASSERT_TRUE(QDir().mkpath(LogDir()));
    // The two middle ages mark the limit: 31 days is removed, 30 days is kept. The text file is
    // the oldest, at 90 days, and survives because of its name.
    const QList<QPair<QString, int>> files = {
        {"ERROR20260228.log", 31}, {"EVENT20260301.log", 30}, {"INFO20260330.log", 1}, {"old.txt", 90}};
    for (const auto &[name, age] : files) {
        QFile file(LogDir() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        // The buffered byte must reach the disk before the time is set. Written later, when the
        // file closes, it would set the modification time back to now.
        file.flush();
        // Noon keeps the modification time well away from a change of day.
        ASSERT_TRUE(file.setFileTime(QDateTime(today.addDays(-age), QTime(12, 0)), QFileDevice::FileModificationTime));
    }
    Create();
    EXPECT_FALSE(QFile::exists(LogDir() + "ERROR20260228.log"));
    EXPECT_TRUE(QFile::exists(LogDir() + "EVENT20260301.log"));
    EXPECT_TRUE(QFile::exists(LogDir() + "INFO20260330.log"));
    EXPECT_TRUE(QFile::exists(LogDir() + "old.txt")) << "only log files";
}

TEST_F(Lifecycle, OrganisationListTakesThreeLinesPerOrganisation)
{
    Create();
    struct Case
    {
        const char *name;
        QStringList section;
        QStringList list;
        // Whether the call must add a LoadOrganizationList entry to the error log. A missing count
        // and -1 pass silently, while a count that is no number or too large is reported.
        bool logged;
    };
    // Each organisation gives name, code and server number, with an empty text for a missing key,
    // so two organisations make 2 x 3 = 6 entries. In the last case the count of 2000000000 is cut
    // to two organisations for a section of two lines, again 6 entries.
    const QList<Case> cases = {
        {"two organisations, one key missing",
         {"NUM_ORG=2", "ORG_NAME1=First", "ORG_CODE1=A1", "SERVER_NO1=1", "ORG_NAME2=Second", "ORG_CODE2=B2"},
         {"First", "A1", "1", "Second", "B2", ""},
         false},
        {"minus one is none", {"NUM_ORG=-1", "ORG_NAME1=First"}, {}, false},
        {"no count is none", {"ORG_NAME1=First"}, {}, false},
        {"a count that is no number is none", {"NUM_ORG=two", "ORG_NAME1=First"}, {}, true},
        {"a count past the section is bounded",
         {"NUM_ORG=2000000000", "ORG_NAME1=First"},
         {"First", "", "", "", "", ""},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The log keeps growing over the cases, so each one compares with the count before its own
        // call.
        const qsizetype before = ReadLog("ERROR").count("LoadOrganizationList");
        window->LoadOrganizationList(c.section);
        // The same window serves all cases, so this also shows that a call replaces the earlier
        // list: the second case must leave none of the first one's six entries.
        EXPECT_EQ(window->OrgList(), c.list);
        EXPECT_EQ(ReadLog("ERROR").count("LoadOrganizationList") > before, c.logged);
    }
}

} // namespace
