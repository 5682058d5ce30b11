#pragma once
// TFrm_Main_Orlin: the messenger's one main window and the spine of the program. Creating it
// builds every long-lived object in a fixed order and then shows the login form or starts a
// login; closing it only hides it; ShutDown frees everything in a fixed order. It takes the
// command texts of later starts and of the other programs of the suite.
//
// Implementation by concern: MainWindowLifecycle.cpp (creation, closing, shutdown, logs,
// organisation list), MainWindowCommands.cpp (command texts and their actions),
// MainWindowOpeners.cpp (service-window openers, ServiceOpeners.h, and openers by user id),
// MainWindowPeerCommands.cpp, MainWindowPeerReceive.cpp and MainWindowPeerConnections.cpp (the
// commands relayed between two messengers; the local servers are LocalListeners.h),
// MainWindowServerAnswers.cpp (message-server answers to the service windows), MainWindowLogin.cpp (logout, login form
// and the forms of each login state), MainWindowLoginRoad.cpp (the road of a login from the service INI through the
// dispatch and session servers to the completed login, and the re-login), MainWindowLoginHosts.cpp (what the login
// form, INI check and server choice ask of the window), MainWindowPresence.cpp (tray, own presence, unread notes,
// pop-ups, idle, server clock), MainWindowLock.cpp (lock, opening the window, web pages, search box),
// MainWindowMenus.cpp (menus, the top panel and their login states).

#include "client/IdleSource.h"
#include "client/LocalListeners.h"
#include "client/LoginConnect.h"
#include "client/MyPresence.h"
#include "client/ServiceIniDownload.h"
#include "client/StatusChange.h"
#include "client/TrayIcon.h"
#include "client/uLoginFrm.h"
#include "core/AppInfo.h"
#include "core/BackgroundBrowser.h"
#include "core/BuddyInfoRecord.h"
#include "core/uNotifyPopupServices.h"
#include "protocol/MainWindowServices.h"
#include "transfer/DmFileEncrypt.h"
#include "transfer/TransferServices.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <future>
#include <memory>

class ConversationServices;
class NoticePopupServices;
class TNoticePopups;
class ContactsServices;
class HistoryServices;
class PlugInHostServices;
struct TBotPacket;
struct TPlugInMessage;
class QMenu;
class QTimer;
class RegSecretStore;
class TCSocket;
class TMSList;
class QLabel;
class QLineEdit;
class TBuddyTreeModel;
class TBuddyTreeView;
class TTeamChart;
class TMainTreeviewRefresh;
class TMainCenterPages;
class TMainMessageBoxHost;
class TMessageBoxTab;
class TLinksTab;
class TMainLinksHost;
class TEditPaneMenus;
class TMButtonImage;
class TRequestBSN;
class TIniMessengerInfo;
class TSkinInfo;
class TSoundInfo;
struct TRegInfoContext;

namespace platform {
class AudioDevices;
class SoundPlayer;
class ProgramWindow;
} // namespace platform

// What the program hands the main window; tests hand fakes.
class TFrm_Main_Orlin;
struct TMainWindowEnvironment
{
    // The program path, then the arguments of this start.
    QStringList CommandLine;
    // The folders of this run (the program's own by default).
    std::function<TAppInfo()> MakeAppInfo;
    // The messenger web server of the deployment, and the identification text skins must carry.
    QString WebServer;
    QByteArray IdentificationText;
    // The deployment's service desk line, shown when no session server can be had.
    QString ServiceDeskLine;
    // Today's date for the removal of old logs.
    std::function<QDate()> Today;
    std::unique_ptr<TrayIcon> Tray;
    std::unique_ptr<IdleSource> Idle;
    // Not owned; must outlive the window.
    RegSecretStore *Secrets = nullptr;
    const platform::AudioDevices *AudioDevices = nullptr;
    // The player of the event sounds; not owned, must outlive the window. Null: no sound.
    platform::SoundPlayer *Sounds = nullptr;
    // The directory archive's address (empty: the school-group directory is not offered).
    QString SchoolGroupUrl;
    // The data modules the window owns: the message history and the file encryption.
    std::function<std::unique_ptr<HistoryServices>()> MakeHistory;
    std::function<std::unique_ptr<TDmFileEncrypt>()> MakeFileEncrypt;
    // Message boxes: questions carry the program's caption and answer true for Yes; notices
    // carry the caption they were given.
    std::function<bool(const QString &text)> AskYesNo;
    std::function<void(const QString &caption, const QString &text)> ShowInfo;
    // The service INI download (HTTP by default), the network check and outside programs.
    std::function<std::unique_ptr<IniDownloader>()> MakeIniDownloader;
    std::function<bool()> NetworkAvailable;
    std::function<bool(const QString &program, const QStringList &arguments)> StartProgram;
    // The dispatch server's random choice: a number in [0, n).
    std::function<int(int)> Random;
    // The ports of the local servers of direct transfers (6990 and 6991 unless a test chooses).
    TPeerServerPorts PeerServerPorts;
    // The windows of the conversations, contacts and file-transfer subsystems; not owned, must
    // outlive the window. The program's composition fills them; tests give their fakes.
    ConversationServices *Conversations = nullptr;
    ContactsServices *Contacts = nullptr;
    TransferServices *Transfer = nullptr;
    // The plug-in host the user record owns; made once the record exists. Null: no plug-ins.
    std::function<std::unique_ptr<PlugInHostServices>(TFrm_Main_Orlin &window)> MakePlugInHost;
};

class TServiceOpeners;
class TUserPanels;
class TQuickMenu;
class TMainWindowChrome;
class TBuddyCommands;
class TBuddyPopups;
class TBuddyTreeDrag;
class TMainSchoolGroup;
class TBuddyMenus;
class TFileIconList;
class TRemoteControlPrograms;
class TMemberListCommands;
class TPlugInLists;
class TPortalAgent;
class TDeferredStart;
class QTreeWidget;
class QTcpSocket;

class TFrm_Main_Orlin : public QWidget,
                        public MainWindowServices,
                        public ServiceIniHost,
                        public LoginConnectHost,
                        public LoginFormHost
{
    Q_OBJECT
public:
    static const QString ClassName;    // "TFrm_Main_Orlin": what other programs look for
    static const QString MainCaption;  // "Tavin군 메신저"
    static const QString MessengerTag; // "Tavin Messenger": sender tag of the suite's programs
    static const QString NotLoggedInText;
    static const QString SettingsStoreRecoveredText;

    static constexpr quint32 CopyDataCommand = 1001;
    static constexpr quint32 WM_PLUGIN_UNLOAD = 6974;
    static constexpr quint32 WM_CMD_SENDMSG = 6975;
    static constexpr quint32 WM_CMD_SENDDIALOG = 6976;
    static constexpr quint32 WM_CMD_SENDSMS = 6977;
    static constexpr quint32 WM_CMD_SENDEMAIL = 6978;
    static constexpr quint32 WM_CMD_REQUESTSTATUSBUDDY = 6979;
    static constexpr quint32 WM_CMD_LOGOUT = 6980;
    static constexpr int DefaultClientWidth = 326;
    static constexpr int DefaultClientHeight = 660;
    static constexpr int LogKeepDays = 30;
    // The corner notice that the history cannot be written (it closes on a click).
    static constexpr int HistoryTroublePopupKind = 12;

    // The command a text carried, kept from the parse to its answer.
    enum class TCmdMark { None, Logout, SendMsg, SendDialog, SendSMS, SendEmail, RequestStatusBuddy };

    // FormCreate.
    explicit TFrm_Main_Orlin(TMainWindowEnvironment environment);
    // FormDestroy.
    ~TFrm_Main_Orlin() override;

    // The command line or the start asked the program to end; the entry then does not run the
    // event loop.
    bool ApplicationEnding() const { return FApplicationEnding; }
    bool FormCreated() const { return FFormCreated; }
    // The construction leaves the logged-in window's panels for after the login form is on
    // screen; a step that needs them before that finishes them first with this.
    void CompleteStart();

    // --- Lifecycle ---
    void ShutDown();
    void WMQueryEndSession();
    // Every error that reaches the event loop.
    void ApplicationEvents1Exception(const QString &message);
    void DeleteUserLog();
    // Gathers the computer's description and addresses on a worker; the readers below wait for it.
    void GetSystemInfoToString();
    QString SystemInfoText() const { return SystemInfo().Text; }
    QString LocalIPText() const override { return SystemInfo().LocalIPs; }
    // Three lines per organisation of the service INI: name, code, server number.
    const QStringList &OrgList() const { return FOrgList; }
    const QByteArray &IdentificationText() const { return FEnv.IdentificationText; }

    // --- Command texts ---
    // lines null: this start's own command line. False when no window is to be shown.
    bool ParseCommandLine(const QStringList *lines, QString &id, QString &password, QString &kind);
    // A command text of another program or a later start; the reply it gets.
    qintptr CopyDataReceived(quint32 dwData, const QByteArray &data);
    QString GetLogonID(const QString &id) const;
    static QStringList SplitCommandText(const QByteArray &text);
    static QByteArray JoinCommandText(const QStringList &lines);
    int IsLogonAnswer = -1;
    bool FCmdLineLogin = false;
    TCmdMark CmdMark() const { return FCmdMark; }
    bool RepairRequested() const { return FCmdRepair; }
    bool UpdateRequested() const { return FCmdUpdate; }

    // --- Openers by user id; an empty id does nothing ---
    QWidget *OpenDialogToUserId(QObject *sender, const QByteArray &userId, const QByteArray &userName);
    QWidget *SendFileToUserId(QObject *sender, const QByteArray &userId, const QByteArray &userName);
    QWidget *SendMsgToUserId(QObject *sender, const QByteArray &userId, const QByteArray &userName, bool newWindow);
    QWidget *SendSMSToUserId(QObject *sender, const QByteArray &userId, const QByteArray &userName);
    QWidget *SendEmailToUserId(QObject *sender, const QByteArray &userId, const QByteArray &userName);
    QWidget *RemoteControlUserId(QObject *sender, const QByteArray &userId, const QByteArray &userName);

    // Openers for the blank-separated id (and name) lists of a stored note or dialog.
    QWidget *OpenDialogToUserIds(const QByteArray &ids);
    QWidget *SendMsgToUserIds(const QByteArray &ids, const QByteArray &names);

    // --- Service windows for people (ServiceOpeners.h); null when refused ---
    QWidget *OpenSendFileWindow(const TArrBuddyInfo &buddies) override;
    QWidget *OpenSendFile1NWindow(const TArrBuddyInfo &buddies, const QStringList &files = {}) override;
    void StartMemoPlugIn(const QByteArray &key, int command, const QByteArray &contents) override;
    void PopupEditMenu(QTextEdit *edit, bool writable, const QPoint &globalPos) override;
    QWidget *OpenGroupSendMsgWindow(const TGroupInfo &group, bool includeSubgroups, bool forceNew, bool onlineOnly);
    QWidget *OpenReplyAllWindow(const TArrBuddyInfo &recipients, const TArrBuddyInfo &refRecipients, bool forceNew);
    TDialogOpened OpenAudioChatWindow(const TArrBuddyInfo &buddies);
    TDialogOpened OpenGroupDialogWindow(const TGroupInfo &group, bool includeSubgroups);
    TDialogOpened OpenGroupMiniDialogWindow(const TGroupInfo &group, bool includeSubgroups);
    // No text messages and no web mail in this messenger: always null.
    QWidget *OpenSendSMSWindow(const TArrBuddyInfo &buddies) override;
    QWidget *OpenGroupSendSMSWindow(const TGroupInfo &group, bool includeSubgroups, bool onlineOnly);
    QWidget *OpenWriteEmail(const TArrBuddyInfo &buddies) override;
    // A stored transfer with that person opened again: its files re-sent in a send-file window,
    // or shown in a receive-file window. A person outside the user's lists gets a temporary
    // record and, once the window is open, a presence request. The new window, or null.
    QWidget *ResendFileFromHistory(const QByteArray &peerId, const QByteArray &peerName, const QByteArray &sessionCode,
                                   const QByteArray &uniqueCode);
    QWidget *OpenRecvFileFromHistory(const QByteArray &peerId, const QByteArray &peerName,
                                     const QByteArray &sessionCode, const QByteArray &uniqueCode);
    // Asks the plug-in host for remote control of one other person; always null.
    QWidget *OpenRemoteControl(const TArrBuddyInfo &buddies) override;
    TServiceOpeners &Openers() const { return *FOpeners; }
    // The buddy tab's commands on chosen people (BuddyCommands.h); null while signed out.
    TBuddyCommands *BuddyCommands() const { return FBuddyCommands.get(); }
    TBuddyPopups *BuddyPopups() const { return FBuddyPopups; }
    // Drags and dropped files on the buddy tree (BuddyTreeDrag.h); null while signed out.
    TBuddyTreeDrag *BuddyDrag() const { return FBuddyDrag; }
    QWidget *SendDroppedFiles(const TArrBuddyInfo &buddies);
    // The buddy tab's lasting menus (BuddyMenus.h); the message box (behind its lock when set);
    // a floating label per person, opened or, when open, closed.
    TBuddyMenus *BuddyMenus() const { return FBuddyMenus; }
    void ShowHistoryForm(int mode);
    void Mui_HistoryClick() { ShowHistoryForm(0); }
    void ShowBuddyFloating(const TArrBuddyInfo &buddies, const QPoint &point);
    // The file-type icon of a name (FileIcons.h): 0 a folder, -1 none.
    int GetFileIconIndex(bool isFolder, const QString &fileName);
    QIcon FileTypeIcon(bool isFolder, const QString &fileName) override;
    QWidget *SendDroppedFiles(const QStringList &files, const TArrBuddyInfo &buddies) override;
    void RunDefaultService(std::function<void()> action) override;
    void ClearDropTarget() override;
    void SetTreeDragRunning(bool running) override { FTreeDragRunning = running; }
    // A node drag of a window outside the main window runs (the organisation widget's).
    bool TreeDragRunning() const { return FTreeDragRunning; }
    TMainSchoolGroup *SchoolGroup() const { return FSchoolGroup; }
    // The organisation list of the session server, which the organisation chart fills; the
    // organisations' names and sort texts by code (GetTopClassName, GetTopClassOrder).
    void SetTeamList(const QByteArrayList &codes, const QByteArrayList &names, const QByteArrayList &orders);
    // A note composer filled in for the person to read over and send. offlineChoice: 1 send to
    // offline recipients too, 2 do not, 3 ask. Files are offered as attachments, not yet attached.
    virtual QWidget *OpenSendMsgTo(const TArrBuddyInfo &buddies, int offlineChoice, bool confirmRequest,
                                   const QStringList &files, const QString &text);

    // --- Login and logout ---
    void Logout(bool ShowLoginForm) override;
    // A sign-out the person (or the session server) asks for: what the servers already sent is
    // read and handed over first, as at the end, so a chat line among it reaches its window and
    // the history; then Logout, then then.
    void LogoutOnceRead(std::function<void()> then = {});
    void StartLogin() override;
    void BeginLogin();
    void HashPasswordAndConnect() override;
    void ConnectDS();
    void ConnectSS(const QString &address);
    void OnLoginCompleted();
    void UpdateFormsForLoginState(bool ShowLoginForm);
    void UpdateMenusForLoginState();
    // The items of the menus and buttons that the login state enables, shows or names.
    void EnableItemsForLoginState();
    // The tick handlers, callable by tests that drive the clock themselves.
    void Tm_LoginSuccessTimer();
    void Tm_LogonAfterTimer();
    void Tm_LoginLimitTimer();
    void Tm_ConnectSSTimer();
    TFrm_Login *LoginForm() const { return FLoginForm; }
    bool LoggedOut() const { return FLoggedOut; }
    // The last logout was a sign-out, not a lost connection.
    bool SignedOut() const { return FLoggedOut && !FConnectionLost; }
    TServiceIniDownload *ServiceIni() const { return FServiceIni.get(); }
    TReLoginCountdown *ReLogin() const { return FReLogin; }
    QTimer *Tm_LoginSuccess() const { return FTm_LoginSuccess; }
    QTimer *Tm_LogonAfter() const { return FTm_LogonAfter; }
    QTimer *Tm_Refresh_Game() const { return FTm_Refresh_Game; }
    int LogonAfterTag() const { return FLogonAfterTag; }
    // The status kept when the login completed.
    QByteArray LoginStatusCode() const { return FLoginStatusCode; }
    QString LoginStatusMessage() const { return FLoginStatusMessage; }

    // --- Own presence, tray, lock and idle (MainWindowPresence.cpp, MainWindowLock.cpp,
    // MainWindowMenus.cpp) ---
    void SetMyStatus(const QByteArray &status, const QString &statusMessage);
    // iconKind: 0 none, 1 information, 2 warning, 3 error.
    void ShowTrayBalloon(int iconKind, int timeoutMs, const QString &text, const QString &title);
    void PopupTrayMenu();
    void CheckNewMsg(bool showPopup) override;
    int GetUnreadCount();
    void SetMessengerLock(bool lock, bool keep);
    void MI_Tool_LockClick();
    void Tm_LockTimer();
    void ApplyOptions(bool apply) override;
    void ApplyTransparency(int value) override;
    qint64 IdleSeconds() const;
    // Milliseconds since system start as a 32-bit count that wraps (the server clock's base).
    void SetTickSource(std::function<quint32()> ticks) { FTicks = std::move(ticks); }
    void OpenWebPage(const QString &url, bool viaLogin) override;
    void OpenHomePage(const QString &url, bool viaLogin);
    void MI_File_GoHomeClick();
    void MI_File_OpenFileFolderClick();
    void MI_File_LoginClick();
    void MI_File_DirectLoginClick();
    void MI_File_LogoutClick();
    void MImg_SearchClick();
    void MImg_Search_RefreshClick();
    void Lbl_MyNameMouseUp();
    void Pnl_TopResize();
    void SendMAL();
    TTrayState *TrayState() const { return FTrayState; }
    TMyPresence *MyPresence() const { return FMyPresence.get(); }
    TAutoAway *AutoAway() const { return FAutoAway; }
    QTimer *Tm_Lock() const { return FTm_Lock; }

    // --- What the login form, the INI check and the server choice ask of the window ---
    void ShowInformation(const QString &caption, const QString &text) override;
    void PostShowMessage(const QString &caption, const QString &text) override;
    bool AskYesNo(const QString &caption, const QString &text) override;
    void SetBuddyStateRefresh(int use, int intervalMs) override;
    void HideMainWindow() override;
    void ParkLoginForUpdate() override;
    void TerminateApplication() override;
    bool StartProgram(const QString &program, const QStringList &arguments) override;
    void RestartLoging() override;
    bool RetryLoginLater() override;
    void StoreLoginSettings() override;
    QString WebServerAddress() override;
    void OpenBrowser(const QUrl &url) override;
    bool CanKeepPassword() override;

    // Owned objects, for the parts of the window built elsewhere and for tests.
    TIniMessengerInfo *IniMessengerInfo() const { return FIniMessengerInfo.get(); }
    TCSocket *Socket_DS() const { return FSocket_DS; }
    TCSocket *Socket_SS() const { return FSocket_SS; }
    TMSList *MSList() const { return FMSList; }
    TBuddyTreeModel *BuddyModel() const { return FBuddyModel; }
    HistoryServices *DmHistory() const { return FDmHistory.get(); }
    TDmFileEncrypt *DmFileEncrypt() const { return FDmFileEncrypt.get(); }
    TrayIcon *Tray() const { return FTray.get(); }
    IdleSource *Idle() const { return FIdle.get(); }
    platform::ProgramWindow *CommandWindow() const { return FCommandWindow; }
    QTimer *Tm_AutoLogin() const { return FTm_AutoLogin; }
    // Opens the links of windows without a browser of their own.
    TBackgroundBrowser &BackgroundBrowser() { return FBackgroundBrowser; }
    QTimer *Tm_LoginLimit() const { return FTm_LoginLimit; }
    // --- Socket-layer messages (MainWindowSocketMessages.cpp) ---
    // Runs then once milliseconds have passed; every other message keeps being handled meanwhile.
    void WaitProcessingMessages(int milliseconds, std::function<void()> then);
    // How long an e-mail notice waits before it pops up.
    int MailPopupWaitMs = 3000;
    // --- Peer commands relayed by the session server (MainWindowPeerCommands.cpp) ---
    // A LAU line to another user through the session server; the fields are UTF-8 texts.
    void SendLAU(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session, const QByteArray &textA, const QByteArray &textB) override;
    // What a peer needs for a direct connection: the machine's addresses, one a line, then the
    // address the session server saw at login.
    QByteArray AddressBlock() const;
    // The service windows of other subsystems, and the user's plug-in host (null when none).
    ConversationServices &Conversations() const { return *FConversations; }
    ContactsServices &Contacts() const { return *FContacts; }
    // Builders of the other relayed commands; fields are UTF-8 texts. isSenderSide false marks
    // the line for the peer's send-file window.
    void SendMEM(int index, int count, const QByteArray &to, const QByteArray &memberId, const QByteArray &memberName,
                 const QByteArray &memberStatus, const QByteArray &memberMessage, const QByteArray &ninth,
                 const QByteArray &plugInId, const QByteArray &data) override;
    void SendIPI(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session, const QByteArray &addresses, const QByteArray &outsideAddress,
                 const QByteArray &port, bool isSenderSide) override;
    void SendMSI(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session, const QByteArray &msAddress);
    void SendAWY(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session, const QByteArray &text)
    {
        SendChatText("AWY", code, to, kind, service, session, text);
    }
    void SendPFC(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session, const QByteArray &text) override
    {
        SendChatText("PFC", code, to, kind, service, session, text);
    }
    void SendINK(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session, const QByteArray &text) override
    {
        SendChatText("INK", code, to, kind, service, session, text);
    }
    void SendAUC(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session, const QByteArray &text) override
    {
        SendChatText("AUC", code, to, kind, service, session, text);
    }
    void SendSHK(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session) override;
    void SendCSP(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session, const QByteArray &address, const QByteArray &port,
                 bool isSenderSide) override
    {
        SendConnectStep("CSP", code, to, kind, service, session, address, port, isSenderSide);
    }
    void SendCGS(const QByteArray &code, const QByteArray &to, const QByteArray &kind, const QByteArray &service,
                 const QByteArray &session, const QByteArray &address, const QByteArray &port,
                 bool isSenderSide) override
    {
        SendConnectStep("CGS", code, to, kind, service, session, address, port, isSenderSide);
    }
    // A relay server for a transfer (kind 1) or a voice chat (kind 2), asked of the session server.
    void SendRGS(quint8 kind, const QByteArray &key) override;
    // The local servers of direct transfers (LocalListeners.h): the port once open, else 0; the
    // accepted connection from exactly that peer, handed over.
    quint16 ActiveInIdTCPServer_TransferFile() override;
    quint16 ActiveInIdTCPServer_TransferAudioChat() override;
    QTcpSocket *FindTransferFileConnection(const QString &peerAddress, quint16 peerPort);
    QTcpSocket *FindAudioChatConnection(const QString &peerAddress, quint16 peerPort);
    TLocalListeners *LocalListeners() const { return FLocalListeners; }
    TransferServices &Transfer() const { return *FTransfer; }
    PlugInHostServices *PlugInHost() const;
    TRegInfoContext RegContext() const;

    // --- What the plug-in host asks (MainWindowPlugIns.cpp) ---
    bool SendSessionFrame(const QByteArray &frame) override;
    void ShowMainWindow(int showCommand) override;
    void StartPlugInCleanup(int plugInId) override;
    QString GetServerNoOfUser(const QString &userId) override;
    void WriteRemoteProgramRegistry(int serverNo) override;
    void BeginRemoteSetupCheck(const QString &program, const QString &sessionCode, int kind) override;
    // The web portal's agent (PortalAgent.h, MainWindowPortalAgent.cpp).
    TPortalAgent &PortalAgent();
    // The game and add-on lists of centre pages 4 and 5 (PlugInLists.h, MainWindowPlugInLists.cpp).
    TPlugInLists *PlugInLists() const { return FPlugInLists; }
    void RunSelectedPlugIn(QTreeWidget *tree);
    void ShowPlugInPage(int pageIndex);
    // The member-list file items of the buddy menu (MemberListCommands.h).
    TMemberListCommands &MemberLists();
    // The outside remote-control programs (RemoteControlPrograms.h).
    TRemoteControlPrograms &RemoteControl();
    void EndVncPrograms();
    void EndRemoteViewer();

    // --- What the conversation windows ask (MainWindowConversationLinks.cpp) ---
    void SendMCF(const QByteArray &mode, const QByteArray &readerId, const QByteArray &senderId,
                 const QByteArray &sessionCode, const QByteArray &noteDate, const QByteArray &confirm) override;
    bool SendToUsers(const QByteArray &toIds, const QByteArray &text) override;
    int SendTextToMS(const QString &address, quint16 port, const QByteArray &text) override;
    int SendTextByBasToMS(const QString &address, quint16 port, const QByteArray &text) override;
    void DeleteMSByAddress(const QString &address, quint16 port) override;
    QPixmap IL_Dot() override;
    void ReceiveMKSRefused(const QByteArray &windowKey) override;
    // --- MainWindowServices ---
    bool LoginFormFields(QString &edtId, QString &edtPw) override;
    void SetLoginFormFields(const QString &edtId, const QString &edtPw) override;
    QFont Lbl_DefaultWriteFont() override;
    QPixmap Img_MainCaptionIcon() override;
    void ConnectMS(TCSocket *conn, const QString &address) override;
    TCSocket *GetMSConnection(const QString &address, const QByteArray &firstLine) override;
    void HandleMSDisconnect(TCSocket *conn) override;
    // How long a lost message server waits for the session connection's end before it closes the
    // windows it served.
    int MSDropGraceMs = 3000;
    void OnMSConnectFail(TCSocket *conn) override;
    void OnDSConnectFail(TCSocket *conn) override;
    void OnDSLoginFail(TCSocket *conn) override;
    QDateTime GetServerTime() override;
    void SetServerTime(const QDateTime &time) override;
    void GetTopClassName(const QByteArray &orgCode, QByteArray &name) override;
    void GetTopClassOrder(const QByteArray &orgCode, QByteArray &order) override;
    void LoadOrganizationList(const QStringList &section) override;
    void LogoutPortalToActiveX() override;
    void Mui_OpenClick(QObject *sender) override;
    void HandlePushSendPacket(TSendPacketThread *thread, std::shared_ptr<TSendPacket> record) override;
    void HandleSocketCommand(const TSocketCommand &command) override;
    void HandleSocketInfo(const TSocketInfo &info) override;
    void HandleSocketResult(int code, const QString &text) override;
    void HandleThreadRecvBotPacket(std::shared_ptr<TBotPacketRecv> packet) override;
    void HandleThreadRecvDatPacket(std::shared_ptr<TDatPacketData> data) override;
    void HandleThreadRecvMsgPacket(const TRecvMsgPacket &packet) override;
    // The chat lines handed over that the event loop did not reach before the end.
    void StoreChatLinesLeftAtTheEnd();
    void PostShowMessageAndTerminate(const QString &caption, const QString &text) override;
    TDialogOpened OpenDialogWindow(const TArrBuddyInfo &buddies) override;
    TDialogOpened OpenMiniDialogWindow(const TArrBuddyInfo &buddies) override;
    QWidget *OpenSendMsgWindow(const TArrBuddyInfo &buddies, bool forceNew) override;
    void SetLastSendMsgForm(QWidget *composer) override;
    void BuildGroupSubMenu(QMenu *item, const QByteArray &excludeIds, std::function<void(const TGroupInfo &)> onClick,
                           bool noDistributed, bool noDisable, bool disableThirdLevel) override;
    void ShowNotifyPopup(bool autoClose, bool playSound, int kind, const QString &message, std::shared_ptr<void> data,
                         bool force) override;
    void ShowOptionForm(QWidget *owner) override;
    void ShowLinkList() override;
    void SetLoginStatusText(const QString &text, const QColor &colour, int flag) override;
    void SetTrayIcon(int imageIndex, int state, const QString &tip) override;
    void StartReLogin() override;
    void ReceiveACI(const QByteArray &code, const QByteArray &ignored, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                    const QByteArray &data7, const QByteArray &data8) override;
    void ReceiveAUC(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                    const QByteArray &data) override;
    void ReceiveAWY(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                    const QByteArray &data) override;
    void ReceivePFC(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                    const QByteArray &data) override;
    void ReceiveSHK(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey) override;
    void ReceiveINK(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                    const QByteArray &data) override;
    void ReceiveBAD(const QByteArray &code, const TBuddyInfo &buddy) override;
    void ReceiveBBL(const QByteArray &code, const QByteArray &id, const QByteArray &flag) override;
    void ReceiveBCP(const QByteArray &id, const QByteArray &fromGroup, const QByteArray &toGroup,
                    const QByteArray &fourth) override;
    void ReceiveBDE(const QByteArray &id, const QByteArray &groupId, const QByteArray &flag) override;
    void ReceiveBIF(const QByteArray &tag1, const QByteArray &tag2, const TViewBuddyInfo &info) override;
    void ReceiveBIN(const QByteArray &mark1, const QByteArray &mark2, const TViewBuddyInfo &info) override;
    void ReceiveBMV(const QByteArray &id, const QByteArray &fromGroup, const QByteArray &toGroup,
                    const QByteArray &fourth) override;
    void ReceiveBNK(const QByteArray &id, const QByteArray &nick) override;
    void ReceiveBSM(const QByteArray &state, const QByteArray &value3, const QByteArray &otherId,
                    const QByteArray &otherName, const QByteArray &value6) override;
    void ReceiveBSN(const QByteArray &ids, bool messageFlag, const QByteArray &statuses, const QByteArray &messages,
                    const QByteArray &numbers, bool apply, bool requestMark) override;
    void ReceiveCancelMsg(const TRMCPacketRecv &packet) override;
    void ReceiveCFS(const QByteArray &sessionCode, const QByteArray &userId, const QByteArray &mode) override;
    void ReceiveCGS(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                    const QByteArray &relayAddress, const QByteArray &relayData, const QByteArray &sideFlag) override;
    void ReceiveCSN(const QByteArray &origin, const QByteArray &status, const QByteArray &message) override;
    void ReceiveCSP(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                    const QByteArray &address, const QByteArray &port, const QByteArray &sideFlag) override;
    void ReceiveERF(const QByteArray &sessionCode, const QByteArray &value1, const QByteArray &value2,
                    const QByteArray &value3) override;
    void ReceiveERS(const QByteArray &code, const QByteArray &sessionCode, const TBuddyInfo &buddy) override;
    void ReceiveEXS(const QByteArray &sessionCode, const QByteArray &userId) override;
    void ReceiveGAD(const QByteArray &kind, const QByteArray &groupId, const QByteArray &name, const QByteArray &nameEn,
                    const QByteArray &parentId, const QByteArray &sortOrder, const QByteArray &level,
                    const QByteArray &depth, const QByteArray &pathCodes, const QByteArray &value) override;
    void ReceiveGDE(const QByteArray &kind, const QByteArray &groupId) override;
    void ReceiveGRN(const QByteArray &kind, const QByteArray &groupId, const QByteArray &name) override;
    void ReceiveIPI(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                    const QByteArray &addresses, const QByteArray &furtherAddress, const QByteArray &port,
                    const QByteArray &sideFlag) override;
    void ReceiveLAM(const QByteArray &sourceCode, const QByteArray &key, const QByteArray &subKind,
                    const QByteArray &category, const QByteArray &title, const QByteArray &senderId,
                    const QByteArray &senderName, const QByteArray &dateStamp, const QByteArray &link) override;
    void ReceiveLAU(const QByteArray &code, const QByteArray &senderId, const QByteArray &senderName,
                    const QByteArray &senderStatus, const QByteArray &senderMessage, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                    const QByteArray &extra, const QByteArray &plugInText) override;
    void ReceiveLBB(const QByteArray &item5, const QByteArray &item6, const QByteArray &item7, const QByteArray &text,
                    const QByteArray &item9, const QByteArray &link) override;
    void ReceiveLBM(const QByteArray &item5, const QByteArray &item6, const QByteArray &item7, const QByteArray &text,
                    const QByteArray &item9, const QByteArray &link) override;
    void ReceiveLBS(const QByteArray &item5, const QByteArray &item6, const QByteArray &item7, const QByteArray &text,
                    const QByteArray &item9, const QByteArray &link) override;
    void ReceiveLGA(quint8 linkType, const QByteArray &groupId, const QByteArray &groupName,
                    const QByteArray &third) override;
    void ReceiveLGD(quint8 linkType, const QByteArray &groupId, const QByteArray &ignored) override;
    void ReceiveLGR(quint8 linkType, const QByteArray &groupId, const QByteArray &groupName,
                    const QByteArray &third) override;
    void ReceiveLOK() override;
    void ReceiveLON(const QByteArray &key, const QByteArray &systemCode, const QByteArray &sourceName,
                    const QByteArray &title, const QByteArray &dateStamp, const QByteArray &link) override;
    void ReceiveLUA(quint8 linkType, const QByteArray &urlId, const QByteArray &name, const QByteArray &path,
                    const QByteArray &groupId, const QByteArray &seventh) override;
    void ReceiveLUD(quint8 linkType, const QByteArray &urlId, const QByteArray &groupId,
                    const QByteArray &ignored) override;
    void ReceiveLUR(quint8 linkType, const QByteArray &urlId, const QByteArray &name, const QByteArray &path,
                    const QByteArray &groupId, const QByteArray &newGroupId, const QByteArray &ignored) override;
    void ReceiveMAL(const QByteArray &code, const QByteArray &keys) override;
    void ReceiveMCC(const QByteArray &code, const QByteArray &keys) override;
    void ReceiveMCF(const QByteArray &state, const QByteArray &readerId, const QByteArray &senderId,
                    const QByteArray &sessionCode, const QByteArray &furtherKey, const QByteArray &confirmDate,
                    const QByteArray &answerWanted) override;
    void ReceiveMCL(int a, int b, const QByteArray &readerId, const QByteArray &senderId, const QByteArray &sessionCode,
                    const QByteArray &furtherKey, const QByteArray &confirmDate, const QByteArray &flag,
                    int c) override;
    void ReceiveMCN(const QByteArray &key) override;
    void ReceiveMEM(int n1, int n2, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &senderUid, const QByteArray &senderName, const QByteArray &senderStatus,
                    const QByteArray &senderMessage, const QByteArray &ignored, const QByteArray &plugInId,
                    const QByteArray &text) override;
    void ReceiveMKF(const QByteArray &windowKey, const QByteArray &sessionCode) override;
    void ReceiveMKR(const QByteArray &windowKey, const QByteArray &sessionCode) override;
    void ReceiveMKS(const QByteArray &windowKey, const QByteArray &text, const QByteArray &sessionCode) override;
    void ReceiveMSA(const QByteArray &kind, const QByteArray &text, const QByteArray &sessionCode) override;
    void ReceiveMSI(const QByteArray &code, const QByteArray &senderId, const QByteArray &recipientIds,
                    const QByteArray &kind, const QByteArray &serviceId, const QByteArray &sessionKey,
                    const QByteArray &msInfo) override;
    void ReceiveNTF(const QByteArray &code, const QByteArray &text) override;
    void ReceivePIC(const QByteArray &text, const QByteArray &userId, const QByteArray &kind,
                    const QByteArray &pictureInfo, const QByteArray &flag) override;
    void ReceiveRBB(int a, int b, int c, const QByteArray &code, const TBuddyInfo &user) override;
    void ReceiveRBD(int a, int b, int c, const QByteArray &code, const TBuddyInfo &user) override;
    void ReceiveRGS(quint8 type, const QByteArray &code, const QByteArray &sessionKey,
                    const QByteArray &address) override;
    void ReceiveRLF(const QByteArray &code, const QByteArray &sessionCode, const TFileTransferInfo &row,
                    qint64 nextIndex, int rowCount, int rowIndex) override;
    void ReceiveRMF(const QByteArray &sessionCode, const QByteArray &memo) override;
    void ReceiveRMS(quint8 type, const QByteArray &code, const QByteArray &key, const QByteArray &address) override;
    void ReceiveSBN(int index, int count, const TSearchBuddyInfo &result, const QByteArray &requestKey,
                    const QByteArray &tag, const QByteArray &code, int flag) override;
    void ReceiveSBY(int a, int b, int c, const QByteArray &code, const QByteArray &target, const QByteArray &key,
                    const TSearchBuddyInfo &found) override;
    void ReceiveSFS(const QByteArray &sessionCode, const QByteArray &userId, const QByteArray &mode) override;
    void ReceiveSLF(const QByteArray &sessionCode, qint64 nextIndex) override;
    void ReceiveSMB(const QByteArray &sessionCode, const TBuddyInfo &buddy) override;
    void ReceiveSMF(const QByteArray &sessionCode) override;
    void ReceiveSSS(const QByteArray &code, const QByteArray &orgCode, const QByteArray &ignored) override;
    void ReceiveTXI(bool loginPhase, const QByteArray &codes, bool replace, const QByteArray &fileKeys,
                    const QByteArray &orders, const QByteArray &names) override;
    void ReceiveTYP(const QByteArray &userId, const QByteArray &sessionCode) override;
    void ReceiveUCR(const QByteArray &code, const QByteArray &settings) override;
    int SendBAD(const QByteArray &buddyId, const QByteArray &groupId, const QByteArray &third, int flag) override;
    void SendBBL(const QByteArray &id, const QByteArray &flag) override;
    void SendBDE(const QByteArray &id, const QByteArray &groupId, const QByteArray &flag, bool confirm) override;
    void SendBMV(const QByteArray &id, const QByteArray &fromGroup, const QByteArray &toGroup,
                 const QByteArray &fourth) override;
    void SendBCP(const QByteArray &id, const QByteArray &fromGroup, const QByteArray &toGroup,
                 const QByteArray &fourth) override;
    void SendBNK(const QByteArray &id, const QByteArray &nick) override;
    void SendBSM(const QByteArray &state, const QByteArray &id) override;
    void SendBSN(const QByteArray &ids, const QByteArray &kind, const QByteArray &flag) override;
    void SendCSN(bool fromUser, const QByteArray &status, const QByteArray &message) override;
    void SendGAD(const QByteArray &kind, const QByteArray &name, const QByteArray &parentId,
                 const TArrBuddyInfo &buddies, const QByteArray &state) override;
    void SendGDE(const QByteArray &kind, const QByteArray &groupId) override;
    void SendGFO(const QByteArray &t1, const QByteArray &t2, const QByteArray &t3) override;
    void SendGRN(const QByteArray &kind, const QByteArray &groupId, const QByteArray &name) override;
    void SendLBM() override;
    void SendLON() override;
    void SendLAM() override;
    void SendLBB() override;
    void SendLBS() override;
    void SendLGL(int page, quint8 linkType) override;
    void SendLOK() override;
    void SendLUL(int page, const QByteArray &groupId, quint8 linkType) override;
    void SendMBL(int page, const QByteArray &selector) override;
    void SendMCL(int page) override;
    void SendMGL(int page) override;
    void SendLGA(quint8 linkType, const QByteArray &name, const QByteArray &kind) override;
    void SendLUA(quint8 linkType, const QByteArray &name, const QByteArray &path, const QByteArray &groupId,
                 const QByteArray &kind) override;
    void SendLUR(quint8 linkType, const QByteArray &entryId, const QByteArray &name, const QByteArray &path,
                 const QByteArray &oldGroupId, const QByteArray &newGroupId, const QByteArray &kind) override;
    QByteArray CurrentLinkGroup() override;
    void SendCPW(const QByteArray &userId, const QByteArray &passwordHash) override;
    void SendUCR(const QByteArray &settings) override;
    void SendPIC(const QByteArray &windowKey, const QByteArray &userId, const QByteArray &kind,
                 const QByteArray &pictureName) override;
    QByteArray CurrentStatusCode() override;
    QString FileServerHost() override;
    void GetTopClasses(QStringList &names, QByteArrayList &codes) override;
    int GetStatusImageIndex(const TBuddyInfo &buddy) override;
    QIcon StatusImage(int imageIndex) override;
    void SetLastActiveWnd(QWidget *window) override;
    bool StartGetTeamClass(QObject *requester, const QByteArray &orgCode, bool ownLists, TTeamFileDone done) override;
    bool CheckTeamClassFile(const QString &fileName, qint64 size) override;
    bool ParseTeamClass(const QString &fileName, const QByteArray &orgCode, bool ownLists,
                        TGroupInfoList &groups) override;
    void OnTeamClassError(const QString &error) override;
    bool StartGetTeamMember(QObject *requester, const QByteArray &orgCode, bool ownLists, TTeamFileDone done) override;
    bool CheckTeamMemberFile(const QString &fileName, qint64 size) override;
    bool ParseTeamMember(const QString &fileName, const QByteArray &orgCode, bool ownLists,
                         TBuddyInfoList &buddies) override;
    void OnTeamMemberError(const QString &error) override;
    void SetTeamMemberTime(const QByteArray &orgCode) override;
    void SendNFS(const QByteArray &key) override;
    void SendNRM(const QByteArray &recipients) override;
    void SendRBD(int page) override;
    void SendRBB(int page) override;
    void SendRDR(const QString &address, const QByteArray &key) override;
    void SendRMS(quint8 type, const QByteArray &key, QString &address) override;
    void SendSBY(const QByteArray &page, const QByteArray &target, const QByteArray &value3, const QByteArray &value4,
                 const QByteArray &value5, const QByteArray &value6) override;
    void SendTXI(bool atLogin, const QByteArray &orgCode) override;
    // Message servers named by the session server.
    void TrustMessageServer(const QString &address) override;
    // --- Session-server commands for buddies, groups, status and searches (MainWindowBuddyCommands.cpp,
    // MainWindowGroupCommands.cpp, MainWindowStatusCommands.cpp) ---
    void SendBIN(quint8 kind, const QByteArray &requestKey, const QByteArray &userId,
                 const QByteArray &origin) override;
    void SendSBN(const QByteArray &page, const QByteArray &target, const QByteArray &value3, const QByteArray &value4,
                 const QByteArray &value5, const QByteArray &value6) override;
    void SetSearch() override;
    bool Searching() const { return FSearching; }
    // The manual buddy-status refresh of the buddy tab; also the periodic one.
    void imgUserStatusRefreshClick();
    QDateTime StatusRefreshTime() const { return FStatusRefreshTime; }
    TRequestBSN *RequestBSN() const { return FRequestBSN; }
    TMainTreeviewRefresh *TreeRefresh() const { return FTreeRefresh; }
    // --- Centre pages and the message-box tab (MainWindowMessageBox.cpp) ---
    // The page PC_Main_Center shows (0 buddies, 1 organisation, 2 message box, 3 links, ...).
    int CenterPageIndex() const;
    TMainCenterPages *CenterPages() const { return FCenterPages; }
    TMessageBoxTab *MsgBoxTab() const { return FMsgBoxTab; }
    TLinksTab *LinksTab() const { return FLinksTab; }
    TEditPaneMenus *EditPaneMenus() const { return FEditPaneMenus; }
    void OnMsgBox_TabMenuClick(TMButtonImage *sender);
    void LayoutTabButtons();
    void ResetTabImages();
    void ShowSchoolGroupTab();
    void SendMCC(const QByteArray &keys);
    void SendLUD(quint8 linkType, const QByteArray &entryId, const QByteArray &groupId, const QByteArray &kind);
    void SendMCN(const QByteArray &key);
    void MarkSendMsgCancelled(const QByteArray &sessionCode);
    void MarkRecvMsgCancelled(const QByteArray &sessionCode);
    void MsgBox_DeleteRecvMsg(const QByteArray &senderId, const QByteArray &uniqueCode, const QByteArray &sessionCode);
    void MsgBox_DeleteSendMsg(const QByteArray &senderId, const QByteArray &uniqueCode, const QByteArray &sessionCode);
    void MsgBox_SetRecvMsgProtect(const QByteArray &senderId, const QByteArray &uniqueCode,
                                  const QByteArray &sessionCode, bool value);
    void MsgBox_SetSendMsgProtect(const QByteArray &senderId, const QByteArray &uniqueCode,
                                  const QByteArray &sessionCode, bool value);
    void MsgBox_SetRecvMsgImportant(const QByteArray &senderId, const QByteArray &uniqueCode,
                                    const QByteArray &sessionCode, bool value);
    void MsgBox_SetSendMsgImportant(const QByteArray &senderId, const QByteArray &uniqueCode,
                                    const QByteArray &sessionCode, bool value);
    void MsgBox_SetDialogProtect(const QByteArray &sessionCode, bool value);
    void MsgBox_SetRecvMsgRead(const QByteArray &senderId, const QByteArray &uniqueCode, const QByteArray &sessionCode);
    void MsgBox_SetNotifyRead(const QString &code, const QString &notifyType);
    void RefreshNotifyList();
    // The address of a file of a person of another organisation; done gets it on the main
    // thread once the TFS servers answered (at once when no request is needed). Never blocks.
    void GetRealServerFileUrl(const QString &url, const QString &userId, std::function<void(QString)> done) override;
    // The port of the TFS servers; tests may move it.
    quint16 FTFSPort = 6957;

    // --- Organisation tab (TeamChart.*, MainWindowTeamChart.cpp) ---
    TTeamChart *TeamChart() const { return FTeamChart; }
    void BuildTeamTree(bool Refresh);
    void GetFocusMyTeam();
    void ClearTreeChecks();
    bool ShowBuddyInTeam(const TArrBuddyInfo &buddies);
    void ShowTeamTabAfterLogin();
    // The user-menu buttons built again from the stored list (after the options changed it).
    void ApplyViewOptions() override;

    // --- Person panels, pictures, quick menu and the skinned frame (UserPanels.h, QuickMenu.h,
    // MainWindowChrome.h; built in MainWindowPanels.cpp) ---
    TUserPanels *UserPanels() const { return FUserPanels; }
    TMainWindowChrome *Chrome() const { return FChrome; }
    void RunQuickMenu(int index);
    void RequestMyPicture();
    void SetMainStayOnTop(bool value);
    void MI_File_MyStatus_PictureClick();

protected:
    bool event(QEvent *e) override; // WndProc and FormActivate
    void closeEvent(QCloseEvent *e) override;

private:
    void FormCreate();
    void BindServices();
    void EndApplication();
    // Runs then once what the message servers sent is read and handed over and what they were
    // given is written, or once deadline has passed.
    void WhenServersRead(QDeadlineTimer deadline, std::function<void()> then);
    void BuildTrayMenu();
    void PrepareControls();
    void TellRegistryRecoveries();
    void SaveFormState();
    void InstallInputHook();
    void RemoveInputHook();
    void OnSSConnectFail(TCSocket *socket);
    void OnSSLoginFail(TCSocket *socket);
    void Tm_AutoLoginTimer();
    void CreateLoginRoad();
    void HandleSocketMessage(quint32 msg, qintptr wParam, const QVariant &payload);
    void ShowLoginForm(bool show);
    void BuildSignedInPage();
    void ClearSignedInPage();
    void CreateTeamChart();
    void CreatePanels();
    void DeferUntilLoginFormShows();
    void PaintLoginFormNow();
    TDeferredStart *FDeferredStart = nullptr;
    bool FLoginFormPainted = false;
    void CreateChrome();
    void AddProfileItems();
    TUserPanels *FUserPanels = nullptr;
    TMainSchoolGroup *FSchoolGroup = nullptr;
    bool FTreeDragRunning = false;
    TQuickMenu *FQuickMenu = nullptr;
    TMainWindowChrome *FChrome = nullptr;
    void ClearTeamChart();
    TBuddyTreeModel *TeamModel() const;
    QByteArray TeamCurCode() const;
    TTeamChart *FTeamChart = nullptr;

    // Command texts.
    void ResetCommandState();
    bool LoggedInAs(const QString &id) const;
    // Whether id names the person this messenger signs in (its login id or messenger id).
    bool SameUser(const QString &id) const;
    void PostCommand(quint32 msg, const QString &text);
    void CommandLogin(const QString &id, const QString &kind);
    // A web or link login of the id alone, from the command line or a later start's hand-over.
    void IdOnlyLogin(const QString &id, const QString &kind, bool showLoginForm);
    void HandleCommandMessage(quint32 msg, const QString &text);
    void CmdSendMsg(const QStringList &lines);
    void CmdSendToList(quint32 msg, const QStringList &lines);
    void CmdRequestStatusBuddy(const QStringList &lines);
    void CmdLogout(const QString &value);
    bool CommandRecipients(const QStringList &lines, int extraLine, TArrBuddyInfo &buddies) const;
    // open answers whether a window was opened.
    void OpenForUserId(const QByteArray &userId, const QByteArray &userName, bool askState,
                       const std::function<bool(const TArrBuddyInfo &)> &open);
    void CreateSessionCommands();
    void SendSessionLine(const QByteArray &line);
    // A service packet of the service carrying one request line.
    void SendServiceLine(const QByteArray &service, const QByteArray &userId, const QByteArray &line);
    // The tree refresh of the answers: a deferred repaint while the buddy or organisation tab shows.
    void RefreshShownTree();
    void RequestTreeRefresh();
    // The tree shows ONLINE or OFFLINE, so presence changes move nodes.
    bool BuddiesArrangedByPresence() const;
    bool HasOpenWork();
    void CloseOpenWork();
    void FollowBuddyPresence(const TBuddyInfo &buddy, int change, bool requestAnswer);
    void BroadcastBuddyStatus(const TBuddyStatus &status);
    void DeleteBuddyRecord(const QByteArray &id, const QByteArray &groupId, const QByteArray &reason);
    void CopyBuddyToGroup(const QByteArray &id, const QByteArray &oldGroup, const QByteArray &newGroup, bool move);
    void ShowBuddyInfo(const QByteArray &echo1, const QByteArray &echo2, const TViewBuddyInfo &info);
    void RouteSearchResult(const QByteArray &origin, int index, int count, const TSearchBuddyInfo &result,
                           const QByteArray &requestKey, const QByteArray &code, int paging);
    friend class TMainMessageBoxHost;
    friend class TMainRecvMsgHost;
    void BuildCenterPages();
    void BuildLinksTab();
    TMainCenterPages *FCenterPages = nullptr;
    TMessageBoxTab *FMsgBoxTab = nullptr;
    TEditPaneMenus *FEditPaneMenus = nullptr;
    std::unique_ptr<TMainMessageBoxHost> FMsgBoxHost;
    friend class TMainLinksHost;
    std::unique_ptr<TMainLinksHost> FLinksHost;
    TLinksTab *FLinksTab = nullptr;
    std::unique_ptr<TStatusChange> FStatusChange;
    TRequestBSN *FRequestBSN = nullptr;
    TMainTreeviewRefresh *FTreeRefresh = nullptr;
    QDateTime FStatusRefreshTime;
    bool FSearching = false;

    TMainWindowEnvironment FEnv;
    std::unique_ptr<TrayIcon> FTray;
    std::unique_ptr<IdleSource> FIdle;
    // The e-mail and groupware notice pop-ups (MainWindowNoticePopups.cpp).
    void CreateNoticePopups();

public:
    TNoticePopups *NoticePopups() const { return FNoticePopups.get(); }

private:
    std::unique_ptr<NoticePopupServices> FNoticeServices;
    std::unique_ptr<TNoticePopups> FNoticePopups;
    ConversationServices *FConversations = nullptr;
    ContactsServices *FContacts = nullptr;
    TransferServices *FTransfer = nullptr;
    std::unique_ptr<TIniMessengerInfo> FIniMessengerInfo;
    std::unique_ptr<HistoryServices> FDmHistory;
    std::unique_ptr<TDmFileEncrypt> FDmFileEncrypt;
    TCSocket *FSocket_DS = nullptr;
    TCSocket *FSocket_SS = nullptr;
    platform::ProgramWindow *FCommandWindow = nullptr;
    QMenu *FTrayMenu = nullptr;
    QPointer<TFrm_Login> FLoginForm;
    QTimer *FTm_LoginLimit = nullptr;
    QTimer *FTm_AutoLogin = nullptr;
    QTimer *FTm_Loging = nullptr;
    QTimer *FTm_LoginSuccess = nullptr;
    QTimer *FTm_LogonAfter = nullptr;
    QTimer *FTm_ConnectSS = nullptr;
    // The periodic buddy-state refresh of the service INI; its tag says whether it is in use.
    QTimer *FTm_Refresh_Game = nullptr;
    // Started when plug-in 100 closes; plug-in 101's clean-up is the remote-control programs'.
    QTimer *FTm_TormavixFree = nullptr;
    TRemoteControlPrograms *FRemoteControl = nullptr;
    TMemberListCommands *FMemberLists = nullptr;
    TPlugInLists *FPlugInLists = nullptr;
    TPortalAgent *FPortalAgent = nullptr;
    void BuildPlugInLists();
    friend class TMemberListCommands;
    int FRefreshGameTag = 0;
    TReLoginCountdown *FReLogin = nullptr;
    TBackgroundBrowser FBackgroundBrowser;
    TMSList *FMSList = nullptr;
    // The signed-in page: the person's own line and the buddy tree.
    QLabel *FLbl_MyName = nullptr;
    TBuddyTreeView *FTV_Buddy = nullptr;
    TBuddyTreeModel *FBuddyModel = nullptr;
    std::unique_ptr<IniDownloader> FIniDownloader;
    std::unique_ptr<TServiceIniDownload> FServiceIni;
    std::unique_ptr<TLoginConnect> FLoginConnect;
    int FLogonAfterTag = 0;
    bool FLoggedOut = true;
    // The automatic sign-in again after a lost connection is under way: the history and the lock
    // stay.
    bool FSigningInAgain = false;
    // The last logout was a lost connection, not a sign-out: until the next one the session's
    // chat, note and file windows stay open with what they hold.
    bool FConnectionLost = false;
    // From a lost connection until the sign-in again completes or a logout ends it: the person's
    // notes program counts the messenger as still signed in as him.
    bool FSignInAgainUnderWay = false;
    // Ends what the lost session held, keeping the presence, the lock and the history for the
    // next try; the login form's waiting panel shows the countdown.
    void LogoutForSignInAgain();
    // The chats, notes and file windows of a message server lost while the session goes on.
    void CloseWindowsOfMS(const QString &address, quint16 port);
    // The plug-ins were told of a lock and not yet of its end.
    bool FPlugInsToldLocked = false;
    bool FNetworkOnline = false;
    QByteArray FLoginStatusCode;
    QString FLoginStatusMessage;

    // Own presence, tray, lock and idle.
    void CreateTrayState();
    void CreatePresence();
    void BuildMainMenu();
    void BuildTopPanel();
    QMenu *AddStatusMenu(QMenu *parent, const QString &name);
    void MI_File_MyStatus_OFFClick(const QByteArray &status);
    void ShowMyLabels(const QString &name, const QString &statusText);
    void Pmu_TrayIconPopup();
    void ApplyLockToWindows(bool locked);
    void LoginFormOnLock(bool locked);
    bool TryUnlock(const QString &typedPassword);
    // The form of the password that an unlock compares with; empty when the messenger cannot
    // be locked (no password login, or no unlock window in this build).
    QString UnlockHash() const;
    void EnableItem(const char *name, bool enabled);
    TTrayState *FTrayState = nullptr;
    std::unique_ptr<TMyPresence> FMyPresence;
    TAutoAway *FAutoAway = nullptr;
    std::unique_ptr<TNotifyPopupServices> FPopupServices;
    QTimer *FTm_Lock = nullptr;
    std::function<quint32()> FTicks;
    QDateTime FServerTime;
    quint32 FServerTick = 0;
    int FMCLCount = 0;
    // MI_File_MyStatus, Mui_MyStatus (tray), Pmu_MyStatus, Mui_DefaultMenu_MyStatus.
    QList<QMenu *> FStatusMenus;
    QMenu *FPmu_MyStatus = nullptr;
    QMenu *FMui_MyStatus = nullptr;
    QWidget *FPnl_Top = nullptr;
    QWidget *FPnl_Main_Center = nullptr;
    QLabel *FLbl_MyName_Sub = nullptr;
    QLabel *FLbl_MyStatus = nullptr;
    QLabel *FLbl_MyStatus_Sub = nullptr;
    QLabel *FLbl_MyCustomStatus = nullptr;
    QLabel *FImg_Logo = nullptr;
    QLineEdit *FEdt_SearchKeyword = nullptr;

    QStringList FOrgList;
    struct TSystemInfo
    {
        QString Text;
        QString LocalIPs; // one per line
    };
    std::shared_future<TSystemInfo> FSystemInfo;
    const TSystemInfo &SystemInfo() const;
    QPointer<QWidget> FLastActiveWnd;
    // The record of a person by id: a copy of the buddy or organisation-member record, else one
    // made for someone outside the user's lists (accepted, status unknown). True when known.
    bool PersonRecord(const QByteArray &userId, const QByteArray &userName, TBuddyInfo &record);
    void ShowMailNotice(const TBotPacket &packet);
    void ShowWebNotice(const TBotPacket &packet);
    bool SendToPlugIn(int plugInId, const TPlugInMessage &message, const char *operation);
    TBuddyInfo SenderRecord(const QByteArray &senderId, const QByteArray &senderName, const QByteArray &senderStatus,
                            const QByteArray &senderMessage);
    void ReceiveOwnLAU(const QByteArray &code, const QByteArray &senderId, const QByteArray &senderName,
                       const QByteArray &senderStatus, const QByteArray &senderMessage, const QByteArray &targets,
                       const QByteArray &kind, const QByteArray &session, const QByteArray &textA,
                       const QByteArray &textB);
    // Relayed commands: the target list names this user as a whole entry.
    bool ForThisUser(const QByteArray &targets) const;
    QWidget *ChatOfSession(const QByteArray &targets, const QByteArray &kind, const QByteArray &serviceId,
                           const QByteArray &session);
    QWidget *FileWindowOfSession(bool sendSide, const QByteArray &session);
    // A file window's command is taken only from that window's peer; another sender's is dropped
    // (and logged) without an answer.
    bool FromFilePeer(QWidget *window, const QByteArray &senderId, const char *word);
    void SendRelayed(const QByteArray &to, const QByteArray &line);
    QByteArray OwnIdField() const;
    static QByteArray SideMark(bool isSenderSide);
    void SendChatText(const char *word, const QByteArray &code, const QByteArray &to, const QByteArray &kind,
                      const QByteArray &service, const QByteArray &session, const QByteArray &text);
    void SendConnectStep(const char *word, const QByteArray &code, const QByteArray &to, const QByteArray &kind,
                         const QByteArray &service, const QByteArray &session, const QByteArray &address,
                         const QByteArray &port, bool isSenderSide);
    void CreateOpeners();
    std::unique_ptr<TServiceOpeners> FOpeners;
    std::unique_ptr<TBuddyCommands> FBuddyCommands;
    TBuddyPopups *FBuddyPopups = nullptr;
    TBuddyTreeDrag *FBuddyDrag = nullptr;
    TBuddyMenus *FBuddyMenus = nullptr;
    std::unique_ptr<TFileIconList> FFileIcons;
    TLocalListeners *FLocalListeners = nullptr;
    QByteArrayList FTeamCodes, FTeamNames, FTeamOrders;
    void ReceivePlugInLAU(const QByteArray &code, const QByteArray &senderId, const QByteArray &senderName,
                          const QByteArray &senderStatus, const QByteArray &senderMessage, const QByteArray &kind,
                          const QByteArray &serviceId, const QByteArray &sessionKey, const QByteArray &textA,
                          const QByteArray &textB);
    QDateTime FStartTime;
    bool FFormCreated = false;
    bool FOpenForm = true;
    bool FApplicationEnding = false;
    bool FShutDownDone = false;
    bool FShuttingDown = false;
    bool FTakingLeftLines = false;
    bool FLogoutReading = false; // a sign-out waits for what the servers sent

    // Command-line state, reset by every parse.
    TCmdMark FCmdMark = TCmdMark::None;
    bool FCmdEnd = false;
    bool FCmdRepair = false;
    bool FCmdUpdate = false;
    QString FCmdLoginId, FCmdLoginPassword, FCmdLoginKind;
};
