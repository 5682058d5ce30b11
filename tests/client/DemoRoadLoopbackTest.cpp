// The demo road as a person walks it after ./run.sh, through the messenger's own windows against
// the test service and its demo users on a loopback address of the test's own. kim sees both in
// the organisation chart, writes lee a note and signs off; lee signs in, the note arrives, and
// once its window is closed lee reads it again from the message box and from the main window's
// note tab, answers it and passes it on. Then, with kim signed in on a bare session link beside
// lee's messenger: presence both ways, a chat, a file, and a group of lee's kept for the next
// sign-in. A note to park while park is signed off reaches park at his sign-in, and park's
// reading of it reaches kim's sent box.
#include "BareClient.h"
#include "ChatLoopbackFixture.h"
#include "client/BuddyTreeModel.h"
#include "client/MainCenterPages.h"
#include "client/MessageBoxLists.h"
#include "client/MessageBoxTab.h"
#include "client/TeamChart.h"
#include "conversations/uRecvMsgFrm.h"
#include "conversations/uSendMsgFrm.h"
#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"
#include "core/MTransparentRichEdit.h"
#include "core/uListFormBase.h"
#include "core/uType.h"
#include "fakes/LoopbackAddress.h"
#include "history/MsgHistory.h"
#include "history/NoteListModel.h"
#include "history/uHistoryFrm.h"
#include "testserver/SessionCommandService.h"
#include "transfer/SendFileForm.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

class DemoRoad : public ChatLoopbackFixture
{
protected:
    DemoRoad()
        : ChatLoopbackFixture(orlin::test::Loopback(177))
    {}

    void TearDown() override
    {
        kim.reset();
        CloseWindows();
        ChatLoopbackFixture::TearDown();
    }

    // A fresh messenger, signed in by typing login into its form; the one before is ended first.
    void SignInAs(const QString &login)
    {
        CloseWindows();
        if (!messageServer) {
            StartWindow();
        } else {
            Create();
            window->recordOpeners = false;
            Windows().Context().Ask = [](QWidget *, const QString &, QMessageBox::StandardButtons) {
                return QMessageBox::Yes;
            };
        }
        ASSERT_NE(window, nullptr);
        Windows().Context().Inform = [this](QWidget *, const QString &text) {
            boxes << text;
        };
        SignIn(login);
    }
    static void CloseWindows()
    {
        CloseChats();
        for (TFrm_RecvMsg *note : std::vector<TFrm_RecvMsg *>(TFrm_RecvMsg::Forms()))
            delete note;
        for (TFrm_SendMsg *composer : std::vector<TFrm_SendMsg *>(TFrm_SendMsg::Forms()))
            delete composer;
        if (QWidget *box = TListFormBase::FindForm(QStringLiteral("TFrm_History"), QString()))
            delete box;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->inherits("TFrm_SelectBuddy") || top->inherits("TFrm_SendFile"))
                delete top;
    }
    static TBuddyInfo Buddy(const char *login)
    {
        const TBuddyInfoList &buddies = UserInfo->BuddyList();
        for (int i = 0; i < buddies.Count(); ++i)
            if (buddies.Item(i)->Kind() == 1 && StripIDPrefix(buddies.Item(i)->UID()) == login)
                return *buddies.Item(i);
        return TBuddyInfo();
    }
    // Every notice the messenger showed, whichever window showed it.
    QString Notices() const { return (notices + boxes).join(QLatin1Char('|')); }
    static bool RefusesAsOlderFormat(const QString &shown)
    {
        return shown.contains(QStringLiteral("이전 포맷")) || shown.contains(TMessageBoxTab::OlderFormatNotice);
    }
    // The received-note window on screen with text.
    static TFrm_RecvMsg *NoteWindowShowing(const QString &text)
    {
        for (TFrm_RecvMsg *note : TFrm_RecvMsg::Forms())
            if (note->isVisible() && note->MREdt_Contents->PlainText().contains(text))
                return note;
        return nullptr;
    }

    // The message box of the signed-in user opened on a storage (102 received, 103 sent), with its
    // list loaded and its first row chosen.
    TFrm_History *OpenBox(int storage, int rows)
    {
        window->ShowHistoryForm(0);
        auto *box = static_cast<TFrm_History *>(TListFormBase::FindForm(QStringLiteral("TFrm_History"), QString()));
        if (!box)
            return nullptr;
        for (QTreeWidgetItemIterator it(box->TV_StorageMenu); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == storage)
                box->TV_StorageMenu->setCurrentItem(*it);
        if (!spinUntil([&] { return !box->Loading() && box->NoteModel()->Count() == rows; }, 10000))
            return nullptr;
        box->LV_List_MSG->selectionModel()->select(box->LV_List_MSG->model()->index(0, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return box;
    }

    int StoredReceivedNotes() const
    {
        TNoteFilter all;
        all.StartDate = QStringLiteral("2000-01-01 00:00:00");
        all.EndDate = QStringLiteral("2100-01-01 00:00:00");
        QList<TMsgHistory> rows;
        return window->DmHistory()->ListInRecvMSG(all, rows) ? int(rows.size()) : -1;
    }

    QStringList boxes;
    std::unique_ptr<BareClient> kim;
};

TEST_F(DemoRoad, AReceivedNoteIsReadAgainFromTheMessageBoxAndTheNoteTabAndCanBeAnswered)
{
    const QString text = QStringLiteral("내일 회의 자료 부탁해요");
    const QString title = QStringLiteral("회의 자료");

    // kim writes to lee from kim's own buddy list, and signs off.
    SignInAs(QStringLiteral("kim"));
    ASSERT_FALSE(HasFatalFailure());
    const QString kimId = UserInfo->UserID;
    EXPECT_EQ(UserInfo->LoginID, QStringLiteral("kim"));
    ASSERT_TRUE(spinUntil([&] { return window->TeamChart()->TeamModel()->rowCount() > 0; }, 10000))
        << Notices().toStdString();
    const TBuddyInfo lee = Buddy("lee");
    ASSERT_FALSE(lee.UID().isEmpty()) << "lee is among kim's buddies";
    EXPECT_EQ(window->TeamChart()->TeamModel()->IndexesOfPerson(kimId.toUtf8()).size(), 1);
    {
        QPointer<QWidget> opened = Windows().CreateSendMsg(nullptr);
        auto *composer = qobject_cast<TFrm_SendMsg *>(opened.data());
        ASSERT_NE(composer, nullptr);
        ASSERT_EQ(composer->AddRecvBuddy(lee, true), 1);
        composer->EditTitle->setText(title);
        composer->MREdt_Contents->setPlainText(text);
        composer->show();
        composer->Btn_SendClick();
        ASSERT_TRUE(spinUntil([&] { return opened.isNull(); }, 10000)) << Notices().toStdString();
    }
    ASSERT_EQ(messageServer->Notes().size(), 1);
    EXPECT_EQ(messageServer->Notes().first().Recipients, QStringList{QString::fromUtf8(lee.UID())});

    // lee signs in: the note waiting on the message server is announced, fetched and kept.
    SignInAs(QStringLiteral("lee"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(UserInfo->LoginID, QStringLiteral("lee"));
    EXPECT_EQ(UserInfo->UserID, QString::fromUtf8(lee.UID()));
    ASSERT_TRUE(spinUntil([&] { return StoredReceivedNotes() == 1; }, 10000))
        << ReadLog("ERROR").toStdString() << Notices().toStdString();
    for (TFrm_RecvMsg *note : std::vector<TFrm_RecvMsg *>(TFrm_RecvMsg::Forms()))
        note->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(NoteWindowShowing(text), nullptr);

    // The message box: the received note opens as a note of this format, its preview shows the
    // text as sent, and reply and forward are offered.
    window->ShowHistoryForm(0);
    auto *box = static_cast<TFrm_History *>(TListFormBase::FindForm(QStringLiteral("TFrm_History"), QString()));
    ASSERT_NE(box, nullptr);
    for (QTreeWidgetItemIterator it(box->TV_StorageMenu); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == 102)
            box->TV_StorageMenu->setCurrentItem(*it);
    ASSERT_TRUE(spinUntil([&] { return !box->Loading() && box->NoteModel()->Count() == 1; }, 10000));
    EXPECT_EQ(QString::fromLatin1(box->NoteModel()->At(0).SenderID), kimId);
    box->LV_List_MSG->selectionModel()->select(box->LV_List_MSG->model()->index(0, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_TRUE(spinUntil([&] { return box->MRedt_View_RecvMSG->toPlainText().contains(text); }, 5000))
        << box->MRedt_View_RecvMSG->toPlainText().toStdString();
    EXPECT_EQ(box->Lbl_Title_RecvMSG->text().trimmed(), title);
    box->LV_List_MSGDblClick();
    ASSERT_TRUE(spinUntil([&] { return NoteWindowShowing(text) != nullptr; }, 5000)) << Notices().toStdString();
    NoteWindowShowing(text)->close();
    box->MImg_ReplyClick();
    ASSERT_TRUE(spinUntil([&] { return !TFrm_SendMsg::Forms().empty(); }, 5000)) << Notices().toStdString();
    TFrm_SendMsg *reply = TFrm_SendMsg::Forms().back();
    EXPECT_EQ(reply->EditTitle->text(), QStringLiteral("RE: ") + title);
    box->MImg_TransperClick();
    EXPECT_TRUE(spinUntil(
        [&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->windowTitle().contains(QStringLiteral("쪽지 전달")))
                    return true;
            return false;
        },
        5000))
        << Notices().toStdString();
    EXPECT_FALSE(RefusesAsOlderFormat(Notices())) << Notices().toStdString();

    // The answer goes back to kim as a note of its own.
    reply->MREdt_Contents->setPlainText(QStringLiteral("네, 보내드릴게요"));
    QPointer<TFrm_SendMsg> sending = reply;
    reply->Btn_SendClick();
    ASSERT_TRUE(spinUntil([&] { return sending.isNull(); }, 10000)) << Notices().toStdString();
    ASSERT_EQ(messageServer->Notes().size(), 2);
    EXPECT_EQ(messageServer->Notes().last().Recipients, QStringList{kimId});

    // The main window's note tab lists the note and opens it again.
    window->show();
    window->OnMsgBox_TabMenuClick(window->CenterPages()->TabButtonByTag(TMainCenterPages::MSGTab));
    TMessageBoxTab *tab = window->MsgBoxTab();
    tab->MImg_MSGbox_RecvMsg_Click();
    tab->Tm_MsgBox_ViewListTimer();
    QListView *list = tab->ShownList();
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_TRUE(list->model()->index(0, 0).data().toString().contains(title))
        << list->model()->index(0, 0).data().toString().toStdString();
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    tab->LV_List_MSGDblClick();
    EXPECT_TRUE(spinUntil([&] { return NoteWindowShowing(text) != nullptr; }, 5000)) << Notices().toStdString();
    EXPECT_FALSE(RefusesAsOlderFormat(Notices())) << Notices().toStdString();
}

TEST_F(DemoRoad, ANoteToAColleagueWhoIsSignedOffReachesHimAtSignInAndHisReadingReachesTheSender)
{
    const QString text = QStringLiteral("오후 세 시에 회의실에서 봐요");

    // kim writes to park, who is signed off, from the composer.
    SignInAs(QStringLiteral("kim"));
    ASSERT_FALSE(HasFatalFailure());
    const QString kimId = UserInfo->UserID;
    const TBuddyInfo park = Buddy("park");
    ASSERT_FALSE(park.UID().isEmpty()) << "park is among kim's buddies";
    const QString parkId = QString::fromUtf8(park.UID());
    ASSERT_FALSE(service->IsOnline(parkId));
    {
        QPointer<QWidget> opened = Windows().CreateSendMsg(nullptr);
        auto *composer = qobject_cast<TFrm_SendMsg *>(opened.data());
        ASSERT_NE(composer, nullptr);
        ASSERT_EQ(composer->AddRecvBuddy(park, true), 1);
        composer->EditTitle->setText(QStringLiteral("회의"));
        composer->MREdt_Contents->setPlainText(text);
        composer->show();
        composer->Btn_SendClick();
        ASSERT_TRUE(spinUntil([&] { return opened.isNull(); }, 10000)) << Notices().toStdString();
    }
    ASSERT_EQ(messageServer->Notes().size(), 1);
    const QString session = QString::fromUtf8(messageServer->Notes().first().SessionCode);
    {
        // Sent, and not yet read.
        TFrm_History *box = OpenBox(103, 1);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->NoteModel()->At(0).Status, QStringLiteral("발송완료"));
        ASSERT_TRUE(spinUntil([&] { return box->LV_RecvConfirm->topLevelItemCount() == 1; }, 5000));
        EXPECT_EQ(box->LV_RecvConfirm->topLevelItem(0)->text(1), QStringLiteral("미확인"));
    }

    // park signs in: with nothing else done, the note is in park's received box and its window
    // shows.
    SignInAs(QStringLiteral("park"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(UserInfo->UserID, parkId);
    ASSERT_TRUE(spinUntil([&] { return NoteWindowShowing(text) != nullptr; }, 10000))
        << ReadLog("ERROR").toStdString() << Notices().toStdString()
        << messageServer->ReceivedLines().join('\n').toStdString();
    {
        TFrm_History *box = OpenBox(102, 1);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(QString::fromLatin1(box->NoteModel()->At(0).SenderID), kimId);
        EXPECT_TRUE(spinUntil([&] { return box->MRedt_View_RecvMSG->toPlainText().contains(text); }, 5000));
        delete box;
    }
    EXPECT_EQ(messageServer->WaitingNotes(parkId, "1"), 0) << "taken off the server once kept";

    // park reads it.
    TFrm_RecvMsg *note = NoteWindowShowing(text);
    ASSERT_NE(note, nullptr);
    note->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(note));
    ASSERT_TRUE(spinUntil([&] { return !service->Commands().Confirmations().isEmpty(); }, 5000))
        << "park's messenger confirms the reading";

    // kim signs in again: the reading shows in kim's sent box.
    SignInAs(QStringLiteral("kim"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(spinUntil(
        [&] {
            QString date;
            window->DmHistory()->GetConfirmDateInSendMSG(kimId, session, parkId, date);
            return !date.isEmpty();
        },
        10000));
    TFrm_History *box = OpenBox(103, 1);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(spinUntil([&] { return box->LV_RecvConfirm->topLevelItemCount() == 1; }, 5000));
    EXPECT_TRUE(box->LV_RecvConfirm->topLevelItem(0)->text(1).startsWith(QStringLiteral("확인 : ")))
        << box->LV_RecvConfirm->topLevelItem(0)->text(1).toStdString();
}

TEST_F(DemoRoad, TwoSignedInUsersSeeEachOthersPresenceChatAndTheGroupsStayForTheRun)
{
    SignInAs(QStringLiteral("lee"));
    ASSERT_FALSE(HasFatalFailure());
    window->recordSendBSN = false;
    const QString leeId = UserInfo->UserID;
    kim = std::make_unique<BareClient>(QStringLiteral("CERT-KIM-0001"));
    ASSERT_TRUE(kim->Login(address));
    const QByteArray kimId = kim->user.UserID.toUtf8();
    ASSERT_EQ(Buddy("kim").UID(), kimId) << "lee's buddy kim is the user who signed in";

    // Presence both ways.
    ASSERT_TRUE(spinUntil([&] { return IsOnlineStatus(Buddy("kim").StatusCode()); }, 5000));
    kim->Line({"CSN", "", "AWY", ""});
    EXPECT_TRUE(spinUntil([&] { return Buddy("kim").StatusCode() == "AWY"; }, 5000));
    window->SendCSN(true, "BSY", QByteArray("회의 중"));
    EXPECT_TRUE(kim->Heard(QStringLiteral("ReceiveBSN ") + leeId + QStringLiteral(" true BSY 회의 중")));

    // A chat from lee's buddy tree reaches kim with lee's id.
    QPointer<QWidget> opened = window->OpenDialogWindow({Buddy("kim")}).Window;
    auto *chat = qobject_cast<TFrm_Dialog *>(opened.data());
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !chat->SessionCode.isEmpty(); }, 5000)) << Notices().toStdString();
    EXPECT_TRUE(kim->Heard(QStringLiteral("ReceiveLAU 2 ") + leeId + QLatin1Char(' ')));
    chat->ReceiveSMB(chat->SessionCode, Buddy("kim"));
    chat->MREdt_Contents->setPlainText(QStringLiteral("점심 같이 해요"));
    chat->Btn_SendClick();
    EXPECT_TRUE(spinUntil(
        [&] { return chat->MRedt_View->document()->toPlainText().contains(QStringLiteral("점심 같이 해요")); }, 5000));

    // A file lee offers reaches kim as lee's.
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("회의록.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("minutes");
    file.close();
    auto *offer = qobject_cast<TFrm_SendFile *>(window->OpenSendFileWindow({Buddy("kim")}));
    ASSERT_NE(offer, nullptr) << Notices().toStdString();
    offer->AddFiles({file.fileName()});
    offer->MImg_SendClick();
    EXPECT_TRUE(kim->Heard(QStringLiteral("ReceiveLAU 2 ") + leeId + QLatin1Char(' '))) << Notices().toStdString();

    // A group lee makes is there at lee's next sign-in.
    const int groups = UserInfo->GroupList().CountGroupsOfKind(1);
    window->SendGAD("1", QByteArray("프로젝트"), "", {}, "");
    ASSERT_TRUE(spinUntil([&] { return UserInfo->GroupList().CountGroupsOfKind(1) == groups + 1; }, 5000));
    SignInAs(QStringLiteral("lee"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(UserInfo->GroupList().CountGroupsOfKind(1), groups + 1);
}

} // namespace
