// The person panels with their pictures, the quick menu and the skinned frame, built once the
// pages exist; the window's forwarders of their operations.
#include "client/BuddyCommands.h"
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "client/MainCenterPages.h"
#include "client/MainWindow.h"
#include "client/MessageBoxHost.h"
#include "client/QuickMenu.h"
#include "client/TeamChart.h"
#include "client/TreeChecks.h"
#include "client/UserPanels.h"
#include "contacts/ContactsServices.h"
#include "core/CommonClass.h"
#include "core/UserInfo.h"
#include "protocol/CSocket.h"

#include <QAbstractItemView>

using M = TBuddyTreeModel;

void TFrm_Main_Orlin::CreatePanels()
{
    if (!FCenterPages || !FPnl_Top)
        return;
    TUserPanels::THooks panels;
    panels.CenterPageIndex = [this] {
        return CenterPageIndex();
    };
    panels.OpenSendMsgWindow = [this](const TArrBuddyInfo &buddies) {
        OpenSendMsgWindow(buddies, false);
    };
    panels.ShowViewPicture = [this](const QString &file) {
        Contacts().ShowViewPicture(this, file);
    };
    panels.RealServerFileUrl = [this](const QString &url, const QString &userId, std::function<void(QString)> done) {
        GetRealServerFileUrl(url, userId, std::move(done));
    };
    panels.SessionServerAddress = [this] {
        return FSocket_SS ? FSocket_SS->Address() : QString();
    };
    FUserPanels = new TUserPanels(std::move(panels), FCenterPages->Page(TMainCenterPages::TS_Buddy),
                                  FCenterPages->Page(TMainCenterPages::TS_Team), FPnl_Top, QPoint(8, 8), this);

    TQuickMenu::THooks quick;
    quick.CenterPageIndex = [this] {
        return CenterPageIndex();
    };
    quick.MarkedPeople = [this](int page) {
        if (page == 0)
            return FBuddyModel ? TreeChecks::MarkedPersons(*FBuddyModel, {M::NodeBuddy, M::NodeDistMember})
                               : TArrBuddyInfo();
        return FTeamChart ? FTeamChart->GetSelectedTeamBuddies() : TArrBuddyInfo();
    };
    quick.ClearMarks = [this](int page) {
        if (page == 1) {
            ClearTreeChecks();
        } else if (FBuddyModel) {
            TreeChecks::ClearTreeChecks(*FBuddyModel);
            if (FTV_Buddy)
                FTV_Buddy->viewport()->update();
        }
    };
    quick.ShowHistory = [this] {
        if (DmHistory())
            DmHistory()->ShowHistoryForm(MainMessageBoxContext(*this));
    };
    quick.OpenFileFolder = [this] {
        MI_File_OpenFileFolderClick();
    };
    quick.StartMemo = [this](int command) {
        if (FBuddyCommands)
            FBuddyCommands->StartMemoPlugIn(TCommonClass::MakeUniqueCode().toLatin1(), command, QByteArray());
    };
    FQuickMenu = new TQuickMenu(*this, std::move(quick), this);
}

void TFrm_Main_Orlin::RunQuickMenu(int index)
{
    if (FQuickMenu)
        FQuickMenu->RunQuickMenu(index);
}

void TFrm_Main_Orlin::RequestMyPicture()
{
    if (FUserPanels)
        FUserPanels->Pictures()->RequestMyPicture();
}
