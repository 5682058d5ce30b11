/*
 * Lets the school-group directory read and fill a TUserInfoPanel through the
 * TSchoolGroupMemberView interface, and handles the panel's two clicks. Texts go straight to the
 * panel's labels, and no copy is kept here. A picture click asks one hook for the file and hands
 * it to the other. The panel is used without a null check, so it must exist for as long as this
 * view is used.
 */
#include "client/SchoolGroupPanel.h"

#include "client/UserInfoPanel.h"

#include <QFile>

TSchoolGroupMemberViewForMain::TSchoolGroupMemberViewForMain(TUserInfoPanel *panel, THooks hooks, QObject *parent)
    : QObject(parent)
    , FPanel(panel)
    , FHooks(std::move(hooks))
{
    connect(FPanel, &TUserInfoPanel::PictureClicked, this,
            &TSchoolGroupMemberViewForMain::Img_BuddyView_You_SchoolGroupClick);
    connect(FPanel, &TUserInfoPanel::CloseClicked, this,
            &TSchoolGroupMemberViewForMain::MImg_UserInfo_Close_SchoolGroupClick);
}

bool TSchoolGroupMemberViewForMain::IsPanelVisible()
{
    // isHidden looks at the panel's own state. isVisible would also be false while a parent, such
    // as a tab that is not in front, is hidden.
    return !FPanel->isHidden();
}

void TSchoolGroupMemberViewForMain::SetPanelVisible(bool value)
{
    FPanel->setVisible(value);
}

QWidget *TSchoolGroupMemberViewForMain::GetPictureImage()
{
    return FPanel->PictureView().Picture();
}

// The label is the only store, so this and the other text getters return whatever it shows now,
// including text set by other code.
QString TSchoolGroupMemberViewForMain::GetNameText()
{
    return FPanel->NameLabel()->text();
}

void TSchoolGroupMemberViewForMain::SetNameText(const QString &text)
{
    FPanel->NameLabel()->setText(text);
}

QString TSchoolGroupMemberViewForMain::GetPhoneText()
{
    return FPanel->PhoneLabel()->text();
}

void TSchoolGroupMemberViewForMain::SetPhoneText(const QString &text)
{
    FPanel->PhoneLabel()->setText(text);
}

QString TSchoolGroupMemberViewForMain::GetPhoneInnerText()
{
    return FPanel->PhoneInnerLabel()->text();
}

void TSchoolGroupMemberViewForMain::SetPhoneInnerText(const QString &text)
{
    FPanel->PhoneInnerLabel()->setText(text);
}

QString TSchoolGroupMemberViewForMain::GetMobileText()
{
    return FPanel->MobileLabel()->text();
}

void TSchoolGroupMemberViewForMain::SetMobileText(const QString &text)
{
    FPanel->MobileLabel()->setText(text);
}

QString TSchoolGroupMemberViewForMain::GetEmailText()
{
    return FPanel->EmailLabel()->text();
}

void TSchoolGroupMemberViewForMain::SetEmailText(const QString &text)
{
    FPanel->EmailLabel()->setText(text);
}

void TSchoolGroupMemberViewForMain::ShowPanel()
{
    FPanel->show();
}

void TSchoolGroupMemberViewForMain::HidePanel()
{
    FPanel->hide();
}

void TSchoolGroupMemberViewForMain::Img_BuddyView_You_SchoolGroupClick()
{
    // Only a loaded picture (the hand cursor) opens the viewer.
    const QString file = FHooks.PictureFile ? FHooks.PictureFile() : QString();
    // The file is checked again at the click because a cached picture can vanish after it was
    // shown. Either hook may be unset; the click then does nothing.
    if (FPanel->PictureView().ShowsPicture() && !file.isEmpty() && QFile::exists(file) && FHooks.ShowViewPicture)
        FHooks.ShowViewPicture(file);
}

void TSchoolGroupMemberViewForMain::MImg_UserInfo_Close_SchoolGroupClick()
{
    // Goes through the panel's ClearAndHide, unlike HidePanel, which hides the panel and leaves
    // its texts readable through the getters.
    FPanel->ClearAndHide();
}
