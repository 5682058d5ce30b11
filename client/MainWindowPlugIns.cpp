// What the plug-in host asks of the main window: frames on the session connection, the window's
// show state, the clean-up timers of plug-ins that leave outside programs behind, and the
// remote-control steps (RemoteControlPrograms.h).
#include "client/MainWindow.h"
#include "client/NamedTimer.h"
#include "client/RemoteControlPrograms.h"
#include "core/LogThread.h"
#include "protocol/CSocket.h"

namespace {

// Show commands a plug-in may pass.
enum ShowCommand { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_SHOW = 5,
                   SW_MINIMIZE = 6, SW_RESTORE = 9 };

// How soon after a plug-in closed its outside programs are cleaned up.
constexpr int CleanupDelayMs = 1000;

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
    if (plugInId == 101)
        return RemoteControl().StartCleanup();
    if (plugInId != 100)
        return;
    // The screen-sharing helper leaves nothing to end; its timer stays for its owner's steps.
    if (!FTm_TormavixFree) {
        FTm_TormavixFree = NamedTimer(this, "Tm_TormavixFree", CleanupDelayMs);
        FTm_TormavixFree->setSingleShot(true);
    }
    FTm_TormavixFree->start();
}

TRemoteControlPrograms &TFrm_Main_Orlin::RemoteControl()
{
    if (!FRemoteControl)
        FRemoteControl = new TRemoteControlPrograms(SiteRemoteControlEnv(AppInfo), this);
    return *FRemoteControl;
}

void TFrm_Main_Orlin::EndVncPrograms()
{
    RemoteControl().EndVncPrograms();
}

void TFrm_Main_Orlin::EndRemoteViewer()
{
    RemoteControl().EndRemoteViewer();
}

QString TFrm_Main_Orlin::GetServerNoOfUser(const QString &userId)
{
    return TRemoteControlPrograms::GetServerNoOfUser(FOrgList, userId);
}

void TFrm_Main_Orlin::WriteRemoteProgramRegistry(int serverNo)
{
    RemoteControl().WriteRemoteProgramRegistry(serverNo);
}

void TFrm_Main_Orlin::BeginRemoteSetupCheck(const QString &program, const QString &sessionCode, int kind)
{
    RemoteControl().BeginRemoteSetupCheck(program, sessionCode, kind);
}
