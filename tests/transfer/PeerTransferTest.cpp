// Two transfer threads over one connection: every shape of entry arrives identical, resume
// continues or skips what is there, and a sender that breaks the rules is stopped.
#include "PeerTransferFixture.h"
#include "transfer/EncryptThread.h"

#include <QElapsedTimer>
#include <limits>

namespace {

QList<ListedEntry> EveryShape(int dataSize)
{
    return {
        {QStringLiteral("dir"), QByteArray(), true},
        {QStringLiteral("dir/empty.txt"), QByteArray()},
        {QStringLiteral("dir/one.bin"), QByteArray("x")},
        {QStringLiteral("exact.bin"), RandomBytes(3 * qint64(dataSize), 7)},
        {QStringLiteral("random.bin"), RandomBytes(5 * 1024 * 1024, 11)},
    };
}

} // namespace

class EveryShapeTest : public PeerTransferTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(EveryShapeTest, ArrivesIdenticalWithCheckedCrcs)
{
    const bool relay = GetParam();
    const auto entries = EveryShape(relay ? TDataBuf_GW::DataSize : TDataBuf::DataSize);
    Run(entries, relay);
    EXPECT_EQ(States(TFileTransferThread::SideSend), QList<qintptr>{TFileTransferThread::stDone});
    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stDone});
    for (const ListedEntry &e : entries) {
        if (e.Folder)
            EXPECT_TRUE(QFileInfo(dst() + "/" + e.Name).isDir());
        else
            EXPECT_EQ(ReadFile(dst() + "/" + e.Name), e.Bytes) << qPrintable(e.Name);
    }
    EXPECT_EQ(FilesUnder(dst()), FilesUnder(src()));
    // Every non-empty file was checked; an exact multiple of the block ends with a full block.
    EXPECT_EQ(fileStates, (QList<QPair<int, int>>{{2, 6}, {3, 6}, {4, 6}}));
    const auto blocks = std::count_if(sendProgress.begin(), sendProgress.end(),
                                      [](const TTransferProgress &p) { return p.CurrentIndex == 3; });
    EXPECT_EQ(blocks, 3);
    EXPECT_TRUE(recv->Files().at(4).CRC == GetFileCRCText(src() + "/random.bin").toLatin1());
}

INSTANTIATE_TEST_SUITE_P(DirectAndRelayRecords, EveryShapeTest, ::testing::Bool());

TEST_F(PeerTransferTest, AnEmptyListEndsAtOnce)
{
    Run({}, false);
    EXPECT_EQ(States(TFileTransferThread::SideSend), QList<qintptr>{TFileTransferThread::stDone});
    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stDone});
}

TEST_F(PeerTransferTest, ResumeChecksContinuesOrReceivesBeside)
{
    const QByteArray body = RandomBytes(300000, 3);
    const QList<ListedEntry> entries = {{"equal.bin", body},         {"smaller.bin", body}, {"larger.bin", body},
                                        {"empty.bin", QByteArray()}, {"parted.bin", body},  {"whole-part.bin", body}};
    WriteFile(dst() + "/equal.bin", body);
    // Left by a receive whose check failed: once the file is there, it goes.
    WriteFile(TFileRecvTransferThread::PartPath(dst() + "/equal.bin", body.size()), QByteArray(body.size(), 'x'));
    // Left under the name itself by earlier versions.
    WriteFile(dst() + "/smaller.bin", body.left(123456));
    WriteFile(dst() + "/larger.bin", body + "tail");
    WriteFile(dst() + "/empty.bin", "kept");
    // A part comes before a shorter file under the name, which it replaces once checked when it
    // holds the part's start; a part as long as the file never passed its check and is written
    // again.
    WriteFile(TFileRecvTransferThread::PartPath(dst() + "/parted.bin", body.size()), body.left(200000));
    WriteFile(dst() + "/parted.bin", body.left(1000));
    WriteFile(TFileRecvTransferThread::PartPath(dst() + "/whole-part.bin", body.size()), QByteArray(body.size(), 'x'));
    Run(entries, false, [&](TFileRecvTransferThread &t) { t.SetResume(true, dst()); });
    for (const char *name : {"equal.bin", "smaller.bin", "larger(1).bin", "parted.bin", "whole-part.bin"})
        EXPECT_EQ(ReadFile(dst() + "/" + name), body) << name;
    // A longer file is no start of this one: it stays, the file arrives beside it.
    EXPECT_EQ(ReadFile(dst() + "/larger.bin"), body + "tail");
    EXPECT_EQ(FilesUnder(dst()), (QStringList{"empty.bin", "equal.bin", "larger(1).bin", "larger.bin", "parted.bin",
                                              "smaller.bin", "whole-part.bin"}));
    EXPECT_EQ(ReadFile(dst() + "/empty.bin"), "kept");
    QMap<int, qint64> resumedAt;
    for (const auto &p : sendProgress)
        resumedAt.insert(p.CurrentIndex, p.ResumeOffset);
    EXPECT_EQ(resumedAt.value(0, -1), body.size()); // checked: nothing but its CRC travelled
    EXPECT_EQ(resumedAt.value(1), 123456);
    EXPECT_EQ(resumedAt.value(2), 0);
    EXPECT_EQ(resumedAt.value(4), 200000);
    EXPECT_EQ(resumedAt.value(5), 0);
    // The checked and continued files' CRC covers the whole file.
    for (int index : {0, 1, 4})
        EXPECT_TRUE(fileStates.contains(qMakePair(index, 6))) << index;
    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stDone});
}

TEST_F(PeerTransferTest, EncryptedTransferRestartsAndLeavesNoTemporary)
{
    const QByteArray body = RandomBytes(250000, 5);
    const QString password = QStringLiteral("transfer-secret-1234");
    const QList<ListedEntry> entries = {{"secret.bin", body}};
    // The sending window's encrypted copy.
    WriteFile(src() + "/secret.bin", body);
    bool failed = true;
    QString result;
    encrypt.EncryptFile(1, password, src() + "/secret.bin", EncryptedCopyPath(path("sendtmp"), src() + "/secret.bin"),
                        failed, result);
    ASSERT_FALSE(failed) << qPrintable(result);
    WriteFile(dst() + "/secret.bin", body.left(1000));
    Run(
        entries, false,
        [&](TFileRecvTransferThread &t) {
            t.SetResume(true, dst());
            t.SetEncryptInfo(1, password, path("recvtmp"));
            t.SetEncryptModule(&encrypt);
        },
        [&](TFileSendTransferThread &t) { t.SetEncryptInfo(1, password, path("sendtmp")); });
    EXPECT_EQ(ReadFile(dst() + "/secret.bin"), body);
    ASSERT_FALSE(sendProgress.isEmpty());
    EXPECT_EQ(sendProgress.first().ResumeOffset, 0);
    EXPECT_EQ(fileStates, (QList<QPair<int, int>>{{0, 1}, {0, 3}, {0, 4}, {0, 6}, {0, 0}}));
    EXPECT_TRUE(FilesUnder(path("recvtmp")).isEmpty());
    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stDone});
    EXPECT_FALSE(AllLogs().contains(password.toUtf8()));
}

TEST_F(PeerTransferTest, AFailedDecryptionEndsTheTransferAfterItsReport)
{
    const QString password = QStringLiteral("right-password");
    WriteFile(src() + "/one.bin", "plain bytes");
    bool failed = true;
    QString result;
    encrypt.EncryptFile(1, password, src() + "/one.bin", EncryptedCopyPath(path("sendtmp"), src() + "/one.bin"), failed,
                        result);
    ASSERT_FALSE(failed);
    Run(
        {{"one.bin", "plain bytes"}, {"two.bin", "never asked"}}, false,
        [&](TFileRecvTransferThread &t) {
            // A type the module does not know: its decryption fails.
            t.SetEncryptInfo(2, QStringLiteral("wrong-password"), path("recvtmp"));
            t.SetEncryptModule(&encrypt);
        },
        [&](TFileSendTransferThread &t) { t.SetEncryptInfo(1, password, path("sendtmp")); });
    EXPECT_TRUE(fileStates.contains(qMakePair(0, 2)));
    EXPECT_EQ(owner.Of(TFileTransferThread::WM_FILETRANSFER_CRYPTFAIL).size(), 1);
    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stStopped});
    EXPECT_FALSE(QFileInfo::exists(dst() + "/two.bin"));
    EXPECT_TRUE(FilesUnder(path("recvtmp")).isEmpty());
    EXPECT_FALSE(AllLogs().contains("wrong-password"));
}

// The name of a file the person has is not taken.
TEST_F(PeerTransferTest, RenameOnConflictKeepsTheOldFile)
{
    WriteFile(dst() + "/report.txt", "old");
    Run({{"report.txt", "new"}}, false);
    EXPECT_EQ(ReadFile(dst() + "/report.txt"), "old");
    EXPECT_EQ(ReadFile(dst() + "/report(1).txt"), "new");
    const auto paths = owner.Of(TFileTransferThread::WM_FILETRANSFER_FILEPATH);
    ASSERT_EQ(paths.size(), 1);
    EXPECT_EQ(paths.first().Payload.toStringList(), (QStringList{dst() + "/report.txt", dst() + "/report(1).txt"}));
}

// What a hostile or broken sender may do, and what must come of it.
struct HostileCase
{
    const char *Name;
    std::function<void(ScriptedSender &)> Script;
    int EndState;
    const char *Left;  // the files in the target folder afterwards
    int FileStateSeen; // -1: none expected
};

class HostileSenderTest : public PeerTransferTest, public ::testing::WithParamInterface<HostileCase>
{};

TEST_P(HostileSenderTest, IsRefusedOrDetected)
{
    const HostileCase &c = GetParam();
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    recv = std::make_unique<TFileRecvTransferThread>(&owner, List({{"a.bin", "hello"}, {"b.bin", "world"}}, true),
                                                     false, false, StreamOfDescriptor(fds[1]));
    recv->OnFileState = [this](int state, int index) {
        fileStates.append({index, state});
    };
    ScriptedSender sender(false, fds[0]);
    recv->start();
    c.Script(sender);
    ASSERT_TRUE(WaitUntil([&] { return recv->isFinished(); }, 5000));
    Serve(20);
    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{c.EndState});
    const QString part = QFileInfo(TFileRecvTransferThread::PartPath(dst() + "/a.bin", 5)).fileName();
    EXPECT_EQ(FilesUnder(dst()).join(QLatin1Char(' ')).replace(part, QStringLiteral("(part of a.bin)")),
              QLatin1String(c.Left));
    if (c.FileStateSeen >= 0)
        EXPECT_TRUE(fileStates.contains(qMakePair(0, c.FileStateSeen)));
}

namespace {

void AskAndAnswer(ScriptedSender &s, const char *letter, qint32 index)
{
    TPeerRecord r(false);
    ASSERT_TRUE(s.Read(r));
    ASSERT_EQ(r.Command(), "RQF");
    s.Write("RSF", index, letter);
}

void SendFile(ScriptedSender &s, qint32 index, const QByteArray &size, const QByteArray &crc, const QByteArray &data)
{
    TPeerRecord r(false);
    ASSERT_TRUE(s.Read(r));
    ASSERT_EQ(r.Command(), "RDF");
    s.Write("SZF", index, size);
    s.Write("SCF", index, crc);
    s.Write("SDF", index, data);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileSenderTest,
    ::testing::Values(HostileCase{"AnswerForAnotherIndex", [](ScriptedSender &s) { AskAndAnswer(s, "F", 1); },
                                  TFileTransferThread::stStopped, "", -1},
                      HostileCase{"IndexOutsideTheList", [](ScriptedSender &s) { AskAndAnswer(s, "F", 7); },
                                  TFileTransferThread::stStopped, "", -1},
                      HostileCase{"SizeAboveTheListed",
                                  [](ScriptedSender &s) {
                                      AskAndAnswer(s, "F", 0);
                                      SendFile(s, 0, "1000000", "3610A686", "hello");
                                  },
                                  TFileTransferThread::stStopped, "", -1},
                      HostileCase{"DataForAnotherIndex",
                                  [](ScriptedSender &s) {
                                      AskAndAnswer(s, "F", 0);
                                      TPeerRecord r(false);
                                      ASSERT_TRUE(s.Read(r));
                                      s.Write("SZF", 0, "5");
                                      s.Write("SDF", 1, "hello");
                                  },
                                  TFileTransferThread::stStopped, "", -1},
                      HostileCase{"WrongCrcIsKeptAsThePartAndReported",
                                  [](ScriptedSender &s) {
                                      AskAndAnswer(s, "F", 0);
                                      SendFile(s, 0, "5", "DEADBEEF", "hello");
                                      AskAndAnswer(s, "N", 1);
                                      // No FSF: the sender learns that the transfer failed.
                                      TPeerRecord r(false);
                                      EXPECT_FALSE(s.Read(r)) << r.Command().constData();
                                  },
                                  TFileTransferThread::stStopped, "(part of a.bin)", 5},
                      HostileCase{"RightCrcAsPaddedText",
                                  [](ScriptedSender &s) {
                                      AskAndAnswer(s, "F", 0);
                                      SendFile(s, 0, "5", "3610A686", "hello");
                                      AskAndAnswer(s, "N", 1);
                                  },
                                  TFileTransferThread::stDone, "a.bin", 6},
                      HostileCase{"OutOfRangeEndsTheTransfer", [](ScriptedSender &s) { AskAndAnswer(s, "O", 0); },
                                  TFileTransferThread::stStopped, "", -1}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(PeerTransferTest, StopEndsABlockedReadAndSilenceEndsAFile)
{
    // A stop while the thread waits for an answer on a connection it did not open.
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ScriptedSender quiet(false, fds[0]);
    recv = std::make_unique<TFileRecvTransferThread>(&owner, List({{"a.bin", "hello"}}, true), false, false,
                                                     StreamOfDescriptor(fds[1]));
    recv->start();
    Serve(50);
    recv->SetState(TFileTransferThread::stStopped);
    EXPECT_TRUE(recv->wait(2000));

    // A sender that goes silent in the middle of a file: pings, then the transfer ends.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ScriptedSender silent(false, fds[0]);
    auto waiting = std::make_unique<TFileRecvTransferThread>(&owner, List({{"b.bin", "hello"}}, true), false, false,
                                                             StreamOfDescriptor(fds[1]));
    waiting->SetTimeouts(50, 400);
    waiting->start();
    AskAndAnswer(silent, "F", 0);
    TPeerRecord r(false);
    ASSERT_TRUE(silent.Read(r));
    EXPECT_EQ(r.Command(), "RDF");
    ASSERT_TRUE(silent.Read(r));
    EXPECT_EQ(r.Command(), "PNG");
    EXPECT_TRUE(waiting->wait(3000));
    EXPECT_EQ(waiting->State(), TFileTransferThread::stStopped);
}

// A sender that vanishes after its answer, before any record of the file: however large the
// listing, the receiver gives up within its bounded allowance for the sender's own work (summing
// the file), neither waiting for days nor giving up before that allowance.
class ListedSizeSilenceTest : public PeerTransferTest, public ::testing::WithParamInterface<qint64>
{};

TEST_P(ListedSizeSilenceTest, EndsWithinTheBoundedAllowance)
{
    constexpr int PingMs = 10, IdleMs = 25, PeerWorkLimitMs = 1500, AllowanceMs = IdleMs + PeerWorkLimitMs;
    // How much later than the allowance a loaded machine may let the receiver notice its end.
    constexpr int LateMs = 10000;
    QList<TFileTransferInfo> listed = List({{"huge.bin", "x"}}, true);
    listed[0].Size = listed[0].TransferSize = GetParam();
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ScriptedSender vanished(false, fds[0]);
    recv = std::make_unique<TFileRecvTransferThread>(&owner, listed, false, false, StreamOfDescriptor(fds[1]));
    recv->SetTimeouts(PingMs, IdleMs, PeerWorkLimitMs);
    // The answer waits in the connection before the receiver asks: the bare idle limit before it
    // is not what is measured here, and a slow test thread must not run into it. The clock starts
    // before the receiver can read the answer, so it never measures less than the receiver's
    // silence after it, however late either thread runs.
    QElapsedTimer waited;
    waited.start();
    vanished.Write("RSF", 0, "F");
    recv->start();
    TPeerRecord r(false);
    ASSERT_TRUE(vanished.Read(r));
    ASSERT_EQ(r.Command(), "RQF");
    do // a keep-alive may come first on a loaded machine
        ASSERT_TRUE(vanished.Read(r));
    while (r.Command() == "PNG");
    ASSERT_EQ(r.Command(), "RDF");
    // Only keep-alives until the receiver ends the connection.
    while (waited.elapsed() < AllowanceMs + LateMs && vanished.Read(r))
        EXPECT_EQ(r.Command(), "PNG");
    const qint64 ended = waited.elapsed();
    ASSERT_TRUE(recv->wait(LateMs)) << "still waiting after " << ended << " ms";
    // Not at the bare idle limit: the whole allowance passed.
    EXPECT_GE(ended, AllowanceMs);
    Serve(20);
    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stStopped});
}

INSTANTIATE_TEST_SUITE_P(Sizes, ListedSizeSilenceTest,
                         ::testing::Values(qint64(1) << 40, std::numeric_limits<qint64>::max()),
                         [](const auto &info) { return info.index == 0 ? "OneTebibyte" : "TopOfTheRange"; });

TEST_F(PeerTransferTest, RefusedEntriesAreSkippedAndOnlyAUsableRestEndsWithFSF)
{
    // The receiver refused the names of some entries (no target path): they are skipped with
    // their own state, and the transfer is done only when something else arrived.
    for (const bool goodOneToo : {true, false}) {
        QDir(dst()).removeRecursively();
        owner.Messages.clear();
        fileStates.clear();
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        QList<TFileTransferInfo> targets =
            List({{"x", "bad"}, {"sub", QByteArray(), true}, {"good.txt", "hello"}}, true);
        targets[0].Path.clear();
        targets[1].Path.clear();
        if (!goodOneToo)
            targets[2].Path.clear();
        recv = std::make_unique<TFileRecvTransferThread>(&owner, targets, false, false, StreamOfDescriptor(fds[1]));
        recv->OnFileState = [this](int state, int index) {
            fileStates.append({index, state});
        };
        ScriptedSender s(false, fds[0]);
        recv->start();
        AskAndAnswer(s, "F", 0);
        AskAndAnswer(s, "D", 1);
        AskAndAnswer(s, "F", 2);
        TPeerRecord r(false);
        if (goodOneToo) {
            SendFile(s, 2, "5", "3610A686", "hello");
            ASSERT_TRUE(s.Read(r));
            EXPECT_EQ(r.Command(), "FSF");
        } else {
            EXPECT_FALSE(s.Read(r)) << "nothing usable arrived: no FSF, " << r.Command().constData();
        }
        ASSERT_TRUE(WaitUntil([&] { return recv->isFinished(); }, 5000));
        Serve(20);
        EXPECT_EQ(recv->SkippedCount(), goodOneToo ? 2 : 3);
        EXPECT_TRUE(fileStates.contains(qMakePair(0, int(TFileTransferThread::fsSkipped))));
        EXPECT_TRUE(fileStates.contains(qMakePair(1, int(TFileTransferThread::fsSkipped))));
        EXPECT_EQ(recv->Files().at(0).FileState, TFileTransferThread::fsSkipped);
        EXPECT_EQ(States(TFileTransferThread::SideRecv),
                  QList<qintptr>{goodOneToo ? TFileTransferThread::stDone : TFileTransferThread::stStopped});
        EXPECT_EQ(FilesUnder(dst()), goodOneToo ? QStringList{QStringLiteral("good.txt")} : QStringList{});
    }
}

TEST_F(PeerTransferTest, TheFirstBlockOfALargeFileFollowsTheRequestAtOnceAndItsCrcComesBeforeTheLast)
{
    // A sparse file of 1 GiB: no pass over it may come before its first block.
    const QString big = src() + QStringLiteral("/big.bin");
    QDir().mkpath(src());
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(1) << 30));
    }
    TFileTransferInfo entry;
    entry.ParentIndex = -1;
    entry.Path = big;
    entry.Size = entry.TransferSize = qint64(1) << 30;
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    send = std::make_unique<TFileSendTransferThread>(&owner, QList<TFileTransferInfo>{entry}, false, false,
                                                     StreamOfDescriptor(fds[0]));
    ScriptedSender receiver(false, fds[1]); // plays the receiving side
    send->start();
    QElapsedTimer clock;
    clock.start();
    receiver.Write("RQF", 0, QByteArray());
    TPeerRecord r(false);
    ASSERT_TRUE(receiver.Read(r));
    ASSERT_EQ(r.Command(), "RSF");
    receiver.Write("RDF", 0, QByteArray());
    ASSERT_TRUE(receiver.Read(r));
    EXPECT_EQ(r.Command(), "SZF");
    ASSERT_TRUE(receiver.Read(r));
    EXPECT_EQ(r.Command(), "SDF");
    const qint64 firstBlock = clock.elapsed();
    send->SetState(TFileTransferThread::stStopped);
    EXPECT_TRUE(send->wait(5000));
    // Against one pass over the file on this machine now, so that a loaded machine slows both.
    clock.restart();
    GetFileCRCText(big);
    const qint64 onePass = clock.elapsed();
    EXPECT_LT(firstBlock * 4, onePass) << "from RQF to the first block " << firstBlock << " ms, one pass " << onePass
                                       << " ms";

    // A small file of three blocks: SCF, summed while reading, comes just before the last block,
    // and resuming sums what the receiver already had too.
    const QByteArray body = RandomBytes(3 * TDataBuf::DataSize - 10, 4);
    WriteFile(src() + QStringLiteral("/three.bin"), body);
    entry.Path = src() + QStringLiteral("/three.bin");
    entry.Size = entry.TransferSize = body.size();
    for (const qint64 offset : {qint64(0), qint64(TDataBuf::DataSize + 5)}) {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        send = std::make_unique<TFileSendTransferThread>(&owner, QList<TFileTransferInfo>{entry}, false, false,
                                                         StreamOfDescriptor(fds[0]));
        ScriptedSender peer(false, fds[1]);
        send->start();
        peer.Write("RQF", 0, QByteArray());
        ASSERT_TRUE(peer.Read(r));
        peer.Write("RDF", 0, offset ? QByteArray::number(offset) : QByteArray());
        QByteArrayList commands;
        QByteArray crc, data;
        while (peer.Read(r)) {
            commands << r.Command();
            if (r.Command() == "SCF")
                crc = r.Text();
            if (r.Command() != "SDF")
                continue;
            data += QByteArray(r.Data(), int(qMin<qint64>(r.DataSize(), body.size() - offset - data.size())));
            if (offset + data.size() >= body.size())
                break;
            peer.Write("RVF", 0, QByteArray());
        }
        const QByteArrayList expected =
            offset ? QByteArrayList{"SZF", "SDF", "SCF", "SDF"} : QByteArrayList{"SZF", "SDF", "SDF", "SCF", "SDF"};
        EXPECT_EQ(commands, expected);
        EXPECT_EQ(data, body.mid(offset));
        EXPECT_EQ(crc, GetFileCRCText(entry.Path).toLatin1()) << "the whole file's CRC, offset " << offset;
        peer.Write("FSF", 0, QByteArray());
        EXPECT_TRUE(send->wait(5000));
    }
}

TEST_F(PeerTransferTest, AResumedFileLeftAfterItsFirstBlockLendsNothingToTheNextFilesCrc)
{
    // The receiver resumes the first file, leaves it after one block (as it does when it cannot
    // open the part it has) and asks for the second, which must carry its own CRC.
    const QByteArray first = RandomBytes(3 * TDataBuf::DataSize - 10, 8);
    const QByteArray second = RandomBytes(1000, 9);
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    send = std::make_unique<TFileSendTransferThread>(
        &owner, List({{"first.bin", first}, {"second.bin", second}}, false), false, false, StreamOfDescriptor(fds[0]));
    ScriptedSender receiver(false, fds[1]); // plays the receiving side
    send->start();
    TPeerRecord r(false);
    auto expect = [&](const char *command) {
        EXPECT_TRUE(receiver.Read(r));
        EXPECT_EQ(r.Command(), command);
    };
    receiver.Write("RQF", 0, QByteArray());
    expect("RSF");
    receiver.Write("RDF", 0, QByteArray::number(TDataBuf::DataSize + 5));
    expect("SZF");
    expect("SDF");
    receiver.Write("RQF", 1, QByteArray());
    expect("RSF");
    receiver.Write("RDF", 1, QByteArray());
    expect("SZF");
    expect("SCF");
    EXPECT_EQ(r.Text(), GetFileCRCText(src() + QStringLiteral("/second.bin")).toLatin1());
    expect("SDF");
    EXPECT_EQ(QByteArray(r.Data(), second.size()), second);
    receiver.Write("FSF", 0, QByteArray());
    EXPECT_TRUE(send->wait(5000));
    Serve(20);
    EXPECT_EQ(States(TFileTransferThread::SideSend), QList<qintptr>{TFileTransferThread::stDone});
}

// A side busy with its own files while the other waits for its next record: the receiver
// deciphering and checking an enciphered file, or both sides summing the part a resumed file
// already had. With silence limits far below the time that work takes, both sides still end
// done and the file arrives identical.
struct BusyCase
{
    const char *Name;
    bool Encrypted;
    qint64 Hole; // the resumed part, left as a hole so that it costs no disk
    int Blocks;  // bytes after it, in data records
};

class BusySideTest : public PeerTransferTest, public ::testing::WithParamInterface<BusyCase>
{};

TEST_P(BusySideTest, IsNotTakenForGone)
{
    constexpr int PingMs = 50, LimitMs = 150;
    const BusyCase &c = GetParam();
    const ListedEntry file{QStringLiteral("big.bin"), RandomBytes(qint64(c.Blocks) * TDataBuf::DataSize - 99, 12),
                           false, c.Hole};
    const QString password = QStringLiteral("busy-side-secret");
    if (c.Hole > 0)
        WriteFileAfterHole(dst() + QStringLiteral("/big.bin"), c.Hole, QByteArray());
    Run(
        {file}, false,
        [&](TFileRecvTransferThread &t) {
            t.SetTimeouts(PingMs, LimitMs);
            t.SetResume(c.Hole > 0, dst());
            if (c.Encrypted) {
                t.SetEncryptInfo(1, password, path(QStringLiteral("recvtmp")));
                t.SetEncryptModule(&encrypt);
            }
        },
        [&](TFileSendTransferThread &t) {
            t.SetTimeouts(PingMs, LimitMs);
            if (!c.Encrypted)
                return;
            const QString source = src() + QStringLiteral("/big.bin");
            bool failed = true;
            QString result;
            encrypt.EncryptFile(1, password, source, EncryptedCopyPath(path(QStringLiteral("sendtmp")), source), failed,
                                result);
            ASSERT_FALSE(failed) << qPrintable(result);
            t.SetEncryptInfo(1, password, path(QStringLiteral("sendtmp")));
        });
    EXPECT_EQ(States(TFileTransferThread::SideSend), QList<qintptr>{TFileTransferThread::stDone});
    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stDone});
    // The part before the hole's end was there already; what travelled is compared byte for
    // byte, and the whole file's CRC was checked against the sender's.
    QFile target(dst() + QStringLiteral("/big.bin"));
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.size(), c.Hole + file.Bytes.size());
    EXPECT_TRUE(target.seek(c.Hole) && target.readAll() == file.Bytes);
    EXPECT_TRUE(fileStates.contains(qMakePair(0, int(TFileTransferThread::fsCrcOk))));
    ASSERT_FALSE(sendProgress.isEmpty());
    EXPECT_EQ(sendProgress.first().ResumeOffset, c.Hole);
}

INSTANTIATE_TEST_SUITE_P(Cases, BusySideTest,
                         ::testing::Values(BusyCase{"DecipheringAfterTheLastBlock", true, 0, 480},
                                           BusyCase{"SummingTheResumedPart", false, qint64(384) << 20, 3}),
                         [](const auto &info) { return std::string(info.param.Name); });
