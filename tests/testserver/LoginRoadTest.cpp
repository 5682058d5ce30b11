// The whole login road against the test service on loopback: dispatch server, session server,
// lists, completion; the lines the client sends, failures that must end the login at once,
// envelopes from other users, and a large organisation.
#include "../protocol/ConnectionTestSupport.h"
#include "../protocol/SessionTestSupport.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "fakes/LoopbackAddress.h"
#include "fakes/RecordingHistory.h"
#include "protocol/BasPacket.h"
#include "protocol/CSocket_CT_DS.h"
#include "protocol/UserStores.h"
#include "testserver/LoginService.h"
#include "testserver/UserDirectory.h"

#include <QElapsedTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// Runs the client's dispatch and session links against a LoginService in the same process. Road
// stands in for the main window: it connects the first link, takes the session server's address
// from posted result 2, connects the second link and waits for LoginState 2 or a fatal text. The
// LoginRoad fixture loads the demo users and starts the service. The tests then compare the lines
// the service received with the state left in the user object and the calls the fakes recorded.
// Client and service share one event loop, so progress is made only while a test waits.
const QByteArray Ident = "TestIdentification0123456789abcdef";
// The form of the demo users' password "orlin1234" that the client sends: its SHA-256 hex.
const QString PasswordForm = QStringLiteral("b713498e43697b6da2a37a30626b0f2f35aa2675d205eb8b91016fe36f21f992");

QString DemoUsersFile()
{
    // With ORLIN_SOURCE_DIR unset the path starts at the file system root, and loading it in Start
    // is then expected to fail.
    return qEnvironmentVariable("ORLIN_SOURCE_DIR") + QStringLiteral("/testserver/data/demo-users.json");
}

// The client side of the road with the main window's part played by the test: connect the
// dispatch link, then the session link at the address it names.
class Road
{
public:
    // The window fake gets its session link and user here, before Login can connect anything that
    // calls back into it.
    Road()
    {
        TCSocket::InitPrebuiltFrames(Ident);
        InstallUserStores(user);
        main.Ss = &ss;
        main.User = &user;
        ds.SetLog(log.Fn());
        ss.SetLog(log.Fn());
        user.StatusCode = "ONL";
    }
    ~Road()
    {
        // Both links are closed while the recorders and the user they refer to are still alive;
        // members are destroyed only after this body has run.
        ds.Disconnect();
        ss.Disconnect();
    }

    // True when the login completed; false on a fatal text (then both links are closed).
    bool Login(const QString &address, int timeoutMs = 10000)
    {
        user.LoginState = 1;
        ds.ConnectByAddress(address, testserver::LoginService::DefaultDsPort);
        // A timeout also returns false, but without EndLogin: the user is not reset and an open
        // link stays open until the destructor.
        if (!WaitUntil([this] { return !posted.Results(2).isEmpty() || Failed(); }, timeoutMs))
            return false;
        ds.Disconnect();
        // The wait may have ended on a fatal text with no address posted, so this check must come
        // before first() is called on the result list.
        if (Failed())
            return EndLogin();
        ss.ConnectByAddress(posted.Results(2).first(), testserver::LoginService::DefaultSsPort);
        if (!WaitUntil([this] { return user.LoginState == 2 || Failed(); }, timeoutMs))
            return false;
        // A fatal text wins even if LoginState has reached 2 by the time the wait ends.
        return Failed() ? EndLogin() : true;
    }
    bool Failed() { return !posted.Results(0).isEmpty(); }

    PostedMessages posted;
    LoginMainWindow main;
    RecordingHistory history;
    RecordingLog log;
    TUserInfo user{QFont(), QString()};
    // The phone number given here comes back at the end of the text for an unknown id, which the
    // failure test compares in full.
    TCSocket_CT_DS ds{&posted, user, QStringLiteral("02-000-0000")};
    TCSocket_CT_SS ss{&posted, user, main, &history};

private:
    // What the main window does with a fatal text: log out.
    bool EndLogin()
    {
        ss.Disconnect();
        // Resetting brings LoginState back to 0 and empties the lists, as the failure test checks
        // after each refused login.
        user.Reset();
        return false;
    }
};

class LoginRoad : public ::testing::Test
{
protected:
    // A failed ASSERT leaves only this function, not the test that called it, which is why callers
    // wrap the call in ASSERT_NO_FATAL_FAILURE.
    void Start(const QString &address, int orgSize = 0)
    {
        QString error;
        ASSERT_TRUE(directory.Load(DemoUsersFile(), &error)) << error.toStdString();
        directory.GenerateOrganisation(orgSize);
        testserver::LoginService::Options options;
        options.Address = address;
        // The same text is set in the client's prebuilt frames, and the tests expect it in the VRF
        // line on both links.
        options.IdentificationText = Ident;
        service = std::make_unique<testserver::LoginService>(directory, options);
        ASSERT_TRUE(service->Listen()) << service->Error().toStdString();
    }

    // Declared before the service that is built on it, so it is destroyed after it.
    testserver::UserDirectory directory;
    std::unique_ptr<testserver::LoginService> service;
};

TEST_F(LoginRoad, NormalAndCertificateLoginsReachCompletion)
{
    ASSERT_NO_FATAL_FAILURE(Start(orlin::test::Loopback(21)));
    // Fields are separated by single spaces, so spaces inside a value travel as %20 and the double
    // space after ONL is an empty field. ONL is the status Road sets in its constructor.
    const QByteArray lok = "LOK ONL  Korean%20(South%20Korea) KOR Debian%20GNU/Linux%2013%20(linux%206.1) 1.0.0.1/ "
                           "8589934592 Test%20CPU%20@%202.00GHz\r\n";
    {
        Road road;
        road.user.LoginID = QStringLiteral("kim");
        road.user.EncPassword = PasswordForm;
        ASSERT_TRUE(road.Login(orlin::test::Loopback(21))) << road.posted.Results(0).join("").toStdString();
        EXPECT_EQ(service->DsBodies(), (QByteArrayList{"HLO NORM   \r\n", "VRF " + Ident + "\r\n", "RSS kim 1\r\n"}));
        // The whole list is compared, so both the order and the absence of further lines matter:
        // one group page, one buddy page, the organisation, then LOK. The first MBL has an empty
        // selector, hence the space before its line end.
        EXPECT_EQ(service->SsBodies(), (QByteArrayList{"HLO NORM   \r\n", "VRF " + Ident + "\r\n",
                                                       "LGN kim " + PasswordForm.toLatin1() + "  1\r\n", "MGL 100\r\n",
                                                       "MBL 100 \r\n", "TXI  ORG1\r\n", lok}));
        EXPECT_EQ(service->LoggedIn(), QStringList{"kim"});

        const TUserInfo &u = road.user;
        EXPECT_EQ(u.LoginID, "kim");
        EXPECT_EQ(u.UserID, "ORG1.kim") << "the id of organisation code and name the server gives";
        EXPECT_EQ(u.UserName, QStringLiteral("김하늘"));
        EXPECT_EQ(u.StatusMessage, QStringLiteral("회의 중"));
        EXPECT_EQ(u.DeptName, QStringLiteral("개발팀"));
        EXPECT_EQ(u.OrgCode, "ORG1");
        EXPECT_EQ(u.PublicIP, "127.0.0.1"); // as the server sees the client
        // The unit is 1024000 bytes, not 1048576, so a limit of 10 gives 10240000.
        EXPECT_EQ(u.MaxAttachSize, 10 * 1024000);
        EXPECT_EQ(u.Permission[6], "N");
        EXPECT_EQ(u.MsgLevel1vsN, 2);
        EXPECT_EQ(road.history.Calls, QStringList{"Logon"});

        ASSERT_EQ(u.GroupList().Count(), 2);
        // List entries keep their names as CP949 bytes, so the expected text is converted before
        // the comparison.
        EXPECT_EQ(u.GroupList().FindGroup("G2", 1)->Name(), Cp949::fromUnicode(QStringLiteral("친구")));
        ASSERT_EQ(u.BuddyList().Count(), 2);
        const TBuddyInfo *lee = u.BuddyList().FindBuddy("ORG1.lee", "G1", KindSet({1}));
        ASSERT_NE(lee, nullptr);
        EXPECT_EQ(lee->Name(), Cp949::fromUnicode(QStringLiteral("이바다")));
        EXPECT_EQ(lee->Email(), "lee@orlin.test");
        EXPECT_EQ(lee->StatusCode(), "NCN");
        EXPECT_NE(u.BuddyList().FindBuddy("ORG1.park", "G2", KindSet({1})), nullptr);
    }
    {
        Road road;
        road.user.LoginMethod = QStringLiteral("C");
        road.user.CertCode = QStringLiteral("CERT-KIM-0001");
        ASSERT_TRUE(road.Login(orlin::test::Loopback(21)));
        // The literal word CERTIFICATION takes the place of the id. The service keeps the lines of
        // the earlier login too, so only the last one is checked here and the next check uses
        // contains.
        EXPECT_EQ(service->DsBodies().last(), "RSS CERTIFICATION 1\r\n");
        EXPECT_TRUE(service->SsBodies().contains("LGN  CERT-KIM-0001  1\r\n"));
        // The test never set LoginID on this Road, so the value must have come from the server's
        // answer.
        EXPECT_EQ(road.user.LoginID, "kim");
        EXPECT_EQ(road.user.EncPassword, PasswordForm) << "the server's form, for the message servers";
        EXPECT_EQ(road.user.BuddyList().Count(), 2);
    }
}

TEST_F(LoginRoad, FailuresEndTheLoginAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(Start(orlin::test::Loopback(22)));
    struct Case
    {
        QString id, password, cert;
        QString text;
    };
    const QString wrongPassword =
        QStringLiteral("비밀번호가 일치하지 않습니다.\r\n\r\n비밀번호를 분실하신 경우, 기관(교내) 담당자에게 "
                       "비밀번호 초기화를 요청하시기 바랍니다.");
    const Case cases[] = {
        // The password itself, and its hash in capitals: the server compares the form exactly.
        {"kim", "orlin1234", "", wrongPassword},
        {"kim", PasswordForm.toUpper(), "", wrongPassword},
        {"ghost", "x", "",
         "사용하시는 ID와 비밀번호를 확인하고 재시도 해주시기 바랍니다.\r\n지속적으로 접속이 안되는 경우 관리자에게 "
         "문의 주세요.\r\n02-000-0000"},
        {"blocked", PasswordForm, "", "접속 제한된 사용자입니다. 관리자에게 연락바랍니다. (23)"},
        {"nopass", "x", "", "패스워드가 존재하지 않습니다."},
        {"", "", "NO-SUCH-CERT", "인증정보와 일치하는 아이디가 존재하지 않습니다."},
    };
    for (const Case &c : cases) {
        // A new Road for each case starts with empty recorders, so exactly one fatal text can be
        // demanded below.
        Road road;
        road.user.LoginID = c.id;
        road.user.EncPassword = c.password;
        if (!c.cert.isEmpty()) {
            road.user.LoginMethod = QStringLiteral("C");
            road.user.CertCode = c.cert;
        }
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(road.Login(orlin::test::Loopback(22)));
        EXPECT_EQ(road.posted.Results(0), QStringList{c.text}) << c.id.toStdString();
        // Login waits up to 10000 ms at each stage, so staying under 5000 shows that the fatal
        // text ended it and not a timeout.
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_EQ(road.user.LoginState, 0);
        EXPECT_EQ(road.user.GroupList().Count(), 0);
        EXPECT_TRUE(road.history.Calls.isEmpty());
    }
    EXPECT_TRUE(service->LoggedIn().isEmpty());
    // The service notices the closed links only when its own socket events run, so the count has
    // to be waited for.
    EXPECT_TRUE(WaitUntil([this] { return service->OpenSessions() == 0; }));
}

TEST_F(LoginRoad, EnvelopesCarryOnlyPeerCommandsOfTheirSender)
{
    ASSERT_NO_FATAL_FAILURE(Start(orlin::test::Loopback(23)));
    Road road;
    road.user.LoginID = QStringLiteral("lee");
    road.user.EncPassword = PasswordForm;
    ASSERT_TRUE(road.Login(orlin::test::Loopback(23)));
    EXPECT_EQ(road.main.Calls.filter("SendTXI").size(), 1); // his organisation's list before LOK

    // Wraps the lines as one user's client would: a BAS frame inside an ICP envelope that names
    // the sender and lee as receiver.
    auto envelope = [](const QByteArray &from, const QByteArray &lines) {
        return TIcpPacketSend(from, "ORG1.lee", TBasPacketSend(lines, 0).Frame, 0).Frame;
    };
    const QByteArray lau = "LAU 2 ORG1.kim 김하늘 ONL msg ORG1.lee 2  sess1 x y\r\n";
    // Session commands from a user: a forced logout notice, a login answer, a password change.
    service->PushRaw("ORG1.lee", envelope("ORG1.kim", "INF CLS\r\n"));
    // Padded to the full length of a login answer: 61 fields need 60 separators, one before the 40
    // and 59 after it. The line is thus dropped for its command and not for being too short.
    service->PushRaw("ORG1.lee", envelope("ORG1.kim", "LGN 40" + QByteArray(59, ' ') + "\r\n"));
    service->PushRaw("ORG1.lee", envelope("ORG1.kim", "CPW 10 ORG1.lee new\r\n"));
    // A peer command under another user's name, then two genuine ones.
    service->PushRaw("ORG1.lee", envelope("ORG1.park", lau));
    service->PushRaw("ORG1.lee", envelope("ORG1.kim", lau));
    // A different session name makes the two genuine launches distinguishable, so their order can
    // be checked too.
    service->PushRaw("ORG1.lee", envelope("ORG1.kim", QByteArray(lau).replace("sess1", "sess2")));
    ASSERT_TRUE(WaitUntil([&] { return road.main.Calls.filter("ReceiveLAU").size() == 2; }));
    // Gives a wrongly accepted third launch time to show up before the calls are counted again.
    Serve(50);
    const QStringList launches = road.main.Calls.filter("ReceiveLAU");
    ASSERT_EQ(launches.size(), 2);
    EXPECT_EQ(launches[0], QStringLiteral("ReceiveLAU 2 ORG1.kim 김하늘 ONL msg ORG1.lee 2  sess1 x y"));
    EXPECT_TRUE(launches[1].contains("sess2"));
    EXPECT_TRUE(road.posted.Results(0).isEmpty());
    EXPECT_FALSE(road.main.Calls.contains("LogoutPortalToActiveX"));
    EXPECT_EQ(road.log.Count("PerformICP - dropped INF from ORG1.kim"), 1);
    EXPECT_EQ(road.log.Count("PerformICP - dropped LGN from ORG1.kim"), 1);
    EXPECT_EQ(road.log.Count("PerformICP - dropped LAU with a sender other than ORG1.park"), 1);

    // The same lines from the server itself do act.
    service->Push("ORG1.lee", "NFS 1 key7\r\nINF CLS\r\n");
    // INF CLS, dropped above when it came from a user, now produces the logout text. The NFS line
    // ahead of it in the same push must still be answered.
    ASSERT_TRUE(WaitUntil([&] { return road.Failed(); }));
    EXPECT_TRUE(road.posted.Results(0).first().startsWith(QStringLiteral("관리자의 요구로 인해 접속이 해제됩니다.")));
    EXPECT_TRUE(WaitUntil([&] { return service->SsBodies().contains("NFS 10 key7\r\n"); }));
}

TEST_F(LoginRoad, LoginElsewhereEndsTheFirstSession)
{
    ASSERT_NO_FATAL_FAILURE(Start(orlin::test::Loopback(25)));
    Road first, second;
    for (Road *road : {&first, &second}) {
        road->user.LoginID = QStringLiteral("park");
        road->user.EncPassword = PasswordForm;
    }
    ASSERT_TRUE(first.Login(orlin::test::Loopback(25)));
    ASSERT_TRUE(second.Login(orlin::test::Loopback(25)));
    // The first Road's Login returned long ago, so EndLogin plays no part: these calls on the main
    // window come from the session link itself. Both signs are awaited because the text alone does
    // not show that the logout has finished.
    const bool ended = WaitUntil([&] { return first.Failed() && first.main.Calls.contains("StartReLogin"); });
    ASSERT_TRUE(ended) << first.main.Calls.join(" | ").toStdString();
    EXPECT_EQ(first.posted.Results(0),
              QStringList{QStringLiteral("다른 위치에서 로그인하여 이 컴퓨터에서 로그아웃되었습니다.")});
    EXPECT_TRUE(first.main.Calls.contains("LogoutPortalToActiveX"));
    EXPECT_TRUE(first.main.Calls.contains(QStringLiteral("SetTrayIcon 0 0 로그인되어있지 않음")));
    EXPECT_FALSE(second.Failed());
    EXPECT_EQ(service->LoggedIn(), QStringList{"park"});
}

TEST_F(LoginRoad, LargeOrganisationLogin)
{
    constexpr int Members = 30000;
    ASSERT_NO_FATAL_FAILURE(Start(orlin::test::Loopback(24), Members));
    Road road;
    road.user.LoginID = QStringLiteral("boss");
    road.user.EncPassword = PasswordForm;
    QElapsedTimer timer;
    timer.start();
    // The limit of 300000 ms, five minutes for each stage, only stops a hung run; the measured
    // time is printed and recorded but not judged.
    ASSERT_TRUE(road.Login(orlin::test::Loopback(24), 300000));
    const qint64 elapsed = timer.elapsed();
    std::cout << "[ timing   ] login with " << Members << " organisation buddies: " << elapsed << " ms\n";
    RecordProperty("LoginMs", int(elapsed));
    // The generated members plus one more buddy.
    EXPECT_EQ(road.user.BuddyList().Count(), Members + 1);
    const QByteArrayList bodies = service->SsBodies();
    const auto pages =
        std::count_if(bodies.begin(), bodies.end(), [](const QByteArray &b) { return b.startsWith("MBL "); });
    // 30001 buddies at 100 a page fill 300 pages and leave one buddy for page 301, so 301 requests
    // are expected.
    EXPECT_EQ(pages, Members / 100 + 1);
    // The next page echoes the selector the server handed out.
    EXPECT_TRUE(bodies.contains("MBL 200 sel%20ORG1.boss%20목록\r\n"));
    // Completion may be reported only after the last buddy page has been asked for.
    EXPECT_EQ(bodies.last().left(4), "LOK ");
}

} // namespace
