// Servers that flood, drip, stop reading or send endless tiny frames: the main thread keeps
// answering queued calls within 100 ms, memory stays bounded, and each case ends in a failure
// path or a closed connection.
#include "HostileServerSupport.h"
#include "protocol/Logger.h"
#include "fakes/LoopbackAddress.h"

#include <netinet/tcp.h>

#include <gtest/gtest.h>

namespace {

// The tests share this port and differ in the number they give to Loopback.
constexpr quint16 SessionPort = 6931;

// Connect starts the server with the given behaviour, then opens a link to it and waits for the
// receive thread. The test body stays on the main thread, where the link's handlers and the
// probe's calls run, while the behaviour runs on the server's own thread.
struct HostileServer : ::testing::Test
{
    void Connect(const QString &address, MisbehavingServer::Behaviour behaviour)
    {
        TCSocket::InitPrebuiltFrames("Orlin test identification text 34c");
        // The socket is already listening when Listen returns, so the link can connect even before
        // the server thread reaches accept.
        ASSERT_TRUE(server.Listen(address.toLatin1().constData(), SessionPort, std::move(behaviour)));
        link = std::make_unique<CountingLink>(&mainWindow);
        link->SetLog(log.Fn());
        link->ConnectByAddress(address, SessionPort);
        // The receive thread is attached in the connect handler, so a non-null thread means the
        // connection is up and the tests may use link->Thread() at once.
        ASSERT_TRUE(WaitUntil([&] { return link->Thread() != nullptr; }));
    }
    qint64 Backlog() const
    {
        // The probe samples this at each queued call, so a link without a thread counts as an
        // empty backlog.
        CountingThread *thread = link ? link->Thread() : nullptr;
        return thread ? thread->BacklogBytes() : 0;
    }

    QObject mainWindow;
    RecordingLog log;
    MisbehavingServer server;
    // Declared last and so destroyed first: the link holds a log function that points into log and
    // was given mainWindow, so both must outlive it. The server is stopped and joined after the
    // link is gone.
    std::unique_ptr<CountingLink> link;
};

TEST_F(HostileServer, AFloodIsReadInBoundedStepsAndHeldBackByTcp)
{
    // Frames without end, written as fast as the system takes them.
    QByteArray block;
    // The block grows by whole frames until it reaches 64 KiB, so sending it over and over never
    // breaks a frame at the seam.
    for (int i = 0; block.size() < 64 * 1024; ++i)
        block += EchoFrame(i);
    Connect(orlin::test::Loopback(160), [block](int fd, const std::atomic<bool> &stop) {
        // WriteAll returns false once the client is gone or the server is stopped, which ends the
        // flood.
        while (MisbehavingServer::WriteAll(fd, block, stop)) {
        }
    });
    ResponsivenessProbe probe([this] { return Backlog(); });
    Serve(1500);
    EXPECT_GT(link->Thread()->handled.load(), 100) << "the flood is being handled";
    EXPECT_LT(probe.WorstMs(), 100);
    // The limit leaves room for one read budget above the mark, as a read begun just below the
    // mark can still add that much.
    EXPECT_LE(probe.Peak(), TCPacketThread::BacklogHighMark + platform::StreamSocket::ReadBudget);
    link->Disconnect();
    // No event loop runs between the two lines, so the disconnect handler must have been called
    // within Disconnect itself.
    EXPECT_EQ(link->disconnects, 1);
    EXPECT_FALSE(link->ClientSocket().active());
}

TEST_F(HostileServer, TwentyThousandTinyFramesAreHandledWithoutFixedSleeps)
{
    QByteArray stream;
    for (int i = 0; i < 20000; ++i)
        stream += EchoFrame(i);
    Connect(orlin::test::Loopback(161), [stream](int fd, const std::atomic<bool> &stop) {
        MisbehavingServer::WriteAll(fd, stream, stop);
        // Returning would make the server shut the socket down while frames may still be waiting
        // on the client.
        while (!stop) // keeps the connection open
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ResponsivenessProbe probe;
    QElapsedTimer timer;
    timer.start();
    // The wait is longer than the 8 s allowed below, so a slow run still finishes and fails with
    // its measured time.
    ASSERT_TRUE(WaitUntil([&] { return link->Thread()->handled.load() == 20000; }, 15000));
    // Each frame is one step on the main thread; no fixed sleeps between them.
    EXPECT_LT(timer.elapsed(), 8000) << "with a 1 ms sleep every third frame this took over 10 s";
    EXPECT_LT(probe.WorstMs(), 100);
}

TEST_F(HostileServer, AServerThatStopsReadingLosesTheConnectionNotTheTail)
{
    Connect(orlin::test::Loopback(162), [](int, const std::atomic<bool> &stop) {
        while (!stop) // accepts, never reads
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    // Moves the send thread's clock past the age limit without the test having to wait for it.
    ShiftedClock clock;
    link->SendThread().SetClock(clock.Fn());
    ResponsivenessProbe probe([this] { return link->SendThread().StoredSendPacketListPacketSize(); });
    const QByteArray frame = TBasPacketSend("ECH " + QByteArray(60000, 'x') + "\r\n", 0).Frame;
    int queued = 0;
    // SendText returns 0 for a frame it accepts. 400 frames of over 60,000 bytes make more than 24
    // MB, meant to be far more than the socket buffers hold, so a tail stays queued.
    while (queued < 400 && link->SendText(frame) == 0)
        ++queued;
    ASSERT_EQ(queued, 400);
    // The clock may move only once a packet is stuck; before that, nothing would show that the age
    // limit applies to a blocked send.
    ASSERT_TRUE(WaitUntil([&] { return log.Count(QStringLiteral(".WouldBlockPacket - ")) > 0; }));
    clock.Advance(TSendPacketThread::MaxAgeMs + 1000);
    ASSERT_TRUE(WaitUntil([&] { return link->disconnects == 1; }));
    EXPECT_FALSE(link->ClientSocket().active());
    EXPECT_EQ(log.Count(QStringLiteral("DeleteConnect 1 - ")), 1);
    EXPECT_EQ(link->SendThread().StoredSendPacketListCount(), 0);
    // After the close a frame must be refused, not stored for a connection that no longer exists.
    EXPECT_EQ(link->SendText(frame), -1) << "nobody is told \"queued\" on a dead stream";
    EXPECT_LT(probe.WorstMs(), 100);
}

TEST_F(HostileServer, AFrameDrippedOneByteAtATimeArrivesWhole)
{
    // An envelope with a long recipient list around one command, sent one byte per send.
    const QByteArray frame = TIcpPacketSend("kim", QByteArray("lee,").repeated(5000) + "park", EchoFrame(7), 0).Frame;
    Connect(orlin::test::Loopback(164), [frame](int fd, const std::atomic<bool> &stop) {
        // Without TCP_NODELAY the system could merge the one-byte sends into larger segments, and
        // the client would see fewer, bigger reads.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        for (qsizetype i = 0; i < frame.size() && !stop; ++i)
            MisbehavingServer::WriteAll(fd, frame.mid(i, 1), stop);
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ResponsivenessProbe probe;
    // Only PerformCommand raises the count, so 1 means the envelope was put together and the ECH
    // line inside it was reached.
    ASSERT_TRUE(WaitUntil([&] { return link->Thread()->handled.load() == 1; }, 8000));
    EXPECT_LT(probe.WorstMs(), 100);
}

TEST_F(HostileServer, ServerLinksNoticeAVanishedPeerByKeepAlive)
{
    Connect(orlin::test::Loopback(165), [](int, const std::atomic<bool> &stop) {
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    const platform::ClientSocket::KeepAlive active = link->ClientSocket().activeKeepAlive();
    EXPECT_EQ(active.IdleSec, TCSocket::ServerKeepAlive.IdleSec);
    EXPECT_EQ(active.IntervalSec, TCSocket::ServerKeepAlive.IntervalSec);
    EXPECT_EQ(active.Count, TCSocket::ServerKeepAlive.Count);
    // A silent peer is given up after the idle time plus all the probes, so their sum is what has
    // to stay within two minutes.
    EXPECT_LE(active.IdleSec + active.IntervalSec * active.Count, 120) << "not the system's two hours";
    // Keep-alive probes cover an idle link; data sent but not acknowledged needs this separate
    // limit of 90 s.
    EXPECT_EQ(active.UnacknowledgedMs, 90000) << "nor 15 minutes of retransmissions";
}

// Keeps every record the traffic copy sends.
class RecordingViewer : public TrafficViewerLink
{
public:
    // Together with WindowClassOf this makes the logger see a viewer window of the class it
    // expects.
    QString FindWindowByClass(const QString &) override { return QStringLiteral("viewer"); }
    QString WindowClassOf(const QString &) override { return TLogger::WindowClass; }
    void SendCopyData(const QString &, quint32, const QByteArray &record) override
    {
        std::lock_guard guard(lock);
        records.append(record);
    }
    QByteArray All()
    {
        std::lock_guard guard(lock);
        // The separator keeps a search from matching text that merely spans the end of one record
        // and the start of the next.
        return records.join('|');
    }
    std::mutex lock;
    QByteArrayList records;
};

TEST_F(HostileServer, ASecretLineCutBetweenTwoReadsIsMaskedInTheTrafficCopy)
{
    const QByteArray frame = TBasPacketSend("CPW 10 old-secret new-secret\r\n", 0).Frame;
    const qsizetype cut = frame.size() / 2; // inside the enciphered body
    auto viewer = std::make_shared<RecordingViewer>();
    TLogger::Instance().SetLink(viewer);
    // The viewer is in place and the copy is switched on before Connect, so the first read is
    // already recorded.
    TLogger::Instance().SetEnabled(true);
    Connect(orlin::test::Loopback(163), [frame, cut](int fd, const std::atomic<bool> &stop) {
        MisbehavingServer::WriteAll(fd, frame.left(cut), stop);
        std::this_thread::sleep_for(std::chrono::milliseconds(80)); // two reads on the client
        MisbehavingServer::WriteAll(fd, frame.mid(cut), stop);
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    // The result is kept and asserted later: a failed ASSERT returns at once and would leave the
    // shared logger enabled and tied to this viewer for the tests that follow.
    const bool copied = WaitUntil([&] { return viewer->All().contains("SS(R)"); });
    // Gives a second, unwanted record time to arrive before they are counted.
    Serve(50);
    TLogger::Instance().SetEnabled(false);
    TLogger::Instance().SetLink(ProgramsViewerLink());
    ASSERT_TRUE(copied);
    // One record of the whole frame, deciphered with its arguments masked; never the raw halves
    // (which anyone holding the cipher table could read).
    EXPECT_EQ(viewer->All().count("SS(R)"), 1) << viewer->All().constData();
    EXPECT_TRUE(viewer->All().contains("CPW *")) << viewer->All().constData();
    // Both arguments contain "secret", so one search covers the old and the new one.
    EXPECT_FALSE(viewer->All().contains("secret")) << viewer->All().constData();
}

} // namespace
