#pragma once
// The main window's member panel of the school-group tab (Pnl_UInfo_SchoolGroup) as the
// directory's member view, and the panel's picture and close handlers.

#include "contacts/SchoolGroupMemberView.h"

#include <QObject>
#include <functional>

class TUserInfoPanel;

class TSchoolGroupMemberViewForMain : public QObject, public TSchoolGroupMemberView
{
    Q_OBJECT
public:
    struct THooks
    {
        // The selected person's cached picture file (empty when none).
        std::function<QString()> PictureFile;
        // The picture viewer of a file, owned by the main window, in front.
        std::function<void(const QString &pictureFile)> ShowViewPicture;
    };

    TSchoolGroupMemberViewForMain(TUserInfoPanel *panel, THooks hooks, QObject *parent = nullptr);

    bool IsPanelVisible() override;
    void SetPanelVisible(bool value) override;
    QWidget *GetPictureImage() override;
    QString GetNameText() override;
    void SetNameText(const QString &text) override;
    QString GetPhoneText() override;
    void SetPhoneText(const QString &text) override;
    QString GetPhoneInnerText() override;
    void SetPhoneInnerText(const QString &text) override;
    QString GetMobileText() override;
    void SetMobileText(const QString &text) override;
    QString GetEmailText() override;
    void SetEmailText(const QString &text) override;
    void ShowPanel() override;
    void HidePanel() override;

    void Img_BuddyView_You_SchoolGroupClick();
    void MImg_UserInfo_Close_SchoolGroupClick();
    TUserInfoPanel *Panel() const { return FPanel; }

private:
    TUserInfoPanel *FPanel;
    THooks FHooks;
};
