// A program's end lets its threads that still run finish their last clean-up step, and is not held
// by a thread that waits for ever. This test runs its own binary as the program: the disabled case
// below leaves a thread behind and returns, and the process ends as every program of ours does.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

const char *MarkVariable = "ORLIN_THREAD_END_MARK";
const char *KindVariable = "ORLIN_THREAD_END_KIND";

// Outlives every static object: the thread reads it while the process ends.
char MarkPath[4096];

// Run by the thread's own clean-up at its very end, as Qt frees a thread's data. Plain system
// calls: the library's objects may be gone by then.
void markLastStep(void *)
{
    const int fd = ::open(MarkPath, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

TEST(ThreadEndProgram, DISABLED_LeavesAThreadBehind)
{
    if (qEnvironmentVariableIsEmpty(MarkVariable))
        GTEST_SKIP() << "runs only as the program of ProgramEndWithThreads";
    qstrncpy(MarkPath, qgetenv(MarkVariable).constData(), sizeof MarkPath);
    const bool busy = qgetenv(KindVariable) == "busy";
    std::thread([busy] {
        pthread_key_t key;
        pthread_key_create(&key, markLastStep);
        pthread_setspecific(key, MarkPath);
        if (busy) {
            // Still working when main returns.
            QElapsedTimer spin;
            spin.start();
            while (spin.elapsed() < 300) {
            }
        } else {
            // Waits for ever; the end must not wait with it.
            int never[2];
            if (::pipe(never) == 0) {
                char byte;
                (void)::read(never[0], &byte, 1);
            }
        }
    }).detach();
}

struct EndCase
{
    const char *name;
    const char *kind;
    bool lastStepRuns;
};

class ProgramEndWithThreads : public ::testing::TestWithParam<EndCase>
{};

TEST_P(ProgramEndWithThreads, EndsAfterTheThreadsThatStillRun)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString mark = folder.filePath(QStringLiteral("ended"));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(MarkVariable, mark);
    env.insert(KindVariable, GetParam().kind);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=ThreadEndProgram.DISABLED_LeavesAThreadBehind"),
                   QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(program.waitForFinished(60000)) << "a thread that never ends held the program's end";
    const QByteArray output = program.readAll();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.constData();
    EXPECT_EQ(program.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
    EXPECT_EQ(QFile::exists(mark), GetParam().lastStepRuns);
}

INSTANTIATE_TEST_SUITE_P(Threads, ProgramEndWithThreads,
                         ::testing::Values(EndCase{"StillWorking", "busy", true},
                                           EndCase{"WaitingForEver", "idle", false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
