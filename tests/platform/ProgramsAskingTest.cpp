// Programs that ask each other: a program waiting for an answer still answers what it is asked
// meanwhile, and a question can be asked without waiting at all. Each "program" is a thread with a
// window of its own, so every question goes through the socket as between processes.
#include "platform/Programs.h"

#include "fakes/EventLoopWait.h"

#include <QElapsedTimer>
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

// A program on a thread of its own: its window answers its number plus dwData; once both programs
// stand, each may ask the other (blocking, as a timer of the program does) and records the answer.
class AskingProgram : public QThread
{
public:
    AskingProgram(int number, std::latch &ready, std::latch &go)
        : number(number)
        , ready(ready)
        , go(go)
    {}
    std::atomic<bool> asks{true};
    std::atomic<bool> answered{false};
    std::atomic<qint64> answer{0}, tookMs{-1};
    std::atomic<bool> stop{false};

protected:
    void run() override
    {
        ProgramWindow window(QStringLiteral("TAsking%1").arg(number), QStringLiteral("asking"), nullptr);
        window.setCopyDataHandler([this](quint32 dwData, const QByteArray &) { return qintptr(number + dwData); });
        ready.count_down();
        go.wait();
        if (asks) {
            const ProgramWindowRef other = FindWindow(QStringLiteral("TAsking%1").arg(3 - number));
            QElapsedTimer took;
            took.start();
            qintptr result = 0;
            answered = SendCopyData(other, 100, "who", result, 3000);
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
    const struct
    {
        const char *what;
        bool secondAsks;
    } cases[] = {
        {"the second serves its event loop", false}, // control: the answer comes from its loop
        {"the second waits for the first's answer meanwhile", true},
    };
    for (const auto &c : cases) {
        const char *what = c.what;
        const bool secondAsks = c.secondAsks;
        std::latch ready(2), go(1);
        AskingProgram first(1, ready, go), second(2, ready, go);
        second.asks = secondAsks;
        first.start();
        second.start();
        ready.wait();
        go.count_down();
        ASSERT_TRUE(WaitUntil([&] { return first.tookMs >= 0 && (!secondAsks || second.tookMs >= 0); }, 20000));
        first.stop = second.stop = true;
        first.wait();
        second.wait();
        EXPECT_TRUE(first.answered) << what;
        EXPECT_EQ(first.answer, 102) << what;
        EXPECT_LT(first.tookMs, 1000) << what;
        if (secondAsks) {
            EXPECT_TRUE(second.answered) << what;
            EXPECT_EQ(second.answer, 101) << what;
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

} // namespace
