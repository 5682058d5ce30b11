// The program takes commands from its first moment: its window is there while the messenger's
// first answer is awaited, a run check and an end act at once, and what needs the user's notes
// acts once the answer is in. The messenger that does not answer is a window on a thread of its
// own whose answer is held (as a busy or stopped messenger holds it).
#include "MemvoFixture.h"
#include "fakes/ProgramProcess.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace memvo;

namespace {

class HeldMessenger : public QThread
{
public:
    ~HeldMessenger() override
    {
        Release(2);
        quit();
        wait();
    }
    // The questions asked so far get answer, and so does every later one.
    void Release(int answer)
    {
        std::lock_guard lock(FMutex);
        FAnswer = answer;
        FReleased = true;
        FReleasedChanged.notify_all();
    }
    std::atomic<bool> listening{false};
    std::atomic<int> asked{0};

protected:
    void run() override
    {
        platform::ProgramWindow window(QStringLiteral("TFrm_Main_Orlin"), QString::fromUtf8("Tavin군 메신저"), nullptr);
        window.setCopyDataHandler([this](quint32, const QByteArray &) {
            ++asked;
            std::unique_lock lock(FMutex);
            FReleasedChanged.wait(lock, [this] { return FReleased; });
            return qintptr(FAnswer);
        });
        listening = window.isListening();
        exec();
    }

private:
    std::mutex FMutex;
    std::condition_variable FReleasedChanged;
    bool FReleased = false;
    int FAnswer = 2;
};

class MemvoFirstMoment : public MemvoFixture
{
protected:
    // The messenger's window is the held one from now on.
    void HoldMessenger(HeldMessenger &held)
    {
        held.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return held.listening.load(); }));
        messenger.reset();
    }
    static QByteArray IsRun(const char *id)
    {
        return Lines({QStringLiteral("ORLIN-MEMVO"), QStringLiteral("/isrun"), QStringLiteral("\"%1\"").arg(Ident),
                      QStringLiteral("4"), QString::fromUtf8("\"메모장\""), QLatin1String(id),
                      QString::fromUtf8("\"김철수\"")}) +
               '\0';
    }
    // Another start of the program on the folders of notes, as a person types it, which must end
    // with 0; how long it took.
    static qint64 Typed(ProgramProcess &notes, const QStringList &arguments, const char *what)
    {
        ProgramProcess typed(QStringLiteral("Memvo"));
        typed.env = notes.env;
        QElapsedTimer took;
        took.start();
        typed.Start(arguments);
        EXPECT_TRUE(WaitUntil([&] { return !typed.Running(); }, 30000)) << what;
        const qint64 ms = took.elapsed();
        EXPECT_EQ(typed.ExitCode(), 0) << what << " " << arguments.join(' ').toStdString()
                                       << typed.Output().constData();
        return ms;
    }
};

} // namespace

// The manager asked for before the answer shows once the messenger says the program runs for its
// user; the messenger of another user ends the program with nothing of the user opened.
TEST_F(MemvoFirstMoment, WhatComesBeforeTheMessengersFirstAnswerActsOnceItIsIn)
{
    const struct
    {
        const char *what;
        int answer;
        bool runs;
    } cases[] = {
        {"signed in as the program's user", 2, true},
        {"signed in as another user", 1, false},
    };
    const QString database = dataDir + QStringLiteral("4/ORG.KIM.db");
    for (const auto &c : cases) {
        QDir(dataDir + QStringLiteral("4")).removeRecursively();
        HeldMessenger held;
        HoldMessenger(held);
        memvo::TMemvoEnvironment env = Environment(RunLine(QStringLiteral("org.kim"), QStringLiteral("Hide")));
        env.TimerScale = 1.0; // the messenger's 10 s
        program = MakeMemvo(std::move(env));
        ASSERT_FALSE(program->Ended()) << c.what;
        ASSERT_TRUE(QTest::qWaitFor([&] { return held.asked > 0; })) << c.what;

        EXPECT_EQ(Send(1001, IsRun("\"org.kim\"")), 10) << c.what;
        EXPECT_EQ(Send(1001, Lines(RunLine())), 0) << c.what; // "Show"
        QTest::qWait(300);
        EXPECT_FALSE(program->isVisible()) << c.what;
        EXPECT_FALSE(program->StartedForUser()) << c.what;
        EXPECT_FALSE(QFile::exists(database)) << c.what;

        held.Release(c.answer);
        EXPECT_TRUE(QTest::qWaitFor([&] { return program->Ended() || program->isVisible(); })) << c.what;
        EXPECT_EQ(program->isVisible(), c.runs) << c.what;
        EXPECT_EQ(program->Ended(), !c.runs) << c.what;
        EXPECT_EQ(QFile::exists(database), c.runs) << c.what;
        program.reset();
        StartMessenger();
    }
}

// The real program and the commands a person types beside it, with the messenger answering its
// first question and with the messenger holding that answer: another start for the same user is
// taken at once, and an end ends it at once.
TEST_F(MemvoFirstMoment, CommandsTypedBeforeTheMessengerAnswersAreTakenAtOnce)
{
    for (const bool answering : {true, false}) {
        const char *what = answering ? "the messenger answers" : "the messenger holds its answer";
        ProgramProcess notes(QStringLiteral("Memvo"));
        const QString ident = OnTheFoldersOf(notes);
        HeldMessenger held;
        if (!answering)
            HoldMessenger(held);
        const QStringList run = {QStringLiteral("/run"),    ident,
                                 QStringLiteral("4"),       QString::fromUtf8("메모장"),
                                 QStringLiteral("org.kim"), QString::fromUtf8("김철수")};
        notes.Start(run + QStringList{QStringLiteral("Hide")});
        ASSERT_TRUE(
            WaitUntil([&] { return (answering ? logons.size() : held.asked.load()) > 0 || !notes.Running(); }, 30000))
            << what;
        ASSERT_TRUE(notes.Running()) << what << notes.Output().constData();

        EXPECT_LT(Typed(notes, run + QStringList{QStringLiteral("Show")}, what), 2500)
            << what << ": the start waited as for another user's program";
        EXPECT_TRUE(notes.Running()) << what;

        const qint64 stopMs = Typed(notes, {QStringLiteral("/stop")}, what);
        EXPECT_TRUE(WaitUntil([&] { return !notes.Running(); }, 5000)) << what << " took " << stopMs << " ms";
        EXPECT_EQ(notes.ExitCode(), 0) << what << notes.Output().constData();
    }
}
