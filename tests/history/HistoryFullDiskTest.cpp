// The history folder on a small disk that fills up: the writes the file refuses wait in memory in
// the order they were made, the person is told once, a received note that comes again while it
// waits is kept once, and everything is stored, still in order, once the disk takes writes again.
// What still waits at the end is kept in the settings folder, owner-only, and stored once at the
// next sign-in, which tells what was stored, what still waits and what was lost.
#include "NoteFixture.h"
#include "fakes/SmallFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class HistoryFullDiskTest : public NoteFixture
{
public:
    void SetUp() override
    {
        if (!disk.isMounted())
            GTEST_SKIP() << disk.error().toStdString();
        ASSERT_TRUE(QFile::link(disk.path(), data.path() + QStringLiteral("/history")));
        NoteFixture::SetUp();
        history.SetTroubleNotice([this](const QString &text) { told << text; });
    }

    QString KeptFile() const { return settings.filePath(QStringLiteral("HistoryWaiting/ORG.KIM.waiting")); }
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

    SmallFileSystem disk{2 * 1024 * 1024};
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
    ASSERT_TRUE(QFile::exists(KeptFile()));
    // No more open than the history database itself: owner-only, in an owner-only folder.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(KeptFile()).permissions() & others, QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(QFileInfo(KeptFile()).path()).permissions() & others, QFileDevice::Permissions());

    disk.release();
    history.Logon();
    EXPECT_EQ(history.PendingCount(), 0);
    EveryKindIsStoredOnce();
    EXPECT_FALSE(QFile::exists(KeptFile()));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(QStringLiteral("대화 2줄")) && told.first().contains(QStringLiteral("쪽지 2개")) &&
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
    EXPECT_TRUE(QFile::exists(KeptFile())) << "still the only copy";
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(QStringLiteral("아직 저장하지 못했습니다"))) << told.first().toStdString();

    disk.release();
    EXPECT_TRUE(Line(false, "D1", "org.kim", "L2", "org.kim:R"));
    EXPECT_EQ(Rows("select " + Plain("FUniqueCode") + " from DIALOG7_CONTENTS order by rowid"),
              (QStringList{"L1", "L2"}));
    EXPECT_FALSE(QFile::exists(KeptFile()));
}

TEST_F(HistoryFullDiskTest, WhenTheSettingsFolderIsFullTooTheNextSignInTellsWhatWasLost)
{
    // The settings folder's kept-writes folder on the same full disk.
    ASSERT_TRUE(QDir().mkpath(disk.path() + QStringLiteral("/kept")));
    ASSERT_TRUE(QFile::link(disk.path() + QStringLiteral("/kept"), settings.filePath(QStringLiteral("HistoryWaiting"))));
    ASSERT_TRUE(disk.fill());
    EXPECT_TRUE(Line(false, "D1", "org.kim", "L1", "org.kim:R"));
    history.Logout(false);
    EXPECT_FALSE(QFile::exists(KeptFile()));
    told.clear();

    disk.release();
    history.Logon();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(QStringLiteral("대화 1줄")) && told.first().contains(QStringLiteral("보관하지 못해")))
        << told.first().toStdString();
    told.clear();
    history.Logout();
    history.Logon();
    EXPECT_TRUE(told.isEmpty()) << "told once";
}

} // namespace
