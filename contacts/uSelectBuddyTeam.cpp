// The picker's organisation choice and the switch to another organisation's chart: downloaded
// through the main window into the picker's own copies; every failure ends in the tree timer,
// so the waiting panel never stays.
#include "contacts/PickerTree.h"
#include "contacts/uSelectBuddy.h"
#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"
#include "protocol/MainWindowServices.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>

namespace {
constexpr int MaxChoiceLines = 20;
}

void TFrm_SelectBuddy::SetupOrganisationChoice()
{
    QStringList names;
    FTopClassCodes.clear();
    if (FContext.Main)
        FContext.Main->GetTopClasses(names, FTopClassCodes);
    {
        const QSignalBlocker blocker(spSkinComboBox_TopClass);
        spSkinComboBox_TopClass->clear();
        spSkinComboBox_TopClass->addItems(names);
        spSkinComboBox_TopClass->setCurrentIndex(int(FTopClassCodes.indexOf(FCurrentOrgCode)));
    }
    spSkinComboBox_TopClass->setMaxVisibleItems(qBound(1, int(names.size()), MaxChoiceLines));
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
    if (index < 0 || index >= FTopClassCodes.size())
        return;
    const QByteArray code = FTopClassCodes.at(index);
    if (code == FCurrentOrgCode)
        return;
    FCurrentOrgCode = code;
    Pnl_Waiting_Team->show();
    TV_Team->hide();
    StartTeamSwitch();
}

void TFrm_SelectBuddy::StartTeamSwitch()
{
    QPointer<TFrm_SelectBuddy> self(this);
    const bool started = FContext.Main && FContext.Main->StartGetTeamClass(
                                              this, FCurrentOrgCode, false,
                                              [self](const QString &file, qint64 size, const QString &error) {
                                                  if (self)
                                                      self->TeamClassDone(file, size, error);
                                              });
    if (!started)
        Tm_ChangeTeamGroupTimer();
}

void TFrm_SelectBuddy::TeamClassDone(const QString &fileName, qint64 size, const QString &error)
{
    if (!error.isEmpty()) {
        FContext.Main->OnTeamClassError(error);
        Tm_ChangeTeamGroup->start();
        return;
    }
    FTeamFile = fileName;
    if (FContext.Main->CheckTeamClassFile(fileName, size))
        Tm_GetTeamClass->start();
    else
        Tm_ChangeTeamGroup->start();
}

void TFrm_SelectBuddy::Tm_GetTeamClassTimer()
{
    QPointer<TFrm_SelectBuddy> self(this);
    const bool ok = FContext.Main->ParseTeamClass(FTeamFile, FCurrentOrgCode, false, *FGroups) &&
                    FContext.Main->StartGetTeamMember(this, FCurrentOrgCode, false,
                                                      [self](const QString &file, qint64 size, const QString &error) {
                                                          if (self)
                                                              self->TeamMemberDone(file, size, error);
                                                      });
    if (!ok)
        Tm_ChangeTeamGroup->start();
}

void TFrm_SelectBuddy::TeamMemberDone(const QString &fileName, qint64 size, const QString &error)
{
    if (!error.isEmpty()) {
        FContext.Main->OnTeamMemberError(error);
        Tm_ChangeTeamGroup->start();
        return;
    }
    FMemberFile = fileName;
    if (FContext.Main->CheckTeamMemberFile(fileName, size))
        Tm_GetTeamMember->start();
    else
        Tm_ChangeTeamGroup->start();
}

void TFrm_SelectBuddy::Tm_GetTeamMemberTimer()
{
    // The member list refers to the copy that is about to change.
    Slv_TeamUser->clear();
    const bool ok = FContext.Main->ParseTeamMember(FMemberFile, FCurrentOrgCode, false, *FBuddies);
    Tm_ChangeTeamGroup->start();
    if (ok)
        FContext.Main->SetTeamMemberTime(FCurrentOrgCode);
}
