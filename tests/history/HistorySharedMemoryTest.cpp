// The history's wal-index (the "-shm" file SQLite maps into memory) cut short under the running
// program, as another program cutting it does: the next touch of the mapping would be SIGBUS,
// which kills the program with nothing told. The history goes on without the file and the end
// (the last close) is clean, with every line stored.
#include "NoteFixture.h"
#include "core/LogThread.h"

#include <QFile>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class HistorySharedMemoryTest : public NoteFixture
{
};

TEST_F(HistorySharedMemoryTest, ACutSharedMemoryFileNeitherKillsTheHistoryNorLosesALine)
{
    history.Logout();
    userId = QStringLiteral("org.lee");
    TLogThread::Flush();

    // In a child of its own, so that a SIGBUS is seen as such; its own store, opened there.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NoteTestHistory lee([] { return QStringLiteral("org.lee"); }, {data.path() + QStringLiteral("/"), QString()});
        lee.Logon();
        const auto line = [&](const char *unique) {
            return lee.SaveInDialog(QStringLiteral("D1"), QStringLiteral("org.kim"), QStringLiteral("P"),
                                    QByteArray("DLG packet ") + unique, QString::fromLatin1(unique),
                                    QStringLiteral("org.kim"), QStringLiteral("first"),
                                    QStringLiteral("2024-03-05 10:00:00"), Recipients("org.kim:R"),
                                    QStringLiteral("text"));
        };
        const bool first = line("L1");
        const QByteArray shm = QFile::encodeName(lee.DatabasePath() + QStringLiteral("-shm"));
        const bool cut = ::truncate(shm.constData(), 0) == 0;
        const bool second = line("L2");
        lee.Logout(false);
        ::_exit((first ? 0 : 1) | (cut ? 0 : 2) | (second ? 0 : 4));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit " << WEXITSTATUS(status);

    // What the child stored is in the file, read as the next start reads it.
    history.Logon();
    EXPECT_EQ(Rows("select " + Plain("FUniqueCode") + " from DIALOG7_CONTENTS order by rowid"),
              (QStringList{"L1", "L2"}));
}

} // namespace
