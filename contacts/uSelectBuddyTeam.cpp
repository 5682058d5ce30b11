// The picker's organisation choice and the switch to another organisation's chart: downloaded
// through the main window into the picker's own copies; every failure ends in the tree timer,
// so the waiting panel never stays.
#include "contacts/PickerTree.h"
#include "contacts/TeamChartFetch.h"
#include "contacts/uSelectBuddy.h"
#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"
#include "protocol/MainWindowServices.h"

#include <QComboBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>

void TFrm_SelectBuddy::SetupOrganisationChoice()
{
    TTeamChartFetch::FillOrganisationChoice(spSkinComboBox_TopClass, FContext.Main, FCurrentOrgCode, FTopClassCodes);
    connect(spSkinComboBox_TopClass, &QComboBox::currentIndexChanged, this, &TFrm_SelectBuddy::ChangeOrganisation,
            Qt::UniqueConnection);
}

void TFrm_SelectBuddy::Tm_ChangeTeamGroupTimer()
{
    Tm_ChangeTeamGroup->stop();
    Slv_TeamUser->clear();
    BuildTeamTree();
    if (FContext.Main && Pgc_Tab->currentWidget() == Tbs_Team)
        FContext.Main->SendBSN(QByteArray(), "1", FCurrentOrgCode);
}

void TFrm_SelectBuddy::ChangeOrganisation(int index)
{
    if (!TTeamChartFetch::TakeChoice(index, FTopClassCodes, FCurrentOrgCode))
        return;
    Pnl_Waiting_Team->show();
    TV_Team->hide();
    StartTeamSwitch();
}

void TFrm_SelectBuddy::StartTeamSwitch()
{
    if (!FTeamFetch) {
        FTeamFetch = new TTeamChartFetch(this, FContext.Main, *FGroups, *FBuddies);
        // The member list refers to the copy that is about to change.
        FTeamFetch->BeforeMemberParse = [this] { Slv_TeamUser->clear(); };
    }
    FTeamFetch->Start(FCurrentOrgCode, [this](bool) { Tm_ChangeTeamGroup->start(); });
}
