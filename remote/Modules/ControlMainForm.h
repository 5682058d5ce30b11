#pragma once
// The viewer's main window: it logs in to the gateway with the portal client, lists the hosts
// logged in there by organisation, finds the host whose real name the command line gave and asks
// the desktop control module for its desktop. Its settings live in an enciphered file per
// configuration (ControlMainFormSettings.cpp); the login and the portal's events are in
// ControlMainFormLogin.cpp, the host list and the lamps in ControlMainFormHosts.cpp.

#include "core/RegInfoSecretStore.h"
#include "remote/Lib/PortalLog.h"
#include "remote/Lib/RmtCryptClient.h"
#include "remote/Lib/RmtHttpPortalClient.h"
#include "remote/Modules/rmtpDesktopControl.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TStatusLamp;
class TfmWaitHost;

namespace platform {
class ProgramWindow;
}

// What the main window needs from the program around it.
struct TControlMainFormEnvironment
{
    QString HomeFolder;   // the viewer's home folder, with a trailing "/"
    QString SettingsFile; // home folder + program file name + ".inf"
    QString InboxFolder;  // home folder + "INBOX/"
    QString ProgramFile;  // the running program's file, for the settings file of last resort
    QByteArray SettingsKey;
    GateCipherSettings Cipher;
    QString HomePage;
    RegSecretStore *Secrets = nullptr; // none: passwords are not kept
    // A message box; the answer is the button pressed. Null shows QMessageBox.
    std::function<QMessageBox::StandardButton(QWidget *owner, const QString &text, QMessageBox::Icon icon,
                                              QMessageBox::StandardButtons buttons)>
        MessageBox;
    // Runs a modal dialog; true when accepted. Null runs exec().
    std::function<bool(QDialog *dialog)> RunDialog;
    // How many desktop windows of this program are open. Null counts the top-level widgets of
    // class "TrdDesktopViewer".
    std::function<int()> ViewerWindowCount;
    // How long a start from the command line may take to log in; 0: the connections' time-out.
    int StartTimeoutMs = 0;
    // The connections' time-out for a reply, in place of the client's 30 s while above 0.
    int ReplyTimeoutMs = 0;
    // How long a start, once logged in, waits for its host to log in; 0: the connections' time-out.
    int HostWaitMs = 0;
};

class TControlMainForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr quint32 WM_REMOTE_LOGOUT = 0x0400 + 1004;
    static constexpr int ColumnCount = 7;
    // The program's end waits this long for each connection's share of the logout: a gateway that
    // has gone or hangs must not hold up the end of the program.
    static constexpr qint64 EndLogoutWaitMs = 300;
    enum Column { colClientName, colRealName, colIP, colUserName, colMachineName, colVersion, colLoginTime };

    explicit TControlMainForm(TControlMainFormEnvironment environment, QWidget *parent = nullptr);
    ~TControlMainForm() override;

    // --- components ---
    TRmtHttpPortalClient &PClient() { return *FClient; }
    TRmtPDesktopControl &PDesktopControl() { return FDesktopControl; }
    TnxPortalFileLog &PortalFileLog() { return FPortalLog; }
    QTimer Timer_RTStart, Tm_Check_Viewer;
    platform::ProgramWindow *ProgramWindow() const { return FProgramWindow; }

    // The desktop control module asks for a window showing user's desktop; the window links itself
    // to the module. Without it nothing shows the desktop.
    std::function<void(TRmtPDesktopControl *module, const QString &user)> OnNewDesktopWindow;

    // --- state ---
    QString FHostRealName, FStartAddr, FStartPort, FStartUser;
    QString FConfigName = QStringLiteral("-");
    int FSortColumn = 0;
    bool FSortAscending = true;
    int FGetBlink = 0, FPutBlink = 0;
    bool FLoadingSettings = false;

    // --- the start from the command line (ControlMainFormStart.cpp) ---
    // Until the host's desktop window opens, a gateway that cannot be reached, is no gateway, stays
    // silent or refuses the login ends the program with a box of its own naming the gateway and
    // the reason, and with one of these exit codes; so does a host that does not log in within
    // the wait, which a window shows and the person may end. With "Auto Re-Login" a failed start is tried
    // again, each pause twice the last (StartRetryFirstMs up to StartRetryMostMs), until
    // StartRetryForMs have passed.
    enum StartExit : int {
        ExitBadPort = 2,      // the port is no number from 1 to 65535; nothing was connected
        ExitRefused = 3,      // nothing accepts connections at the address and port
        ExitNotGateway = 4,   // something answered, but not as the gateway does
        ExitNoAnswer = 5,     // connected, no answer within the time-out
        ExitLoginRefused = 6, // the gateway refused the login
        ExitGatewayLost = 7,  // logged in, the gateway failed before the host was found
        ExitHostNotFound = 8, // logged in, the host did not log in within the wait
        ExitWaitEnded = 9,    // the person ended the wait for the host
        ExitLoggedOut = 10,   // asked to log out (message 2028) before the host was found
    };
    struct StartFailure
    {
        int Code = 0;
        QString Reason; // the box's middle: the reason, then the client's message when there is one
    };
    // connected: a connection was made during the try; answered: a reply came, or the server hung
    // up without one; fatal: the client's error was fatal (the gateway's answer to the login);
    // loggedIn: the try had logged in.
    static StartFailure ClassifyStartFailure(bool connected, bool answered, bool fatal, bool loggedIn,
                                             const QString &message, int timeoutMs);
    // The port of a command line: a number from 1 to 65535 and nothing else.
    static std::optional<quint16> StartPort(const QString &port);
    // The box's text: the gateway, then the reason.
    static QString StartFailureText(const QString &addr, const QString &port, const QString &reason);
    // The failure of a start whose host did not log in within waitMs.
    static StartFailure HostNotFound(const QString &realName, int waitMs);
    int ExitCode() const { return FExitCode; }
    int StartRetryForMs = 120000;
    int StartRetryFirstMs = 1000, StartRetryMostMs = 16000;
    QTimer Tm_StartWatch;
    // The wait for the host, from the first login of the start.
    QTimer Tm_HostWait;
    // Shown while the search for the host goes on; none before the first search that found none.
    TfmWaitHost *WaitWindow() const { return FWaitWindow; }

    // --- operations ---
    void RunFromCommandLine(const QString &realName, const QString &addr, const QString &port, const QString &user);
    void btnLoginClick();
    void btnLogoutClick();
    void btnViewDesktopClick();
    void btnGatewayClick();
    void btnHelpClick();
    void Button1Click();
    void RmtCopyrightClick();
    void Timer_RTStartTimer();
    void Tm_Check_ViewerTimer();
    void eUsersColumnClick(int column);
    void eUsersSelectItem();
    void cPriorityChange();
    void seSendPingChange();
    void ComboBox1Change();
    void Button2Click();
    void Button3Click();

    QString GetSettingsFileName(const QString &name) const;
    // False (logged, with the reason in *error) when a file could not be written whole; the old
    // file then stays.
    bool SaveSettings(const QString &name, QString *error = nullptr);
    void LoadSettings();

    // Puts item into the group named groupName ("Unknown Organisation" when empty), made when missing.
    static void AddToGroup(QTreeWidget *listView, QTreeWidgetItem *item, const QString &groupName);
    // Compare of two host items by a column, as the sorting does.
    static int CompareItems(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int column);
    // The hosts of the list, in order, group by group.
    QList<QTreeWidgetItem *> HostItems() const;
    QTreeWidgetItem *FindHost(const QString &clientName) const;

    // --- portal events ---
    void PClientLogIn();
    void PClientLogOut();
    void PClientStart();
    void PClientError(const QString &message);
    void PClientFatalError(const QString &message);
    void PClientInformationMessage(const QString &message);
    void PClientUserLoggedIn(const QString &user);
    void PClientUserLoggedOut(const QString &user);
    void PClientCustomLoginData(TRmtValue *data);
    void PClientStatusGet(TRmtPHttpConnStatus status);
    void PClientStatusPut(TRmtPHttpConnStatus status);
    void PDesktopControlNewUI(TRmtPDesktopControl *module, const QString &user);

    // --- controls (named as the window's controls) ---
    QTabWidget *Pages;
    QWidget *Page_Setup, *Page_Control;
    QLabel *lblStatus;
    QLabel *RmtCopyright;
    QGroupBox *infoGroup;
    QLineEdit *eUserName, *edt_Password, *ePassword, *edOrganization, *edRealName;
    QPushButton *btnLogin, *btnGateway;
    QCheckBox *xBeepOnErrors, *xSavePassword, *xAutoConnect, *cxAutoLogin;
    QGroupBox *configGroup;
    QComboBox *ComboBox1;
    QPushButton *Button2, *Button3;
    QPushButton *btnLogout, *btnHelp;
    TStatusLamp *sStatus1, *sStatus2;
    QTreeWidget *eUsers;
    QPushButton *btnChat, *btnFileTransfer, *btnViewDesktop, *btnShowMyDesktop, *btnWhiteboard;
    QCheckBox *xWithExplorer;
    QComboBox *cPriority;
    QWidget *optionsPanel;
    QCheckBox *xHideWallpaper, *xReduceColors, *xKeyMapping, *xForceCursor, *xSmoothView, *xFullScreen;
    QComboBox *cbControlMode;
    QPushButton *Button1;
    QSpinBox *seSendPing;
    QWidget *myDesktopPanel;
    QTreeWidget *eConnected;
    QPushButton *btnCloseMyDesktopUser, *btnCloseMyDesktop;

    static QString HelpText();

signals:
    // The window closed: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The file, chat and desktop sharing share of the window (ControlMainFormSharing.cpp).
    friend class TControlMainFormSharing;
    void BuildSetupPage();
    void BuildControlPage();
    void BindClient();
    void FormCreate();
    void SetStatus(const QString &text);
    QMessageBox::StandardButton Ask(const QString &text, QMessageBox::Icon icon,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    bool RunDialog(QDialog *dialog);
    void Beep();
    QList<QPushButton *> FunctionButtons() const;
    void MarkFunctionButton(QPushButton *button);
    void EnableFunctionButtons(bool on);
    void ShowSetupPage();
    void ClearHostLists();
    void SetHostListEnabled(bool on);
    void SortHosts();
    // Moves a host to its place under the current sorting, its group sorted already.
    void PlaceHost(QTreeWidgetItem *item);
    void ApplyPriority();
    void UpdateGatewayCaption();
    // Saves, and tells the person when it could not (they changed something and wait for it).
    void SaveCurrent();
    // The names of the list file, empty when it is missing or holds none.
    QStringList ReadConfigurationList() const;
    bool WriteConfigurationList(QString *error) const;
    void ErrorStop(const QString &message);
    // The login data copied on the main thread for the login call, which a worker fills.
    void NoteLoginData();
    // The start (ControlMainFormStart.cpp).
    void StartTry();
    void StartStatus(TRmtPHttpConnStatus status);
    // The connections' status once logged in, while the host is awaited.
    void WaitStatus(TRmtPHttpConnStatus status);
    void StartError(const QString &message, bool fatal);
    void StartTimedOut();
    // Logged in: the time-out is over. The host's desktop window opened: the start is over.
    void StartLoggedIn();
    void StartDone();
    void StartFailed(const StartFailure &failure);
    int HostWait() const;
    void ShowHostWait();
    void HideHostWait();
    void HostWaitTimedOut();
    void EndHostWait();
    // Ends the start without a box (whoever ended it knows why), with code; why goes to the log.
    void EndStartQuietly(int code, const QString &why);
    TfmWaitHost *FWaitWindow = nullptr;
    bool FHostWaitStarted = false;
    bool FStarting = false, FStartTrying = false;
    bool FStartConnected = false, FStartAnswered = false, FStartLoggedIn = false;
    int FStartConnectErrors = 0;
    int FStartRetryMs = 0;
    int StartTimeout() const;
    QElapsedTimer FStartClock, FStartTryClock;
    int FExitCode = 0;
    // The secret-store names of the passwords of a settings file.
    static QString SecretName(const QString &settingsFile, const char *field);

    TControlMainFormEnvironment FEnvironment;
    std::unique_ptr<TRmtHttpPortalClient> FClient;
    TRmtPDesktopControl FDesktopControl;
    TnxPortalFileLog FPortalLog;
    platform::ProgramWindow *FProgramWindow = nullptr;
    QList<int> FColumnMarkers;
    QHash<QString, QTreeWidgetItem *> FHostIndex; // by client name
    std::mutex FLoginDataLock;
    QByteArray FLoginRealName, FLoginOrganization;
    bool FLoggingOut = false;
};
