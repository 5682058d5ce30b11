// Requests to end a program: the first runs the program's own end on its main thread, and those
// that come with it join it; one sent once that end has had its time ends the process at once. Each case runs in a
// fresh process of this test program (a death test), since the handlers are the whole process's.
#include "platform/TerminateSignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Serves the event loop for at most ms; the handlers' pipe is read there.
void ServeEvents(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// How a second request comes: with the first, before the end runs (a desktop's log-out sends TERM
// and HUP together), or while the end runs, after a while.
constexpr int kWithTheFirst = -1;

struct TRequestCase
{
    const char *name;
    int first;
    int second;     // 0: none
    int secondAtMs; // kWithTheFirst, or this long into the program's end
    int exitCode;   // 7: the program's own end ran to its close
};

void PrintTo(const TRequestCase &c, std::ostream *out)
{
    *out << c.name;
}

class TerminateRequests : public ::testing::TestWithParam<TRequestCase>
{};

} // namespace

TEST_P(TerminateRequests, RequestsWithTheFirstJoinItsEndALaterOneEndsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TRequestCase c = GetParam();
    const auto run = [&c] {
        platform::installTerminateSignals();
        platform::setTerminateAction([&c] {
            if (c.second && c.secondAtMs != kWithTheFirst) {
                // The end takes its time (a save that waits, a peer that does not answer); the
                // person, or the desktop, asks once more.
                QThread::msleep(c.secondAtMs);
                ::kill(::getpid(), c.second);
                QThread::msleep(500);
            }
            ::_exit(7); // the program's own end
        });
        ::kill(::getpid(), c.first);
        if (c.second && c.secondAtMs == kWithTheFirst)
            ::kill(::getpid(), c.second);
        ServeEvents(3000 + platform::kEndGraceMs);
        ::_exit(1); // the first request was never served
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(c.exitCode), c.exitCode == 7 ? "" : "second terminate request");
}

constexpr int kLate = platform::kEndGraceMs + 300;

INSTANTIATE_TEST_SUITE_P(
    Signals, TerminateRequests,
    ::testing::Values(TRequestCase{"OneTermRunsTheEnd", SIGTERM, 0, 0, 7},
                      TRequestCase{"LogOutTermAndHupRunTheEnd", SIGTERM, SIGHUP, kWithTheFirst, 7},
                      TRequestCase{"TerminalHupAndIntRunTheEnd", SIGHUP, SIGINT, kWithTheFirst, 7},
                      TRequestCase{"TermAgainSoonJoinsTheEnd", SIGTERM, SIGTERM, 100, 7},
                      TRequestCase{"TermAgainLaterEndsAtOnce", SIGTERM, SIGTERM, kLate, 128 + SIGTERM},
                      TRequestCase{"HupAfterIntLaterEndsAtOnce", SIGINT, SIGHUP, kLate, 128 + SIGHUP}),
    [](const auto &info) { return std::string(info.param.name); });
