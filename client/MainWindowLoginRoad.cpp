// The road of a login after the service INI check: the password hash and the history store, the
// dispatch server and the session server it names, the list commands the session link asks the
// window to send, the completed login and the steps in the seconds after it, and the re-login
// after the session server dropped a signed-in user, tried again until the servers answer.
#include "client/BuddyCommands.h"
#include "client/MainSchoolGroup.h"
#include "client/MainWindow.h"
#include "client/MessageBoxHost.h"
#include "client/NamedTimer.h"
#include "client/PlugInLists.h"
#include "client/PortalAgent.h"
#include "client/SessionCommandLine.h"
#include "contacts/ContactsServices.h"
#include "contacts/PlugInHostServices.h"
#include "core/EncryptClass.h"
#include "core/IniMessengerInfo.h"
#include "core/LogThread.h"
#include "core/RegInfo.h"
#include "core/SiteSettings.h"
#include "core/SoundInfo.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "history/DmHistory.h"
#include "platform/Messages.h"
#include "protocol/CSocket_CT_DS.h"
#include "protocol/CSocket_CT_SS.h"
#include "protocol/LoginClientInfo.h"
#include "protocol/MSList.h"

#include <QTimer>

namespace {

const QString HistoryFailedText = QString::fromUtf8("대화 기록을 열지 못했습니다. 관리자에게 연락바랍니다.");
const QString LoggedInBalloon = QString::fromUtf8("로그인이 되었습니다");
// What the site's accounts are given before their first own password.
const QString DefaultPasswordKey = QStringLiteral("InitialPassword");

constexpr int InformationIcon = 1;
constexpr int MaxMCLRequests = 5;

} // namespace

void TFrm_Main_Orlin::CreateLoginRoad()
{
    connect(FTm_LoginLimit, &QTimer::timeout, this, &TFrm_Main_Orlin::Tm_LoginLimitTimer);
    FTm_LoginSuccess = NamedTimer(this, "Tm_LoginSuccess", 100);
    connect(FTm_LoginSuccess, &QTimer::timeout, this, &TFrm_Main_Orlin::Tm_LoginSuccessTimer);
    FTm_LogonAfter = NamedTimer(this, "Tm_LogonAfter", 1000);
    connect(FTm_LogonAfter, &QTimer::timeout, this, &TFrm_Main_Orlin::Tm_LogonAfterTimer);
    FTm_ConnectSS = NamedTimer(this, "Tm_ConnectSS", 10);
    connect(FTm_ConnectSS, &QTimer::timeout, this, &TFrm_Main_Orlin::Tm_ConnectSSTimer);
    FTm_Refresh_Game = NamedTimer(this, "Tm_Refresh_Game", 15000);
    connect(FTm_Refresh_Game, &QTimer::timeout, this, &TFrm_Main_Orlin::imgUserStatusRefreshClick);
    FReLogin = new TReLoginCountdown(
        [this](const QString &text, const QColor &colour) {
            if (FLoginForm)
                FLoginForm->SetLoginStatusText(text, colour, true);
            // The tray says it too: the form may be hidden.
            SetTrayIcon(0, 0, text);
        },
        [this] { BeginLogin(); }, this);

    FIniDownloader = FEnv.MakeIniDownloader ? FEnv.MakeIniDownloader() : std::make_unique<HttpIniDownloader>();
    FServiceIni =
        std::make_unique<TServiceIniDownload>(*this, *FIniMessengerInfo, *UserInfo, *FIniDownloader,
                                              TServiceIniDownload::Settings{AppInfo.AppDir, AppInfo.AppVersion});
    FLoginConnect = std::make_unique<TLoginConnect>(*this, FEnv.Random);
    FMSList = new TMSList(this);
}

void TFrm_Main_Orlin::HashPasswordAndConnect()
{
    FSocket_DS->TryCount = 0;
    // Only the message servers of this service are logged in to.
    FMSList->ForgetServers();
    for (const QString &server : FIniMessengerInfo->MSList)
        FMSList->TrustServer(server.trimmed(), TLoginConnect::MSPort);
    // The servers check the SHA-256 hex of the password; the password itself never leaves the
    // client. No password (a command-line login) gives an empty form, as before.
    UserInfo->EncPassword = QString::fromLatin1(TEncryptClass::SHA256Hex(UserInfo->Password.toUtf8()));
    // The history store opens with the messenger id the session server's login answer names.
    ConnectDS();
}

void TFrm_Main_Orlin::ConnectDS()
{
    SocketLoginLink<TCSocket> link(*FSocket_DS);
    FLoginConnect->ConnectDS(link, FIniMessengerInfo->DSList);
}

void TFrm_Main_Orlin::ConnectSS(const QString &address)
{
    SocketLoginLink<TCSocket> link(*FSocket_SS);
    FLoginConnect->ConnectSS(link, address);
}

void TFrm_Main_Orlin::RestartLoging()
{
    FTrayState->StartLoginBlink();
}

void TFrm_Main_Orlin::OnDSConnectFail(TCSocket *)
{
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("OnDSConnectFail"));
    if (UserInfo && UserInfo->LoginState != 2 && !FLoggedOut)
        ConnectDS();
}

void TFrm_Main_Orlin::OnDSLoginFail(TCSocket *)
{
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("OnDSLoginFail"));
    if (RetryLoginLater())
        return;
    PostShowMessage(MainCaption, TLoginConnect::DSLoginFailedText);
    Logout(true);
}

void TFrm_Main_Orlin::OnSSConnectFail(TCSocket *socket)
{
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("OnSSConnectFail"));
    if (UserInfo && UserInfo->LoginState != 2 && !FLoggedOut)
        ConnectSS(socket->Address());
}

void TFrm_Main_Orlin::OnSSLoginFail(TCSocket *)
{
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("OnSSLoginFail"));
    if (RetryLoginLater())
        return;
    PostShowMessage(MainCaption, TLoginConnect::SSLoginFailedText);
    Logout(true);
}

void TFrm_Main_Orlin::HandleSocketMessage(quint32 msg, qintptr wParam, const QVariant &payload)
{
    if (msg == WM_SOCKET_RESULT)
        HandleSocketResult(int(wParam), payload.toString());
    else if (msg == WM_SOCKET_COMMAND)
        HandleSocketCommand(payload.value<TSocketCommand>());
    else if (msg == WM_SOCKET_INFO)
        HandleSocketInfo(payload.value<TSocketInfo>());
    else if (msg == WM_RECV_MSG_PACKET)
        HandleThreadRecvMsgPacket(payload.value<TRecvMsgPacket>());
    else if (msg == WM_RECV_DAT_PACKET)
        HandleThreadRecvDatPacket(payload.value<std::shared_ptr<TDatPacketData>>());
    else if (msg == WM_RECV_BOT_PACKET)
        HandleThreadRecvBotPacket(payload.value<std::shared_ptr<TBotPacketRecv>>());
}

void TFrm_Main_Orlin::HandleSocketResult(int code, const QString &text)
{
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("WM_SOCKET_RESULT %1").arg(code));
    if (code == 2) {
        // The dispatch server named the session server; its own link ends a moment later.
        if (FLoggedOut || !UserInfo || UserInfo->LoginState != 1)
            return;
        FTm_ConnectSS->start();
        FSocket_SS->TryCount = 0;
        ConnectSS(text);
        return;
    }
    if (code == 0) {
        // As the logout menu command: the login form comes back, whatever started the login.
        FOpenForm = true;
        if (UserInfo)
            UserInfo->LoginKind.clear();
        LogoutOnceRead([this, text] {
            if (!text.isEmpty())
                ShowInformation(MainCaption, text);
        });
    }
}

void TFrm_Main_Orlin::Tm_ConnectSSTimer()
{
    FTm_ConnectSS->stop();
    FSocket_DS->Disconnect();
}

void TFrm_Main_Orlin::SetLoginStatusText(const QString &text, const QColor &colour, int)
{
    if (FLoginForm)
        FLoginForm->SetLoginStatusText(text, colour, !text.isEmpty());
}

void TFrm_Main_Orlin::SendMGL(int page)
{
    static_cast<TCSocket_CT_SS *>(FSocket_SS)->SendMGL(page);
}

void TFrm_Main_Orlin::SendMBL(int page, const QByteArray &selector)
{
    static_cast<TCSocket_CT_SS *>(FSocket_SS)->SendMBL(page, selector);
}

void TFrm_Main_Orlin::SendTXI(bool atLogin, const QByteArray &orgCode)
{
    static_cast<TCSocket_CT_SS *>(FSocket_SS)->SendTXI(atLogin ? QByteArray() : QByteArray("1"), orgCode);
}

void TFrm_Main_Orlin::SendLOK()
{
    static_cast<TCSocket_CT_SS *>(FSocket_SS)->SendLOK(TLoginClientInfo::FromSystem(AppInfo.AppVersion));
}

void TFrm_Main_Orlin::SendMAL()
{
    SendSessionLine(SessionCommandLine("MAL", {}));
}

void TFrm_Main_Orlin::SendMCL(int page)
{
    // At most five requests between two resets, however many full parts the server reports.
    if (++FMCLCount <= MaxMCLRequests)
        SendSessionLine(SessionCommandLine("MCL", {QByteArray::number(page)}));
}

void TFrm_Main_Orlin::SendGFO(const QByteArray &t1, const QByteArray &t2, const QByteArray &t3)
{
    SendSessionLine(SessionCommandLine("GFO", {t1, t2, t3}));
}

void TFrm_Main_Orlin::ReceiveLOK()
{
    OnLoginCompleted();
}

void TFrm_Main_Orlin::OnLoginCompleted()
{
    // A late answer after a cancel or a failure completes nothing.
    if (!FLoggedOut)
        FTm_LoginSuccess->start();
}

void TFrm_Main_Orlin::Tm_LoginSuccessTimer()
{
    for (QTimer *timer : {FTm_LoginSuccess, FTm_Loging, FTm_LoginLimit})
        timer->stop();
    if (FLoggedOut || !UserInfo)
        return;
    FReLogin->Cancel();
    CompleteStart();
    // Without its history the messenger would lose every note it receives; a history that only
    // waits for room or a writable disk keeps them in memory until it opens, and has said so.
    if (auto *history = dynamic_cast<TDmHistory *>(FDmHistory.get());
        history && !history->IsOpen() && !history->WaitsForTheDisk()) {
        Logout(true);
        PostShowMessage(MainCaption, HistoryFailedText);
        return;
    }
    UserInfo->LoginState = 2;
    FSignInAgainUnderWay = false;
    TRegInfo::SetCommonRegInfo(RegContext(), false);
    TRegInfo::GetUserRegInfo(RegContext());
    TRegInfo::SetUserRegInfo(RegContext());
    TRegInfo::GetUserGroupExpand(RegContext());
    ApplyOptions(true);
    // The left panel shows the user's own menu, read just above.
    ApplyViewOptions();
    UpdateMenusForLoginState();
    UpdateFormsForLoginState(false);
    FLoginStatusCode = UserInfo->StatusCode;
    FLoginStatusMessage = UserInfo->StatusMessage;
    ShowTrayBalloon(InformationIcon, 2000, LoggedInBalloon, MainCaption);
    BuildSignedInPage();
    BuildTeamTree(false);
    ShowTeamTabAfterLogin();
    if (FSchoolGroup)
        FSchoolGroup->Download(FEnv.SchoolGroupUrl, AppInfo.DataDir + QStringLiteral("temp"));
    SetMyStatus(UserInfo->StatusCode, UserInfo->StatusMessage);
    if (TSoundInfo *sounds = UserInfo->SoundInfo())
        sounds->Play(TSoundInfo::LOGON_SUCCESS);
    CheckNewMsg(true);
    SendMAL();
    SendBSN(QByteArray(), QByteArrayLiteral("1"), UserInfo->OrgCode.toUtf8());
    if (FRefreshGameTag == 1) {
        FTm_Refresh_Game->start();
        imgUserStatusRefreshClick();
    }
    GetFocusMyTeam();
    FLogonAfterTag = 0;
    FTm_LogonAfter->start();
    if (FPlugInLists)
        FPlugInLists->StartDownloads();
    PortalAgent().Start();
    if (DmHistory())
        DmHistory()->CheckAutoSaveSetting(MainMessageBoxContext(*this));
    if (UserInfo->Locked) {
        // Signed in again under the lock: it stays, and says so.
        FTm_Lock->start();
    } else if (FPlugInsToldLocked) {
        // A sign-out ended the lock without a word to the plug-ins; this session is open.
        if (PlugInHostServices *host = PlugInHost())
            host->SendLockStateToAll(false);
        FPlugInsToldLocked = false;
    }
    TRegInfo::GetUserAutorunPlugin(RegContext(), [this](int plugInId, const QString &name) {
        // One that ran on through a sign-in again is not started twice.
        if (PlugInHostServices *host = PlugInHost(); host && !host->IsPlugInLoaded(plugInId))
            host->RunPlugIn(this, plugInId, {}, {}, name, 0);
    });
}

void TFrm_Main_Orlin::Tm_LogonAfterTimer()
{
    ++FLogonAfterTag;
    if (!UserInfo) {
        FTm_LogonAfter->stop();
        return;
    }
    if (FLogonAfterTag == 1) {
        TRegInfo::GetUserFloating(RegContext(), [this](TBuddyInfo &buddy, const QPoint &position) {
            Contacts().OpenFloating(buddy, position, true);
        });
        RequestMyPicture();
        FMCLCount = 0;
        SendMCL(100);
        SendGFO(QByteArrayLiteral("2"), QByteArray(), QByteArray());
    } else if (FLogonAfterTag == 2) {
        if (FAutoAway)
            FAutoAway->SetEnabled(true);
        // Accounts start with the site's initial password until their owner chooses another.
        const QString initial = SiteSettings::process().value(DefaultPasswordKey);
        if (!initial.isEmpty() && UserInfo->Password == initial)
            Contacts().ShowChangePassword();
    } else if (FLogonAfterTag >= 10) {
        FTm_LogonAfter->stop();
    }
}

void TFrm_Main_Orlin::StartReLogin()
{
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("StartReLogin"));
    LogoutForSignInAgain();
    FReLogin->Start();
}

bool TFrm_Main_Orlin::RetryLoginLater()
{
    // Only the sign-in again waits for the servers by itself; a login the person started is told
    // why it failed.
    if (!UserInfo || !FReLogin || !FReLogin->Active() || FShuttingDown)
        return false;
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("RetryLoginLater"));
    LogoutForSignInAgain();
    FReLogin->Retry();
    return true;
}

void TFrm_Main_Orlin::LogoutForSignInAgain()
{
    // The logout forgets the presence with the rest of the session; the sign-in again announces
    // the one the person had (away, busy, shown offline), or online.
    const QByteArray presence = UserInfo->StatusCode;
    // The notes the person has open need no connection: they stay through the sign-in again. The
    // lock had ended them; they wait for the person's unlock.
    const bool locked = UserInfo->Locked;
    if (PlugInHostServices *host = PlugInHost())
        host->KeepThroughSignInAgain(TBuddyCommands::MemoPlugIn);
    FSigningInAgain = true;
    Logout(false);
    FSigningInAgain = false;
    FSignInAgainUnderWay = !locked;
    UserInfo->StatusCode = NormalizeStatus(presence);
    if (locked) {
        // A lost connection is no unlock: the session comes back under the same lock. The lock may
        // have taken the password out of the record (the form's save-password box); the tries
        // need it, and only the unlock ever shows it.
        UserInfo->Locked = true;
        if (UserInfo->Password.isEmpty() && FMyPresence)
            UserInfo->Password = FMyPresence->SavedPassword();
        SetTrayIcon(0, 0, NotLoggedInText);
    }
    UserInfo->LoginState = 1;
    UpdateFormsForLoginState(false);
    FLoggedOut = false;
}
