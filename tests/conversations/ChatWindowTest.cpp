// The chat window against a recording main window: both session roads, the close rules, the
// lines it shows and stores, the send checks and the keys of its input.
#include "ConversationFixture.h"

#include "conversations/ChatLines.h"
#include "conversations/uDialogFrm.h"
#include "core/CommonClass.h"
#include "core/Emoticon.h"
#include "core/MTransparentRichEdit.h"
#include "protocol/uMsgPacketInfo.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <functional>

namespace {

// Builds the line as the window would receive it: the packet's frames are parsed one by one, added
// as chunks and joined by Combine at the end, so tests feed SaveInDialog data that has been
// through the packet code both ways.
std::unique_ptr<TMsgPacketData> Line(const QByteArray &sender, const QString &name, const QByteArray &session,
                                     const QByteArray &body, const QString &plain = QString())
{
    chatlines::TChatLine line;
    line.WindowKey = "K";
    line.SessionCode = session;
    line.SenderId = sender;
    // The name goes in as code page 949 bytes, not as a QString, so a Korean name also passes
    // through the conversion back to Unicode before a header can show it.
    line.SenderName = Cp949::fromUnicode(name);
    line.Rtf = body;
    line.PlainText = plain;
    line.Font = QFont(QStringLiteral("굴림"), 9);
    line.Color = Qt::black;
    const auto packet = chatlines::MakeChatPacket(line);
    auto data = std::make_unique<TMsgPacketData>();
    // Every frame has to be added before Combine, because a long body may be spread over several
    // of them.
    for (const QByteArray &frame : packet->Frames) {
        TMsgPacket chunk = TMsgPacketRecv(frame, true).Packet;
        data->AddPacket(chunk);
    }
    data->Combine(true, false);
    return data;
}

} // namespace

// Adds to the fixture a window that has already entered its session, so that most tests start at
// the point where lines can be sent and received.
class ChatWindowTest : public ConversationFixture
{
protected:
    // A one-to-one window with lee in session S1 on 127.0.0.220.
    TFrm_Dialog *OpenWithLee()
    {
        // The third argument is false for a window that joins someone else's session and true for
        // one that makes its own. The window has no parent and deletes itself when it leaves, so
        // tests that close it watch it through a QPointer.
        auto *d = new TFrm_Dialog(nullptr, context, false, false);
        d->ChangeSession(Person("lee", QStringLiteral("이영희")), "S1");
        d->RequestERS(QStringLiteral("127.0.0.220"));
        // The three calls keep the order of a real entry: the session and inviter first, then the
        // server to enter, then the server's answer. "10" accepts the entry and turns the input
        // on; "20" is used further down as the refusal.
        d->ReceiveERS("10", "S1", Person("kim", QStringLiteral("김철수")));
        // The calls made while entering are dropped, so the exact lists compared in the tests hold
        // only what happens afterwards.
        main.Calls.clear();
        history.Calls.clear();
        return d;
    }
    QString ViewText(TFrm_Dialog *d) const { return d->MRedt_View->document()->toPlainText(); }
};

TEST_F(ChatWindowTest, CreatorMakesTheSessionAndInvitesTheOnlineBuddies)
{
    // With an answer set, the server choice made inside MakeSession completes at once, so one call
    // runs through SendRMS and on to GetMSConnection. Without it a test has to deliver the choice
    // itself.
    main.RMSAnswer = QStringLiteral("127.0.0.220");
    auto *d = new TFrm_Dialog(nullptr, context, true, false);
    EXPECT_EQ(d->Lbl_Info->text(), QStringLiteral("연결 중입니다."));
    EXPECT_EQ(d->AddRequestBuddy(Person("lee", QStringLiteral("이영희")), true), 1);
    // AddRequestBuddy returns the number of people waiting to be invited. An offline one still
    // counts, giving 2, and adding lee a second time leaves it at 2.
    EXPECT_EQ(d->AddRequestBuddy(Person("park", QStringLiteral("박"), "OFF"), true), 2);
    EXPECT_EQ(d->AddRequestBuddy(Person("lee", QStringLiteral("이영희")), true), 2);
    d->MakeSession(QByteArray());
    EXPECT_EQ(main.Matching("SendRMS"), QStringList{"SendRMS 5 " + d->Key});
    EXPECT_EQ(main.Matching("GetMSConnection"), QStringList{"GetMSConnection 127.0.0.220 MKS " + d->Key + " \r\n"});
    EXPECT_TRUE(d->SessionRequested);
    EXPECT_EQ(d->Lbl_Info->text(), QStringLiteral("대화를 시작합니다."));
    // The input stays off until the server confirms the session, since there is no session code to
    // send a line into before ReceiveMKS.
    EXPECT_FALSE(d->MREdt_Contents->isEnabled());

    d->ReceiveMKS("echo", "S9");
    // S9 comes from the server's answer. Of the two people waiting only lee is invited, because
    // park was added as OFF, yet the waiting list is emptied of both.
    EXPECT_EQ(main.Matching("SendLAU"), QStringList{"SendLAU 2 lee 2  S9  "});
    EXPECT_TRUE(d->RequestedBuddies.empty());
    EXPECT_TRUE(d->MREdt_Contents->isEnabled());
    EXPECT_EQ(TFrm_Dialog::FindDialogBySession("S9"), d);
}

TEST_F(ChatWindowTest, TwentySixthBuddyIsRefusedOnce)
{
    auto *d = new TFrm_Dialog(nullptr, context, true, false);
    // Each added person returns the new count, 1 up to the maximum. The next one gets -1 and a
    // single message box, and the loop itself must not have raised any.
    for (int i = 0; i < TFrm_Dialog::MaxParticipants; ++i)
        ASSERT_EQ(
            d->AddRequestBuddy(Person(QByteArray("u" + QByteArray::number(i)).constData(), QStringLiteral("u")), true),
            i + 1);
    EXPECT_EQ(d->AddRequestBuddy(Person("u99", QStringLiteral("u")), true), -1);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("25명까지 동시 대화가 가능합니다.")});
}

TEST_F(ChatWindowTest, FailedServerChoiceOrRefusedSessionLeavesNothingHeld)
{
    // No valid server: the window closes.
    QPointer<TFrm_Dialog> closed = new TFrm_Dialog(nullptr, context, true, false);
    closed->show();
    closed->RequestMKS(5, "20", QString());
    // The wait lets pending events run. Deferred deletes are then flushed explicitly, so the check
    // does not depend on when the event loop would get to them.
    QTest::qWait(1);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());

    // The message server refuses the session: told, and its connection use is not released twice.
    main.RMSAnswer = QStringLiteral("127.0.0.220");
    auto *d = new TFrm_Dialog(nullptr, context, true, false);
    d->MakeSession(QByteArray());
    d->ReceiveMKSFailed();
    EXPECT_FALSE(d->SessionRequested);
    EXPECT_EQ(d->Lbl_Info->text(), QStringLiteral("대화 세션 생성이 실패했습니다."));
    // A prepared answer for any question the close may ask. The two checks below then show that
    // closing after the refusal neither releases the connection nor sends a leave line.
    answers = {QMessageBox::Yes};
    d->close();
    EXPECT_TRUE(main.Matching("DeleteMSByAddress").isEmpty());
    EXPECT_TRUE(main.Matching("SendTextByBasToMS").isEmpty());
}

TEST_F(ChatWindowTest, InviteeEntersOrTellsTheInviterWhenNoServerIsReachable)
{
    TFrm_Dialog *d = OpenWithLee();
    EXPECT_EQ(d->PartnerId, "lee");
    EXPECT_TRUE(d->SessionRequested);
    EXPECT_TRUE(d->MREdt_Contents->isEnabled());
    EXPECT_EQ(d->windowTitle().isEmpty(), false);

    // From here on no connection can be had, so RequestERS fails inside the call. The inviter gets
    // code 30 in the LAU line, where an invitation carries 2, and the window deletes itself.
    main.HasConnection = false;
    QPointer<TFrm_Dialog> lonely = new TFrm_Dialog(nullptr, context, false, false);
    lonely->ChangeSession(Person("park", QStringLiteral("박")), "S2");
    lonely->RequestERS(QStringLiteral("127.0.0.220"));
    EXPECT_EQ(main.Matching("SendLAU"), QStringList{"SendLAU 30 park 2  S2  "});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(lonely.isNull());

    // A new invitation into a window with a session leaves the old one first.
    main.Calls.clear();
    main.HasConnection = true;
    d->ChangeSession(Person("lee", QStringLiteral("이영희")), "S3");
    // Only S1 is left: one EXS line and one release of its connection. The new session is taken
    // over but not yet entered, as RequestERS has not been called for S3.
    EXPECT_EQ(main.Matching("SendTextByBasToMS"), QStringList{"SendTextByBasToMS 127.0.0.220 6932 EXS S1\r\n"});
    EXPECT_EQ(main.Matching("DeleteMSByAddress").size(), 1);
    EXPECT_EQ(d->SessionCode, "S3");
}

TEST_F(ChatWindowTest, MemberEnteringIsAskedForAwayAndAnnouncedInGroups)
{
    TFrm_Dialog *d = OpenWithLee();
    d->ReceiveSMB("S1", Person("park", QStringLiteral("박민수")));
    EXPECT_EQ(d->SessionMembers.size(), 2u);
    // PartnerId names the other side only while the talk is one-to-one. A second member empties
    // it, and the window then follows the group rules when it is closed.
    EXPECT_TRUE(d->PartnerId.isEmpty());
    EXPECT_EQ(main.Matching("SendBSN"), QStringList{"SendBSN park 1 "});
    EXPECT_EQ(main.Matching("SendAWY"), QStringList{"SendAWY 0 park 2  S1 "});
    EXPECT_TRUE(ViewText(d).contains(QStringLiteral("님이 대화에 참여했습니다.")));
    EXPECT_TRUE(history.Calls.filter(QStringLiteral("SaveInDialog")).isEmpty()); // SMB lines are not stored
    // The title names one member and counts the rest, so two members give " 외 1명".
    EXPECT_TRUE(d->windowTitle().contains(QStringLiteral(" 외 1명")));
    // Lines for another session change nothing.
    d->ReceiveSMB("S2", Person("choi", QStringLiteral("최")));
    EXPECT_EQ(d->SessionMembers.size(), 2u);
}

TEST_F(ChatWindowTest, ClosingWithThePartnerPresentOnlyHidesAndLeavingReleasesOnce)
{
    TFrm_Dialog *d = OpenWithLee();
    d->show();
    // Showing the window tells the session with SFS, hiding it sends CFS, and leaving sends EXS.
    // Hiding keeps the session and its connection, which is why EXS is missing until the very end.
    EXPECT_EQ(main.Matching("SendTextByBasToMS"), QStringList{"SendTextByBasToMS 127.0.0.220 6932 SFS S1\r\n"});
    main.Calls.clear();
    d->MREdt_Contents->setPlainText(QStringLiteral("draft"));
    d->close();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(main.Matching("SendTextByBasToMS"), QStringList{"SendTextByBasToMS 127.0.0.220 6932 CFS S1\r\n"});
    // Hiding throws the unsent draft away, although the window object lives on and can still be
    // found by its session.
    EXPECT_TRUE(d->MREdt_Contents->document()->isEmpty());
    EXPECT_EQ(TFrm_Dialog::FindDialogBySession("S1"), d);

    // The partner hides his window too: ours, hidden, leaves.
    QPointer<TFrm_Dialog> gone = d;
    main.Calls.clear();
    // Both sides are hidden now, so nobody is looking at the session any more. A visible window
    // would have a reason to stay; this one leaves and gives back its connection exactly once.
    d->ReceiveCFS("lee", "1");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(main.Matching("SendTextByBasToMS"), QStringList{"SendTextByBasToMS 127.0.0.220 6932 EXS S1\r\n"});
    EXPECT_EQ(main.Matching("DeleteMSByAddress"), QStringList{"DeleteMSByAddress 127.0.0.220 6932"});
}

// lee's program ended: the server tells the window he left. A line written then never shows as
// sent into a session nobody else is in: he is offline, and the person is told; he is online, and
// he is invited back once, the lines waiting until he is there.
TEST_F(ChatWindowTest, AfterThePartnerLeftALineWaitsForHimOrThePersonIsTold)
{
    TFrm_Dialog *d = OpenWithLee();
    d->show();
    main.Calls.clear();
    d->ReceiveEXS("S1", "lee");
    ASSERT_TRUE(d->isVisible());
    EXPECT_TRUE(d->PartnerLeft);
    EXPECT_TRUE(ViewText(d).contains(QStringLiteral(" 님이 대화방을 나갔습니다.")));

    // The window decides by the status in its own member list. The partner's entry stays there
    // after he left, so index 0 is still lee.
    d->SessionMembers[0].SetStatusCode("OFF");
    d->MREdt_Contents->setPlainText(QStringLiteral("어디 갔어요"));
    d->Btn_SendClick();
    EXPECT_EQ(boxes.last(), QStringLiteral("상대방이 오프라인 상태입니다. 더 이상 대화를 진행할 수 없습니다."));
    // A refused line stays in the input, so the person loses nothing and the same text can be sent
    // again below.
    EXPECT_EQ(d->MREdt_Contents->PlainText(), QStringLiteral("어디 갔어요"));

    d->SessionMembers[0].SetStatusCode("ONL");
    // The first click puts the line aside and invites lee again; the second only adds its line to
    // those waiting. That is why two clicks give one LAU and no SendTextToMS.
    d->Btn_SendClick();
    d->MREdt_Contents->setPlainText(QStringLiteral("둘째 줄"));
    d->Btn_SendClick();
    EXPECT_TRUE(main.Matching("SendTextToMS").isEmpty());
    EXPECT_EQ(main.Matching("SendLAU"), QStringList{"SendLAU 2 lee 2  S1  "});
    EXPECT_EQ(d->Lbl_Info->text(), QStringLiteral("연결 중입니다."));
    EXPECT_TRUE(d->MREdt_Contents->document()->isEmpty());
    // The waiting lines have left the input but are not in the view either, so they never look
    // delivered. The view gets a line only when the server echoes it.
    EXPECT_FALSE(ViewText(d).contains(QStringLiteral("어디 갔어요")));

    // He is back in the session: both lines go out, and show once the server returns them.
    d->ReceiveSMB("S1", Person("lee", QStringLiteral("이영희")));
    EXPECT_FALSE(d->PartnerLeft);
    EXPECT_EQ(main.Matching("SendTextToMS").size(), 2);
    EXPECT_TRUE(d->Lbl_Info->text().isEmpty());
    EXPECT_TRUE(ViewText(d).contains(QStringLiteral(" 님이 대화에 참여했습니다.")));
    EXPECT_FALSE(ViewText(d).contains(QStringLiteral("어디 갔어요")));
}

// A window joining the session of an invitation waits for its entry only so long, and not at all
// once the inviter answers that he has no window of that session: it closes instead of holding
// "연결 중입니다." with its input off, where every 대화하기 to that person would bring it back.
TEST_F(ChatWindowTest, AnInvitationWindowGivesUpWhenItsInviterLeftOrNoEntryComesInTime)
{
    // Shortens the wait for an entry so the timeout can be tested. It is set before the windows
    // are made, and each case later waits three times as long, 300 ms, to leave room for a slow
    // machine.
    context.AnswerWaitMs = 100;
    struct Case
    {
        const char *name;
        std::function<void(TFrm_Dialog *)> then;
        // The first flag is checked right after the action, the second after the wait. A window
        // that closes at once therefore has both set, and one that only times out has just the
        // second.
        bool closesAtOnce, closesLater;
    };
    const Case cases[] = {
        {"the inviter has no window of it", [](TFrm_Dialog *d) { d->InvitationGone("lee"); }, true, true},
        {"another person says so", [](TFrm_Dialog *d) { d->InvitationGone("park"); }, false, true},
        {"nothing comes", [](TFrm_Dialog *) {}, false, true},
        {"the server refuses the entry",
         [](TFrm_Dialog *d) {
             d->RequestERS(QStringLiteral("127.0.0.220"));
             d->ReceiveERS("20", "S4", Person("kim", QStringLiteral("김철수")));
         },
         true, true},
        {"entered in time",
         [](TFrm_Dialog *d) {
             d->RequestERS(QStringLiteral("127.0.0.220"));
             d->InvitationGone("lee"); // once the entry is asked for, the server decides
             d->ReceiveERS("10", "S4", Person("kim", QStringLiteral("김철수")));
         },
         false, false},
    };
    for (const Case &c : cases) {
        // The QPointer turns null when the window deletes itself, so both checks can ask about it
        // without touching a deleted object.
        QPointer<TFrm_Dialog> d = new TFrm_Dialog(nullptr, context, false, false);
        d->ChangeSession(Person("lee", QStringLiteral("이영희")), "S4");
        c.then(d);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(d.isNull(), c.closesAtOnce) << c.name;
        QTest::qWait(3 * context.AnswerWaitMs);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(d.isNull(), c.closesLater) << c.name;
        // Removes a window that entered in time and stayed open. For the others the pointer is
        // already null and the delete does nothing.
        delete d;
    }
}

// A window whose partner left does not wait for him hidden: closing it leaves the session, and so
// does every window, hidden ones too, at the program's end and the log-out, without a question.
TEST_F(ChatWindowTest, WindowsLeaveWhenThePartnerLeftAndAllLeaveAtTheEnd)
{
    TFrm_Dialog *left = OpenWithLee();
    left->show();
    left->ReceiveEXS("S1", "lee");
    main.Calls.clear();
    QPointer<TFrm_Dialog> gone = left;
    left->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(main.Matching("SendTextByBasToMS"), QStringList{"SendTextByBasToMS 127.0.0.220 6932 EXS S1\r\n"});

    TFrm_Dialog *hidden = OpenWithLee();
    hidden->show();
    hidden->close(); // lee is there: only hidden
    ASSERT_FALSE(hidden->isVisible());
    auto *group = new TFrm_Dialog(nullptr, context, false, false);
    group->ChangeSession(Person("park", QStringLiteral("박민수")), "S2");
    group->RequestERS(QStringLiteral("127.0.0.220"));
    // A second member makes this a group, the kind of window that asks before it leaves when the
    // user closes it. That makes the empty question list at the end meaningful.
    group->ReceiveSMB("S2", Person("choi", QStringLiteral("최")));
    group->show();
    main.Calls.clear();
    // With setting 3 an ordinary close asks whether to save the lines, so this is the setting most
    // likely to raise a question here.
    user->AutoSaveHistoryDialog3 = 3; // an end asks nothing, also with lines staged
    const QList<QPointer<TFrm_Dialog>> open{hidden, group};
    // Returns the number of windows that left: the hidden one and the group. The first window is
    // already deleted and is not counted.
    EXPECT_EQ(TFrm_Dialog::LeaveAllSessions(), 2);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<TFrm_Dialog> &d : open)
        EXPECT_TRUE(d.isNull());
    EXPECT_EQ(main.Matching("SendTextByBasToMS"), (QStringList{"SendTextByBasToMS 127.0.0.220 6932 EXS S1\r\n",
                                                               "SendTextByBasToMS 127.0.0.220 6932 EXS S2\r\n"}));
    EXPECT_TRUE(questions.isEmpty()) << questions.join('|').toStdString();
}

TEST_F(ChatWindowTest, GroupWindowAsksBeforeLeavingAndSaveQuestionCanKeepItOpen)
{
    TFrm_Dialog *d = OpenWithLee();
    d->ReceiveSMB("S1", Person("park", QStringLiteral("박민수")));
    d->show();
    // Answers are used in the order the questions come. No to the first question ends the close at
    // once, with the session untouched.
    answers = {QMessageBox::No};
    d->close();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(questions.last(), QStringLiteral("더 이상 이 대화 세션에 참여할 수 없습니다. 종료하시겠습니까?"));

    user->AutoSaveHistoryDialog3 = 3;
    // Yes agrees to leave and Cancel answers the save question after it. Cancel stops the whole
    // close, so the window must not have left the session before asking.
    answers = {QMessageBox::Yes, QMessageBox::Cancel};
    d->close();
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(questions.last().startsWith(QStringLiteral("대화 내용을 저장하시겠습니까?")));

    QPointer<TFrm_Dialog> gone = d;
    answers = {QMessageBox::Yes, QMessageBox::Yes};
    d->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    // Yes to saving moves the staged lines of S1 into the kept history in one call. The connection
    // is released once over all three closes, so the two stopped ones gave nothing back.
    EXPECT_EQ(history.Calls.filter(QStringLiteral("SaveInDialogFromTempAndDeleteTemp")),
              QStringList{QStringLiteral("SaveInDialogFromTempAndDeleteTemp S1")});
    EXPECT_EQ(main.Matching("DeleteMSByAddress").size(), 1);
}

TEST_F(ChatWindowTest, LinesShowTheirHeaderOnlyAfterAnotherSenderOrFiftySeconds)
{
    TFrm_Dialog *d = OpenWithLee();
    d->show();
    const QByteArray body = "{\\rtf1\\ansi hello\\par}";
    d->SaveInDialog(*Line("lee", QStringLiteral("이영희"), "S1", body));
    // Worked through: the first line has a header, the one 49 seconds later does not, the one 50
    // seconds after that does, and kim's has one because the sender changed. That makes two
    // headers for lee, one for kim and four bodies.
    now = now.addSecs(49);
    d->SaveInDialog(*Line("lee", QStringLiteral("이영희"), "S1", body));
    now = now.addSecs(50);
    d->SaveInDialog(*Line("lee", QStringLiteral("이영희"), "S1", body));
    d->SaveInDialog(*Line("kim", QStringLiteral("김철수"), "S1", body)); // our own line, echoed
    const QString text = ViewText(d);
    // Both headers read 09:05:07 although now moved on by 99 seconds between them, so the printed
    // time does not come from now, which only decides whether a header is due.
    EXPECT_EQ(text.count(QStringLiteral("이영희 님 [09:05:07] :")), 2);
    EXPECT_EQ(text.count(QStringLiteral("김철수 님 [09:05:07] :")), 1);
    EXPECT_EQ(text.count(QStringLiteral("hello")), 4);
    // No empty line may trail the last message, or the view would show a gap at its bottom.
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    EXPECT_EQ(d->LastRecvTime, main.ServerTime);
    EXPECT_EQ(d->Lbl_Info->text(), QStringLiteral("마지막 메시지 받은 시각 : 2024-03-03 09:05:07"));
    // Each line is stored kept (setting 1) with both members.
    const QStringList stored = history.Calls.filter(QRegularExpression(QStringLiteral("^SaveInDialog S1")));
    ASSERT_EQ(stored.size(), 4);
    EXPECT_TRUE(stored[0].startsWith(QStringLiteral("SaveInDialog S1 lee P ")));
    EXPECT_TRUE(stored[0].endsWith(QStringLiteral(" 2 hello")));

    // A sender who is no participant is neither shown nor stored; with another setting a
    // participant's line is staged.
    user->AutoSaveHistoryDialog3 = 2;
    d->SaveInDialog(*Line("stranger", QStringLiteral("낯선"), "S1", body));
    EXPECT_EQ(ViewText(d), text);
    EXPECT_TRUE(history.Calls.filter(QStringLiteral("stranger")).isEmpty());
    d->SaveInDialog(*Line("lee", QStringLiteral("이영희"), "S1", body));
    EXPECT_EQ(history.Calls.filter(QStringLiteral("SaveInDialogTemp S1 lee P")).size(), 1);
}

TEST_F(ChatWindowTest, PeerRtfWithKoreanColourAndEmoticonCodeIsShownRight)
{
    TFrm_Dialog *d = OpenWithLee();
    // "안녕 (방긋)" in red, as a peer's rich edit writes it: code page 949 bytes as \' escapes.
    const QByteArray body =
        "{\\rtf1\\ansi\\ansicpg949\\deff0{\\fonttbl{\\f0\\fnil\\fcharset129 \\'b1\\'bc\\'b8\\'b2;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;}"
        "\\viewkind4\\uc1\\pard\\cf1\\f0\\fs18 \\'be\\'c8\\'b3\\'e7 (\\'b9\\'e6\\'b1\\'df)\\cf0\\par}";
    // The code has to be a known one first. Otherwise the comparison with its picture slot further
    // down would prove nothing.
    ASSERT_EQ(TEmoticon::FindCode(QStringLiteral("(방긋)")) >= 0, true);
    d->SaveInDialog(*Line("lee", QStringLiteral("이영희"), "S1", body));
    QTextDocument *view = d->MRedt_View->document();
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("안녕")));
    bool red = false, emoticon = false;
    // Walks the text run by run, as a fragment holds characters of one format. Colour and picture
    // both belong to that format and cannot be read from the plain text.
    for (QTextBlock block = view->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.text().contains(QStringLiteral("안녕")))
                red = fragment.charFormat().foreground().color() == QColor(255, 0, 0);
            if (TEmoticon::PictureSlot(fragment.charFormat()) == TEmoticon::FindCode(QStringLiteral("(방긋)")))
                emoticon = true;
        }
    EXPECT_TRUE(red);
    // Either form passes: the code turned into its picture, or the code still readable as text.
    // What may not happen is that it vanishes.
    EXPECT_TRUE(emoticon || view->toPlainText().contains(QStringLiteral("(방긋)")));
}

TEST_F(ChatWindowTest, HiddenWindowShowsMinimisedWithoutFocusOnItsFirstLine)
{
    TFrm_Dialog *d = OpenWithLee();
    EXPECT_FALSE(d->isVisible());
    d->SaveInDialog(*Line("lee", QStringLiteral("이영희"), "S1", "hi"));
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->isMinimized());
    // A line arriving must not take the keyboard from whatever the person is doing, so the window
    // comes up minimised and inactive, and one popup announces it.
    EXPECT_FALSE(d->isActiveWindow());
    EXPECT_EQ(main.Matching("ShowNotifyPopup").size(), 1);
}

TEST_F(ChatWindowTest, SendChecksRunInOrderAndAnUndeliveredLineStaysInTheInput)
{
    TFrm_Dialog *d = OpenWithLee();
    // The list is split at commas and the blank after a comma is not part of the word. Matching
    // ignores case and finds a word inside another, so "abc" is found in "xABCx".
    user->Bannedword = QStringLiteral("abc, 바보");
    d->MREdt_Contents->setPlainText(QStringLiteral("xABCx"));
    d->Btn_SendClick();
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.last().startsWith(QStringLiteral("내용에 금칙어가 포함되어")));
    EXPECT_TRUE(main.Matching("SendTextToMS").isEmpty());
    EXPECT_EQ(d->MREdt_Contents->PlainText(), QStringLiteral("xABCx"));
    QTextCursor marked(d->MREdt_Contents->document());
    // A cursor reports the format of the character before it. Position 2 therefore reads the A,
    // which is marked yellow, and position 5 the last x, which lies outside the word and is not.
    marked.setPosition(2);
    EXPECT_EQ(marked.charFormat().background().color(), QColor(255, 255, 0));
    marked.setPosition(5);
    EXPECT_NE(marked.charFormat().background().color(), QColor(255, 255, 0));

    // A long text without a banned word, so it passes the first check and is stopped by the one on
    // size.
    d->MREdt_Contents->setPlainText(QString(30000, QChar(0xAC00)));
    d->Btn_SendClick();
    EXPECT_EQ(boxes.last(), QStringLiteral("보내려는 내용의 크기가 허용 범위를 초과합니다."));

    d->SessionMembers[0].SetStatusCode("OFF");
    // Short and free of banned words, so only the partner's status can stop it. The same text
    // stays in the input for the two sends below.
    d->MREdt_Contents->setPlainText(QStringLiteral("hi"));
    d->Btn_SendClick();
    EXPECT_EQ(boxes.last(), QStringLiteral("상대방이 오프라인 상태입니다. 더 이상 대화를 진행할 수 없습니다."));
    EXPECT_TRUE(main.Matching("SendTextToMS").isEmpty());

    d->SessionMembers[0].SetStatusCode("ONL");
    // Makes the next send fail. The line was handed to the connection but not taken, so it stays
    // in the input; the second click succeeds and only then is the input emptied.
    main.Results = {0};
    d->Btn_SendClick();
    ASSERT_EQ(main.Matching("SendTextToMS").size(), 1);
    EXPECT_TRUE(main.Matching("SendTextToMS").first().startsWith(QStringLiteral("SendTextToMS 127.0.0.220 6932 MES")));
    EXPECT_EQ(d->MREdt_Contents->PlainText(), QStringLiteral("hi"));
    d->Btn_SendClick();
    EXPECT_TRUE(d->MREdt_Contents->document()->isEmpty());
}

TEST_F(ChatWindowTest, KeysSendBreakLinesAndNotifyTypingOncePerInterval)
{
    TFrm_Dialog *d = OpenWithLee();
    d->show();
    main.Calls.clear();
    QTest::keyClick(d->MREdt_Contents, Qt::Key_A);
    QTest::keyClick(d->MREdt_Contents, Qt::Key_B);
    QTest::keyClick(d->MREdt_Contents, Qt::Key_C);
    // A finds the input empty and gives no notice, B sends the one TYP line, and C falls inside
    // the interval that B started.
    EXPECT_EQ(main.Matching("SendTextByBasToMS"), QStringList{"SendTextByBasToMS 127.0.0.220 6932 TYP kim S1\r\n"});
    QTest::keyClick(d->MREdt_Contents, Qt::Key_Return, Qt::AltModifier);
    QTest::keyClick(d->MREdt_Contents, Qt::Key_D);
    QTest::keyClick(d->MREdt_Contents, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(main.Matching("SendTextToMS").isEmpty());
    // Alt with Enter and Shift with Enter both break the line, and PlainText gives each break as a
    // carriage return and line feed. Enter alone sends.
    EXPECT_EQ(d->MREdt_Contents->PlainText(), QStringLiteral("abc\r\nd\r\n"));
    QTest::keyClick(d->MREdt_Contents, Qt::Key_Return);
    EXPECT_EQ(main.Matching("SendTextToMS").size(), 1);
    // The throttle clears with its timer.
    d->Tm_Typing->start(0);
    QTest::qWait(20);
    QTest::keyClick(d->MREdt_Contents, Qt::Key_E);
    EXPECT_EQ(main.Matching("SendTextByBasToMS").size(), 1); // empty input: no notice for the first key
    QTest::keyClick(d->MREdt_Contents, Qt::Key_F);
    EXPECT_EQ(main.Matching("SendTextByBasToMS").size(), 2);
}

TEST_F(ChatWindowTest, TypingNoticeShowsForTheParticipantOnly)
{
    TFrm_Dialog *d = OpenWithLee();
    d->ReceiveTYP("lee", "S1");
    EXPECT_TRUE(d->Lbl_Info->text().endsWith(QStringLiteral("님이 메시지를 입력하고 있습니다.")));
    EXPECT_TRUE(d->Tm_LastRecvTime->isActive());
    // Runs the label's timer out early. No line has been received in this window, so the typing
    // notice gives way to an empty label, not to a last received time.
    d->Tm_LastRecvTime->start(0);
    QTest::qWait(20);
    EXPECT_EQ(d->Lbl_Info->text(), QString());
    d->ReceiveTYP("stranger", "S1");
    EXPECT_EQ(d->Lbl_Info->text(), QString());
}

TEST_F(ChatWindowTest, ViewKeepsAFlatCostPerLineUpToTenThousandLines)
{
    TFrm_Dialog *d = OpenWithLee();
    // Takes the recording history out, so its growing list of calls is not measured along with the
    // view.
    context.History = nullptr;
    const auto line = Line("lee", QStringLiteral("이영희"), "S1", "{\\rtf1\\ansi a line of chat\\par}");
    auto timeThousand = [&] {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 1000; ++i) {
            // Sixty seconds is past the fifty that bring a new header, so every line is written in
            // its longest form.
            now = now.addSecs(60);
            d->SaveInDialog(*line);
        }
        return timer.nsecsElapsed();
    };
    const qint64 first = timeThousand();
    // Eight untimed rounds between the first and the last bring the total to ten thousand lines.
    for (int i = 0; i < 8; ++i)
        timeThousand();
    const qint64 last = timeThousand();
    // Shows that the lines are still there and the view was not kept fast by dropping old ones:
    // about three blocks for each line, less one because the text does not end in a break.
    EXPECT_GE(d->MRedt_View->document()->blockCount(), 10000 * 3 - 1);
    const double ratio = double(last) / double(first);
    std::printf("[ figure ] tenth thousand lines / first thousand lines = %.2f (limit 3.00)\n", ratio);
    // If the cost of a line grew with the lines before it, the tenth thousand would take about 19
    // times the first (9500 against 500 lines on average). A limit of 3 tells that apart from
    // ordinary timing noise.
    EXPECT_LT(ratio, 3.0);
}

TEST_F(ChatWindowTest, WindowsCascadeByTenPixelsAndComeBackInsideTheWorkArea)
{
    auto *first = new TFrm_Dialog(nullptr, context, true, false);
    first->move(100, 100);
    auto *second = new TFrm_Dialog(nullptr, context, true, false);
    EXPECT_EQ(second->pos(), QPoint(110, 110));
    QRect workArea;
    TCommonClass::GetWorkArea(workArea);
    // Puts the newest window 50 pixels from the right edge. Ten pixels further the next would
    // reach out of the work area, so the cascade starts again at 10, 10.
    second->move(workArea.right() - 50, 100);
    auto *third = new TFrm_Dialog(nullptr, context, true, false);
    EXPECT_EQ(third->pos(), QPoint(10, 10));
}
