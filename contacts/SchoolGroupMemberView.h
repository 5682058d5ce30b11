#pragma once
// The school-group directory's view of its member panel: fifteen operations in a fixed order
// that the directory calls to show one member. Each does nothing by default (empty text, false,
// no control); the window that owns the panel overrides them.

#include <QString>

class QWidget;

class TSchoolGroupMemberView
{
public:
    virtual ~TSchoolGroupMemberView() = default;

    virtual bool IsPanelVisible() { return false; }
    virtual void SetPanelVisible(bool) {}
    virtual QWidget *GetPictureImage() { return nullptr; }
    virtual QString GetNameText() { return {}; }
    virtual void SetNameText(const QString &) {}
    virtual QString GetPhoneText() { return {}; }
    virtual void SetPhoneText(const QString &) {}
    virtual QString GetPhoneInnerText() { return {}; }
    virtual void SetPhoneInnerText(const QString &) {}
    virtual QString GetMobileText() { return {}; }
    virtual void SetMobileText(const QString &) {}
    virtual QString GetEmailText() { return {}; }
    virtual void SetEmailText(const QString &) {}
    virtual void ShowPanel() {}
    virtual void HidePanel() {}
};
