// What the start leaves until the login form is on screen, as the login form shows nothing of
// it: the end of remote-control programs a previous run left behind, the logged-in window's top
// panel with its centre pages, the organisation chart, the person panels with the skinned frame,
// the display connection for the idle time, the copy of the emoticon pictures into the data
// folder and the loading of the multimedia module.
#include "client/DeferredStart.h"
#include "client/MainWindow.h"
#include "client/uLoginFrm.h"
#include "core/AppInfo.h"
#include "core/Emoticon.h"
#include "core/UserInfo.h"
#include "platform/MediaModule.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWindow>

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
    // The first sound then finds the multimedia libraries loaded.
    FDeferredStart->AddWorkerJob([] { platform::mediaMakers(); });
    // A login form painted already has its picture out: the steps follow in the next passes.
    FDeferredStart->BeginAfterPaint(FLoginForm && FLoginForm->isVisible() && !FLoginFormPainted ? FLoginForm
                                                                                                : nullptr);
}

void TFrm_Main_Orlin::PaintLoginFormNow()
{
    if (!FLoginForm || !FLoginForm->isVisible())
        return;
    // The display exposes the form after a round trip; its first picture is drawn then. Input
    // and the signal notifiers wait for the event loop (a quit asked before it runs would be
    // lost). A window manager that takes longer than the limit gets the picture with the event
    // loop, as any other window.
    QWindow *window = FLoginForm->windowHandle();
    if (!window)
        return;
    if (window->isExposed()) {
        FLoginForm->repaint();
        FLoginFormPainted = true;
        return;
    }
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(100);
    while (!window->isExposed() && limit.isActive())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                        QEventLoop::WaitForMoreEvents);
    // The exposure painted it.
    FLoginFormPainted = window->isExposed();
}

void TFrm_Main_Orlin::CompleteStart()
{
    if (FDeferredStart && !FDeferredStart->Done())
        FDeferredStart->RunAll();
}
