#pragma once
// The two small dialogs around the message box: the lock dialog asks for the login password
// before the box opens, the auto-save dialog asks once after a login whether notes and chat
// dialogs are stored. Both are dialogs of the window base owned by the main window, exist at
// most once and free themselves when closed.

#include "core/uModalFormBase.h"

#include <functional>
#include <memory>

class MessageBoxServices;
class QComboBox;
class QLabel;
class QLineEdit;
class TMButtonImage;
class TUserInfo;

class TFrm_LockHistory : public TModalFormBase
{
    Q_OBJECT
public:
    static const QString Caption;       // "통합메시지함 잠금 해제"
    static const QString WrongPassword; // "비밀번호가 일치하지 않습니다."

    // openBox opens the message box past the lock; it runs after a correct password.
    TFrm_LockHistory(QWidget *MainForm, TUserInfo &user, std::shared_ptr<MessageBoxServices> services,
                     std::function<void()> openBox);

    // True when password's digest equals the stored one (compared in constant time); an empty
    // stored digest never matches.
    static bool PasswordMatches(const QString &password, const QString &storedHash);

    QLineEdit *Edt_PWD = nullptr;
    TMButtonImage *MImg_OK = nullptr;
    TMButtonImage *MImg_Cancel = nullptr;

    void MImg_OKClick();
    void MImg_CancelClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TUserInfo &FUser;
    std::shared_ptr<MessageBoxServices> FServices;
    std::function<void()> FOpenBox;
};

class TFrm_AutoSaveHistory : public TModalFormBase
{
    Q_OBJECT
public:
    static const QString Caption; // "메시지 자동 저장 설정"

    TFrm_AutoSaveHistory(QWidget *MainForm, TUserInfo &user);

    QComboBox *Cb_AutoSaveHistoryMsg = nullptr;
    QComboBox *Cb_AutoSaveHistoryDialog = nullptr;
    TMButtonImage *MImg_OK = nullptr;
    TMButtonImage *MImg_Cancel = nullptr;

    void MImg_OKClick();
    void MImg_CancelClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TUserInfo &FUser;
};
