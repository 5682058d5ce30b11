// The history folder on a small disk that fills up: the writes the file refuses wait in memory in
// the order they were made, the person is told once, a received note that comes again while it
// waits is kept once, and everything is stored, still in order, once the disk takes writes again.
#include "NoteFixture.h"
#include "fakes/SmallFileSystem.h"

#include <QFile>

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

} // namespace
