// A server link built as the dispatch, session and message links are (receive thread on connect,
// greeting on first write, HLO and VRF handlers), run against the scripted test server.
#include "protocol/CSocket.h"
#include "../protocol/ConnectionTestSupport.h"
#include "platform/Messages.h"
#include "protocol/CPacketThread.h"
#include "protocol/Logger.h"
#include "protocol/SendPacketThread.h"
#include "testserver/ScriptedServer.h"
#include "fakes/LoopbackAddress.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

class TestLink;

// Turns the known body lines into steps on its link. The steps run on the main thread while this
// thread waits, which is why they may change the link's plain fields without a lock.
class TestLinkThread : public TCPacketThread
{
public:
    // The order must match the rows of Table, since PerformCommand receives the position of the
    // matching row.
    enum { INF, PNG, HLO, VRF, ECH, SLW };
    static const TProtocols Table;

    TestLinkThread(TestLink *link, platform::StreamSocket *socket);

protected:
    void PerformCommand(int Index) override;
    void PerformMSG(TMsgPacketRecv &) override {}
    void PerformDAT(TDatPacketRecv &) override {}
    void PerformBOT(TBotPacketRecv &) override {}
    bool PerformICP(TIcpPacketRecv &) override { return true; }
    bool PerformISP(TIspPacketRecv &) override { return true; }
    void PerformRMC(TRMCPacketRecv &) override {}

private:
    TestLink *link_;
};

// The number counts the segments of a line with the command word included: "ECH 1" has two, so
// "ECH 5 extra" with three does not match.
const TProtocols TestLinkThread::Table = {{"INF", 2}, {"PNG", 1}, {"HLO", 2}, {"VRF", 2}, {"ECH", 2}, {"SLW", 1}};

class TestLink : public TCSocket
{
    Q_OBJECT
public:
    TestLink(QObject *mainForm, int connectLimitMs, int loginLimitMs)
        : TCSocket(mainForm, connectLimitMs, loginLimitMs, QStringLiteral("CT:SS"))
    {}

    QByteArrayList echoed; // arguments of ECH lines, in the order handled
    bool disconnectInHandler = false;
    int handlersRun = 0;

protected:
    // Every connection gets a receive thread of its own. It is gone after a disconnect, and the
    // next connect attaches a new one.
    void OnCSocketConnect(platform::ClientSocket &sender, platform::StreamSocket &socket) override
    {
        TCSocket::OnCSocketConnect(sender, socket);
        AttachRecvThread(socket, new TestLinkThread(this, &socket));
    }
    void OnCSocketRead(platform::ClientSocket &, platform::StreamSocket &socket) override
    {
        ReadIntoRecvThread(socket, QStringLiteral("SS(R)"));
    }
    // The greeting goes out before the base class handles the write, so it is the first line the
    // server sees. Write notices can come repeatedly, but the greeting is sent once for each
    // connection.
    void OnCSocketWrite(platform::ClientSocket &sender, platform::StreamSocket &socket) override
    {
        SendGreetingOnce();
        TCSocket::OnCSocketWrite(sender, socket);
    }
    friend class TestLinkThread;
};

TestLinkThread::TestLinkThread(TestLink *link, platform::StreamSocket *socket)
    : TCPacketThread(link, socket, Table, true, true, true, true, true, true, true)
    , link_(link)
{}

void TestLinkThread::PerformCommand(int Index)
{
    ++link_->handlersRun;
    // INF has no case here, yet its notices still reach the main window, so the base class deals
    // with them.
    switch (Index) {
    case PNG:
        link_->SetLastPingTime(QDateTime::currentDateTime());
        break;
    // The server's greeting marks the connection as made and is answered with the verification
    // frame. The server's VRF reply then decides the login.
    case HLO:
        link_->SetConnectSuccess(true);
        link_->SendText(TCSocket::VrfFrame());
        break;
    case VRF:
        // Only the code "10" confirms the login. The second segment is sure to exist, because
        // Table lets through no VRF line without it.
        if (Segments().at(1) == "10")
            link_->SetLoginSuccess(true);
        break;
    case ECH:
        // The argument is copied, because the list is read long after the frame has been handled.
        link_->echoed.append(Segments().at(1).toByteArray());
        // Lets a test end the connection from inside a step, while further lines of the same frame
        // are still waiting.
        if (link_->disconnectInHandler)
            link_->Disconnect();
        break;
    case SLW:
        QThread::msleep(50);
        break;
    }
}

// Stands in for the main window: records what the socket layer posts.
class MainWindowStub : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() != platform::WindowMessageEvent::type())
            return QObject::event(e);
        // Qt deletes a posted event after delivery, so its contents are copied and no pointer to
        // it is kept.
        auto *message = static_cast<platform::WindowMessageEvent *>(e);
        posted.append({message->Msg, message->WParam, message->Payload});
        return true;
    }
    struct Posted
    {
        quint32 msg;
        qintptr wParam;
        QVariant payload;
    };
    QList<Posted> posted;
};

struct ServerLink : ::testing::Test
{
    // Each test listens on its own loopback address, on the session server's fixed port.
    void Start(const QString &address, const testserver::ScriptedServer::Script &script, int connectLimitMs = 5000,
               int loginLimitMs = 30000)
    {
        // The verification frame is built from this text in advance, so this must come before a
        // connection can ask for it.
        TCSocket::InitPrebuiltFrames("Orlin test identification text 34c");
        server.SetScript(script);
        ASSERT_TRUE(server.Listen(address, 6931)) << server.Error().toStdString();
        link = std::make_unique<TestLink>(&mainWindow, connectLimitMs, loginLimitMs);
        link->SetLog(log.Fn());
        link->SetTimerIntervals(20, 10);
        // Both callbacks are set before the connect call, so no failure can slip by uncounted.
        link->OnConnectFail = [this](TCSocket *) {
            ++connectFails;
        };
        link->OnLoginFail = [this](TCSocket *) {
            ++loginFails;
        };
        link->ConnectByAddress(address, 6931);
    }
    bool LoggedIn()
    {
        return WaitUntil([&] { return link->LoginSuccess(); });
    }

    MainWindowStub mainWindow;
    testserver::ScriptedServer server;
    RecordingLog log;
    // Declared after the window, server and log it works with, so it is destroyed before them.
    std::unique_ptr<TestLink> link;
    int connectFails = 0;
    int loginFails = 0;
};

TEST_F(ServerLink, ASilentServerGetsFiveRetriesAndThenTheConnectFailure)
{
    QElapsedTimer timer;
    timer.start();
    // The server accepts but never greets, so each attempt runs into the 30 ms limit. Six attempts
    // need about 180 ms, well below the second allowed here.
    Start(orlin::test::Loopback(11), {.Greet = false}, 30);
    ASSERT_TRUE(WaitUntil([&] { return connectFails > 0; }));
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(server.Accepted(), 6); // the first open and five retries
    EXPECT_EQ(log.Count(QStringLiteral("TestLink.ReConnect - ") + orlin::test::Loopback(11)), 5);
    EXPECT_FALSE(link->ClientSocket().active());
    // Longer than two further limits of 30 ms, so a sixth retry or a second failure report would
    // show.
    Serve(80);
    EXPECT_EQ(connectFails, 1);
    EXPECT_EQ(server.Accepted(), 6);
    EXPECT_EQ(loginFails, 0);
}

TEST_F(ServerLink, AGreetingWithoutLoginEndsInTheLoginFailureWithoutRetry)
{
    QElapsedTimer timer;
    timer.start();
    // The greeting arrives well within the connect limit of 5000 ms, so only the login limit of 60
    // ms can run out.
    Start(orlin::test::Loopback(12), {.AnswerVerify = false}, 5000, 60);
    ASSERT_TRUE(WaitUntil([&] { return loginFails > 0; }));
    EXPECT_LT(timer.elapsed(), 1000);
    // The timer started before the connection, so a shorter time would mean that the limit was cut
    // short.
    EXPECT_GE(timer.elapsed(), 60);
    Serve(100);
    EXPECT_EQ(loginFails, 1);
    EXPECT_EQ(connectFails, 0);
    EXPECT_EQ(server.Accepted(), 1);
    // The greeting on the first write, then the prebuilt verification frame after HLO.
    ASSERT_EQ(server.ReceivedLines().size(), 2);
    EXPECT_EQ(server.ReceivedLines().at(0), QByteArray("HLO NORM   "));
    // The blanks of the identification text travel as %20, because a plain blank would split the
    // line into more segments.
    EXPECT_EQ(server.ReceivedLines().at(1), QByteArray("VRF Orlin%20test%20identification%20text%2034c"));
}

TEST_F(ServerLink, AConfirmedLoginStopsTheLimitsAndFramesAreHandledInOrder)
{
    // Limits a loaded machine still logs in within, then a wait beyond both.
    Start(orlin::test::Loopback(13), {}, 400, 400);
    ASSERT_TRUE(LoggedIn());
    Serve(450); // beyond both limits: no timer may fire any more
    EXPECT_EQ(connectFails + loginFails, 0);

    // Garbage, then two frames in one read, then a frame that arrives in two parts.
    const QByteArray third = testserver::ScriptedServer::BasFrame("ECH c\r\n");
    // The bytes before the first frame have to be skipped. The two whole frames bring three ECH
    // lines, and only the first 20 bytes of the last frame go along.
    server.SendRaw("xyz" + testserver::ScriptedServer::BasFrame("ECH a\r\n") +
                   testserver::ScriptedServer::BasFrame("ECH b\r\nECH b2\r\n") + third.left(20));
    ASSERT_TRUE(WaitUntil([&] { return link->echoed.size() == 3; }));
    // Gives a wrongly handled partial frame time to appear before the list is compared.
    Serve(30);
    EXPECT_EQ(link->echoed, (QByteArrayList{"a", "b", "b2"})) << "the split frame waits for its rest";
    server.SendRaw(third.mid(20));
    ASSERT_TRUE(WaitUntil([&] { return link->echoed.size() == 4; }));
    EXPECT_EQ(link->echoed.last(), QByteArray("c"));
}

TEST_F(ServerLink, BodyLinesStopAtTheFirstUnknownOrMiscountedLine)
{
    Start(orlin::test::Loopback(14), {}, 5000, 5000);
    ASSERT_TRUE(LoggedIn());
    // XYZ is not in the table, so "ECH 3" behind it is dropped. In the next frame the extra
    // segment stops the handling before "ECH 6". Each stop ends only its own frame, and the
    // following one starts afresh.
    server.SendLines("ECH 1\r\nXYZ 2\r\nECH 3\r\n");
    server.SendLines("ECH 4\r\nECH 5 extra\r\nECH 6\r\n");
    server.SendLines("ECH 7\r\nECH 8"); // the last line lacks its CR LF
    // Frames are handled in order, so once this line has arrived the three before it are done and
    // the list is final.
    server.SendLines("ECH end\r\n");
    ASSERT_TRUE(WaitUntil([&] { return link->echoed.contains("end"); }));
    EXPECT_EQ(link->echoed, (QByteArrayList{"1", "4", "7", "end"}));
}

TEST_F(ServerLink, ServerNoticesEndTheSessionWithTheirText)
{
    Start(orlin::test::Loopback(15), {.AfterVerify = {"INF TST", "INF CLS", "INF BOT%20Mail"}}, 5000, 5000);
    // Three notices are sent but only two messages are awaited, since INF TST posts nothing.
    ASSERT_TRUE(WaitUntil([&] { return mainWindow.posted.size() == 2; }));
    EXPECT_EQ(mainWindow.posted[0].msg, WM_SOCKET_RESULT);
    EXPECT_EQ(mainWindow.posted[0].wParam, 0);
    EXPECT_EQ(mainWindow.posted[0].payload.toString(),
              QStringLiteral("관리자의 요구로 인해 접속이 해제됩니다.\r\n문의 사항은 관리자에게 연락바랍니다."));
    EXPECT_EQ(mainWindow.posted[1].msg, WM_SOCKET_INFO);
    // The name arrives as "BOT%20Mail" and is shown unescaped, with a real blank.
    const auto info = mainWindow.posted[1].payload.value<TSocketInfo>();
    EXPECT_EQ(info.Caption, QStringLiteral("서비스 알림"));
    EXPECT_TRUE(info.Text.startsWith(QStringLiteral("해당 서비스(BOT Mail)는 현재 제공되고 있지 않습니다.\r\n")));
    EXPECT_EQ(log.Count(QStringLiteral("TCommonClass Information - ")), 2) << "INF TST is not logged";
}

TEST_F(ServerLink, SendingNeedsAConnectionWithItsReceiveThread)
{
    // This link has never been connected, so both sends must report -1. Start() then replaces it
    // with a new one.
    link = std::make_unique<TestLink>(&mainWindow, 5000, 30000);
    EXPECT_EQ(link->SendText("x"), -1);
    EXPECT_EQ(link->SendTextByBas("PNG\r\n", 0), -1);
    Start(orlin::test::Loopback(16), {}, 5000, 5000);
    ASSERT_TRUE(LoggedIn());
    // A target made of blanks alone is refused even on a live connection, while a real name
    // returns 0.
    EXPECT_EQ(link->SendTextByBASByICP("kim", "   ", "MEM x\r\n", 0, false), -1);
    EXPECT_EQ(link->SendTextByBASByICP("kim", "lee", "MEM x\r\n", 0, false), 0);
    EXPECT_EQ(link->SendTextByBas("PNG\r\n", 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return link->LastPingTime().isValid(); })) << "the server answered the ping";
}

TEST_F(ServerLink, DisconnectWhileTheReceiveThreadIsMidFrameEndsPromptly)
{
    Start(orlin::test::Loopback(17), {}, 5000, 5000);
    ASSERT_TRUE(LoggedIn());
    // A handler step waiting for the main thread, more lines behind it, and half a frame.
    server.SendRaw(testserver::ScriptedServer::BasFrame("SLW\r\nECH late\r\n") +
                   testserver::ScriptedServer::BasFrame("ECH x\r\n").left(15));
    // A count of zero means that the receive thread has taken the received text and is working on
    // it.
    ASSERT_TRUE(WaitUntil([&] { return link->RecvThread() && link->RecvThread()->RecvTextCount() == 0; }));
    // Sleeping runs no event loop, so the step stays queued while the receive thread goes on
    // waiting for it.
    QThread::msleep(20); // the thread now waits for its SLW step on this thread
    QElapsedTimer timer;
    timer.start();
    // The receive thread waits for this thread, and this call has to end the receive thread.
    // Unless that wait is released, both would hang.
    link->Disconnect();
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(link->RecvThread(), nullptr);
    // Runs the event loop once more, so that a step left in the queue would get its chance and
    // raise handlersRun above 2.
    Serve(30);
    EXPECT_EQ(link->handlersRun, 2) << "HLO and VRF only: the queued step never runs after the disconnect";
    EXPECT_TRUE(link->echoed.isEmpty());
}

TEST_F(ServerLink, AHandlerMayDisconnectItsOwnConnection)
{
    Start(orlin::test::Loopback(18), {}, 5000, 5000);
    ASSERT_TRUE(LoggedIn());
    link->disconnectInHandler = true;
    // Both lines share one frame, so the second is already there when the first one disconnects.
    // It must still be dropped.
    server.SendLines("ECH bye\r\nECH never\r\n");
    ASSERT_TRUE(WaitUntil([&] { return !link->ClientSocket().active(); }));
    Serve(30);
    EXPECT_EQ(link->echoed, (QByteArrayList{"bye"}));
    EXPECT_EQ(link->RecvThread(), nullptr);
}

TEST_F(ServerLink, WhenTheServerClosesNothingQueuedReachesTheNextConnection)
{
    Start(orlin::test::Loopback(19), {}, 5000, 5000);
    ASSERT_TRUE(LoggedIn());
    server.CloseConnections();
    ASSERT_TRUE(WaitUntil([&] { return !link->ClientSocket().active(); }));
    EXPECT_EQ(link->RecvThread(), nullptr);
    // Both the waiting queue and the stored packets must be empty, otherwise old lines would go
    // out ahead of the next greeting.
    EXPECT_EQ(link->SendThread().QueueCount() + link->SendThread().StoredSendPacketListCount(), 0);
    EXPECT_EQ(log.Count(QStringLiteral("TestLink.OnCSocketDisconnect - ")), 1);

    link->Connect();
    ASSERT_TRUE(LoggedIn());
    // The server's list spans both connections: one greeting from each makes two.
    EXPECT_EQ(server.ReceivedLines().count("HLO NORM   "), 2);
}

// Poses as a running traffic viewer: it answers the window search with a matching class, so the
// logger sends its records here. The lock guards the lists between the sending threads and the
// test.
class KindsSeen : public TrafficViewerLink
{
public:
    QString FindWindowByClass(const QString &) override { return QStringLiteral("viewer"); }
    QString WindowClassOf(const QString &) override { return TLogger::WindowClass; }
    void SendCopyData(const QString &, quint32, const QByteArray &record) override
    {
        std::lock_guard guard(lock);
        // The length of the kind is a little-endian 32-bit number at byte 16, and its text starts
        // at byte 24. For "SS(W)" the length is 5, so bytes 24 to 28 are read.
        const qint32 kindLength = qFromLittleEndian<qint32>(record.constData() + 16);
        kinds.append(QString::fromUtf8(record.mid(24, kindLength)));
        records.append(record);
    }
    std::mutex lock;
    QStringList kinds;
    QByteArrayList records;
};

TEST_F(ServerLink, TrafficCopyShowsTheTargetAndBothDirectionsWhenSwitchedOn)
{
    auto viewer = std::make_shared<KindsSeen>();
    // The viewer is in place before Start(), because the first record expected is the one naming
    // the target address.
    TLogger::Instance().SetLink(viewer);
    TLogger::Instance().SetEnabled(true);
    Start(orlin::test::Loopback(20), {}, 5000, 5000);
    // The result is kept and checked only after the logger is reset. An assertion here would leave
    // the shared logger switched on for the tests that follow.
    const bool loggedIn = LoggedIn();
    TLogger::Instance().SetEnabled(false);
    TLogger::Instance().SetLink(ProgramsViewerLink());
    ASSERT_TRUE(loggedIn);

    std::lock_guard guard(viewer->lock);
    ASSERT_FALSE(viewer->kinds.isEmpty());
    EXPECT_EQ(viewer->kinds.first(), QStringLiteral("Main"));
    EXPECT_TRUE(viewer->records.first().contains(QStringLiteral("TestLink.Address: %1:6931").arg(orlin::test::Loopback(20)).toLatin1()));
    EXPECT_EQ(viewer->kinds.count(QStringLiteral("SS(W)")), 2); // HLO and VRF
    // The number of reads depends on how the server's data is split on its way, so only a lower
    // bound is checked.
    EXPECT_GE(viewer->kinds.count(QStringLiteral("SS(R)")), 1);
}

} // namespace

#include "CSocketTest.moc"
#include "fakes/LoopbackAddress.h"
