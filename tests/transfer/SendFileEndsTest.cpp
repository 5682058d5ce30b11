// How a send that does not complete ends in the sender's window and sent-file box: a receiver
// whose folder is on a disk that takes no writes refuses at once and says why, whether the data
// go through the relay or directly; and a window the person closes before the end keeps its row
// as cancelled, from which it can be sent again.
#include "FileWindowsFixture.h"
#include "fakes/SmallFileSystem.h"
#include "transfer/TransferMeter.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>

namespace {

constexpr qint64 MB = 1 << 20;

} // namespace

class SenderHearsTheDiskRefusal : public FileWindowsTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(SenderHearsTheDiskRefusal, AtOnceWithItsReasonAndMaySendAgain)
{
    SmallFileSystem disk{4 * MB};
    if (!disk.isMounted())
        GTEST_SKIP() << qPrintable(disk.error());
    ASSERT_TRUE(disk.setReadOnly(true)) << qPrintable(disk.error());
    const bool viaRelay = GetParam();
    kim.CanListen = lee.CanListen = !viaRelay;
    List({{QStringLiteral("d.bin"), RandomBytes(400000, 41)}}, false);
    QPointer<TFrm_SendFile> send = OpenSend({src() + QStringLiteral("/d.bin")});
    PressSend(send);
    ASSERT_TRUE(WaitUntil([&] { return RecvReady(); }, 20000)) << qPrintable(send->StatusText());
    QPointer<TFrm_RecvFile> recv = lee.RecvWindow;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(recv->StartReceive(disk.path()));
    const QString refused = QStringLiteral("[재전송 가능] 상대방이 받은 파일을 저장하지 못했습니다.");
    ASSERT_TRUE(WaitUntil([&] { return send && send->StatusText() == refused; }, 10000))
        << qPrintable(send ? send->StatusText() : QString());
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(send->StickyError());
    EXPECT_EQ(send->Meter()->StateImage(), 8);
    EXPECT_TRUE(send->MImg_Send->isEnabled());
    const QStringList rows = HistoryRows(kim, "SaveInSendFile");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].contains(QStringLiteral(" kim lee F "))) << qPrintable(rows[0]);
    // The receiver is told as before.
    ASSERT_TRUE(recv);
    EXPECT_TRUE(recv->StatusText().startsWith(QStringLiteral("[실패]"))) << qPrintable(recv->StatusText());
}

INSTANTIATE_TEST_SUITE_P(Paths, SenderHearsTheDiskRefusal, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "ViaRelay" : "Direct"); });

// The person closes the send window while the offer waits for the receiver, or in the middle of
// the file.
class SendWindowClosedEarly : public FileWindowsTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(SendWindowClosedEarly, LeavesACancelledRowInTheSentBox)
{
    const bool midTransfer = GetParam();
    List({{QStringLiteral("big.bin"), RandomBytes(30 * MB, 42)}}, false);
    QPointer<TFrm_SendFile> send = OpenSend({src() + QStringLiteral("/big.bin")});
    PressSend(send);
    ASSERT_TRUE(WaitUntil([&] { return RecvReady(); }, 20000)) << qPrintable(send->StatusText());
    QPointer<TFrm_RecvFile> recv = lee.RecvWindow;
    if (midTransfer) {
        ASSERT_TRUE(recv->StartReceive(dst()));
        ASSERT_TRUE(WaitUntil([&] { return send->StatusText().startsWith(QStringLiteral("파일을 보냅니다.")); }, 20000))
            << qPrintable(send->StatusText());
    }
    send->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QStringList rows = HistoryRows(kim, "SaveInSendFile");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].contains(QStringLiteral(" kim lee C 1"))) << qPrintable(rows[0]);
    // The receiver hears of the cancel as before.
    ASSERT_TRUE(WaitUntil(
        [&] { return recv && recv->StatusText() == QStringLiteral("[실패] 상대방이 파일 전송을 취소했습니다."); },
        5000))
        << qPrintable(recv ? recv->StatusText() : QString());
}

INSTANTIATE_TEST_SUITE_P(When, SendWindowClosedEarly, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "MidTransfer" : "BeforeTheAnswer"); });
