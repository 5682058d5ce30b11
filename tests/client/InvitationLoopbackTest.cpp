// Two demo users against the test service on a loopback address of their own: kim on a bare
// session link, lee in a signed-in main window whose chat windows are recorded. A chat invitation
// reaches lee's chat window, which takes the session and answers; the message server the inviting
// side names is entered; the other way round the window names its own server. The lines are
// compared with bytes written out by hand; forged and misaddressed commands are dropped.
#include "BareClient.h"
#include "LoginRoadFixture.h"
#include "core/BuddyInfoList.h"
#include "fakes/LoopbackAddress.h"
#include "protocol/MSList.h"
#include "testserver/MessageServer.h"

namespace {

class InvitationOnLoopback : public LoginRoadFixture
{
protected:
    InvitationOnLoopback()
        : LoginRoadFixture(orlin::test::Loopback(115))
    {}

    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        testserver::MessageServer::Options messages;
        messages.Address = address;
        messages.IdentificationText = Identification;
        messageServer = std::make_unique<testserver::MessageServer>(directory, messages);
        ASSERT_TRUE(messageServer->Listen()) << messageServer->Error().toStdString();
        recordServices = true;
        Create();
        window->recordOpeners = false;
        TypeLogin(QStringLiteral("lee"), QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << ReadLog("ERROR").toStdString();
        kim = std::make_unique<BareClient>(QStringLiteral("CERT-KIM-0001"));
        ASSERT_TRUE(kim->Login(address));
    }
    void TearDown() override
    {
        kim.reset();
        LoginRoadFixture::TearDown();
        messageServer.reset();
    }

    // Waits until the service has relayed count lines in all, and gives the last one.
    QByteArray Relayed(int count)
    {
        spinUntil([&] { return service->RelayedBodies().size() >= count; }, 5000);
        const QByteArrayList bodies = service->RelayedBodies();
        return bodies.size() == count ? bodies.last() : QByteArray("count " + QByteArray::number(bodies.size()));
    }
    bool ChatCalled(const QString &prefix)
    {
        return spinUntil([&] { return !conversations.Calls.filter(prefix).isEmpty(); }, 5000);
    }

    std::unique_ptr<testserver::MessageServer> messageServer;
    std::unique_ptr<BareClient> kim;
};

TEST_F(InvitationOnLoopback, AChatInvitationIsTakenAnsweredAndItsServerEntered)
{
    // kim invites lee to chat session S-77.
    const QByteArray invitation = DemoIds("LAU 2 kim 김하늘 ONL  lee 2  S-77  \r\n");
    kim->Relay(DemoIds("lee"), invitation);
    EXPECT_EQ(Relayed(1), DemoIds("kim>lee ") + invitation);
    // lee's new chat window takes the session, and kim hears that it did.
    ASSERT_TRUE(ChatCalled(DemoIds(QStringLiteral("ChangeSession TFrm_Dialog#1 kim "))));
    EXPECT_EQ(conversations.Calls.filter(QStringLiteral("CreateDialog")),
              QStringList{QStringLiteral("CreateDialog TFrm_Dialog#1 false false")});
    EXPECT_TRUE(conversations.Calls.last().endsWith(QStringLiteral(" ONL S-77")));
    EXPECT_EQ(Relayed(2), DemoIds("lee>kim LAU 12 lee 이바다 ONL  kim 2  S-77  \r\n"));
    EXPECT_TRUE(kim->Heard(DemoIds(QStringLiteral("ReceiveLAU 12 lee 이바다 ONL  kim 2  S-77  "))));

    // kim names the message server of the session; lee's window is asked to enter it.
    const QByteArray server = DemoIds("MSI 1 kim lee 2  S-77 ") + address.toUtf8() + "\r\n";
    kim->Relay(DemoIds("lee"), server);
    EXPECT_EQ(Relayed(3), DemoIds("kim>lee ") + server);
    ASSERT_TRUE(ChatCalled(QStringLiteral("RequestERS TFrm_Dialog#1 ") + address));

    // The other way round: kim accepts lee's invitation to S-88, and lee names its server.
    QWidget *own = conversations.Windows.Make("TFrm_Dialog");
    conversations.DialogsBySession["S-88"] = own;
    conversations.Infos[own].MSAddress = address;
    kim->Relay(DemoIds("lee"), DemoIds("LAU 12 kim 김하늘 ONL  lee 2  S-88  \r\n"));
    EXPECT_EQ(Relayed(5), DemoIds("lee>kim MSI 1 lee kim 2  S-88 ") + address.toUtf8() + "\r\n");
    EXPECT_TRUE(kim->Heard(DemoIds(QStringLiteral("ReceiveMSI 1 lee kim 2  S-88 ")) + address));
}

TEST_F(InvitationOnLoopback, ForgedAndMisaddressedCommandsAreDropped)
{
    // A sender other than the envelope's, and a target list that only looks like lee.
    kim->Relay(DemoIds("lee"), DemoIds("LAU 2 park 박산 ONL  lee 2  S-1  \r\n"));
    kim->Relay(DemoIds("lee"), DemoIds("LAU 2 kim 김하늘 ONL  A") + DemoIds("lee 2  S-2  \r\n"));
    kim->Relay(DemoIds("lee"), DemoIds("LAU 2 kim 김하늘 ONL  lee,kim 2  S-3  \r\n")); // this one is for lee
    ASSERT_TRUE(ChatCalled(QStringLiteral("ChangeSession")));
    EXPECT_EQ(conversations.Calls.filter(QStringLiteral("ChangeSession")).size(), 1);
    EXPECT_TRUE(conversations.Calls.filter(QStringLiteral("ChangeSession")).first().endsWith(QStringLiteral("S-3")));
    // A server named only by a peer is never entered.
    kim->Relay(DemoIds("lee"), DemoIds("MSI 1 kim lee 2  S-3 203.0.113.66\r\n"));
    kim->Relay(DemoIds("lee"), DemoIds("MSI 1 kim lee 2  S-3 ") + address.toUtf8() + "\r\n");
    ASSERT_TRUE(ChatCalled(QStringLiteral("RequestERS")));
    EXPECT_EQ(conversations.Calls.filter(QStringLiteral("RequestERS")),
              QStringList{QStringLiteral("RequestERS TFrm_Dialog#1 ") + address});
}

TEST_F(InvitationOnLoopback, ANoteOpenerReadiesAMessageServerFromTheSessionServer)
{
    TBuddyInfo kimRecord = *UserInfo->BuddyList().FindBuddy(DemoIds("kim"), "-1", KindSet({1}));
    ASSERT_NE(window->OpenSendMsgWindow({kimRecord}, true), nullptr);
    EXPECT_TRUE(spinUntil([&] { return service->SsBodies().contains("RMS 0 \r\n"); }, 5000));
    EXPECT_TRUE(spinUntil([&] { return window->MSList()->GetOneMS() != nullptr; }, 5000));
    // With that server in the pool the next opener asks nothing.
    ASSERT_NE(window->OpenSendMsgWindow({kimRecord}, true), nullptr);
    QTest::qWait(50);
    EXPECT_EQ(service->SsBodies().count("RMS 0 \r\n"), 1);
}

} // namespace
