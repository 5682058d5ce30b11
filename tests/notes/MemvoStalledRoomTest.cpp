// The note program's room beside its settings lies on a small ext4 disk that is nearly full (the
// room's mark is there, its reserve finds no room, so the program keeps trying to take it) and
// then stalls every write for seconds, as a disk under heavy load or frozen for a snapshot does:
// the program's windows keep answering meanwhile, and once the disk takes writes again the
// mark says what is unsaved.
#include "MemvoFixture.h"
#include "fakes/SmallFileSystem.h"
#include "platform/KeptRoom.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

using namespace memvo;

namespace {

class MemvoStalledRoom : public MemvoFixture
{
protected:
    void SetUp() override
    {
        MemvoFixture::SetUp();
        disk = std::make_unique<SmallFileSystem>(1024 * 1024, SmallFileSystem::Kind::Ext4SmallBlocks);
        if (!disk->isMounted())
            GTEST_SKIP() << disk->error().toStdString();
        ASSERT_TRUE(QDir().mkpath(disk->path() + QStringLiteral("/waiting")));
        ASSERT_TRUE(QDir().mkpath(platform::registryFolder()));
        ASSERT_TRUE(QFile::link(disk->path() + QStringLiteral("/waiting"),
                                platform::registryFolder() + QStringLiteral("/MemvoWaiting")));
        // Room for a mark, none for the reserve.
        ASSERT_TRUE(disk->fill(24 * 1024));
    }
    void TearDown() override
    {
        Thaw();
        program.reset();
        MemvoFixture::TearDown();
        disk.reset();
    }

    // Every write to the disk waits until it is thawed, after thawAfterMs at the latest.
    bool Freeze(int thawAfterMs)
    {
        frozen = ::open(QFile::encodeName(disk->path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (frozen < 0 || ::ioctl(frozen, FIFREEZE, 0) != 0)
            return false;
        thawer = std::thread([fd = frozen, thawAfterMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(thawAfterMs));
            ::ioctl(fd, FITHAW, 0);
        });
        return true;
    }
    void Thaw()
    {
        if (thawer.joinable())
            thawer.join();
        if (frozen >= 0)
            ::close(frozen);
        frozen = -1;
    }

    // The longest the windows' thread went without its event loop over ms.
    static qint64 LongestStall(int ms)
    {
        QElapsedTimer clock, step;
        clock.start();
        qint64 longest = 0;
        while (clock.elapsed() < ms) {
            step.start();
            QTest::qWait(10);
            longest = qMax(longest, step.elapsed());
        }
        return longest;
    }

    QString MarkText() const
    {
        QDirIterator marks(disk->path() + QStringLiteral("/waiting"), {QStringLiteral("*.mark")}, QDir::Files);
        if (!marks.hasNext())
            return QStringLiteral("(no mark)");
        QFile mark(marks.next());
        if (!mark.open(QIODevice::ReadOnly))
            return QStringLiteral("(unreadable)");
        const QByteArray bytes = mark.readAll();
        return QString::fromUtf8(bytes.left(bytes.indexOf('\0')));
    }

    std::unique_ptr<SmallFileSystem> disk;
    int frozen = -1;
    std::thread thawer;
};

TEST_F(MemvoStalledRoom, TheWindowsKeepAnsweringWhileTheRoomsDiskStallsAndTheMarkFollowsAfter)
{
    Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return MarkText().startsWith(QStringLiteral("ORLIN KEPT MARK")); }, 10000))
        << MarkText().toStdString();
    // Control: with the disk taking writes, the retakes and marks of the room stall nothing.
    EXPECT_LT(LongestStall(600), 400);

    TFrm_NewNote *note = StoredNote(QStringLiteral("first words"));
    ASSERT_TRUE(Freeze(4000)) << "the disk cannot be frozen here";
    note->Editor()->insertPlainText(QStringLiteral(" and more"));
    // A thread that waits for the disk waits until the thaw, 4 s on: past the whole measure. The
    // bound leaves the note's own save room on a machine busy with other tests.
    EXPECT_LT(LongestStall(1500), 1200) << "the windows waited for the room's disk";

    Thaw();
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->Stored(); }, 10000));
    // What the mark said while the note was unsaved is emptied again once it is stored.
    EXPECT_TRUE(QTest::qWaitFor([&] { return MarkText() == QStringLiteral("ORLIN KEPT MARK\n"); }, 10000))
        << MarkText().toStdString();
}

} // namespace
