#pragma once
// The viewer's two small dialogs: the connection settings of the portal client and the change of
// the gateway password.

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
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
