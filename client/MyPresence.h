#pragma once
// The user's own presence as the main window shows it: the tray icon with its tip and
// blinking, the status menus and name labels, the unread-note count and its pop-up, the lock,
// automatic away after idle time, and opening web pages. Each piece talks to the rest of the
// window through small hooks, so tests drive it without a window. Main thread only.

#include <QByteArray>
#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>

class IdleSource;
class QTimer;
class TrayIcon;
class TUserInfo;

// The two columns of the presence table: the status-menu item and the tray picture.
int StatusMenuIndex(const QByteArray &status);
int StatusTrayImage(const QByteArray &status);

class QMenu;
// Fills a status menu: seven radio items in menu order whose data is the presence index, then
// the hidden "오프라인으로 표시" and six hidden mood items (data 9 to 14). picked gets the code of
// a chosen item.
void FillStatusMenu(QMenu &menu, const std::function<void(const QByteArray &status)> &picked);
// Checks the item at that menu position (the status-menu column of the table).
void CheckStatusMenuItem(QMenu &menu, int menuIndex);

// IL_TrayIcon: presence pictures by the table above, 17 the new-note picture, 18 the lock.
class TTrayImages
{
public:
    static constexpr int Count = 19, NewNoteImage = 17, LockedImage = 18;
    static QIcon Image(int index);
};

// The tray icon: picture, tip, the blinking of a login and of unread notes.
class TTrayState : public QObject
{
    Q_OBJECT
public:
    static const QString TipPrefix; // "Tavin군 메신저 - "
    static constexpr int TipMax = 127;
    TTrayState(TUserInfo &user, TrayIcon &tray, QObject *parent = nullptr);

    // While locked the lock picture and "잠금 상태" whatever is asked; unknown pictures are 0.
    void SetTrayIcon(int imageIndex, const QString &stateText);
    int ImageIndex() const { return FImage; }
    // Tm_Loging: 0 and 1 alternate while a login runs.
    void StartLoginBlink();
    void StopLoginBlink();
    // Tm_NewMsg: the status picture and the new-note picture alternate while notes are unread.
    void SetNewMsgBlink(bool on);
    QTimer *Tm_Loging() const { return FTm_Loging; }
    QTimer *Tm_NewMsg() const { return FTm_NewMsg; }
    // The tray picture and tip of the user's status.
    void ShowStatus();
    void Tm_LogingTimer();
    void Tm_NewMsgTimer();

private:
    TUserInfo &FUser;
    TrayIcon &FTray;
    QTimer *FTm_Loging;
    QTimer *FTm_NewMsg;
    int FLogingTag = 0;
    int FNewMsgTag = 0;
    int FImage = -1;
};

// SetMyStatus, the unread count and the lock.
class TMyPresence
{
public:
    struct THooks
    {
        // Checks the item of that position in every status menu.
        std::function<void(int menuIndex)> CheckStatusMenus;
        // Lbl_MyName / Lbl_MyStatus and the custom status line.
        std::function<void(const QString &name, const QString &statusText, const QString &customLine)> ShowLabels;
        std::function<void()> BroadcastMyStatus;
        // The history store's unread-note count (distinct note sessions) and the newest sender.
        std::function<int()> GetUnreadCount;
        std::function<QString()> TopUnreadSender;
        // The unread pop-up (kind 8): open?, show or retext, close.
        std::function<bool()> UnreadPopupOpen;
        std::function<void(const QString &text)> ShowUnreadPopup;
        std::function<void()> CloseUnreadPopup;
        // Locking hides the user's windows and tells the plug-ins; unlocking opens the window.
        std::function<void(bool locked)> ApplyLockToWindows;
        std::function<void(bool locked)> StoreLock;
        // The login form forgets the password while locked and gets it back at an unlock
        // without keep (before StoreLock).
        std::function<void(bool locked)> LoginFormOnLock;
        std::function<void()> OpenMainWindow;
        // Unlocking after a login without a stored password hash: the server checks the typed
        // password and answers through Unlock. Empty: such a session cannot be locked.
        std::function<void(const QString &typedPassword)> AskServerToVerify;
    };
    static const QString CustomStatusPrompt; // "내 대화명 설정하기"
    TMyPresence(TUserInfo &user, TTrayState &tray, THooks hooks);

    void SetMyStatus(const QByteArray &status, const QString &statusMessage);
    // Errors of the count are logged and leave the display as it was.
    void CheckNewMsg(bool showPopup);

    // The lock is offered only when unlocking can verify the person.
    bool CanLock() const;
    // Keep: a logout unlocks without putting the login form's fields back.
    bool SetMessengerLock(bool lock, bool keep);
    // The unlock prompt: true when the typed password unlocked at once. Without a stored hash
    // the server is asked and the answer comes through ServerVerified.
    bool TryUnlock(const QString &typedPassword);
    void ServerVerified(bool accepted);
    // The password the lock took from the user record; empty when unlocked.
    const QString &SavedPassword() const { return FSavedPassword; }
    QString PasswordHash; // SHA-256 hex of the password, from a password login; empty otherwise
    // The hash an unlock can compare with: the digest of the empty password (what an id-only
    // login leaves, or a server may echo) is no hash.
    bool HasPasswordHash() const;
    bool FCmdLineLogin = false;

private:
    TUserInfo &FUser;
    TTrayState &FTray;
    THooks FHooks;
    QString FSavedPassword;
};

// Tm_AutoAway: once a second while logged in; "ONL" turns "AAW" after the configured idle
// minutes (and locks when asked), and only "AAW" returns to "ONL" on new input.
class TAutoAway : public QObject
{
    Q_OBJECT
public:
    TAutoAway(TUserInfo &user, IdleSource &idle, std::function<void(const QByteArray &status)> sendCSN,
              std::function<void()> lock, QObject *parent = nullptr);
    void SetEnabled(bool on);
    QTimer *Timer() const { return FTimer; }
    qint64 IdleSeconds() const;
    void Tm_AutoAwayTimer();

private:
    TUserInfo &FUser;
    IdleSource &FIdle;
    std::function<void(const QByteArray &)> FSendCSN;
    std::function<void()> FLock;
    QTimer *FTimer;
};

// Opens a web page from a menu; only http and https, and never with the password.
bool OpenWebPage(const QString &url, const std::function<bool(const QString &)> &openUrl);
