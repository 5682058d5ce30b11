/*
 * Two small modal dialogs that collect one input and hand the result to a callback given at
 * construction. The lock prompt hashes the typed password, compares it with the digest in
 * UserInfo, and closes once the callback answers true. The service chooser writes its choice into
 * UserInfo, then runs its callback on the tree view passed in.
 */
#include "contacts/uLockPrompt.h"

#include "core/EncryptClass.h"
#include "core/UserInfo.h"
#include "protocol/MainWindowServices.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TFrm_LockPrompt::TFrm_LockPrompt(QWidget *AOwner, const TContactsContext &context,
                                 std::function<bool(const QString &)> unlock)
    : TContactsDialog(AOwner, context, QStringLiteral("메신저 잠금 해제"), 331, 178, true)
    , FUnlock(std::move(unlock))
{
    setObjectName(QStringLiteral("Frm_LockPrompt"));
    AddLabel("Lbl_Info", QStringLiteral("로그인 비밀번호를 입력하세요."));
    Edt_Password = AddEdit("Edt_Password", QString());
    Edt_Password->setEchoMode(QLineEdit::Password);
    Edt_Password->setMaxLength(20);
    AddLabel("Lbl_Warning1", QStringLiteral("메신저 잠금을 해제하지 않은 상태에서 로그아웃하거나 "));
    AddLabel("Lbl_Warning2", QStringLiteral("메신저를 종료할 경우에는 다른 사람의 사용을 막기 위해"));
    AddLabel("Lbl_Warning3", QStringLiteral("비밀번호 저장 및 자동 로그인 옵션이 자동 해제됩니다."));
}

void TFrm_LockPrompt::Btn_OKClick()
{
    // Only the digest of the typed password is compared; an empty stored digest never matches.
    const QString stored = UserInfo ? UserInfo->EncPassword : QString();
    // The digest is taken over the UTF-8 bytes and compared as hex text, so "AB12" equals "ab12".
    const QString typed = QString::fromLatin1(TEncryptClass::SHA256Hex(Edt_Password->text().toUtf8()));
    const bool match = !stored.isEmpty() && typed.compare(stored, Qt::CaseInsensitive) == 0;
    // The tests short-circuit: a wrong password, a missing callback and a callback answering false
    // all end in the same message, with the prompt left open.
    if (!match || !FUnlock || !FUnlock(Edt_Password->text())) {
        Message(QStringLiteral("비밀번호가 일치하지 않습니다."));
        Edt_Password->setFocus();
        return;
    }
    close();
}

TFrm_SelectDefaultService::TFrm_SelectDefaultService(QWidget *AOwner, const TContactsContext &context,
                                                     QWidget *treeView, std::function<void(QWidget *)> onSelect)
    : TContactsDialog(AOwner, context, QStringLiteral("기본 서비스 선택"), 264, 166, true)
    , FTreeView(treeView)
    , FOnSelect(std::move(onSelect))
{
    setObjectName(QStringLiteral("Frm_SelectDefaultService"));
    AddLabel("Lbl_Info1", QStringLiteral("사용자를 더블클릭하면 실행할 서비스입니다."));
    Cb_Service = new QComboBox(this);
    Cb_Service->setObjectName(QStringLiteral("Cb_Service"));
    // The order matters, since Btn_OKClick stores the position in this list.
    Cb_Service->addItems({QStringLiteral("쪽지 보내기"), QStringLiteral("대화 하기"), QStringLiteral("미니대화 하기")});
    Cb_Service->setCurrentIndex(1);
    Body->addWidget(Cb_Service);
    AddLabel("Lbl_Info2", QStringLiteral("환경 설정에서 서비스를 변경할 수 있습니다."));
}

void TFrm_SelectDefaultService::Btn_OKClick()
{
    // Stored values start at 1: the preselected index 1 is saved as 2.
    if (UserInfo)
        UserInfo->DefaultService5 = quint8(Cb_Service->currentIndex() + 1);
    // Hidden before the callback runs, so the active window read afterwards is not this dialog.
    hide();
    if (FOnSelect && FTreeView)
        FOnSelect(FTreeView);
    if (FContext.Main)
        FContext.Main->SetLastActiveWnd(QApplication::activeWindow());
    close();
}

void TFrm_SelectDefaultService::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Btn_OKClick();
        return;
    }
    TContactsDialog::keyPressEvent(event);
}
