// Requests to end a program: the first runs the program's own end on its main thread; a second,
// sent while that end is stuck, ends the process at once. Each case runs in a fresh process of
// this test program (a death test), since the handlers are the whole process's.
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

struct TRequestCase
{
    const char *name;
    int first;
    int second; // 0: none
    int exitCode;
};

void PrintTo(const TRequestCase &c, std::ostream *out)
{
    *out << c.name;
}

class TerminateRequests : public ::testing::TestWithParam<TRequestCase>
{};

} // namespace

TEST_P(TerminateRequests, TheFirstRunsTheProgramsEndASecondEndsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TRequestCase c = GetParam();
    const auto run = [&c] {
        platform::installTerminateSignals();
        platform::setTerminateAction([&c] {
            if (!c.second)
                ::_exit(7); // the program's own end
            // The end is stuck (a save that waits, a peer that does not answer); the person,
            // or the desktop, asks once more.
            ::kill(::getpid(), c.second);
            QThread::sleep(3);
            ::_exit(0); // the second request did not end the process
        });
        ::kill(::getpid(), c.first);
        ServeEvents(3000);
        ::_exit(1); // the first request was never served
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(c.exitCode), c.second ? "second terminate request" : "");
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminateRequests,
                         ::testing::Values(TRequestCase{"OneTermRunsTheEnd", SIGTERM, 0, 7},
                                           TRequestCase{"TermThenTerm", SIGTERM, SIGTERM, 128 + SIGTERM},
                                           TRequestCase{"IntThenHup", SIGINT, SIGHUP, 128 + SIGHUP},
                                           TRequestCase{"HupThenInt", SIGHUP, SIGINT, 128 + SIGINT}),
                         [](const auto &info) { return std::string(info.param.name); });
