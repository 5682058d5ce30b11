// Logging out and starting a login. The connection handshake itself belongs to the login
// machinery; until a login completes within the login limit, the window returns to the form.
#include "client/LoginFormStandIn.h"
#include "client/MainWindow.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "history/DmHistory.h"
#include "protocol/CSocket.h"

#include <QTimer>
#include <QVBoxLayout>

void TFrm_Main_Orlin::Logout(bool ShowLoginForm)
{
    if (FTm_LoginLimit)
        FTm_LoginLimit->stop();
    if (FSocket_SS)
        FSocket_SS->Disconnect();
    if (FSocket_DS)
        FSocket_DS->Disconnect();
    if (auto *history = dynamic_cast<TDmHistory *>(FDmHistory.get()))
        history->Logout();
    if (UserInfo) {
        UserInfo->LoginState = 0;
        UserInfo->Reset();
    }
    SetTrayIcon(0, 0, NotLoggedInText);
    if (!ShowLoginForm || !FOpenForm || FShuttingDown)
        return;
    if (!FLoginForm) {
        FLoginForm = new LoginFormStandIn(this);
        if (!layout())
            new QVBoxLayout(this);
        layout()->addWidget(FLoginForm);
        connect(FLoginForm, &LoginFormStandIn::loginRequested, this,
                [this](const QString &id, const QString &password) {
                    if (!UserInfo)
                        return;
                    UserInfo->LoginID = id;
                    UserInfo->Password = password;
                    UserInfo->LoginKind.clear();
                    StartLogin();
                });
    }
    if (UserInfo)
        FLoginForm->SetFields(UserInfo->LoginID, UserInfo->Password);
    FLoginForm->setEnabled(true);
    FLoginForm->show();
    Mui_OpenClick(nullptr);
}

void TFrm_Main_Orlin::StartLogin()
{
    if (!UserInfo || UserInfo->LoginID.isEmpty())
        return;
    UserInfo->LoginState = 1;
    if (FLoginForm)
        FLoginForm->setEnabled(false);
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("StartLogin ") + UserInfo->LoginID);
    if (FTm_LoginLimit) {
        disconnect(FTm_LoginLimit, nullptr, this, nullptr);
        connect(FTm_LoginLimit, &QTimer::timeout, this, [this] {
            TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("Tm_LoginLimitTimer: no login answer"));
            if (FLoginForm)
                FLoginForm->setEnabled(true);
            Logout(true);
        });
        FTm_LoginLimit->start();
    }
}

void TFrm_Main_Orlin::Tm_AutoLoginTimer()
{
    FTm_AutoLogin->stop();
    if (UserInfo && UserInfo->LoginState == 0)
        StartLogin();
}

void TFrm_Main_Orlin::OnDSConnectFail(TCSocket *conn)
{
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("OnDSConnectFail"));
}

void TFrm_Main_Orlin::OnDSLoginFail(TCSocket *conn)
{
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("OnDSLoginFail"));
}

void TFrm_Main_Orlin::OnSSConnectFail(TCSocket *)
{
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("OnSSConnectFail"));
}

void TFrm_Main_Orlin::OnSSLoginFail(TCSocket *)
{
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("OnSSLoginFail"));
}

bool TFrm_Main_Orlin::LoginFormFields(QString &edtId, QString &edtPw)
{
    if (!FLoginForm)
        return false;
    edtId = FLoginForm->Id();
    edtPw = FLoginForm->Password();
    return true;
}

void TFrm_Main_Orlin::SetLoginFormFields(const QString &edtId, const QString &edtPw)
{
    if (FLoginForm)
        FLoginForm->SetFields(edtId, edtPw);
}
