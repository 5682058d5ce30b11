// A note's delivery time and notes asked for by other programs: the dialog's date rules, the
// proposal kept to the second, the row above the text, the road of a reserved note (RMS kind 3,
// ReserveDate, one NRM and no NMS), and SendMsgTo / OpenSendMsgTo.
#include "ConversationFixture.h"

#include "conversations/Conversations.h"
#include "conversations/SendMsgAttachments.h"
#include "conversations/uMsgReservation.h"
#include "conversations/uSendMsgFrm.h"
#include "core/MTransparentRichEdit.h"
#include "fakes/RecordingConversations.h"
#include "protocol/uMsgPacket.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

class NoteReservationTest : public ConversationFixture
{
protected:
    TFrm_SendMsg *Composer()
    {
        auto *c = new TFrm_SendMsg(nullptr, context);
        c->AddRecvBuddy(Person("lee", QStringLiteral("이영희")), true);
        c->AddRefBuddy(Person("park", QStringLiteral("박민수")), true);
        c->MREdt_Contents->setPlainText(QStringLiteral("내일 아침에 보세요"));
        return c;
    }
    // Lets the layouts follow rows shown or hidden.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
};

TEST_F(NoteReservationTest, DayFollowsTheMonthAndTheProposalKeepsItsSeconds)
{
    TFrm_SendMsg *c = Composer();
    TFrm_Msg_Reservation *dialog = c->OpenReservation();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(c->OpenReservation(), dialog); // one dialog per composer
    EXPECT_FALSE(c->isEnabled());            // modal to it
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("예약 설정"));

    // Server time 09:05:07 plus ten hours: the list shows the ten below, Value keeps the second.
    const QDateTime proposed(QDate(2024, 3, 3), QTime(19, 5, 7));
    EXPECT_EQ(dialog->Value, proposed);
    EXPECT_EQ(dialog->Se_Hour->value(), 19);
    EXPECT_EQ(dialog->cbx_Minute->currentText(), QStringLiteral("00"));
    dialog->Btn_OK->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(c->isEnabled());
    EXPECT_TRUE(c->ReservationOn);
    EXPECT_EQ(c->ReservationTime, proposed);
    EXPECT_EQ(c->Lbl_ReservationTime->text(), QStringLiteral("2024년 03월 03일 19시 05분"));

    // February of 2023 has no 31st: the day becomes the 28th.
    TFrm_Msg_Reservation *again = Composer()->OpenReservation();
    again->SetDateTime(QDateTime(QDate(2023, 1, 31), QTime(8, 40, 13)));
    again->cbx_Monty->setCurrentIndex(1);
    again->MonthChosen(1);
    EXPECT_EQ(again->Se_day->value(), 28);
    EXPECT_EQ(again->Se_day->maximum(), 28);
    EXPECT_EQ(again->PC_Reservation->selectedDate(), QDate(2023, 2, 28));
    EXPECT_EQ(again->Value, QDateTime(QDate(2023, 2, 28), QTime(8, 40))); // a changed control drops the seconds
    again->Se_Year->setValue(2024);
    EXPECT_EQ(again->Value.date(), QDate(2024, 2, 28));
    EXPECT_EQ(again->Se_Year->minimum(), 2000);
    EXPECT_EQ(again->Se_Year->maximum(), 9999);
    again->Btn_ReserveCancel->click();
}

TEST_F(NoteReservationTest, TheRowTakesTwentyPixelsAndTheNoteGoesAsReserved)
{
    main.RMSAnswer = QStringLiteral("127.1.29.9");
    TFrm_SendMsg *c = Composer();
    c->show();
    QApplication::processEvents();
    const QRect before = c->Pnl_Main->geometry();
    c->SetReservation(true, QDateTime(QDate(2024, 3, 4), QTime(8, 30, 15)));
    Settle();
    EXPECT_TRUE(c->Pnl_Reservation->isVisible());
    EXPECT_EQ(c->Pnl_Main->y() - before.y(), 20);
    EXPECT_EQ(before.height() - c->Pnl_Main->height(), 20);
    c->MImg_ReservationCancel->click();
    Settle();
    EXPECT_FALSE(c->ReservationOn);
    EXPECT_EQ(c->Pnl_Main->geometry(), before);

    c->SetReservation(true, QDateTime(QDate(2024, 3, 4), QTime(8, 30, 15)));
    c->Btn_SendClick();
    EXPECT_EQ(main.Matching("SendRMS").first().section(QLatin1Char(' '), 1, 1), QStringLiteral("3"));
    c->SaveInSendMSG("N7");
    ASSERT_EQ(main.MSFrames.size(), 1);
    EXPECT_EQ(TMsgPacketRecv(main.MSFrames.first(), true).Packet.ReserveDate, QByteArray("2024-03-04 08:30:15"));
    c->ReceiveMSA("N7");
    EXPECT_EQ(main.Matching("SendNRM"), QStringList{"SendNRM lee,park,"});
    EXPECT_TRUE(main.Matching("SendToUsers").isEmpty());
}

TEST_F(NoteReservationTest, NotesOfOtherProgramsGoAtOnceOrWaitForThePerson)
{
    QTemporaryDir temp;
    const QString file = temp.filePath(QStringLiteral("a.txt"));
    QFile(file).open(QIODevice::WriteOnly);
    user->MaxAttachCount = 5;
    user->MaxAttachSize = 1024000;
    main.RMSAnswer = QStringLiteral("127.1.29.9");

    // Every person taken and no files: a hidden composer sends, always as the user.
    TFrm_SendMsg::TFill fill;
    fill.Buddies = {Person("lee", QStringLiteral("이영희")), TBuddyInfo()};
    fill.Text = QStringLiteral("알림입니다");
    fill.OfflineMode = 1;
    TFrm_SendMsg *sent = TFrm_SendMsg::SendMsgTo(nullptr, context, fill);
    ASSERT_NE(sent, nullptr);
    EXPECT_FALSE(sent->isVisible());
    EXPECT_TRUE(sent->Sending);
    sent->SaveInSendMSG("N8");
    ASSERT_EQ(main.MSFrames.size(), 1);
    EXPECT_EQ(TMsgPacketRecv(main.MSFrames.first(), true).Packet.SenderID, QByteArray("kim"));

    // Files named by another program are attached in a shown composer for the person to send.
    main.Calls.clear();
    fill.Files = {file};
    TFrm_SendMsg *shown = TFrm_SendMsg::SendMsgTo(nullptr, context, fill);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(shown->Sending);
    EXPECT_EQ(shown->Attachments()->Count(), 1);
    EXPECT_TRUE(main.Matching("SendRMS").isEmpty());

    // Through the conversations services: the open variant attaches too and asks for a server.
    TConversations windows;
    windows.Context() = context;
    auto *opened = qobject_cast<TFrm_SendMsg *>(windows.OpenSendMsgTo(
        nullptr, {Person("park", QStringLiteral("박민수"))}, 3, true, {file}, QStringLiteral("x")));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Attachments()->Count(), 1);
    EXPECT_EQ(opened->OfflineSendMode, 3);
    EXPECT_EQ(main.Matching("SendRMS"), QStringList{"SendRMS 0 "});
    EXPECT_TRUE(windows.AddAttachFiles(opened, {file}, false)); // a repeat: nothing more
    EXPECT_EQ(opened->Attachments()->Count(), 1);
}
