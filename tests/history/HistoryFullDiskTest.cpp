// The history folder on a small disk that fills up: the writes the file refuses wait in memory in
// the order they were made, the person is told once, a received note that comes again while it
// waits is kept once, and everything is stored, still in order, once the disk takes writes again.
// What still waits at the end is kept in the settings folder, owner-only, and stored once at the
// next sign-in, which tells what was stored, what still waits and what was lost: also when the
// settings folder is on the same disk, full, turned read-only or under a file-size limit at the
// end, and when two messengers of one user keep into one settings folder.
#include "NoteFixture.h"
#include "fakes/FileSizeLimit.h"
#include "fakes/SmallFileSystem.h"
#include "history/HistoryBackupFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

class HistoryFullDiskTest : public NoteFixture
{
public:
    explicit HistoryFullDiskTest(SmallFileSystem::Kind kind = SmallFileSystem::Kind::Tmpfs,
                                 qint64 size = 2 * 1024 * 1024)
        : disk(size, kind)
    {}
    void SetUp() override
    {
        if (!disk.isMounted())
            GTEST_SKIP() << disk.error().toStdString();
        ASSERT_TRUE(QFile::link(disk.path(), data.path() + QStringLiteral("/history")));
        NoteFixture::SetUp();
        history.SetTroubleNotice([this](const QString &text) { told << text; });
    }

    // The user's kept files, each end's own.
    QStringList KeptFiles() const
    {
        const QDir folder(settings.filePath(QStringLiteral("HistoryWaiting")));
        QStringList files;
        for (const QString &name : folder.entryList({QStringLiteral("ORG.KIM*.waiting")}, QDir::Files))
            files << folder.filePath(name);
        return files;
    }
    // A kept write of every kind, in this order: a note that arrived and its read mark, a sent
    // note and its delivery, two chat lines, a notification and a file transfer.
    void EveryKindWaits()
    {
        ASSERT_TRUE(disk.fill());
        EXPECT_FALSE(Receive(Note()));
        EXPECT_TRUE(history.ReadInRecvMSG("org.kim", "S1", "U1"));
        Note sent;
        sent.sender = "org.me";
        sent.session = "S2";
        sent.unique = "U2";
        EXPECT_TRUE(Send(sent));
        history.DoneInSendMSG("S2");
        EXPECT_TRUE(Line(false, "D1", "org.kim", "L1", "org.kim:R org.me:R"));
        EXPECT_TRUE(Line(false, "D1", "org.me", "L2", "org.kim:R org.me:R"));
        TNotifyHistory notice;
        notice.Code = QStringLiteral("N1");
        notice.NotifyType = QStringLiteral("1001");
        notice.Title = QStringLiteral("메일 제목");
        history.SaveInNotify(notice);
        TFileSave transfer;
        transfer.SessionCode = QStringLiteral("F1");
        transfer.UniqueCode = QStringLiteral("FU1");
        transfer.SenderID = QStringLiteral("org.me");
        transfer.RecvID = QStringLiteral("org.kim");
        transfer.State = QStringLiteral("S");
        TFileTransferInfo file;
        file.Index = 1;
        file.Type = "F";
        file.FileName = "보고서.txt";
        file.Size = 12;
        transfer.Files.append(file);
        EXPECT_TRUE(history.SaveInSendFile(transfer));
        ASSERT_EQ(history.PendingCount(), 8);
    }
    // What every kind of EveryKindWaits left in the file, once each.
    void EveryKindIsStoredOnce()
    {
        EXPECT_EQ(Rows("select FUnRead from RECVMSG7"), QStringList{"1"});
        EXPECT_EQ(Rows("select count(*) from RECVMSG7_PACKET"), QStringList{"1"});
        EXPECT_EQ(Rows("select FRegDate <> 1 from SENDMSG7"), QStringList{"1"});
        EXPECT_EQ(Rows("select " + Plain("FUniqueCode") + " from DIALOG7_CONTENTS order by rowid"),
                  (QStringList{"L1", "L2"}));
        EXPECT_EQ(Rows("select count(*) from DIALOG7_MEMBERINFO"), QStringList{"2"});
        EXPECT_EQ(Rows("select count(*) from NOTIFY7"), QStringList{"1"});
        EXPECT_EQ(Rows("select count(*) from SENDFILE7_INFO"), QStringList{"1"});
    }

    SmallFileSystem disk;
    QStringList told;
};

TEST_F(HistoryFullDiskTest, RefusedWritesWaitInOrderAndAreStoredOnceWhenTheDiskTakesThemAgain)
{
    ASSERT_TRUE(disk.fill());
    const Note arrived;
    EXPECT_FALSE(Receive(arrived));
    ASSERT_TRUE(history.IsRecvMSGPending("org.kim", "S1", "U1"));
    int acknowledged = 0;
    history.WhenRecvMSGStored("org.kim", "S1", "U1", [&] { ++acknowledged; });
    EXPECT_FALSE(Receive(arrived)); // offered again by its server meanwhile
    EXPECT_TRUE(history.ReadInRecvMSG("org.kim", "S1", "U1"));
    Note sent;
    sent.sender = "org.me";
    sent.session = "S2";
    sent.unique = "U2";
    EXPECT_TRUE(Send(sent));
    history.DoneInSendMSG("S2");
    EXPECT_TRUE(Line(false, "D1", "org.kim", "L1", "org.kim:R"));
    EXPECT_EQ(history.PendingCount(), 5);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(QStringLiteral("디스크 공간이 부족"))) << told.first().toStdString();
    EXPECT_EQ(acknowledged, 0);

    // The next write stores what waits first.
    disk.release();
    EXPECT_TRUE(Line(false, "D1", "org.kim", "L2", "org.kim:R"));
    EXPECT_EQ(history.PendingCount(), 0);
    EXPECT_EQ(acknowledged, 1);
    EXPECT_EQ(Rows("select FUnRead from RECVMSG7"), QStringList{"1"});
    EXPECT_EQ(Rows("select count(*) from RECVMSG7_PACKET"), QStringList{"1"});
    // Delivered after it was stored: not listed as failed.
    EXPECT_EQ(Rows("select FRegDate <> 1 from SENDMSG7"), QStringList{"1"});
    EXPECT_EQ(Rows("select " + Plain("FUniqueCode") + " from DIALOG7_CONTENTS order by rowid"),
              (QStringList{"L1", "L2"}));
    EXPECT_EQ(told.size(), 1);
}

TEST_F(HistoryFullDiskTest, WhatWaitsAtTheEndIsKeptOwnerOnlyAndStoredOnceInOrderAtTheNextSignIn)
{
    EveryKindWaits();
    ASSERT_FALSE(HasFatalFailure());
    told.clear();
    history.Logout(false); // the program ends
    EXPECT_TRUE(told.isEmpty()) << "nothing of an ending program is painted again";
    ASSERT_EQ(KeptFiles().size(), 1);
    // No more open than the history database itself: owner-only, in an owner-only folder.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(KeptFiles().first()).permissions() & others, QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(QFileInfo(KeptFiles().first()).path()).permissions() & others, QFileDevice::Permissions());

    disk.release();
    history.Logon();
    EXPECT_EQ(history.PendingCount(), 0);
    EveryKindIsStoredOnce();
    EXPECT_TRUE(KeptFiles().isEmpty());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(QStringLiteral("대화 2줄")) &&
                told.first().contains(QStringLiteral("쪽지 2개")) &&
                told.first().contains(QStringLiteral("저장했습니다")))
        << told.first().toStdString();

    // Once each: the next sign-in finds nothing to store again.
    told.clear();
    history.Logout();
    history.Logon();
    EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('|')).toStdString();
    EveryKindIsStoredOnce();
}

TEST_F(HistoryFullDiskTest, KeptWritesWaitAgainWhileTheDiskIsStillFullAndTheFileGoesOnceTheyAreStored)
{
    ASSERT_TRUE(disk.fill());
    EXPECT_TRUE(Line(false, "D1", "org.kim", "L1", "org.kim:R"));
    history.Logout(false);
    told.clear();

    history.Logon();
    EXPECT_EQ(history.PendingCount(), 1);
    EXPECT_EQ(KeptFiles().size(), 1) << "still the only copy";
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(QStringLiteral("아직 저장하지 못했습니다"))) << told.first().toStdString();

    disk.release();
    EXPECT_TRUE(Line(false, "D1", "org.kim", "L2", "org.kim:R"));
    EXPECT_EQ(Rows("select " + Plain("FUniqueCode") + " from DIALOG7_CONTENTS order by rowid"),
              (QStringList{"L1", "L2"}));
    EXPECT_TRUE(KeptFiles().isEmpty());
}

// A restore whose live file could not fold its log in at the close (the disk full) leaves the
// live file with its log and says why in the person's words; once there is room it takes.
TEST_F(HistoryFullDiskTest, ARestoreMeetingTheLogAFullDiskLeftIsRefusedSayingWhyAndTakesOnceThereIsRoom)
{
    const QString live = history.DatabasePath();
    const QString copy = HistoryBackupFile::RestoreCopyPath(live);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
    QString reason;
    ASSERT_TRUE(HistoryBackupFile::Snapshot(live, copy, {}, reason)) << reason.toStdString();
    // Notes that came after the back-up: the log holds pages the file has yet to grow for.
    for (int i = 0; i < 20; ++i) {
        const QByteArray unique = "U" + QByteArray::number(i);
        Note arrived;
        arrived.unique = unique.constData();
        arrived.contents = QString(1000, QLatin1Char('x'));
        ASSERT_TRUE(Receive(arrived)) << i;
    }
    ASSERT_TRUE(disk.fill());

    EXPECT_FALSE(history.ReplaceDatabase(copy, reason));
    EXPECT_TRUE(QFile::exists(live + QStringLiteral("-wal")));
    EXPECT_EQ(reason, QStringLiteral("메시지함 파일에 아직 반영하지 못한 기록이 있어 복원을 할 수 없습니다. "
                                     "디스크 공간을 확보한 후 다시 시도하십시오."));
    EXPECT_EQ(Rows("select count(*) from RECVMSG7"), QStringList{"20"});

    disk.release();
    ASSERT_TRUE(history.ReplaceDatabase(copy, reason)) << reason.toStdString();
    EXPECT_EQ(Rows("select count(*) from RECVMSG7"), QStringList{"0"});
}

// An automatic sign-in again while the history file still cannot be opened reads no kept file
// twice: what waits is counted once, and stored once when the file opens.
TEST_F(HistoryFullDiskTest, ASignInAgainWhileTheFileCannotBeOpenedReadsTheKeptFilesOnce)
{
    ASSERT_TRUE(disk.fill());
    EXPECT_TRUE(Line(false, "D1", "org.kim", "L1", "org.kim:R"));
    EXPECT_TRUE(Line(false, "D1", "org.kim", "L2", "org.kim:R"));
    history.Logout(false);
    ASSERT_EQ(KeptFiles().size(), 1);
    disk.release();
    // A folder where the file should be: it cannot be opened.
    const QString file = disk.path() + QStringLiteral("/ORG.KIM.db");
    ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".aside")));
    ASSERT_TRUE(QDir().mkdir(file));

    for (int signIn = 1; signIn <= 3; ++signIn) {
        told.clear();
        history.Logon();
        EXPECT_FALSE(history.IsOpen());
        EXPECT_EQ(history.PendingCount(), 2) << "sign-in " << signIn;
        EXPECT_EQ(KeptFiles().size(), 1);
        if (signIn == 1)
            EXPECT_TRUE(told.join(QString()).contains(QStringLiteral("2건은 아직 저장하지 못했습니다")))
                << told.join(QLatin1Char('|')).toStdString();
        else
            EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('|')).toStdString();
    }

    ASSERT_TRUE(QDir().rmdir(file));
    ASSERT_TRUE(QFile::rename(file + QStringLiteral(".aside"), file));
    told.clear();
    history.Logon();
    ASSERT_TRUE(history.IsOpen());
    EXPECT_EQ(history.PendingCount(), 0);
    EXPECT_EQ(Rows("select " + Plain("FUniqueCode") + " from DIALOG7_CONTENTS order by rowid"),
              (QStringList{"L1", "L2"}));
    EXPECT_TRUE(KeptFiles().isEmpty());
}

// Two messengers of one user, each with its history on a disk of its own, keeping into one
// settings folder (a home shared by two computers): the second end adds, never replaces, and the
// next sign-in stores both, once, in the order they were kept.
TEST_F(HistoryFullDiskTest, TwoMessengersKeepingIntoOneFolderEachKeepTheirs)
{
    SmallFileSystem otherDisk{2 * 1024 * 1024};
    QTemporaryDir otherData;
    ASSERT_TRUE(QFile::link(otherDisk.path(), otherData.path() + QStringLiteral("/history")));
    NoteTestHistory other{[this] { return userId; }, {otherData.path() + QStringLiteral("/"), QString()}};
    other.SetKeptRoot(settings.path());
    other.Logon();
    ASSERT_TRUE(other.IsOpen());

    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(otherDisk.fill());
    EXPECT_TRUE(Line(false, "D1", "org.kim", "L1", "org.kim:R"));
    EXPECT_TRUE(other.SaveInDialog(QStringLiteral("D1"), QStringLiteral("org.kim"), QStringLiteral("P"),
                                   "DLG packet L2", QStringLiteral("L2"), QStringLiteral("org.kim 님의 말"),
                                   QStringLiteral("first L2"), QStringLiteral("2024-03-05 10:00:01"),
                                   Recipients("org.kim:R"), QStringLiteral("L2 안녕")));
    ASSERT_EQ(other.PendingCount(), 1);
    history.Logout(false);
    other.Logout(false);
    EXPECT_EQ(KeptFiles().size(), 2);

    disk.release();
    told.clear();
    history.Logon();
    EXPECT_EQ(Rows("select " + Plain("FUniqueCode") + " from DIALOG7_CONTENTS order by rowid"),
              (QStringList{"L1", "L2"}));
    EXPECT_TRUE(KeptFiles().isEmpty());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(QStringLiteral("대화 2줄")) &&
                told.first().contains(QStringLiteral("저장했습니다")))
        << told.first().toStdString();
}

// The settings folder's kept files, and the data folder's last-resort record, on the history's
// own disk: the default layout, one file system for everything.
class KeptOnTheSameDisk : public HistoryFullDiskTest
{
public:
    // A real disk's file system: it can be turned read-only with files open for writing. Its
    // journal takes a good part of it.
    KeptOnTheSameDisk()
        : HistoryFullDiskTest(SmallFileSystem::Kind::Ext4SmallBlocks, 4 * 1024 * 1024)
    {}
    void SetUp() override
    {
        if (!disk.isMounted())
            GTEST_SKIP() << disk.error().toStdString();
        for (const QString &root : {settings.path(), data.path()}) {
            const QString folder = disk.path() + QStringLiteral("/kept-") + QString::number(qHash(root));
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(QFile::link(folder, root + QStringLiteral("/HistoryWaiting")));
        }
        HistoryFullDiskTest::SetUp();
    }
};

enum class AtTheEnd { Full, ReadOnly, FileSizeLimit };

struct EndCase
{
    const char *name;
    AtTheEnd end;
    const char *told; // what the next sign-in says
};

class KeptAtAnEndOnTheSameDisk : public KeptOnTheSameDisk, public ::testing::WithParamInterface<EndCase>
{};

TEST_P(KeptAtAnEndOnTheSameDisk, WhatWaitsIsKeptOrTheNextSignInTellsItWasLost)
{
    ASSERT_TRUE(disk.fill());
    for (const char *unique : {"L1", "L2", "L3", "L4"})
        EXPECT_TRUE(Line(false, "D1", "org.kim", unique, "org.kim:R"));
    ASSERT_EQ(history.PendingCount(), 4);
    switch (GetParam().end) {
    case AtTheEnd::Full:
        history.Logout(false);
        break;
    case AtTheEnd::ReadOnly:
        // As the kernel turns it after an error of the disk, for good.
        ASSERT_TRUE(disk.setReadOnly(true)) << disk.error().toStdString();
        history.Logout(false);
        break;
    case AtTheEnd::FileSizeLimit: {
        // Smaller than the four lines together, bigger than one.
        ScopedFileSizeLimit limit(700);
        ASSERT_TRUE(limit.isActive());
        history.Logout(false);
        break;
    }
    }
    told.clear();

    disk.release();
    history.Logon();
    if (GetParam().end == AtTheEnd::ReadOnly) {
        // The disk, read-only still, is told of first: the history is shown, not written.
        ASSERT_FALSE(told.isEmpty());
        EXPECT_TRUE(told.takeFirst().contains(QStringLiteral("지금은 쓸 수 없습니다")));
    }
    ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(told.first().contains(QStringLiteral("대화 4줄")) &&
                told.first().contains(QString::fromUtf8(GetParam().told)))
        << told.first().toStdString();
    if (GetParam().end == AtTheEnd::ReadOnly)
        return; // nothing can be written there any more
    EXPECT_EQ(Rows("select " + Plain("FUniqueCode") + " from DIALOG7_CONTENTS order by rowid"),
              (QStringList{"L1", "L2", "L3", "L4"}));

    // Told once; a clean end leaves no kept file, only the room standing for the next run.
    told.clear();
    history.Logout();
    const QStringList left = QDir(settings.filePath(QStringLiteral("HistoryWaiting"))).entryList(QDir::Files);
    EXPECT_EQ(left.filter(QRegularExpression(QStringLiteral("^ORG\\.KIM~[^~]+\\.(mark|reserve)$"))).size(), 2)
        << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(left.size(), 2) << left.join(QLatin1Char(' ')).toStdString();
    history.Logon();
    EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ends, KeptAtAnEndOnTheSameDisk,
                         ::testing::Values(EndCase{"Full", AtTheEnd::Full, "저장했습니다"},
                                           EndCase{"ReadOnly", AtTheEnd::ReadOnly, "보관하지 못해"},
                                           EndCase{"FileSizeLimit", AtTheEnd::FileSizeLimit, "저장했습니다"}),
                         [](const ::testing::TestParamInfo<EndCase> &info) { return std::string(info.param.name); });

} // namespace
