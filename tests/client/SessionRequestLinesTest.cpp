// The main window's requests on the session server, as the server receives them: every request
// line byte for byte, the own-presence rule with its offline question, the group deletion with
// its questions and order, and the requests that open a dialog instead of sending.
#include "MainWindowFixture.h"
#include "client/RequestBSN.h"
#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"
#include "core/uListFormBase.h"
#include "fakes/RecordingPlugInHost.h"
#include "protocol/CSocket.h"
#include "testserver/ScriptedServer.h"

#include <QPointer>
#include <QTimer>

// Stand-ins for the chat and file windows: list windows answering to the real class names.
// Each frees itself when closed.
namespace workwindows {
// The offline question depends on whether such a window is open, so the tests only create one and
// watch it. Nothing holds it after `new`: closing it is what frees it.
class TFrm_Dialog : public TListFormBase
{
    Q_OBJECT
public:
    TFrm_Dialog()
        : TListFormBase(nullptr, true, false, false, false, false, 1)
    {
        // Closing deletes the window, so a QPointer to it turning null is the proof that the code
        // under test closed it.
        setAttribute(Qt::WA_DeleteOnClose);
        show(); // a window belongs to the person signed in when it first shows
    }
};
class TFrm_RecvFile : public TListFormBase
{
    Q_OBJECT
public:
    TFrm_RecvFile()
        : TListFormBase(nullptr, true, false, false, false, false, 1)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        show(); // a window belongs to the person signed in when it first shows
    }
};
} // namespace workwindows

namespace {

const QByteArray Identification = "vBb30VHmqHq9vmQqvgMx75ZDjSkyvSeSe5";
// A request the tests send after each case: what arrives before it belongs to the case.
const QByteArray Marker = "RBB 999\r\n";

// The id serves as the name too, and an empty parent makes a top-level group. Kind 1 has to match
// the kind the tests look groups up by. A failed ASSERT here leaves only this helper, not the
// calling test.
void AddGroup(const QByteArray &id, const QByteArray &parent)
{
    auto group = std::make_unique<TGroupInfo>();
    group->SetKind(1);
    group->SetGroupID(id);
    group->SetName(id);
    group->SetParentID(parent);
    ASSERT_GE(UserInfo->GroupList().AddGroup(group, true), 0);
}

// The name and block flag reappear in what the delete dialog is given: lee in G1 yields "G1 N name
// of lee lee".
void AddBuddy(const QByteArray &uid, const QByteArray &group, const QByteArray &blockFlag = "N")
{
    auto buddy = std::make_unique<TBuddyInfo>();
    buddy->SetKind(1);
    buddy->SetUID(uid);
    buddy->SetGroupID(group);
    buddy->SetName("name of " + uid);
    buddy->SetBlockFlag(blockFlag);
    buddy->SetRelationState(3);
    buddy->SetStatusCode("ONL");
    ASSERT_GE(UserInfo->BuddyList().AddBuddy(buddy, true), 0);
}

// Links a real main window to a scripted server, so a test compares what arrived over the socket
// and not what the window meant to send. Tests wrap each action in Sent() and compare the returned
// bodies.
class SessionRequestLines : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        TCSocket::InitPrebuiltFrames(Identification);
        ASSERT_TRUE(server.Listen(address, 6931)) << server.Error().toStdString();
        recordServices = true;
        // Has to be set before Create(), which builds the window with this environment.
        adjustEnvironment = [](TMainWindowEnvironment &env) {
            // A login is only completed by hand here.
            env.NetworkAvailable = [] {
                return false;
            };
        };
        Create();
        LogIn();
        // The status requests have to reach the server here, since several cases expect BSN lines.
        window->recordSendBSN = false;
        // Waiting for LGN below keeps the link's own opening lines out of the first case: Sent()
        // counts from the bodies already received, and a late login line would look like a request
        // of the case.
        window->Socket_SS()->ConnectByAddress(address, 6931);
        // The link greets and verifies; then its login line is the last of its own.
        ASSERT_TRUE(spinUntil([&] { return server.ReceivedLines().join('\n').contains("LGN"); }, 5000));
    }

    // What the window sends while run() runs, one entry per frame body.
    QByteArrayList Sent(const std::function<void()> &run)
    {
        // Remembers how much has arrived, so that earlier cases don't show up in this result.
        const qsizetype before = server.ReceivedBodies().size();
        run();
        // The marker follows on the same connection, so whatever run() sent arrives before it. An
        // empty result therefore means that nothing was sent, not that it was still on its way.
        window->SendRBB(999);
        // On a timeout the text returned matches no expected list, so even a case that expects
        // silence fails.
        if (!spinUntil([&] { return server.ReceivedBodies().mid(before).contains(Marker); }, 5000))
            return {"(marker not received)"};
        QByteArrayList bodies = server.ReceivedBodies().mid(before);
        // This drops each body equal to the marker, so a case can't use 999 itself; the RBB case
        // asks with 200.
        bodies.removeAll(Marker);
        return bodies;
    }

    QString address = orlin::test::Loopback(180);
    testserver::ScriptedServer server;
};

// An empty field keeps its separating space, hence the double spaces and the space before the line
// end. Within a field a space becomes %20, = becomes %61, % becomes %25, a CR LF pair becomes the
// single %21, and a lone CR or LF becomes %13 or %10. Korean text passes as its UTF-8 bytes.
TEST_F(SessionRequestLines, EveryRequestLineIsTheWordAndItsEscapedFields)
{
    AddGroup("G1", {});
    AddBuddy("lee", "G1");
    AddBuddy("park", "G1");
    TArrBuddyInfo two{*UserInfo->BuddyList().FindBuddy("lee", "G1", KindSet({1})),
                      *UserInfo->BuddyList().FindBuddy("park", "G1", KindSet({1}))};
    RecordingOrlin &w = *window;
    struct Case
    {
        const char *what;
        // Runs only in the loop below and captures by reference, so w and two must outlive the
        // table.
        std::function<void()> send;
        // One entry per frame body in sending order; an empty list means the call must send
        // nothing.
        QByteArrayList lines;
    };
    // The cases share one window and run in this order, so state carries over. The two CSN cases
    // use different pairs, because a repeated pair would not be sent.
    const std::vector<Case> cases = {
        {"notice acknowledged", [&] { w.SendNFS("K 1"); }, {"NFS 10 K%201\r\n"}},
        {"own presence asked by the user: empty first field",
         [&] { w.SendCSN(true, "BSY", QByteArray("회의 중")); },
         {"CSN  BSY 회의%20중\r\n"}},
        {"own presence of the program: every escape",
         [&] { w.SendCSN(false, "ONL", "a=b%c\r\nd\re\nf"); },
         {"CSN 1 ONL a%61b%25c%21d%13e%10f\r\n"}},
        {"add", [&] { w.SendBAD("lee", "G1", "3", 1); }, {"BAD lee G1 3\r\n"}},
        {"delete everywhere and block", [&] { w.SendBDE("lee", "-1", "1", false); }, {"BDE lee -1 1\r\n"}},
        {"delete from one group", [&] { w.SendBDE("lee", "G 1", "", false); }, {"BDE lee G%201 \r\n"}},
        {"accept a request", [&] { w.SendBSM("3", "lee"); }, {"BSM 3 lee\r\n"}},
        {"block", [&] { w.SendBBL("lee", "1"); }, {"BBL lee 1\r\n"}},
        {"unblock", [&] { w.SendBBL("lee", ""); }, {"BBL lee \r\n"}},
        {"nickname", [&] { w.SendBNK("lee", QByteArray("이 바다")); }, {"BNK lee 이%20바다\r\n"}},
        {"move", [&] { w.SendBMV("lee", "G1", "G2", "3"); }, {"BMV lee G1 G2 3\r\n"}},
        {"copy", [&] { w.SendBCP("lee", "G1", "G2", "0"); }, {"BCP lee G1 G2 0\r\n"}},
        {"user information: two empty fields before the id",
         [&] { w.SendBIN(1, "", "org.lee", ""); },
         {"BIN   org.lee 1\r\n"}},
        {"rename a group", [&] { w.SendGRN("1", "G2", QByteArray("옛 친구")); }, {"GRN 1 G2 옛%20친구\r\n"}},
        {"new group, requests accepted first",
         [&] { w.SendGAD("1", QByteArray("새 그룹"), "", two, "3"); },
         {"BSM 3 lee\r\n", "BSM 3 park\r\n", "GAD 1 새%20그룹 \r\n"}},
        {"new sub-group", [&] { w.SendGAD("1", "team", "G1", {}, ""); }, {"GAD 1 team G1\r\n"}},
        {"status of several", [&] { w.SendBSN("lee,park", "1", "1"); }, {"BSN lee,park 1 1\r\n"}},
        {"status of one", [&] { w.SendBSN("lee", "1", ""); }, {"BSN lee 1 \r\n"}},
        {"member search",
         [&] { w.SendSBY("100", "SB", "20260331120000123abc", "0", QByteArray("김"), "1"); },
         {"SBY 100 SB 20260331120000123abc 0 김 1\r\n"}},
        {"add-buddy search",
         [&] { w.SendSBN("200", "", "KEY", "2", "kim lee", ""); },
         {"SBN 200  KEY 2 kim%20lee \r\n"}},
        {"send cancel of two notes: session|recipients joined by /",
         [&] { w.SendMCC("S1|org.lee,org.park/S2|org.choi"); },
         {"MCC S1|org.lee,org.park/S2|org.choi\r\n"}},
        {"a cancelled note acknowledged", [&] { w.SendMCN("S 1"); }, {"MCN S%201\r\n"}},
        {"who added me", [&] { w.SendRBD(100); }, {"RBD 100\r\n"}},
        {"who blocked me", [&] { w.SendRBB(200); }, {"RBB 200\r\n"}},
        {"delete with confirmation opens the dialog instead", [&] { w.SendBDE("lee", "G1", "", true); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Sent(c.send), c.lines);
    }
    // Only the case that passes two people along with the new group leaves requests waiting; the
    // sub-group case passes none.
    EXPECT_EQ(UserInfo->GroupList().RequestCount(), 2) << "lee and park wait for the new group";
    // Exactly one call also shows that the deletions without confirmation opened no dialog.
    EXPECT_EQ(contacts.Calls, QStringList{"ShowDeleteBuddy G1 N name of lee lee"});
}

// The pair is the status code and its text. A declined pair counts as handled just like a sent
// one, so each new offline attempt below is preceded by ONL to make the pair differ.
TEST_F(SessionRequestLines, OwnPresenceIsSentOncePerPairAndGoingOfflineWithOpenWorkAsksFirst)
{
    auto host = std::make_unique<RecordingPlugInHost>();
    // Ownership moves to UserInfo below; this plain pointer stays behind to script the host's
    // results and read its calls.
    RecordingPlugInHost *plugIns = host.get();
    UserInfo->InstallStore(std::move(host));
    RecordingOrlin &w = *window;

    EXPECT_EQ(Sent([&] { w.SendCSN(true, "BSY", {}); }), QByteArrayList{"CSN  BSY \r\n"});
    EXPECT_EQ(Sent([&] { w.SendCSN(true, "BSY", {}); }), QByteArrayList{}) << "the same pair again";
    EXPECT_TRUE(questions.isEmpty()) << "an online code never asks";

    // A chat window is open: the question comes first; No sends nothing.
    QPointer<QWidget> chat = new workwindows::TFrm_Dialog;
    answers = {false};
    EXPECT_EQ(Sent([&] { w.SendCSN(true, "OFF", {}); }), QByteArrayList{});
    EXPECT_EQ(questions, QStringList{TStatusChange::OfflineQuestion});
    EXPECT_EQ(Sent([&] { w.SendCSN(true, "OFF", {}); }), QByteArrayList{}) << "the declined pair is not asked again";
    EXPECT_EQ(questions.size(), 1);
    EXPECT_FALSE(chat.isNull());

    // Another pair in between; then Yes closes the conversations, transfers and plug-ins.
    EXPECT_EQ(Sent([&] { w.SendCSN(true, "ONL", {}); }), QByteArrayList{"CSN  ONL \r\n"});
    QPointer<QWidget> file = new workwindows::TFrm_RecvFile;
    answers = {true};
    EXPECT_EQ(Sent([&] { w.SendCSN(true, "OFF", {}); }), QByteArrayList{"CSN  OFF \r\n"});
    EXPECT_EQ(questions.size(), 2);
    // Deletion on close happens through the event loop, so the pointers turn null only after it
    // has run.
    EXPECT_TRUE(spinUntil([&] { return chat.isNull() && file.isNull(); }, 2000)) << "both windows closed";
    EXPECT_TRUE(plugIns->Calls.contains("CloseAllPlugIns"));

    // Nothing open and no plug-in running: offline goes at once.
    EXPECT_EQ(Sent([&] { w.SendCSN(true, "ONL", {}); }).size(), 1);
    // The scripted 0 stands for no running plug-in; with the windows gone too, the question count
    // stays at 2.
    plugIns->Results = {0};
    EXPECT_EQ(Sent([&] { w.SendCSN(true, "OFF", QByteArray("퇴근")); }), QByteArrayList{"CSN  OFF 퇴근\r\n"});
    EXPECT_EQ(questions.size(), 2);
    // A running plug-in alone is open work too.
    EXPECT_EQ(Sent([&] { w.SendCSN(true, "ONL", {}); }).size(), 1);
    plugIns->Results = {1};
    answers = {false};
    EXPECT_EQ(Sent([&] { w.SendCSN(true, "OFF", {}); }), QByteArrayList{});
    EXPECT_EQ(questions.size(), 3);
    // The program's own change (no confirmation) never asks.
    new workwindows::TFrm_Dialog;
    EXPECT_EQ(Sent([&] { w.SendCSN(false, "AWY", {}); }), QByteArrayList{"CSN 1 AWY \r\n"});
    EXPECT_EQ(questions.size(), 3);
    // No pointer to this window was kept, so it is closed by class name, without the namespace,
    // and doesn't stay open after the test.
    TListFormBase::CloseFormsOfClass(QStringLiteral("TFrm_Dialog"));
}

// Unlike the presence question, a declined group deletion is asked again on the next attempt.
TEST_F(SessionRequestLines, DeletingAGroupAsksAndSendsSubGroupMembersSubGroupsOwnMembersThenTheGroup)
{
    AddGroup("only", {});
    EXPECT_EQ(Sent([&] { window->SendGDE("1", "only"); }), QByteArrayList{});
    EXPECT_EQ(notices,
              QStringList{QStringLiteral("그룹이 하나 이상은 존재하여야 합니다. 해당 그룹을 삭제하실 수 없습니다.")});
    EXPECT_TRUE(questions.isEmpty());

    AddGroup("top", {});
    AddGroup("a", "top");
    AddGroup("a1", "a");
    AddGroup("b", "top");
    AddBuddy("p", "top");
    AddBuddy("r", "b", "Y");
    AddBuddy("q", "a1");
    // One answer per question in order: No for top, Yes for top again, Yes for empty. The refusal
    // for the sole group asks nothing and uses none.
    answers = {false, true, true};
    EXPECT_EQ(Sent([&] { window->SendGDE("1", "top"); }), QByteArrayList{}) << "No sends nothing";
    EXPECT_EQ(questions.value(0),
              QStringLiteral("해당 그룹을 삭제하면 그룹에 속한 멤버도 함께 삭제됩니다. 해당 그룹을 삭제하시겠습니까?"));
    // The tree is top over a and b, with a1 under a. The members r and q go first, then b, a1 and
    // a, so that a sub-group goes before its parent; p and top come last. The blocked r is deleted
    // with the same empty last field as the others.
    EXPECT_EQ(Sent([&] { window->SendGDE("1", "top"); }),
              (QByteArrayList{"BDE r b \r\n", "BDE q a1 \r\n", "GDE 1 b\r\n", "GDE 1 a1\r\n", "GDE 1 a\r\n",
                              "BDE p top \r\n", "GDE 1 top\r\n"}));
    AddGroup("empty", {});
    EXPECT_EQ(Sent([&] { window->SendGDE("1", "empty"); }), QByteArrayList{"GDE 1 empty\r\n"});
    // A group without members gets the shorter question, which doesn't mention them.
    EXPECT_EQ(questions.value(2), QStringLiteral("해당 그룹을 삭제하시겠습니까?"));
}

TEST_F(SessionRequestLines, TheManualRefreshAsksForTheShownPeopleInOneLine)
{
    AddGroup("G1", {});
    AddGroup("G2", {});
    AddBuddy("lee", "G1");
    AddBuddy("park", "G2");
    AddBuddy("choi", "G2");
    // The buddy tab of a completed login.
    Sent([&] {
        // The login is stepped through by hand inside Sent(), so the lines it causes are consumed
        // here and not counted with the refresh below.
        window->StartLogin();
        UserInfo->LoginState = 1;
        window->Tm_LoginSuccessTimer();
    });
    ASSERT_NE(window->BuddyModel(), nullptr);
    ShowBuddyTab(*window);
    // With G2 open and G1 collapsed, park and choi are shown and lee is not, so lee must be
    // missing from the request.
    UserInfo->GroupList().FindGroup("G2", 1)->SetExpanded(1);
    UserInfo->GroupList().FindGroup("G1", 1)->SetExpanded(0);
    const QByteArrayList sent = Sent([&] {
        window->imgUserStatusRefreshClick();
        window->imgUserStatusRefreshClick();
        // Waits for the queue to empty before Sent() adds its marker; otherwise the marker could
        // overtake the request and the case would look silent.
        ASSERT_TRUE(spinUntil([&] { return window->RequestBSN()->Count() == 0; }, 2000));
    });
    EXPECT_TRUE(sent.contains("BSN park,choi 1 1\r\n") || sent.contains("BSN choi,park 1 1\r\n"))
        << sent.join('|').toStdString() << " a collapsed group adds nobody";
    // Two clicks in a row still make one request line.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const QByteArray &b) { return b.startsWith("BSN "); }), 1)
        << sent.join('|').toStdString();
    EXPECT_TRUE(window->StatusRefreshTime().isValid());

    window->Logout(false);
    window->imgUserStatusRefreshClick();
    EXPECT_EQ(window->RequestBSN()->Count(), 0) << "nothing is asked once logged out";
}

} // namespace

#include "SessionRequestLinesTest.moc"
#include "fakes/LoopbackAddress.h"
