// The note program as the desktop ends it: running beside the signed-in messenger with its manager
// shown, one TERM, INT or HUP ends it through its own end (the notes saved), not by the signal's
// kill; a session bus that never answers, in whatever form of address, holds neither. When its
// end is stuck (its room's disk frozen), a second signal ends it at once.
#include "core/SiteSettings.h"
#include "fakes/ProgramProcess.h"
#include "fakes/SessionBusForms.h"
#include "fakes/SmallFileSystem.h"
#include "platform/Programs.h"
#include "platform/TerminateSignals.h"

#include <QDir>
#include <QElapsedTimer>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

QString SiteIdentification()
{
    return QString::fromUtf8(
        SiteSettings::fromFile(QCoreApplication::applicationDirPath() + QStringLiteral("/orlin.conf"))
            .identificationText());
}

QStringList RunLine()
{
    // The plug-in's identification text is the site's.
    return {QStringLiteral("/run"),    SiteIdentification(),        QStringLiteral("4"),   QString::fromUtf8("메모장"),
            QStringLiteral("org.kim"), QString::fromUtf8("김철수"), QStringLiteral("Show")};
}

// The messenger, signed in as kim, beside the program of notes: the program asks it at its start
// and then every second from its event loop.
class BesideTheMessenger
{
public:
    explicit BesideTheMessenger(ProgramProcess &program)
        : notes(program)
        , folder(notes.Folder("XDG_RUNTIME_DIR") + QStringLiteral("/orlin"))
    {
        messenger.setCopyDataHandler([this](quint32, const QByteArray &) {
            ++asked;
            return qintptr(2);
        });
    }

    // Starts the program for kim and waits until it asked the messenger from its event loop.
    bool StartNotes()
    {
        notes.Start(RunLine());
        return WaitUntil([&] { return asked >= 2 || !notes.Running(); }, 60000) && notes.Running();
    }

    ProgramProcess &notes;

private:
    // The programs' folder of the program's world, before the messenger's window is made there.
    struct ProgramsFolder
    {
        explicit ProgramsFolder(const QString &path) { platform::setProgramsFolder(path); }
        ~ProgramsFolder() { platform::setProgramsFolder(QString()); }
    } folder;

public:
    platform::ProgramWindow messenger{QStringLiteral("TFrm_Main_Orlin"), QString::fromUtf8("Tavin군 메신저"), nullptr};
    int asked = 0;
};

// Starts the program beside the messenger and ends it with signal.
void RunsBesideTheMessengerAndEndsOn(ProgramProcess &notes, int signal)
{
    BesideTheMessenger beside(notes);
    const bool asking = beside.StartNotes();
    ASSERT_TRUE(asking) << "signal " << signal << ": " << notes.Output().constData();
    EXPECT_TRUE(notes.EndsOn(signal, 20000)) << "signal " << signal << ": " << notes.Output().constData();
    EXPECT_EQ(notes.ExitCode(), 0);
}

// The room beside the program's settings on a small ext4 disk frozen as for a snapshot: every
// write there waits until the thaw, and the end waits for the room's thread, which is writing
// there.
class FrozenRoom
{
public:
    explicit FrozenRoom(ProgramProcess &notes)
        : disk(1024 * 1024, SmallFileSystem::Kind::Ext4SmallBlocks)
    {
        const QString settings = notes.Folder("XDG_CONFIG_HOME") + QStringLiteral("/Tavin Messenger");
        if (!disk.isMounted() || !QDir().mkpath(disk.path() + QStringLiteral("/waiting")) || !QDir().mkpath(settings) ||
            !QFile::link(disk.path() + QStringLiteral("/waiting"), settings + QStringLiteral("/MemvoWaiting")))
            return;
        fd = ::open(QFile::encodeName(disk.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        frozen = fd >= 0 && ::ioctl(fd, FIFREEZE, 0) == 0;
    }
    ~FrozenRoom()
    {
        Thaw();
        if (fd >= 0)
            ::close(fd);
    }
    void Thaw()
    {
        if (frozen)
            ::ioctl(fd, FITHAW, 0);
        frozen = false;
    }
    QString Error() const { return disk.isMounted() ? QStringLiteral("the disk could not be frozen") : disk.error(); }

    SmallFileSystem disk;
    int fd = -1;
    bool frozen = false;
};

TEST(MemvoEnd, ASecondSignalEndsTheProgramAtOnceWhileItsFirstEndIsStuck)
{
    ProgramProcess notes(QStringLiteral("Memvo"));
    FrozenRoom room(notes);
    if (!room.frozen)
        GTEST_SKIP() << room.Error().toStdString();
    BesideTheMessenger beside(notes);
    ASSERT_TRUE(beside.StartNotes()) << notes.Output().constData();
    ::kill(pid_t(notes.process.processId()), SIGTERM);
    // A request that comes with the first joins it; the person asks again once the end had its time.
    Serve(platform::kEndGraceMs + 300);
    ASSERT_TRUE(notes.Running()) << "the first end was not stuck: " << notes.Output().constData();
    QElapsedTimer second;
    second.start();
    ::kill(pid_t(notes.process.processId()), SIGTERM);
    // The thread waiting for the disk leaves with the process once the disk takes writes again.
    Serve(200);
    room.Thaw();
    const bool ended = WaitUntil([&] { return !notes.Running(); }, 5000);
    const qint64 took = second.elapsed();
    EXPECT_TRUE(ended) << notes.Output().constData();
    EXPECT_LT(took, 1000) << notes.Output().constData();
    EXPECT_EQ(notes.ExitCode(), 128 + SIGTERM) << notes.Output().constData();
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

// A later start as a person types it ("Memvo /stop"), or as the sticky-note plug-in sends it,
// from the same program file or from another copy of the program (the plug-in folder's), ends the
// running program, which ends as its own end does (exit code 0); a later start with the same
// user's /run leaves it running. With no program running, an end asked for says that it reached
// nothing and starts none.
TEST(MemvoEnd, ALaterStartWithStopOrLockEndsTheRunningProgram)
{
    const QStringList plugInValues = RunLine().mid(1, 5);
    const QString sameFile = QStringLiteral("Memvo"), otherCopy = QStringLiteral("plugin/4/Memvo/Memvo");
    const struct
    {
        QString program;
        QStringList arguments;
        bool ends;
    } cases[] = {
        {sameFile, {QStringLiteral("/stop")}, true},
        {sameFile, {QStringLiteral("/lock")}, true},
        {sameFile, {QStringLiteral("/Stop")}, true},
        {sameFile, QStringList{QStringLiteral("/stop")} + plugInValues, true},
        {sameFile, QStringList{QStringLiteral("/lock")} + plugInValues, true},
        {sameFile, RunLine(), false},
        {sameFile, {QStringLiteral("/stop"), QStringLiteral("now")}, false},
        {otherCopy, {QStringLiteral("/STOP")}, true},
        {otherCopy, QStringList{QStringLiteral("/lock")} + plugInValues, true},
        {otherCopy, RunLine(), false},
    };
    for (const auto &[program, arguments, ends] : cases) {
        const std::string line = (program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '))).toStdString();
        ProgramProcess notes(QStringLiteral("Memvo"));
        BesideTheMessenger beside(notes);
        ASSERT_TRUE(beside.StartNotes()) << line << notes.Output().constData();
        ProgramProcess later(program);
        later.env = notes.env;
        later.Start(arguments);
        EXPECT_TRUE(WaitUntil([&] { return !later.Running(); }, 30000)) << line;
        EXPECT_EQ(later.ExitCode(), 0) << line << later.Output().constData();
        const bool ended = WaitUntil([&] { return !notes.Running(); }, ends ? 20000 : 3000);
        EXPECT_EQ(ended, ends) << line << notes.Output().constData();
        if (ended) {
            EXPECT_EQ(notes.process.exitStatus(), QProcess::NormalExit) << line;
            EXPECT_EQ(notes.ExitCode(), 0) << line;
        }
    }

    // Nothing runs: the end asked for reaches nothing and says so, and no program starts to end later.
    ProgramProcess alone(QStringLiteral("Memvo"));
    BesideTheMessenger beside(alone);
    alone.Start({QStringLiteral("/stop")});
    EXPECT_TRUE(WaitUntil([&] { return !alone.Running(); }, 30000));
    EXPECT_EQ(alone.ExitCode(), 1) << alone.Output().constData();
    EXPECT_TRUE(alone.Output().contains("no Memvo program runs")) << alone.Output().constData();
    EXPECT_EQ(beside.asked, 0);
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
