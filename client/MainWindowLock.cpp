// The messenger lock (the windows it hides, the login form's password while locked, the unlock
// window and the lock pop-up), opening the main window from the tray, and the pages and folders
// the menus open.
#include "client/MainWindow.h"
#include "client/MainWindowChrome.h"
#include "contacts/ContactsServices.h"
#include "contacts/PlugInHostServices.h"
#include "conversations/ConversationServices.h"
#include "core/CommonClass.h"
#include "core/LogThread.h"
#include "core/SiteSettings.h"
#include "core/UserInfo.h"
#include "core/uListFormBase.h"
#include "core/uModalFormBase.h"
#include "core/uNotifyPopup.h"
#include "core/uTopmostFormBase.h"
#include "platform/Shell.h"

#include <QAction>
#include <QDir>
#include <QRegularExpression>
#include <QTimer>

namespace {

constexpr int LockPopupKind = 10;
constexpr int UnreadFormsOnOpen = 5;
// The organisation's public home page, a deployment setting.
const QString HomePageKey = QStringLiteral("HomePage");

bool IsSha256Hex(const QString &text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    return hex.match(text).hasMatch();
}

} // namespace

QString TFrm_Main_Orlin::UnlockHash() const
{
    // The login keeps the SHA-256 hex of the password the server checked; any other form
    // (a certificate or id-only login) gives nothing an unlock could compare with.
    if (!UserInfo || !IsSha256Hex(UserInfo->EncPassword))
        return QString();
    return UserInfo->EncPassword;
}

void TFrm_Main_Orlin::SetMessengerLock(bool lock, bool keep)
{
    if (!UserInfo || !FMyPresence || UserInfo->Locked == lock)
        return;
    if (lock)
        FMyPresence->PasswordHash = UnlockHash();
    FMyPresence->FCmdLineLogin = FCmdLineLogin;
    if (!FMyPresence->SetMessengerLock(lock, keep))
        TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("SetMessengerLock: this login cannot be locked"));
}

void TFrm_Main_Orlin::ApplyLockToWindows(bool locked)
{
    for (const char *name : {"MI_Tool_Lock", "Mui_Lock"})
        for (QAction *item : findChildren<QAction *>(QLatin1String(name))) {
            item->setText(QString::fromUtf8(locked ? "메신저 잠금 해제" : "메신저 잠금"));
            item->setIcon(locked ? TTrayImages::Image(TTrayImages::LockedImage) : QIcon());
        }
    if (!locked) {
        TFrm_NotifyPopup::CloseByKind(LockPopupKind);
        return;
    }
    hide();
    TListFormBase::HideFormsOfClass(QString());
    TModalFormBase::HideFormsOfClass(QString());
    TTopmostFormBase::HideFormsOfClass(QString());
    if (PlugInHostServices *host = PlugInHost())
        host->SendLockStateToAll(true);
    FPlugInsToldLocked = true;
    FTm_Lock->start();
}

void TFrm_Main_Orlin::LoginFormOnLock(bool locked)
{
    if (!FLoginForm || !UserInfo)
        return;
    // The check-box handlers copy the form's fields into the user record; the flags themselves
    // are put back afterwards, so only the stored password and the boxes change.
    const bool savePassword = UserInfo->SaveIdPw3;
    const bool autoLogin = UserInfo->AutoLogin3;
    QString id, password;
    LoginFormFields(id, password);
    if (locked) {
        SetLoginFormFields(id, QString());
        UserInfo->AutoLogin3 = FLoginForm->AutoLoginChecked();
        if (UserInfo->AutoLogin3)
            FLoginForm->Img_AutoLoginClick();
        UserInfo->SaveIdPw3 = FLoginForm->SavePasswordChecked();
        if (UserInfo->SaveIdPw3)
            FLoginForm->Img_SavePWClick();
    } else {
        SetLoginFormFields(UserInfo->LoginID,
                           savePassword && !UserInfo->Password.isEmpty() ? UserInfo->Password : QString());
        UserInfo->AutoLogin3 = FLoginForm->AutoLoginChecked();
        if (autoLogin && !UserInfo->AutoLogin3)
            FLoginForm->Img_AutoLoginClick();
        UserInfo->SaveIdPw3 = FLoginForm->SavePasswordChecked();
        if (savePassword && !UserInfo->SaveIdPw3)
            FLoginForm->Img_SavePWClick();
        if (!savePassword)
            SetLoginFormFields(UserInfo->LoginID, QString());
    }
    UserInfo->SaveIdPw3 = savePassword;
    UserInfo->AutoLogin3 = autoLogin;
}

bool TFrm_Main_Orlin::TryUnlock(const QString &typedPassword)
{
    if (!FMyPresence)
        return false;
    FMyPresence->FCmdLineLogin = FCmdLineLogin;
    return FMyPresence->TryUnlock(typedPassword);
}

void TFrm_Main_Orlin::MI_Tool_LockClick()
{
    if (!UserInfo)
        return;
    if (!UserInfo->Locked) {
        SetMessengerLock(true, false);
        return;
    }
    Contacts().ShowLockPrompt([this](const QString &typed) { return TryUnlock(typed); });
    FTm_Lock->start();
}

void TFrm_Main_Orlin::Mui_OpenClick(QObject *)
{
    // The logout of the program's end unlocks too, but nothing opens any more.
    if (!UserInfo || FShuttingDown)
        return;
    CompleteStart();
    FOpenForm = true;
    FCmdLineLogin = false;
    if (UserInfo->LoginState != 2) {
        UpdateFormsForLoginState(true);
        return;
    }
    if (UserInfo->Locked) {
        MI_Tool_LockClick();
        return;
    }
    if (isMinimized())
        showNormal();
    else
        show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    // A failing step skips the rest; the window still comes to the front.
    try {
        TListFormBase::ShowFormsOfClass(QString());
        Conversations().OpenUnreadMsgForms(0, UnreadFormsOnOpen);
        TModalFormBase::ShowFormsOfClass(QString());
        TTopmostFormBase::ShowFormsOfClassNoActivate(QString());
        if (PlugInHostServices *host = PlugInHost())
            host->SendLockStateToAll(false);
        FPlugInsToldLocked = false;
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_Main_Orlin.Mui_OpenClick > ") + e.what());
    }
    raise();
    activateWindow();
    if (FChrome)
        FChrome->ReapplyStayOnTop();
}

void TFrm_Main_Orlin::OpenWebPage(const QString &url, bool)
{
    // The page opens by itself: a password never travels in a form the browser keeps.
    ::OpenWebPage(url, [](const QString &page) { return TCommonClass::OpenURL(page); });
}

void TFrm_Main_Orlin::OpenHomePage(const QString &url, bool viaLogin)
{
    OpenWebPage(url, viaLogin);
}

void TFrm_Main_Orlin::MI_File_GoHomeClick()
{
    OpenHomePage(SiteSettings::process().value(HomePageKey), true);
}

void TFrm_Main_Orlin::MI_File_OpenFileFolderClick()
{
    if (!UserInfo || UserInfo->FileFolder.isEmpty())
        return;
    if (!QDir().mkpath(UserInfo->FileFolder)) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_Main_Orlin.MI_File_OpenFileFolderClick > cannot create the folder"));
        return;
    }
    platform::showInFileManager(UserInfo->FileFolder);
}
