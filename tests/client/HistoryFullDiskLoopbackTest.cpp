// lee's messenger against the test service with its history folder on a small disk that fills
// up. A chat line, a note lee sends and a note that arrives are shown all the same and kept in
// memory, lee is told once in a corner notice, and once space comes back all three are in the
// message box's boxes; the arrived note is acknowledged only then. What still cannot be stored
// at logout is named in the log, and the arrived note, left on the server, comes again.
#include "BareClient.h"
#include "ChatLoopbackFixture.h"
#include "conversations/uDialogFrm.h"
#include "conversations/uRecvMsgFrm.h"
#include "conversations/uSendMsgFrm.h"
#include "core/BuddyInfoList.h"
#include "core/MTransparentRichEdit.h"
#include "core/uNotifyPopup.h"
#include "core/uType.h"
#include "fakes/LoopbackAddress.h"
#include "fakes/SmallFileSystem.h"
#include "history/MsgHistory.h"
#include "protocol/BasPacket.h"
#include "testserver/MessageServer.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <chrono>

namespace {

class HistoryOnFullDisk : public ChatLoopbackFixture
{
protected:
    HistoryOnFullDisk()
        : ChatLoopbackFixture(orlin::test::Loopback(231))
    {}

    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        if (!disk.isMounted())
            GTEST_SKIP() << disk.error().toStdString();
        // The history folder of lee's data folder lies on the small disk.
        ASSERT_TRUE(QDir().mkpath(DataDir()));
        ASSERT_TRUE(QFile::link(disk.path(), DataDir() + QStringLiteral("history")));
        StartWindow();
        if (HasFatalFailure())
            return;
        SignInLee();
    }
    void TearDown() override
    {
        CloseWindows();
        kim.reset();
        ChatLoopbackFixture::TearDown();
    }
    void SignInLee()
    {
        SignIn(QStringLiteral("lee"));
        if (HasFatalFailure())
            return;
        ASSERT_NE(History(), nullptr);
        History()->SetRetryInterval(std::chrono::milliseconds(100));
    }
    static void CloseWindows()
    {
        CloseChats();
        for (TFrm_RecvMsg *note : std::vector<TFrm_RecvMsg *>(TFrm_RecvMsg::Forms()))
            delete note;
        for (TFrm_SendMsg *composer : std::vector<TFrm_SendMsg *>(TFrm_SendMsg::Forms()))
            delete composer;
    }
    TBuddyInfo Kim() const
    {
        const TBuddyInfo *found = UserInfo->BuddyList().FindBuddy(DemoId("kim").toUtf8(), "-1", KindSet({1}));
        return found ? *found : TBuddyInfo();
    }
    // A chat with kim, who is on a bare session link and has joined.
    TFrm_Dialog *ChatWithKim()
    {
        kim = std::make_unique<BareClient>(QStringLiteral("CERT-KIM-0001"));
        if (!kim->Login(address) || !spinUntil([&] { return IsOnlineStatus(Kim().StatusCode()); }, 5000))
            return nullptr;
        auto *chat = qobject_cast<TFrm_Dialog *>(window->OpenDialogWindow({Kim()}).Window);
        if (!chat || !spinUntil([&] { return !chat->SessionCode.isEmpty(); }, 5000))
            return nullptr;
        chat->ReceiveSMB(chat->SessionCode, Kim());
        return chat;
    }
    static bool Says(TFrm_Dialog *chat, const QString &line)
    {
        chat->MREdt_Contents->setPlainText(line);
        chat->Btn_SendClick();
        return spinUntil([&] { return chat->MRedt_View->document()->toPlainText().contains(line); }, 5000);
    }
    // lee writes a note to lee from the composer; it goes, and comes back to lee.
    bool WritesToSelf(const QString &text)
    {
        TBuddyInfo self = Kim();
        self.SetUID(UserInfo->UserID.toUtf8());
        self.SetName(Cp949::fromUnicode(UserInfo->UserName));
        self.SetStatusCode("ONL");
        self.SetBlockFlag("N");
        QPointer<QWidget> opened = Windows().CreateSendMsg(nullptr);
        auto *composer = qobject_cast<TFrm_SendMsg *>(opened.data());
        if (!composer || composer->AddRecvBuddy(self, true) != 1)
            return false;
        composer->MREdt_Contents->setPlainText(text);
        composer->show();
        composer->Btn_SendClick();
        return spinUntil([&] { return opened.isNull(); }, 10000);
    }
    static TFrm_RecvMsg *NoteWindowShowing(const QString &text)
    {
        for (TFrm_RecvMsg *note : TFrm_RecvMsg::Forms())
            if (note->isVisible() && note->MREdt_Contents->PlainText().contains(text))
                return note;
        return nullptr;
    }
    bool AcknowledgedByLee() const
    {
        return !messageServer->Notes().isEmpty() &&
               messageServer->Notes().last().AcknowledgedBy.contains(UserInfo->UserID);
    }
    static TNoteFilter Everything()
    {
        TNoteFilter all;
        all.StartDate = QStringLiteral("2000-01-01 00:00:00");
        all.EndDate = QStringLiteral("2100-01-01 00:00:00");
        return all;
    }
    // The boxes as the message box reads them: 받은 쪽지함, 보낸 쪽지함 and the lines of one
    // dialog of 대화함.
    int ReceivedNotes()
    {
        QList<TMsgHistory> rows;
        return window->DmHistory()->ListInRecvMSG(Everything(), rows) ? int(rows.size()) : -1;
    }
    QList<TMsgHistory> SentNotes()
    {
        QList<TMsgHistory> rows;
        window->DmHistory()->ListInSendMSG(Everything(), rows);
        return rows;
    }
    int DialogLines(const QByteArray &session)
    {
        QList<TDialogHistory> dialogs;
        window->DmHistory()->ListInDialog(Everything(), false, dialogs);
        if (dialogs.size() != 1 || dialogs.first().SessionCode != QString::fromUtf8(session))
            return 0;
        int skip = 0;
        QStringList senders;
        QList<THistoryPacketData> lines;
        return window->DmHistory()->ViewInDialog(QString::fromUtf8(session), skip, senders, lines);
    }
    static QStringList HistoryNotices()
    {
        QStringList texts;
        for (TFrm_NotifyPopup *popup : TFrm_NotifyPopup::Popups())
            if (popup->Kind() == TFrm_Main_Orlin::HistoryTroublePopupKind && popup->isVisible())
                texts << popup->Lbl_Message->text();
        return texts;
    }

    SmallFileSystem disk{4 * 1024 * 1024};
    std::unique_ptr<BareClient> kim;
};

} // namespace

TEST_F(HistoryOnFullDisk, AChatLineAndNotesSentAndArrivedAreStoredOnceSpaceReturns)
{
    TFrm_Dialog *chat = ChatWithKim();
    ASSERT_NE(chat, nullptr);
    const QByteArray session = chat->SessionCode;
    ASSERT_TRUE(disk.fill());

    const QString line = QStringLiteral("디스크가 가득 찼어요");
    ASSERT_TRUE(Says(chat, line));
    const QString text = QStringLiteral("가득 찬 디스크에서 보내는 쪽지");
    ASSERT_TRUE(WritesToSelf(text)) << ReadLog("ERROR").toStdString();
    ASSERT_EQ(messageServer->Notes().size(), 1);

    // The arrived note is on screen although it cannot be stored, and stays on the server.
    ASSERT_TRUE(spinUntil([&] { return NoteWindowShowing(text) != nullptr; }, 8000)) << ReadLog("ERROR").toStdString();
    EXPECT_FALSE(AcknowledgedByLee());
    EXPECT_EQ(ReceivedNotes(), 0);
    EXPECT_TRUE(SentNotes().isEmpty());
    EXPECT_EQ(DialogLines(session), 0);
    // Told once, in a corner, for the three writes the full disk refused.
    ASSERT_EQ(HistoryNotices().size(), 1);
    EXPECT_TRUE(HistoryNotices().first().contains(QStringLiteral("디스크 공간이 부족")))
        << HistoryNotices().first().toStdString();
    EXPECT_TRUE(ReadLog("ERROR").contains(QStringLiteral("disk is full"))) << ReadLog("ERROR").toStdString();

    disk.release();
    EXPECT_TRUE(
        spinUntil([&] { return ReceivedNotes() == 1 && SentNotes().size() == 1 && DialogLines(session) == 1; }, 5000))
        << ReceivedNotes() << ' ' << SentNotes().size() << ' ' << DialogLines(session)
        << ReadLog("ERROR").toStdString();
    // The delivery came after the note was sent: it is not listed as failed.
    ASSERT_EQ(SentNotes().size(), 1);
    EXPECT_EQ(SentNotes().first().Status, MsgHistoryText::SendDone);
    EXPECT_TRUE(spinUntil([&] { return AcknowledgedByLee(); }, 5000));
    EXPECT_EQ(History()->PendingCount(), 0);

    // The next line goes straight in.
    ASSERT_TRUE(Says(chat, QStringLiteral("이제 괜찮아요")));
    EXPECT_EQ(DialogLines(session), 2);
    EXPECT_LE(HistoryNotices().size(), 1);
}

TEST_F(HistoryOnFullDisk, WhatStillCannotBeStoredAtLogoutIsLoggedAndTheArrivedNoteComesAgain)
{
    TFrm_Dialog *chat = ChatWithKim();
    ASSERT_NE(chat, nullptr);
    const QByteArray session = chat->SessionCode;
    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(Says(chat, QStringLiteral("저장되지 못할 줄")));
    const QString text = QStringLiteral("다시 올 쪽지");
    ASSERT_TRUE(WritesToSelf(text));
    ASSERT_TRUE(spinUntil([&] { return NoteWindowShowing(text) != nullptr; }, 8000)) << ReadLog("ERROR").toStdString();

    window->MI_File_LogoutClick();
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 0; }, 5000));
    const QString errors = ReadLog("ERROR");
    EXPECT_TRUE(errors.contains(QStringLiteral("TDmHistory.Logout > could not be kept: ")) &&
                errors.contains(QStringLiteral("chat line ") + QString::fromUtf8(session)))
        << errors.toStdString();
    EXPECT_TRUE(spinUntil(
        [&] {
            for (const QString &shown : HistoryNotices())
                if (shown.contains(QStringLiteral("저장하지 못했습니다")) && !shown.contains(QStringLiteral("바로")))
                    return true;
            return false;
        },
        2000))
        << HistoryNotices().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(AcknowledgedByLee());

    // With space back, the note left on the server comes again at the next sign-in (the sign-in
    // hears of the notes waiting for lee and fetches them) and is kept once.
    disk.release();
    CloseWindows();
    SignInLee();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(spinUntil([&] { return ReceivedNotes() == 1 && AcknowledgedByLee(); }, 10000))
        << ReceivedNotes() << ReadLog("ERROR").toStdString();
}
