// The messenger program as the desktop ends it: the session's TERM, Ctrl-C's INT and the
// terminal's HUP end it at once through its shutdown, with its login form shown; and a session bus
// that takes the connection and never answers, first or behind an entry nobody listens at, holds
// neither the login form nor the end.
#include "client/MainWindow.h"
#include "fakes/ProgramProcess.h"
#include "platform/Programs.h"

#include <gtest/gtest.h>

namespace {

enum class Bus { None, Silent, SilentBehindADeadOne };

struct EndCase
{
    const char *name;
    int signal;
    Bus bus;
};

class ProgramEnd : public ::testing::TestWithParam<EndCase>
{
protected:
    void TearDown() override { platform::setProgramsFolder(QString()); }

    // The running program answers a later start's "/islogon" (0: nobody signed in). Its main
    // window takes commands only once it is made, the login form shown, and its event loop runs.
    static bool Answers(ProgramProcess &orlin)
    {
        const platform::ProgramWindowRef window =
            platform::FindWindow(TFrm_Main_Orlin::ClassName, TFrm_Main_Orlin::MainCaption);
        qintptr reply = -1;
        return !window.isNull() &&
               platform::SendCopyData(window, TFrm_Main_Orlin::CopyDataCommand,
                                      TFrm_Main_Orlin::JoinCommandText({"Tavin Messenger", "/islogon", "kim"}), reply,
                                      500) &&
               reply == 0;
    }
};

TEST_P(ProgramEnd, OneRequestEndsTheProgramThroughItsShutdown)
{
    ProgramProcess orlin(QStringLiteral("Orlin"));
    platform::setProgramsFolder(orlin.Folder("XDG_RUNTIME_DIR") + QStringLiteral("/orlin"));
    std::unique_ptr<SilentSessionBus> bus;
    if (GetParam().bus != Bus::None) {
        bus = std::make_unique<SilentSessionBus>(orlin.world.filePath(QStringLiteral("bus")));
        ASSERT_TRUE(bus->Listening());
        orlin.env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                         GetParam().bus == Bus::Silent ? bus->Address() : bus->AddressBehindADeadSocket());
    }
    orlin.Start({});
    // A few seconds on an idle machine; the limit leaves room for a loaded one.
    ASSERT_TRUE(WaitUntil([&] { return Answers(orlin) || !orlin.Running(); }, 60000)) << orlin.Output().constData();
    ASSERT_TRUE(orlin.Running()) << orlin.Output().constData();

    EXPECT_TRUE(orlin.EndsOn(GetParam().signal, 20000)) << orlin.Output().constData();
    EXPECT_TRUE(orlin.AnyFileHolds("========== PROGRAM E N D")) << "the shutdown wrote its end";
    EXPECT_EQ(orlin.ExitCode(), 0) << orlin.Output().constData();
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ProgramEnd,
    ::testing::Values(EndCase{"TermWithASilentBus", SIGTERM, Bus::Silent},
                      EndCase{"TermWithASilentBusBehindADeadOne", SIGTERM, Bus::SilentBehindADeadOne},
                      EndCase{"Interrupt", SIGINT, Bus::None}, EndCase{"HangUp", SIGHUP, Bus::None}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
