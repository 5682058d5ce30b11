#pragma once
// The login form: id and password, "save password" and "log in automatically", the options
// button, and the waiting panel with its status line and cancel button while a login runs. The
// main window owns the login itself and decides when the form shows which look.

#include "core/uListFormBase.h"

#include <QColor>
#include <QPointer>

class QLabel;
class QLineEdit;
class QWidget;
class TMButtonImage;
class TUserInfo;
class TCertificateLogin;

// What the login form needs of the main window.
class LoginFormHost
{
public:
    virtual ~LoginFormHost() = default;
    virtual void StartLogin() = 0;
    virtual void Logout(bool showLoginForm) = 0;
    virtual void ShowOptionForm(QWidget *owner) = 0;
    // Stores the common settings with the login values.
    virtual void StoreLoginSettings() = 0;
    virtual void ShowInformation(const QString &caption, const QString &text) = 0;
    // The messenger web server's address, for the certificate page.
    virtual QString WebServerAddress() = 0;
    // Opens a page in the person's browser.
    virtual void OpenBrowser(const QUrl &url) = 0;
    // Whether this desktop has a password store that answers; without one a password is not kept
    // at all (never anywhere else).
    virtual bool CanKeepPassword() = 0;
};

class TFrm_Login : public TListFormBase
{
    Q_OBJECT
public:
    static const QString Caption;
    static const QString InfoText;
    static const QString LoggingInText;
    // Said once when the person asks to keep the password where no password store answers.
    static const QString NoPasswordStoreText;

    // user and host must outlive the form.
    TFrm_Login(TUserInfo &user, LoginFormHost &host, QWidget *owner = nullptr);
    ~TFrm_Login() override;

    void SetLoginShape(bool Enabled);
    // The input look (id, password, check boxes, active logo) or the waiting look.
    void SetWaiting(bool waiting);
    // The status line of the waiting panel; acts only while a login is running.
    void SetLoginStatusText(const QString &Text, const QColor &Colour, bool UseText);

    // Event handlers.
    void BImg_CloseClick();
    void BImg_LoginClick();
    void BImg_LogingCancelClick();
    void BImg_OptionClick();
    void Img_SavePWClick();
    void Img_AutoLoginClick();
    void Edt_PWExit();
    void BImg_Login2Click();
    // The certificate page's answer; an empty code ends the wait without a login.
    void CertificateCodeReceived(const QString &code);

    bool SavePasswordChecked() const;
    bool AutoLoginChecked() const;
    TCertificateLogin *CertificateLogin() const { return FCertificateLogin; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    // Whether a box that keeps the password may be ticked; says once why not.
    bool MayKeepPassword();
    void LoadCheckBox(QLabel *image);
    void SetCheckTag(QLabel *image, int tag);
    void EndCertificateWait();
    QPixmap Picture(const QString &name) const;
    QLineEdit *MakeEdit(const QString &panelName, const QString &editName, const QRect &place, bool password);
    TMButtonImage *MakeButton(const QString &name, const QString &picture, const QPoint &place);

    TUserInfo &FUser;
    LoginFormHost &FHost;

    QLabel *Img_BgLoginPop;
    QLabel *Img_MainCaption;
    QLabel *lbl1;
    TMButtonImage *BImg_Close;
    QLabel *Img_Logo;
    QLabel *Image1;
    QLabel *Image2;
    QWidget *Pnl_ID;
    QLineEdit *Edt_ID;
    QWidget *Pnl_PW;
    QLineEdit *Edt_PW;
    QLabel *Lbl_Info;
    TMButtonImage *BImg_Login;
    QLabel *Img_SavePW;
    QLabel *Lbl_SavePW;
    QLabel *Img_AutoLogin;
    QLabel *Lbl_AutoLogin;
    TMButtonImage *BImg_Option;
    TMButtonImage *BImg_Login2;
    QWidget *Pnl_Waiting_Login;
    QLabel *Image4;
    QLabel *Lbl_Loging;
    TMButtonImage *BImg_LogingCancel;
    TCertificateLogin *FCertificateLogin;
    QList<QPointer<QWidget>> FDisabledWindows;
    bool FToldNoPasswordStore = false;
};
