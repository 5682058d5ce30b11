// The video-call signalling of the chat window: the AUC answers, the person's consent, the busy
// answer, the three ends, the address exchange and the relay of the call window's commands. The
// call windows are real, on synthetic devices, and never reach a peer.
#include "ConversationFixture.h"

#include "conversations/uDialogFrm.h"
#include "core/BuddyInfoList.h"
#include "core/MTransparentRichEdit.h"
#include "fakes/FakeAudioStreams.h"
#include "fakes/FakeCameras.h"
#include "transfer/CommandPacking.h"
#include "transfer/VChatMainFrm.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

const QString Accepting = QStringLiteral("화상대화가 시작됩니다. 잠시만 기다려주세요.");

class VideoCallTest : public ConversationFixture
{
protected:
    void SetUp() override
    {
        ConversationFixture::SetUp();
        setup.OwnAddress = setup.BindAddress = QStringLiteral("127.0.0.1");
        context.OpenCall = [this](QWidget *owner, const QByteArray &session, const QString &name) {
            opened << QString::fromUtf8(session) + QLatin1Char(' ') + name;
            auto *call = new TfrmVChatMain(owner, session, name, setup, {&audio, &cameras});
            call->show();
            call->ibtn_ScreenClick();
            return call;
        };
        main.LocalAddresses = QStringLiteral("10.0.0.5\r\n192.168.1.5");
        user->PublicIP = QStringLiteral("1.2.3.4");
    }
    void TearDown() override
    {
        ConversationFixture::TearDown();
        EXPECT_FALSE(TFrm_Dialog::VideoCallBusy) << "a window that went kept the program busy";
        TFrm_Dialog::VideoCallBusy = false;
    }

    // A one-to-one window with lee in session S, or a group window with lee and park.
    TFrm_Dialog *Open(const QByteArray &session = "S1", bool group = false)
    {
        auto *d = new TFrm_Dialog(nullptr, context, false, false);
        d->ChangeSession(Person("lee", QStringLiteral("이영희")), session);
        d->RequestERS(QStringLiteral("127.0.0.220"));
        d->ReceiveERS("10", session, Person("kim", QStringLiteral("김철수")));
        if (group)
            d->ReceiveSMB(session, Person("park", QStringLiteral("박민수")));
        d->show();
        main.Calls.clear();
        history.Calls.clear();
        return d;
    }
    static QString Caption(TFrm_Dialog *d, const char *id)
    {
        for (const TBuddyInfo &b : d->SessionMembers)
            if (b.UID() == id) {
                QString caption;
                TBuddyInfoList::GetTreeCaption(&b, true, caption);
                return caption;
            }
        return {};
    }
    static QStringList Lines(TFrm_Dialog *d)
    {
        return d->MRedt_View->document()->toPlainText().split(QChar::ParagraphSeparator).join('\n').split('\n',
                                                                                                 Qt::SkipEmptyParts);
    }
    int Stored() const { return int(history.Calls.filter(QStringLiteral("SaveInDialog")).size()); }
    // Starts a call of d with lee the way the recipient does: request, Yes.
    void StartCall(TFrm_Dialog *d)
    {
        answers.push_back(QMessageBox::Yes);
        d->ReceiveAUC("0", "lee", "0", d->SessionCode, "kim");
        ASSERT_TRUE(d->VideoChatActive);
        main.Calls.clear();
        history.Calls.clear();
    }

    TVChatCallSetup setup;
    FakeAudioStreams audio;
    FakeCameras cameras;
    QStringList opened;
};

} // namespace

TEST_F(VideoCallTest, ARequestIsAcceptedOnlyWhenThePersonSaysYes)
{
    TFrm_Dialog *d = Open();
    const QString lee = Caption(d, "lee");

    // No: the refusal goes back and no camera opens.
    answers.push_back(QMessageBox::No);
    d->ReceiveAUC("0", "lee", "0", "S1", "kim");
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(main.Matching("SendAUC"), QStringList{"SendAUC 1 lee 2  S1 1"});
    EXPECT_FALSE(d->VideoChatActive);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(Lines(d).last(), lee + QStringLiteral(" 님이 화상대화를 요청했습니다. "));

    // Yes: the acceptance lines, the answer, and the call window of the session with lee's name.
    main.Calls.clear();
    history.Calls.clear();
    answers.push_back(QMessageBox::Yes);
    d->ReceiveAUC("0", "lee", "0", "S1", "kim");
    EXPECT_EQ(main.Matching("SendAUC"), QStringList{"SendAUC 1 lee 2  S1 0"});
    EXPECT_EQ(Lines(d).mid(Lines(d).size() - 3),
              (QStringList{lee + QStringLiteral(" 님이 화상대화를 요청했습니다. "),
                           lee + QStringLiteral(" 님과의 화상대화를 수락했습니다."), Accepting}));
    EXPECT_EQ(Stored(), 3);
    EXPECT_TRUE(d->VideoChatActive);
    EXPECT_TRUE(TFrm_Dialog::VideoCallBusy);
    EXPECT_EQ(opened, QStringList{QStringLiteral("S1 ") + lee});
    ASSERT_NE(d->CallWindow(), nullptr);
    EXPECT_TRUE(d->CallWindow()->isVisible());
    EXPECT_EQ(d->CallWindow()->parentWidget(), d);
    EXPECT_FALSE(d->findChild<QPushButton *>(QStringLiteral("MImg_Invite"))->isEnabled());
    EXPECT_TRUE(d->MImg_VideoChat->isChecked());
    EXPECT_TRUE(d->MImg_VideoChat->isHidden());

    // A second request during the call is not asked about again.
    d->ReceiveAUC("0", "lee", "0", "S1", "kim");
    EXPECT_EQ(questions.size(), 2);
    d->TerminateAudioChat();
}

TEST_F(VideoCallTest, HiddenWindowComesUpMinimisedWithThePopupBeforeTheQuestion)
{
    TFrm_Dialog *d = Open();
    d->hide();
    answers.push_back(QMessageBox::No);
    d->ReceiveAUC("0", "lee", "0", "S1", "kim");
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->isMinimized());
    EXPECT_EQ(main.Matching("ShowNotifyPopup"),
              QStringList{QStringLiteral("ShowNotifyPopup true false 3 이영희님의 대화:\r\n화상대화를 요청했습니다. <> false")});
}

TEST_F(VideoCallTest, BusyCancelsAndStrangersChangeNothing)
{
    TFrm_Dialog *first = Open("S1");
    TFrm_Dialog *second = Open("S2");
    StartCall(first);

    // Another window's request is answered busy at once, without a line or a question.
    const int asked = int(questions.size());
    const int lines = int(Lines(second).size());
    second->ReceiveAUC("0", "lee", "0", "S2", "kim");
    EXPECT_EQ(main.Matching("SendAUC"), QStringList{"SendAUC 1 lee 2  S2 2"});
    EXPECT_EQ(questions.size(), asked);
    EXPECT_EQ(Lines(second).size(), lines);
    // Pressing its video button says another call runs.
    second->MImg_VideoChatClick();
    EXPECT_EQ(Lines(second).last(), QStringLiteral("다른 사용자와 화상대화 중입니다."));

    // A refusal or busy answer in the idle window leaves the running call and the busy mark alone.
    main.Calls.clear();
    second->VideoPartnerId = "lee";
    second->ReceiveAUC("1", "lee", "2", "S2", "kim");
    EXPECT_TRUE(TFrm_Dialog::VideoCallBusy);
    EXPECT_TRUE(first->VideoChatActive);
    EXPECT_EQ(Lines(second).last(), Caption(second, "lee") + QStringLiteral(" 님은 다른 사용자와 화상대화 중입니다."));

    // Someone who is no participant: no partner, no answer, no end.
    first->ReceiveAUC("0", "park", "1", "S1", "kim");
    first->ReceiveAUC("0", "park", "0", "S1", "kim");
    first->ReceiveAUC("1", "park", "0", "S1", "kim");
    EXPECT_TRUE(first->VideoChatActive);
    EXPECT_EQ(first->VideoPartnerId, "lee");
    EXPECT_TRUE(main.Matching("SendAUC").isEmpty());

    // An unasked acceptance opens nothing; a cancel of another session does nothing.
    second->ReceiveAUC("1", "lee", "0", "S2", "kim");
    EXPECT_FALSE(second->VideoChatActive);
    first->ReceiveAUC("0", "lee", "1", "S9", "kim");
    EXPECT_TRUE(first->VideoChatActive);

    // The partner's cancel ends the call with its line, and no answer goes back.
    first->ReceiveAUC("0", "lee", "1", "S1", "kim");
    EXPECT_FALSE(first->VideoChatActive);
    EXPECT_FALSE(TFrm_Dialog::VideoCallBusy);
    EXPECT_EQ(Lines(first).last(), Caption(first, "lee") + QStringLiteral(" 님이 화상대화를 취소했습니다."));
    EXPECT_TRUE(main.Matching("SendAUC").isEmpty());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(first->CallWindow(), nullptr);

    // A cancel while idle changes nothing.
    const int before = int(Lines(first).size());
    first->ReceiveAUC("0", "lee", "1", "S1", "kim");
    EXPECT_EQ(Lines(first).size(), before);
}

TEST_F(VideoCallTest, RequesterLinesAndAnswers)
{
    struct Case
    {
        const char *setup; // who is online, and the answer
        QByteArray code, subCode;
        QString line; // after lee's caption when it starts with a blank
        bool active;
    };
    const QList<Case> cases{
        {"accept", "1", "0", Accepting, true},
        {"refuse", "1", "1", QStringLiteral(" 님이 화상대화를 거부했습니다."), false},
        {"busy", "1", "2", QStringLiteral(" 님은 다른 사용자와 화상대화 중입니다."), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setup);
        TFrm_Dialog *d = Open();
        d->MImg_VideoChatClick();
        EXPECT_EQ(Lines(d).last(), Caption(d, "lee") + QStringLiteral(" 님에게 화상대화를 요청했습니다. "));
        EXPECT_EQ(main.Matching("SendAUC"), QStringList{"SendAUC 0 lee 2  S1 0"});
        EXPECT_FALSE(d->VideoChatActive) << "no call until the answer";
        d->ReceiveAUC(c.code, "lee", c.subCode, "S1", "kim");
        const QString expected = c.line.startsWith(' ') ? Caption(d, "lee") + c.line : c.line;
        EXPECT_EQ(Lines(d).last(), expected);
        EXPECT_EQ(Stored(), c.active ? 3 : 2);
        EXPECT_EQ(d->VideoChatActive, c.active);
        EXPECT_EQ(TFrm_Dialog::VideoCallBusy, c.active);
        if (c.active) {
            EXPECT_EQ(d->Lbl_AudioChat_MessageInfo->text(), QStringLiteral("[화상대화] 연결을 기다립니다."));
            EXPECT_TRUE(d->Pnl_AudioChat_MessageInfo->isHidden());
            d->TerminateAudioChat();
        }
        delete d;
        main.Calls.clear();
    }
}

TEST_F(VideoCallTest, RefusedRequestsSayWhy)
{
    // Group with both online; one-to-one with the partner offline; a window nobody is in.
    TFrm_Dialog *group = Open("S1", true);
    TFrm_Dialog *alone = Open("S2");
    alone->SessionMembers[0].SetStatusCode("OFF");
    auto *empty = new TFrm_Dialog(nullptr, context, false, false);
    empty->SessionCode = "S3";
    history.Calls.clear();

    group->MImg_VideoChatClick();
    EXPECT_EQ(Lines(group).last(), QStringLiteral("화상대화는 1:1 대화에서만 가능합니다."));
    alone->MImg_VideoChatClick();
    EXPECT_EQ(Lines(alone).last(), QStringLiteral("상대방이 오프라인 상태입니다."));
    empty->MImg_VideoChatClick();
    EXPECT_EQ(Lines(empty).last(), QStringLiteral("대화 참여자가 없습니다."));
    EXPECT_EQ(Stored(), 3);
    EXPECT_TRUE(main.Matching("SendAUC").isEmpty());

    // A group with one online participant asks him.
    group->SessionMembers[1].SetStatusCode("OFF");
    group->MImg_VideoChatClick();
    EXPECT_EQ(main.Matching("SendAUC"), QStringList{"SendAUC 0 lee 2  S1 0"});
    EXPECT_EQ(Stored(), 4);
}

TEST_F(VideoCallTest, EachEndSaysItsLineAndTellsAnOnlinePartner)
{
    const QList<std::pair<void (TFrm_Dialog::*)(), QString>> ends{
        {&TFrm_Dialog::CancelVideoChat, QStringLiteral(" 님과의 화상대화를 취소했습니다.")},
        {&TFrm_Dialog::CloseVideoChat, QStringLiteral(" 님과의 화상대화를 종료했습니다.")},
        {&TFrm_Dialog::TerminateAudioChat, QStringLiteral(" 님과의 화상대화가 종료되었습니다.")},
    };
    for (const auto &[end, line] : ends) {
        TFrm_Dialog *d = Open();
        StartCall(d);
        QPointer<TfrmVChatMain> call = d->CallWindow();
        (d->*end)();
        EXPECT_EQ(Lines(d).last(), Caption(d, "lee") + line);
        EXPECT_EQ(Stored(), 1);
        EXPECT_EQ(main.Matching("SendAUC"), QStringList{"SendAUC 0 lee 2  S1 1"});
        EXPECT_FALSE(TFrm_Dialog::VideoCallBusy);
        EXPECT_TRUE(d->findChild<QPushButton *>(QStringLiteral("MImg_Invite"))->isEnabled());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(call.isNull());
        // Once ended, the end does nothing more.
        main.Calls.clear();
        (d->*end)();
        EXPECT_TRUE(main.Matching("SendAUC").isEmpty());
        delete d;
    }

    // The call window's close button asks the chat window to end the call.
    TFrm_Dialog *d = Open();
    StartCall(d);
    QTest::mouseClick(d->CallWindow()->findChild<QWidget *>(QStringLiteral("btn_Close")), Qt::LeftButton);
    EXPECT_FALSE(d->VideoChatActive);
    EXPECT_EQ(Lines(d).last(), Caption(d, "lee") + QStringLiteral(" 님과의 화상대화를 종료했습니다."));
}

TEST_F(VideoCallTest, PartnerGoingOfflineOrTheWindowClosingEndsTheCall)
{
    TFrm_Dialog *d = Open();
    StartCall(d);
    TBuddyStatus offline;
    offline.SetId("lee");
    offline.SetStatusCode("OFF");
    d->ChangeBuddyStatus(offline);
    EXPECT_FALSE(d->VideoChatActive);
    EXPECT_TRUE(main.Matching("SendAUC").isEmpty());
    EXPECT_EQ(Lines(d).last(), Caption(d, "lee") + QStringLiteral(" 님이 오프라인 상태가 되었습니다."));

    // Closing during a call asks; No keeps both windows, Yes ends the call and goes on closing.
    TFrm_Dialog *other = Open("S2");
    StartCall(other);
    QPointer<TfrmVChatMain> call = other->CallWindow();
    answers.push_back(QMessageBox::No);
    EXPECT_FALSE(other->close());
    EXPECT_EQ(questions.last(), QStringLiteral("화상대화 중입니다. 종료하시겠습니까?"));
    EXPECT_TRUE(other->VideoChatActive);
    EXPECT_TRUE(call && call->isVisible());
    answers.push_back(QMessageBox::Yes);
    other->close();
    EXPECT_FALSE(TFrm_Dialog::VideoCallBusy);
    EXPECT_EQ(main.Matching("SendAUC"), QStringList{"SendAUC 0 lee 2  S2 1"});
}

TEST_F(VideoCallTest, AddressesAndCallCommands)
{
    TFrm_Dialog *d = Open("S1", true);
    d->SessionMembers[1].SetStatusCode("OFF");
    d->MImg_VideoChatClick();
    main.Calls.clear();
    d->ReceiveAUC("1", "lee", "0", "S1", "kim");
    // The requester offers its call server to the first participant, marked as the asking side.
    EXPECT_EQ(main.Matching("SendIPI"),
              QStringList{QStringLiteral("SendIPI 2 lee 4  S1 10.0.0.5\r\n192.168.1.5 1.2.3.4 7001 true")});
    // Without a call server: code 4 and port 0; asked by the partner: the other side's mark.
    main.Calls.clear();
    main.AudioChatPort = 0;
    d->WaitAudioChatConnection(false);
    EXPECT_EQ(main.Matching("SendIPI"),
              QStringList{QStringLiteral("SendIPI 4 lee 4  S1 10.0.0.5\r\n192.168.1.5 1.2.3.4 0 false")});

    // The partner's addresses are taken once a call.
    EXPECT_TRUE(d->ReceiveIPI(false, QStringLiteral("10.0.0.9"), 7002, QStringLiteral("5.6.7.8")));
    EXPECT_EQ(d->PeerAddresses, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(d->PeerPublicAddress, QStringLiteral("5.6.7.8"));
    EXPECT_FALSE(d->ReceiveIPI(false, QStringLiteral("10.0.0.10"), 7002, QString()));
    EXPECT_EQ(d->PeerAddresses, QStringLiteral("10.0.0.9"));

    // The call window's commands go to the partner alone, never to the offline member.
    main.Calls.clear();
    d->SendP2PCommand(PackCommandFields({"STOPCAM"}));
    const QString packed = QString::fromUtf8(PackCommandFields({"STOPCAM"}));
    EXPECT_EQ(main.Matching("SendAUC"), QStringList{QStringLiteral("SendAUC 1 lee 10 ") + packed + " S1 0"});
    // Received ones reach the call window.
    d->ReceiveP2PCommand("lee", PackCommandFields({"NOCAM"}));
    EXPECT_EQ(d->CallWindow()->Call().PartnerNote(), QStringLiteral("카메라 없음"));

    d->TerminateAudioChat();
    EXPECT_TRUE(d->PeerAddresses.isEmpty());
    EXPECT_FALSE(d->ReceiveIPI(false, QStringLiteral("10.0.0.9"), 7002, QString())) << "no call runs";
}

// A third member of the session neither steers nor hears the call: its commands, its request and
// its cancel change nothing, and what the call sends goes to the partner alone.
TEST_F(VideoCallTest, AThirdMemberNeitherSteersNorHearsTheCall)
{
    TFrm_Dialog *d = Open("S1", true);
    StartCall(d);
    const QByteArray noCamera = PackCommandFields({"NOCAM"});

    d->ReceiveP2PCommand("park", noCamera);
    EXPECT_NE(d->CallWindow()->Call().PartnerNote(), QStringLiteral("카메라 없음")) << "park's command reached the call";
    d->ReceiveAUC("0", "park", "0", "S1", "kim");
    EXPECT_EQ(main.Matching("SendAUC"), QStringList{"SendAUC 1 park 2  S1 2"}) << "park is told the line is busy";
    d->ReceiveAUC("0", "park", "1", "S1", "kim");
    EXPECT_TRUE(d->VideoChatActive);
    EXPECT_EQ(d->VideoPartnerId, "lee");

    main.Calls.clear();
    d->SendP2PCommand(PackCommandFields({"STOPCAM"}));
    EXPECT_EQ(main.Matching("SendAUC"), QStringList{QStringLiteral("SendAUC 1 lee 10 ") +
                                                    QString::fromUtf8(PackCommandFields({"STOPCAM"})) + " S1 0"});
    d->WaitAudioChatConnection(false);
    EXPECT_EQ(main.Matching("SendIPI").size(), 1);
    EXPECT_TRUE(main.Matching("SendIPI").value(0).startsWith(QStringLiteral("SendIPI 2 lee 4 ")));
    d->ReceiveP2PCommand("lee", noCamera);
    EXPECT_EQ(d->CallWindow()->Call().PartnerNote(), QStringLiteral("카메라 없음"));
    d->TerminateAudioChat();

    // A call with the second member: the first is not its partner, even while offline.
    d->SessionMembers[0].SetStatusCode("OFF");
    answers.push_back(QMessageBox::Yes);
    d->ReceiveAUC("0", "park", "0", "S1", "kim");
    ASSERT_TRUE(d->VideoChatActive);
    main.Calls.clear();
    d->WaitAudioChatConnection(false);
    EXPECT_EQ(main.Matching("SendIPI").size(), 1);
    EXPECT_TRUE(main.Matching("SendIPI").value(0).startsWith(QStringLiteral("SendIPI 2 park 4 ")));
    d->SendP2PCommand(noCamera);
    EXPECT_EQ(main.Matching("SendAUC").size(), 1);
    EXPECT_TRUE(main.Matching("SendAUC").value(0).startsWith(QStringLiteral("SendAUC 1 park 10 ")));
    d->TerminateAudioChat();
}
