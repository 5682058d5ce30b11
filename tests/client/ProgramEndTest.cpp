// The messenger program as the desktop ends it: the session's TERM, Ctrl-C's INT, the
// terminal's HUP and a log-out's TERM and HUP together end it at once through its shutdown, with its login form shown;
// and a session bus that takes the connection and never answers, in whatever form of address, holds neither the login
// form nor the end.
#include "MessengerAnswers.h"
#include "fakes/ProgramProcess.h"
#include "fakes/SessionBusForms.h"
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

// Starts the program, waits for its login form and ends it with signal.
void ShowsItsLoginFormAndEndsOn(ProgramProcess &orlin, int signal)
{
    orlin.Start({});
    // A few seconds on an idle machine; the limit leaves room for a loaded one.
    ASSERT_TRUE(WaitUntil([&] { return MessengerAnswers() || !orlin.Running(); }, 60000)) << orlin.Output().constData();
    ASSERT_TRUE(orlin.Running()) << orlin.Output().constData();

    EXPECT_TRUE(orlin.EndsOn(signal, 20000)) << orlin.Output().constData();
    EXPECT_TRUE(orlin.AnyFileHolds("========== PROGRAM E N D")) << "the shutdown wrote its end";
    EXPECT_EQ(orlin.ExitCode(), 0) << orlin.Output().constData();
}

class ProgramEnd : public ::testing::TestWithParam<EndCase>
{
protected:
    void TearDown() override { platform::setProgramsFolder(QString()); }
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
    ShowsItsLoginFormAndEndsOn(orlin, GetParam().signal);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ProgramEnd,
    ::testing::Values(EndCase{"TermWithASilentBus", SIGTERM, Bus::Silent},
                      EndCase{"TermWithASilentBusBehindADeadOne", SIGTERM, Bus::SilentBehindADeadOne},
                      EndCase{"Interrupt", SIGINT, Bus::None}, EndCase{"HangUp", SIGHUP, Bus::None},
                      EndCase{"LogOutTermAndHup", kLogOut, Bus::None}),
    [](const auto &info) { return std::string(info.param.name); });

// On a display of its own the program asks the bus as on a desktop (its tray icon, the
// accessibility bridge, the password store).
class ProgramUnderBus : public ::testing::TestWithParam<BusForm>
{
protected:
    void TearDown() override { platform::setProgramsFolder(QString()); }
};

TEST_P(ProgramUnderBus, TheLoginFormShowsAndOneTermEndsTheProgram)
{
    ProgramProcess orlin(QStringLiteral("Orlin"));
    platform::setProgramsFolder(orlin.Folder("XDG_RUNTIME_DIR") + QStringLiteral("/orlin"));
    const SessionBusOfForm bus(GetParam(), orlin.world.path());
    ASSERT_TRUE(bus.ready);
    orlin.env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(bus.address));
    const PrivateDisplay display;
    ASSERT_FALSE(display.name.isEmpty());
    display.Use(orlin);
    ShowsItsLoginFormAndEndsOn(orlin, SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Forms, ProgramUnderBus, ::testing::ValuesIn(AllBusForms),
                         [](const auto &info) { return BusFormName(info.param); });

} // namespace
