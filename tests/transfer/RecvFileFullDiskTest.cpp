// A receive into a folder on a disk that fills up: the person reads why it failed, which file was
// left short and what to do, in the window that stays open; nothing passes for the file until it
// came whole. Sent again and received with 이어받기, it goes on from what was left, under the name
// the line gave; a resume needs room only for the rest.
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
    // arrives whole as name, checked, beside the files others (name to bytes), and no part is left.
    void ResumeAndExpectWhole(QPointer<TFrm_RecvFile> recv, const QByteArray &body, qint64 toReceive,
                              const QString &name = QStringLiteral("big.bin"),
                              const QMap<QString, QByteArray> &others = {})
    {
        ASSERT_TRUE(recv);
        ASSERT_TRUE(recv->Chk_Append->isEnabled());
        recv->Chk_Append->click();
        ASSERT_TRUE(recv->Chk_Append->isChecked());
        ASSERT_TRUE(recv->StartReceive(Folder())) << qPrintable(lee.Boxes.join(QLatin1Char('|')));
        ASSERT_TRUE(WaitUntil([&] { return recv && recv->Completed(); }, 20000))
            << qPrintable(recv ? recv->StatusText() : QStringLiteral("(window gone)"));
        EXPECT_EQ(recv->Tree()->Node(0).Info.FileState, TFileTransferThread::fsCrcOk);
        QStringList files = others.keys();
        files << name;
        files.sort();
        EXPECT_EQ(FilesUnder(Folder()), files);
        EXPECT_EQ(ReadFile(Folder() + QLatin1Char('/') + name), body);
        for (auto it = others.cbegin(); it != others.cend(); ++it)
            EXPECT_EQ(ReadFile(Folder() + QLatin1Char('/') + it.key()), it.value()) << qPrintable(it.key());
        const QByteArray logs = AllLogs();
        const QByteArray asked = ", FAttachFileSizeTotal: " + QByteArray::number(body.size()) +
                                 ", ToReceive: " + QByteArray::number(toReceive);
        EXPECT_TRUE(logs.contains(asked)) << asked.constData() << "\n" << logs.right(2000).constData();
    }

    SmallFileSystem disk{8 * MB};
};

// What lies in the folder before the first receive: nothing, a file of the person's under the
// name (the file comes as big(1).bin), or the true first megabyte under the name (received with
// 이어받기 from the start, so it is continued where it ends).
struct CutCase
{
    const char *Name;
    QByteArray Earlier; // under big.bin; none when empty
    bool ResumeFirst;
    const char *Named; // the name the failure line gives and the file arrives as
};

void PrintTo(const CutCase &c, std::ostream *os)
{
    *os << c.Name;
}

const QByteArray CutBody = RandomBytes(3 * MB, 31);

class RecvFileCutTest : public RecvFileFullDiskTest, public ::testing::WithParamInterface<CutCase>
{};

TEST_P(RecvFileCutTest, AFailedWriteSaysWhatToDoAndASendAgainGoesOnFromWhatWasLeft)
{
    const CutCase &c = GetParam();
    const QByteArray &body = CutBody;
    const QString named = QString::fromLatin1(c.Named);
    QMap<QString, QByteArray> others;
    if (!c.Earlier.isEmpty() && named != QLatin1String("big.bin"))
        others.insert(QStringLiteral("big.bin"), c.Earlier);
    if (!c.Earlier.isEmpty())
        WriteFile(Folder() + QStringLiteral("/big.bin"), c.Earlier);
    // Through the relay, which serves on this thread: nothing moves until the disk is full.
    kim.CanListen = lee.CanListen = false;
    QPointer<TFrm_RecvFile> recv = ReadyToReceive(body);
    ASSERT_TRUE(recv);
    recv->show();
    recv->Chk_Append->setChecked(c.ResumeFirst);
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

    // What is left is the start of the file, and not all of it: in the part, where a resume
    // looks for it by the listed name, or, continued under the name, what that file held before,
    // for what was added counts only once the whole is checked. Nothing else is hidden.
    const bool inPart = !c.ResumeFirst;
    const QByteArray left = ReadFile(inPart ? Part(body) : Folder() + QStringLiteral("/big.bin"));
    QStringList files = others.keys();
    files << (inPart ? QFileInfo(Part(body)).fileName() : QStringLiteral("big.bin"));
    files.sort();
    EXPECT_EQ(FilesUnder(Folder()), files);
    EXPECT_GT(left.size(), 0);
    EXPECT_LT(left.size(), body.size());
    EXPECT_TRUE(body.startsWith(left));
    if (!inPart)
        EXPECT_EQ(left, c.Earlier);
    for (auto it = others.cbegin(); it != others.cend(); ++it)
        EXPECT_EQ(ReadFile(Folder() + QLatin1Char('/') + it.key()), it.value()) << qPrintable(it.key());

    EXPECT_EQ(recv->StatusText(),
              QStringLiteral("[실패] 받은 파일을 저장하지 못했습니다. (No space left on device)\n"
                             "받다 만 파일: %1 (%2 / %3)\n"
                             "보낸 사람이 다시 보내면 새 받기 창에서 이어받기를 선택해 나머지를 받을 수 있습니다.")
                  .arg(named, TCommonClass::SizeToText(left.size()), TCommonClass::SizeToText(body.size())))
        << qPrintable(recv->StatusText());
    if (!c.ResumeFirst && c.Earlier.isEmpty()) {
        ExpectDrawnInRed(*recv, *recv->Lbl_ContentsInfo);
        SaveScreenshot(*recv, QStringLiteral("recv-file-disk-full.png"));
    }
    // The log names the reason too.
    const QByteArray logs = AllLogs();
    EXPECT_TRUE(logs.contains("No space left on device")) << logs.right(2000).constData();

    // As the line says: the person closes the window and makes room, the sender sends again,
    // and the new window receives with 이어받기 into room for the rest only.
    recv->close();
    QPointer<TFrm_SendFile> send = kim.SendWindow;
    ASSERT_TRUE(send);
    ASSERT_TRUE(WaitUntil([&] { return send->MImg_Send->isEnabled(); }, 20000)) << qPrintable(send->StatusText());
    disk.release();
    ASSERT_TRUE(disk.fill(body.size() - left.size() + MB / 4));
    ASSERT_LT(disk.freeBytes(), body.size());
    PressSend(send);
    ASSERT_TRUE(WaitUntil([&] { return RecvReady() && lee.RecvWindow != recv; }, 20000))
        << qPrintable(send->StatusText());
    ResumeAndExpectWhole(lee.RecvWindow, body, body.size() - left.size(), named, others);
}

INSTANTIATE_TEST_SUITE_P(Folder, RecvFileCutTest,
                         ::testing::Values(CutCase{"NothingUnderTheName", {}, false, "big.bin"},
                                           CutCase{"PersonsFileUnderTheName", RandomBytes(MB / 2, 33), false,
                                                   "big(1).bin"},
                                           CutCase{"TheStartUnderTheName", CutBody.left(MB / 2), true, "big.bin"}),
                         [](const auto &info) { return std::string(info.param.Name); });

// The first megabyte lies in the part an earlier receive left, or, as earlier versions left it,
// under the file's own name: either way only the rest needs room.
class RecvFileResumeTest : public RecvFileFullDiskTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(RecvFileResumeTest, NeedsRoomOnlyForWhatIsNewAndCompletesChecked)
{
    const bool inPart = GetParam();
    const QByteArray body = RandomBytes(3 * MB, 32);
    WriteFile(inPart ? Part(body) : Folder() + QStringLiteral("/big.bin"), body.left(MB));
    const qint64 needed = body.size() - MB;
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
    ASSERT_LT(disk.freeBytes(), body.size());
    recv->Chk_Append->setChecked(false); // ticked again by the person's click
    ResumeAndExpectWhole(recv, body, needed);
    EXPECT_EQ(lee.Boxes.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Left, RecvFileResumeTest, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "InThePart" : "UnderTheName"); });

// A file of the listed size under the name, with 이어받기, on a disk with no room left: only its
// CRC travels. The true file counts as arrived; another one of that size stays as it was, and the
// receive fails for the full disk without naming a part to continue. Nothing is left hidden.
class RecvFileWholeOnFullDiskTest : public RecvFileFullDiskTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(RecvFileWholeOnFullDiskTest, IsCheckedAndNothingIsLeftHidden)
{
    const bool trueFile = GetParam();
    const QByteArray body = RandomBytes(2 * MB, 34);
    const QByteArray there = trueFile ? body : RandomBytes(body.size(), 35);
    WriteFile(Folder() + QStringLiteral("/big.bin"), there);
    QPointer<TFrm_RecvFile> recv = ReadyToReceive(body);
    ASSERT_TRUE(recv);
    recv->Chk_Append->setChecked(true);
    ASSERT_TRUE(disk.fill(0));
    ASSERT_TRUE(recv->StartReceive(Folder())) << qPrintable(lee.Boxes.join(QLatin1Char('|')));
    ASSERT_TRUE(WaitUntil([&] { return !lee.History.Received.isEmpty(); }, 20000))
        << qPrintable(recv ? recv->StatusText() : QStringLiteral("(window gone)"));
    EXPECT_EQ(ReadFile(Folder() + QStringLiteral("/big.bin")), there);
    EXPECT_EQ(FilesUnder(Folder()), QStringList{QStringLiteral("big.bin")});
    ASSERT_TRUE(recv);
    if (trueFile) {
        EXPECT_EQ(lee.History.Received.first().State, QStringLiteral("S"));
        EXPECT_TRUE(recv->Completed());
    } else {
        EXPECT_EQ(lee.History.Received.first().State, QStringLiteral("F"));
        EXPECT_EQ(recv->StatusText(), QStringLiteral("[실패] 받은 파일을 저장하지 못했습니다. (No space left on device)"));
    }
}

INSTANTIATE_TEST_SUITE_P(UnderTheName, RecvFileWholeOnFullDiskTest, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "TheTrueFile" : "AnotherFile"); });
