#pragma once
// lee's messenger against the test service with the history folder of his data folder on a small
// disk that fills up: the fixture of the tests of what a full or refusing disk keeps.
#include "BareClient.h"
#include "ChatLoopbackFixture.h"
#include "HeldHandOver.h"
#include "client/LoginConnect.h"
#include "client/MessageBoxTab.h"
#include "conversations/uDialogFrm.h"
#include "conversations/uRecvMsgFrm.h"
#include "conversations/uSendMsgFrm.h"
#include "core/BuddyInfoList.h"
#include "core/MTransparentRichEdit.h"
#include "core/uNotifyPopup.h"
#include "core/uType.h"
#include "fakes/ControlsApart.h"
#include "fakes/FileSizeLimit.h"
#include "fakes/LoopbackAddress.h"
#include "fakes/SmallFileSystem.h"
#include "history/MsgHistory.h"
#include "platform/Registry.h"
#include "platform/TerminateSignals.h"
#include "protocol/BasPacket.h"
#include "protocol/uMsgPacketInfo.h"
#include "testserver/MessageServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <unistd.h>

class HistoryOnFullDisk : public ChatLoopbackFixture
{
protected:
    explicit HistoryOnFullDisk(SmallFileSystem::Kind kind = SmallFileSystem::Kind::Tmpfs,
                               const QString &loopback = orlin::test::Loopback(231))
        : ChatLoopbackFixture(loopback)
        , disk(4 * 1024 * 1024, kind)
    {}

    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        if (!disk.isMounted())
            GTEST_SKIP() << disk.error().toStdString();
        // The history folder of lee's data folder lies on the small disk.
        ASSERT_TRUE(QDir().mkpath(DataDir()));
        ASSERT_TRUE(QFile::link(disk.path(), DataDir() + QStringLiteral("history")));
        PlaceOnTheDisk();
        if (HasFatalFailure())
            return;
        StartWindow();
        if (HasFatalFailure())
            return;
        SignInLee();
    }
    // What else of lee's folders lies on the small disk.
    virtual void PlaceOnTheDisk() {}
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
    // The lines of the one dialog of 대화함, as stored, in their order.
    QList<THistoryPacketData> StoredLines(const QByteArray &session)
    {
        int skip = 0;
        QStringList senders;
        QList<THistoryPacketData> lines;
        window->DmHistory()->ViewInDialog(QString::fromUtf8(session), skip, senders, lines);
        return lines;
    }
    // Whether a stored line's packet (its body in Base64 after the header) says text.
    static bool Says(const THistoryPacketData &line, const char *text)
    {
        const qsizetype body = line.Packet.indexOf("\r\n\r\n");
        return body >= 0 && QByteArray::fromBase64(line.Packet.mid(body + 4)).contains(text);
    }
    static int NoteWindows(const QString &text)
    {
        int windows = 0;
        for (TFrm_RecvMsg *note : TFrm_RecvMsg::Forms())
            windows += !note->Closing && note->MREdt_Contents->PlainText().contains(text);
        return windows;
    }
    // Whether lee's kept files are there, each end's own.
    static bool Kept()
    {
        return !QDir(platform::registryFolder() + QStringLiteral("/HistoryWaiting/"))
                    .entryList({DemoId("lee").toUpper() + QStringLiteral("~*.waiting")}, QDir::Files)
                    .isEmpty();
    }
    // Whether the label's whole text, wrapped, lies within it (a taller text is cut at its edge).
    static bool WholeTextFits(const QLabel &label)
    {
        const QRect room = label.contentsRect();
        return QFontMetrics(label.font())
                   .boundingRect(room, label.alignment() | Qt::TextWordWrap, label.text())
                   .height() <= room.height();
    }
    // The history notice on screen that says text, grown to its full height, with its whole
    // message drawn where its label lies; null when there is none.
    static TFrm_NotifyPopup *NoticeDrawn(const QString &text)
    {
        for (TFrm_NotifyPopup *popup : TFrm_NotifyPopup::Popups()) {
            if (popup->Kind() != TFrm_Main_Orlin::HistoryTroublePopupKind || !popup->isVisible() ||
                !popup->Lbl_Message->text().contains(text) || popup->height() < popup->FullHeight())
                continue;
            const QImage drawn = ControlsApart::Picture(*popup);
            bool cut = false;
            const QRect label = ControlsApart::VisibleRect(*popup, popup->Lbl_Message, &cut);
            QSet<QRgb> colours;
            for (int y = label.top(); y <= label.bottom() && colours.size() < 2; ++y)
                for (int x = label.left(); x <= label.right(); ++x)
                    colours.insert(drawn.pixel(x, y));
            if (!cut && colours.size() > 1 && WholeTextFits(*popup->Lbl_Message) &&
                ControlsApart::DrawnFault(*popup, drawn, popup->Lbl_Message, label).isEmpty())
                return popup;
        }
        return nullptr;
    }
    // The session server goes away and comes back; the program signs in again by itself.
    void SessionServerDropsAndComesBack()
    {
        ServiceDropsAndComesBack();
        ASSERT_FALSE(HasFatalFailure());
        service->SetWaitingNotes(
            [this](const QString &uid, const QByteArray &kind) { return messageServer->WaitingNotes(uid, kind); });
        for (int tick = 0; tick <= 30 && UserInfo->LoginState != 2; ++tick)
            window->ReLogin()->Tm_ReLoginTimer();
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << ReadLog("ERROR").toStdString();
    }
    static QStringList HistoryNotices()
    {
        QStringList texts;
        for (TFrm_NotifyPopup *popup : TFrm_NotifyPopup::Popups())
            if (popup->Kind() == TFrm_Main_Orlin::HistoryTroublePopupKind && popup->isVisible())
                texts << popup->Lbl_Message->text();
        return texts;
    }

    // The program started again, lee signed in.
    void StartsAgain()
    {
        Create();
        window->recordOpeners = false;
        SignInLee();
    }
    // The history notice that says text and names the two lines that waited, drawn whole.
    void ToldOfTwoLines(const QString &text)
    {
        TFrm_NotifyPopup *notice = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (notice = NoticeDrawn(text)) != nullptr; }, 5000))
            << HistoryNotices().join(QLatin1Char('|')).toStdString() << ReadLog("ERROR").toStdString();
        if (!notice)
            return;
        EXPECT_TRUE(notice->Lbl_Message->text().contains(QStringLiteral("대화 2줄")))
            << notice->Lbl_Message->text().toStdString();
    }

    SmallFileSystem disk;
    std::unique_ptr<BareClient> kim;
};

// A desktop log-out: TERM and HUP together, the program's entry wired as the program wires it.
inline void EndsAsTheDesktopEndsIt(TFrm_Main_Orlin &window)
{
    platform::installTerminateSignals();
    platform::setTerminateAction([target = QPointer<TFrm_Main_Orlin>(&window)] {
        if (target)
            target->TerminateApplication();
    });
    ::kill(::getpid(), SIGTERM);
    ::kill(::getpid(), SIGHUP);
    const bool ended = spinUntil([&] { return window.ApplicationEnding(); }, 10000);
    platform::setTerminateAction({});
    ASSERT_TRUE(ended);
}
