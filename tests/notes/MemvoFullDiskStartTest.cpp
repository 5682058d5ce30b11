// The note program started on a full ext4 disk with 1 KiB blocks (what mke2fs makes of a small
// partition) over the store an earlier version left in WAL mode, its log still holding a row and
// its index gone: the start must not die of the index it would map, the notes stay listed, and
// once there is room the next start folds the log in with nothing lost.
#include "EarlierWalFile.h"
#include "MemvoFixture.h"
#include "fakes/ProgramProcess.h"
#include "fakes/SmallFileSystem.h"
#include "notes/NoteFiles.h"
#include "notes/NoteStore.h"

using namespace memvo;

namespace {

class MemvoFullDiskStart : public MemvoFixture
{};

TEST_F(MemvoFullDiskStart, AnEarlierWalStoreOnAFullSmallBlockDiskNeitherKillsTheStartNorLosesARow)
{
    ProgramProcess notes(QStringLiteral("Memvo"));
    const QString ident = OnTheFoldersOf(notes);
    SmallFileSystem disk(4 * 1024 * 1024, SmallFileSystem::Kind::Ext4SmallBlocks);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.error().toStdString();
    ASSERT_TRUE(QDir().mkpath(dataDir));
    ASSERT_TRUE(QFile::link(disk.path(), dataDir + QStringLiteral("4")));
    const std::optional<TNotePaths> paths = TNotePaths::ForUser(dataDir, QStringLiteral("org.kim"));
    ASSERT_TRUE(paths);
    {
        TDm_History store;
        ASSERT_TRUE(store.OpenDatabase(paths->Database));
        TNoteInfo info;
        info.Title = QStringLiteral("stored before");
        ASSERT_EQ(store.SaveNote(QStringLiteral("org.kim"), QStringLiteral("A"), false, info), TDm_History::Inserted);
    }
    ASSERT_TRUE(LeaveEarlierWalRun(paths->Database));
    ASSERT_TRUE(QFile::remove(paths->Database + QStringLiteral("-shm")));
    // Room for the block SQLite writes a byte into in each page of a fresh index, which is all it
    // writes to make one; the rest of each page would need blocks the disk no longer has.
    ASSERT_TRUE(disk.fill(16 * 1024));

    notes.Start({QStringLiteral("/run"), ident, QStringLiteral("4"), QString::fromUtf8("메모장"),
                 QStringLiteral("org.kim"), QString::fromUtf8("김철수"), QStringLiteral("Show")});
    ASSERT_TRUE(WaitUntil([&] { return logons.size() >= 2 || !notes.Running(); }, 60000)) << notes.Output().constData();
    // Past its store's open and its list's first read.
    WaitUntil([&] { return !notes.Running(); }, 3000);
    ASSERT_TRUE(notes.Running()) << notes.Output().constData();
    EXPECT_TRUE(notes.EndsOn(kLogOut, 10000)) << notes.Output().constData();
    EXPECT_EQ(notes.ExitCode(), 0) << notes.Output().constData();

    disk.release();
    Start();
    QStringList codes;
    for (const TNoteListItem &item : program->NoteList()->Items())
        codes << item.Code;
    EXPECT_EQ(codes, QStringList{"A"});
    program.reset();
    EXPECT_FALSE(InWalMode(paths->Database));
    EXPECT_EQ(RawRows(paths->Database, "select x from earlier"), QStringList{"kept in the log"});
}

} // namespace
