// The note composer's road against a recording main window: the checks at Send, the note
// session, the packet and its history row, the delivery confirmation and the notices, and the
// ways the road gives the note back to the user.
#include "ConversationFixture.h"

#include "conversations/uSendMsgFrm.h"
#include "core/MTransparentRichEdit.h"
#include "core/Rtf.h"
#include "protocol/uMsgPacket.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

// Adds a filled-in note window and helpers for many recipients and for a window's end. The tests
// play the server themselves: SaveInSendMSG stands for the session being made and ReceiveMSA for
// the delivery being confirmed.
class ComposerTest : public ConversationFixture
{
protected:
    // The recipients are all added before DisplayRecvBuddies shows them, so the display is
    // refreshed once and not for each person.
    TFrm_SendMsg *Composer(const TArrBuddyInfo &recv, const QString &text = QStringLiteral("안녕하세요"))
    {
        auto *c = new TFrm_SendMsg(nullptr, context);
        for (const TBuddyInfo &b : recv)
            c->AddRecvBuddy(b, true);
        c->DisplayRecvBuddies();
        c->MREdt_Contents->setPlainText(text);
        return c;
    }
    static TArrBuddyInfo People(int count, int width = 2)
    {
        TArrBuddyInfo people;
        for (int i = 0; i < count; ++i) {
            // Cuts the id from the right of a ten-digit number, which keeps leading zeros: i = 7
            // gives "07" at width 2 and "1000000007" at width 10. At width 2 the ids stay distinct
            // for up to 100 people.
            const QByteArray id = QByteArray::number(1000000000 + i).right(width);
            people.push_back(Person(id.constData(), QStringLiteral("사람")));
        }
        return people;
    }
    // Flushes deferred deletes before looking. The pointer comes by reference, so the caller's own
    // QPointer is the one checked.
    void Gone(QPointer<TFrm_SendMsg> &c, bool expected)
    {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(c.isNull(), expected);
    }
};

TEST_F(ComposerTest, RefusalsKeepTheNoteInTheWindow)
{
    user->Bannedword = QStringLiteral("금지");
    TFrm_SendMsg *c = Composer({});
    // A person in the reference list alone is not enough; the note needs at least one direct
    // recipient.
    c->AddRefBuddy(Person("lee", QStringLiteral("이영희")), true);
    c->Btn_SendClick();
    EXPECT_EQ(boxes.last(), QStringLiteral("받는 사람이 없습니다."));

    c->AddRecvBuddy(Person("lee", QStringLiteral("이영희")), true);
    c->MREdt_Contents->setPlainText(QStringLiteral("이건 금지어"));
    c->Btn_SendClick();
    EXPECT_TRUE(boxes.last().startsWith(QStringLiteral("내용에 금칙어가 포함되어")));
    c->MREdt_Contents->setPlainText(QString(30000, QChar(0xAC00)));
    c->Btn_SendClick();
    EXPECT_EQ(boxes.last(), QStringLiteral("보내려는 내용의 크기가 허용 범위를 초과합니다."));
    // Blanks alone count as no content. This comes last because each refusal before it has to
    // leave the same window usable for the next try.
    c->MREdt_Contents->setPlainText(QStringLiteral("  "));
    c->Btn_SendClick();
    EXPECT_EQ(boxes.last(), QStringLiteral("전송할 내용이나 파일이 존재하지 않습니다."));
    EXPECT_TRUE(main.Matching("SendRMS").isEmpty());

    // Everyone offline and the user declines: nothing goes, the window stays the user's.
    TFrm_SendMsg *offline = Composer({Person("park", QStringLiteral("박"), "OFF")});
    // With setting 3 the user is asked before a note goes to offline people. No stops the send
    // before a server is chosen, so Sending stays false.
    user->SendMsgInOffline = 3;
    answers = {QMessageBox::No};
    offline->Btn_SendClick();
    EXPECT_TRUE(questions.last().startsWith(QStringLiteral("오프라인 사용자에게도 쪽지를 전송하시겠습니까?")));
    EXPECT_FALSE(offline->Sending);
    EXPECT_TRUE(main.Matching("SendRMS").isEmpty());
}

TEST_F(ComposerTest, NoteGoesToItsSessionIsStoredAndNoticedAfterDelivery)
{
    main.RMSAnswer = QStringLiteral("127.0.0.220");
    QPointer<TFrm_SendMsg> c = Composer({Person("lee", QStringLiteral("이영희"))});
    // lee is already a direct recipient, so his second entry is dropped when the note is sent: the
    // reference ids below hold only park, and he gets one notice.
    c->AddRefBuddy(Person("lee", QStringLiteral("이영희")), true);
    c->AddRefBuddy(Person("park", QStringLiteral("박민수")), true);
    c->EditTitle->setText(QStringLiteral("회의"));
    c->Btn_SendClick();
    EXPECT_EQ(main.Matching("SendRMS"), QStringList{"SendRMS 2 " + c->Key});
    EXPECT_EQ(main.Matching("GetMSConnection"), QStringList{"GetMSConnection 127.0.0.220 MKR " + c->Key + "\r\n"});
    EXPECT_TRUE(c->Sending);
    EXPECT_FALSE(c->MREdt_Contents->isEnabled());

    // Called as when the server has made session N7. Only now is the packet built, since it has to
    // carry that code.
    c->SaveInSendMSG("N7");
    ASSERT_EQ(main.MSFrames.size(), 1);
    const TMsgPacketRecv sent(main.MSFrames.first(), true);
    EXPECT_EQ(sent.Packet.MessageKind, "1");
    EXPECT_EQ(sent.Packet.UniqueCode, c->Key.toUtf8());
    EXPECT_EQ(sent.Packet.SessionCode, "N7");
    EXPECT_EQ(sent.Header.RecvID, " lee");
    EXPECT_EQ(sent.Header.RefRecvID, " park");
    EXPECT_EQ(sent.Header.Title, QStringLiteral("회의"));
    EXPECT_EQ(sent.Header.ConfirmMSG, QStringLiteral("1"));
    EXPECT_EQ(Rtf::PlainText(sent.BodyText).trimmed(), QStringLiteral("안녕하세요"));
    const QStringList stored = history.Calls.filter(QStringLiteral("SaveInSendMSG"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(
        stored.first().startsWith(QStringLiteral("SaveInSendMSG kim N7 ") + c->Key + QStringLiteral(" 2 회의 ")));
    // The row is stored when the note is sent but marked done only after the confirmation, so a
    // note that never arrives does not count as delivered.
    EXPECT_TRUE(history.Calls.filter(QStringLiteral("DoneInSendMSG")).isEmpty());

    c->ReceiveMSA("N7");
    EXPECT_EQ(history.Calls.filter(QStringLiteral("DoneInSendMSG")), QStringList{QStringLiteral("DoneInSendMSG N7")});
    // The notice goes to direct and reference recipients alike, and names the server and session
    // where the note can be fetched.
    EXPECT_EQ(main.Matching("SendToUsers"), QStringList{"SendToUsers lee,park, NMS 127.0.0.220 N7\r\n"});
    EXPECT_EQ(main.Matching("DeleteMSByAddress"), QStringList{"DeleteMSByAddress 127.0.0.220 6932"});
    Gone(c, true);
}

TEST_F(ComposerTest, ThirtyRecipientsGetTwoNoticesAndTenOrMoreNoReceipt)
{
    // The two sides of the limit: nine recipients still ask for a receipt, ten leave the field
    // empty.
    for (const int count : {9, 10}) {
        main.RMSAnswer = QStringLiteral("127.0.0.220");
        main.Calls.clear();
        main.MSFrames.clear();
        TFrm_SendMsg *c = Composer(People(count));
        c->Btn_SendClick();
        c->SaveInSendMSG("N1");
        ASSERT_EQ(main.MSFrames.size(), 1);
        EXPECT_EQ(TMsgPacketRecv(main.MSFrames.first(), true).Header.ConfirmMSG,
                  count < 10 ? QStringLiteral("1") : QString());
    }
    main.Calls.clear();
    TFrm_SendMsg *c = Composer(People(30, 10));
    c->Btn_SendClick();
    c->SaveInSendMSG("N2");
    c->ReceiveMSA("N2");
    const QStringList notices = main.Matching("SendToUsers");
    ASSERT_EQ(notices.size(), 2);
    // Section 1 is the second word of the recorded call, the id list. The figure is its commas
    // plus one, so a comma at the end would count as one more.
    EXPECT_EQ(notices[0].section(QLatin1Char(' '), 1, 1).count(QLatin1Char(',')) + 1, 19);
    EXPECT_EQ(notices[1].section(QLatin1Char(' '), 1, 1).count(QLatin1Char(',')) + 1, 11);

    // A note with a delivery time ends with one NRM line instead.
    main.Calls.clear();
    TFrm_SendMsg *later = Composer(People(2));
    later->SetReservation(true, QDateTime(QDate(2024, 3, 4), QTime(8, 0)));
    later->Btn_SendClick();
    // The kind in the server request is 3 for a note with a delivery time, where an ordinary note
    // asks with 2.
    EXPECT_EQ(main.Matching("SendRMS").first().section(QLatin1Char(' '), 1, 1), QStringLiteral("3"));
    later->SaveInSendMSG("N3");
    later->ReceiveMSA("N3");
    EXPECT_EQ(main.Matching("SendNRM"), QStringList{"SendNRM 00,01,,"});
    EXPECT_TRUE(main.Matching("SendToUsers").isEmpty());
}

TEST_F(ComposerTest, TheRoadGivesTheNoteBackWhenItCannotGoOn)
{
    // The server choice fails.
    TFrm_SendMsg *c = Composer({Person("lee", QStringLiteral("이영희"))});
    // No server answer is set here, so Send stops after asking and the test delivers the failed
    // choice itself. No connection was taken yet, so none may be released.
    c->Btn_SendClick();
    c->RequestMKR(2, "20", QString());
    EXPECT_FALSE(c->Sending);
    EXPECT_EQ(boxes.last(), QStringLiteral("유효한 MS 정보가 존재하지 않습니다."));
    EXPECT_TRUE(main.Matching("DeleteMSByAddress").isEmpty());

    // No connection for the address.
    main.HasConnection = false;
    c->RequestMKR(2, "10", QStringLiteral("127.0.0.220"));
    EXPECT_FALSE(c->Sending);
    EXPECT_EQ(main.Matching("PostShowMessage").size(), 1);
    main.HasConnection = true;

    // Everyone blocked by the time the session is made: nothing goes, the connection is released once.
    main.RMSAnswer = QStringLiteral("127.0.0.220");
    TBuddyInfo blocked = Person("lee", QStringLiteral("이영희"));
    blocked.SetBlockFlag("Y");
    TFrm_SendMsg *none = Composer({blocked});
    none->Btn_SendClick();
    // A blocked person does not stop the send at first. He is left out when the packet is built,
    // and by then a connection is held that has to be given back.
    ASSERT_TRUE(none->Sending);
    none->SaveInSendMSG("N4");
    EXPECT_TRUE(main.MSFrames.isEmpty());
    EXPECT_EQ(boxes.last(), QStringLiteral("받는 사람이 없습니다."));
    EXPECT_FALSE(none->Sending);
    EXPECT_EQ(main.Matching("DeleteMSByAddress").size(), 1);
    EXPECT_TRUE(history.Calls.filter(QStringLiteral("SaveInSendMSG")).isEmpty());

    // No confirmation in time: the note is the user's again and nothing is kept.
    main.Calls.clear();
    TFrm_SendMsg *slow = Composer({Person("lee", QStringLiteral("이영희"))});
    slow->Btn_SendClick();
    slow->SaveInSendMSG("N5");
    ASSERT_TRUE(slow->Tm_Delivery->isActive());
    // Ends the wait for the confirmation early. The connection is released, the input is enabled
    // again with its text, and the stored row is never marked done.
    slow->Tm_Delivery->start(0);
    QTest::qWait(20);
    EXPECT_FALSE(slow->Sending);
    EXPECT_TRUE(slow->MREdt_Contents->isEnabled());
    EXPECT_EQ(main.Matching("DeleteMSByAddress").size(), 1);
    EXPECT_TRUE(history.Calls.filter(QStringLiteral("DoneInSendMSG")).isEmpty());
    EXPECT_FALSE(slow->MREdt_Contents->PlainText().trimmed().isEmpty());
}

TEST_F(ComposerTest, RecipientsShowInTheCaptionAndStopAtFiveThousand)
{
    TFrm_SendMsg *c = Composer(
        {Person("a", QStringLiteral("가")), Person("b", QStringLiteral("나")), Person("c", QStringLiteral("다"))});
    EXPECT_EQ(c->windowTitle(), QStringLiteral("쪽지 보내기 - 가 외 2명"));
    EXPECT_EQ(c->RecvBuddyCount(), 3);
    // A person already in the list is not added twice; the count comes back unchanged.
    EXPECT_EQ(c->AddRecvBuddy(Person("a", QStringLiteral("가")), true), 3);
    // Fills up to one below the limit: 3 direct and 4996 reference recipients make 4999. The first
    // hidden one makes 5000 and the next is refused, so the limit covers all three lists, while
    // the 1 returned counts the hidden list alone.
    for (int i = 0; i < TFrm_SendMsg::MaxRecipients - 4; ++i)
        c->RefBuddies.push_back(Person(QByteArray("r" + QByteArray::number(i)).constData(), QStringLiteral("r")));
    EXPECT_EQ(c->AddHRefBuddy(Person("h1", QStringLiteral("h")), true), 1);
    EXPECT_EQ(c->AddHRefBuddy(Person("h2", QStringLiteral("h")), true), -1);
    EXPECT_EQ(boxes.last(), QStringLiteral("5000명만 전송 가능합니다."));
}
