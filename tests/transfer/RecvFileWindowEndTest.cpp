// How a receive window ends when the transfer cannot finish: a sender that falls silent is given
// up within the silence limit, and a window closed while a large file deciphers closes at once.
// Either way the history row lists what arrived, and nothing partial is left behind.
#include "FileWindowsFixture.h"
#include "transfer/TransferFileTree.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

QByteArrayList RowFileNames(const TFileSave &row)
{
    QByteArrayList names;
    for (const TFileTransferInfo &file : row.Files)
        names << file.FileName;
    return names;
}

} // namespace

// The sender lists two files, then its answers stop (the relay passes on none of them) from the
// request named: before the first file, or once the first file arrived.
struct SilentSenderCase
{
    const char *Name;
    int SilentFromRequest;
    QByteArrayList Arrived;
};

class RecvWindowSilentSender : public FileWindowsTest, public ::testing::WithParamInterface<SilentSenderCase>
{};

TEST_P(RecvWindowSilentSender, IsGivenUpWithinTheLimitAndTheRowListsWhatArrived)
{
    constexpr int PingMs = 50, IdleMs = 600;
    const SilentSenderCase &c = GetParam();
    kim.CanListen = lee.CanListen = false;
    relay->SilenceAnswersFromRequest(c.SilentFromRequest);
    List({{QStringLiteral("first.txt"), "first"}, {QStringLiteral("second.txt"), "second"}}, false);
    QPointer<TFrm_SendFile> send =
        OpenSend({src() + QStringLiteral("/first.txt"), src() + QStringLiteral("/second.txt")});
    PressSend(send);
    ASSERT_TRUE(WaitUntil([&] { return RecvReady(); }, 20000)) << qPrintable(send->StatusText());
    QPointer<TFrm_RecvFile> recv = lee.RecvWindow;
    recv->show();
    recv->Controller()->Thread()->SetTimeouts(PingMs, IdleMs, IdleMs);
    QString statusAtRow;
    lee.History.OnReceived = [&] {
        statusAtRow = recv ? recv->StatusText() : QStringLiteral("(no window)");
    };
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(recv->StartReceive(dst()));
    ASSERT_TRUE(WaitUntil([&] { return !lee.History.Received.isEmpty(); }, IdleMs + 5000))
        << "still waiting: " << qPrintable(recv ? recv->StatusText() : QString());
    EXPECT_GE(clock.elapsed(), IdleMs);
    const TFileSave &row = lee.History.Received.first();
    EXPECT_EQ(row.State, QStringLiteral("F"));
    EXPECT_EQ(RowFileNames(row), c.Arrived);
    EXPECT_EQ(statusAtRow, QStringLiteral("연결이 끊어졌습니다."));
    // The window stays with the text until the person closes it.
    EXPECT_FALSE(WaitUntil([&] { return !recv || !recv->isVisible(); }, 300));
    ASSERT_TRUE(recv);
    EXPECT_EQ(recv->StatusText(), QStringLiteral("연결이 끊어졌습니다."));
    EXPECT_TRUE(recv->StickyError());
    EXPECT_FALSE(QFileInfo::exists(dst() + QStringLiteral("/second.txt")));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecvWindowSilentSender,
                         ::testing::Values(SilentSenderCase{"BeforeTheFirstAnswer", 1, {}},
                                           SilentSenderCase{"AfterTheFirstFile", 2, {"first.txt"}}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(FileWindowsTest, AWindowClosedWhileALargeFileDeciphersClosesAtOnceAndListsWhatArrived)
{
    List({{QStringLiteral("a.txt"), "first"}, {QStringLiteral("big.bin"), RandomBytes(4 << 20, 21)}}, false);
    QPointer<TFrm_SendFile> send = OpenSend({src() + QStringLiteral("/a.txt"), src() + QStringLiteral("/big.bin")});
    send->SetEncrypt(true);
    send->SetTempFolder(path(QStringLiteral("sendtmp")));
    PressSend(send);
    ASSERT_TRUE(WaitUntil([&] { return send->Controller() != nullptr; }, 10000));
    TrackSend(send);
    ASSERT_TRUE(WaitUntil([&] { return RecvReady(); }, 20000)) << qPrintable(send->StatusText());
    // The copies are made: from now on every piece deciphered takes a while (the big file some
    // ten seconds), as a file of several gigabytes does.
    encrypt.BeforeDecipherPiece = [] {
        QThread::msleep(20);
    };
    QPointer<TFrm_RecvFile> recv = lee.RecvWindow;
    ASSERT_TRUE(recv->StartReceive(dst()));
    ASSERT_TRUE(
        WaitUntil([&] { return recv->Tree()->Node(1).Info.FileState == TFileTransferThread::fsDecrypting; }, 20000))
        << qPrintable(recv->StatusText());
    ASSERT_EQ(recv->Tree()->Node(1).Info.FileName, "big.bin");
    QElapsedTimer clock;
    clock.start();
    recv->close();
    EXPECT_LT(clock.elapsed(), 1000);
    ASSERT_EQ(lee.History.Received.size(), 1);
    const TFileSave &row = lee.History.Received.first();
    EXPECT_EQ(row.State, QStringLiteral("F"));
    EXPECT_EQ(RowFileNames(row), QByteArrayList{"a.txt"});
    // Gone with the window's thread: no deciphered part under any name, no enciphered copy.
    EXPECT_EQ(FilesUnder(dst()), QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(FilesUnder(AppInfo.DataDir + QStringLiteral("temp/ft/recv")), QStringList{});
}
