// Chat rooms through the test gateway: a host with two guests, line assembly, the relay, the
// chat log and what a member may not claim.
#include "FileTransferTestSupport.h"
#include "remote/Lib/PortalTestSupport.h"
#include "remote/Modules/RmtPChat.h"

#include <gtest/gtest.h>

namespace {

const QString Address = QStringLiteral("127.0.69.2");

struct ChatEnd
{
    ChatEnd(const QString &name, bool host)
        : portal(Address, name, true, false)
    {
        module.BeTheHost = host;
        module.OnQueryAccess = [](TRmtPModule *, const QString &, bool &allow) { allow = true; };
        const auto room = [this](const char *event) {
            return [this, event](TRmtPChat *, const QString &r) { events.Add(QStringLiteral("%1 %2").arg(QLatin1StringView(event), r)); };
        };
        module.On_ChatInit = room("Init");
        module.On_ChatOpen = room("Open");
        module.On_ChatClose = room("Close");
        module.On_ChatUserJoined = [this](TRmtPChat *, const QString &r, const QString &u) { events.Add("Joined " + r + " " + u); };
        module.On_ChatUserLeft = [this](TRmtPChat *, const QString &r, const QString &u) { events.Add("Left " + r + " " + u); };
        module.On_ChatMessageLine = [this](TRmtPChat *, const QString &r, const QString &u, const QString &m) {
            events.Add(QStringLiteral("Line %1 %2 %3").arg(r, u, QString(m).replace('\r', QStringLiteral("<CR>"))));
        };
        module.On_ChatMessage = [this](TRmtPChat *, const QString &r, const QString &u, const QString &m) {
            events.Add(QStringLiteral("Msg %1 %2 %3").arg(r, u, m));
        };
        module.OnNewUI = [this](TRmtPChat *, const QString &r) {
            window.SetUserName(r);
            window.SetModule(&module);
        };
        window.OnMessage = [this](TRmtPChatUI *w) { events.Add("Window " + w->Recv_User + " " + w->Recv_Message); };
        module.SetClient(&portal.client);
    }
    bool Wait(const QString &line)
    {
        const bool seen = QTest::qWaitFor([&] { return events.Lines().contains(line); }, 15000);
        if (!seen)
            ADD_FAILURE() << line.toStdString() << " not in: " << events.Lines().join(" | ").toStdString();
        return seen;
    }
    void LogIn()
    {
        portal.log.Clear();
        portal.client.SetActive(true);
        ASSERT_TRUE(portal.log.WaitFor(QStringLiteral("Start"), 8000));
    }

    PortalUser portal;
    TRmtPChat module;
    TRmtPChatUI window;
    EventLines events;
};

} // namespace

TEST(ChatGateway, AHostRelaysLinesToItsRoomAndLogsThem)
{
    testserver::RemoteGateway gateway{{Address, testserver::RemoteGateway::DefaultPort, PortalCipher()}};
    testserver::RemoteGatewayPortal portal{gateway};
    ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
    for (const char *name : {"hana", "vera", "chul"})
        portal.AddUser(QString::fromLatin1(name), QStringLiteral("pw-") + QString::fromLatin1(name));
    QTemporaryDir logs;
    ChatEnd host(QStringLiteral("hana"), true);
    host.module.ChatLog.Folder = logs.path();
    ChatEnd vera(QStringLiteral("vera"), false);
    ChatEnd chul(QStringLiteral("chul"), false);
    host.LogIn();
    vera.LogIn();
    chul.LogIn();

    vera.module.Open(QStringLiteral("hana"), nullptr);
    ASSERT_TRUE(host.Wait(QStringLiteral("Init hana")));
    ASSERT_TRUE(host.Wait(QStringLiteral("Joined hana vera")));
    ASSERT_TRUE(vera.Wait(QStringLiteral("Open hana")));
    chul.module.Open(QStringLiteral("hana"), nullptr);
    ASSERT_TRUE(host.Wait(QStringLiteral("Joined hana chul")));
    ASSERT_TRUE(chul.Wait(QStringLiteral("Open hana")));
    EXPECT_EQ(host.module.RoomMemberCount(), 2);
    EXPECT_EQ(host.events.Lines().filter(QStringLiteral("Open ")), QStringList({"Open hana"}));
    // The room tells its members who joined after them.
    ASSERT_TRUE(vera.Wait(QStringLiteral("Joined hana chul")));
    EXPECT_TRUE(vera.window.Active());

    for (const char *piece : {"h", "i", "", "\r"})
        vera.module.Send(QStringLiteral("hana"), QString::fromLatin1(piece), nullptr);
    ASSERT_TRUE(host.Wait(QStringLiteral("Line hana vera hi<CR>")));
    ASSERT_TRUE(chul.Wait(QStringLiteral("Line hana vera hi<CR>")));
    EXPECT_EQ(chul.events.Lines().filter(QStringLiteral("Window ")), QStringList({"Window vera h", "Window vera i", "Window vera \r"}));
    EXPECT_EQ(host.events.Lines().filter(QStringLiteral("Line ")), QStringList({"Line hana vera hi<CR>"}));

    // A member cannot speak in another's name: "user" counts only from the room's host.
    auto spoofed = std::make_unique<TRmtFunctionInfo>(QStringLiteral("msg"));
    spoofed->SetText(QStringLiteral("s"), QStringLiteral("x\r"));
    spoofed->SetText(QStringLiteral("user"), QStringLiteral("hana"));
    chul.portal.client.SendToUser(nullptr, QStringLiteral("vera"), std::move(spoofed));
    auto spoofedToHost = std::make_unique<TRmtFunctionInfo>(QStringLiteral("msg"));
    spoofedToHost->SetText(QStringLiteral("s"), QStringLiteral("y\r"));
    spoofedToHost->SetText(QStringLiteral("user"), QStringLiteral("vera"));
    chul.portal.client.SendToUser(nullptr, QStringLiteral("hana"), std::move(spoofedToHost));
    ASSERT_TRUE(host.Wait(QStringLiteral("Line hana chul y<CR>")));
    ASSERT_TRUE(vera.Wait(QStringLiteral("Line hana chul y<CR>")));
    EXPECT_TRUE(vera.events.Lines().filter(QStringLiteral("x")).isEmpty());

    QFile log(host.module.ChatLog.FilePath(QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QList<QByteArray> lines = log.readAll().split('\n');
    EXPECT_TRUE(lines.value(0).endsWith(" vera -> hi\r")) << lines.value(0).constData();
    EXPECT_TRUE(lines.value(1).endsWith(" chul -> y\r")) << lines.value(1).constData();
    EXPECT_EQ(log.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    // The last member leaving closes the room; a new login counts from zero.
    chul.module.Close(QStringLiteral("hana"), nullptr);
    ASSERT_TRUE(host.Wait(QStringLiteral("Left hana chul")));
    host.portal.client.SetActive(false);
    ASSERT_TRUE(host.portal.log.WaitFor(QStringLiteral("LogOut"), 8000));
    EXPECT_EQ(host.module.RoomMemberCount(), 0);
    host.LogIn();
    vera.module.Close(QStringLiteral("hana"), nullptr);
    vera.module.Open(QStringLiteral("hana"), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.module.RoomMemberCount() == 1; }, 15000));
    EXPECT_EQ(host.module.RoomMemberCount(), 1);
}
