#pragma once
// The viewer's small windows: the connection settings of the portal client, the change of the
// gateway password, and the notice shown while a start waits for its host.

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TRmtHttpPortalClient;

class TrdClientSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TrdClientSettings(QWidget *parent = nullptr);

    TRmtHttpPortalClient *Client = nullptr;
    // A message box with the text; null shows QMessageBox.
    std::function<void(const QString &text)> ShowMessage;

    // Fills the dialog from Client, runs it (exec() without runner) and answers whether it closed
    // with OK, which has then changed the client.
    bool EditSettings(const std::function<bool(QDialog *)> &runner = {});
    void Fill();

    void xSSLClick();
    void xISAPIClick();
    void xProxyClick();
    void cxShowKeyClick();
    void btnOKClick();
    void btnCancelClick() { reject(); }

    QLineEdit *eAddress, *eISAPI, *ePort, *eProxyAddr, *eProxyUsername, *eProxyPassword, *eSecureKey;
    QCheckBox *xISAPI, *xSSL, *xProxy, *xWinHTTP, *cxShowKey;
    QGroupBox *proxyGroup;
    QComboBox *cbCompress;
    QPushButton *btnOK, *btnCancel;
};

class TfmChangePassword : public QDialog
{
    Q_OBJECT
public:
    explicit TfmChangePassword(QWidget *parent = nullptr);

    QLineEdit *eUserName, *eOldPassword, *eNewPassword;
    QPushButton *Button1, *Button2;
};

// Shown while a start from the command line waits for its host to log in at the gateway: the
// program's main window stays hidden, so without it the person would see nothing at all.
class TfmWaitHost : public QWidget
{
    Q_OBJECT
public:
    explicit TfmWaitHost(QWidget *parent = nullptr);
    // The host waited for and the longest wait, in seconds.
    void SetWaiting(const QString &realName, int limitSeconds);

    QLabel *lblWait;
    QPushButton *btnEndWait;

signals:
    // The person ended the wait: the button, or closing the window.
    void endWait();

protected:
    void closeEvent(QCloseEvent *event) override;
};
