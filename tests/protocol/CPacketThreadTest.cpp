// The receive thread fed directly, without a socket: frame kinds reach their operations in stream
// order, envelopes are opened, and the thread ends promptly.
#include "protocol/CPacketThread.h"
#include "ConnectionTestSupport.h"
#include "protocol/BasPacket.h"
#include "protocol/BotPacket.h"
#include "protocol/DatPacket.h"
#include "protocol/RmcPacket.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

class RecordingThread : public TCPacketThread
{
public:
    RecordingThread()
        : TCPacketThread(nullptr, nullptr, {{"INF", 2}, {"ECH", 2}}, true, true, true, true, true, true, true)
    {}
    ~RecordingThread() override { Shutdown(); }

    QStringList Seen() const
    {
        std::lock_guard guard(lock);
        return seen;
    }
    bool openEnvelopes = true;
    std::vector<TLineSegments> kept; // main thread

protected:
    void Add(const QString &what)
    {
        std::lock_guard guard(lock);
        seen.append(what);
    }
    void PerformCommand(int) override
    {
        EXPECT_EQ(QThread::currentThread(), qApp->thread()) << "handlers run on the main thread";
        Add(QStringLiteral("ECH ") + QString::fromUtf8(Segments().at(1)));
        if (Segments().at(1).startsWith("keep"))
            kept.push_back(Segments()); // as a handler that defers its work
        if (Segments().at(1) == "stop")
            Shutdown(); // as a handler that drops the connection
        if (Segments().at(1) == "slow")
            QThread::msleep(StepSliceMs + 5); // the rest of its step waits for a later turn
    }
    void PerformMSG(TMsgPacketRecv &) override { Add(QStringLiteral("MES")); }
    void PerformDAT(TDatPacketRecv &packet) override
    {
        Add(QStringLiteral("DAT ") + QString::fromUtf8(packet.Packet.Text));
    }
    void PerformBOT(TBotPacketRecv &packet) override
    {
        Add(QStringLiteral("BOT ") + QString::fromUtf8(packet.Packet.Service));
    }
    bool PerformICP(TIcpPacketRecv &) override
    {
        Add(QStringLiteral("ICP"));
        return openEnvelopes;
    }
    bool PerformISP(TIspPacketRecv &) override
    {
        Add(QStringLiteral("ISP"));
        return openEnvelopes;
    }
    void PerformRMC(TRMCPacketRecv &packet) override
    {
        Add(QStringLiteral("RMC ") + QString::number(packet.Items.size()));
    }

private:
    mutable std::mutex lock;
    QStringList seen;
};

QByteArray Bas(const QByteArray &lines)
{
    return TBasPacketSend(lines, 0).Frame;
}

// Reads of lines enough that the thread, having handed over as many steps as it may while this
// (main) thread does not serve them, waits for the main thread.
void PushUntilTheThreadWaits(TCPacketThread &thread, const QByteArray &lines)
{
    for (int read = 0; read <= TCPacketThread::MaxQueuedSteps; ++read)
        thread.PushRecvText(Bas(lines));
    // Once the last read is taken the thread cannot take another: its step waits for a turn this
    // thread never gives. A fixed pause raced a slow start of the thread on a busy machine.
    QElapsedTimer timer;
    timer.start();
    while (thread.RecvTextCount() > 0 && timer.elapsed() < 10000)
        QThread::msleep(1);
    ASSERT_EQ(thread.RecvTextCount(), 0) << "the thread took every read";
}

TEST(ReceiveThread, EveryFrameKindReachesItsOperationInStreamOrder)
{
    RecordingLog log;
    RecordingThread thread;
    thread.SetLog(log.Fn());
    TDatPacketSend dat("100", "", "s", "u1", "kim", "Kim", "lee", "Lee", "data", 0);
    dat.MakePacket();
    const QByteArray stream = Bas("ECH 1\r\n") + TBotPacketSend("4", "", "r", "kim", "notice", 0).Frame + dat.Frame +
                              "RMC x y 1 S1 C1\r\n" + Bas("RMC x y 2 A 10 B 20\r\n") +
                              TIcpPacketSend("kim", "lee", Bas("ECH inner\r\n"), 0).Frame + Bas("ECH 2\r\n");
    // Delivered in small pieces, as a slow connection would.
    for (qsizetype at = 0; at < stream.size(); at += 7)
        thread.PushRecvText(stream.mid(at, 7));
    ASSERT_TRUE(WaitUntil([&] { return thread.Seen().size() == 8; }));
    EXPECT_EQ(thread.Seen(),
              (QStringList{"ECH 1", "BOT 4", "DAT data", "RMC 1", "RMC 2", "ICP", "ECH inner", "ECH 2"}));
    EXPECT_EQ(log.Count(QStringLiteral(".Work Count (")), 1) << "once for the first frame, then once a minute";
}

TEST(ReceiveThread, AnEnvelopeIsOpenedOnlyWhenItsOperationSaysSo)
{
    RecordingThread thread;
    thread.openEnvelopes = false;
    thread.PushRecvText(TIcpPacketSend("kim", "lee", Bas("ECH hidden\r\n"), 0).Frame + Bas("ECH shown\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return thread.Seen().size() == 2; }));
    EXPECT_EQ(thread.Seen(), (QStringList{"ICP", "ECH shown"}));
}

TEST(ReceiveThread, ShutdownEndsAThreadThatWaitsForItsHandlerStep)
{
    RecordingThread thread;
    ASSERT_NO_FATAL_FAILURE(PushUntilTheThreadWaits(thread, "ECH a\r\nECH b\r\n"));
    QElapsedTimer timer;
    timer.start();
    thread.Shutdown();
    EXPECT_LT(timer.elapsed(), 500);
    EXPECT_TRUE(thread.Closing());
    Serve(20);
    EXPECT_TRUE(thread.Seen().isEmpty());
    thread.PushRecvText(Bas("ECH c\r\n"));
    EXPECT_EQ(thread.RecvTextCount(), 0) << "nothing is taken after the end";
}

TEST(ReceiveThread, TheLinesOfOneReadRunInOrderUntilAHandlerEndsTheThread)
{
    RecordingThread thread;
    QByteArray read;
    for (int i = 0; i < 50; ++i)
        read += Bas("ECH " + QByteArray::number(i) + "\r\n");
    read += Bas("ECH stop\r\nECH after\r\n") + Bas("ECH later\r\n");
    thread.PushRecvText(read);
    ASSERT_TRUE(WaitUntil([&] { return thread.Seen().size() >= 51; }));
    Serve(20);
    const QStringList seen = thread.Seen();
    ASSERT_EQ(seen.size(), 51) << "nothing after the line that ended the thread";
    EXPECT_EQ(seen.first(), "ECH 0");
    EXPECT_EQ(seen.last(), "ECH stop");
}

// The thread reads on while the main thread has not yet handled the lines it handed over, and the
// lines still run in stream order, also when a slow handler spreads one read's lines over steps.
TEST(ReceiveThread, TheThreadReadsOnWhileItsLinesWaitAndTheyRunInStreamOrder)
{
    RecordingThread thread;
    QByteArray first = Bas("ECH slow\r\n");
    QStringList expected{"ECH slow"};
    for (int i = 0; i < 20; ++i) {
        first += Bas("ECH " + QByteArray::number(i) + "\r\n");
        expected << QStringLiteral("ECH %1").arg(i);
    }
    expected << "ECH second";
    thread.PushRecvText(first);
    thread.PushRecvText(Bas("ECH second\r\n"));
    QElapsedTimer timer;
    timer.start();
    while (thread.RecvTextCount() > 0 && timer.elapsed() < 3000)
        QThread::msleep(1); // this (main) thread serves nothing meanwhile
    EXPECT_EQ(thread.RecvTextCount(), 0) << "the second read is taken before the lines of the first ran";
    EXPECT_TRUE(thread.Seen().isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return thread.Seen().size() == expected.size(); }));
    EXPECT_EQ(thread.Seen(), expected);
}

// The texts of many frames share buffers of the thread's: a line a handler keeps must read the
// same however many reads come after it, while its buffer's room is used again.
TEST(ReceiveThread, AKeptLineReadsTheSameAfterTheReadsThatFollowIt)
{
    RecordingThread thread;
    thread.PushRecvText(Bas("ECH keep%20first\r\n") + Bas("ECH x\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return thread.Seen().size() == 2; }));
    for (int read = 0; read < 3; ++read) {
        QByteArray text;
        for (int i = 0; i < 3000; ++i) // the texts of one read fill more than one buffer
            text += Bas("ECH " + QByteArray(20, char('a' + read)) + "\r\n");
        thread.PushRecvText(text);
        ASSERT_TRUE(WaitUntil([&] { return thread.Seen().size() == 2 + 3000 * (read + 1); }));
    }
    thread.PushRecvText(Bas("ECH keep2\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return thread.kept.size() == 2; }));
    EXPECT_EQ(thread.kept[0].toList(), (QByteArrayList{"ECH", "keep%20first"}));
    EXPECT_EQ(thread.kept[0].Text(1), "keep first");
    EXPECT_EQ(thread.kept[1].toList(), (QByteArrayList{"ECH", "keep2"}));
}

TEST(ReceiveThread, TheUnreadBacklogIsCappedPerConnection)
{
    RecordingThread thread;
    ASSERT_NO_FATAL_FAILURE(PushUntilTheThreadWaits(thread, "ECH a\r\n"));
    const QByteArray mebibyte(1024 * 1024, 'x');
    QList<TCPacketThread::Backlog> answers;
    while (answers.size() < 20 && (answers.isEmpty() || answers.last() != TCPacketThread::Backlog::Overflow))
        answers.append(thread.PushRecvText(mebibyte));
    EXPECT_EQ(answers.first(), TCPacketThread::Backlog::Room);
    EXPECT_EQ(answers.at(4), TCPacketThread::Backlog::Full) << "past 4 MiB the reader is told to stop";
    EXPECT_EQ(answers.last(), TCPacketThread::Backlog::Overflow);
    EXPECT_EQ(thread.BacklogBytes(), TCPacketThread::BacklogCap) << "a refused text is not kept";
}

} // namespace
