// A file of the person's continued in place by a receive with 이어받기 counts only once checked. A
// receiving program killed before the check leaves the file longer; the next receive of that name
// gives the file back what it held, and the file sent arrives beside it. A file the person saved
// again since is no longer as the killed program left it: it stays as saved. The test binary runs
// itself as the receiving program and kills it with SIGKILL while the added bytes lie on the disk.
#include "PeerTransferFixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

const char *KilledFolderVariable = "ORLIN_RESUME_KILLED_FOLDER";
// See TimeHeldBack.cpp: set, the receiving program is killed before the block gives the file its
// time back.
const char *HoldTimeVariable = "ORLIN_HOLD_TIME_ABOVE";
const qint64 KilledListedSize = 1000000;
const QByteArray KilledPersonsBytes = RandomBytes(100000, 71);
const QByteArray KilledSentBytes = RandomBytes(KilledListedSize, 72);

// The file's modification time, to the nanosecond; zero when it cannot be read.
timespec ModifiedAt(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mtim : timespec{};
}

} // namespace

// A receive of report.bin with 이어받기 into folder, from a sender that stops after its first
// block; returns once bytes were added to the file.
class InPlaceResumeTest : public PeerTransferTest
{
protected:
    void ResumeUntilBytesAdded(const QString &folder)
    {
        const QString target = folder + QStringLiteral("/report.bin");
        TFileTransferInfo entry;
        entry.Index = 0;
        entry.ParentIndex = -1;
        entry.FileName = "report.bin";
        entry.Size = entry.TransferSize = KilledListedSize;
        entry.Path = target;
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        recv = std::make_unique<TFileRecvTransferThread>(&owner, QList<TFileTransferInfo>{entry}, false, false,
                                                         StreamOfDescriptor(fds[1]));
        recv->SetResume(true, folder);
        sender = std::make_unique<ScriptedSender>(false, fds[0]);
        recv->start();
        TPeerRecord r(false);
        ASSERT_TRUE(sender->Read(r));
        ASSERT_EQ(r.Command(), "RQF");
        sender->Write("RSF", 0, "F");
        ASSERT_TRUE(sender->Read(r));
        ASSERT_EQ(r.Command(), "RDF");
        ASSERT_EQ(r.Text(), QByteArray::number(KilledPersonsBytes.size()));
        sender->Write("SZF", 0, QByteArray::number(KilledListedSize));
        TCrc32 crc;
        crc.Add(KilledSentBytes.constData(), KilledSentBytes.size());
        sender->Write("SCF", 0, CrcText(crc.Value()).toLatin1());
        TPeerRecord block(false);
        block.SetHeader(0, "SDF", 0);
        std::memcpy(block.Data(), KilledSentBytes.constData() + KilledPersonsBytes.size(), block.DataSize());
        sender->Stream.WriteAll(block.Bytes().constData(), block.Size(), 3000);
        ASSERT_TRUE(sender->Read(r));
        ASSERT_EQ(r.Command(), "RVF");
        ASSERT_TRUE(WaitUntil([&] { return QFileInfo(target).size() > KilledPersonsBytes.size(); }, 20000));
    }
    std::unique_ptr<ScriptedSender> sender;
};

// Only run by ResumeKilledTest below, as its own process, killed once bytes were added.
TEST_F(InPlaceResumeTest, DISABLED_ResumesInPlaceUntilKilled)
{
    const QString folder = qEnvironmentVariable(KilledFolderVariable);
    ASSERT_FALSE(folder.isEmpty());
    const QString target = folder + QStringLiteral("/report.bin");
    const timespec before = ModifiedAt(target);
    ResumeUntilBytesAdded(folder);
    // Killed once the block is whole on the disk and the file has its time back, as between any
    // two blocks; or, with the time held back, within the block.
    if (qEnvironmentVariableIsEmpty(HoldTimeVariable))
        WaitUntil(
            [&] {
                const timespec now = ModifiedAt(target);
                return now.tv_sec == before.tv_sec && now.tv_nsec == before.tv_nsec;
            },
            3000);
    std::printf("ADDED\n");
    std::fflush(stdout);
    QThread::sleep(60);
}

// The window closed or the program ending through its shutdown: the thread goes, and with it what
// was added.
TEST_F(InPlaceResumeTest, AThreadEndedMidResumeGivesTheFileBackWhatItHeld)
{
    WriteFile(dst() + "/report.bin", KilledPersonsBytes);
    ResumeUntilBytesAdded(dst());
    recv.reset();
    EXPECT_EQ(ReadFile(dst() + "/report.bin"), KilledPersonsBytes);
    EXPECT_EQ(FilesUnder(dst()), QStringList{"report.bin"});
}

class ResumeKilledTest : public PeerTransferTest, public ::testing::WithParamInterface<bool>
{
protected:
    // The person's report.bin, continued in place by a receiving program killed with the sender's
    // bytes added to it (withinBlock: before the block gave the file its time back).
    void KillDuringInPlaceResume(bool withinBlock = false);
};

void ResumeKilledTest::KillDuringInPlaceResume(bool withinBlock)
{
    WriteFile(dst() + "/report.bin", KilledPersonsBytes);
    QProcess receiver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(KilledFolderVariable), dst());
    if (withinBlock)
        environment.insert(QString::fromLatin1(HoldTimeVariable), QString::number(KilledPersonsBytes.size()));
    receiver.setProcessEnvironment(environment);
    receiver.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_also_run_disabled_tests"),
                    QStringLiteral("--gtest_filter=InPlaceResumeTest.DISABLED_ResumesInPlaceUntilKilled")});
    ASSERT_TRUE(receiver.waitForStarted(30000));
    QByteArray output;
    while (!output.contains("ADDED") && receiver.waitForReadyRead(60000))
        output += receiver.readAllStandardOutput();
    ASSERT_TRUE(output.contains("ADDED")) << output.constData() << receiver.readAllStandardError().constData();
    receiver.kill();
    ASSERT_TRUE(receiver.waitForFinished(30000));
    // Killed with the sender's bytes added to the person's file.
    ASSERT_GT(QFileInfo(dst() + "/report.bin").size(), KilledPersonsBytes.size());
}

TEST_P(ResumeKilledTest, TheNextReceiveOfTheNameGivesTheFileBackWhatItHeld)
{
    const bool resume = GetParam();
    ASSERT_NO_FATAL_FAILURE(KillDuringInPlaceResume());
    Run({{"report.bin", KilledSentBytes}}, false, [&](TFileRecvTransferThread &t) { t.SetResume(resume, dst()); });
    EXPECT_EQ(ReadFile(dst() + "/report.bin"), KilledPersonsBytes);
    EXPECT_EQ(ReadFile(dst() + "/report(1).bin"), KilledSentBytes);
    EXPECT_EQ(FilesUnder(dst()), (QStringList{"report(1).bin", "report.bin"}));
    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stDone});
}

// The person saved the file again after the kill, a larger and newer version written over it in
// place (same file): the next receive of the name leaves it as saved, and the file sent arrives
// beside it.
TEST_P(ResumeKilledTest, AFileSavedAgainSinceStaysAsSaved)
{
    const bool resume = GetParam();
    ASSERT_NO_FATAL_FAILURE(KillDuringInPlaceResume());
    const QByteArray saved = RandomBytes(300000, 73);
    {
        QFile file(dst() + "/report.bin");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(saved), saved.size());
        ASSERT_TRUE(file.flush());
        // A person saves seconds after the kill, not within the write of the block it cut short.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    }
    Run({{"report.bin", KilledSentBytes}}, false, [&](TFileRecvTransferThread &t) { t.SetResume(resume, dst()); });
    EXPECT_EQ(ReadFile(dst() + "/report.bin"), saved);
    EXPECT_EQ(ReadFile(dst() + "/report(1).bin"), KilledSentBytes);
    EXPECT_EQ(FilesUnder(dst()), (QStringList{"report(1).bin", "report.bin"}));
    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stDone});
}

// Killed within a block, the file has the time the block's writes gave it, and nobody wrote it
// since: the next receive of the name cuts it back all the same. Saved again by the person later
// than a block takes, it stays as saved.
TEST_P(ResumeKilledTest, AFileKilledWithinABlockIsCutBackUnlessSavedSince)
{
    const bool resume = GetParam();
    for (const bool savedSince : {false, true}) {
        SCOPED_TRACE(savedSince ? "saved since" : "as the kill left it");
        ASSERT_TRUE(QDir(dst()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(dst()));
        ASSERT_NO_FATAL_FAILURE(KillDuringInPlaceResume(true));
        QByteArray kept = KilledPersonsBytes;
        if (savedSince) {
            QThread::sleep(3);
            kept = RandomBytes(300000, 74);
            QFile file(dst() + "/report.bin");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(kept), kept.size());
        }
        Run({{"report.bin", KilledSentBytes}}, false, [&](TFileRecvTransferThread &t) { t.SetResume(resume, dst()); });
        EXPECT_EQ(ReadFile(dst() + "/report.bin"), kept);
        EXPECT_EQ(ReadFile(dst() + "/report(1).bin"), KilledSentBytes);
        EXPECT_EQ(FilesUnder(dst()), (QStringList{"report(1).bin", "report.bin"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Receive, ResumeKilledTest, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "WithResume" : "Plain"); });
