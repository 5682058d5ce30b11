// Room for what a program keeps at its end, on a real small disk: a room a run leaves stands for
// the next run, also when the disk filled while no run lived; a run started on a full disk takes
// room once the disk takes writes; what an ended run's mark said is told once; two runs living at
// once keep apart, and a later start leaves no more rooms than that.
#include "platform/KeptRoom.h"

#include "fakes/SmallFileSystem.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

constexpr qint64 Reserve = 256 * 1024;
const QString Name = QStringLiteral("LEE");

class KeptRoomOnASmallDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!disk.isMounted())
            GTEST_SKIP() << disk.error().toStdString();
        folder = disk.path() + QStringLiteral("/waiting");
    }
    QStringList Files() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    // Whether a file of the reserve's size finds room now.
    bool FileOfTheReserveFits() const
    {
        QFile file(disk.path() + QStringLiteral("/kept"));
        const bool fits =
            file.open(QIODevice::WriteOnly) && file.write(QByteArray(Reserve, 'k')) == Reserve && file.flush();
        file.remove();
        return fits;
    }
    static QStringList Texts(const QList<platform::KeptRoom::Ended> &ended)
    {
        QStringList texts;
        for (const platform::KeptRoom::Ended &run : ended)
            texts << run.text;
        return texts;
    }

    SmallFileSystem disk{1024 * 1024, SmallFileSystem::Kind::Ext4SmallBlocks};
    QString folder;
};

TEST_F(KeptRoomOnASmallDisk, TheRoomARunLeavesStandsForARunStartedOnTheDiskFilledMeanwhile)
{
    {
        platform::KeptRoom first;
        ASSERT_TRUE(first.take(folder, Name, Reserve));
        EXPECT_TRUE(first.whole());
        first.drop(); // ended with nothing waiting
    }
    ASSERT_TRUE(disk.fill());
    ASSERT_FALSE(FileOfTheReserveFits());

    platform::KeptRoom second;
    ASSERT_TRUE(second.take(folder, Name, Reserve));
    EXPECT_TRUE(second.whole());
    EXPECT_TRUE(second.takeEnded().isEmpty()) << "an end with nothing waiting told of a loss";
    EXPECT_TRUE(second.mark(QStringLiteral("대화 2줄")));
    ASSERT_TRUE(second.giveBack());
    EXPECT_TRUE(FileOfTheReserveFits());
}

TEST_F(KeptRoomOnASmallDisk, ARunStartedOnAFullDiskTakesRoomOnceTheDiskTakesWrites)
{
    ASSERT_TRUE(disk.fill());
    platform::KeptRoom room;
    room.setRetryAfter(0);
    EXPECT_FALSE(room.take(folder, Name, Reserve));
    EXPECT_FALSE(room.takeAgain());

    disk.release();
    EXPECT_TRUE(room.takeAgain());
    EXPECT_TRUE(room.taken());
    // Given back at an end that found the disk full, and put back once there is room.
    ASSERT_TRUE(room.giveBack());
    EXPECT_FALSE(room.whole());
    EXPECT_TRUE(room.takeAgain());
    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(room.giveBack());
    EXPECT_TRUE(FileOfTheReserveFits());
}

TEST_F(KeptRoomOnASmallDisk, WhatAnEndedRunsMarkSaidIsToldOnceAndTwoLivingRunsKeepApart)
{
    platform::KeptRoom lost, living;
    ASSERT_TRUE(lost.take(folder, Name, Reserve));
    ASSERT_TRUE(living.take(folder, Name, Reserve));
    EXPECT_NE(lost.token(), living.token());
    ASSERT_TRUE(lost.mark(QStringLiteral("쪽지 1건")));
    ASSERT_TRUE(living.mark(QStringLiteral("대화 3줄")));
    lost.leave(); // ended with what its mark says

    platform::KeptRoom next;
    ASSERT_TRUE(next.take(folder, Name, Reserve));
    // The living run's mark is none of its business.
    EXPECT_EQ(Texts(next.takeEnded()), QStringList{QStringLiteral("쪽지 1건")});
    next.drop();
    living.drop();

    // Two rooms stand, one of each run that lived at once; a later start adopts one and removes
    // the other, and is told nothing more.
    EXPECT_EQ(Files().size(), 4) << Files().join(QLatin1Char(' ')).toStdString();
    platform::KeptRoom later;
    ASSERT_TRUE(later.take(folder, Name, Reserve));
    EXPECT_TRUE(later.takeEnded().isEmpty());
    EXPECT_EQ(Files().size(), 2) << Files().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(later.whole());
}

// Runs on a home that stays full, each ending with a kept file: an end takes from the room only
// the blocks its file needs, so what is left stands for the next run, which keeps its own file
// in it though the space the first end freed was taken meanwhile. A file bigger than what is left
// still needs the disk's own room, and what it freed trying stands again for the next run.
TEST_F(KeptRoomOnASmallDisk, EachEndOnAHomeThatStaysFullTakesOnlyWhatItWritesAndTheRestStandsForTheNext)
{
    {
        platform::KeptRoom made;
        ASSERT_TRUE(made.take(folder, Name, Reserve));
        made.drop();
    }
    ASSERT_TRUE(disk.fill());
    const auto keep = [&](platform::KeptRoom &room, const QString &file, qint64 size) {
        return room.writeInRoom(size, [&](int &error) {
            platform::WholeFileWriter kept(folder + QLatin1Char('/') + file);
            if (kept.open() && kept.write(QByteArray(size, 'k')) && kept.commitUnsynced())
                return true;
            error = kept.errorNumber();
            return false;
        });
    };
    struct Run
    {
        const char *file;
        qint64 size;
        bool kept;
    };
    const Run runs[] = {{"first.waiting", 20 * 1024, true},
                        {"second.waiting", 20 * 1024, true},
                        {"third.waiting", 40 * 1024, true},
                        {"too-big.waiting", Reserve, false},
                        {"after-the-big-one.waiting", 20 * 1024, true}};
    for (const Run &run : runs) {
        SCOPED_TRACE(run.file);
        platform::KeptRoom room;
        ASSERT_TRUE(room.take(folder, Name, Reserve));
        EXPECT_EQ(room.whole(), &run == runs) << "only the first run finds the reserve whole";
        EXPECT_EQ(keep(room, QString::fromLatin1(run.file), run.size), run.kept);
        EXPECT_EQ(QFile::exists(folder + QLatin1Char('/') + QString::fromLatin1(run.file)), run.kept);
        room.drop();
        // Another program takes the blocks the end did not need.
        ASSERT_TRUE(disk.fill());
    }
    // What was kept was kept in the room: the disk's own space never came into it.
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/third.waiting")).size(), 40 * 1024);
}

// An end whose write needs more room while it runs than it keeps (settings written through a
// journal that goes once the write is in) takes from the room only what stays written: what it
// gave back beyond that stands again in the room, so runs in a row on a home that stays full,
// another program taking the disk's free blocks after each, keep almost all the room.
TEST_F(KeptRoomOnASmallDisk, AWriteThatNeededMoreRoomWhileItRanLeavesTheRoomItDidNotKeepStanding)
{
    {
        platform::KeptRoom made;
        ASSERT_TRUE(made.take(folder, Name, Reserve));
        made.drop();
    }
    ASSERT_TRUE(disk.fill());
    const qint64 kept = 2 * 1024, journal = 24 * 1024;
    const auto reserved = [&] {
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.reserve")}, QDir::Files);
        return files.size() == 1 ? QFileInfo(folder + QLatin1Char('/') + files.first()).size() : -1;
    };
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        platform::KeptRoom room;
        ASSERT_TRUE(room.take(folder, Name, Reserve));
        const qint64 before = reserved();
        const QString path = folder + QStringLiteral("/kept-%1").arg(run);
        EXPECT_TRUE(room.writeInRoom(kept, [&](int &error) {
            QFile aside(folder + QStringLiteral("/journal"));
            QFile file(path);
            const bool in = aside.open(QIODevice::WriteOnly) && aside.write(QByteArray(journal, 'j')) == journal &&
                            aside.flush() && file.open(QIODevice::WriteOnly) &&
                            file.write(QByteArray(kept, 'k')) == kept && file.flush();
            aside.remove();
            if (!in) {
                file.remove();
                error = ENOSPC;
            }
            return in;
        }));
        EXPECT_EQ(QFileInfo(path).size(), kept);
        room.drop();
        // The file's blocks and a block or two for its name, never what the journal took.
        EXPECT_GE(reserved(), before - kept - 4 * 1024) << before;
        ASSERT_TRUE(disk.fill());
    }
}

} // namespace
