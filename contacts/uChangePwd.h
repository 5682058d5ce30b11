#pragma once
// TFrm_ChangePwd ("비밀번호 변경"): the login password's change. Only the SHA-256 hex of the new
// password travels; while the login password is still the site's initial one the dialog cannot
// be closed without a change.

#include "contacts/ContactsDialog.h"

class TFrm_ChangePwd : public TContactsDialog
{
    Q_OBJECT
public:
    static constexpr int MinLength = 9;

    // initialPassword: the site's default password (empty: none).
    TFrm_ChangePwd(QWidget *AOwner, const TContactsContext &context, const QString &initialPassword);

    QLineEdit *Edt_OldPwd = nullptr, *Edt_NewPwd = nullptr, *Edt_ConfirmPwd = nullptr;

    void Btn_OKClick() override;
    bool ChangeDone() const { return FChangeDone; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool Refuse(const QString &text, QLineEdit *focus);

    QString FInitialPassword;
    bool FChangeDone = false;
};
