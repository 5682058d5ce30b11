// The conversation windows of a signed-in main window against the test service on a loopback
// address of their own: lee in the window, kim on a bare session link. lee's chat makes its
// session on the message server and invites kim; lee's lines come back once each; closing the
// window leaves the session. A note goes whole (also above one frame's 4096 bytes), is
// confirmed and noticed; reading a received note sends the read confirmation byte for byte; the
// log-out leaves the chats first.
#include "BareClient.h"
#include "ChatLoopbackFixture.h"
#include "conversations/Conversations.h"
#include "conversations/uDialogFrm.h"
#include "conversations/uRecvMsgFrm.h"
#include "conversations/uSendMsgFrm.h"
#include "core/BuddyInfoList.h"
#include "core/MTransparentRichEdit.h"
#include "core/Rtf.h"
#include "fakes/LoopbackAddress.h"
#include "history/HistoryServices.h"
#include "protocol/uMsgPacketInfo.h"
#include "testserver/MessageServer.h"
#include "testserver/SessionCommandService.h"

#include <QAction>
#include <QPointer>
#include <QShowEvent>
#include <QtTest/qtestspontaneevent.h>

namespace {

class ConversationsOnLoopback : public ChatLoopbackFixture
{
protected:
    ConversationsOnLoopback()
        : ChatLoopbackFixture(orlin::test::Loopback(220))
    {}

    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        StartAndSignIn(QStringLiteral("lee"));
        if (HasFatalFailure())
            return;
        kim = std::make_unique<BareClient>(QStringLiteral("CERT-KIM-0001"));
        ASSERT_TRUE(kim->Login(address));
    }
    void TearDown() override
    {
        CloseChats();
        kim.reset();
        ChatLoopbackFixture::TearDown();
    }
    bool ServerHeard(const QByteArray &prefix)
    {
        return spinUntil(
            [&] {
                for (const QByteArray &line : messageServer->ReceivedLines())
                    if (line.startsWith(prefix))
                        return true;
                return false;
            },
            5000);
    }
    TBuddyInfo Kim() const
    {
        const TBuddyInfo *kim = UserInfo->BuddyList().FindBuddy(DemoId("kim").toUtf8(), "-1", KindSet({1}));
        return kim ? *kim : TBuddyInfo();
    }

    std::unique_ptr<BareClient> kim;
};

} // namespace

TEST_F(ConversationsOnLoopback, AChatMakesItsSessionInvitesAndShowsEachLineOnceThenLeaves)
{
    ASSERT_FALSE(Kim().UID().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return IsOnlineStatus(Kim().StatusCode()); }, 5000));
    QPointer<QWidget> opened = window->OpenDialogWindow({Kim()}).Window;
    ASSERT_FALSE(opened.isNull());
    auto *chat = qobject_cast<TFrm_Dialog *>(opened.data());
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(ServerHeard("MKS " + chat->Key.toUtf8()));
    ASSERT_TRUE(spinUntil([&] { return !chat->SessionCode.isEmpty(); }, 5000));
    EXPECT_TRUE(chat->MREdt_Contents->isEnabled());
    EXPECT_TRUE(kim->Heard(QStringLiteral("ReceiveLAU 2 ") + DemoId("lee") + QLatin1Char(' ')));

    // kim enters as the server tells it; lee's line comes back once.
    chat->ReceiveSMB(chat->SessionCode, Kim());
    chat->MREdt_Contents->setPlainText(QStringLiteral("안녕하세요 kim"));
    chat->Btn_SendClick();
    ASSERT_TRUE(spinUntil(
        [&] { return chat->MRedt_View->document()->toPlainText().contains(QStringLiteral("안녕하세요")); }, 5000));
    chat->MREdt_Contents->setPlainText(QStringLiteral("second line"));
    chat->Btn_SendClick();
    ASSERT_TRUE(spinUntil(
        [&] { return chat->MRedt_View->document()->toPlainText().contains(QStringLiteral("second line")); }, 5000));
    const QString view = chat->MRedt_View->document()->toPlainText();
    EXPECT_EQ(view.count(QStringLiteral("안녕하세요 kim")), 1);
    EXPECT_LT(view.indexOf(QStringLiteral("안녕하세요")), view.indexOf(QStringLiteral("second line")));
    EXPECT_TRUE(chat->MREdt_Contents->document()->isEmpty());
    // Both chat lines are kept at once (setting 1); a join told by SMB is not.
    int skip = 0;
    QStringList senders;
    QList<THistoryPacketData> stored;
    EXPECT_EQ(window->DmHistory()->ViewInDialog(QString::fromUtf8(chat->SessionCode), skip, senders, stored), 2);
    EXPECT_FALSE(window->DmHistory()->ExistInDialogTemp(QString::fromUtf8(chat->SessionCode)));

    // Closed while kim is still listed: only hidden with CFS; closed by the program: EXS.
    const QByteArray session = chat->SessionCode;
    chat->show();
    chat->close();
    ASSERT_TRUE(ServerHeard("CFS " + session));
    EXPECT_FALSE(chat->isVisible());
    QPointer<TFrm_Dialog> alive = chat;
    chat->ReceiveEXS(session, DemoId("lee").toUtf8());
    ASSERT_TRUE(ServerHeard("EXS " + session));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// The log-out (its menu item) leaves every chat, hidden ones too, while the connection still
// carries the EXS; the connection closes afterwards.
TEST_F(ConversationsOnLoopback, LoggingOutLeavesEveryChatBeforeItsConnectionCloses)
{
    ASSERT_TRUE(spinUntil([&] { return IsOnlineStatus(Kim().StatusCode()); }, 5000));
    QPointer<QWidget> opened = window->OpenDialogWindow({Kim()}).Window;
    auto *chat = qobject_cast<TFrm_Dialog *>(opened.data());
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !chat->SessionCode.isEmpty(); }, 5000));
    const QByteArray session = chat->SessionCode;
    chat->ReceiveSMB(session, Kim());
    chat->close(); // kim is listed: only hidden
    ASSERT_TRUE(ServerHeard("CFS " + session));
    ASSERT_FALSE(opened.isNull());

    QAction *logout = window->findChild<QAction *>(QStringLiteral("MI_File_Logout"));
    ASSERT_NE(logout, nullptr);
    logout->trigger();
    EXPECT_TRUE(ServerHeard("EXS " + session)) << messageServer->ReceivedLines().join('|').constData();
    EXPECT_TRUE(spinUntil([&] { return opened.isNull(); }, 5000));
    EXPECT_TRUE(spinUntil([&] { return messageServer->LoggedIn().isEmpty(); }, 5000));
}

// The window system shows a window once more after we do (mapping, restoring): that is no new
// showing, and the servers hear SFS and the away query once per showing.
TEST_F(ConversationsOnLoopback, EachShowingOfAChatSendsSFSAndTheAwayQueryOnce)
{
    ASSERT_TRUE(spinUntil([&] { return IsOnlineStatus(Kim().StatusCode()); }, 5000));
    QPointer<QWidget> opened = window->OpenDialogWindow({Kim()}).Window;
    auto *chat = qobject_cast<TFrm_Dialog *>(opened.data());
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !chat->SessionCode.isEmpty(); }, 5000));
    chat->ReceiveSMB(chat->SessionCode, Kim());
    const QByteArray sfs = "SFS " + chat->SessionCode;
    const auto sfsCount = [&] {
        return messageServer->ReceivedLines().count(sfs);
    };
    const auto awyCount = [&] {
        qsizetype n = 0;
        for (const QByteArray &body : service->RelayedBodies() + service->SsBodies())
            n += body.contains("AWY 0 ") ? 1 : 0;
        return n;
    };
    chat->hide();
    QTest::qWait(100);
    const qsizetype sfsBefore = sfsCount(), awyBefore = awyCount();

    chat->show();
    // Delivered as the window system's own (sendEvent would mark it ours).
    QShowEvent mapped;
    QSpontaneKeyEvent::setSpontaneous(&mapped);
    QCoreApplication::instance()->notify(chat, &mapped);
    ASSERT_TRUE(spinUntil([&] { return sfsCount() > sfsBefore && awyCount() > awyBefore; }, 5000))
        << service->RelayedBodies().join('|').constData();
    QTest::qWait(300);
    EXPECT_EQ(sfsCount(), sfsBefore + 1) << messageServer->ReceivedLines().join('|').constData();
    EXPECT_EQ(awyCount(), awyBefore + 1) << (service->RelayedBodies() + service->SsBodies()).join('|').constData();
}

TEST_F(ConversationsOnLoopback, ANoteGoesWholeIsConfirmedAndNoticed)
{
    for (const int length : {20, 5000}) {
        boxes.clear();
        QPointer<QWidget> composer = Windows().CreateSendMsg(nullptr);
        auto *c = qobject_cast<TFrm_SendMsg *>(composer.data());
        ASSERT_EQ(c->AddRecvBuddy(Kim(), true), 1);
        const QString text = QString(length, QChar(0xAC00 + length % 7));
        c->MREdt_Contents->setPlainText(text);
        c->show();
        const qsizetype notesBefore = messageServer->Notes().size();
        c->Btn_SendClick();
        ASSERT_TRUE(spinUntil([&] { return composer.isNull(); }, 8000)) << boxes.join('|').toStdString();
        ASSERT_EQ(messageServer->Notes().size(), notesBefore + 1);
        const testserver::MessageServer::Note &note = messageServer->Notes().last();
        EXPECT_EQ(note.Recipients, QStringList{DemoId("kim")});
        EXPECT_EQ(note.Frames.size() > 1, length > 1000) << note.Frames.size();
        QByteArray joined;
        for (const QByteArray &frame : note.Frames)
            joined += TMsgPacketRecv(frame, true).Packet.Text;
        QByteArray headers, body;
        ASSERT_TRUE(SplitMsgText(joined, headers, body));
        EXPECT_EQ(Rtf::PlainText(body).trimmed(), text);
        // Addressed to the joined id text as built: recipients, copies and hidden copies.
        const QByteArray notice = DemoId("lee").toUtf8() + '>' + DemoId("kim").toUtf8() + ",, NMS " + address.toUtf8() +
                                  ' ' + EncodeDOP(note.SessionCode) + "\r\n";
        EXPECT_TRUE(spinUntil([&] { return service->RelayedBodies().contains(notice); }, 5000))
            << service->RelayedBodies().join('|').constData();
    }
}

TEST_F(ConversationsOnLoopback, ReadingAReceivedNoteSendsTheConfirmationAsWritten)
{
    TMsgPacketSend send("1", QByteArray(), "U1", "N-9", "kim", Cp949::fromUnicode(QStringLiteral("김하늘")),
                        "{\\rtf1 hi\\par}", QStringLiteral("hi"), QDateTime(), 0);
    send.AddRecv(QStringLiteral("lee"), QStringLiteral("이바다"));
    send.SetDate(QDateTime(QDate(2024, 3, 3), QTime(9, 0, 0)));
    send.SetConfirmMSG(QStringLiteral("1"));
    send.MakePacket();
    TMsgPacketData note;
    TMsgPacket chunk = TMsgPacketRecv(send.Frame, true).Packet;
    note.AddPacket(chunk);
    ASSERT_TRUE(note.Combine(true, false));
    ASSERT_TRUE(Windows().ViewRecvMsg(note, false, true));
    ASSERT_FALSE(TFrm_RecvMsg::Forms().empty());
    TFrm_RecvMsg::Forms().back()->MarkRead(false);
    auto &commands = service->Commands();
    ASSERT_TRUE(spinUntil([&] { return !commands.Confirmations().isEmpty(); }, 5000));
    EXPECT_EQ(commands.Confirmations(),
              QByteArrayList{"MCF  " + DemoId("lee").toUtf8() + " kim N-9 2024-03-03%2009:00:00 1"});
}

TEST_F(ConversationsOnLoopback, ANoteToOneselfArrivesWholeAndIsStoredBeforeItIsAcknowledged)
{
    TBuddyInfo self = Kim();
    self.SetUID(UserInfo->UserID.toUtf8());
    self.SetName(Cp949::fromUnicode(UserInfo->UserName));
    self.SetStatusCode("ONL");
    self.SetBlockFlag("N");
    // When the server hears the acknowledgement, the note must already be in the history.
    QList<bool> storedAtAcknowledgement;
    QByteArray unique;
    QObject::connect(messageServer.get(), &testserver::MessageServer::lineReceived, [&](const QByteArray &line) {
        if (!line.startsWith("MSA 1 "))
            return;
        // MSA <kind> <sender> <session>
        const QList<QByteArray> s = line.split(' ');
        QByteArray packet;
        window->DmHistory()->ViewInRecvMSG(UserInfo->UserID, QString::fromUtf8(DecodeDOP(s.value(3))),
                                           QString::fromUtf8(unique), packet);
        storedAtAcknowledgement << !packet.isEmpty();
    });
    const QString text = QString(5000, QChar(0xB098));
    QPointer<QWidget> composer = Windows().CreateSendMsg(nullptr);
    auto *c = qobject_cast<TFrm_SendMsg *>(composer.data());
    ASSERT_EQ(c->AddRecvBuddy(self, true), 1);
    c->MREdt_Contents->setPlainText(text);
    unique = c->UniqueCode;
    c->Btn_SendClick();
    ASSERT_TRUE(spinUntil([&] { return !TFrm_RecvMsg::Forms().empty(); }, 8000)) << ReadLog("ERROR").toStdString();
    TFrm_RecvMsg *note = TFrm_RecvMsg::Forms().back();
    QCoreApplication::processEvents(); // the body is laid out after the note is stored
    EXPECT_EQ(note->MREdt_Contents->PlainText().trimmed(), text);
    ASSERT_TRUE(spinUntil([&] { return !storedAtAcknowledgement.isEmpty(); }, 5000));
    EXPECT_EQ(storedAtAcknowledgement, QList<bool>{true});
}
