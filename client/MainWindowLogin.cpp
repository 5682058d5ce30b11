// Starting a login, logging out, and which of the login form and the main window each login
// state shows.
#include "client/MainSchoolGroup.h"
#include "client/MainWindow.h"
#include "client/PlugInLists.h"
#include "client/PortalAgent.h"
#include "client/RequestBSN.h"
#include "contacts/ContactsServices.h"
#include "core/CommonClass.h"
#include "core/LogThread.h"
#include "core/RegInfo.h"
#include "core/UserInfo.h"
#include "core/uFormBase.h"
#include "history/DmHistory.h"
#include "protocol/CSocket.h"
#include "protocol/MSList.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace {

const QString NoNetworkText = QString::fromUtf8("이 컴퓨터는 현재 네트웍 사용이 준비되지 않았습니다.");
const QString LoggingInBalloon = QString::fromUtf8("로그인을 하고 있습니다.");
constexpr int InformationIcon = 1;

bool CommandLineKind(const QString &kind)
{
    return kind == QLatin1String("W") || kind == QLatin1String("L");
}

// A note being written stays through any logout: it sends once its writer is signed in again and
// says why not meanwhile. A lost connection also keeps the chats and the file transfers (a send to
// several people with its rows), which carry on or tell their end themselves; a sign-out closes
// them (a chat keeps its unsent line).
bool OutlivesLogout(const QObject *form, bool connectionLost)
{
    // The login form belongs to the signed-out states: hiding it at each logout would map it
    // again at each try of a sign-in again.
    if (form->inherits("TFrm_SendMsg") || form->inherits("TFrm_Login"))
        return true;
    return connectionLost &&
           (form->inherits("TFrm_Dialog") || form->inherits("TFileTransferForm") || form->inherits("TFrm_SendFile1N"));
}

// Whether the window or one it belongs to (a dialog of a composer) stays.
bool KeptWithItsOwner(const QWidget *form, bool connectionLost)
{
    for (const QWidget *w = form; w; w = w->parentWidget())
        if (OutlivesLogout(w, connectionLost))
            return true;
    return false;
}

// Every other window of the session closes, newest first and as the kinds were always closed:
// independent windows, then pop-ups, then dialogs.
void CloseSessionWindows(bool connectionLost)
{
    const std::vector<QPointer<TFormBase>> snapshot(TFormBase::FormList().rbegin(), TFormBase::FormList().rend());
    for (const QString &kind : {QStringLiteral("L"), QStringLiteral("T"), QStringLiteral("M")})
        for (const QPointer<TFormBase> &form : snapshot) {
            if (!form || !form->Matches(kind, QString(), QString()) || KeptWithItsOwner(form, connectionLost))
                continue;
            form->ForcedClose = true;
            form->close();
        }
}

} // namespace

void TFrm_Main_Orlin::StartLogin()
{
    if (!UserInfo)
        return;
    // A login the person starts ends the automatic tries of a sign-in again.
    if (FReLogin)
        FReLogin->Cancel();
    FLoggedOut = false;
    // Whatever starts it (the form, the menu, the start, the command line), a login announces
    // the person online; only the sign-in again after a lost connection keeps what he had.
    UserInfo->StatusCode = "ONL";
    if (FRequestBSN)
        FRequestBSN->Clear();
    FLoginStatusCode.clear();
    FLoginStatusMessage.clear();
    const bool available = FEnv.NetworkAvailable ? FEnv.NetworkAvailable() : TCommonClass::IsNetworkAvailable();
    if (!available) {
        ShowInformation(MainCaption, NoNetworkText);
        return;
    }
    // The availability check above already says the machine is online.
    FNetworkOnline = true;
    BeginLogin();
}

void TFrm_Main_Orlin::BeginLogin()
{
    if (!UserInfo)
        return;
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("BeginLogin ") + UserInfo->LoginID);
    bool complete;
    if (CommandLineKind(UserInfo->LoginKind))
        complete = !UserInfo->LoginID.isEmpty();
    else if (UserInfo->LoginMethod == QLatin1String("C"))
        complete = !UserInfo->CertCode.isEmpty();
    else
        complete = !UserInfo->LoginID.isEmpty() && !UserInfo->Password.isEmpty();
    if (!complete) {
        Logout(true);
        return;
    }
    TRegInfo::GetUserRegInfo(RegContext());
    UserInfo->LoginState = 1;
    UpdateMenusForLoginState();
    UpdateFormsForLoginState(false);
    ShowTrayBalloon(InformationIcon, 5000, LoggingInBalloon, MainCaption);
    SetLoginStatusText(QString(), QColor(), 0);
    FTrayState->StartLoginBlink();
    FTm_LoginLimit->start();
    FReLogin->Stop();
    FServiceIni->StartServiceIniDownload();
}

void TFrm_Main_Orlin::Tm_LoginLimitTimer()
{
    FTm_LoginLimit->stop();
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("Tm_LoginLimitTimer: no login answer"));
    if (RetryLoginLater())
        return;
    Logout(true);
}

void TFrm_Main_Orlin::Logout(bool ShowLoginForm)
{
    FLoggedOut = true;
    FConnectionLost = FSigningInAgain;
    // Only a logout between the tries of a sign-in again keeps the notes program counting on it.
    if (!FSigningInAgain)
        FSignInAgainUnderWay = false;
    FMCLCount = 0;
    if (!UserInfo)
        return;
    // A lost connection keeps the lock for the sign-in again (LogoutForSignInAgain).
    if (UserInfo->Locked && !FSigningInAgain) {
        // A sign-out while locked (the person's, another program's, a refused sign-in again)
        // takes the kept password with it, as the unlock prompt says: only the person who knows
        // it signs in again.
        UserInfo->Password.clear();
        UserInfo->EncPassword.clear();
        UserInfo->SaveIdPw3 = false;
        UserInfo->AutoLogin3 = false;
    }
    // The lock ends with the session, showing nothing it hid on the way out.
    if (!FSigningInAgain)
        SetMessengerLock(false, true);
    for (QTimer *timer : {FTm_LoginSuccess, FTm_Loging, FTm_LoginLimit, FTm_LogonAfter, FTm_Refresh_Game})
        if (timer)
            timer->stop();
    FLogonAfterTag = 0;
    if (FTrayState)
        FTrayState->SetNewMsgBlink(false);
    if (FAutoAway)
        FAutoAway->SetEnabled(false);
    if (FRequestBSN)
        FRequestBSN->Clear();
    if (FSchoolGroup)
        FSchoolGroup->Logout();
    if (FReLogin) {
        // Only the sign-in again's own logout between its tries keeps them going.
        if (FSigningInAgain)
            FReLogin->Stop();
        else
            FReLogin->Cancel();
    }
    if (FServiceIni)
        FServiceIni->Stop();
    if (UserInfo->LoginState == 2) {
        TRegInfo::SetCommonRegInfo(RegContext(), false);
        TRegInfo::SetUserRegInfo(RegContext());
        TRegInfo::SetUserGroupExpand(RegContext());
        Contacts().SaveAllFloatingPositions();
    }
    UserInfo->LoginState = 0;
    UpdateMenusForLoginState();
    ClearSignedInPage();
    ClearTeamChart();
    UserInfo->Reset();
    // The user menu leaves with its user; the next sign-in shows its own.
    ApplyViewOptions();
    if (ShowLoginForm)
        UpdateFormsForLoginState(false);
    SetTrayIcon(0, 0, NotLoggedInText);
    if (FSocket_DS)
        FSocket_DS->Disconnect();
    if (FSocket_SS)
        FSocket_SS->Disconnect();
    if (FMSList) {
        FMSList->FreeAllMS();
        FMSList->ForgetServers();
    }
    // The history belongs to the person, not to the connection: a sign-in again after a lost
    // connection keeps it open with what waits for it. At the end nothing of this run is painted
    // again, so what it keeps for the next sign-in is told then.
    if (auto *history = dynamic_cast<TDmHistory *>(FDmHistory.get()); history && !FSigningInAgain)
        history->Logout(!FShuttingDown);
    // Files received for opening do not outlive the session.
    TCommonClass::EmptyOpenedFilesDir();
    EndVncPrograms();
    EndRemoteViewer();
    if (FPlugInLists)
        FPlugInLists->Logout();
    PortalAgent().Stop();
}

void TFrm_Main_Orlin::UpdateFormsForLoginState(bool ShowLoginForm)
{
    if (!UserInfo || FShuttingDown)
        return;
    if (UserInfo->LoginState == 2) {
        CompleteStart();
        if (FLoginForm) {
            FLoginForm->SetWaiting(false);
            FLoginForm->hide();
        }
        // Signed in again under the lock: the window waits for the unlock.
        if (FOpenForm && UserInfo->LoginKind != QLatin1String("W") && !UserInfo->Locked) {
            show();
            raise();
            activateWindow();
        } else {
            hide();
        }
        return;
    }
    hide();
    if (!FLoginForm) {
        FLoginForm = new TFrm_Login(*UserInfo, *this);
        // Shown only by the login states, never with the user's other windows.
        FLoginForm->KeepHidden = true;
    }
    FLoginForm->SetWaiting(UserInfo->LoginState == 1);
    FLoginForm->setWindowTitle(MainCaption);
    // Between the tries of a sign-in again the form stays as it is, shown or hidden: each try
    // raising it would take the focus from what the person does meanwhile.
    if (ShowLoginForm || !FReLogin || !FReLogin->Active())
        this->ShowLoginForm(ShowLoginForm || (FOpenForm && UserInfo->LoginKind != QLatin1String("W")));
    if (!FLoginForm->SavePasswordChecked())
        SetLoginFormFields(UserInfo->LoginID, QString());
}

void TFrm_Main_Orlin::ShowLoginForm(bool show)
{
    if (!FLoginForm)
        return;
    if (!show) {
        FLoginForm->hide();
        return;
    }
    FLoginForm->show();
    FLoginForm->raise();
    FLoginForm->activateWindow();
}

void TFrm_Main_Orlin::UpdateMenusForLoginState()
{
    if (!UserInfo)
        return;
    EnableItemsForLoginState();
    TFormBase::BroadcastLoginState();
    if (UserInfo->LoginState == 2)
        return;
    CloseSessionWindows(FConnectionLost);
    ShowMyLabels(QString(), QString());
    if (FEdt_SearchKeyword)
        FEdt_SearchKeyword->clear();
}

void TFrm_Main_Orlin::EnableItemsForLoginState()
{
    const int state = UserInfo->LoginState;
    static const char *const signedInItems[] = {
        "MI_File_MyStatus",     "Mui_MyStatus",       "MI_Buddy_AddBuddy",
        "MI_Buddy_ManageGroup", "MI_Buddy_SendBuddy", "MI_Buddy_Align",
        "MI_Buddy_View",        "MI_Buddy_Style",     "MI_Buddy_Background",
        "MI_Buddy_ListSave",    "MI_Buddy_ListLoad",  "MI_Service_Msg",
        "MI_Service_Dialog",    "MI_Service_File",    "MI_Service_RemoteControl",
        "MI_Service_RunGame",   "MI_Service_History"};
    for (const char *name : signedInItems)
        EnableItem(name, state == 2);
    // The lock is offered only where unlocking can check the person.
    const bool lockable = state == 2 && !UnlockHash().isEmpty();
    for (const char *name : {"MI_Tool_Lock", "Mui_Lock", "MImg_Lock"})
        EnableItem(name, lockable);
    for (const char *name : {"MI_File_Logout", "Mui_Logout"})
        EnableItem(name, state != 0);
    const QString directCaption = UserInfo->LoginID + QString::fromUtf8("(으)로 로그인");
    for (const char *name : {"MI_File_DirectLogin", "Mui_DirectLogin"})
        for (QAction *item : findChildren<QAction *>(QLatin1String(name))) {
            item->setText(directCaption);
            item->setVisible(false);
        }
    for (const char *name : {"MI_File_DirectLogin", "Mui_DirectLogin", "MI_File_Login", "Mui_Login"})
        EnableItem(name, state == 0);
    const bool admin = UserInfo->UserLevel == QLatin1String("3");
    for (const char *name : {"MI_Tool_Admin", "MI_Tool_AdminBar"})
        for (QAction *item : findChildren<QAction *>(QLatin1String(name))) {
            item->setVisible(admin);
            item->setEnabled(admin);
        }
}

void TFrm_Main_Orlin::Tm_AutoLoginTimer()
{
    FTm_AutoLogin->stop();
    if (UserInfo && UserInfo->LoginState == 0)
        StartLogin();
}

bool TFrm_Main_Orlin::LoginFormFields(QString &edtId, QString &edtPw)
{
    if (!FLoginForm)
        return false;
    auto *id = FLoginForm->findChild<QLineEdit *>(QStringLiteral("Edt_ID"));
    auto *pw = FLoginForm->findChild<QLineEdit *>(QStringLiteral("Edt_PW"));
    if (!id || !pw)
        return false;
    edtId = id->text();
    edtPw = pw->text();
    return true;
}

void TFrm_Main_Orlin::SetLoginFormFields(const QString &edtId, const QString &edtPw)
{
    if (!FLoginForm)
        return;
    if (auto *id = FLoginForm->findChild<QLineEdit *>(QStringLiteral("Edt_ID")))
        id->setText(edtId);
    if (auto *pw = FLoginForm->findChild<QLineEdit *>(QStringLiteral("Edt_PW")))
        pw->setText(edtPw);
}
