// The main window's share of the game and add-on lists: the lists live on centre pages 4 and 5,
// which the service menu's two list items show (the tab buttons keep their five pages).
#include "client/BuddyCommands.h"
#include "client/MainCenterPages.h"
#include "client/MainWindow.h"
#include "client/PlugInLists.h"
#include "client/ServiceIniDownload.h"
#include "core/UserInfo.h"

#include <QDir>

// Ties the game and add-on lists to the main window by callbacks, so that the lists reach the
// host, messages and selected buddy without calling the window's methods themselves. The callbacks
// look at the current state at each call and give null or an empty address while the buddy
// commands or the user record are absent. FCenterPages must exist before the lists are built;
// running a plug-in before then does nothing.
void TFrm_Main_Orlin::BuildPlugInLists()
{
    TPlugInLists::Hooks hooks;
    hooks.Host = [this] {
        return PlugInHost();
    };
    hooks.MakeDownloader = [this]() -> std::unique_ptr<IniDownloader> {
        // A downloader factory from the environment goes first; the HTTP one is the fallback.
        if (FEnv.MakeIniDownloader)
            return FEnv.MakeIniDownloader();
        return std::make_unique<HttpIniDownloader>();
    };
    hooks.BaseUrl = [] {
        return UserInfo ? UserInfo->RootPathInfo.Plugin : QString();
    };
    hooks.PostMessage = [this](const QString &text) {
        PostShowMessage(MainCaption, text);
    };
    hooks.ShowMessage = [this](const QString &text) {
        ShowInformation(MainCaption, text);
    };
    hooks.CenterPageIndex = [this] {
        return CenterPageIndex();
    };
    hooks.RequestTreeRefresh = [this] {
        RequestTreeRefresh();
    };
    hooks.SelectedBuddy = [this]() -> const TBuddyInfo * {
        return FBuddyCommands ? FBuddyCommands->SelectedBuddy() : nullptr;
    };
    hooks.MainForm = this;
    FPlugInLists = new TPlugInLists(FCenterPages->Page(TMainCenterPages::TS_Game),
                                    FCenterPages->Page(TMainCenterPages::TS_AddOn), std::move(hooks), this);
}

void TFrm_Main_Orlin::RunSelectedPlugIn(QTreeWidget *tree)
{
    if (FPlugInLists)
        FPlugInLists->RunSelectedPlugIn(tree);
}

void TFrm_Main_Orlin::ShowPlugInPage(int pageIndex)
{
    // Other indexes are ignored, so the pages of the tab buttons cannot be opened this way.
    if (pageIndex != TMainCenterPages::TS_Game && pageIndex != TMainCenterPages::TS_AddOn)
        return;
    ResetTabImages();
    FCenterPages->SetActivePageIndex(pageIndex);
}
