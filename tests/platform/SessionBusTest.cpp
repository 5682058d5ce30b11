// The session bus as the bus library itself reaches it, asked with a limit: an answer, silence and
// no bus, over every form of address the library reads; a bus that does not answer is forgotten by
// the process, and what the library started for it ends with the check.
#include "platform/SessionBus.h"
#include "fakes/EventLoopWait.h"
#include "fakes/SessionBusForms.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace platform {
void PrintTo(SessionBusAnswer answer, std::ostream *out)
{
    static const char *const names[] = {"Answered", "Silent", "Unreachable", "Unchecked"};
    *out << names[int(answer)];
}
} // namespace platform

namespace {

using platform::SessionBusAnswer;

// The programs' own limit: a loaded machine's bus daemon answers well within it.
constexpr int Limit = 2000;

// Sets an environment variable for the scope (null: unset), then puts the old value back.
class EnvironmentScope
{
public:
    EnvironmentScope(const char *name, const QByteArray &value)
        : name(name)
        , before(qgetenv(name))
    {
        set(value);
    }
    ~EnvironmentScope() { set(before); }

private:
    void set(const QByteArray &value) const
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    const char *const name;
    const QByteArray before;
};

struct Checked
{
    SessionBusAnswer answer;
    qint64 ms;          // from the check's start to its verdict
    QByteArray address; // the process's bus address after it
};

// The check of the process's bus at address (null: none set), the library finding no bus of its
// own in the runtime folder and no display to launch one on.
Checked Check(const QByteArray &address, const QString &runtimeFolder)
{
    const EnvironmentScope bus("DBUS_SESSION_BUS_ADDRESS", address);
    const EnvironmentScope runtime("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder));
    const EnvironmentScope display("DISPLAY", QByteArray());
    QElapsedTimer timer;
    timer.start();
    platform::SessionBusCheck check(Limit);
    const SessionBusAnswer answer = check.settle();
    return {answer, timer.elapsed(), qgetenv("DBUS_SESSION_BUS_ADDRESS")};
}

// Only a bus that answered keeps its address: any later ask of a bus that was silent or not
// reached (no address at all included, where the library would launch one) fails at once.
void ExpectForgottenUnlessAnswered(const Checked &checked, const QByteArray &address)
{
    EXPECT_EQ(checked.address,
              checked.answer == SessionBusAnswer::Answered ? address : QByteArray(platform::ForgottenSessionBus))
        << address.constData();
    EXPECT_LT(checked.ms, Limit + 1000) << "the limit holds: " << address.constData();
}

TEST(SessionBus, TheLibraryTellsAnAnswerFromSilenceAndFromNoBus)
{
    QTemporaryDir dir;
    const BusDaemon answering(dir.path());
    ASSERT_TRUE(answering.listening);
    const SilentSocket silent(QFile::encodeName(dir.filePath(QStringLiteral("silent"))), 16);
    ASSERT_TRUE(silent.listening);
    const QByteArray none = "unix:path=" + BusAddressValue(QFile::encodeName(dir.filePath(QStringLiteral("none"))));

    const struct
    {
        QByteArray address;
        SessionBusAnswer expected;
    } cases[] = {
        {answering.address, SessionBusAnswer::Answered},
        {silent.address, SessionBusAnswer::Silent},
        {none, SessionBusAnswer::Unreachable},
        {platform::ForgottenSessionBus, SessionBusAnswer::Unreachable},
        // No address: the library's own default, which finds nothing here.
        {QByteArray(), SessionBusAnswer::Unreachable},
        // The library goes on past an entry it does not reach, and stops at the first it does.
        {none + ";" + answering.address, SessionBusAnswer::Answered},
        {answering.address + ";" + silent.address, SessionBusAnswer::Answered},
        {none + ";" + silent.address + ";" + answering.address, SessionBusAnswer::Silent},
    };
    for (const auto &c : cases) {
        const Checked checked = Check(c.address, dir.path());
        EXPECT_EQ(checked.answer, c.expected) << c.address.constData();
        ExpectForgottenUnlessAnswered(checked, c.address);
        if (c.expected == SessionBusAnswer::Answered)
            std::printf("answered in %lld ms of the %d ms limit: %s\n", (long long)checked.ms, Limit,
                        c.address.constData());
    }
}

class SessionBusForms : public ::testing::TestWithParam<BusForm>
{};

TEST_P(SessionBusForms, TheCheckJudgesTheBusTheLibraryReaches)
{
    QTemporaryDir dir;
    const SessionBusOfForm bus(GetParam(), dir.path());
    ASSERT_TRUE(bus.ready);
    const Checked checked = Check(bus.address, dir.path());
    EXPECT_EQ(checked.answer,
              BusFormRefusesAtOnce(GetParam()) ? SessionBusAnswer::Unreachable : SessionBusAnswer::Silent)
        << bus.address.constData();
    ExpectForgottenUnlessAnswered(checked, bus.address);
}

INSTANTIATE_TEST_SUITE_P(Forms, SessionBusForms, ::testing::ValuesIn(AllBusForms),
                         [](const auto &info) { return BusFormName(info.param); });

// Whether the process is gone (or only waits to be reaped by whoever took it over).
bool Ended(const QByteArray &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

TEST(SessionBus, AProgramTheLibraryStartedAsTheBusEndsWithTheCheck)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("bus.pid"));
    const QByteArray address = "unixexec:path=/bin/sh,argv1=-c,argv2=" +
                               BusAddressValue("echo $$ > '" + QFile::encodeName(pidFile) + "'; exec sleep 60");
    const Checked checked = Check(address, dir.path());
    EXPECT_EQ(checked.answer, SessionBusAnswer::Silent);
    QFile started(pidFile);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly)) << "the library started the program";
    const QByteArray pid = started.readAll().trimmed();
    ASSERT_FALSE(pid.isEmpty());
    EXPECT_TRUE(WaitUntil([&] { return Ended(pid); }, 5000)) << "the program the library started still runs";
    if (!Ended(pid))
        ::kill(pid.toInt(), SIGKILL);
}

} // namespace
