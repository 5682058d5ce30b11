// The login, the portal client's events, the search for the host and the end of the program.
#include "remote/Modules/ControlMainForm.h"

#include "core/LogThread.h"
#include "remote/Modules/StatusLamp.h"
#include "remote/Modules/ViewerDialogs.h"
#include "remote/Modules/ViewerStart.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

// Ties the portal client to the window and carries a login from the button to the opened desktop.
// BindClient routes the client's events to the methods below, so it has to run before a login is
// started. btnLoginClick saves, checks the entries and activates the client; the events then
// switch between the setup and control pages or report an error. In a start that searches for a
// host, Timer_RTStart looks through the host list until one host matches and opens it. Once a
// desktop window is reported, Tm_Check_Viewer ends the program when no such window is left.
void TControlMainForm::BindClient()
{
    TRmtHttpPortalClient &client = *FClient;
    client.PortalLog = &FPortalLog;
    client.SetUserNotify(true);
    client.GwStoreParams = true;
    client.AutoSyncEvents = true;
    client.SetDataEncrypt(16);
    client.SetDataForceEncrypt(true);
    client.RetryOtherCalls = 5;
    client.SetMultiThreaded(true);
    // The get and the put module receive the same addends from the environment.
    client.GetModule().ControlAddends = FEnvironment.Cipher.Addends;
    client.PutModule().ControlAddends = FEnvironment.Cipher.Addends;

    client.OnLogIn = [this](TAbsPortalClient *) { PClientLogIn(); };
    client.OnLogOut = [this](TAbsPortalClient *) { PClientLogOut(); };
    client.OnStart = [this](TAbsPortalClient *, TRmtValue *) { PClientStart(); };
    client.OnError = [this](TAbsPortalClient *, const QString &message) { PClientError(message); };
    client.OnFatalError = [this](TAbsPortalClient *, const QString &message) { PClientFatalError(message); };
    client.OnInformationMessage = [this](TAbsPortalClient *, const QString &message) {
        PClientInformationMessage(message);
    };
    client.OnUserLoggedIn = [this](TAbsPortalClient *, const QString &user) { PClientUserLoggedIn(user); };
    client.OnUserLoggedOut = [this](TAbsPortalClient *, const QString &user) { PClientUserLoggedOut(user); };
    // Lets each notification through by setting callEvent, without looking at its contents.
    client.OnEventNotification = [](QObject *, bool, const QString &, const QString &, const void *, TRmtValue *,
                                    bool &callEvent) { callEvent = true; };
    client.OnCustomLoginData = [this](TRmtConnection *, TRmtValue *data) { PClientCustomLoginData(data); };
    client.OnStatusGet = [this](TAbsPortalClient *, TRmtPHttpConnStatus status) { PClientStatusGet(status); };
    client.OnStatusPut = [this](TAbsPortalClient *, TRmtPHttpConnStatus status) { PClientStatusPut(status); };

    FDesktopControl.SetClient(&client);
    FDesktopControl.OnNewUI = [this](TRmtPDesktopControl *module, const QString &user) {
        PDesktopControlNewUI(module, user);
    };
    // Fills the copy once now, so that the login data callback has texts to send even before the
    // button is pressed.
    NoteLoginData();
}

// Copies the edits into byte arrays under the lock, because widgets may be read only on the
// window's thread while PClientCustomLoginData runs on a worker. A real name of blanks only gives
// way to the user name; otherwise the text is kept untrimmed. Call it again after the edits
// change, or the worker sends the old texts.
void TControlMainForm::NoteLoginData()
{
    const QString realName =
        edRealName && !edRealName->text().trimmed().isEmpty() ? edRealName->text() : eUserName->text();
    std::lock_guard guard(FLoginDataLock);
    FLoginRealName = realName.toUtf8();
    FLoginOrganization = edOrganization ? edOrganization->text().toUtf8() : QByteArray();
}

void TControlMainForm::PClientCustomLoginData(TRmtValue *data)
{
    // Filled on the connection's worker: the texts come from the copy the edits keep.
    TRmtFunctionInfo *call = data ? data->GetFunctionInfo() : nullptr;
    // Data that is absent or carries no function info is left as it is.
    if (!call)
        return;
    std::lock_guard guard(FLoginDataLock);
    call->SetString(QStringLiteral("IsControl"), QByteArrayLiteral("true"));
    call->SetString(QStringLiteral("RealName"), FLoginRealName);
    call->SetString(QStringLiteral("Organization"), FLoginOrganization);
}

void TControlMainForm::btnLoginClick()
{
    // Saving comes before the checks, so the entries are kept even when the login is refused
    // below.
    SaveCurrent();
    // The checks stop at the first missing entry. A missing address or port opens the gateway
    // dialog, and the user then has to press login again.
    if (FClient->GetGateAddr().isEmpty()) {
        Ask(QStringLiteral("Gateway Server Address 를 입력하십시오."), QMessageBox::Warning);
        btnGatewayClick();
        return;
    }
    if (FClient->GetGatePort().isEmpty()) {
        Ask(QStringLiteral("Gateway Server Port 를 입력하십시오."), QMessageBox::Warning);
        btnGatewayClick();
        return;
    }
    if (FClient->GetLoginUserName().isEmpty()) {
        Ask(QStringLiteral("이름을 입력하십시오."), QMessageBox::Warning);
        eUserName->setFocus();
        return;
    }
    if (FClient->GetDataSecureKey().isEmpty()) {
        Ask(QStringLiteral("비밀번호를 입력하십시오."), QMessageBox::Warning);
        eUserName->setFocus();
        return;
    }
    SetStatus(QStringLiteral("연결 준비중입니다 ..."));
    btnLogin->setEnabled(false);
    // Ends a login that may still be active, so that activating below starts a new one.
    FClient->SetActive(false);
    SetStatus(QStringLiteral("Gateway Server 에 접속중입니다 ..."));
    FGetBlink = FPutBlink = 0;
    // Replaces the 5 set in BindClient: 10 retries with automatic connection, otherwise 3.
    FClient->RetryOtherCalls = xAutoConnect->isChecked() ? 10 : 3;
    // Has to come before activation, since the worker may ask for these texts as soon as the
    // client starts.
    NoteLoginData();
    FClient->SetActive(true);
    FSortColumn = 0;
    FSortAscending = true;
    // With the markers at zero, the first click on a column sorts it ascending again.
    FColumnMarkers.fill(0);
    eUsers->header()->setSortIndicatorShown(false);
}

void TControlMainForm::btnLogoutClick()
{
    btnLogout->setEnabled(false);
    // With an active client the setup page and the login button come back through PClientLogOut;
    // with an inactive one there is no login to end, so they are restored here.
    if (FClient->GetActive()) {
        FClient->SetActive(false);
    } else {
        btnLogin->setEnabled(true);
        ShowSetupPage();
    }
    FClient->Disconnect();
}

void TControlMainForm::ShowSetupPage()
{
    // The setup tab is shown before it becomes current and the control tab is hidden last, so the
    // page being left is never hidden while it is still current.
    Pages->setTabVisible(0, true);
    Pages->setCurrentWidget(Page_Setup);
    Pages->setTabVisible(1, false);
}

void TControlMainForm::PClientLogIn()
{
    // Rows of an earlier login must not mix with those the gateway is about to announce.
    ClearHostLists();
    btnLogout->setEnabled(true);
    SetStatus(QStringLiteral("\"%1\" 접속.").arg(FClient->GetLoginUserName()));
}

void TControlMainForm::PClientStart()
{
    StartLoggedIn();
    Pages->setTabVisible(1, true);
    Pages->setCurrentWidget(Page_Control);
    Pages->setTabVisible(0, false);
    ClearHostLists();
    // The list stays disabled until PClientUserLoggedIn adds the first host.
    SetHostListEnabled(false);
    EnableFunctionButtons(false);
    MarkFunctionButton(btnViewDesktop);
    myDesktopPanel->setVisible(false);
    eConnected->setEnabled(false);
    btnCloseMyDesktop->setEnabled(false);
    SetStatus(QStringLiteral("%1 모드로 \"%2\" 에 접속.").arg(QStringLiteral("Control"), FClient->GetLoginUserName()));
}

void TControlMainForm::PClientLogOut()
{
    ShowSetupPage();
    btnLogin->setEnabled(true);
    SetStatus(QStringLiteral("접속 종료. \"%1\" 을 클릭하면 다시 연결합니다.").arg(btnLogin->text()));
}

// Shared by both error events. The page, the button and the status change at once, while closing
// the connections waits for the event loop. The timer is tied to this window, so it does not fire
// once the window is gone.
void TControlMainForm::ErrorStop(const QString &message)
{
    // The connections close and the login ends once the client has finished reporting.
    QTimer::singleShot(0, this, [this] {
        FClient->CloseConnections();
        if (FClient->GetActive())
            FClient->SetActive(false);
    });
    ShowSetupPage();
    btnLogin->setEnabled(true);
    SetStatus(message);
    if (xBeepOnErrors->isChecked())
        Beep();
}

void TControlMainForm::PClientFatalError(const QString &message)
{
    ErrorStop(message);
    // The true marks the error as fatal; unlike PClientError, this path sets up no new login of
    // its own.
    StartError(message, true);
}

// Outside the start phase, and with automatic connection ticked, the login button's work is
// repeated after one second, including its saving and its checks. Without the tick the window
// stays on the setup page.
void TControlMainForm::PClientError(const QString &message)
{
    ErrorStop(message);
    // While starting, the start decides whether and when to try again.
    if (FStarting)
        StartError(message, false);
    else if (xAutoConnect->isChecked())
        QTimer::singleShot(1000, this, &TControlMainForm::btnLoginClick);
}

void TControlMainForm::PClientInformationMessage(const QString &message)
{
    ViewerStart::WriteTransportLog(QStringLiteral("PClientInformationMessage: %1").arg(message));
    SetStatus(message);
    Beep();
}

void TControlMainForm::Timer_RTStartTimer()
{
    // Stopped so that passes do not overlap; the branches that go on waiting start it again.
    Timer_RTStart.stop();
    hide();
    // The gateway names the hosts of one answer one after the other: searching amid them could
    // take one of two hosts of the real name for the only one.
    if (FClient->HandingOutAnswer()) {
        Timer_RTStart.start();
        return;
    }
    QTreeWidgetItem *match = nullptr;
    int matches = 0;
    const QList<QTreeWidgetItem *> hosts = HostItems();
    // Goes through the whole list instead of stopping at the first hit, because the count decides.
    // The comparison is exact, including upper and lower case.
    for (auto it = hosts.crbegin(); it != hosts.crend(); ++it)
        if ((*it)->text(colRealName) == FHostRealName) {
            match = *it;
            ++matches;
        }
    if (matches == 1) {
        // Found: what follows is the desktop's opening, no longer the wait.
        Tm_HostWait.stop();
        HideHostWait();
        // btnViewDesktopClick works from the selection, so the match has to be selected before the
        // call.
        eUsers->setCurrentItem(match);
        match->setSelected(true);
        btnViewDesktopClick();
        return;
    }
    // A real name is only what each program says of itself: two who say it leave the choice open.
    if (matches > 1)
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TControlMainForm.Timer_RTStartTimer > %1 gateway users carry the real name "
                                       "searched for; none is opened")
                            .arg(matches));
    // No match and several matches both keep waiting. With two hosts of the name nothing opens,
    // but if one logs out, a later pass counts one and opens it.
    ShowHostWait();
    Timer_RTStart.start();
}

void TControlMainForm::btnViewDesktopClick()
{
    setWindowState(windowState() | Qt::WindowMinimized);
    MarkFunctionButton(btnViewDesktop);
    const QList<QTreeWidgetItem *> selected = eUsers->selectedItems();
    // A group heading has no parent and is refused, by the same test that enables the buttons in
    // eUsersSelectItem.
    if (selected.isEmpty() || !selected.first()->parent() || selected.first()->text(colClientName).isEmpty()) {
        Beep();
        return;
    }
    const QString user = selected.first()->text(colClientName);
    if (xHideWallpaper->isChecked())
        FDesktopControl.Send_HideDesktop(user);
    // Begin and End enclose the colour limit, and the user is named only at End. Like the
    // wallpaper request, this goes ahead of Open.
    if (xReduceColors->isChecked()) {
        FDesktopControl.ChgDesktop_Begin();
        FDesktopControl.ChgDesktop_ColorLimit(0, QString());
        FDesktopControl.ChgDesktop_End(user);
    }
    FDesktopControl.Open(user);
}

void TControlMainForm::PDesktopControlNewUI(TRmtPDesktopControl *module, const QString &user)
{
    StartDone();
    // From here on the program lives as long as its desktop windows. If no handler makes one, the
    // next check may find none and close the program.
    Tm_Check_Viewer.start();
    if (OnNewDesktopWindow)
        OnNewDesktopWindow(module, user);
    else
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TControlMainForm.PDesktopControlNewUI > no desktop window for %1").arg(user));
}

void TControlMainForm::Tm_Check_ViewerTimer()
{
    int windows = 0;
    if (FEnvironment.ViewerWindowCount) {
        windows = FEnvironment.ViewerWindowCount();
    } else {
        // Without a counter from the environment, windows are recognised by class name, which
        // needs no header of that class. Hidden windows count too.
        for (const QWidget *widget : QApplication::topLevelWidgets())
            if (widget->inherits("TrdDesktopViewer"))
                ++windows;
    }
    if (windows == 0) {
        // Stopped before closing, so a further tick cannot ask to close again while this one is
        // being handled.
        Tm_Check_Viewer.stop();
        close();
    }
}

QList<QPushButton *> TControlMainForm::FunctionButtons() const
{
    return {btnChat, btnFileTransfer, btnViewDesktop, btnShowMyDesktop, btnWhiteboard};
}

// Exactly one function button carries Tag 1; a button outside the list would leave them all at 0.
void TControlMainForm::MarkFunctionButton(QPushButton *button)
{
    for (QPushButton *each : FunctionButtons())
        each->setProperty("Tag", each == button ? 1 : 0);
}

void TControlMainForm::EnableFunctionButtons(bool on)
{
    for (QPushButton *each : FunctionButtons())
        each->setEnabled(on);
}

void TControlMainForm::Button1Click()
{
    TfmChangePassword dialog(this);
    dialog.eUserName->setText(eUserName->text());
    if (RunDialog(&dialog))
        FClient->ChangePassword(this, dialog.eUserName->text(), dialog.eOldPassword->text(),
                                dialog.eNewPassword->text());
}

void TControlMainForm::btnGatewayClick()
{
    // The dialog works on the client itself, so the connection is dropped before its settings can
    // change.
    FClient->Disconnect();
    TrdClientSettings dialog(this);
    dialog.Client = FClient.get();
    if (FEnvironment.MessageBox)
        dialog.ShowMessage = [this, &dialog](const QString &text) {
            FEnvironment.MessageBox(&dialog, text, QMessageBox::Warning, QMessageBox::Ok);
        };
    // A cancelled dialog leaves the caption and the settings file untouched.
    if (!dialog.EditSettings([this](QDialog *shown) { return RunDialog(shown); }))
        return;
    UpdateGatewayCaption();
    SaveCurrent();
}

void TControlMainForm::UpdateGatewayCaption()
{
    // The caption shows "address:port" only when both are set; with either one missing it invites
    // the user to set up the connection.
    if (FClient->GetGateAddr().isEmpty() || FClient->GetGatePort().isEmpty())
        btnGateway->setText(QStringLiteral("< Click to set up connection >"));
    else
        btnGateway->setText(QStringLiteral("%1:%2").arg(FClient->GetGateAddr(), FClient->GetGatePort()));
}
