// The e-mail and groupware notice pop-ups as the main window serves them: the stored notice,
// the pages they open, and the user's sounds and skin.
#include "client/MainWindow.h"
#include "conversations/NoticePopupServices.h"
#include "conversations/NoticePopups.h"
#include "core/CommonClass.h"
#include "core/SkinInfo.h"
#include "core/UserInfo.h"
#include "history/HistoryServices.h"

namespace {

class TMainNoticeServices final : public NoticePopupServices
{
public:
    explicit TMainNoticeServices(TFrm_Main_Orlin &window)
        : FWindow(window)
    {}

    void ReadInNotify(const QString &code, const QString &notifyType) override
    {
        if (HistoryServices *history = FWindow.DmHistory())
            history->ReadInNotify(code, notifyType);
    }
    void MarkNotifyRead(const QString &code, const QString &notifyType) override
    {
        if (HistoryServices *history = FWindow.DmHistory())
            history->MarkNotifyRead(code, notifyType);
        FWindow.MsgBox_SetNotifyRead(code, notifyType);
    }
    void RefreshNotifyList() override { FWindow.RefreshNotifyList(); }
    void OpenLink(const QString &url) override { FWindow.BackgroundBrowser().Navigate(url); }
    // The main window has no browser of its own here: the page goes to the user's browser.
    void OpenMailPage(const QString &url) override { FWindow.BackgroundBrowser().Navigate(url); }
    QString GroupwareAddress() override { return UserInfo ? UserInfo->LinkPathInfo.Bizletter : QString(); }
    QString UserId() override { return UserInfo ? UserInfo->UserID : QString(); }
    TSoundInfo *Sounds() override { return UserInfo ? UserInfo->SoundInfo() : nullptr; }
    QPixmap SkinPicture(const QString &name) override
    {
        const TSkinInfo *skins = UserInfo ? UserInfo->SkinInfo() : nullptr;
        return skins && skins->Current() ? skins->LoadPicture(name) : QPixmap();
    }
    QRect WorkArea() override
    {
        QRect area;
        TCommonClass::GetWorkArea(area);
        return area;
    }

private:
    TFrm_Main_Orlin &FWindow;
};

} // namespace

void TFrm_Main_Orlin::CreateNoticePopups()
{
    FNoticeServices = std::make_unique<TMainNoticeServices>(*this);
    FNoticePopups = std::make_unique<TNoticePopups>(this, *FNoticeServices);
}
