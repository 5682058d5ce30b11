// The note program as the desktop ends it: running beside the signed-in messenger with its manager
// shown, one TERM, INT or HUP ends it through its own end (the notes saved), not by the signal's
// kill; a session bus that never answers, in whatever form of address, holds neither.
#include "core/SiteSettings.h"
#include "fakes/ProgramProcess.h"
#include "fakes/SessionBusForms.h"
#include "platform/Programs.h"

#include <gtest/gtest.h>

namespace {

// Starts the program beside the messenger, signed in as its user, waits until it asked the
// messenger from its event loop and ends it with signal.
void RunsBesideTheMessengerAndEndsOn(ProgramProcess &notes, int signal)
{
    // The plug-in's identification text is the site's.
    const QString ident =
        QString::fromUtf8(SiteSettings::fromFile(QCoreApplication::applicationDirPath() + QStringLiteral("/orlin.conf"))
                              .identificationText());
    platform::setProgramsFolder(notes.Folder("XDG_RUNTIME_DIR") + QStringLiteral("/orlin"));
    // The program asks the messenger at its start and then every second from its event loop.
    platform::ProgramWindow messenger(QStringLiteral("TFrm_Main_Orlin"), QString::fromUtf8("Tavin군 메신저"), nullptr);
    int asked = 0;
    messenger.setCopyDataHandler([&asked](quint32, const QByteArray &) {
        ++asked;
        return qintptr(2);
    });
    notes.Start({QStringLiteral("/run"), ident, QStringLiteral("4"), QString::fromUtf8("메모장"),
                 QStringLiteral("org.kim"), QString::fromUtf8("김철수"), QStringLiteral("Show")});
    const bool asking = WaitUntil([&] { return asked >= 2 || !notes.Running(); }, 60000);
    const bool ended = asking && notes.Running() && notes.EndsOn(signal, 20000);
    platform::setProgramsFolder(QString());
    ASSERT_TRUE(asking) << "signal " << signal << ": " << notes.Output().constData();
    EXPECT_TRUE(ended) << "signal " << signal << ": " << notes.Output().constData();
    EXPECT_EQ(notes.ExitCode(), 0);
}

TEST(MemvoEnd, EachTerminateSignalEndsTheProgramThroughItsEnd)
{
    const struct
    {
        int signal;
        bool silentBus;
    } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGTERM, true}};
    for (const auto &[signal, silentBus] : cases) {
        ProgramProcess notes(QStringLiteral("Memvo"));
        std::unique_ptr<SilentSessionBus> bus;
        std::unique_ptr<PrivateDisplay> display;
        if (silentBus) {
            bus = std::make_unique<SilentSessionBus>(notes.world.filePath(QStringLiteral("bus")));
            ASSERT_TRUE(bus->Listening());
            notes.env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus->AddressBehindADeadSocket());
            // Offscreen the program never asks the bus; on a display its tray icon does.
            display = std::make_unique<PrivateDisplay>();
            ASSERT_FALSE(display->name.isEmpty());
            display->Use(notes);
        }
        RunsBesideTheMessengerAndEndsOn(notes, signal);
    }
}

class MemvoUnderBus : public ::testing::TestWithParam<BusForm>
{};

TEST_P(MemvoUnderBus, TheProgramStartsAndOneTermEndsIt)
{
    ProgramProcess notes(QStringLiteral("Memvo"));
    const SessionBusOfForm bus(GetParam(), notes.world.path());
    ASSERT_TRUE(bus.ready);
    notes.env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(bus.address));
    const PrivateDisplay display;
    ASSERT_FALSE(display.name.isEmpty());
    display.Use(notes);
    RunsBesideTheMessengerAndEndsOn(notes, SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Forms, MemvoUnderBus, ::testing::ValuesIn(AllBusForms),
                         [](const auto &info) { return BusFormName(info.param); });

} // namespace
