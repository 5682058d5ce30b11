// What the start leaves until the login form is on screen, as the login form shows nothing of
// it: the end of remote-control programs a previous run left behind, the logged-in window's top
// panel with its centre pages, the organisation chart, the person panels with the skinned frame,
// the display connection for the idle time, and the copy of the emoticon pictures into the data
// folder.
#include "client/DeferredStart.h"
#include "client/MainWindow.h"
#include "client/uLoginFrm.h"
#include "core/AppInfo.h"
#include "core/Emoticon.h"
#include "core/UserInfo.h"

void TFrm_Main_Orlin::DeferUntilLoginFormShows()
{
    FDeferredStart = new TDeferredStart(this);
    // Ending them starts pool threads, which wait while a worker of the start loads libraries.
    FDeferredStart->Add([this] {
        EndVncPrograms();
        EndRemoteViewer();
    });
    // The idle time counts only once logged in.
    FDeferredStart->Add([this] { InstallInputHook(); });
    FDeferredStart->Add([this] { BuildTopPanel(); });
    FDeferredStart->Add([this] { CreateTeamChart(); });
    FDeferredStart->Add([this] {
        CreatePanels();
        // The menu items and buttons made just now follow the login state like the others.
        if (UserInfo)
            EnableItemsForLoginState();
    });
    // The chat views read the pictures from there; none opens before a login.
    FDeferredStart->AddWorkerJob([dataDir = AppInfo.DataDir] { TEmoticon::InstallPictures(dataDir); });
    FDeferredStart->BeginAfterPaint(FLoginForm && FLoginForm->isVisible() ? FLoginForm : nullptr);
}

void TFrm_Main_Orlin::CompleteStart()
{
    if (FDeferredStart && !FDeferredStart->Done())
        FDeferredStart->RunAll();
}
