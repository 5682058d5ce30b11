// A video call between kim's program and lee against the test service on a loopback address of
// their own, with the service's call router: kim in the signed-in main window with the program's
// call windows, lee reduced to his session link and one chat window, each on synthetic devices
// and a loopback address of its own.
#include "../testserver/MessageServerHarness.h"
#include "BareClient.h"
#include "ChatLoopbackFixture.h"
#include "client/SessionCommandLine.h"
#include "conversations/ConversationContext.h"
#include "conversations/uDialogFrm.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/MTransparentRichEdit.h"
#include "fakes/FakeAudioStreams.h"
#include "fakes/FakeCameras.h"
#include "fakes/LoopbackAddress.h"
#include "fakes/RecordingHistory.h"
#include "testserver/UdpRouter.h"
#include "transfer/VChatMainFrm.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// Plays one whole video call, from the opened chat session to the end of the call on both sides.
// What lee's chat window sends passes through LeeMain to Relay and out on his link; what the link
// receives goes back through LeeMain into the window. Requests, answers and voice set-up travel as
// AUC lines and addresses as IPI lines, while the voice channels connect over the router. The
// order matters: router, window and devices stand before kim signs in, and lee's chat window opens
// only once the session has a code and he has joined it.
const QString RouterAddress = orlin::test::Loopback(9);
const QString LeeAddress = orlin::test::Loopback(2);

// What lee's main window does for his chat window: its commands go out on his link, and what the
// link hears of the session reaches the window.
class LeeMain : public LoginMainWindow
{
public:
    // Becomes null by itself when the window is deleted, so a line that arrives before the chat
    // opens or after it is gone is not passed on.
    QPointer<TFrm_Dialog> Chat;

    void SendAUC(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &data,
                 const QByteArray &session, const QByteArray &subCode) override
    {
        LoginMainWindow::SendAUC(code, to, kind, data, session, subCode);
        // The line is built anew with lee's id as the sender, which the chat window does not pass
        // in.
        Relay(to, SessionCommandLine("AUC", {code, DemoIds("lee"), to, kind, data, session, subCode}));
    }
    void SendIPI(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session, const QByteArray &addresses, const QByteArray &outsideAddress,
                 const QByteArray &port, bool isSenderSide) override
    {
        LoginMainWindow::SendIPI(code, to, kind, service, session, addresses, outsideAddress, port, isSenderSide);
        // The last field is empty from the sender's side and 1 from the other. ReceiveIPI below
        // reads it back as the marker: isSenderSide false becomes 1, and the chat gets true as its
        // first argument.
        Relay(to, SessionCommandLine("IPI", {code, DemoIds("lee"), to, kind, service, session, addresses,
                                             outsideAddress, port, isSenderSide ? QByteArray() : QByteArray("1")}));
    }
    void ReceiveAUC(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &data, const QByteArray &session,
                    const QByteArray &subCode) override
    {
        // The base call comes first and happens even without a chat, because the test later counts
        // the received lines through it.
        LoginMainWindow::ReceiveAUC(code, senderId, recipientIds, kind, data, session, subCode);
        if (!Chat)
            return;
        // A line without data steers the call by its code and subcode. One with data is passed on
        // only for kind 10, which carries the set-up of the voice channel; other kinds end here.
        if (data.isEmpty())
            Chat->ReceiveAUC(code, senderId, subCode, session, recipientIds);
        else if (kind == "10")
            Chat->ReceiveP2PCommand(senderId, data);
    }
    void ReceiveIPI(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &session,
                    const QByteArray &addresses, const QByteArray &outsideAddress, const QByteArray &port,
                    const QByteArray &marker) override
    {
        LoginMainWindow::ReceiveIPI(code, senderId, recipientIds, kind, serviceId, session, addresses, outsideAddress,
                                    port, marker);
        if (!Chat || kind != "4")
            return;
        // Code 2 brings the other side's addresses and port. Code 4 is acted on only with an empty
        // marker, and further codes are ignored.
        if (code == "2")
            Chat->ReceiveIPI(!marker.isEmpty(), QString::fromUtf8(addresses), port.toInt(),
                             QString::fromUtf8(outsideAddress));
        else if (code == "4" && marker.isEmpty())
            Chat->WaitAudioChatConnection(false);
    }
    quint16 ActiveInIdTCPServer_TransferAudioChat() override { return 0; }
    // Has to be set before lee sends anything, since calling an empty std::function throws.
    std::function<void(const QByteArray &to, const QByteArray &line)> Relay;
};

class VideoCallOnLoopback : public ChatLoopbackFixture
{
protected:
    VideoCallOnLoopback()
        : ChatLoopbackFixture(orlin::test::Loopback(1))
    {}

    void SetUp() override
    {
        // The set-up of the direct base class is passed over, so that the router and the devices
        // can be put between the steps that follow.
        LoginRoadFixture::SetUp();
        ASSERT_TRUE(router.Listen()) << router.Error().toStdString();
        StartWindow();
        // An assertion that fails inside StartWindow() leaves only that function, so the set-up
        // has to stop here itself.
        if (HasFatalFailure())
            return;
        // The sources are pointers to members of this fixture, which therefore must outlive the
        // call windows using them.
        program->Calls.SetSources({&kimAudio, &kimCameras, RouterAddress, address});
        SignIn(QStringLiteral("kim"));
        if (HasFatalFailure())
            return;
        lee.user.LoginMethod = QStringLiteral("W");
        lee.user.LoginID = QStringLiteral("lee");
        lee.user.EncPassword = QString::fromUtf8(TestPasswordForm);
        lee.main.Relay = [this](const QByteArray &to, const QByteArray &line) {
            lee.Relay(to, line);
        };
        ASSERT_TRUE(lee.Login(address));
        leeMs.User.UserID = DemoId("lee");
        leeMs.Pool.TrustServer(address, TCSocket_CT_MS::DefaultPort);
        for (FakeAudioStreams *a : {&kimAudio, &leeAudio}) {
            a->realTimeCapture = true;
            a->waitMs = 300;
        }
        kimAudio.toneHz = 440;
        leeAudio.toneHz = 1000;
    }
    void TearDown() override
    {
        // lee's window has no parent, so nothing else deletes it. If the test ended before opening
        // it, the pointer is null and delete does nothing.
        delete leeChat.data();
        CloseChats();
        ChatLoopbackFixture::TearDown();
        // The flag is static and outlives the fixture; a test that broke off during a call would
        // otherwise leave it set for the next one.
        TFrm_Dialog::VideoCallBusy = false;
    }
    TBuddyInfo Buddy(const QByteArray &id) const
    {
        const TBuddyInfo *b = UserInfo->BuddyList().FindBuddy(id, "-1", KindSet({1}));
        // An empty record instead of a null pointer lets the test poll the status even before the
        // person is in the list.
        return b ? *b : TBuddyInfo();
    }
    // lee's own chat window of the session, with kim in it, answering every question Yes.
    void OpenLeeChat(const QByteArray &session)
    {
        leeContext.Main = &lee.main;
        leeContext.History = &leeHistory;
        // This Yes is what accepts kim's call. A real question box would hold up the event loop
        // that both sides share.
        leeContext.Ask = [](QWidget *, const QString &, QMessageBox::StandardButtons) {
            return QMessageBox::Yes;
        };
        leeContext.Inform = [](QWidget *, const QString &) {
        };
        leeContext.OpenCall = [this](QWidget *owner, const QByteArray &code, const QString &name) {
            TVChatCallSetup setup;
            setup.OwnAddress = setup.BindAddress = LeeAddress;
            setup.RouterAddress = RouterAddress;
            auto *call = new TfrmVChatMain(owner, code, name, setup, {&leeAudio, &leeCameras});
            call->show();
            call->ibtn_ScreenClick();
            return call;
        };
        leeChat = new TFrm_Dialog(nullptr, leeContext, false, false);
        leeChat->SessionCode = session;
        TBuddyInfo kim = Buddy(DemoIds("lee")); // a record of the right shape, made kim's
        kim.SetUID(DemoIds("kim"));
        kim.SetRealID("kim");
        kim.SetName(Cp949::fromUnicode(UserInfo->UserName));
        kim.SetStatusCode("ONL");
        leeChat->SessionMembers.push_back(kim);
        leeChat->show();
        // From here on, session lines for lee reach the window; earlier ones were only noted.
        lee.main.Chat = leeChat;
    }
    static QString ViewText(const TFrm_Dialog *d) { return d->MRedt_View->document()->toPlainText(); }

    testserver::UdpRouter router{RouterAddress};
    FakeAudioStreams kimAudio, leeAudio;
    FakeCameras kimCameras, leeCameras;
    BareClientOf<LeeMain> lee{QString()};
    MSClient leeMs{QStringLiteral("lee")};
    RecordingHistory leeHistory;
    TConversationContext leeContext;
    QPointer<TFrm_Dialog> leeChat;
};

} // namespace

TEST_F(VideoCallOnLoopback, KimCallsLeeBothSidesConnectAndKimsCloseButtonEndsItForBoth)
{
    ASSERT_TRUE(spinUntil([&] { return IsOnlineStatus(Buddy(DemoIds("lee")).StatusCode()); }, 5000));
    auto *chat = qobject_cast<TFrm_Dialog *>(window->OpenDialogWindow({Buddy(DemoIds("lee"))}).Window);
    ASSERT_NE(chat, nullptr);
    // The service assigns the code, so it arrives some time after the window has opened.
    ASSERT_TRUE(spinUntil([&] { return !chat->SessionCode.isEmpty(); }, 5000));
    const QByteArray session = chat->SessionCode;
    leeMs.Acquire(address, TCSocket_CT_MS::SessionLine("ERS", session));
    // Once lee has entered with the session's code, kim's chat has to list him before there is
    // anyone to call.
    ASSERT_TRUE(spinUntil([&] { return chat->SessionMembers.size() == 1; }, 5000));
    OpenLeeChat(session);
    chat->show();

    // kim asks; lee is asked and says Yes; both call windows open and the addresses pass.
    chat->MImg_VideoChat->click();
    // kim's request, lee's answer and kim's reaction all cross the service, so both flags are
    // awaited before the call windows are fetched.
    ASSERT_TRUE(spinUntil([&] { return chat->VideoChatActive && leeChat->VideoChatActive; }, 10000));
    TfrmVChatMain *kimCall = chat->CallWindow();
    TfrmVChatMain *leeCall = leeChat->CallWindow();
    ASSERT_NE(kimCall, nullptr);
    ASSERT_NE(leeCall, nullptr);
    EXPECT_TRUE(kimCall->isVisible() && leeCall->isVisible());
    EXPECT_TRUE(spinUntil(
        [&] { return lee.main.CountCalls(DemoIds(QStringLiteral("^ReceiveIPI 2 kim lee 4  "))) == 1; }, 10000))
        << "kim's IPI reached lee";
    EXPECT_EQ(leeChat->PeerPublicAddress, UserInfo->PublicIP);
    EXPECT_TRUE(ViewText(leeChat).contains(QStringLiteral(" 님이 화상대화를 요청했습니다.")));
    EXPECT_TRUE(ViewText(chat).contains(QStringLiteral(" 님이 화상대화를 수락했습니다.")));

    // Both voice channels connect over the router, their set-up carried as AUC of kind 10.
    ASSERT_TRUE(spinUntil(
        [&] { return kimCall->Call().VoiceChannel().Connected() && leeCall->Call().VoiceChannel().Connected(); },
        15000));
    EXPECT_TRUE(spinUntil(
        [&] {
            return lee.main.CountCalls(DemoIds(QStringLiteral("^ReceiveAUC 1 kim lee 10 .*VOICE_P2P_COMMAND"))) > 0;
        },
        5000));

    // kim's close button ends the call on both sides.
    QPointer<TfrmVChatMain> kimGone = kimCall, leeGone = leeCall;
    QTest::mouseClick(kimCall->findChild<QWidget *>(QStringLiteral("btn_Close")), Qt::LeftButton);
    // kim's own side ends within the click, so no wait is needed; lee hears of it over the service
    // and has to be waited for.
    EXPECT_FALSE(chat->VideoChatActive);
    ASSERT_TRUE(spinUntil([&] { return !leeChat->VideoChatActive; }, 10000));
    EXPECT_TRUE(ViewText(leeChat).contains(QStringLiteral(" 님이 화상대화를 취소했습니다.")));
    EXPECT_TRUE(ViewText(chat).contains(QStringLiteral(" 님과의 화상대화를 종료했습니다.")));
    // The deletion may come only after the flags have changed, so the event loop has to run on
    // until both windows are gone.
    EXPECT_TRUE(spinUntil([&] { return kimGone.isNull() && leeGone.isNull(); }, 5000));
    // With the call over, the flag has to be free again for another one.
    EXPECT_FALSE(TFrm_Dialog::VideoCallBusy);
}
