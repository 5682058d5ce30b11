// Clients on the test message server, over loopback: login with CON, notes from one user to
// another (also in chunks), acknowledgements, chat sessions of three members and a member whose
// connection ends, stored-note lists and stored-file sessions, and the refusal of servers the
// service did not name.
#include "testserver/MessageServer.h"
#include "MessageServerHarness.h"
#include "fakes/LoopbackAddress.h"
#include "protocol/BasPacket.h"
#include "protocol/FrameScan.h"
#include "protocol/Logger.h"

#include <QTcpSocket>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/socket.h>

namespace {

const QByteArray Identification = "Orlin test identification text 34c";

class MessageServerTest : public ::testing::Test
{
protected:
    void Start(const QString &address)
    {
        TCSocket::InitPrebuiltFrames(Identification);
        directory = MakeTestDirectory({QStringLiteral("kim"), QStringLiteral("lee"), QStringLiteral("park")});
        server = std::make_unique<testserver::MessageServer>(
            directory,
            testserver::MessageServer::Options{address, testserver::MessageServer::DefaultPort, Identification});
        ASSERT_TRUE(server->Listen()) << server->Error().toStdString();
        this->address = address;
    }

    std::unique_ptr<MSClient> Client(const QString &id, bool trusted = true)
    {
        auto client = std::make_unique<MSClient>(id);
        if (trusted)
            client->Pool.TrustServer(address, TCSocket_CT_MS::DefaultPort);
        return client;
    }

    // The session code the composer of client got for its window key.
    static QByteArray WaitForCall(MSClient &client, const QString &operation, int index = 0)
    {
        if (!WaitUntil([&] { return client.CallsOf(operation).size() > index; }))
            return {};
        return client.CallsOf(operation).at(index).section(QLatin1Char(' '), -1).toUtf8();
    }

    // A note or chat line of sender's, its frames sent on sender's connection.
    void SendMessage(MSClient &sender, const QByteArray &kind, const QByteArray &windowKey, const QByteArray &session,
                     const QByteArray &body, const QStringList &recipients = {})
    {
        TMsgPacketSend packet(kind, QByteArray(), windowKey, session, sender.User.UserID.toUtf8(),
                              sender.User.UserName.toUtf8(), body, QString::fromUtf8(body), QDateTime(), 0);
        for (const QString &id : recipients)
            packet.AddRecv(id, id);
        packet.SetContentType(QStringLiteral("text/plain; charset=UTF-8"));
        packet.MakePacket();
        for (const QByteArray &frame : std::as_const(packet.Frames))
            ASSERT_EQ(sender.Pool.SendText(address, TCSocket_CT_MS::DefaultPort, frame), 1);
    }

    testserver::UserDirectory directory;
    std::unique_ptr<testserver::MessageServer> server;
    QString address;
};

TEST_F(MessageServerTest, NoteReachesItsRecipientWholeAndIsAcknowledgedOnceStored)
{
    Start(orlin::test::Loopback(91));
    auto kim = Client(QStringLiteral("kim"));
    auto lee = Client(QStringLiteral("lee"));

    // The first line waits for the login; the server sees CON before it.
    ASSERT_NE(kim->Acquire(address, TCSocket_CT_MS::MKRLine("WKEY-1")), nullptr);
    const QByteArray session = WaitForCall(*kim, QStringLiteral("ReceiveMKR"));
    ASSERT_FALSE(session.isEmpty());
    const QByteArrayList lines = server->ReceivedLines();
    const auto con = std::find_if(lines.begin(), lines.end(), [](const QByteArray &l) { return l.startsWith("CON "); });
    const auto mkr = std::find_if(lines.begin(), lines.end(), [](const QByteArray &l) { return l.startsWith("MKR "); });
    ASSERT_NE(con, lines.end());
    EXPECT_LT(con - lines.begin(), mkr - lines.begin());

    // Over one chunk, with Korean text crossing the chunk borders.
    QByteArray body;
    for (int i = 0; body.size() < 9000; ++i)
        body += QStringLiteral("줄 %1 쪽지 내용입니다. ").arg(i).toUtf8();
    SendMessage(*kim, "1", "WKEY-1", session, body, {QStringLiteral("lee")});
    ASSERT_TRUE(WaitUntil([&] { return !kim->CallsOf(QStringLiteral("ReceiveMSA")).isEmpty(); }));
    EXPECT_EQ(kim->CallsOf(QStringLiteral("ReceiveMSA")).first(),
              QStringLiteral("ReceiveMSA 1 kim ") + QString::fromUtf8(session));
    ASSERT_EQ(server->Notes().size(), 1);
    EXPECT_GT(server->Notes().first().Frames.size(), 2);

    ASSERT_NE(lee->Acquire(address, TCSocket_CT_MS::RDRLine(session)), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return lee->Host.Messages.size() == 1; }));
    const TMsgPacketData &note = *lee->Host.Messages.first();
    EXPECT_EQ(note.BodyText, body);
    EXPECT_EQ(note.SenderID, "kim");
    EXPECT_EQ(note.SessionCode, session);
    ASSERT_TRUE(WaitUntil([&] { return server->Notes().first().AcknowledgedBy.contains(QStringLiteral("lee")); }));
    EXPECT_EQ(lee->User.Store<TMsgPacketInfo>()->Count(), 0);
    // RDR's answer ends this use of the connection.
    ASSERT_TRUE(WaitUntil([&] { return lee->Pool.FindMSByAddress(address, 6932)->UseCount == 0; }));
}

TEST_F(MessageServerTest, NoteThatCouldNotBeStoredIsNotAcknowledgedAndStaysListed)
{
    Start(orlin::test::Loopback(92));
    auto kim = Client(QStringLiteral("kim"));
    auto lee = Client(QStringLiteral("lee"));
    kim->Acquire(address, TCSocket_CT_MS::MKRLine("WKEY-2"));
    const QByteArray session = WaitForCall(*kim, QStringLiteral("ReceiveMKR"));
    SendMessage(*kim, "1", "WKEY-2", session, "short note", {QStringLiteral("lee")});
    ASSERT_TRUE(WaitUntil([&] { return server->Notes().size() == 1; }));

    lee->Host.Store = [](const TMsgPacketData &) {
        return false;
    };
    lee->Acquire(address, TCSocket_CT_MS::RDRLine(session));
    ASSERT_TRUE(WaitUntil([&] { return lee->Host.Messages.size() == 1; }));
    Serve(100);
    EXPECT_TRUE(server->Notes().first().AcknowledgedBy.isEmpty());
    EXPECT_FALSE(server->ReceivedLines().last().startsWith("MSA"));

    // Still on the server: the stored-note list offers it again and viewing delivers it.
    lee->Host.Store = [](const TMsgPacketData &) {
        return true;
    };
    lee->Acquire(address, TCSocket_CT_MS::SMLLine("1", 100));
    ASSERT_TRUE(WaitUntil([&] { return lee->Host.Messages.size() == 2; }));
    EXPECT_EQ(lee->Host.Messages.last()->BodyText, "short note");
    ASSERT_TRUE(WaitUntil([&] { return !server->Notes().first().AcknowledgedBy.isEmpty(); }));
    // The list is empty now: the fetch loop lets go of the connection.
    ASSERT_TRUE(WaitUntil([&] { return lee->Pool.FindMSByAddress(address, 6932)->UseCount == 0; }));
}

TEST_F(MessageServerTest, ChatSessionOfThreeCarriesEveryLineToAllMembersInOrder)
{
    Start(orlin::test::Loopback(93));
    auto kim = Client(QStringLiteral("kim"));
    auto lee = Client(QStringLiteral("lee"));
    auto park = Client(QStringLiteral("park"));

    kim->Acquire(address, TCSocket_CT_MS::MKSLine("CHAT-W1", "hello"));
    const QByteArray session = WaitForCall(*kim, QStringLiteral("ReceiveMKS"));
    ASSERT_FALSE(session.isEmpty());
    lee->Acquire(address, TCSocket_CT_MS::SessionLine("ERS", session));
    ASSERT_FALSE(WaitForCall(*lee, QStringLiteral("ReceiveERS")).isEmpty());
    park->Acquire(address, TCSocket_CT_MS::SessionLine("ERS", session));
    // park learns both members; kim hears of lee and park.
    ASSERT_TRUE(WaitUntil([&] { return park->CallsOf(QStringLiteral("ReceiveSMB")).size() == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return kim->CallsOf(QStringLiteral("ReceiveSMB")).size() == 2; }));
    EXPECT_TRUE(lee->CallsOf(QStringLiteral("ReceiveERS")).first().startsWith(QStringLiteral("ReceiveERS 10 ")));

    // Two lines back to back from kim, then one from lee once those arrived everywhere.
    const QList<QByteArray> said = {"first", "둘째 줄", "third"};
    SendMessage(*kim, "2", "CHAT-W1", session, said.at(0));
    SendMessage(*kim, "2", "CHAT-W1", session, said.at(1));
    for (MSClient *member : {kim.get(), lee.get(), park.get()})
        ASSERT_TRUE(WaitUntil([&] { return member->Host.Messages.size() == 2; }));
    SendMessage(*lee, "2", "CHAT-W2", session, said.at(2));
    for (MSClient *member : {kim.get(), lee.get(), park.get()}) {
        ASSERT_TRUE(WaitUntil([&] { return member->Host.Messages.size() == 3; })) << member->User.UserID.toStdString();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(member->Host.Messages.at(i)->BodyText, said.at(i));
    }

    // Typing reaches the others, leaving reaches everyone.
    lee->Pool.SendTextByBas(address, 6932, TCSocket_CT_MS::TYPLine("lee", session));
    ASSERT_FALSE(WaitForCall(*park, QStringLiteral("ReceiveTYP")).isEmpty());
    lee->Pool.SendTextByBas(address, 6932, TCSocket_CT_MS::SessionLine("EXS", session));
    ASSERT_TRUE(WaitUntil([&] { return kim->CallsOf(QStringLiteral("ReceiveEXS")).size() == 1; }));
    EXPECT_EQ(kim->CallsOf(QStringLiteral("ReceiveEXS")).first(),
              QStringLiteral("ReceiveEXS ") + QString::fromUtf8(session) + QStringLiteral(" lee"));
}

// A member as the wire shows him: his command lines go out in BAS frames, and the lines of the
// server's BAS frames are what he heard.
class WireMember
{
public:
    WireMember(const QString &address, const QByteArray &id)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { Read(); });
        socket.connectToHost(address, testserver::MessageServer::DefaultPort);
        if (!WaitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; }))
            return;
        QByteArrayList con{"CON", id, id, TestPasswordForm};
        while (con.size() < 46)
            con << "-";
        Say("HLO NORM   ");
        Say("VRF " + EncodeDOP(Identification));
        Say(con.join(' '));
    }
    void Say(const QByteArray &line) { socket.write(TBasPacketSend(line + "\r\n", 0).Frame); }
    // The first line heard that starts with prefix, or nothing.
    QByteArray Heard(const QByteArray &prefix)
    {
        QByteArray found;
        WaitUntil([&] {
            for (const QByteArray &line : std::as_const(lines))
                if (line.startsWith(prefix))
                    return !(found = line).isEmpty();
            return false;
        });
        return found;
    }

    qsizetype Count(const QByteArray &prefix) const
    {
        return std::count_if(lines.begin(), lines.end(), [&](const QByteArray &l) { return l.startsWith(prefix); });
    }

    QTcpSocket socket;
    QByteArrayList lines;

private:
    void Read()
    {
        buffer += socket.readAll();
        QByteArray frame;
        while (FrameScan::TakeFrame(buffer, frame)) {
            if (!frame.startsWith("BAS"))
                continue;
            for (QByteArray line : TBasPacketRecv(frame, true).Text.split('\n')) {
                if (line.endsWith('\r'))
                    line.chop(1);
                if (!line.isEmpty())
                    lines << line;
            }
        }
    }
    QByteArray buffer;
};

// A member whose connection ends (his program ended, his network went) has left his sessions:
// the others hear it once, as they hear an EXS, whether he said EXS before he went or not.
TEST_F(MessageServerTest, AMemberWhoseConnectionEndsIsAnnouncedToTheOthersOnce)
{
    Start(orlin::test::Loopback(118));
    for (const bool saidEXS : {false, true}) {
        SCOPED_TRACE(saidEXS ? "said EXS first" : "went without a word");
        WireMember kim(address, "kim"), lee(address, "lee"), park(address, "park");
        for (WireMember *m : {&kim, &lee, &park})
            ASSERT_FALSE(m->Heard("CON 10 ").isEmpty());
        kim.Say("MKS CHAT-W1 ");
        const QByteArray made = kim.Heard("MKS 10 CHAT-W1 ");
        ASSERT_FALSE(made.isEmpty());
        const QByteArray session = made.split(' ').last();
        lee.Say("ERS " + session);
        park.Say("ERS " + session);
        ASSERT_TRUE(WaitUntil([&] { return kim.Count("SMB 10 ") == 2; }));

        if (saidEXS)
            kim.Say("EXS " + session);
        kim.socket.disconnectFromHost();
        const QByteArray left = "EXS 10 " + session + " kim -";
        for (WireMember *m : {&lee, &park})
            EXPECT_EQ(m->Heard("EXS "), left);
        Serve(100);
        for (WireMember *m : {&lee, &park})
            EXPECT_EQ(m->Count("EXS "), 1) << m->lines.join('|').constData();
    }
}

// A member who leaves his chat and whose connection is reset at once (his program killed, his
// network gone): the server's answer to him fails while it handles his leaving. The server ends
// that connection without losing its place, and serves on.
TEST_F(MessageServerTest, AConnectionResetWhileItsLeavingIsAnsweredLeavesTheServerServing)
{
    Start(orlin::test::Loopback(95));
    for (const bool alone : {true, false}) {
        SCOPED_TRACE(alone ? "alone in his chat" : "with kim in his chat");
        WireMember lee(address, "lee"), kim(address, "kim");
        ASSERT_FALSE(lee.Heard("CON 10 ").isEmpty());
        ASSERT_FALSE(kim.Heard("CON 10 ").isEmpty());
        lee.Say("MKS CHAT-W1 ");
        const QByteArray made = lee.Heard("MKS 10 CHAT-W1 ");
        ASSERT_FALSE(made.isEmpty());
        const QByteArray session = made.split(' ').last();
        if (!alone) {
            kim.Say("ERS " + session);
            ASSERT_FALSE(lee.Heard("SMB 10 ").isEmpty());
        }

        // His EXS reaches the server's side before the reset; the server reads both at once.
        lee.Say("EXS " + session);
        ASSERT_TRUE(lee.socket.flush() || lee.socket.bytesToWrite() == 0);
        const linger reset{1, 0};
        ASSERT_EQ(::setsockopt(int(lee.socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
        lee.socket.abort();
        Serve(200);

        if (!alone)
            EXPECT_EQ(kim.Heard("EXS "), "EXS 10 " + session + " lee -");
        kim.Say("MKS CHAT-W2 ");
        EXPECT_FALSE(kim.Heard("MKS 10 CHAT-W2 ").isEmpty());
        EXPECT_TRUE(WaitUntil([&] { return server->LoggedIn() == QStringList{QStringLiteral("kim")}; }))
            << server->LoggedIn().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(MessageServerTest, StoredFileSessionCarriesMemoAndListPages)
{
    Start(orlin::test::Loopback(94));
    auto kim = Client(QStringLiteral("kim"));
    auto lee = Client(QStringLiteral("lee"));
    kim->Acquire(address, TCSocket_CT_MS::MKFLine("FILE-W1", "1", "file-pw"));
    const QByteArray session = WaitForCall(*kim, QStringLiteral("ReceiveMKF"));
    ASSERT_FALSE(session.isEmpty());
    kim->Pool.SendTextByBas(address, 6932, TCSocket_CT_MS::SMFLine(session, "메모"));
    ASSERT_FALSE(WaitForCall(*kim, QStringLiteral("ReceiveSMF")).isEmpty());
    TCSocket_CT_MS::FileListPage page{session,
                                      2,
                                      3,
                                      3,
                                      {"0", "1", "2"},
                                      {"-1", "0", "0"},
                                      {"D", "F", "F"},
                                      {"docs", "보고서.txt", "big.iso"},
                                      {"0", "12", "5000000000"}};
    kim->Pool.SendTextByBas(address, 6932, TCSocket_CT_MS::SLFLine(page));
    ASSERT_TRUE(WaitUntil([&] { return kim->CallsOf(QStringLiteral("ReceiveSLF")).size() == 1; }));
    EXPECT_EQ(kim->CallsOf(QStringLiteral("ReceiveSLF")).first(),
              QStringLiteral("ReceiveSLF ") + QString::fromUtf8(session) + QStringLiteral(" 3"));

    lee->Acquire(address, TCSocket_CT_MS::SessionLine("ERF", session));
    ASSERT_TRUE(WaitUntil([&] { return lee->CallsOf(QStringLiteral("ReceiveERF")).size() == 1; }));
    // Code, session, an unused field, type and the password given with MKF.
    EXPECT_EQ(lee->CallsOf(QStringLiteral("ReceiveERF")).first(),
              QStringLiteral("ReceiveERF ") + QString::fromUtf8(session) + QStringLiteral(" - 1 file-pw"));
    lee->Pool.SendTextByBas(address, 6932, TCSocket_CT_MS::SessionLine("RMF", session));
    ASSERT_TRUE(WaitUntil([&] { return lee->CallsOf(QStringLiteral("ReceiveRMF")).size() == 1; }));
    EXPECT_EQ(lee->CallsOf(QStringLiteral("ReceiveRMF")).first(),
              QStringLiteral("ReceiveRMF ") + QString::fromUtf8(session) + QStringLiteral(" 메모"));
    lee->Pool.SendTextByBas(address, 6932, TCSocket_CT_MS::RLFLine(session, 0));
    ASSERT_TRUE(WaitUntil([&] { return lee->CallsOf(QStringLiteral("ReceiveRLF")).size() == 3; }));
    EXPECT_TRUE(lee->CallsOf(QStringLiteral("ReceiveRLF")).first().startsWith(QStringLiteral("ReceiveRLF 10 ")));
    // Past the end the server answers "21" with no entries.
    lee->Pool.SendTextByBas(address, 6932, TCSocket_CT_MS::RLFLine(session, 3));
    ASSERT_TRUE(WaitUntil([&] { return lee->CallsOf(QStringLiteral("ReceiveRLF")).size() == 4; }));
    EXPECT_TRUE(lee->CallsOf(QStringLiteral("ReceiveRLF")).last().startsWith(QStringLiteral("ReceiveRLF 21 ")));

    // A session that does not exist is reported and the use released.
    lee->Pool.SendTextByBas(address, 6932, TCSocket_CT_MS::SessionLine("RMF", "NO-SUCH"));
    ASSERT_TRUE(WaitUntil([&] { return lee->Host.Infos.size() == 1; }));
    EXPECT_EQ(lee->Host.Infos.first().Caption, QStringLiteral("파일 메모 수신 실패"));
    EXPECT_EQ(lee->Host.Infos.first().Text,
              QStringLiteral("파일 세션이 존재하지 않습니다. 관리자에게 문의하시길 바랍니다. (20)"));
}

TEST_F(MessageServerTest, LoginWithAnotherPasswordFormIsRefused)
{
    Start(orlin::test::Loopback(211));
    // The password itself, the hash in capitals, nothing: only the exact form is accepted.
    for (const QString &form :
         {QStringLiteral("orlin1234"), QString::fromLatin1(TestPasswordForm).toUpper(), QString()}) {
        SCOPED_TRACE(form.toStdString());
        auto kim = Client(QStringLiteral("kim"));
        kim->User.EncPassword = form;
        ASSERT_NE(kim->Acquire(address, TCSocket_CT_MS::MKRLine("WKEY-P")), nullptr);
        ASSERT_TRUE(WaitUntil([&] { return kim->Host.Infos.size() == 1; }));
        EXPECT_EQ(kim->Host.Infos.first().Text, QStringLiteral("비밀번호가 일치하지 않습니다."));
        EXPECT_TRUE(server->LoggedIn().isEmpty());
        EXPECT_TRUE(kim->CallsOf(QStringLiteral("ReceiveMKR")).isEmpty());
    }
}

TEST_F(MessageServerTest, ServerNamedOnlyByAPeerIsNeverConnectedNorGivenTheLogin)
{
    Start(orlin::test::Loopback(95));
    auto kim = Client(QStringLiteral("kim"), false);
    EXPECT_EQ(kim->Acquire(address, TCSocket_CT_MS::RDRLine("KEY")), nullptr);
    EXPECT_EQ(kim->Made(), 0);
    EXPECT_EQ(kim->Pool.Count(), 0);
    Serve(100);
    EXPECT_EQ(server->Accepted(), 0);
    EXPECT_EQ(kim->Log.Count(QStringLiteral("refused")), 1);

    // A connection that reached such a server anyway stops before CON.
    TCSocket_CT_MS direct(&kim->Host, kim->User, kim->Main, kim->Pool);
    direct.SetLog(kim->Log.Fn());
    direct.ConnectByAddress(address, TCSocket_CT_MS::DefaultPort);
    ASSERT_TRUE(WaitUntil([&] { return server->ReceivedLines().contains("VRF " + EncodeDOP(Identification)); }));
    ASSERT_TRUE(WaitUntil([&] { return kim->Log.Count(QStringLiteral("Connect refused")) == 1; }));
    Serve(100);
    for (const QByteArray &line : server->ReceivedLines())
        EXPECT_FALSE(line.startsWith("CON")) << line.constData();
}

TEST_F(MessageServerTest, ARunOfTheServiceNeverHandsOutACodeAnEarlierRunHandedOut)
{
    // A chat, a note and a file session in each of two runs on the same address; within a run
    // every session has its own code (the control), and the second run repeats none of the first.
    const QString at = orlin::test::Loopback(233);
    QList<QByteArrayList> runs;
    for (int run = 0; run < 2; ++run) {
        Start(at);
        auto kim = Client(QStringLiteral("kim"));
        kim->Acquire(address, TCSocket_CT_MS::MKSLine("CHAT-W1", "hello"));
        kim->Acquire(address, TCSocket_CT_MS::MKRLine("NOTE-W1"));
        kim->Acquire(address, TCSocket_CT_MS::MKFLine("FILE-W1", "1", "file-pw"));
        const QByteArrayList codes{WaitForCall(*kim, QStringLiteral("ReceiveMKS")),
                                   WaitForCall(*kim, QStringLiteral("ReceiveMKR")),
                                   WaitForCall(*kim, QStringLiteral("ReceiveMKF"))};
        for (const QByteArray &code : codes)
            ASSERT_FALSE(code.isEmpty());
        EXPECT_TRUE(codes[0].startsWith("CS") && codes[1].startsWith("NS") && codes[2].startsWith("FS"))
            << codes.join(' ').constData();
        EXPECT_EQ(QSet<QByteArray>(codes.begin(), codes.end()).size(), 3);
        runs << codes;
        kim.reset();
        server.reset();
    }
    for (const QByteArray &code : runs[1])
        EXPECT_FALSE(runs[0].contains(code)) << code.constData() << " came again";
}

} // namespace
