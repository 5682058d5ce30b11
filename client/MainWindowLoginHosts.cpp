// What the login form, the service INI check and the server choice ask of the main window:
// message boxes, outside programs, the end of the program and the stored login values.
#include "client/MainWindow.h"
#include "client/MainSchoolGroup.h"
#include "core/LogThread.h"
#include "core/RegInfo.h"
#include "core/RegInfoSecretStore.h"
#include "core/UserInfo.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QUrl>

void TFrm_Main_Orlin::ShowInformation(const QString &caption, const QString &text)
{
    TLogThread::Log(QStringLiteral("EVENT"), caption + QStringLiteral(" > ") + text);
    FEnv.ShowInfo(caption, text);
}

void TFrm_Main_Orlin::PostShowMessage(const QString &caption, const QString &text)
{
    // Shown after the calling handler returned, so the logout it made is complete first.
    QTimer::singleShot(0, this, [this, caption, text] { ShowInformation(caption, text); });
}

bool TFrm_Main_Orlin::AskYesNo(const QString &, const QString &text)
{
    return FEnv.AskYesNo(text);
}

void TFrm_Main_Orlin::SetBuddyStateRefresh(int use, int intervalMs)
{
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("RequestBSN Use=%1 Interval=%2").arg(use).arg(intervalMs));
    // The periodic buddy-state refresh; it starts with the next completed login when in use.
    FRefreshGameTag = use;
    FTm_Refresh_Game->setInterval(qMax(1, intervalMs));
    if (FSchoolGroup)
        FSchoolGroup->SetRequestBSN(use, intervalMs);
}

void TFrm_Main_Orlin::HideMainWindow()
{
    hide();
    if (FLoginForm)
        FLoginForm->hide();
}

void TFrm_Main_Orlin::ParkLoginForUpdate()
{
    TRegInfo::SetCommonRegInfo(RegContext(), false);
}

void TFrm_Main_Orlin::TerminateApplication()
{
    EndApplication();
}

bool TFrm_Main_Orlin::StartProgram(const QString &program, const QStringList &arguments)
{
    if (FEnv.StartProgram)
        return FEnv.StartProgram(program, arguments);
    return QProcess::startDetached(program, arguments);
}

void TFrm_Main_Orlin::StoreLoginSettings()
{
    TRegInfo::SetCommonRegInfo(RegContext(), !UserInfo || !UserInfo->SaveIdPw3);
}

bool TFrm_Main_Orlin::CanKeepPassword()
{
    return FEnv.Secrets && FEnv.Secrets->Available();
}

QString TFrm_Main_Orlin::WebServerAddress()
{
    return FEnv.WebServer;
}

void TFrm_Main_Orlin::OpenBrowser(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}
