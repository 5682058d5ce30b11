#pragma once
// Page 0 ("일반"): start-up and login, automatic away, the double-click service, the received
// files folder and the user information display.

#include "contacts/options/OptionPage.h"

class TOptionCommonPage final : public TOptionPage
{
    Q_OBJECT
public:
    TOptionCommonPage(const TOptionEnvironment &environment, QWidget *parent);

    void Load(const TOptionSettings &settings) override;
    void ChangeLoginState(const TOptionSettings &settings, bool loggedIn) override;
    void Store(TOptionSettings &settings, bool loggedIn) const override;
    void Reset() override;

    QCheckBox *Chb_Autorun, *Chb_OpenForm, *Chb_AutoLogin, *Chb_AutoAway, *Chb_AutoLock;
    QLineEdit *Edt_AutoAwayValue;
    QComboBox *Cb_DefaultService;
    QCheckBox *Chb_Userinfo, *Chb_Teaminfo;
    QLineEdit *Edt_FileFolder;
    QPushButton *MImg_ChangeFileFolder;
    QCheckBox *Chb_FileFolderDefault, *Chb_FileFolderOpen, *Chb_FileFormClose;

    void MImg_ChangeFileFolderClick();

private:
    TOptionEnvironment FEnvironment;
    QString FStoredFolder;
};
