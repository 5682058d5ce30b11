// The viewer's desktop control module against hosts played by portal clients in this process,
// through the test gateway.
#include "DesktopTestSupport.h"
#include "remote/Lib/PortalTestSupport.h"
#include "remote/Modules/rmtScrUtils.h"
#include "fakes/LoopbackAddress.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

// Each test its own gateway address, so that tests run side by side.
QString GatewayAddress()
{
    // The place in this list chooses the address: the first test passes 2 to Loopback, the third
    // 4. A test that is not listed gets -1 + 2 = 1 and would share that address with any other
    // unlisted one, so add new tests here.
    static const QStringList tests = {
        QStringLiteral("AHostOpensTheDesktopAndItsScreenReachesTheWindow"),
        QStringLiteral("OnlyTheAskedHostIsAdmittedAndOnlyAskedClipboardsApply"),
        QStringLiteral("EachWindowReadsItsOwnHostsParameters"),
    };
    // GoogleTest has a current test only while one runs, so this function must not be called from
    // static initialisation. The fixture's members are built during the test and may use it.
    const char *name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return orlin::test::Loopback(tests.indexOf(QString::fromLatin1(name)) + 2);
}

// Gives the byte form of a clipboard set without touching the real clipboard, which the viewer in
// the same process is using.
QByteArray TextSet(const QString &text)
{
    QMimeData mime;
    mime.setText(text);
    return rmtScrUtils::ClipboardSetFromMime(mime);
}

// A host that does what the test asks of it, and answers "gcbrd" with its own clipboard set.
class ScriptedHost : public TRmtPModule
{
public:
    explicit ScriptedHost(const QString &name)
        : user(GatewayAddress(), name, true, false)
    {
        // The base class is built before the member user, so the client can be attached only here
        // in the body.
        SetClient(&user.client);
    }

    void HandleDataReceived(QObject *sender, const QString &from, TRmtFunctionInfo *call) override
    {
        // Other calls get no answer; the tests read them from the log of the user. An empty
        // ClipboardSet is still sent, as an empty "s".
        if (call->FunctionName == QStringLiteral("gcbrd")) {
            auto answer = std::make_unique<TRmtFunctionInfo>(QStringLiteral("cbrd"));
            answer->SetString(QStringLiteral("s"), ClipboardSet);
            Client()->SendToUser(sender, from, std::move(answer));
        }
    }

    // The groups belong to the host, so its own client adds and removes the viewer. To the viewer,
    // joining "idesk" is the admission.
    void Join(const QString &viewer, const QString &group) { user.client.AddUserToGroup(nullptr, viewer, group); }
    void Leave(const QString &viewer, const QString &group) { user.client.RemoveUserFromGroup(nullptr, viewer, group); }
    // Both group changes in one queue, in the order given.
    void Move(const QString &viewer, bool deskFirst)
    {
        // The batch keeps the two changes together, and their order decides the outcome. With
        // "desk" first the viewer is in at least one group all the time; the other way round it is
        // in none for a moment, and its desktop closes.
        user.client.BeginSendBatch();
        if (deskFirst) {
            Join(viewer, QStringLiteral("desk"));
            Leave(viewer, QStringLiteral("idesk"));
        } else {
            Leave(viewer, QStringLiteral("idesk"));
            Join(viewer, QStringLiteral("desk"));
        }
        user.client.EndSendBatch(nullptr);
    }
    // "desk" with byte-string fields, "cbrd", "hostparams" or anything else.
    void Send(const QString &viewer, const QString &function, const QList<std::pair<QString, QByteArray>> &fields)
    {
        // Sets byte-string fields only. Calls with integers, booleans or text have to be built by
        // the test and sent through SendCall.
        auto call = std::make_unique<TRmtFunctionInfo>(function);
        for (const auto &[name, value] : fields)
            call->SetString(name, value);
        user.client.SendToUser(nullptr, viewer, std::move(call));
    }
    void SendCall(const QString &viewer, std::unique_ptr<TRmtFunctionInfo> call)
    {
        user.client.SendToUser(nullptr, viewer, std::move(call));
    }

    PortalUser user;
    // Read anew at each "gcbrd", so a test may change it between two requests.
    QByteArray ClipboardSet;
};

class DesktopGatewayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The gateway has to listen and the accounts have to exist before the first log-in. If
        // this fails, GoogleTest skips the test body.
        ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
        // A test can log in only users listed here, so a new host needs its name added.
        for (const char *name : {"viewer", "host", "host2", "intruder"})
            portal.AddUser(QString::fromLatin1(name), QStringLiteral("pw-") + QString::fromLatin1(name));
        viewer.client.AutoSyncEvents = true;
        control.SetClient(&viewer.client);
        // Like the main window: a window with its link for every host that opens.
        control.OnNewUI = [this](TRmtPDesktopControl *module, const QString &user) {
            // Keeps the name of each request for a new link. A host that closes and opens again
            // must not add a second entry, as its first link is used again.
            newUIs << user;
            links.push_back(std::make_unique<RecordingDesktopUI>(user));
            links.back()->SetModule(module);
        };
        LogIn(viewer);
    }

    // The clipboard belongs to the whole process, so text left here would be seen by the next
    // test.
    void TearDown() override { QGuiApplication::clipboard()->clear(); }

    // SetActive only starts the log-in; the "Start" entry shows that it is complete. An ASSERT in
    // a helper leaves just the helper, so the calling test goes on after a failed log-in and fails
    // at its next wait.
    static void LogIn(PortalUser &user)
    {
        user.client.SetActive(true);
        ASSERT_TRUE(user.log.WaitFor(QStringLiteral("Start"), 8000)) << user.client.GetLoginUserName().toStdString();
    }

    // Null until the host has opened its desktop once. The link stays in the list after a close,
    // so a later opening finds it again.
    RecordingDesktopUI *Link(const QString &user)
    {
        for (const auto &link : links) {
            if (link->UserName() == user)
                return link.get();
        }
        return nullptr;
    }

    bool WaitForLink(const QString &user, const QString &entry)
    {
        // qWaitFor keeps the event loop running, which the clients in this process need. Link is
        // looked up on each pass because it may not exist yet. An entry logged earlier satisfies
        // the wait at once, so repeated entries have to be counted instead.
        return QTest::qWaitFor([&] { return Link(user) && Link(user)->Log().contains(entry); }, 8000);
    }

    // The order of these members matters. The address is needed to build the gateway and the
    // viewer, and destruction runs backwards: the links go before the module they point to, the
    // module before its client, and the gateway after both.
    const QString Address = GatewayAddress();
    testserver::RemoteGateway gateway{{Address, testserver::RemoteGateway::DefaultPort, PortalCipher()}};
    testserver::RemoteGatewayPortal portal{gateway};
    PortalUser viewer{Address, QStringLiteral("viewer"), true, false};
    TRmtPDesktopControl control;
    QStringList newUIs;
    std::vector<std::unique_ptr<RecordingDesktopUI>> links;
    const QString v = QStringLiteral("viewer");
    const QString h = QStringLiteral("host");
};

} // namespace

TEST_F(DesktopGatewayTest, AHostOpensTheDesktopAndItsScreenReachesTheWindow)
{
    ScriptedHost host(h);
    LogIn(host.user);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // All handlers write to one list, so the comparison at the end also checks the order between
    // them, such as "joined" before "open" and "close" before "left".
    QStringList events;
    control.On_DesktopOpen = [&](TRmtPDesktopControl *, const QString &user) {
        events << "open " + user;
    };
    control.On_DesktopClose = [&](TRmtPDesktopControl *, const QString &user) {
        events << "close " + user;
    };
    control.On_DesktopData = [&](TRmtPDesktopControl *, const QString &user, const QByteArray &scr,
                                 const QByteArray &crs) {
        events << QStringLiteral("data %1 %2|%3").arg(user, scr, crs);
    };
    control.OnUserJoined = [&](TRmtPModule *, const QString &user) {
        events << "joined " + user;
    };
    control.OnUserLeft = [&](TRmtPModule *, const QString &user) {
        events << "left " + user;
    };

    control.Open(h);
    ASSERT_TRUE(host.user.log.WaitFor(QStringLiteral("data viewer FC=desk;RE=0;"), 8000));
    EXPECT_EQ(rmtScrUtils::ReadClipboardSet(), "DS=0;ROWS=0;") << "Open empties the viewer's clipboard";

    // Screen data before the host admitted the viewer is dropped.
    host.Send(v, QStringLiteral("desk"), {{"init", "early"}});
    // The "early" call went out before this admission. That it was dropped is proved further down,
    // where the whole log is compared and holds no such entry.
    host.Join(v, QStringLiteral("idesk"));
    ASSERT_TRUE(WaitForLink(h, QStringLiteral("Open")));
    EXPECT_EQ(newUIs, QStringList({h}));
    EXPECT_TRUE(control.IsDesktopActive(h));

    host.Send(v, QStringLiteral("desk"), {{"init", "I1"}, {"cur", "C1"}});
    ASSERT_TRUE(WaitForLink(h, QStringLiteral("Data I1|C1")));
    // A call without a screen field gives an empty first part, hence "Data |C2".
    host.Send(v, QStringLiteral("desk"), {{"cur", "C2"}});
    ASSERT_TRUE(WaitForLink(h, QStringLiteral("Data |C2")));

    // The host's move to its update group, "desk" first, keeps the window open.
    host.Move(v, true);
    // Data sent after the move still arrives. "next" lands in the same first part of the entry as
    // "init" did.
    host.Send(v, QStringLiteral("desk"), {{"next", "N1"}});
    ASSERT_TRUE(WaitForLink(h, QStringLiteral("Data N1|")));
    EXPECT_EQ(Link(h)->Log(), QStringList({"Open", "Data I1|C1", "Data |C2", "Data N1|"}));

    // The viewer left "idesk" during the move, so "desk" is its last group and leaving it closes
    // the desktop.
    host.Leave(v, QStringLiteral("desk"));
    ASSERT_TRUE(WaitForLink(h, QStringLiteral("Close")));
    EXPECT_FALSE(control.IsDesktopActive(h));

    // Admitted again, a move in the opposite order closes the desktop.
    host.Join(v, QStringLiteral("idesk"));
    // The log still holds the first "Open", so waiting for the entry itself would succeed at once;
    // the count has to reach 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Link(h)->Log().count(QStringLiteral("Open")) == 2; }, 8000));
    // Leaving "idesk" comes first here and closes the desktop. The join to "desk" that follows
    // does not open it again: the event list below ends with "close host" and "left host".
    host.Move(v, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Link(h)->Log().count(QStringLiteral("Close")) == 2; }, 8000));
    EXPECT_EQ(newUIs, QStringList({h})) << "the window's link is reused";
    // "left host" is the last event expected, so once it has come twice the list is complete and
    // can be compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.count(QStringLiteral("left host")) == 2; }, 8000));
    EXPECT_EQ(events, QStringList({"joined host", "open host", "data host I1|C1", "data host |C2", "data host N1|",
                                   "close host", "left host", "joined host", "open host", "close host", "left host"}));

    // The viewer's log-out reaches the window.
    viewer.client.SetActive(false);
    EXPECT_TRUE(WaitForLink(h, QStringLiteral("LogOut")));
}

TEST_F(DesktopGatewayTest, OnlyTheAskedHostIsAdmittedAndOnlyAskedClipboardsApply)
{
    ScriptedHost host(h);
    ScriptedHost intruder(QStringLiteral("intruder"));
    LogIn(host.user);
    LogIn(intruder.user);
    QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
    // A handler that lets everyone in is not asked about users the viewer never asked for.
    QStringList asked;
    control.OnQueryAccess = [&](TRmtPModule *, const QString &user, bool &allow) {
        asked << user;
        allow = true;
    };

    // A user the viewer never asked is left at once; nothing it sends counts.
    intruder.Join(v, QStringLiteral("idesk"));
    // The intruder never takes the viewer out of its group in this test, so this entry comes from
    // the viewer's own leaving.
    ASSERT_TRUE(intruder.user.log.WaitFor(QStringLiteral("UserLeftMyGroup idesk viewer"), 8000));
    intruder.Send(v, QStringLiteral("cbrd"), {{"s", TextSet(QStringLiteral("intruded"))}});

    control.Open(h);
    ASSERT_TRUE(host.user.log.WaitFor(QStringLiteral("data viewer FC=desk;RE=0;"), 8000));
    host.Join(v, QStringLiteral("idesk"));
    ASSERT_TRUE(WaitForLink(h, QStringLiteral("Open")));
    EXPECT_EQ(newUIs, QStringList({h}));
    EXPECT_TRUE(portal.Members(QStringLiteral("intruder"), QStringLiteral("idesk")).isEmpty());
    EXPECT_FALSE(control.IsDesktopActive(QStringLiteral("intruder")));
    // The handler was asked about the host alone, so the intruder was turned away before the
    // question and not by its answer.
    EXPECT_EQ(asked, QStringList({h}));

    // A clipboard the viewer did not ask for is dropped.
    QGuiApplication::clipboard()->setText(QStringLiteral("typed here"));
    host.Send(v, QStringLiteral("cbrd"), {{"s", TextSet(QStringLiteral("pushed"))}});
    // A dropped call leaves nothing to wait for. This screen call is sent after it as a marker:
    // when its data shows up, the clipboard call has had its turn. The short wait then leaves time
    // for a late change of the clipboard.
    host.Send(v, QStringLiteral("desk"), {{"next", "sync1"}});
    ASSERT_TRUE(WaitForLink(h, QStringLiteral("Data sync1|")));
    QTest::qWait(50);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("typed here"));

    // The answer to the viewer's own request applies, once.
    host.ClipboardSet = TextSet(QStringLiteral("host's text"));
    // Sends "gcbrd", which ScriptedHost answers with the set stored just above.
    control.Get_Clipboard(h);
    ASSERT_TRUE(
        QTest::qWaitFor([] { return QGuiApplication::clipboard()->text() == QStringLiteral("host's text"); }, 8000));
    // The first answer used up the request, so this second set counts as not asked for and the
    // text stays as it was.
    host.Send(v, QStringLiteral("cbrd"), {{"s", TextSet(QStringLiteral("again"))}});
    host.Send(v, QStringLiteral("desk"), {{"next", "sync2"}});
    ASSERT_TRUE(WaitForLink(h, QStringLiteral("Data sync2|")));
    QTest::qWait(50);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("host's text"));

    // An empty answer empties it.
    host.ClipboardSet.clear();
    // The request is needed again, as the earlier one is spent. The answer then carries an empty
    // "s".
    control.Get_Clipboard(h);
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::clipboard()->text().isEmpty(); }, 8000));

    // The viewer's own clipboard goes to the host once while unchanged.
    QGuiApplication::clipboard()->setText(QStringLiteral("to the host"));
    control.Send_Clipboard(h);
    // The text has not changed since the call before, so this one must send nothing.
    control.Send_Clipboard(h);
    // The mouse call goes out last and serves as the marker: once the host has logged it, both
    // clipboard calls have been dealt with and their entries can be counted.
    control.Send_MouseMove(h, 1, 2, Qt::NoModifier);
    ASSERT_TRUE(host.user.log.WaitFor(QStringLiteral("data viewer FC=mouse;"), 8000));
    EXPECT_EQ(host.user.log.Entries().filter(QStringLiteral("FC=cbrd;")).size(), 1);
}

TEST_F(DesktopGatewayTest, EachWindowReadsItsOwnHostsParameters)
{
    ScriptedHost first(h);
    ScriptedHost second(QStringLiteral("host2"));
    LogIn(first.user);
    LogIn(second.user);
    // Both hosts are admitted to the same control module, which therefore has two windows open
    // when the parameters arrive.
    for (ScriptedHost *host : {&first, &second}) {
        control.Open(host->user.client.GetLoginUserName());
        ASSERT_TRUE(host->user.log.WaitFor(QStringLiteral("data viewer FC=desk;RE=0;"), 8000));
        host->Join(v, QStringLiteral("idesk"));
    }
    ASSERT_TRUE(WaitForLink(h, QStringLiteral("Open")));
    ASSERT_TRUE(WaitForLink(QStringLiteral("host2"), QStringLiteral("Open")));

    // The parameters are typed fields, which Send cannot set, so the call is built here. The names
    // sent differ from the members read: "scr2delay" becomes RefineDelay and "monitors" becomes
    // AllMonitors.
    auto params = std::make_unique<TRmtFunctionInfo>(QStringLiteral("hostparams"));
    params->SetInteger(QStringLiteral("color"), 3);
    params->SetInteger(QStringLiteral("colorpercent"), 40);
    params->SetInteger(QStringLiteral("scr2delay"), -1);
    params->SetText(QStringLiteral("EncoderClassName"), QStringLiteral("TRmtGDIScreenEncoder"));
    params->SetBoolean(QStringLiteral("monitors"), true);
    params->SetInteger(QStringLiteral("Win32MajorVersion"), 10);
    params->SetText(QStringLiteral("frame"), QStringLiteral("7")); // not an integer: read as 0
    first.SendCall(v, std::move(params));
    // The second host leaves most fields out. That shows both that its window does not pick up the
    // first host's values and that a missing field reads as false or empty.
    auto others = std::make_unique<TRmtFunctionInfo>(QStringLiteral("hostparams"));
    others->SetInteger(QStringLiteral("color"), 9);
    others->SetInteger(QStringLiteral("Win32MajorVersion"), 5);
    second.SendCall(v, std::move(others));

    // The version number differs between the hosts, 10 and 5, so each wait ends only when the
    // right host's call has reached the right window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Link(h)->HostParams().Win32MajorVersion == 10; }, 8000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Link(QStringLiteral("host2"))->HostParams().Win32MajorVersion == 5; }, 8000));
    const TRmtPDesktopHostParams mine = Link(h)->HostParams();
    EXPECT_EQ(mine.ColorLimit, 3);
    EXPECT_EQ(mine.ColorReducePercent, 40);
    // A negative number must come through as it was sent.
    EXPECT_EQ(mine.RefineDelay, -1);
    EXPECT_EQ(mine.EncoderClassName, QStringLiteral("TRmtGDIScreenEncoder"));
    EXPECT_TRUE(mine.AllMonitors);
    EXPECT_EQ(mine.FrameRate, 0);
    const TRmtPDesktopHostParams theirs = Link(QStringLiteral("host2"))->HostParams();
    EXPECT_EQ(theirs.ColorLimit, 9);
    EXPECT_FALSE(theirs.AllMonitors);
    EXPECT_TRUE(theirs.EncoderClassName.isEmpty());
}
