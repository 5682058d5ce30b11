// A receive into a folder on a disk that fills up: the person reads why it failed and which file
// was left cut short, in the window that stays open; and a resume needs room only for the rest.
#include "FileWindowsFixture.h"
#include "fakes/SmallFileSystem.h"
#include "transfer/TransferFileTree.h"
#include "transfer/TransferMeter.h"

#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr qint64 MB = 1 << 20;

// The label's text is drawn whole, in red, on the window's picture.
void ExpectDrawnInRed(QWidget &window, QLabel &label)
{
    ASSERT_TRUE(label.isVisibleTo(&window));
    EXPECT_LE(label.heightForWidth(label.width()), label.height()) << "cut off: " << qPrintable(label.text());
    const QImage picture = window.grab().toImage();
    const QRect area(label.mapTo(&window, QPoint(0, 0)), label.size());
    int red = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 100 && c.blue() < 100;
        }
    EXPECT_GT(red, 50) << "no red text drawn for: " << qPrintable(label.text());
}

} // namespace

class RecvFileFullDiskTest : public FileWindowsTest
{
protected:
    void SetUp() override
    {
        FileWindowsTest::SetUp();
        if (!disk.isMounted())
            GTEST_SKIP() << qPrintable(disk.error());
        lee.RealDiskSpace = true;
    }
    // kim sends big.bin holding body; lee's window is ready to receive.
    QPointer<TFrm_RecvFile> ReadyToReceive(const QByteArray &body)
    {
        List({{QStringLiteral("big.bin"), body}}, false);
        QPointer<TFrm_SendFile> send = OpenSend({src() + QStringLiteral("/big.bin")});
        PressSend(send);
        EXPECT_TRUE(WaitUntil([&] { return RecvReady(); }, 20000)) << qPrintable(send->StatusText());
        return lee.RecvWindow;
    }
    QString Folder() const { return disk.path() + QStringLiteral("/in"); }

    SmallFileSystem disk{8 * MB};
};

TEST_F(RecvFileFullDiskTest, AFailedWriteIsToldWithTheSystemsReasonAndNamesTheFileLeftCutShort)
{
    const QByteArray body = RandomBytes(3 * MB, 31);
    // Through the relay, which serves on this thread: nothing moves until the disk is full.
    kim.CanListen = lee.CanListen = false;
    QPointer<TFrm_RecvFile> recv = ReadyToReceive(body);
    ASSERT_TRUE(recv);
    recv->show();
    ASSERT_TRUE(recv->StartReceive(Folder())) << qPrintable(lee.Boxes.join(QLatin1Char('|')));
    ASSERT_TRUE(disk.fill(MB));

    ASSERT_TRUE(WaitUntil([&] { return !lee.History.Received.isEmpty(); }, 20000))
        << qPrintable(recv ? recv->StatusText() : QStringLiteral("(window gone)"));
    EXPECT_EQ(lee.History.Received.first().State, QStringLiteral("F"));
    // The window stays until the person closes it.
    EXPECT_FALSE(WaitUntil([&] { return !recv || !recv->isVisible(); }, 300));
    ASSERT_TRUE(recv);
    const QString status = recv->StatusText();
    EXPECT_TRUE(status.contains(QStringLiteral("No space left on device"))) << qPrintable(status);
    EXPECT_TRUE(status.contains(QStringLiteral("big.bin"))) << qPrintable(status);
    EXPECT_EQ(recv->Meter()->StateImage(), 8);
    EXPECT_FALSE(recv->MImg_Recv->isEnabled());
    ExpectDrawnInRed(*recv, *recv->Lbl_ContentsInfo);
    SaveScreenshot(*recv, QStringLiteral("recv-file-disk-full.png"));
    // The log names the reason too.
    const QByteArray logs = AllLogs();
    EXPECT_TRUE(logs.contains("No space left on device")) << logs.right(2000).constData();

    // What reached the disk stays under the file's own name, where a resume looks for it: the
    // start of the file, and not all of it.
    ASSERT_EQ(FilesUnder(Folder()), QStringList{QStringLiteral("big.bin")});
    const QByteArray cut = ReadFile(Folder() + QStringLiteral("/big.bin"));
    EXPECT_GT(cut.size(), 0);
    EXPECT_LT(cut.size(), body.size());
    EXPECT_TRUE(body.startsWith(cut));
}

TEST_F(RecvFileFullDiskTest, AResumeNeedsRoomOnlyForTheRestAndCompletesChecked)
{
    const QByteArray body = RandomBytes(3 * MB, 32);
    WriteFile(Folder() + QStringLiteral("/big.bin"), body.left(MB));
    QPointer<TFrm_RecvFile> recv = ReadyToReceive(body);
    ASSERT_TRUE(recv);
    recv->Chk_Append->setChecked(true);

    // Less room than the 2 MB still to come is refused ...
    ASSERT_TRUE(disk.fill(MB + MB / 2));
    EXPECT_FALSE(recv->StartReceive(Folder()));
    EXPECT_EQ(lee.Boxes, QStringList{QStringLiteral("해당 드라이브의 용량이 부족합니다. 다시 선택해주세요.")});

    // ... room for the rest, though less than the whole file, is enough.
    disk.release();
    ASSERT_TRUE(disk.fill(2 * MB + MB / 2));
    ASSERT_LT(disk.freeBytes(), body.size());
    ASSERT_GE(disk.freeBytes(), body.size() - MB);
    ASSERT_TRUE(recv->StartReceive(Folder())) << qPrintable(lee.Boxes.join(QLatin1Char('|')));
    ASSERT_TRUE(WaitUntil([&] { return recv && recv->Completed(); }, 20000))
        << qPrintable(recv ? recv->StatusText() : QStringLiteral("(window gone)"));
    EXPECT_EQ(recv->Tree()->Node(0).Info.FileState, TFileTransferThread::fsCrcOk);
    EXPECT_EQ(FilesUnder(Folder()), QStringList{QStringLiteral("big.bin")});
    EXPECT_EQ(ReadFile(Folder() + QStringLiteral("/big.bin")), body);
    EXPECT_EQ(lee.Boxes.size(), 1);
    const QByteArray logs = AllLogs();
    EXPECT_TRUE(logs.contains(", FAttachFileSizeTotal: 3145728, ToReceive: 2097152")) << logs.right(2000).constData();
}
