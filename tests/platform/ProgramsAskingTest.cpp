// Programs that ask each other: a program waiting for an answer still answers what it is asked
// meanwhile, and a question can be asked without waiting at all. Each "program" is a thread with a
// window of its own, so every question goes through the socket as between processes.
#include "platform/Programs.h"

#include "fakes/EventLoopWait.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <latch>

using namespace platform;

namespace {

class ProgramsAsking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        const QString folder = tmp.filePath(QStringLiteral("ipc"));
        ASSERT_TRUE(QDir().mkdir(folder));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        setProgramsFolder(folder);
    }
    void TearDown() override { setProgramsFolder(QString()); }

    QTemporaryDir tmp;
};

// A program on a thread of its own: its window answers its number plus dwData, and takes dwData
// 100 for a question; once both programs stand, each may send the other `sends` (blocking, as a
// timer of the program does) and records the answer, and whether its own handler ran meanwhile.
class AskingProgram : public QThread
{
public:
    AskingProgram(int number, std::latch &ready, std::latch &go)
        : number(number)
        , ready(ready)
        , go(go)
    {}
    std::atomic<bool> asks{true};
    std::atomic<quint32> sends{100};
    std::atomic<int> holdMs{0}; // how long its handler takes
    std::atomic<bool> answered{false};
    std::atomic<qint64> answer{0}, tookMs{-1};
    std::atomic<int> handled{0}, handledWhileWaiting{0};
    std::atomic<bool> stop{false};

protected:
    void run() override
    {
        bool waiting = false;
        ProgramWindow window(QStringLiteral("TAsking%1").arg(number), QStringLiteral("asking"), nullptr);
        window.setCopyDataHandler([&](quint32 dwData, const QByteArray &) {
            ++handled;
            handledWhileWaiting += waiting ? 1 : 0;
            QThread::msleep(holdMs);
            return qintptr(number + dwData);
        });
        window.setQuestionTest([](quint32 dwData, const QByteArray &) { return dwData == 100; });
        ready.count_down();
        go.wait();
        if (asks) {
            const ProgramWindowRef other = FindWindow(QStringLiteral("TAsking%1").arg(3 - number));
            QElapsedTimer took;
            took.start();
            qintptr result = 0;
            waiting = true;
            answered = SendCopyData(other, sends, "who", result, 3000);
            waiting = false;
            tookMs = took.elapsed();
            answer = result;
        }
        // Served until the test ends, as a program's event loop does.
        while (!stop)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

private:
    int number;
    std::latch &ready, &go;
};

TEST_F(ProgramsAsking, TwoProgramsAskingEachOtherAtOnceBothGetTheirAnswerAtOnce)
{
    // A question is answered meanwhile; a command is taken at once but acts once the wait is over,
    // so nothing the waiting caller holds is closed or changed under it.
    const struct
    {
        const char *what;
        bool secondAsks;
        quint32 secondSends;
        qint64 secondsAnswer;
        int firstHandledWhileWaiting;
    } cases[] = {
        {"the second serves its event loop", false, 0, 0, 0}, // control: the answer comes from its loop
        {"the second waits for the first's answer meanwhile", true, 100, 101, -1}, // -1: in or after its wait
        {"the second sends a command meanwhile", true, 200, 0, 0},
    };
    for (const auto &c : cases) {
        const char *what = c.what;
        const bool secondAsks = c.secondAsks;
        std::latch ready(2), go(1);
        AskingProgram first(1, ready, go), second(2, ready, go);
        second.asks = secondAsks;
        second.sends = c.secondSends;
        // The first still waits for its answer when the second's command comes.
        second.holdMs = c.secondSends == 200 ? 300 : 0;
        first.start();
        second.start();
        ready.wait();
        go.count_down();
        ASSERT_TRUE(WaitUntil([&] { return first.tookMs >= 0 && (!secondAsks || second.tookMs >= 0); }, 20000));
        ASSERT_TRUE(WaitUntil([&] { return first.handled == (secondAsks ? 1 : 0); }, 5000)) << what;
        EXPECT_EQ(second.handled, 1) << what;
        first.stop = second.stop = true;
        first.wait();
        second.wait();
        EXPECT_TRUE(first.answered) << what;
        EXPECT_EQ(first.answer, 102) << what;
        EXPECT_LT(first.tookMs, 1000) << what;
        if (c.firstHandledWhileWaiting >= 0)
            EXPECT_EQ(first.handledWhileWaiting, c.firstHandledWhileWaiting) << what;
        if (secondAsks) {
            EXPECT_TRUE(second.answered) << what;
            EXPECT_EQ(second.answer, c.secondsAnswer) << what;
            EXPECT_LT(second.tookMs, 1000) << what;
        }
    }
}

// A window on a thread of its own that answers after holdMs, or not at all when it is closed.
class AnsweringProgram : public QThread
{
public:
    explicit AnsweringProgram(int holdMs)
        : holdMs(holdMs)
    {}
    std::atomic<bool> listening{false};

protected:
    void run() override
    {
        ProgramWindow window(QStringLiteral("TAnswering"), QStringLiteral("answering"), nullptr);
        window.setCopyDataHandler([this](quint32 dwData, const QByteArray &data) {
            QThread::msleep(holdMs);
            return qintptr(dwData + data.size());
        });
        listening = window.isListening();
        exec();
    }

private:
    int holdMs;
};

TEST_F(ProgramsAsking, AQuestionAskedLaterIsAnsweredFromTheEventLoopOrNotAtAll)
{
    const struct
    {
        const char *what;
        int holdMs;
        bool windowGone;
        std::optional<qintptr> expected;
    } cases[] = {
        {"answered in time", 0, false, 103},
        {"answered too late", 1500, false, std::nullopt},
        {"the window has gone", 0, true, std::nullopt},
    };
    for (const auto &[what, holdMs, windowGone, expected] : cases) {
        AnsweringProgram program(holdMs);
        program.start();
        ASSERT_TRUE(WaitUntil([&] { return program.listening.load(); }, 10000)) << what;
        const ProgramWindowRef window = FindWindow(QStringLiteral("TAnswering"));
        ASSERT_FALSE(window.isNull()) << what;
        if (windowGone) {
            program.quit();
            program.wait();
        }
        QObject context;
        int calls = 0;
        std::optional<qintptr> answer;
        QElapsedTimer took;
        took.start();
        SendCopyDataLater(window, 100, "abc", 500, &context, [&](std::optional<qintptr> got) {
            ++calls;
            answer = got;
        });
        EXPECT_EQ(calls, 0) << what << ": never from inside the call";
        ASSERT_TRUE(WaitUntil([&] { return calls > 0; }, 5000)) << what;
        EXPECT_EQ(answer, expected) << what;
        EXPECT_LT(took.elapsed(), 1400) << what << ": the question is given up at its time-out";
        Serve(50);
        EXPECT_EQ(calls, 1) << what;
        program.quit();
        program.wait();
    }

    // The asker has gone before the answer came: nothing is called.
    AnsweringProgram program(300);
    program.start();
    ASSERT_TRUE(WaitUntil([&] { return program.listening.load(); }, 10000));
    int calls = 0;
    auto context = std::make_unique<QObject>();
    SendCopyDataLater(FindWindow(QStringLiteral("TAnswering")), 1, "x", 2000, context.get(),
                      [&](std::optional<qintptr>) { ++calls; });
    Serve(50);
    context.reset();
    Serve(600);
    EXPECT_EQ(calls, 0);
    program.quit();
    program.wait();
}

constexpr char SenderFolderVariable[] = "ORLIN_ASKING_FOLDER";

// Run by ACommandArrivingDuringAWaitActsOnceTheWaitIsOver: another program asks the waiting one a
// question, then gives it a command.
TEST(ProgramsAskingSender, DISABLED_AsksAndCommands)
{
    setProgramsFolder(qEnvironmentVariable(SenderFolderVariable));
    const ProgramWindowRef waiting = FindWindow(QStringLiteral("TWaiting"));
    ASSERT_FALSE(waiting.isNull());
    qintptr answer = -1;
    ASSERT_TRUE(SendCopyData(waiting, 100, "signed in?", answer, 5000));
    EXPECT_EQ(answer, 7);
    ASSERT_TRUE(SendCopyData(waiting, 200, "end", answer, 5000));
    EXPECT_EQ(answer, 0);
}

bool ProcessEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
}

// A window on a thread of its own that answers only once the process watched has ended.
class AnsweringAfterProcess : public QThread
{
public:
    std::atomic<bool> listening{false};
    std::atomic<qint64> watched{0};

protected:
    void run() override
    {
        ProgramWindow window(QStringLiteral("TSlow"), QStringLiteral("slow"), nullptr);
        window.setCopyDataHandler([this](quint32, const QByteArray &) {
            const QDeadlineTimer deadline(20000);
            while (!deadline.hasExpired() && !(watched > 0 && ProcessEnded(watched)))
                QThread::msleep(20);
            return qintptr(1);
        });
        listening = window.isListening();
        exec();
    }
};

// A program waiting for another's answer answers a third program's question meanwhile; that
// program's command is taken at once but acts only once the wait is over, so what the waiting
// caller holds (a window, a connection) is never closed or changed under it.
TEST_F(ProgramsAsking, ACommandArrivingDuringAWaitActsOnceTheWaitIsOver)
{
    bool inWait = false;
    QList<QPair<quint32, bool>> handled; // dwData, whether it came during the wait
    ProgramWindow window(QStringLiteral("TWaiting"), QStringLiteral("waiting"), nullptr);
    window.setCopyDataHandler([&](quint32 dwData, const QByteArray &) {
        handled.append({dwData, inWait});
        return qintptr(7);
    });
    window.setQuestionTest([](quint32 dwData, const QByteArray &) { return dwData == 100; });
    AnsweringAfterProcess slow;
    slow.start();
    ASSERT_TRUE(WaitUntil([&] { return slow.listening.load(); }, 10000));

    QProcess sender;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(SenderFolderVariable), programsFolder());
    sender.setProcessEnvironment(env);
    sender.setProcessChannelMode(QProcess::MergedChannels);
    sender.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=ProgramsAskingSender.DISABLED_AsksAndCommands"),
                  QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(sender.waitForStarted(30000));
    slow.watched = sender.processId();
    qintptr result = 0;
    inWait = true;
    EXPECT_TRUE(SendCopyData(FindWindow(QStringLiteral("TSlow")), 1, "x", result, 30000));
    inWait = false;
    EXPECT_EQ(result, 1);
    EXPECT_EQ(handled, (QList<QPair<quint32, bool>>{{100, true}}));
    Serve(50);
    EXPECT_EQ(handled, (QList<QPair<quint32, bool>>{{100, true}, {200, false}}));
    ASSERT_TRUE(WaitUntil([&] { return sender.state() == QProcess::NotRunning; }, 30000));
    const QByteArray output = sender.readAll();
    EXPECT_EQ(sender.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
    slow.quit();
    slow.wait();
}

} // namespace
