// Two messengers against the test service on a loopback address of their own: lee in this test's
// window, kim in a program of his own (ChatPeer.h). kim's link to the message server goes as a
// network's would: he leaves lee's chat and stays signed in, so a line lee writes is held while
// kim is invited back. A messenger that takes the invitation gets the line; one that hangs
// (stopped) keeps lee's window waiting only so long: the line goes back into the input and lee is
// told. A line still held when lee closes the window or his program ends is stored as not
// delivered, and the close tells it. kim's messenger, going on later, takes lee's old invitation
// to a session lee has left: it does not join it, and its next 대화하기 to lee works.
// A chat that lee opens while kim's messenger hangs names kim, holds lee's line for him and gives
// it back after the same wait, and keeps it at the close; a second 대화하기 to kim meanwhile brings
// that window forward instead of inviting him from another; a line refused because kim went offline
// is kept at the close too.
#include "ChatPeer.h"
#include "fakes/LoopbackAddress.h"
#include "history/HistoryRecords.h"
#include "history/HistoryServices.h"
#include "history/MsgHistory.h"
#include "platform/TerminateSignals.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <csignal>
#include <unistd.h>

namespace {

const QString LeftText = QStringLiteral(" 님이 대화방을 나갔습니다.");
const QString NoAnswerText = QStringLiteral(" 님이 응답하지 않아 대화를 보내지 못했습니다.");
const QString UndeliveredMark = QStringLiteral("보내지 못한 대화: ");

class HeldLineChat : public TwoMessengers
{
protected:
    static constexpr int WaitMs = 3000;

    HeldLineChat()
        : TwoMessengers(orlin::test::Loopback(119))
    {}
    void SetUp() override
    {
        TwoMessengers::SetUp();
        Windows().Context().AnswerWaitMs = WaitMs;
    }

    // lee's chat with kim, kim in it and a first line through.
    void StartChat()
    {
        StartKim();
        if (HasFatalFailure())
            return;
        chat = qobject_cast<TFrm_Dialog *>(window->OpenDialogWindow({Kim()}).Window);
        ASSERT_FALSE(chat.isNull());
        ASSERT_TRUE(spinUntil([&] { return TBuddyInfoList::CountArrBuddyInfo(chat->SessionMembers) == 1; }, 20000))
            << kim->Output();
        session = chat->SessionCode;
        Write(chat, QStringLiteral("처음 인사"));
        ASSERT_TRUE(kim->Told(QStringLiteral("SHOWS "), QStringLiteral("처음 인사"), 20000)) << kim->Output();
    }
    // kim's link to the message server goes; he stays signed in, and lee's window shows him leave.
    void KimLeaves()
    {
        const qsizetype left = View(chat).count(LeftText);
        messageServer->Disconnect(DemoId(QStringLiteral("kim")));
        ASSERT_TRUE(spinUntil([&] { return View(chat).count(LeftText) == left + 1 && chat->PartnerLeft; }, 10000))
            << View(chat).toStdString();
        ASSERT_TRUE(IsOnlineStatus(Kim().StatusCode()));
        // His messenger has closed its window of the lost link.
        ASSERT_TRUE(kim->ChatsAre(QStringLiteral("CHATS 0"), 10000)) << kim->Output();
    }
    // The lines of the session stored as not delivered.
    QStringList Undelivered()
    {
        int skip = 0;
        QStringList senders;
        QList<THistoryPacketData> lines;
        window->DmHistory()->ViewInDialog(QString::fromUtf8(session), skip, senders, lines);
        QStringList texts;
        for (const THistoryPacketData &line : lines)
            if (line.ContentsType == "F" && QString::fromUtf8(line.Packet).startsWith(UndeliveredMark))
                texts << QString::fromUtf8(line.Packet);
        return texts;
    }
    // kim's name as lee's windows write it.
    QString KimCaption() const
    {
        const TBuddyInfo record = Kim();
        QString caption;
        TBuddyInfoList::GetTreeCaption(&record, true, caption);
        return caption;
    }
    // Whether the message box lists the session with kim.
    bool ListedWithKim()
    {
        TNoteFilter all;
        all.StartDate = QStringLiteral("2000-01-01 00:00:00");
        all.EndDate = QStringLiteral("2999-12-31 23:59:59");
        QList<TDialogHistory> sessions;
        window->DmHistory()->ListInDialog(all, false, sessions);
        for (const TDialogHistory &listed : sessions)
            if (listed.SessionCode == session && listed.SenderID.contains(DemoId(QStringLiteral("kim")).toUtf8()))
                return true;
        return false;
    }
    // lee's close of the chat: a box says the line was kept, and the window goes.
    void CloseKeeping(const QString &line)
    {
        const qsizetype told = boxes.size();
        chat->close();
        ASSERT_TRUE(spinUntil([&] { return chat.isNull(); }, 5000));
        ASSERT_EQ(boxes.size(), told + 1) << boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(
            boxes.last().startsWith(QStringLiteral("상대방에게 보내지 못한 대화를 메시지 보관함에 저장했습니다.")))
            << boxes.last().toStdString();
        EXPECT_TRUE(boxes.last().contains(line));
        EXPECT_EQ(Undelivered(), QStringList{UndeliveredMark + line});
        EXPECT_TRUE(ListedWithKim());
    }
    // How many lines of the session the service relayed from sender>receiver with that command.
    int Relayed(const char *route, const char *command)
    {
        int count = 0;
        for (const QByteArray &body : service->RelayedBodies())
            count += body.startsWith(DemoIds(route) + ' ' + command + ' ') && body.contains(' ' + session + ' ');
        return count;
    }

    QPointer<TFrm_Dialog> chat;
    QByteArray session;
};

} // namespace

TEST_F(HeldLineChat, AHeldLineReachesAPartnerWhoAnswersComesBackWhenHeDoesNotAndIsKeptAndToldAtTheClose)
{
    StartChat();
    if (HasFatalFailure())
        return;

    // kim's messenger takes the invitation back: the held line reaches him once.
    KimLeaves();
    if (HasFatalFailure())
        return;
    const QString answered = QStringLiteral("다시 왔어요?");
    Write(chat, answered);
    EXPECT_EQ(chat->Lbl_Info->text(), QStringLiteral("연결 중입니다."));
    EXPECT_TRUE(kim->Told(QStringLiteral("SHOWS "), answered, 30000)) << kim->Output();
    ASSERT_TRUE(spinUntil([&] { return View(chat).contains(answered); }, 10000)) << View(chat).toStdString();
    EXPECT_FALSE(View(chat).contains(NoAnswerText));

    // kim leaves again and his messenger hangs: the invitation gets no answer. Within the bound
    // lee's window says so, and the line is back in the input, which takes keys and clicks.
    KimLeaves();
    if (HasFatalFailure())
        return;
    kim->Freeze();
    const QString held = QStringLiteral("거기 누구 없어요?");
    QElapsedTimer waited;
    waited.start();
    Write(chat, held);
    EXPECT_EQ(chat->Lbl_Info->text(), QStringLiteral("연결 중입니다."));
    EXPECT_TRUE(chat->MREdt_Contents->PlainText().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return View(chat).contains(NoAnswerText); }, WaitMs + 10000))
        << View(chat).toStdString();
    EXPECT_GE(waited.elapsed(), WaitMs - 500);
    EXPECT_EQ(chat->MREdt_Contents->PlainText(), held);
    EXPECT_TRUE(chat->Lbl_Info->text().isEmpty());
    EXPECT_TRUE(chat->Pnl_ContentsSend->isEnabled());
    ASSERT_TRUE(chat->MImg_Send->isEnabled());
    QTest::mouseClick(chat->MImg_Send, Qt::LeftButton);
    EXPECT_TRUE(chat->MREdt_Contents->PlainText().isEmpty());
    EXPECT_EQ(chat->Lbl_Info->text(), QStringLiteral("연결 중입니다."));
    EXPECT_FALSE(View(chat).contains(held));

    // lee closes the window with the line held: a box tells it, it is stored as not delivered,
    // and the window leaves the session.
    const qsizetype told = boxes.size();
    chat->close();
    ASSERT_TRUE(spinUntil([&] { return chat.isNull(); }, 5000));
    ASSERT_EQ(boxes.size(), told + 1) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(boxes.last().startsWith(QStringLiteral("상대방에게 보내지 못한 대화를 메시지 보관함에 저장했습니다.")))
        << boxes.last().toStdString();
    EXPECT_TRUE(boxes.last().contains(held));
    EXPECT_EQ(Undelivered(), QStringList{UndeliveredMark + held});
    EXPECT_TRUE(spinUntil([&] { return messageServer->ReceivedLines().contains("EXS " + EncodeDOP(session)); }, 5000));

    // kim's messenger goes on and takes lee's old invitation: lee's messenger answers that it has
    // no window of that session, and kim's does not join it.
    const int accepted = Relayed("kim>lee", "LAU 12");
    kim->Thaw();
    ASSERT_TRUE(spinUntil([&] { return Relayed("kim>lee", "LAU 12") > accepted; }, 20000));
    ASSERT_TRUE(spinUntil([&] { return Relayed("lee>kim", "LAU 16") > 0; }, 20000));
    EXPECT_TRUE(kim->ChatsAre(QStringLiteral("CHATS 0"), 10000)) << kim->Output();

    // Its next 대화하기 to lee opens a chat that works: lee's messenger joins, lines go through.
    // (kim's list hears lee's presence when it changes: the test service tells a list none at its start.)
    window->SendCSN(true, "ONL", QByteArray());
    kim->Command(QStringLiteral("CHAT lee"));
    ASSERT_TRUE(spinUntil(
        [&] {
            return TFrm_Dialog::DialogCount() == 1 &&
                   TBuddyInfoList::CountArrBuddyInfo(TFrm_Dialog::Dialogs().front()->SessionMembers) == 1;
        },
        30000))
        << kim->Output();
    QPointer<TFrm_Dialog> again = TFrm_Dialog::Dialogs().front();
    EXPECT_TRUE(kim->ChatsAre(QStringLiteral("CHATS 1 [input=1 members=1 info="), 20000)) << kim->Output();
    kim->Command(QStringLiteral("SAY 새로 시작해요"));
    EXPECT_TRUE(
        spinUntil([&] { return !again.isNull() && View(again).contains(QStringLiteral("새로 시작해요")); }, 20000))
        << kim->Output();
    // A close with nothing held tells nothing.
    if (again)
        again->close();
    EXPECT_EQ(boxes.size(), told + 1);
}

TEST_F(HeldLineChat, ALineStillHeldWhenTheProgramEndsIsStoredAsNotDelivered)
{
    StartChat();
    if (HasFatalFailure())
        return;
    KimLeaves();
    if (HasFatalFailure())
        return;
    kim->Freeze();
    const QString held = QStringLiteral("퇴근 전에 답 주세요");
    Write(chat, held);
    ASSERT_EQ(chat->Lbl_Info->text(), QStringLiteral("연결 중입니다."));

    // The desktop's log-out ends lee's program: TERM and HUP together, run as the entry runs them.
    platform::installTerminateSignals();
    platform::setTerminateAction([target = QPointer<TFrm_Main_Orlin>(window.get())] {
        if (target)
            target->TerminateApplication();
    });
    const qsizetype told = boxes.size();
    ::kill(::getpid(), SIGTERM);
    ::kill(::getpid(), SIGHUP);
    const bool left = spinUntil([&] { return chat.isNull(); }, 10000);
    platform::setTerminateAction({});
    ASSERT_TRUE(left);
    // No box can wait at an end: the history keeps the line and the log says it.
    EXPECT_EQ(boxes.size(), told);
    EXPECT_EQ(Undelivered(), QStringList{UndeliveredMark + held});
    EXPECT_TRUE(spinUntil([&] { return ReadLog("ERROR").contains(QStringLiteral("never reached")); }, 5000))
        << ReadLog("ERROR").toStdString();
}

TEST_F(HeldLineChat, AChatWithAPartnerWhoseMessengerDoesNotAnswerNamesHimAndKeepsTheLine)
{
    StartKim();
    if (HasFatalFailure())
        return;
    kim->Freeze();
    chat = qobject_cast<TFrm_Dialog *>(window->OpenDialogWindow({Kim()}).Window);
    ASSERT_FALSE(chat.isNull());
    // As soon as the session is made, the window names whom it waits for.
    ASSERT_TRUE(spinUntil([&] { return !chat->SessionCode.isEmpty(); }, 10000));
    session = chat->SessionCode;
    EXPECT_EQ(chat->windowTitle(), KimCaption());
    ASSERT_EQ(chat->TV_Buddy->topLevelItemCount(), 1);
    EXPECT_TRUE(chat->TV_Buddy->topLevelItem(0)->text(0).endsWith(QStringLiteral("(응답 대기 중)")))
        << chat->TV_Buddy->topLevelItem(0)->text(0).toStdString();

    // lee's line waits for him; after the bound the window says he does not answer and the line is
    // back in the input.
    const QString held = QStringLiteral("회의 자료 보셨어요?");
    QElapsedTimer waited;
    waited.start();
    Write(chat, held);
    EXPECT_TRUE(chat->MREdt_Contents->PlainText().isEmpty());
    EXPECT_EQ(chat->Lbl_Info->text(), QStringLiteral("연결 중입니다."));
    ASSERT_TRUE(spinUntil([&] { return View(chat).contains(KimCaption() + NoAnswerText); }, WaitMs + 10000))
        << View(chat).toStdString();
    EXPECT_GE(waited.elapsed(), WaitMs - 500);
    EXPECT_EQ(chat->MREdt_Contents->PlainText(), held);
    EXPECT_TRUE(chat->TV_Buddy->topLevelItem(0)->text(0).endsWith(QStringLiteral("(응답 없음)")));

    // Closed with the line given back: kept as not delivered, listed with kim.
    CloseKeeping(held);
}

TEST_F(HeldLineChat, ASecondChatToAPartnerWhoDoesNotAnswerBringsTheWaitingWindowForward)
{
    StartKim();
    if (HasFatalFailure())
        return;
    kim->Freeze();
    chat = qobject_cast<TFrm_Dialog *>(window->OpenDialogWindow({Kim()}).Window);
    ASSERT_FALSE(chat.isNull());
    ASSERT_TRUE(spinUntil([&] { return !chat->SessionCode.isEmpty(); }, 10000));
    session = chat->SessionCode;
    ASSERT_EQ(TFrm_Dialog::DialogCount(), 1);

    // While the window waits for him, and once it said he does not answer, 대화하기 to kim again
    // opens no second window and sends no second invitation.
    const auto openAgain = [&] {
        window->OpenDialogWindow({Kim()});
        QTest::qWait(500);
        EXPECT_EQ(TFrm_Dialog::DialogCount(), 1);
        EXPECT_EQ(TFrm_Dialog::Dialogs().front(), chat.data());
    };
    openAgain();
    ASSERT_TRUE(
        spinUntil([&] { return View(chat).contains(QStringLiteral(" 님이 응답하지 않습니다.")); }, WaitMs + 10000))
        << View(chat).toStdString();
    openAgain();
    int invitations = 0;
    for (const QByteArray &body : service->RelayedBodies())
        invitations += body.startsWith(DemoIds("lee>kim") + " LAU 2 ");
    EXPECT_EQ(invitations, 1);

    // Control: kim's messenger goes on and enters that window; 대화하기 to him still finds it.
    kim->Thaw();
    ASSERT_TRUE(spinUntil([&] { return TBuddyInfoList::CountArrBuddyInfo(chat->SessionMembers) == 1; }, 20000))
        << kim->Output();
    openAgain();
    EXPECT_EQ(chat->SessionCode, session);
}

TEST_F(HeldLineChat, APartnerWhoAnswersGetsALineWrittenBeforeHeEnteredOnce)
{
    StartKim();
    if (HasFatalFailure())
        return;
    chat = qobject_cast<TFrm_Dialog *>(window->OpenDialogWindow({Kim()}).Window);
    ASSERT_FALSE(chat.isNull());
    ASSERT_TRUE(spinUntil([&] { return !chat->SessionCode.isEmpty(); }, 10000));
    EXPECT_EQ(chat->windowTitle(), KimCaption());
    // Written at once, before kim's messenger has entered.
    const QString line = QStringLiteral("들어오시면 보세요");
    Write(chat, line);
    EXPECT_TRUE(chat->MREdt_Contents->PlainText().isEmpty());
    EXPECT_EQ(chat->Lbl_Info->text(), QStringLiteral("연결 중입니다.")); // held for him
    ASSERT_TRUE(kim->Told(QStringLiteral("SHOWS "), line, 20000)) << kim->Output();
    ASSERT_TRUE(spinUntil([&] { return View(chat).contains(line); }, 10000)) << View(chat).toStdString();
    EXPECT_EQ(TBuddyInfoList::CountArrBuddyInfo(chat->SessionMembers), 1);
    EXPECT_EQ(chat->windowTitle(), KimCaption());
    // Past the bound nothing says he did not answer, and each side shows the line once.
    QTest::qWait(WaitMs + 500);
    EXPECT_FALSE(View(chat).contains(QStringLiteral("응답하지")));
    EXPECT_EQ(View(chat).count(line), 1);
    const QStringList told = QString::fromStdString(kim->Output()).split(QLatin1Char('\n'));
    EXPECT_EQ(std::count_if(told.begin(), told.end(),
                            [&](const QString &said) {
                                return said.startsWith(QStringLiteral("SHOWS ")) && said.contains(line);
                            }),
              1)
        << kim->Output();
}

TEST_F(HeldLineChat, ALineRefusedForAPartnerWhoWentOfflineIsKeptAtTheClose)
{
    StartChat();
    if (HasFatalFailure())
        return;
    // kim's program ends as the desktop's log-out ends it: he leaves and goes offline.
    ASSERT_TRUE(kim->EndsOn({SIGTERM, SIGHUP}, 30000)) << kim->Output();
    ASSERT_TRUE(spinUntil([&] { return View(chat).contains(LeftText) && !IsOnlineStatus(Kim().StatusCode()); }, 10000))
        << View(chat).toStdString();
    const QString line = QStringLiteral("내일 다시 얘기해요");
    Write(chat, line);
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last(), QStringLiteral("상대방이 오프라인 상태입니다. 더 이상 대화를 진행할 수 없습니다."));
    EXPECT_EQ(chat->MREdt_Contents->PlainText(), line);
    CloseKeeping(line);
}
