// Session-server commands between two or three clients and the test service on loopback:
// presence, buddy requests, blocks, groups, search, link pages, notices, and commands one user
// sends another through the server, including the ones that must be dropped.
#include "../protocol/ConnectionTestSupport.h"
#include "../protocol/SessionTestSupport.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/uType.h"
#include "fakes/EventLoopWait.h"
#include "fakes/LoopbackAddress.h"
#include "protocol/BasPacket.h"
#include "protocol/BotPacket.h"
#include "protocol/LinkInfo.h"
#include "protocol/UserStores.h"
#include "testserver/LoginService.h"
#include "testserver/SessionCommandService.h"
#include "testserver/UserDirectory.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

const QByteArray Ident = "TestIdentification0123456789abcdef";

// The main window's part: its request lines go out on the session link, and an invitation is
// answered at once as an open chat window would.
class ClientWindow : public LoginMainWindow
{
public:
    void Line(const QByteArrayList &segments) { Ss->SendTextByBas(segments.join(' ') + "\r\n", 0); }
    void Envelope(const QByteArray &to, const QByteArrayList &segments)
    {
        Ss->SendTextByBASByICP(User->UserID.toUtf8(), to, segments.join(' ') + "\r\n", 0, false);
    }
    void Service(const QByteArray &service, const QByteArray &text)
    {
        Ss->SendText(TBotPacketSend(service, QByteArray(), TCommonClass::MakeUniqueCode().toLatin1(),
                                    User->UserID.toUtf8(), text, 0)
                         .Frame);
    }

    void SendBBL(const QByteArray &id, const QByteArray &flag) override { Line({"BBL", id, flag}); }
    void SendBSM(const QByteArray &state, const QByteArray &id) override { Line({"BSM", state, id}); }
    void SendGRN(const QByteArray &kind, const QByteArray &groupId, const QByteArray &name) override
    {
        Line({"GRN", kind, groupId, EncodeDOP(name)});
    }
    void SendGDE(const QByteArray &kind, const QByteArray &groupId) override { Line({"GDE", kind, groupId}); }
    void SendLGL(int page, quint8 linkType) override
    {
        RecordingMainWindow::SendLGL(page, linkType);
        Service("1", "LGL " + QByteArray::number(page) + ' ' + QByteArray::number(linkType) + "\r\n");
    }
    void SendLUL(int page, const QByteArray &groupId, quint8 linkType) override
    {
        RecordingMainWindow::SendLUL(page, groupId, linkType);
        Service("1", "LUL " + QByteArray::number(page) + ' ' + EncodeDOP(groupId) + ' ' + QByteArray::number(linkType) +
                         "\r\n");
    }
    void SendLBM() override
    {
        RecordingMainWindow::SendLBM();
        Service("6", "LBM\r\n");
    }
    void ReceiveLAU(const QByteArray &code, const QByteArray &senderId, const QByteArray &senderName,
                    const QByteArray &senderStatus, const QByteArray &senderMessage, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                    const QByteArray &extra, const QByteArray &plugInText) override
    {
        RecordingMainWindow::ReceiveLAU(code, senderId, senderName, senderStatus, senderMessage, recipientIds, kind,
                                        serviceId, sessionKey, extra, plugInText);
        if (code == "2" && kind == "2" && serviceId.isEmpty())
            Envelope(senderId,
                     {"LAU", "12", User->UserID.toUtf8(), "", "ONL", "", senderId, kind, "", sessionKey, extra, ""});
    }
};

class Client
{
public:
    explicit Client(const QString &id)
    {
        InstallUserStores(user);
        user.LoginID = id;
        // SHA-256 hex of the demo users' password "orlin1234".
        user.EncPassword = QStringLiteral("b713a7509c987e40700e17270c6f973ac564712fa530a1f37aa943f00185b32a");
        user.StatusCode = "ONL";
        main.Ss = &ss;
        main.User = &user;
        ss.SetLog(log.Fn());
    }
    ~Client() { ss.Disconnect(); }

    bool Login(const QString &address)
    {
        user.LoginState = 1;
        ss.ConnectByAddress(address, testserver::LoginService::DefaultSsPort);
        return WaitUntil([this] { return user.LoginState == 2; }, 10000);
    }
    // Waits for a main-window call that starts with prefix.
    bool Heard(const QString &prefix, int timeoutMs = 5000)
    {
        return WaitUntil([&] { return main.CountCalls(QRegularExpression::escape(prefix)) > 0; }, timeoutMs);
    }
    QString Call(const QString &prefix) const
    {
        const QStringList found =
            main.Calls.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix)));
        return found.isEmpty() ? QString() : found.last();
    }

    PostedMessages posted;
    ClientWindow main;
    RecordingLog log;
    TUserInfo user{QFont(), QString()};
    TCSocket_CT_SS ss{&posted, user, main, nullptr};
};

class SessionCommandsOnLoopback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TCSocket::InitPrebuiltFrames(Ident);
        QString error;
        ASSERT_TRUE(directory.Load(
            qEnvironmentVariable("ORLIN_SOURCE_DIR") + QStringLiteral("/testserver/data/demo-users.json"), &error))
            << error.toStdString();
        testserver::LoginService::Options options;
        options.Address = address;
        options.IdentificationText = Ident;
        service = std::make_unique<testserver::LoginService>(directory, options);
        ASSERT_TRUE(service->Listen()) << service->Error().toStdString();
    }
    std::unique_ptr<Client> LoggedIn(const QString &id)
    {
        auto client = std::make_unique<Client>(id);
        EXPECT_TRUE(client->Login(address)) << id.toStdString();
        return client;
    }

    const QString address = orlin::test::Loopback(73);
    testserver::UserDirectory directory;
    std::unique_ptr<testserver::LoginService> service;
};

TEST_F(SessionCommandsOnLoopback, PresenceReachesTheBuddiesWhoAreOnline)
{
    auto kim = LoggedIn("kim");
    auto lee = LoggedIn("lee");
    // lee's login reached kim, who holds lee as a buddy.
    ASSERT_TRUE(kim->Heard("ReceiveBSN ORG1.lee true ONL  0 true false"))
        << kim->main.Calls.join(QLatin1Char('\n')).toStdString();
    kim->main.Line({"CSN", "", "AWY", EncodeDOP("회의 중")});
    ASSERT_TRUE(kim->Heard("ReceiveCSN  AWY 회의 중"));
    ASSERT_TRUE(lee->Heard("ReceiveBSN ORG1.kim true AWY 회의 중 0 true false"));
    // Asked for, the answer carries the request mark.
    lee->main.Line({"BSN", "ORG1.kim", "1", ""});
    ASSERT_TRUE(lee->Heard("ReceiveBSN ORG1.kim true AWY 회의 중 0 true true"));
    // A logout reaches the holders as OFF.
    lee->ss.Disconnect();
    ASSERT_TRUE(kim->Heard("ReceiveBSN ORG1.lee true OFF"));
}

TEST_F(SessionCommandsOnLoopback, ASignInHearsOfTheNotesWaitingForHimByKind)
{
    // lee has two notes and a reserved note waiting, kim none.
    service->SetWaitingNotes([](const QString &uid, const QByteArray &kind) {
        return uid != QLatin1String("ORG1.lee") ? 0 : kind == "1" ? 2 : kind == "4" ? 1 : 0;
    });
    auto lee = LoggedIn("lee");
    EXPECT_TRUE(lee->Heard("SendRMS 1 ")) << lee->main.Calls.join('\n').toStdString();
    EXPECT_TRUE(lee->Heard("SendRMS 9 "));
    auto kim = LoggedIn("kim");
    kim->main.Line({"BSN", "", "1", ""});
    ASSERT_TRUE(kim->Heard("ReceiveBSN "));
    EXPECT_EQ(kim->main.CountCalls("SendRMS"), 0) << kim->main.Calls.join('\n').toStdString();
}

TEST_F(SessionCommandsOnLoopback, AskedWithoutIdsTheAnswerNamesTheOwnBuddiesAndHidesWhoBlocks)
{
    auto kim = LoggedIn("kim");
    auto lee = LoggedIn("lee");
    const QString sep(QChar(0x14));
    // No ids and no organisation code: only his buddies answer, kim online, park not signed in.
    lee->main.Line({"BSN", "", "1", ""});
    ASSERT_TRUE(lee->Heard("ReceiveBSN ORG1.kim" + sep + "ORG1.park true ONL" + sep + "OFF "));
    EXPECT_TRUE(lee->Call("ReceiveBSN ORG1.kim" + sep).endsWith(" true true")) << "the request mark";
    // Whom kim blocks sees him offline, asked or pushed.
    kim->main.Line({"CSN", "", "AWY", EncodeDOP("회의 중")});
    ASSERT_TRUE(lee->Heard("ReceiveBSN ORG1.kim true AWY"));
    kim->main.SendBBL("ORG1.lee", "Y");
    ASSERT_TRUE(lee->Heard("ReceiveBBL 30 ORG1.kim Y"));
    lee->main.Line({"BSN", "", "1", ""});
    ASSERT_TRUE(lee->Heard("ReceiveBSN ORG1.kim" + sep + "ORG1.park true OFF" + sep + "OFF "));
    lee->main.Line({"BSN", "ORG1.kim", "1", "1"});
    ASSERT_TRUE(lee->Heard("ReceiveBSN ORG1.kim true OFF  0 true true"));
    // With the code of his organisation, its members follow his own buddies, each once.
    kim->main.Line({"BSN", "", "1", "ORG1"});
    const QString everyone =
        QStringList{"ORG1.lee", "ORG1.park", "ORG1.kim", "ORG1.boss", "ORG1.blocked", "ORG1.nopass"}.join(sep);
    EXPECT_TRUE(kim->Heard("ReceiveBSN " + everyone + " true ONL" + sep + "OFF" + sep + "AWY" + sep + "OFF"))
        << kim->Call("ReceiveBSN " + QStringList{"ORG1.lee", "ORG1.park"}.join(sep)).toStdString();
}

TEST_F(SessionCommandsOnLoopback, BuddyRequestAcceptAndBlocks)
{
    auto kim = LoggedIn("kim");
    auto boss = LoggedIn("boss");
    auto lee = LoggedIn("lee");
    kim->main.Line({"BAD", "ORG1.boss", "G1", ""});
    ASSERT_TRUE(kim->Heard("ReceiveBAD 10"));
    ASSERT_TRUE(boss->Heard("ReceiveBSM 1  ORG1.kim 김하늘 "));
    boss->main.SendBSM("3", "ORG1.kim");
    ASSERT_TRUE(kim->Heard("ReceiveBSM 3  ORG1.boss 최대표 "));
    EXPECT_TRUE(service->Commands().BuddiesOf("ORG1.kim").contains("ORG1.boss"));

    kim->main.SendBBL("ORG1.lee", "Y");
    ASSERT_TRUE(kim->Heard("ReceiveBBL 10 ORG1.lee Y"));
    ASSERT_TRUE(lee->Heard("ReceiveBBL 30 ORG1.kim Y"));
    EXPECT_TRUE(service->Commands().Blocks("ORG1.kim", "ORG1.lee"));
    kim->main.SendBBL("ORG1.lee", "");
    ASSERT_TRUE(WaitUntil([&] { return lee->main.Calls.contains("ReceiveBBL 30 ORG1.kim "); }));
    EXPECT_FALSE(service->Commands().Blocks("ORG1.kim", "ORG1.lee"));
}

// The user search's answer line for a found demo user, segment by segment as the answer lays
// them out: after the word, the code, the index and count, the echoed batch end, tag and key,
// the block flags, kind, ids, names, status message, picture and an extra text; ten contact
// fields (no blog), the status code, the in-organisation flag; employee number, department code,
// name, English name, full name and path; organisation code, name and order; position code,
// name, English name and order; grade code, name, English name and order; title, order, the four
// levels and whether the profile is open.
TEST(UserSearchAnswer, CarriesTheDepartmentAndGradeInTheirSegments)
{
    testserver::UserDirectory directory;
    QString error;
    ASSERT_TRUE(directory.Load(
        qEnvironmentVariable("ORLIN_SOURCE_DIR") + QStringLiteral("/testserver/data/demo-users.json"), &error))
        << error.toStdString();
    testserver::SessionCommandService commands(
        directory, [](const QString &, const QByteArray &) {}, [](const QString &) { return false; });
    QByteArray reply;
    ASSERT_TRUE(commands.HandleLine(QStringLiteral("ORG1.lee"), {"SBN", "100", "", "K1", "0", EncodeDOP("김하늘"), ""},
                                    [&](const QByteArray &bytes) { reply += bytes; }));
    const TBasPacketRecv packet(reply, true);
    ASSERT_GT(packet.FrameLength, 0);
    ASSERT_TRUE(packet.Text.endsWith("\r\n"));
    QByteArrayList segments;
    for (const QByteArray &segment : packet.Text.chopped(2).split(' '))
        segments << DecodeDOP(segment);
    ASSERT_EQ(segments.size(), 53);
    const QHash<int, QByteArray> filled = {
        {0, "SBN"},
        {1, "10"},
        {2, "0"},
        {3, "1"},
        {4, "100"},
        {6, "K1"},
        {7, "N"},
        {8, "N"},
        {9, "1"},
        {11, "ORG1.kim"},
        {12, "김하늘"},
        {13, "Haneul Kim"},
        {14, "회의 중"},
        {17, "kim@orlin.test"},
        {18, "02-123-4567"},
        {27, "OFF"},
        {28, "Y"},
        {30, "D01"},
        {31, "개발팀"},
        {33, "개발팀"},
        {35, "ORG1"},
        {36, "오린 주식회사"},
        {39, "사원"},
        {43, "사원"},
        {47, "1"},
        {48, "1"},
        {49, "2"},
        {50, "1"},
        {51, "2"},
        {52, "Y"},
    };
    for (int at = 0; at < segments.size(); ++at)
        EXPECT_EQ(segments[at], filled.value(at)) << "segment " << at;
}

TEST_F(SessionCommandsOnLoopback, GroupEditsAndSearch)
{
    auto kim = LoggedIn("kim");
    kim->main.Line({"GAD", "1", EncodeDOP("새 그룹"), "0"});
    ASSERT_TRUE(kim->Heard("ReceiveGAD 1 G100 새 그룹"));
    kim->main.SendGRN("1", "G100", "다른 이름");
    ASSERT_TRUE(kim->Heard("ReceiveGRN 1 G100 다른 이름"));
    EXPECT_TRUE(service->Commands().GroupNamesOf("ORG1.kim").contains(QStringLiteral("다른 이름")));
    kim->main.SendGDE("1", "G100");
    ASSERT_TRUE(kim->Heard("ReceiveGDE 1 G100"));
    EXPECT_FALSE(service->Commands().GroupNamesOf("ORG1.kim").contains(QStringLiteral("다른 이름")));

    kim->main.Line({"SBY", "100", "SB", EncodeDOP("이바다"), "", "", "K7"});
    ASSERT_TRUE(kim->Heard("ReceiveSBY 0 1 100 10 SB K7"));
    kim->main.Line({"SBY", "100", "SB", EncodeDOP("없는 사람"), "", "", "K8"});
    ASSERT_TRUE(kim->Heard("ReceiveSBY 0 0 0 20 SB K8"));
}

// What a run of the service keeps: a local run signs in and out many times against one service.
TEST_F(SessionCommandsOnLoopback, GroupEditsOfASessionAreListedAtTheNextSignIn)
{
    {
        auto kim = LoggedIn("kim");
        kim->main.Line({"GAD", "1", EncodeDOP("새 그룹"), "0"});
        ASSERT_TRUE(kim->Heard("ReceiveGAD 1 G100 새 그룹"));
        kim->main.SendGRN("1", "G1", "팀 동료");
        ASSERT_TRUE(kim->Heard("ReceiveGRN 1 G1 팀 동료"));
        kim->main.SendGDE("1", "G2");
        ASSERT_TRUE(kim->Heard("ReceiveGDE 1 G2"));
    }
    ASSERT_TRUE(WaitUntil([&] { return service->OpenSessions() == 0; }));
    auto again = LoggedIn("kim");
    const TGroupInfoList &groups = again->user.GroupList();
    ASSERT_EQ(groups.Count(), 2);
    const TGroupInfo *added = groups.FindGroup("G100", 1);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Name(), Cp949::fromUnicode(QStringLiteral("새 그룹")));
    EXPECT_EQ(groups.FindGroup("G1", 1)->Name(), Cp949::fromUnicode(QStringLiteral("팀 동료")));
    EXPECT_EQ(groups.FindGroup("G2", 1), nullptr);
    // Another user's groups are his own.
    EXPECT_EQ(LoggedIn("lee")->user.GroupList().Count(), 1);
}

TEST_F(SessionCommandsOnLoopback, LinkListArrivesInPagesThroughTheLoadSequence)
{
    auto kim = LoggedIn("kim");
    service->Commands().SeedLinks("ORG1.kim", 150);
    kim->main.SendLGL(100, 1);
    ASSERT_TRUE(kim->Heard("ShowLinkList"));
    EXPECT_EQ(kim->main.Calls.filter(QRegularExpression("^Send(LGL|LUL)")),
              (QStringList{"SendLGL 100 1", "SendLGL 200 1", "SendLGL 100 2", "SendLUL 100  1", "SendLUL 200  1",
                           "SendLUL 100  2"}));
    const TLinkInfo &links = *kim->user.Store<TLinkInfo>();
    EXPECT_EQ(links.GetLinkGroupCount(1), 150);
    EXPECT_EQ(links.LinkUrls().size(), 150u);
    EXPECT_EQ(links.GetLinkGroup("F150", 1)->GroupName, QStringLiteral("폴더 150").toUtf8());
}

TEST_F(SessionCommandsOnLoopback, NoticesAndBulletinsArePushed)
{
    auto kim = LoggedIn("kim");
    service->Commands().PushNotice("ORG1.kim");
    ASSERT_TRUE(WaitUntil([&] { return service->Commands().Acknowledged().contains("4"); }));
    service->Commands().AddBulletin("ORG1.kim", "B1", "점검 안내");
    service->Commands().PushBulletinSignal("ORG1.kim", "NBM");
    ASSERT_TRUE(kim->Heard("ReceiveLBM B1   점검 안내  http://orlin.test/bms/B1"));
}

TEST_F(SessionCommandsOnLoopback, InvitationAndItsAnswerTravelBetweenUsers)
{
    auto kim = LoggedIn("kim");
    auto lee = LoggedIn("lee");
    kim->main.Envelope("ORG1.lee",
                       {"LAU", "2", "ORG1.kim", EncodeDOP("김하늘"), "ONL", "", "ORG1.lee", "2", "", "S-1", "x", ""});
    ASSERT_TRUE(lee->Heard("ReceiveLAU 2 ORG1.kim 김하늘 ONL  ORG1.lee 2  S-1 x "));
    ASSERT_TRUE(kim->Heard("ReceiveLAU 12 ORG1.lee  ONL  ORG1.kim 2  S-1 x "));
}

TEST_F(SessionCommandsOnLoopback, ForgedMisaddressedAndMalformedRelaysAreDropped)
{
    auto kim = LoggedIn("kim");
    auto lee = LoggedIn("lee");
    auto park = LoggedIn("park");
    // A sender other than the envelope's, a list that holds "ORG1.lee" only inside "ORG1.leex", a MEM
    // whose marker is no number; then one sound line, which must be the only one to arrive.
    kim->main.Envelope("ORG1.lee", {"LAU", "2", "ORG1.park", "", "ONL", "", "ORG1.lee", "2", "", "S-1", "", ""});
    kim->main.Envelope("ORG1.lee", {"LAU", "2", "ORG1.kim", "", "ONL", "", "ORG1.leex", "2", "", "S-2", "", ""});
    kim->main.Envelope("ORG1.lee", {"MEM", "x", "1", "ORG1.kim", "ORG1.lee", "ORG1.kim", "", "ONL", "", "", "77", "t"});
    // A mail pop-up packet is taken from the server only, never from inside an envelope.
    kim->ss.SendText(TIcpPacketSend("ORG1.kim", "ORG1.lee",
                                    TBotPacketSend("MAIL", QByteArray(), "R1", "ORG1.lee", "x\r\n", 0).Frame, 0)
                         .Frame);
    kim->main.Envelope("ORG1.lee,ORG1.park",
                       {"AWY", "1", "ORG1.kim", "ORG1.lee,ORG1.park", "2", "", "S-4", EncodeDOP("자리 비움")});
    ASSERT_TRUE(lee->Heard("ReceiveAWY 1 ORG1.kim ORG1.lee,ORG1.park 2  S-4 자리 비움"));
    ASSERT_TRUE(park->Heard("ReceiveAWY 1 ORG1.kim ORG1.lee,ORG1.park 2  S-4 자리 비움"));
    EXPECT_EQ(lee->main.CountCalls("ReceiveLAU"), 0);
    EXPECT_EQ(lee->main.CountCalls("ReceiveMEM"), 0);
    EXPECT_EQ(lee->log.Count("Member OK"), 1);
    EXPECT_EQ(lee->log.Count("dropped BOT from ORG1.kim"), 1);
    QCoreApplication::sendPostedEvents(&lee->posted);
    for (const auto &p : std::as_const(lee->posted.All))
        EXPECT_NE(p.Msg, WM_RECV_BOT_PACKET);
}

} // namespace

namespace {

TEST_F(SessionCommandsOnLoopback, MessageServerAndRelayRequestsNameTheServiceAddresses)
{
    auto kim = LoggedIn("kim");
    const QString server = orlin::test::Loopback(73);
    // Every kind of note, chat and transfer is served; another kind is refused.
    for (const char *kind : {"0", "1", "2", "3", "5", "6", "7", "9"}) {
        SCOPED_TRACE(kind);
        kim->main.Line({"RMS", kind, "K-" + QByteArray(kind)});
        ASSERT_TRUE(kim->Heard(QStringLiteral("ReceiveRMS %1 10 K-%1 %2").arg(QLatin1String(kind), server)));
    }
    kim->main.Line({"RMS", "4", "K-4"});
    ASSERT_TRUE(kim->Heard(QStringLiteral("ReceiveRMS 4 20 K-4 ")));
    kim->main.Line({"RGS", "1", "S-9"});
    ASSERT_TRUE(kim->Heard(QStringLiteral("ReceiveRGS 1 10 S-9 ") + server));
}

} // namespace
