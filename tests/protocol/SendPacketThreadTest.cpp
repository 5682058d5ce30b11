/*
 * Drives the send thread with a fake socket and checks what reaches the socket, in which order and
 * when. Push queues a text; the thread has the main thread carry out the send, so a test must keep
 * the main thread serving events while it waits. What the socket does not take stays in a store
 * and is offered again, until it is sent, grows too old, or its connection closes or fails. Tests
 * that depend on age shift the clock instead of waiting, and many read the outcome from the
 * recorded log lines.
 */
#include "protocol/SendPacketThread.h"
#include "ConnectionTestSupport.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

// A socket that takes at most 4096 bytes per call and can be told to answer would-block or to
// fail; it records what each call was offered and when.
class FakeSocket : public platform::StreamSocket
{
public:
    struct Call
    {
        QByteArray offered;
        qint64 atMs;
    };

    bool hasHandle() const override { return connected; }
    bool isConnected() const override { return connected; }
    // Records the call before deciding its outcome, so refused and failed calls count in Calls()
    // too. A set failWith wins over everything else, then blockCalls or a negative answer gives
    // would-block, and otherwise up to the limit is taken. A call blocked by blockCalls still uses
    // up an entry of answers.
    qint64 sendBuf(const QByteArray &data) override
    {
        std::lock_guard guard(lock);
        calls.push_back({data, clock.elapsed()});
        if (failWith != 0) {
            error = failWith;
            return -1;
        }
        qint64 limit = 4096;
        if (!answers.isEmpty())
            limit = answers.takeFirst();
        if (blockCalls > 0 || limit < 0) {
            if (blockCalls > 0)
                --blockCalls;
            error = platform::wouldBlockError();
            return -1;
        }
        const qint64 n = qMin<qint64>(data.size(), limit);
        received += data.left(n);
        return n;
    }
    int lastError() const override { return error; }
    QByteArray receiveText() override { return {}; }
    QString remoteAddress() const override { return {}; }

    // Returns a copy made under the lock, so a test can look through it while further sends are
    // recorded.
    std::vector<Call> Calls()
    {
        std::lock_guard guard(lock);
        return calls;
    }
    // Works on the copy from Calls() and must not take the lock itself: the mutex is not
    // recursive, and Calls() locks it.
    QList<qsizetype> OfferedSizes()
    {
        QList<qsizetype> sizes;
        for (const Call &call : Calls())
            sizes.append(call.offered.size());
        return sizes;
    }

    std::atomic<bool> connected{true};
    std::atomic<int> blockCalls{0};
    std::atomic<int> failWith{0};
    QList<int> answers; // per call: the bytes taken, or -1 for would-block; then 4096 each
    QByteArray received;
    std::mutex lock;
    std::vector<Call> calls;
    QElapsedTimer clock;
    int error = 0;

    FakeSocket() { clock.start(); }
};

std::unique_ptr<TSendPacket> Packet(platform::StreamSocket *socket, const QByteArray &text)
{
    auto packet = std::make_unique<TSendPacket>();
    packet->Socket = socket;
    packet->Text = text;
    return packet;
}

QByteArray Pattern(int size)
{
    QByteArray text(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        text[i] = char('a' + i % 26);
    return text;
}

struct SendQueue : ::testing::Test
{
    SendQueue()
    {
        thread.SetLog(log.Fn());
        thread.SetClock(clock.Fn());
        // Broken streams have to be reported on the main thread, where the tests also read the
        // list; that is why it has no lock.
        thread.OnStreamBroken = [this](platform::StreamSocket *s) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            broken.append(s);
        };
    }
    // A blocked text sits in the store and no longer in the queue, so both counts must be zero.
    // Dropped texts drain as well, which is why the tests also look at the calls, the log or the
    // received bytes.
    bool Drained() { return thread.QueueCount() == 0 && thread.StoredSendPacketListCount() == 0; }

    RecordingLog log;
    ShiftedClock clock;
    FakeSocket socket;
    QList<platform::StreamSocket *> broken; // streams the thread had to give up
    // Declared last so that it is destroyed first, while the log, clock, socket and list its
    // callbacks use still exist.
    TSendPacketThread thread{true, QStringLiteral("CT:SS")};
};

TEST_F(SendQueue, PartialSendsKeepTheRestAtTheFrontUntilAllIsSent)
{
    const QByteArray text = Pattern(10000);
    thread.Push(Packet(&socket, text));
    ASSERT_TRUE(WaitUntil([&] { return Drained() && socket.Calls().size() == 3; }));
    // Each call is offered all that remains and takes 4096: 10000 - 4096 = 5904, then 5904 - 4096
    // = 1808, which fits in the third call.
    EXPECT_EQ(socket.OfferedSizes(), (QList<qsizetype>{10000, 5904, 1808}));
    EXPECT_EQ(socket.received, text);
    // One statistics line for the first send; the rest fall inside the same minute.
    ASSERT_EQ(log.Count(QStringLiteral(".SendThread Queue Count (")), 1);
    EXPECT_TRUE(
        log.Lines()
            .filter(QStringLiteral("SendThread"))
            .first()
            .startsWith(QStringLiteral(
                "EVENT (CT:SS)TSendPacketThread.SendThread Queue Count (0), Send Count (1), Send Size (4096)")));
}

TEST_F(SendQueue, AfterAWouldBlockTheRemainderIsOfferedAgainNoSooner)
{
    socket.answers = {4096, -1};
    const QByteArray text = Pattern(10000);
    thread.Push(Packet(&socket, text));
    ASSERT_TRUE(WaitUntil([&] { return Drained() && socket.Calls().size() == 4; }));
    // The second call takes nothing, so the third is offered the same 5904 bytes; the delay is
    // measured between these two.
    EXPECT_EQ(socket.OfferedSizes(), (QList<qsizetype>{10000, 5904, 5904, 1808}));
    const auto calls = socket.Calls();
    EXPECT_GE(calls[2].atMs - calls[1].atMs, TSendPacketThread::RetryDelayMs);
    EXPECT_EQ(socket.received, text);
}

TEST_F(SendQueue, TextsOfOneSocketGoOutInQueueOrder)
{
    for (int i = 0; i < 20; ++i)
        thread.Push(Packet(&socket, QByteArray::number(i) + ';'));
    QByteArray expected;
    for (int i = 0; i < 20; ++i)
        expected += QByteArray::number(i) + ';';
    // Compares the joined bytes, not the number of calls, since texts may be merged into one send.
    // The 20 texts make 10 * 2 + 10 * 3 = 50 bytes.
    ASSERT_TRUE(WaitUntil([&] { return Drained() && socket.received.size() == expected.size(); }));
    EXPECT_EQ(socket.received, expected);
}

TEST_F(SendQueue, WouldBlockHoldsTheWholeEntryForAtLeast100Ms)
{
    socket.blockCalls = 1;
    thread.Push(Packet(&socket, "first"));
    // The first text must have been refused before the second is pushed; otherwise both could go
    // out in one call without any waiting entry to join.
    ASSERT_TRUE(WaitUntil([&] { return socket.Calls().size() == 1; }));
    thread.Push(Packet(&socket, "second")); // joins the waiting entry
    // The clearing is logged just after the entry has left the store.
    const QString clearLine = QStringLiteral("INFO (CT:SS)TSendPacketThread.DeleteStoredPacket - ClearWouldBlock - ");
    ASSERT_TRUE(WaitUntil([&] { return Drained() && socket.Calls().size() == 2 && log.Count(clearLine) > 0; }));

    const auto calls = socket.Calls();
    EXPECT_GE(calls[1].atMs - calls[0].atMs, 100);
    EXPECT_EQ(calls[1].offered, QByteArray("firstsecond"));
    EXPECT_EQ(socket.received, QByteArray("firstsecond"));
    EXPECT_EQ(log.Count(QStringLiteral("INFO (CT:SS)TSendPacketThread.WouldBlockPacket - ")), 1);
    EXPECT_EQ(log.Count(clearLine), 1);
}

TEST_F(SendQueue, TextWaitingMoreThanFiveMinutesIsDropped)
{
    socket.blockCalls = 1000000;
    thread.Push(Packet(&socket, "stale"));
    ASSERT_TRUE(WaitUntil([&] { return socket.Calls().size() == 1; }));
    // One millisecond past the limit makes the entry too old without a real wait of five minutes.
    clock.Advance(TSendPacketThread::MaxAgeMs + 1);
    // The drop is logged just after the entry leaves the store, outside the queue's lock.
    const QString dropLine = QStringLiteral(".GetStoredPacket - DeleteConnect 1 - ");
    ASSERT_TRUE(WaitUntil([&] { return Drained() && log.Count(dropLine) > 0; }));
    EXPECT_EQ(socket.Calls().size(), 1u);
    const QStringList dropped = log.Lines().filter(dropLine);
    ASSERT_EQ(dropped.size(), 1);
    // key:length - [first store] - [next try], times to the millisecond
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral(R"(DeleteConnect 1 - \d+:5 - \[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] - \[.{23}\]$)"))
            .match(dropped.first())
            .hasMatch())
        << dropped.first().toStdString();
    // The report of the broken stream may come after the log line, so it needs a wait of its own.
    ASSERT_TRUE(WaitUntil([&] { return !broken.isEmpty(); }));
    EXPECT_EQ(broken, QList<platform::StreamSocket *>{&socket}) << "a stream that lost bytes must not go on";
}

TEST_F(SendQueue, TextForAClosedSocketIsDroppedUnsent)
{
    socket.connected = false;
    thread.Push(Packet(&socket, "lost"));
    // As above, the drop is logged just after the entry has left the store.
    const QString dropLine = QStringLiteral(".GetStoredPacket - DeleteConnect 2 - ");
    ASSERT_TRUE(WaitUntil([&] { return Drained() && log.Count(dropLine) > 0; }));
    EXPECT_TRUE(socket.Calls().empty());
    EXPECT_EQ(log.Count(dropLine), 1);
    EXPECT_TRUE(broken.isEmpty()) << "already closed";
}

TEST_F(SendQueue, AFailedSendIsLoggedAsAFailureAndNotCountedAsSent)
{
    socket.failWith = ECONNRESET;
    thread.Push(Packet(&socket, "doomed"));
    ASSERT_TRUE(WaitUntil([&] { return Drained() && socket.Calls().size() == 1; }));
    EXPECT_EQ(log.Count(QStringLiteral("ERROR (CT:SS)TSendPacketThread.SendPacket - LastError > ")), 1);
    EXPECT_EQ(log.Count(QStringLiteral("Send Count (1)")), 0);
    // Serves events for a while so that a mistaken second attempt would have the chance to show up
    // in the calls.
    Serve(20);
    EXPECT_EQ(socket.Calls().size(), 1u); // not tried again
    EXPECT_EQ(broken, QList<platform::StreamSocket *>{&socket});
}

TEST_F(SendQueue, NothingQueuedBeforeADisconnectReachesTheNextConnection)
{
    thread.Push(Packet(&socket, QByteArray()));
    thread.Push(nullptr);
    EXPECT_EQ(thread.QueueCount(), 0);

    socket.blockCalls = 1000000;
    thread.Push(Packet(&socket, "old"));
    // Waits until the blocked text has moved to the store, so that CloseSocket has a stored entry
    // to discard and not just a queued one.
    ASSERT_TRUE(WaitUntil([&] { return thread.StoredSendPacketListCount() == 1; }));
    thread.CloseSocket(nullptr);
    // Checked without waiting: both the queue and the store must be empty by the time CloseSocket
    // returns.
    EXPECT_TRUE(Drained());

    socket.blockCalls = 0;
    thread.Push(Packet(&socket, "new"));
    ASSERT_TRUE(WaitUntil([&] { return Drained() && !socket.received.isEmpty(); }));
    EXPECT_EQ(socket.received, QByteArray("new"));
}

TEST_F(SendQueue, StopEndsPromptlyWhileTheThreadWaitsForTheMainThread)
{
    thread.Push(Packet(&socket, "never sent"));
    // The main thread does not serve the send step; the thread is stuck waiting for it.
    QThread::msleep(30);
    QElapsedTimer timer;
    timer.start();
    // Has to return although the main thread, which the send step needs, is busy in this very
    // call; waiting for that step here would deadlock.
    thread.Stop();
    EXPECT_LT(timer.elapsed(), 500);
    EXPECT_TRUE(thread.isFinished());
    Serve(10); // the queued step, if any, must not run after the stop
    EXPECT_TRUE(socket.Calls().empty());
}

} // namespace
