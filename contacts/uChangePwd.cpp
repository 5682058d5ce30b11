/*
 * Checks the typed passwords in a fixed order and passes the user id with the new password's hash
 * to the main window. The first broken rule shows its text, moves the focus and leaves the dialog
 * open. When all hold, the dialog closes right after sending, without waiting for an answer.
 */
#include "contacts/uChangePwd.h"

#include "core/EncryptClass.h"
#include "core/UserInfo.h"
#include "protocol/MainWindowServices.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>

TFrm_ChangePwd::TFrm_ChangePwd(QWidget *AOwner, const TContactsContext &context, const QString &initialPassword)
    : TContactsDialog(AOwner, context, QStringLiteral("비밀번호 변경"), 300, 210, true)
    , FInitialPassword(initialPassword)
{
    setObjectName(QStringLiteral("Frm_ChangePwd"));
    auto box = [this](const char *label, const QString &text, const char *name) {
        AddLabel(label, text);
        QLineEdit *edit = AddEdit(name, QString());
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(20);
        edit->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhSensitiveData);
        return edit;
    };
    Edt_OldPwd = box("Lbl_OldPwd", QStringLiteral("현재 비밀번호"), "Edt_OldPwd");
    Edt_NewPwd = box("Lbl_NewPwd", QStringLiteral("새 비밀번호"), "Edt_NewPwd");
    Edt_ConfirmPwd = box("Lbl_ConfirmPwd", QStringLiteral("비밀번호 확인"), "Edt_ConfirmPwd");
}

bool TFrm_ChangePwd::Refuse(const QString &text, QLineEdit *focus)
{
    Message(text);
    focus->setFocus();
    return false;
}

void TFrm_ChangePwd::Btn_OKClick()
{
    const QString stored = UserInfo ? UserInfo->EncPassword : QString();
    // The current password is hashed as typed, without trimming. The comparison ignores case
    // because both sides are hex text.
    const QString current = QString::fromLatin1(TEncryptClass::SHA256Hex(Edt_OldPwd->text().toUtf8()));
    // Every rule looks at the trimmed text that is hashed and sent.
    const QString fresh = Edt_NewPwd->text().trimmed();
    const QString confirm = Edt_ConfirmPwd->text().trimmed();
    // An empty stored hash, also the result of having no user, refuses any entry.
    if (stored.isEmpty() || current.compare(stored, Qt::CaseInsensitive) != 0)
        return void(Refuse(QStringLiteral("비밀번호가 일치하지 않습니다."), Edt_OldPwd));
    if (fresh.isEmpty())
        return void(Refuse(QStringLiteral("새 비밀번호를 입력하세요."), Edt_NewPwd));
    // Counts after trimming, so eight letters and a trailing blank are still refused.
    if (fresh.size() < MinLength)
        return void(Refuse(QStringLiteral("9자리 이상으로 비밀번호를 입력하세요."), Edt_NewPwd));
    if (confirm.isEmpty())
        return void(Refuse(QStringLiteral("비밀번호 확인을 입력하세요."), Edt_ConfirmPwd));
    if (fresh != confirm)
        return void(Refuse(QStringLiteral("새 비밀번호와 확인이 일치하지 않습니다."), Edt_NewPwd));
    if (!FInitialPassword.isEmpty() && fresh == FInitialPassword)
        return void(Refuse(QStringLiteral("기본설정 비밀번호로 변경할 수 없습니다."), Edt_OldPwd));
    if (FContext.Main && UserInfo)
        FContext.Main->SendCPW(UserInfo->UserID.toUtf8(), TEncryptClass::SHA256Hex(fresh.toUtf8()));
    // Must be set before close(): UserInfo->Password is not changed here, so closeEvent could
    // otherwise still see the initial password and refuse.
    FChangeDone = true;
    close();
}

// Holds the dialog open only while an initial password is configured, the login still uses it and
// no change has been sent. In other cases closing goes on to the base class.
void TFrm_ChangePwd::closeEvent(QCloseEvent *event)
{
    if (!FChangeDone && !FInitialPassword.isEmpty() && UserInfo && UserInfo->Password == FInitialPassword) {
        Message(QStringLiteral("기본설정 비밀번호를 사용중입니다. 비밀번호 변경이 필요합니다."));
        Edt_OldPwd->setFocus();
        event->ignore();
        return;
    }
    TContactsDialog::closeEvent(event);
}
