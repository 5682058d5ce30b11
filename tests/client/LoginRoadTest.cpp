// A whole login against the test service on a loopback address of its own: the login form, the
// service INI, the dispatch and session servers, the history database, the signed-in main
// window, the message servers it may log in to, the logout, the failures on the way and the
// re-login after the server dropped the session. The login form and the
// signed-in window are saved as pictures when asked (Screenshot.h).
#include "LoginRoadFixture.h"
#include "client/BuddyTreeModel.h"
#include "client/LoginConnect.h"
#include "core/AppInfo.h"
#include "core/MButtonImage.h"
#include "core/RegInfo.h"
#include "core/UserInfo.h"
#include "fakes/LoopbackAddress.h"
#include "history/DmHistory.h"
#include "protocol/BasPacket.h"
#include "protocol/CSocket.h"
#include "protocol/MSList.h"
#include "testserver/LoginService.h"
#include "testserver/MessageServer.h"
#include "testserver/UserDirectory.h"
#include "testserver/WebServer.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>

namespace {

using LoginRoad = LoginRoadFixture;

// Follows one user through the whole way, from the typed login to the logout, and looks at both
// ends: what the window shows and what the service received. The second half depends on the first,
// because the logout checks only mean something once the history, the buddy model and a pooled
// connection exist.
TEST_F(LoginRoad, ADemoUserSignsInFromTheFormAndLogsOutAgain)
{
    Create();
    SaveScreenshot(*window->LoginForm(), QStringLiteral("login-form.png"));
    TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
    // In these tests LoginState is 0 when signed out, 1 while a sign-in or the wait for a new one
    // is under way, and 2 when signed in.
    EXPECT_EQ(UserInfo->LoginState, 1);
    EXPECT_FALSE(Edit("Edt_ID")->isVisible()) << "the waiting panel replaces the edits";

    // The sign-in needs the event loop for its network steps, so the test spins until the state is
    // reached. The notices and logs are read only when that fails.
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }))
        << notices.join('\n').toStdString() << ReadLog("EVENT").right(3000).toStdString()
        << ReadLog("ERROR").right(2000).toStdString();
    EXPECT_GE(web->ServiceIniRequests(), 1);
    EXPECT_TRUE(service->LoggedIn().contains(QStringLiteral("kim")));
    // The login carries the SHA-256 hex of the password; the password itself goes nowhere.
    const QByteArray passwordForm = "b713498e43697b6da2a37a30626b0f2f35aa2675d205eb8b91016fe36f21f992";
    // What both servers received is put into one list, so the search for the plain password below
    // covers the dispatch and the session server alike.
    const QByteArrayList sent = service->DsBodies() + service->SsBodies();
    const auto login = std::find_if(sent.begin(), sent.end(), [](const QByteArray &b) { return b.startsWith("LGN "); });
    ASSERT_NE(login, sent.end());
    // The blank after the hash matters: it shows that the field ends there and that nothing is
    // joined to it.
    EXPECT_TRUE(login->startsWith("LGN kim " + passwordForm + ' ')) << login->constData();
    EXPECT_EQ(UserInfo->EncPassword, QString::fromLatin1(passwordForm));
    for (const QByteArray &body : sent)
        EXPECT_FALSE(body.contains("orlin1234")) << body.constData();
    EXPECT_FALSE(ReadLog(QString()).contains(QStringLiteral("orlin1234"))) << "in no log";
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->LoginForm()->isVisible());
    EXPECT_FALSE(window->Tm_LoginLimit()->isActive());
    ASSERT_TRUE(History()->IsOpen());
    // The file is named after the user id in capitals, not after the sign-in name: ORG1.kim
    // becomes ORG1.KIM.db.
    const QString dbFile =
        DataRoot(AppInfo) + QStringLiteral("history/") + UserInfo->UserID.toUpper() + QStringLiteral(".db");
    EXPECT_TRUE(QFileInfo::exists(dbFile)) << dbFile.toStdString();
    EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();
    ASSERT_NE(window->BuddyModel(), nullptr);
    EXPECT_GT(window->BuddyModel()->rowCount(), 0) << "the buddy groups of the login answer are shown";
    SaveScreenshot(*window, QStringLiteral("signed-in.png"));

    // Message servers: those of the service INI only, one pooled connection per server.
    TCSocket *ms = window->GetMSConnection(QStringLiteral(" ") + address, "MSG hello\r\n");
    ASSERT_NE(ms, nullptr);
    // Becomes null when the socket is deleted, so the test can watch for that after the logout
    // without touching a dangling pointer.
    QPointer<TCSocket> msGone = ms;
    // The first request had a blank before the address and this one has none. Getting the same
    // socket back shows that the address is trimmed before the pool is searched.
    EXPECT_EQ(window->GetMSConnection(address, QByteArray()), ms);
    EXPECT_EQ(window->GetMSConnection(orlin::test::Loopback(99), QByteArray()), nullptr);
    EXPECT_EQ(window->GetMSConnection(QString(), QByteArray()), nullptr);

    // The state, the history, the pool and the models must be right as soon as this returns. The
    // socket's deletion and the closing of the session at the service may come later, so those two
    // are waited for.
    window->Logout(true);
    EXPECT_EQ(UserInfo->LoginState, 0);
    EXPECT_FALSE(History()->IsOpen());
    EXPECT_EQ(window->MSList()->Count(), 0);
    EXPECT_EQ(window->BuddyModel(), nullptr);
    EXPECT_TRUE(spinUntil([&] { return msGone.isNull(); })) << "the pooled connection is freed";
    EXPECT_FALSE(window->MSList()->IsTrusted(address, TLoginConnect::MSPort));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->LoginForm()->isVisible());
    // The id stays in the edit after a logout, ready for the next sign-in.
    EXPECT_EQ(Edit("Edt_ID")->text(), "kim");
    EXPECT_TRUE(spinUntil([&] { return service->OpenSessions() == 0; }));
}

TEST_F(LoginRoad, AMessageServerTheSessionServerNamesIsConnectedOneAPeerNamesIsNot)
{
    // Two different addresses, so that trust given to one cannot be mistaken for trust in the
    // other.
    const QString named = orlin::test::Loopback(210), peerNamed = orlin::test::Loopback(211);
    testserver::MessageServer messages(directory, {named, testserver::MessageServer::DefaultPort, Identification});
    ASSERT_TRUE(messages.Listen()) << messages.Error().toStdString();
    Create();
    TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }));

    // Another user names a server inside envelopes; then the session server names one itself.
    const auto fromLee = [](const QByteArray &line) {
        // The line is framed as a packet of its own and then put into an envelope from lee to kim,
        // so the window sees it as coming from another user and not from the session server.
        return TIcpPacketSend(DemoIds("lee"), DemoIds("kim"), TBasPacketSend(line, 0).Frame, 0).Frame;
    };
    const QByteArray other = peerNamed.toLatin1();
    // Three kinds of line that carry a server address are tried, since none of them may make the
    // server known when it comes from a peer.
    service->PushRaw(DemoIds(QStringLiteral("kim")), fromLee("RMS 10 0  " + other + "\r\n"));
    service->PushRaw(DemoIds(QStringLiteral("kim")), fromLee("NMS " + other + " KEY1\r\n"));
    service->PushRaw(DemoIds(QStringLiteral("kim")), fromLee(DemoIds("MSI 1 lee kim 2  S1 ") + other + "\r\n"));
    // A server is already listening there, so the refusal comes from the missing trust and not
    // from a failed connection.
    EXPECT_EQ(window->GetMSConnection(named, QByteArray()), nullptr) << "not yet named";
    // Sent last and over the same session as the envelopes. Once its effect is seen, the envelopes
    // before it have been read, which gives the refusal below its meaning. Pushing it earlier
    // would make that check pass too soon.
    service->Push(DemoIds(QStringLiteral("kim")), "RMS 10 0  " + named.toLatin1() + "\r\n");
    ASSERT_TRUE(spinUntil([&] { return window->MSList()->IsTrusted(named, TLoginConnect::MSPort); }));
    // The envelopes were read before the answer: their server stays refused.
    EXPECT_EQ(window->GetMSConnection(peerNamed, QByteArray()), nullptr);
    EXPECT_FALSE(window->MSList()->IsTrusted(peerNamed, TLoginConnect::MSPort));
    // Shows that the envelope did arrive and was dropped. Without this the refusal could also mean
    // that it never got there.
    EXPECT_TRUE(
        ReadLog(QStringLiteral("EVENT")).contains(DemoIds(QStringLiteral("PerformICP - dropped RMS from lee"))));

    // The named server is logged in to with the password form of the login answer.
    QPointer<TCSocket> ms = window->GetMSConnection(named, QByteArray());
    ASSERT_NE(ms, nullptr);
    // The socket is handed out before its login is done, so the server's side has to be waited for
    // before its lines are read.
    ASSERT_TRUE(spinUntil([&] { return messages.LoggedIn().contains(QStringLiteral("kim")); }));
    const QByteArrayList lines = messages.ReceivedLines();
    const auto con = std::find_if(lines.begin(), lines.end(), [](const QByteArray &l) { return l.startsWith("CON "); });
    ASSERT_NE(con, lines.end());
    // The fields are the sign-in name, the full user id and the SHA-256 form of the password, in
    // this order.
    EXPECT_TRUE(con->startsWith("CON kim ORG1.kim b713498e43697b6da2a37a30626b0f2f35aa2675d205eb8b91016fe36f21f992 "));

    // The trust ends with the login.
    window->Logout(true);
    EXPECT_FALSE(window->MSList()->IsTrusted(named, TLoginConnect::MSPort));
    EXPECT_TRUE(spinUntil([&] { return ms.isNull(); })) << "the pooled connection is freed";
}

TEST_F(LoginRoad, FailuresOnTheRoadEndAtTheFormWithTheirText)
{
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
        // An empty text means that some notice must appear but its wording is not compared.
        QString id, password, text;
    };
    // The cases share one window and run in this order. The second expects another text than the
    // first, so the four failures ordered from the web server must all be used up by the first
    // sign-in.
    const std::vector<Case> cases = {
        {"the service INI fails four times", [&] { web->FailServiceIni(4); }, "kim", "orlin1234",
         TServiceIniDownload::DownloadFailedText},
        {"no [Update] value",
         [&] {
             // Takes one line out of the default file and leaves the rest alone, so the failure
             // can only come from the missing value.
             QByteArray ini = testserver::WebServer::DefaultServiceIni(address);
             ini.replace("MustCount=1\r\n", "");
             web->SetServiceIni(ini);
         },
         "kim", "orlin1234", TServiceIniDownload::InvalidUpdateText},
        {"wrong password", [] {}, "kim", "wrong-password", QString()},
        {"refused user", [] {}, "blocked", "orlin1234", QString()},
    };
    // Made once for all cases, so each later case also shows that the form can be used again after
    // the failure before it.
    Create();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes what an earlier case did to the file. It has to come before arrange, which may
        // put in a file of its own.
        web->SetServiceIni(testserver::WebServer::DefaultServiceIni(address));
        // The wait below ends at the first notice, so one left from the previous case would end it
        // too early or be compared in place of the new one.
        notices.clear();
        c.arrange();
        TypeLogin(c.id, c.password);
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 0 && !notices.isEmpty(); }));
        if (!c.text.isEmpty())
            EXPECT_EQ(notices.value(0), c.text);
        EXPECT_FALSE(window->Tm_LoginLimit()->isActive()) << "ended by its failure, not by the time limit";
        EXPECT_TRUE(window->LoginForm()->isVisible());
        EXPECT_FALSE(History()->IsOpen());
        EXPECT_FALSE(window->ApplicationEnding()) << "the program keeps running";
    }
}

TEST_F(LoginRoad, ThreeSilentDispatchServersAreEachTriedTwiceThenTheText)
{
    // Three addresses where nothing listens on the dispatch port.
    QByteArray ini = testserver::WebServer::DefaultServiceIni(address);
    // The section runs from its heading to the next opening bracket, or to the end of the file
    // when it is the last one. That stretch is replaced as a whole, so no server of the default
    // list remains.
    const int at = ini.indexOf("[DSList]");
    ASSERT_GE(at, 0) << ini.toStdString();
    const int end = ini.indexOf('[', at + 1);
    ini.replace(at, (end < 0 ? ini.size() : end) - at,
                "[DSList]\r\nCount=3\r\nDS_0=127.0.0.51\r\nDS_1=127.0.0.52\r\nDS_2=127.0.0.53\r\n");
    web->SetServiceIni(ini);
    Create();
    TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
    // The same socket serves all the tries and only its address changes, so the pointer can be
    // kept and asked again after each failure.
    TCSocket *ds = window->Socket_DS();
    // The first try must be under way before failures are reported by hand, or they would be
    // counted against a login that has not come this far.
    ASSERT_TRUE(spinUntil([&] { return ds->TryCount == 1; }));
    // Each try gives up after the connection's own attempts; the test reports them at once.
    QStringList tried{ds->Address()};
    // The first address is already in the list, and five failures add one each, which makes six.
    // The sixth failure, after the loop, has no server left to go to and brings the text.
    for (int failure = 1; failure < 6; ++failure) {
        window->OnDSConnectFail(ds);
        tried << ds->Address();
    }
    EXPECT_TRUE(notices.isEmpty());
    window->OnDSConnectFail(ds);
    EXPECT_EQ(notices.value(0), TLoginConnect::DSFailedText);
    EXPECT_EQ(UserInfo->LoginState, 0);
    // The test service is still running at its own address, so an empty list shows that the login
    // kept to the three servers of the file.
    EXPECT_TRUE(service->DsBodies().isEmpty());
    for (int i = 0; i < 6; i += 2)
        EXPECT_EQ(tried[i], tried[i + 1]) << "each server twice in a row";
    // Places 0, 2 and 4 hold the first try of each pair. They are sorted because the order of the
    // servers is random.
    QStringList servers{tried[0], tried[2], tried[4]};
    servers.sort();
    EXPECT_EQ(servers, QStringList({"127.0.0.51", "127.0.0.52", "127.0.0.53"}));
}

TEST_F(LoginRoad, ADroppedSessionCountsDownAndSignsInAgain)
{
    Create();
    TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }));
    // Set while still signed in, because the countdown begins as soon as the drop is noticed. With
    // an hour between its own ticks the timer cannot add one to those called here.
    window->ReLogin()->Tm_ReLogin()->setInterval(3600000); // the test is the clock

    service.reset(); // the server goes away
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 1; }));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->LoginForm()->isVisible());
    // The first of 31 ticks and the one that shows 29. The 29 ticks further down lead to 0, and a
    // last one starts the sign-in.
    window->ReLogin()->Tm_ReLoginTimer();
    auto *status = window->LoginForm()->findChild<QLabel *>(QStringLiteral("Lbl_Loging"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QString::fromUtf8("29 초 후 다시 로그인합니다."));

    // The new service gets the same address and identification text, so the messenger finds it
    // where the old one was.
    testserver::LoginService::Options options;
    options.Address = address;
    options.IdentificationText = Identification;
    service = std::make_unique<testserver::LoginService>(directory, options);
    ASSERT_TRUE(service->Listen());
    for (int tick = 0; tick < 29; ++tick)
        window->ReLogin()->Tm_ReLoginTimer();
    EXPECT_EQ(status->text(), QString::fromUtf8("0 초 후 다시 로그인합니다."));
    // The new service starts with an empty list of its own, so this and the check for kim below
    // speak of the second sign-in alone.
    EXPECT_TRUE(service->LoggedIn().isEmpty()) << "the login starts one tick later";
    window->ReLogin()->Tm_ReLoginTimer();
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }));
    EXPECT_TRUE(service->LoggedIn().contains(QStringLiteral("kim")));
    EXPECT_TRUE(History()->IsOpen());
}

TEST_F(LoginRoad, TheStoredUserMenuShowsAtEverySignIn)
{
    Create();
    auto *panel = window->findChild<QWidget *>(QStringLiteral("Pnl_Main_Left"));
    ASSERT_NE(panel, nullptr);
    // The menu numbers of the panel's buttons, top to bottom.
    const auto shown = [&] {
        // The children come in the order they were added, not as they stand on the panel, so they
        // are sorted by height. Visibility is judged relative to the panel: when the window is
        // hidden after the logout, a plain visibility test would find no button and prove nothing.
        QList<TMButtonImage *> buttons = panel->findChildren<TMButtonImage *>();
        std::sort(buttons.begin(), buttons.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
        QList<int> numbers;
        for (TMButtonImage *button : buttons)
            if (button->isVisibleTo(panel))
                numbers << button->Tag();
        return numbers;
    };
    TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(shown(), (QList<int>{0, 1, 2, 3, 4, 5, 6})) << "the menu a user starts with";

    // Another menu chosen in the options is the one the next sign-in shows.
    UserInfo->UserMenuSettingValue = QStringLiteral("3,0");
    window->ApplyViewOptions();
    window->Logout(true);
    EXPECT_TRUE(shown().isEmpty()) << "no services without a session";
    TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }));
    EXPECT_TRUE(panel->isVisible());
    // The setting gives the order as well as the choice: with 3,0 the button numbered 3 stands
    // above the one numbered 0, and the other five are gone.
    EXPECT_EQ(shown(), (QList<int>{3, 0}));
}

// Whatever starts a sign-in, the service hears the person online: the automatic one at the start
// of a messenger that keeps the id and password, and one typed into the form.
TEST_F(LoginRoad, ASignInAnnouncesThePersonOnlineWhateverStartsIt)
{
    {
        TUserInfo saved{QFont(), QString()};
        saved.LoginID = QStringLiteral("kim");
        saved.Password = QStringLiteral("orlin1234");
        saved.SaveIdPw3 = true;
        saved.AutoLogin3 = true;
        // Written before the window exists, since the automatic sign-in depends on settings that
        // are read when the messenger starts. The record itself is only needed for the writing and
        // ends with the block.
        TRegInfo::SetCommonRegInfo(TRegInfoContext{saved, nullptr, &secrets, nullptr, 1}, false);
    }
    Create();
    // Nothing has been typed, so reaching this state is the work of the stored id and password
    // alone.
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }, 10000)) << ReadLog("ERROR").toStdString();
    window->Logout(true);
    TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }, 10000)) << ReadLog("ERROR").toStdString();
    // Two entries, one for each sign-in in the order they happened, both with the online code. The
    // logout in between adds none.
    EXPECT_EQ(AnnouncedPresences(), (QByteArrayList{"ONL", "ONL"}));
}

TEST_F(LoginRoad, ALateCompletionAfterACancelDoesNothing)
{
    Create();
    TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
    window->Logout(true); // cancel on the waiting panel
    // Called directly to play the final answer of the session server coming in after the cancel.
    window->ReceiveLOK();
    // Lets the event loop run for a moment, so that a step left waiting by the cancelled login
    // would show itself before the state is checked.
    QTest::qWait(200);
    EXPECT_EQ(UserInfo->LoginState, 0);
    EXPECT_FALSE(window->Tm_LoginSuccess()->isActive());
}

} // namespace
