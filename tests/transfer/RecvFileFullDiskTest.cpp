// A receive into a folder on a disk that fills up: the person reads why it failed, which part was
// left and what to do, in the window that stays open; nothing passes for the file until it came
// whole. Sent again and received with 이어받기, it goes on from that part; a resume needs room only
// for the rest.
#include "FileWindowsFixture.h"
#include "core/CommonClass.h"
#include "fakes/SmallFileSystem.h"
#include "transfer/TransferFileTree.h"
#include "transfer/TransferMeter.h"

#include <QCheckBox>
#include <QColor>
#include <QFileInfo>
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
    // Where a receive of big.bin holding body keeps what came until it is whole and checked.
    QString Part(const QByteArray &body) const
    {
        return TFileRecvTransferThread::PartPath(Folder() + QStringLiteral("/big.bin"), body.size());
    }
    // Resumes into Folder() in the window a new send opens, with 이어받기 ticked; the file
    // arrives whole, checked, and no part is left.
    void ResumeAndExpectWhole(QPointer<TFrm_RecvFile> recv, const QByteArray &body, qint64 toReceive)
    {
        ASSERT_TRUE(recv);
        ASSERT_TRUE(recv->Chk_Append->isEnabled());
        recv->Chk_Append->click();
        ASSERT_TRUE(recv->Chk_Append->isChecked());
        ASSERT_TRUE(recv->StartReceive(Folder())) << qPrintable(lee.Boxes.join(QLatin1Char('|')));
        ASSERT_TRUE(WaitUntil([&] { return recv && recv->Completed(); }, 20000))
            << qPrintable(recv ? recv->StatusText() : QStringLiteral("(window gone)"));
        EXPECT_EQ(recv->Tree()->Node(0).Info.FileState, TFileTransferThread::fsCrcOk);
        EXPECT_EQ(FilesUnder(Folder()), QStringList{QStringLiteral("big.bin")});
        EXPECT_EQ(ReadFile(Folder() + QStringLiteral("/big.bin")), body);
        const QByteArray logs = AllLogs();
        const QByteArray asked = ", FAttachFileSizeTotal: " + QByteArray::number(body.size()) +
                                 ", ToReceive: " + QByteArray::number(toReceive);
        EXPECT_TRUE(logs.contains(asked)) << asked.constData() << "\n" << logs.right(2000).constData();
    }

    SmallFileSystem disk{8 * MB};
};

TEST_F(RecvFileFullDiskTest, AFailedWriteLeavesOnlyThePartSaysWhatToDoAndASendAgainGoesOnFromIt)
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
    EXPECT_EQ(recv->Meter()->StateImage(), 8);
    // Its buttons are off: the line says what the person can do instead.
    EXPECT_FALSE(recv->MImg_Recv->isEnabled());
    EXPECT_FALSE(recv->Chk_Append->isEnabled());
    const qint64 present = QFileInfo(Part(body)).size();
    EXPECT_EQ(recv->StatusText(),
              QStringLiteral("[실패] 받은 파일을 저장하지 못했습니다. (No space left on device)\n"
                             "받다 만 파일: big.bin (%1 / %2)\n"
                             "보낸 사람이 다시 보내면 새 받기 창에서 이어받기를 선택해 나머지를 받을 수 있습니다.")
                  .arg(TCommonClass::SizeToText(present), TCommonClass::SizeToText(body.size())))
        << qPrintable(recv->StatusText());
    ExpectDrawnInRed(*recv, *recv->Lbl_ContentsInfo);
    SaveScreenshot(*recv, QStringLiteral("recv-file-disk-full.png"));
    // The log names the reason too.
    const QByteArray logs = AllLogs();
    EXPECT_TRUE(logs.contains("No space left on device")) << logs.right(2000).constData();

    // What reached the disk is the part, where a resume looks for it: the start of the file,
    // and not all of it. Nothing lies under the file's own name.
    ASSERT_EQ(FilesUnder(Folder()), QStringList{QFileInfo(Part(body)).fileName()});
    const QByteArray cut = ReadFile(Part(body));
    EXPECT_GT(cut.size(), 0);
    EXPECT_LT(cut.size(), body.size());
    EXPECT_TRUE(body.startsWith(cut));

    // As the line says: the person closes the window and makes room, the sender sends again,
    // and the new window receives with 이어받기 into room for the rest only.
    recv->close();
    QPointer<TFrm_SendFile> send = kim.SendWindow;
    ASSERT_TRUE(send);
    ASSERT_TRUE(WaitUntil([&] { return send->MImg_Send->isEnabled(); }, 20000)) << qPrintable(send->StatusText());
    disk.release();
    ASSERT_TRUE(disk.fill(body.size() - cut.size() + MB / 2));
    ASSERT_LT(disk.freeBytes(), body.size());
    PressSend(send);
    ASSERT_TRUE(WaitUntil([&] { return RecvReady() && lee.RecvWindow != recv; }, 20000))
        << qPrintable(send->StatusText());
    ResumeAndExpectWhole(lee.RecvWindow, body, body.size() - cut.size());
}

// The first megabyte lies in the part an earlier receive left, or, as earlier versions left it,
// under the file's own name: that file stays until the new one passed its check, so its copy
// needs room too.
class RecvFileResumeTest : public RecvFileFullDiskTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(RecvFileResumeTest, NeedsRoomOnlyForWhatIsNewAndCompletesChecked)
{
    const bool inPart = GetParam();
    const QByteArray body = RandomBytes(3 * MB, 32);
    WriteFile(inPart ? Part(body) : Folder() + QStringLiteral("/big.bin"), body.left(MB));
    const qint64 needed = inPart ? body.size() - MB : body.size();
    QPointer<TFrm_RecvFile> recv = ReadyToReceive(body);
    ASSERT_TRUE(recv);
    recv->Chk_Append->setChecked(true);

    // Less room than what is new is refused ...
    ASSERT_TRUE(disk.fill(needed - MB / 2));
    EXPECT_FALSE(recv->StartReceive(Folder()));
    EXPECT_EQ(lee.Boxes, QStringList{QStringLiteral("해당 드라이브의 용량이 부족합니다. 다시 선택해주세요.")});

    // ... room for it is enough: from a part, less than the whole file.
    disk.release();
    ASSERT_TRUE(disk.fill(needed + MB / 2));
    ASSERT_GE(disk.freeBytes(), needed);
    if (inPart)
        ASSERT_LT(disk.freeBytes(), body.size());
    recv->Chk_Append->setChecked(false); // ticked again by the person's click
    ResumeAndExpectWhole(recv, body, needed);
    EXPECT_EQ(lee.Boxes.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Left, RecvFileResumeTest, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "InThePart" : "UnderTheName"); });
