/*
 * Checks how the programs of one user find each other, exchange data and messages, keep a single
 * running copy and close one another. Each fixture test works in a private temporary folder, where
 * windows and mutexes leave the entries that other programs look up, so that folder and the clock
 * must be set before a window is made. Where a real second program is needed, the test starts its
 * own executable again with a filter for one disabled test and passes it the folder through the
 * environment. Answers to another process or thread are given while the test serves its event
 * loop, so waiting there polls instead of blocking.
 */
#include "platform/Programs.h"
#include "platform/Messages.h"

#include "fakes/EventLoopWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

const char *const FolderVariable = "ORLIN_TEST_PROGRAMS_FOLDER";
const QString MainClass = QStringLiteral("TFrm_OrlinTestMain");
const QString MainCaption = QString::fromUtf8("Tavin군 메신저");

// Records the posted messages a window receives.
class MessageSink : public QObject
{
public:
    // Takes window messages only; everything else goes on to QObject, which needs its own events
    // for timers and queued calls.
    bool event(QEvent *e) override
    {
        if (e->type() != WindowMessageEvent::type())
            return QObject::event(e);
        auto *m = static_cast<WindowMessageEvent *>(e);
        // The fields are copied because Qt deletes a posted event once it has been delivered.
        received.append({m->Msg, m->WParam, m->LParam});
        return true;
    }
    struct Message
    {
        quint32 msg;
        qintptr wParam, lParam;
    };
    QList<Message> received;
};

// Other processes start and end slowly on a loaded machine.
constexpr int ProcessTimeoutMs = 20000;

// Gives each test a folder of its own, so windows and locks of other tests or of running programs
// are never found. The folder and the clock are process-wide settings and are put back after each
// test.
class Programs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        folder = tmp.filePath(QStringLiteral("ipc"));
        ASSERT_TRUE(QDir().mkdir(folder));
        // The mode is set explicitly because mkdir follows the umask, and a folder that the group
        // can read or enter is not used at all.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        setProgramsFolder(folder);
    }
    void TearDown() override
    {
        // Runs after the locals of the test body are destroyed, so their windows and mutexes are
        // gone before the folder setting changes; the directory itself goes later, with tmp.
        setProgramsFolder(QString());
        setProgramsClock(nullptr);
    }

    QTemporaryDir tmp;
    QString folder;
};

// Run as the second program by CopyDataFromASecondProcessGetsTheAnswer.
TEST(ProgramsSecondProcess, DISABLED_SendsItsCommandLine)
{
    // This process has no fixture, so it must be told the parent's folder; with another one it
    // would not find the window.
    setProgramsFolder(qEnvironmentVariable(FolderVariable));
    const ProgramWindowRef main = FindWindow(MainClass, MainCaption);
    ASSERT_FALSE(main.isNull());
    EXPECT_TRUE(FindWindow(MainClass, QStringLiteral("another caption")).isNull());
    qintptr result = -1;
    // The explicit length keeps the closing zero byte: 8 characters, CR, LF and the zero make 11.
    // Without it the text would end at 10.
    ASSERT_TRUE(SendCopyData(main, 1001, QByteArray("/islogon\r\n\0", 11), result));
    EXPECT_EQ(result, 2);
    // A refusal is not reported to the sender: the call still returns true, and only the receiving
    // window learns of it, through postRefused.
    ASSERT_TRUE(PostProgramMessage(main, WM_USER + 5951, 7, -9)); // an internal message: refused
    ASSERT_TRUE(PostProgramMessage(main, 2028, 3, 4));            // accepted by this window
    ASSERT_TRUE(PostProgramMessage(main, WM_CLOSE, 7, -9));
}

TEST_F(Programs, CopyDataFromASecondProcessGetsTheAnswer)
{
    MessageSink sink;
    ProgramWindow window(MainClass, MainCaption, &sink);
    ASSERT_TRUE(window.isListening());
    // WM_CLOSE needs no such call, while 2028 has to be accepted by name before the second program
    // posts it.
    window.acceptPostedMessage(2028);
    QList<quint32> refused;
    QObject::connect(&window, &ProgramWindow::postRefused, [&](quint32 msg) { refused.append(msg); });
    QList<QPair<quint32, QByteArray>> got;
    window.setCopyDataHandler([&](quint32 dwData, const QByteArray &data) {
        got.append({dwData, data});
        return qintptr(2);
    });

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(FolderVariable), folder);
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    // Both arguments are needed: the filter picks the one test, and without the second flag gtest
    // skips a test whose name begins with DISABLED_.
    second.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=ProgramsSecondProcess.DISABLED_SendsItsCommandLine"),
                  QStringLiteral("--gtest_also_run_disabled_tests")});
    // Polls instead of using waitForFinished, since the window that must answer the second program
    // lives on this thread.
    ASSERT_TRUE(WaitUntil([&] { return second.state() == QProcess::NotRunning; }, 60000));
    const QByteArray output = second.readAll();
    EXPECT_EQ(second.exitCode(), 0) << output.constData();
    // The exit code alone proves little, as gtest also ends with 0 when the filter matches no
    // test.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();

    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].first, 1001u);
    EXPECT_EQ(got[0].second, QByteArray("/islogon\r\n\0", 11));
    // Posts carry no answer, so the last may still be on its way when the sender has ended.
    ASSERT_TRUE(WaitUntil([&] { return sink.received.size() >= 2; }, ProcessTimeoutMs));
    // WM_CLOSE and the accepted message come through from another program; the internal one not.
    ASSERT_EQ(sink.received.size(), 2);
    EXPECT_EQ(sink.received[0].msg, 2028u);
    EXPECT_EQ(sink.received[0].wParam, 3);
    EXPECT_EQ(sink.received[1].msg, WM_CLOSE);
    EXPECT_EQ(sink.received[1].wParam, 7);
    EXPECT_EQ(sink.received[1].lParam, -9);
    EXPECT_EQ(refused, QList<quint32>{WM_USER + 5951});
}

TEST(ProgramsProcess, CoreDumpsCanBeForbidden)
{
    // In a child, so this test process stays as it was.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves with _exit so that it runs none of the exit handlers or test reporting
    // inherited from the parent. Its code is 0 only if the call succeeded and the kernel then
    // reports the process as not dumpable.
    if (child == 0)
        ::_exit(platform::forbidCoreDumps() && ::prctl(PR_GET_DUMPABLE) == 0 ? 0 : 1);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(Programs, APeerOfAnotherUserIsRefused)
{
    MessageSink sink;
    ProgramWindow window(MainClass, MainCaption, &sink);
    int handled = 0;
    window.setCopyDataHandler([&](quint32, const QByteArray &) { return qintptr(++handled); });
    // Reports a uid one above our own for any connection, so the sender looks like another user
    // although it is a thread of this process.
    window.setPeerUidSource([](qintptr) { return std::optional<uid_t>(::getuid() + 1); });
    int refused = 0;
    QObject::connect(&window, &ProgramWindow::peerRefused, [&] { ++refused; });

    // Sent from another thread so it goes through the socket as another program's would.
    qintptr result = 77;
    // Starts as the opposite of what is expected, as does result with 77: a refused call must
    // return false and leave the result untouched.
    bool sent = true;
    std::atomic<bool> done{false};
    std::thread sender([&] {
        sent = SendCopyData(FindWindow(MainClass, MainCaption), 1001, "/logout", result, 5000);
        done = true;
    });
    // Joining at once would block the thread that has to deal with the connection, and the sender
    // could then only run into its time-out.
    WaitUntil([&] { return done.load(); }, ProcessTimeoutMs);
    sender.join();
    EXPECT_FALSE(sent);
    EXPECT_EQ(result, 77);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(refused, 1);

    // The real source reports this user on both ends of a local connection.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(socketPeerUid(pair[0]), std::optional<uid_t>(::getuid()));
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST_F(Programs, WindowsAreFoundByClassAndCaptionWhileTheyLive)
{
    QObject target;
    auto first = std::make_unique<ProgramWindow>(QStringLiteral("TMemvo"), QStringLiteral("Memvo"), &target);
    ProgramWindow second(QStringLiteral("TMemvo"), QStringLiteral("Memvo 2"), &target);
    EXPECT_EQ(FindWindow(QStringLiteral("TMemvo")).Id, second.id()); // newest first
    // The caption must match whole: were a prefix enough, the newer "Memvo 2" would be returned
    // here.
    EXPECT_EQ(FindWindow(QStringLiteral("TMemvo"), QStringLiteral("Memvo")).Id, first->id());
    EXPECT_TRUE(FindWindow(QStringLiteral("TOther")).isNull());

    first->setCaption(QStringLiteral("renamed"));
    EXPECT_TRUE(FindWindow(QStringLiteral("TMemvo"), QStringLiteral("Memvo")).isNull());
    EXPECT_EQ(FindWindow(QStringLiteral("TMemvo"), QStringLiteral("renamed")).Id, first->id());
    first.reset();
    EXPECT_TRUE(FindWindow(QStringLiteral("TMemvo"), QStringLiteral("renamed")).isNull());

    // An entry left by a program that died is dropped.
    QFile stale(folder + QStringLiteral("/999999999-1.win"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // The pid is beyond what Linux hands out, so no such process can exist. The class matches and
    // the creation time lies far ahead, so if the entry were kept it would be found before the
    // living window.
    stale.write(R"({"class":"TMemvo","caption":"Memvo","pid":999999999,"created":99999999999999})");
    stale.close();
    EXPECT_EQ(FindWindow(QStringLiteral("TMemvo")).Id, second.id());
    EXPECT_FALSE(stale.exists());

    // Same thread: the answer comes at once, without a socket round trip.
    second.setCopyDataHandler([](quint32 dwData, const QByteArray &data) { return qintptr(dwData + data.size()); });
    qintptr result = 0;
    EXPECT_TRUE(SendCopyData(FindWindow(QStringLiteral("TMemvo")), 100, "abc", result));
    EXPECT_EQ(result, 103);
}

TEST_F(Programs, WindowsAreFoundNewestFirstWhateverTheClockSays)
{
    const struct
    {
        const char *what;
        std::function<qint64()> clock;
    } clocks[] = {
        {"many made in one millisecond",
         [] {
             return qint64(1700000000000);
         }},
        {"the clock set back meanwhile",
         [t = qint64(1700000000000)]() mutable {
             // Each call returns one millisecond less than the last, so a later window gets an
             // earlier time and sorting by time alone would reverse the list.
             return t--;
         }},
    };
    for (const auto &c : clocks) {
        SCOPED_TRACE(c.what);
        setProgramsClock(c.clock);
        QObject target;
        std::vector<std::unique_ptr<ProgramWindow>> windows;
        QStringList newestFirst;
        // Twelve windows take a running count past 9, where sorting as text would put 10 before 9.
        for (int i = 0; i < 12; ++i) {
            windows.push_back(
                std::make_unique<ProgramWindow>(QStringLiteral("TMemvo"), QStringLiteral("Memvo"), &target));
            newestFirst.prepend(windows.back()->id());
        }
        windows.front()->setCaption(QStringLiteral("renamed")); // keeps its place
        QStringList found;
        for (const ProgramWindowRef &window : FindWindows(QStringLiteral("TMemvo")))
            found.append(window.Id);
        // Compared as joined text so that a failure prints both orders in full.
        EXPECT_EQ(found.join(u' ').toStdString(), newestFirst.join(u' ').toStdString());
    }
}

TEST_F(Programs, AFolderOthersMayEnterIsNotUsed)
{
    // Read and enter rights for the group are enough to rule the folder out, even without write.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    EXPECT_TRUE(programsFolder().isEmpty());
    QObject target;
    ProgramWindow window(MainClass, MainCaption, &target);
    EXPECT_FALSE(window.isListening());
    const NamedMutex mutex(QStringLiteral("Orlin"));
    EXPECT_FALSE(mutex.isHeld());
    EXPECT_FALSE(mutex.alreadyExists()) << "unusable is not the same as held by another start";
    EXPECT_TRUE(mutex.unusable());
}

TEST_F(Programs, AForeignSharedFolderGivesWayToAPrivateOne)
{
    const QString temp = tmp.filePath(QStringLiteral("tmp"));
    const QString cache = tmp.filePath(QStringLiteral("home/.cache"));
    ASSERT_TRUE(QDir().mkpath(temp));
    const QString shared = temp + QStringLiteral("/orlin-%1").arg(::getuid());
    QString note;
    EXPECT_EQ(resolveProgramsFolder({}, temp, cache, note), shared);
    EXPECT_TRUE(note.isEmpty());

    // Someone made the predictable name first, open to all.
    QFile::setPermissions(shared, QFileDevice::Permissions(0x7777));
    const QString chosen = resolveProgramsFolder({}, temp, cache, note);
    EXPECT_EQ(chosen, cache + QStringLiteral("/orlin-programs"));
    EXPECT_EQ(QFile::permissions(chosen) & QFileDevice::Permissions(0x0077), QFileDevice::Permissions());
    EXPECT_TRUE(note.contains(shared) && note.contains(chosen)) << note.toStdString();
    EXPECT_EQ(resolveProgramsFolder({}, temp, cache, note), chosen) << "every program of the user agrees";

    // With the shared folder spoilt and no cache path there is nothing to fall back on: the result
    // is empty and the note is still filled.
    EXPECT_TRUE(resolveProgramsFolder({}, temp, QString(), note).isEmpty());
    EXPECT_FALSE(note.isEmpty());
}

TEST_F(Programs, NamedMutexHasOneHolder)
{
    // The slash cannot stand in a file name, and the space and Hangul test the rest of the mapping
    // from name to lock file.
    const QString name = QString::fromUtf8("Tavin 메신저 Mutex/1");
    EXPECT_FALSE(NamedMutex::exists(name));
    {
        NamedMutex first(name);
        ASSERT_TRUE(first.isHeld());
        EXPECT_FALSE(first.alreadyExists());
        EXPECT_TRUE(NamedMutex::exists(name));
        // The lock is refused even within the same process, so it belongs to the object and not to
        // the process.
        NamedMutex second(name);
        EXPECT_FALSE(second.isHeld());
        EXPECT_TRUE(second.alreadyExists());
    }
    EXPECT_FALSE(NamedMutex::exists(name));
    NamedMutex again(name);
    EXPECT_TRUE(again.isHeld());
    // Releasing and taking the mutex again leads to the same single lock file, directly in the
    // folder.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("mutex-*.lock")}).size(), 1);
}

class TerminateProgramTest : public Programs
{
protected:
    // A copy of sleep under its own path, so only our children match it.
    QString sleeper(const QString &sub)
    {
        const QString dir = tmp.filePath(sub);
        QDir().mkpath(dir);
        const QString path = dir + QStringLiteral("/sleeper");
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // a string. The copy fails if the target exists, so each call needs its own sub.
        EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), path));
        return path;
    }
};

TEST_F(TerminateProgramTest, ClosesTheNamedProgramOnly)
{
    const QString a = sleeper(QStringLiteral("a")), b = sleeper(QStringLiteral("b"));
    QProcess first, other;
    first.start(a, {QStringLiteral("30")});
    other.start(b, {QStringLiteral("30")});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return findProcesses(a).size() == 1; }, ProcessTimeoutMs));
    EXPECT_EQ(findProcesses(a), QList<qint64>{first.processId()});

    EXPECT_EQ(terminateProgram(a, 5000), TerminateResult::NotRunningOrClosed);
    EXPECT_TRUE(first.waitForFinished(5000));
    // Both programs have the file name sleeper, so this shows that the full path decides which one
    // is closed.
    EXPECT_EQ(other.state(), QProcess::Running);
    EXPECT_EQ(terminateProgram(a, 100), TerminateResult::NotRunningOrClosed); // none left
    EXPECT_EQ(terminateProgram(tmp.filePath(QStringLiteral("missing")), 100), TerminateResult::NotRunningOrClosed);
    other.kill();
    other.waitForFinished();
}

TEST_F(TerminateProgramTest, KillsAProgramThatIgnoresTheCloseRequest)
{
    const QString path = sleeper(QStringLiteral("c"));
    QProcess stubborn;
    // An ignored signal stays ignored across exec.
    stubborn.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("trap '' TERM; exec \"$0\" 30"), path});
    ASSERT_TRUE(stubborn.waitForStarted());
    // waitForStarted speaks only for the shell. Once the sleeper's path shows up, exec has
    // happened, and with it the trap that came before.
    ASSERT_TRUE(WaitUntil([&] { return findProcesses(path).size() == 1; }, ProcessTimeoutMs));
    EXPECT_EQ(terminateProgram(path, 200), TerminateResult::Killed);
    EXPECT_TRUE(stubborn.waitForFinished(5000));
    // Qt reports death by a signal as CrashExit; a sleep that simply ran out would give
    // NormalExit.
    EXPECT_EQ(stubborn.exitStatus(), QProcess::CrashExit);
}

} // namespace
