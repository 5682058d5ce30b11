// Transfers through the test service's relay: joining it, every shape of entry, a relay that
// cuts the connection mid-file (then resume), and one that flips a byte.
#include "PeerTransferFixture.h"
#include "fakes/LoopbackAddress.h"
#include "testserver/FileRelayServer.h"
#include "transfer/RelayJoin.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {

const QString RelayAddress = orlin::test::Loopback(61);

struct Joined
{
    std::unique_ptr<TPeerStream> Stream;
    qint32 Number = 0;
    bool Done = false;
};

void Join(Joined &joined, const QByteArray &id)
{
    auto *join = new TRelayJoin(RelayAddress, id, [&joined](QTcpSocket *socket, qint32 number) {
        joined.Stream = socket ? TSocketPeerStream::FromSocket(socket) : nullptr;
        joined.Number = number;
        joined.Done = true;
    });
    join->Start();
    ASSERT_TRUE(WaitUntil([&] { return joined.Done; }, 8000));
    join->deleteLater();
}

} // namespace

class RelayTransferTest : public PeerTransferTest
{
protected:
    void SetUp() override
    {
        PeerTransferTest::SetUp();
        relay = std::make_unique<testserver::FileRelayServer>(RelayAddress);
        ASSERT_TRUE(relay->Listen()) << qPrintable(relay->Error());
    }

    // Both sides join the relay and run to their end.
    // senderIdleMs: how long the sender waits for a receiver that went silent.
    void RunRelayed(const QList<ListedEntry> &entries, bool resume, bool writeSource = true,
                    int senderIdleMs = TFileTransferThread::IdleLimitMs)
    {
        Joined sender, receiver;
        Join(sender, "sender");
        Join(receiver, "receiver");
        ASSERT_TRUE(sender.Stream && receiver.Stream);
        owner.Messages.clear();
        fileStates.clear();
        sendProgress.clear();
        send = std::make_unique<TFileSendTransferThread>(&owner, List(entries, false, writeSource), true, true,
                                                         std::move(sender.Stream));
        recv = std::make_unique<TFileRecvTransferThread>(&owner, List(entries, true), true, true,
                                                         std::move(receiver.Stream));
        send->SetRelayNumbers(sender.Number, receiver.Number);
        send->SetTimeouts(qMin(senderIdleMs, TFileTransferThread::PingIntervalMs), senderIdleMs);
        recv->SetRelayNumbers(receiver.Number, sender.Number);
        recv->SetResume(resume, dst());
        send->OnProgress = [this](const TTransferProgress &p) {
            sendProgress.append(p);
        };
        recv->OnFileState = [this](int state, int index) {
            fileStates.append({index, state});
        };
        send->start();
        recv->start();
        ASSERT_TRUE(WaitUntil([&] { return send->isFinished() && recv->isFinished(); }, 60000));
        Serve(20);
    }

    std::unique_ptr<testserver::FileRelayServer> relay;
};

TEST_F(RelayTransferTest, JoinTakesTheNumberAndSendsTheId)
{
    Joined first, second;
    Join(first, "kim");
    Join(second, "lee");
    EXPECT_EQ(first.Number, 1);
    EXPECT_EQ(second.Number, 2);
    ASSERT_TRUE(WaitUntil([&] { return relay->Ids().size() == 2; }));
    EXPECT_EQ(relay->Ids().value(1), "kim");

    // A number line that is no number, or none at all, fails the join.
    for (const QByteArray &line : {QByteArray("abc\r\n"), QByteArray("-3\r\n"), QByteArray("")}) {
        relay->SetNumberLine(line);
        Joined bad;
        Join(bad, "park");
        EXPECT_FALSE(bad.Stream) << line.constData();
        EXPECT_EQ(bad.Number, 0);
    }
}

TEST_F(RelayTransferTest, AJoinEndedInsideTheSocketsOwnCallsHandsTheSocketOverAfterwards)
{
    // A relay on this thread that hands out the number the moment the join connects: the join
    // writes its id and ends inside flush, and its callback frees both the socket (taking its
    // descriptor) and the join, as the set-up controllers do.
    QTcpServer instant;
    ASSERT_TRUE(instant.listen(QHostAddress(orlin::test::Loopback(62)), 0));
    QTcpSocket *relaySide = nullptr;
    QObject::connect(&instant, &QTcpServer::newConnection, [&] {
        relaySide = instant.nextPendingConnection();
        relaySide->write("9\r\n");
        relaySide->flush();
    });
    Joined joined;
    TRelayJoin *join = nullptr;
    join = new TRelayJoin(
        orlin::test::Loopback(62), "kim",
        [&](QTcpSocket *socket, qint32 number) {
            joined.Stream = socket ? TSocketPeerStream::FromSocket(socket) : nullptr;
            joined.Number = number;
            joined.Done = true;
            delete join;
        },
        nullptr, instant.serverPort());
    join->Start();
    ASSERT_TRUE(WaitUntil([&] { return joined.Done; }, 8000));
    ASSERT_TRUE(joined.Stream);
    EXPECT_EQ(joined.Number, 9);
    ASSERT_TRUE(WaitUntil([&] { return relaySide && relaySide->canReadLine(); }));
    EXPECT_EQ(relaySide->readLine(), "kim\r\n");
    // The handed-over connection carries on.
    ASSERT_EQ(joined.Stream->WriteAll("ok", 2, 1000), TPeerStream::Result::Ok);
    ASSERT_TRUE(WaitUntil([&] { return relaySide->bytesAvailable() >= 2; }));
    EXPECT_EQ(relaySide->readAll(), "ok");
}

TEST_F(RelayTransferTest, EveryShapeArrivesIdentical)
{
    const QList<ListedEntry> entries = {
        {QStringLiteral("dir"), QByteArray(), true},
        {QStringLiteral("dir/empty.txt"), QByteArray()},
        {QStringLiteral("dir/one.bin"), QByteArray("x")},
        {QStringLiteral("exact.bin"), RandomBytes(2 * qint64(TDataBuf::DataSize), 7)},
        {QStringLiteral("random.bin"), RandomBytes(5 * 1024 * 1024, 11)},
    };
    RunRelayed(entries, false);
    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stDone});
    for (const ListedEntry &e : entries)
        if (!e.Folder)
            EXPECT_EQ(ReadFile(dst() + "/" + e.Name), e.Bytes) << qPrintable(e.Name);
    EXPECT_TRUE(QFileInfo(dst() + "/dir").isDir());
    EXPECT_EQ(FilesUnder(dst()), FilesUnder(src()));
}

TEST_F(RelayTransferTest, ACutTransferResumesFromTheFileEnd)
{
    const QByteArray body = RandomBytes(3 * 1024 * 1024, 21);
    relay->CutAfterDataRecords(20);
    RunRelayed({{"big.bin", body}}, false);
    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stStopped});
    // What arrived is the part, never taken for the file.
    const QString part = TFileRecvTransferThread::PartPath(dst() + "/big.bin", body.size());
    ASSERT_EQ(FilesUnder(dst()), QStringList{QFileInfo(part).fileName()});
    const qint64 partial = QFileInfo(part).size();
    ASSERT_GT(partial, 0);
    ASSERT_LT(partial, body.size());

    relay->CutAfterDataRecords(0);
    RunRelayed({{"big.bin", body}}, true, false);
    EXPECT_EQ(ReadFile(dst() + "/big.bin"), body);
    EXPECT_EQ(FilesUnder(dst()), QStringList{QStringLiteral("big.bin")});
    ASSERT_FALSE(sendProgress.isEmpty());
    EXPECT_EQ(sendProgress.first().ResumeOffset, partial);
    EXPECT_EQ(fileStates, (QList<QPair<int, int>>{{0, 6}}));
    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stDone});
}

TEST_F(RelayTransferTest, AFlippedByteIsDetected)
{
    const QByteArray body = RandomBytes(400000, 31);
    relay->FlipByteInDataRecord(3);
    // The receiver ends without FSF; this relay keeps the sender's side open, so the sender
    // ends on its silence.
    RunRelayed({{"flip.bin", body}, {"after.bin", "next"}}, false, true, 500);
    EXPECT_EQ(fileStates.first(), qMakePair(0, 5));
    EXPECT_EQ(owner.Of(TFileTransferThread::WM_FILETRANSFER_CRCFAIL).size(), 1);
    // The file is kept as a part, never under its name; the next one still comes, and the
    // transfer ends as failed.
    EXPECT_FALSE(QFileInfo::exists(dst() + "/flip.bin"));
    EXPECT_EQ(QFileInfo(TFileRecvTransferThread::PartPath(dst() + "/flip.bin", body.size())).size(), body.size());
    const auto crcFail = owner.Of(TFileTransferThread::WM_FILETRANSFER_CRCFAIL);
    ASSERT_EQ(crcFail.size(), 1);
    EXPECT_TRUE(crcFail.first().Payload.toString().startsWith(dst() + "/flip.bin ("))
        << qPrintable(crcFail.first().Payload.toString());
    EXPECT_EQ(ReadFile(dst() + "/after.bin"), "next");
    EXPECT_EQ(States(TFileTransferThread::SideRecv), QList<qintptr>{TFileTransferThread::stStopped});
    EXPECT_EQ(States(TFileTransferThread::SideSend), QList<qintptr>{TFileTransferThread::stStopped})
        << "both sides record the transfer as failed";
}
