// Starting a login, logging out, and which of the login form and the main window each login
// state shows.
#include "client/MainWindow.h"
#include "client/RequestBSN.h"
#include "core/CommonClass.h"
#include "core/LogThread.h"
#include "core/RegInfo.h"
#include "core/UserInfo.h"
#include "core/uFormBase.h"
#include "history/DmHistory.h"
#include "protocol/CSocket.h"
#include "protocol/MSList.h"

#include <QLineEdit>
#include <QTimer>

namespace {

const QString NoNetworkText = QString::fromUtf8("이 컴퓨터는 현재 네트웍 사용이 준비되지 않았습니다.");
const QString LoggingInBalloon = QString::fromUtf8("로그인을 하고 있습니다.");

bool CommandLineKind(const QString &kind)
{
    return kind == QLatin1String("W") || kind == QLatin1String("L");
}

} // namespace

void TFrm_Main_Orlin::StartLogin()
{
    if (!UserInfo)
        return;
    FLoggedOut = false;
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
    SetTrayIcon(0, 1, LoggingInBalloon);
    SetLoginStatusText(QString(), QColor(), 0);
    FLogingTag = 0;
    FTm_Loging->start();
    FTm_LoginLimit->start();
    FReLogin->Stop();
    FServiceIni->StartServiceIniDownload();
}

void TFrm_Main_Orlin::Tm_LoginLimitTimer()
{
    FTm_LoginLimit->stop();
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("Tm_LoginLimitTimer: no login answer"));
    Logout(true);
}

void TFrm_Main_Orlin::Logout(bool ShowLoginForm)
{
    FLoggedOut = true;
    if (!UserInfo)
        return;
    for (QTimer *timer : {FTm_LoginSuccess, FTm_Loging, FTm_LoginLimit, FTm_LogonAfter})
        if (timer)
            timer->stop();
    FLogonAfterTag = 0;
    if (FRequestBSN)
        FRequestBSN->Clear();
    if (FReLogin)
        FReLogin->Stop();
    if (FServiceIni)
        FServiceIni->Stop();
    if (UserInfo->LoginState == 2) {
        TRegInfo::SetCommonRegInfo(RegContext(), false);
        TRegInfo::SetUserRegInfo(RegContext());
    }
    UserInfo->LoginState = 0;
    UpdateMenusForLoginState();
    ClearSignedInPage();
    UserInfo->Reset();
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
    if (auto *history = dynamic_cast<TDmHistory *>(FDmHistory.get()))
        history->Logout();
}

void TFrm_Main_Orlin::UpdateFormsForLoginState(bool ShowLoginForm)
{
    if (!UserInfo || FShuttingDown)
        return;
    if (UserInfo->LoginState == 2) {
        if (FLoginForm) {
            FLoginForm->SetWaiting(false);
            FLoginForm->hide();
        }
        if (FOpenForm && UserInfo->LoginKind != QLatin1String("W")) {
            show();
            raise();
            activateWindow();
        } else {
            hide();
        }
        return;
    }
    hide();
    if (!FLoginForm)
        FLoginForm = new TFrm_Login(*UserInfo, *this);
    FLoginForm->SetWaiting(UserInfo->LoginState == 1);
    FLoginForm->setWindowTitle(MainCaption);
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
    // The menus themselves belong to the window chrome; every open window learns the state.
    TFormBase::BroadcastLoginState();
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
