/*
 * Builds the viewer's connection settings dialog, its password dialog and the window shown while
 * waiting for a host. For the settings, EditSettings fills the fields from Client, the person
 * edits them, and OK checks them and writes them back before accepting; Client must therefore be
 * set beforehand. The password dialog just collects its fields and reports accept or reject. The
 * wait window shows a text and emits endWait, leaving its owner to act on it.
 */
#include "remote/Modules/ViewerDialogs.h"

#include "remote/Lib/RmtHttpPortalClient.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Hands the widget back so that creating, naming and assigning fit in one expression.
template<class T> T *Named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLineEdit *Edit(const char *name, bool masked = false)
{
    // Created without a parent; the widget gets one when the layout holding it is installed.
    auto *edit = Named(new QLineEdit, name);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// Window colour when usable, button face when not.
void Shade(QWidget *edit, bool enabled)
{
    edit->setEnabled(enabled);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, edit->palette().color(enabled ? QPalette::Base : QPalette::Button));
    edit->setPalette(palette);
}

QHBoxLayout *Buttons(QPushButton *ok, QPushButton *cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    // Enter in one of the dialog's fields then presses this button.
    ok->setDefault(true);
    return row;
}

} // namespace

TrdClientSettings::TrdClientSettings(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("rdClientSettings"));
    setWindowTitle(QStringLiteral("Connection Settings"));
    eAddress = Edit("eAddress");
    xISAPI = Named(new QCheckBox(QStringLiteral("ISAPI")), "xISAPI");
    eISAPI = Edit("eISAPI");
    xSSL = Named(new QCheckBox(QStringLiteral("SSL")), "xSSL");
    xProxy = Named(new QCheckBox(QStringLiteral("Proxy")), "xProxy");
    xWinHTTP = Named(new QCheckBox(QStringLiteral("WinHTTP")), "xWinHTTP");
    ePort = Edit("ePort");
    eProxyAddr = Edit("eProxyAddr");
    eProxyUsername = Edit("eProxyUsername");
    eProxyPassword = Edit("eProxyPassword", true);
    eSecureKey = Edit("eSecureKey", true);
    cxShowKey = Named(new QCheckBox(QStringLiteral("Show secure key in clear text")), "cxShowKey");
    cbCompress = Named(new QComboBox, "cbCompress");
    // The position in this list is the numeric value of DataCompress: Fill sets the index from it
    // and OK casts the index back. Reordering the items would change what is stored.
    cbCompress->addItems({QStringLiteral("Normal"), QStringLiteral("Maximum"), QStringLiteral("Minimum")});
    btnOK = Named(new QPushButton(QStringLiteral("OK")), "btnOK");
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel")), "btnCancel");

    auto *gateway = new QGroupBox(QStringLiteral("Gateway information (where to connect) ..."));
    auto *grid = new QGridLayout(gateway);
    grid->addWidget(new QLabel(QStringLiteral("Address")), 0, 0);
    grid->addWidget(eAddress, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Port")), 1, 0);
    grid->addWidget(ePort, 1, 1);
    grid->addWidget(xSSL, 1, 2);
    grid->addWidget(xISAPI, 2, 0);
    grid->addWidget(eISAPI, 2, 1, 1, 3);
    grid->addWidget(xProxy, 3, 1);
    grid->addWidget(xWinHTTP, 3, 2);

    proxyGroup = Named(new QGroupBox(QStringLiteral("Proxy Settings (leave empty for default)")), "proxyGroup");
    auto *proxy = new QGridLayout(proxyGroup);
    proxy->addWidget(new QLabel(QStringLiteral("Proxy URL")), 0, 0);
    proxy->addWidget(eProxyAddr, 0, 1, 1, 3);
    proxy->addWidget(new QLabel(QStringLiteral("Username")), 1, 0);
    proxy->addWidget(eProxyUsername, 1, 1);
    proxy->addWidget(new QLabel(QStringLiteral("Password")), 1, 2);
    proxy->addWidget(eProxyPassword, 1, 3);

    auto *rest = new QGridLayout;
    rest->addWidget(new QLabel(QStringLiteral("Secure Key")), 0, 0);
    rest->addWidget(eSecureKey, 0, 1);
    rest->addWidget(cxShowKey, 0, 2);
    rest->addWidget(new QLabel(QStringLiteral("Compression")), 1, 0);
    rest->addWidget(cbCompress, 1, 1);
    rest->addWidget(new QLabel(QStringLiteral("More Compression = less Traffic but more CPU usage")), 1, 2);

    // Installing the layout makes the groups and fields children of the dialog, which then owns
    // and deletes them.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gateway);
    layout->addWidget(proxyGroup);
    layout->addLayout(rest);
    layout->addLayout(Buttons(btnOK, btnCancel));
    // Ties the dialog to its size hint, so it cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // What the dialog shows before it is filled from a client.
    eAddress->setText(QStringLiteral("127.0.0.1"));
    ePort->setText(QStringLiteral("1004"));
    eSecureKey->setText(QStringLiteral("9364"));

    // The handlers hang on clicked, which setChecked does not emit. Loading the boxes in Fill
    // therefore does not rewrite the port, but dependent fields have to be refreshed by calling
    // their handlers directly.
    connect(xSSL, &QCheckBox::clicked, this, &TrdClientSettings::xSSLClick);
    connect(xISAPI, &QCheckBox::clicked, this, &TrdClientSettings::xISAPIClick);
    connect(xProxy, &QCheckBox::clicked, this, &TrdClientSettings::xProxyClick);
    // Either box makes the proxy fields usable, so both share one handler.
    connect(xWinHTTP, &QCheckBox::clicked, this, &TrdClientSettings::xProxyClick);
    connect(cxShowKey, &QCheckBox::clicked, this, &TrdClientSettings::cxShowKeyClick);
    connect(btnOK, &QPushButton::clicked, this, &TrdClientSettings::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TrdClientSettings::btnCancelClick);
    xISAPIClick();
    xProxyClick();
}

void TrdClientSettings::Fill()
{
    xProxy->setChecked(Client->GetGate_Proxy());
    xWinHTTP->setChecked(Client->GetGate_WinHttp());
    xSSL->setChecked(Client->GetGate_SSL());
    eAddress->setText(Client->GetGateAddr());
    ePort->setText(Client->GetGatePort());
    // No separate flag is read: the box is ticked when the client holds an ISAPI text, and OK
    // stores an empty text when it is unticked.
    xISAPI->setChecked(!Client->GetGate_ISAPI().isEmpty());
    eISAPI->setText(Client->GetGate_ISAPI());
    // The proxy fields stay blank when neither proxy kind is in use, matching OK, which clears the
    // stored values in that case.
    const bool proxy = Client->GetGate_Proxy() || Client->GetGate_WinHttp();
    eProxyAddr->setText(proxy ? Client->GetGate_ProxyAddr() : QString());
    eProxyUsername->setText(proxy ? Client->GetGate_ProxyUserName() : QString());
    eProxyPassword->setText(proxy ? Client->GetGate_ProxyPassword() : QString());
    eSecureKey->setText(Client->GetDataSecureKey());
    // The dialog can be shown again after the key was made readable, so each fill goes back to
    // masked. The echo mode is set by hand because setChecked does not run cxShowKeyClick.
    cxShowKey->setChecked(false);
    eSecureKey->setEchoMode(QLineEdit::Password);
    // A level beyond the list selects the last entry: 5 with three items becomes index 2.
    cbCompress->setCurrentIndex(std::min(int(Client->DataCompress), cbCompress->count() - 1));
    // xSSLClick is left out on purpose of order: it could replace the port just loaded.
    xISAPIClick();
    xProxyClick();
}

bool TrdClientSettings::EditSettings(const std::function<bool(QDialog *)> &runner)
{
    Fill();
    // A given runner takes the place of exec() and decides the result. The client is updated by
    // btnOKClick, not here, so a runner has to go through OK for the edits to be kept.
    return runner ? runner(this) : exec() == QDialog::Accepted;
}

void TrdClientSettings::xSSLClick()
{
    // Only the two usual ports are swapped: 80 becomes 443 when SSL is ticked and goes back when
    // it is unticked, while 1004 stays.
    if (xSSL->isChecked() && ePort->text() == QLatin1String("80"))
        ePort->setText(QStringLiteral("443"));
    else if (!xSSL->isChecked() && ePort->text() == QLatin1String("443"))
        ePort->setText(QStringLiteral("80"));
}

void TrdClientSettings::xISAPIClick()
{
    Shade(eISAPI, xISAPI->isChecked());
}

void TrdClientSettings::xProxyClick()
{
    const bool on = xProxy->isChecked() || xWinHTTP->isChecked();
    // The group goes first, since Qt does not enable a child while its parent is disabled.
    proxyGroup->setEnabled(on);
    for (QLineEdit *edit : {eProxyAddr, eProxyUsername, eProxyPassword})
        Shade(edit, on);
}

void TrdClientSettings::cxShowKeyClick()
{
    // The stored key is never shown: showing the characters starts an empty field.
    if (cxShowKey->isChecked()) {
        eSecureKey->clear();
        eSecureKey->setEchoMode(QLineEdit::Normal);
    } else {
        // Masks whatever was typed; the stored key does not come back into the field until the
        // next Fill.
        eSecureKey->setEchoMode(QLineEdit::Password);
    }
}

void TrdClientSettings::btnOKClick()
{
    // Shows the text through the ShowMessage hook if one is set, else in a modal box, and puts the
    // focus on the field at fault. The callers return with it, so the dialog stays open.
    const auto refuse = [this](QLineEdit *edit, const QString &text) {
        if (ShowMessage)
            ShowMessage(text);
        else
            QMessageBox::warning(this, windowTitle(), text);
        edit->setFocus();
    };
    // Both checks come before the first setter, so a refusal leaves the client unchanged.
    if (eAddress->text().trimmed().isEmpty())
        return refuse(eAddress, QStringLiteral("Gateway Address 를 입력하십시오."));
    if (ePort->text().trimmed().isEmpty())
        return refuse(ePort, QStringLiteral("Gateway Port 를 입력하십시오."));
    Client->SetGateAddr(eAddress->text().trimmed());
    Client->SetGatePort(ePort->text().trimmed());
    Client->SetGate_Proxy(xProxy->isChecked());
    Client->SetGate_WinHttp(xWinHTTP->isChecked());
    Client->SetGate_SSL(xSSL->isChecked());
    // Read back from the client, so the two proxy setters above must run first; otherwise the old
    // flags would decide whether the proxy fields are kept or cleared.
    const bool proxy = Client->GetGate_Proxy() || Client->GetGate_WinHttp();
    Client->SetGate_ProxyAddr(proxy ? eProxyAddr->text() : QString());
    Client->SetGate_ProxyUserName(proxy ? eProxyUsername->text() : QString());
    Client->SetGate_ProxyPassword(proxy ? eProxyPassword->text() : QString());
    Client->SetGate_ISAPI(xISAPI->isChecked() ? eISAPI->text().trimmed() : QString());
    Client->SetDataSecureKey(eSecureKey->text().trimmed());
    // currentIndex() is -1 when nothing is selected, and max turns that into the first entry.
    Client->DataCompress = TrmtpCompressLevel(std::max(0, cbCompress->currentIndex()));
    // Comes last, so the client already holds the new settings when the caller sees the dialog
    // accepted.
    accept();
}

TfmChangePassword::TfmChangePassword(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmChangePassword"));
    setWindowTitle(QStringLiteral("Change Password"));
    eUserName = Edit("eUserName");
    eOldPassword = Edit("eOldPassword", true);
    eNewPassword = Edit("eNewPassword", true);
    Button1 = Named(new QPushButton(QStringLiteral("Change Password")), "Button1");
    Button2 = Named(new QPushButton(QStringLiteral("Cancel")), "Button2");
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("User Name")), 0, 0);
    grid->addWidget(eUserName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Old Password")), 1, 0);
    grid->addWidget(eOldPassword, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("New Password")), 2, 0);
    grid->addWidget(eNewPassword, 2, 1);
    grid->setColumnMinimumWidth(1, 220);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(Buttons(Button1, Button2));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Accepts without checking the fields or changing a password; the caller reads the fields and
    // does the work.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

// Qt::Window keeps this a window of its own even with a parent, which still owns it.
TfmWaitHost::TfmWaitHost(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmWaitHost"));
    setWindowTitle(QStringLiteral("원격제어 연결 대기"));
    lblWait = Named(new QLabel, "lblWait");
    lblWait->setWordWrap(true);
    lblWait->setTextFormat(Qt::PlainText); // the real name comes from another program
    // The window is fixed to its size hint, so this minimum gives the wrapped text a reasonable
    // width to break at.
    lblWait->setMinimumWidth(320);
    btnEndWait = Named(new QPushButton(QStringLiteral("종료")), "btnEndWait");
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnEndWait);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblWait);
    layout->addLayout(row);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnEndWait, &QPushButton::clicked, this, &TfmWaitHost::endWait);
}

// limitSeconds is only put into the text; no timer is started here, so the caller has to keep the
// limit.
void TfmWaitHost::SetWaiting(const QString &realName, int limitSeconds)
{
    lblWait->setText(QStringLiteral("원격제어 호스트 \"%1\" 의 접속을 기다리는 중입니다 ...\n"
                                    "%2초 안에 접속하지 않으면 원격제어를 종료합니다.")
                         .arg(realName)
                         .arg(limitSeconds));
}

void TfmWaitHost::closeEvent(QCloseEvent *event)
{
    // Closing the window is the person's way of ending the wait as well; the program hides it.
    event->ignore();
    // Ignoring the event stops Qt from hiding the window itself. The button and the close box lead
    // to the same signal, which can come more than once while the window stays visible.
    emit endWait();
}
