// Two processes: a later start of the program hands its command line to the running window and
// ends; the running window answers "/islogon" over the same channel.
#include "LaterStart.h"
#include "MainWindowFixture.h"
#include "client/ProgramEntry.h"

#include <atomic>
#include <thread>
#include <unistd.h>

namespace {

class SecondStart : public MainWindowFixture
{
protected:
    // Runs the program as a later start would; its exit code.
    int RunProgram(const QStringList &arguments) { return RunLaterStart(dir, arguments, output); }

    // "/islogon" as the note program asks it: from another program, through the socket.
    qintptr AskIsLogon(const QString &id, bool expectSent = true)
    {
        std::atomic<bool> done = false;
        qintptr reply = -99;
        bool sent = false;
        std::thread asker([&] {
            const platform::ProgramWindowRef main =
                platform::FindWindow(TFrm_Main_Orlin::ClassName, TFrm_Main_Orlin::MainCaption);
            sent = !main.isNull() &&
                   platform::SendCopyData(main, TFrm_Main_Orlin::CopyDataCommand,
                                          TFrm_Main_Orlin::JoinCommandText({"Tavin Messenger", "/islogon", id}), reply);
            done = true;
        });
        EXPECT_TRUE(spinUntil([&] { return done.load(); }));
        asker.join();
        EXPECT_EQ(sent, expectSent);
        return reply;
    }

    QString orlin = BuiltOrlin();
    QByteArray output;
};

TEST_F(SecondStart, HandsItsCommandLineToTheRunningWindowAndEnds)
{
    ASSERT_FALSE(orlin.isEmpty()) << "the program is built beside the tests";
    platform::NamedMutex firstStart(QString::fromLatin1(ProgramEntry::MutexName));
    ASSERT_TRUE(firstStart.isHeld());

    // The first start has no window yet: the text is lost and the later start still ends.
    EXPECT_EQ(RunProgram({QStringLiteral("/show")}), 0) << output.constData();

    programPath = orlin;
    Create();
    HideProgram();
    EXPECT_EQ(RunProgram({QStringLiteral("/SHOW")}), 0) << output.constData();
    EXPECT_TRUE(spinUntil([&] { return ProgramShown(); }));

    EXPECT_EQ(AskIsLogon(QStringLiteral("kim")), 0);
    LogIn();
    EXPECT_EQ(AskIsLogon(QStringLiteral("park")), 1);
    EXPECT_EQ(AskIsLogon(QStringLiteral("kim")), 2);

    // A later start can end the running program.
    EXPECT_EQ(RunProgram({QStringLiteral("/stopapp")}), 0) << output.constData();
    EXPECT_TRUE(spinUntil([&] { return window->ApplicationEnding(); }));
}

TEST_F(SecondStart, CommandsFromAnotherUsersProgramAreRefusedUnread)
{
    Create();
    LogIn();
    window->hide();
    window->CommandWindow()->setPeerUidSource([](qintptr) { return std::optional<uid_t>(::getuid() + 1); });
    EXPECT_EQ(AskIsLogon(QStringLiteral("kim"), false), -99);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
}

} // namespace
