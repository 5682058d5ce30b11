#pragma once
// The unlock prompt of a locked messenger (TFrm_LockPrompt) and the choice of what a double
// click on a user does (TFrm_SelectDefaultService).

#include "contacts/ContactsDialog.h"

#include <functional>

class QComboBox;

class TFrm_LockPrompt : public TContactsDialog
{
    Q_OBJECT
public:
    // unlock unlocks the messenger and answers true; it runs only for a matching password.
    TFrm_LockPrompt(QWidget *AOwner, const TContactsContext &context, std::function<bool(const QString &)> unlock);

    QLineEdit *Edt_Password = nullptr;

    void Btn_OKClick() override;
    void SetUnlock(std::function<bool(const QString &)> unlock) { FUnlock = std::move(unlock); }

private:
    std::function<bool(const QString &)> FUnlock;
};

class TFrm_SelectDefaultService : public TContactsDialog
{
    Q_OBJECT
public:
    TFrm_SelectDefaultService(QWidget *AOwner, const TContactsContext &context, QWidget *treeView,
                              std::function<void(QWidget *)> onSelect);

    QComboBox *Cb_Service = nullptr;

    void Btn_OKClick() override;

protected:
    // Enter in the drop-down chooses.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *FTreeView;
    std::function<void(QWidget *)> FOnSelect;
};
