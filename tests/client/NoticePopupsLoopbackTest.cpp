// The program as a user starts it, signed in to the test service on a loopback address of its
// own: a mail notice and an approval alert pushed by the server pop up; "Yes" on the mail opens
// the alarm page in the desktop's browser and the notice is read in the store, the message box
// and the tab. With ORLIN_SCREENSHOT_DIR set (under Xvfb) both pop-ups are saved as pictures.
#include "LoginRoadFixture.h"
#include "Screenshot.h"
#include "client/MainCenterPages.h"
#include "client/MessageBoxLists.h"
#include "client/MessageBoxTab.h"
#include "conversations/uNotifyPopupGroupware.h"
#include "conversations/uNotifyPopupMail.h"
#include "core/UserInfo.h"
#include "fakes/LoopbackAddress.h"
#include "history/DmHistory.h"
#include "history/NoteListModel.h"
#include "history/uHistoryFrm.h"
#include "platform/Shell.h"
#include "protocol/BotPacket.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <optional>
#include <vector>

namespace {

class NoticePopupsOnLoopback : public LoginRoadFixture
{
protected:
    NoticePopupsOnLoopback()
        : LoginRoadFixture(orlin::test::Loopback(143))
    {}
    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        platform::setUrlOpener([this](const QUrl &url) {
            opened << url.toString(QUrl::FullyEncoded);
            return true;
        });
        Create();
        TypeLogin(QStringLiteral("lee"), QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << ReadLog("ERROR").toStdString();
        UserInfo->LinkPathInfo.Bizletter = QStringLiteral("http://gw.example/");
        window->MailPopupWaitMs = 0;
    }
    void TearDown() override
    {
        platform::setUrlOpener({});
        for (auto *popup : std::vector<TFrm_NotifyPopupMail *>(TFrm_NotifyPopupMail::Popups()))
            delete popup;
        for (auto *popup : std::vector<TFrm_NotifyPopupGroupware *>(TFrm_NotifyPopupGroupware::Popups()))
            delete popup;
        LoginRoadFixture::TearDown();
    }
    void PushBot(const QByteArray &service, const QByteArrayList &fields)
    {
        this->service->PushRaw(DemoIds(QStringLiteral("lee")),
                               TBotPacketSend(service, "", "REQ-1", "org.sys", fields.join('\x0F'), 0).Frame);
    }
    // The notice of the code in the store, in the tab's notice list and in the message box:
    // unread or not; nothing where it is not listed.
    std::optional<bool> StoredUnread(const QString &code)
    {
        QList<TNotifyHistory> items;
        History()->ListInNotify_Main(items);
        for (const TNotifyHistory &n : items)
            if (n.Code == code)
                return n.UnRead;
        return std::nullopt;
    }
    std::optional<bool> TabUnread(const QString &code)
    {
        TMsgBoxListModel *model = window->MsgBoxTab()->Model(TMessageBoxTab::PageNotify);
        for (int row = 0; row < model->rowCount(); ++row)
            if (const TNotifyHistory *n = model->Notify(row); n && n->Code == code)
                return n->UnRead;
        return std::nullopt;
    }
    static std::optional<bool> BoxUnread(TFrm_History *box, const QString &code)
    {
        for (int row = 0; row < box->NotifyModel()->Count(); ++row)
            if (box->NotifyModel()->At(row).Code == code)
                return box->NotifyModel()->At(row).UnRead;
        return std::nullopt;
    }
    // Opens the message box on its notice list and waits for the list.
    TFrm_History *OpenBoxOnNotices()
    {
        window->ShowHistoryForm(0);
        auto *box = static_cast<TFrm_History *>(TListFormBase::FindForm(QStringLiteral("TFrm_History"), QString()));
        if (!box)
            return nullptr;
        for (QTreeWidgetItemIterator it(box->TV_StorageMenu); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == 401)
                box->TV_StorageMenu->setCurrentItem(*it);
        spinUntil([&] { return !box->Loading() && box->NotifyModel()->Count() > 0; }, 10000);
        return box;
    }

    QStringList opened;
};

TEST_F(NoticePopupsOnLoopback, AMailNoticeAndAnApprovalAlertPopUpAndYesOpensTheMailAndReadsIt)
{
    // Sender "김 부장" and title "회의 안내" travel as Base64 of UTF-8.
    PushBot("MAIL", {"org.kim", "6rmAIOu2gOyepQ==", "DOC 7/1", "7ZqM7J2YIOyViOuCtA==", "20260401093000"});
    PushBot("OrlinWebNotice", {QString::fromUtf8("결재 요청").toUtf8(), "https://gw.example/approve?no=7"});
    ASSERT_TRUE(spinUntil([&] {
        return TFrm_NotifyPopupMail::Popups().size() == 1 && TFrm_NotifyPopupGroupware::Popups().size() == 1;
    })) << ReadLog("ERROR").toStdString();
    TFrm_NotifyPopupMail *mail = TFrm_NotifyPopupMail::Popups().front();
    TFrm_NotifyPopupGroupware *alert = TFrm_NotifyPopupGroupware::Popups().front();
    EXPECT_TRUE(mail->isVisible());
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(mail->Data().DocNo, QStringLiteral("DOC 7/1"));
    EXPECT_EQ(alert->Data().Text, QString::fromUtf8("결재 요청"));
    // Grown to full height before the pictures are taken.
    QTest::qWait(1500);
    SaveScreenshot(*mail, QStringLiteral("notice-mail-popup.png"));
    SaveScreenshot(*alert, QStringLiteral("notice-approval-popup.png"));

    // The message box and the tab's notice list are open on the notices.
    TFrm_History *box = OpenBoxOnNotices();
    ASSERT_NE(box, nullptr);
    window->show();
    window->OnMsgBox_TabMenuClick(window->CenterPages()->TabButtonByTag(TMainCenterPages::MSGTab));
    window->MsgBoxTab()->MImg_MSGbox_NotifyClick();
    window->MsgBoxTab()->Tm_MsgBox_ViewListTimer();
    const QString code = mail->Data().Code;
    ASSERT_EQ(StoredUnread(code), std::optional<bool>(true));
    ASSERT_EQ(TabUnread(code), std::optional<bool>(true));
    ASSERT_EQ(BoxUnread(box, code), std::optional<bool>(true));

    mail->MImg_YESClick();
    // The user's own id travels Base64-encoded (lee: "bGVl"), form-encoded like the number.
    const QByteArray ownId = UserInfo->UserID.toUtf8().toBase64();
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://gw.example/bizletter/common/alarm_view.jsp?docno=DOC+7%2F1"
                                                 "&userid=") +
                                  QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(ownId)))});
    EXPECT_EQ(StoredUnread(code), std::optional<bool>(false));
    EXPECT_EQ(TabUnread(code), std::optional<bool>(false));
    EXPECT_EQ(BoxUnread(box, code), std::optional<bool>(false));
    box->close();
}

} // namespace
