// What the plug-in host asks of the main window: frames on the session connection, the window's
// show state, the clean-up timers of plug-ins that leave outside programs behind, and the
// remote-control steps that arrive with the remote-control programs.
#include "client/MainWindow.h"
#include "client/NamedTimer.h"
#include "core/LogThread.h"
#include "protocol/CSocket.h"

namespace {

// Show commands a plug-in may pass.
enum ShowCommand { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_SHOW = 5,
                   SW_MINIMIZE = 6, SW_RESTORE = 9 };

// How soon after a plug-in closed its outside programs are cleaned up.
constexpr int CleanupDelayMs = 1000;

void LogPlaceholder(const QString &operation)
{
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("TFrm_Main_Orlin.") + operation +
                                                 QStringLiteral(": the remote-control programs are not part of this build"));
}

} // namespace

bool TFrm_Main_Orlin::SendSessionFrame(const QByteArray &frame)
{
    if (!FSocket_SS)
        return false;
    return FSocket_SS->SendText(frame) == 0;
}

void TFrm_Main_Orlin::ShowMainWindow(int showCommand)
{
    switch (showCommand) {
    case SW_HIDE:
        hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        showMaximized();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        showNormal();
        break;
    case SW_SHOW:
    default:
        show();
        break;
    }
}

void TFrm_Main_Orlin::StartPlugInCleanup(int plugInId)
{
    QTimer *&timer = plugInId == 100 ? FTm_TormavixFree : FTm_RemoteControl;
    if (plugInId != 100 && plugInId != 101)
        return;
    if (!timer) {
        timer = NamedTimer(this, plugInId == 100 ? "Tm_TormavixFree" : "Tm_RemoteControl", CleanupDelayMs);
        timer->setSingleShot(true);
        const bool remoteControl = plugInId == 101;
        connect(timer, &QTimer::timeout, this, [remoteControl] {
            // The screen-sharing helper leaves nothing to end; the remote-control programs are
            // ended with the remote-control service.
            if (remoteControl)
                LogPlaceholder(QStringLiteral("Tm_RemoteControlTimer"));
        });
    }
    timer->start();
}

QString TFrm_Main_Orlin::GetServerNoOfUser(const QString &userId)
{
    Q_UNUSED(userId);
    LogPlaceholder(QStringLiteral("GetServerNoOfUser"));
    return {};
}

void TFrm_Main_Orlin::WriteRemoteProgramRegistry(int serverNo)
{
    Q_UNUSED(serverNo);
    LogPlaceholder(QStringLiteral("WriteRemoteProgramRegistry"));
}

void TFrm_Main_Orlin::BeginRemoteSetupCheck(const QString &program, const QString &sessionCode, int kind)
{
    Q_UNUSED(program);
    Q_UNUSED(sessionCode);
    Q_UNUSED(kind);
    LogPlaceholder(QStringLiteral("BeginRemoteSetupCheck"));
}
