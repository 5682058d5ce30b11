// The messenger under a file-size limit set on its running process, as a person's system sets it:
// every write past the limit (its log lines, its settings, its end banner) fails, and the program
// runs on, answers another start and ends through its shutdown when asked, not by the limit.
#include "client/MessengerAnswers.h"
#include "fakes/FileSizeLimit.h"
#include "fakes/ProgramProcess.h"
#include "platform/Programs.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

TEST(MessengerUnderFileSizeLimit, RunsOnAndEndsThroughItsShutdown)
{
    ProgramProcess orlin(QStringLiteral("Orlin"));
    platform::setProgramsFolder(orlin.Folder("XDG_RUNTIME_DIR") + QStringLiteral("/orlin"));
    orlin.Start({});
    const bool started = WaitUntil([&] { return MessengerAnswers() || !orlin.Running(); }, 60000);
    // Past the start banner already in the log files: each later line is a write past the limit.
    const bool limited = started && setFileSizeLimitOf(pid_t(orlin.process.processId()), 1);
    const bool answers = limited && orlin.Running() && MessengerAnswers();
    const bool ended = answers && orlin.EndsOn(SIGTERM, 20000);
    platform::setProgramsFolder(QString());

    ASSERT_TRUE(started) << orlin.Output().constData();
    ASSERT_TRUE(limited);
    EXPECT_TRUE(answers) << orlin.Output().constData();
    EXPECT_TRUE(ended) << orlin.Output().constData();
    EXPECT_EQ(orlin.ExitCode(), 0) << orlin.Output().constData();
}

} // namespace
