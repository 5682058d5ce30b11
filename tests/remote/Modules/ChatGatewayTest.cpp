// Chat rooms through the test gateway: a host with two guests, line assembly, the relay, the
// chat log and what a member may not claim.
#include "FileTransferTestSupport.h"
#include "remote/Lib/PortalTestSupport.h"
#include "remote/Modules/RmtPChat.h"
#include "testserver/RemoteTestHost.h"
#include "fakes/LoopbackAddress.h"

#include <gtest/gtest.h>

namespace {

// Runs a chat room end to end over a loopback address: a gateway, the host hana and the guests
// vera and chul, each with its own client, chat module and chat window. LogChatEvents turns the
// modules' callbacks into text lines in an EventLines list, and WaitLine polls that list while Qt
// events are processed. The test therefore reads as a send at one end followed by a wait at
// another. The gateway has to listen and know its users before anyone logs in, and the host logs
// in before the guests open its room. Later steps build on the members and lines left by earlier
// ones.
const QString Address = orlin::test::Loopback(2);

// Logs the module's room events; OnNewUI links window to the room it names.
void LogChatEvents(TRmtPChat &module, TRmtPChatUI &window, EventLines &events)
{
    // Access has to be granted explicitly: a module without this handler lets nobody join.
    module.OnQueryAccess = [](TRmtPModule *, const QString &, bool &allow) { allow = true; };
    // Builds one handler per event name. The handlers keep a reference to events and the bare
    // pointer to the name, so pass string literals.
    const auto room = [&events](const char *event) {
        return [&events, event](TRmtPChat *, const QString &r) { events.Add(QStringLiteral("%1 %2").arg(QLatin1StringView(event), r)); };
    };
    module.On_ChatInit = room("Init");
    module.On_ChatOpen = room("Open");
    module.On_ChatClose = room("Close");
    module.On_ChatUserJoined = [&events](TRmtPChat *, const QString &r, const QString &u) { events.Add("Joined " + r + " " + u); };
    module.On_ChatUserLeft = [&events](TRmtPChat *, const QString &r, const QString &u) { events.Add("Left " + r + " " + u); };
    module.On_ChatMessageLine = [&events](TRmtPChat *, const QString &r, const QString &u, const QString &m) {
        // The carriage return that ends a line is made visible, so "hi\r" is logged as "hi<CR>".
        // replace() changes its string in place, hence the copy of m.
        events.Add(QStringLiteral("Line %1 %2 %3").arg(r, u, QString(m).replace('\r', QStringLiteral("<CR>"))));
    };
    module.OnNewUI = [&module, &window](TRmtPChat *, const QString &r) {
        window.SetUserName(r);
        window.SetModule(&module);
    };
    // Windows log the raw piece, so a carriage return stays "\r" here, unlike in the "Line"
    // events.
    window.OnMessage = [&events](TRmtPChatUI *w) { events.Add("Window " + w->Recv_User + " " + w->Recv_Message); };
}

// Searches the whole log, so a line logged before the call satisfies it at once. It cannot prove
// that the same event happened a second time. On a timeout the failure prints the complete log,
// and the result lets the caller stop with ASSERT_TRUE.
bool WaitLine(EventLines &events, const QString &line)
{
    const bool seen = QTest::qWaitFor([&] { return events.Lines().contains(line); }, 15000);
    if (!seen)
        ADD_FAILURE() << line.toStdString() << " not in: " << events.Lines().join(" | ").toStdString();
    return seen;
}

struct ChatEnd
{
    explicit ChatEnd(const QString &name)
        : portal(Address, name, true, false)
    {
        // Handlers go in before the client is attached, so no event of the first login is missed.
        LogChatEvents(module, window, events);
        module.SetClient(&portal.client);
    }
    bool Wait(const QString &line) { return WaitLine(events, line); }
    void LogIn()
    {
        // Emptied before activating, so a "Start" left from an earlier login cannot end the wait
        // below.
        portal.log.Clear();
        portal.client.SetActive(true);
        ASSERT_TRUE(portal.log.WaitFor(QStringLiteral("Start"), 8000));
    }

    // Declared before module and so destroyed after it, because module is handed a pointer to
    // portal.client.
    PortalUser portal;
    TRmtPChat module;
    TRmtPChatUI window;
    EventLines events;
};

// The test service's host with the same log.
struct HostEnd
{
    HostEnd()
        : host({Address, testserver::RemoteGateway::DefaultPort, QStringLiteral("hana"), QStringLiteral("pw-hana"),
                PortalCipher(), QString()})
    {
        LogChatEvents(host.Chat(), window, events);
    }
    bool Wait(const QString &line) { return WaitLine(events, line); }
    void LogIn()
    {
        host.LogIn();
        // ASSERT_TRUE needs a function returning void and leaves only this function when it fails.
        // The test also calls LogIn a second time, after a log-out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.Client().IsLoggedIn(); }, 8000));
    }

    testserver::RemoteTestHost host;
    TRmtPChatUI window;
    EventLines events;
};

} // namespace

TEST(ChatGateway, AHostRelaysLinesToItsRoomAndLogsThem)
{
    testserver::RemoteGateway gateway{{Address, testserver::RemoteGateway::DefaultPort, PortalCipher()}};
    testserver::RemoteGatewayPortal portal{gateway};
    ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
    // The password is "pw-" plus the name, which gives hana the "pw-hana" that HostEnd logs in
    // with.
    for (const char *name : {"hana", "vera", "chul"})
        portal.AddUser(QString::fromLatin1(name), QStringLiteral("pw-") + QString::fromLatin1(name));
    QTemporaryDir logs;
    HostEnd host;
    // Set before the first line is spoken, so that the log lands in the temporary folder.
    host.host.Chat().ChatLog.Folder = logs.path();
    ChatEnd vera(QStringLiteral("vera"));
    ChatEnd chul(QStringLiteral("chul"));
    host.LogIn();
    vera.LogIn();
    chul.LogIn();

    // A room goes by its host's user name, so opening "hana" asks hana for admission.
    vera.module.Open(QStringLiteral("hana"), nullptr);
    ASSERT_TRUE(host.Wait(QStringLiteral("Init hana")));
    ASSERT_TRUE(host.Wait(QStringLiteral("Joined hana vera")));
    ASSERT_TRUE(vera.Wait(QStringLiteral("Open hana")));
    chul.module.Open(QStringLiteral("hana"), nullptr);
    ASSERT_TRUE(host.Wait(QStringLiteral("Joined hana chul")));
    ASSERT_TRUE(chul.Wait(QStringLiteral("Open hana")));
    // The host does not count itself: vera and chul make 2.
    EXPECT_EQ(host.host.Chat().RoomMemberCount(), 2);
    // The second guest joins a room that is already open, so the host has logged "Open" once.
    EXPECT_EQ(host.events.Lines().filter(QStringLiteral("Open ")), QStringList({"Open hana"}));
    // The room tells its members who joined after them.
    ASSERT_TRUE(vera.Wait(QStringLiteral("Joined hana chul")));
    EXPECT_TRUE(vera.window.Active());

    // Pieces collect until the carriage return: "h", "i", "" and "\r" give the single line "hi\r".
    // Windows get the pieces as they come, without the empty one, which makes three window events.
    for (const char *piece : {"h", "i", "", "\r"})
        vera.module.Send(QStringLiteral("hana"), QString::fromLatin1(piece), nullptr);
    ASSERT_TRUE(host.Wait(QStringLiteral("Line hana vera hi<CR>")));
    ASSERT_TRUE(chul.Wait(QStringLiteral("Line hana vera hi<CR>")));
    // Waits for the last piece, so the exact list below is not compared too early.
    ASSERT_TRUE(chul.Wait(QStringLiteral("Window vera \r")));
    EXPECT_EQ(chul.events.Lines().filter(QStringLiteral("Window ")), QStringList({"Window vera h", "Window vera i", "Window vera \r"}));
    EXPECT_EQ(host.events.Lines().filter(QStringLiteral("Line ")), QStringList({"Line hana vera hi<CR>"}));

    // A member cannot speak in another's name: "user" counts only from the room's host.
    auto spoofed = std::make_unique<TRmtFunctionInfo>(QStringLiteral("msg"));
    spoofed->SetText(QStringLiteral("s"), QStringLiteral("x\r"));
    spoofed->SetText(QStringLiteral("user"), QStringLiteral("hana"));
    // Goes through the client directly, because the module's Send takes no "user" field.
    chul.portal.client.SendToUser(nullptr, QStringLiteral("vera"), std::move(spoofed));
    auto spoofedToHost = std::make_unique<TRmtFunctionInfo>(QStringLiteral("msg"));
    spoofedToHost->SetText(QStringLiteral("s"), QStringLiteral("y\r"));
    spoofedToHost->SetText(QStringLiteral("user"), QStringLiteral("vera"));
    chul.portal.client.SendToUser(nullptr, QStringLiteral("hana"), std::move(spoofedToHost));
    // The host puts the real sender in place of the claimed "vera", both in its own log and in
    // what it relays.
    ASSERT_TRUE(host.Wait(QStringLiteral("Line hana chul y<CR>")));
    ASSERT_TRUE(vera.Wait(QStringLiteral("Line hana chul y<CR>")));
    // Looked at only after "y", which was sent later, has reached vera. No other line she is
    // expected to log contains an "x".
    EXPECT_TRUE(vera.events.Lines().filter(QStringLiteral("x")).isEmpty());

    QFile log(host.host.Chat().ChatLog.FilePath(QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    // Log lines end in "\r\n", so splitting at "\n" leaves the "\r" on each. value() gives an
    // empty array for a missing line, which fails the check instead of reading out of range.
    const QList<QByteArray> lines = log.readAll().split('\n');
    EXPECT_TRUE(lines.value(0).endsWith(" vera -> hi\r")) << lines.value(0).constData();
    EXPECT_TRUE(lines.value(1).endsWith(" chul -> y\r")) << lines.value(1).constData();
    // Neither the group nor others may read the chat log.
    EXPECT_EQ(log.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    // The last member leaving closes the room; a new login counts from zero.
    chul.module.Close(QStringLiteral("hana"), nullptr);
    ASSERT_TRUE(host.Wait(QStringLiteral("Left hana chul")));
    // The host types a line into its room on request.
    host.host.TypeLine(QStringLiteral("ok"));
    ASSERT_TRUE(vera.Wait(QStringLiteral("Line hana hana ok<CR>")));
    // Vera is still in the room here, so the zero below shows that logging out clears the member
    // list.
    host.host.LogOut();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.host.Client().IsLoggedIn(); }, 8000));
    EXPECT_EQ(host.host.Chat().RoomMemberCount(), 0);
    host.LogIn();
    // Vera never closed the room on her side, so she closes it before asking to join again.
    vera.module.Close(QStringLiteral("hana"), nullptr);
    vera.module.Open(QStringLiteral("hana"), nullptr);
    // Waits on the count because "Joined hana vera" is already in the log from the first session
    // and would match immediately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.host.Chat().RoomMemberCount() == 1; }, 15000));
    EXPECT_EQ(host.host.Chat().RoomMemberCount(), 1);
}
