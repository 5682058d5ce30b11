#pragma once
// The viewer's side of a desktop session: the portal module that asks a host for its desktop,
// receives its screen, pointer, clipboard and parameters, and sends mouse, keys, special keys,
// clipboard and parameter changes to it. A desktop window talks to it through its UI link, one per
// viewed host; the module reaches windows only through its table of links.

#include "remote/Lib/PortalModules.h"

#include <QByteArray>
#include <QHash>
#include <Qt>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class TRmtPDesktopControl;

// The parameters a host last reported; fields it left out read 0, False or empty.
struct TRmtPDesktopHostParams
{
    std::uint8_t ColorLimit = 0;
    std::uint8_t ColorLowLimit = 0;
    std::int32_t ColorReducePercent = 0;
    std::uint8_t FrameRate = 0;
    QString EncoderClassName;
    bool UseMouseDriver = false;
    std::uint8_t ScreenBlocks = 0;
    std::uint8_t RefineBlocks = 0;
    std::int32_t RefineDelay = 0;
    std::uint8_t SizeLimit = 0;
    bool AllMonitors = false;
    bool LayeredWindows = false;
    std::int32_t Win32MajorVersion = 0;
};

// One desktop window's link to the module, for one host user.
class TRmtAbsPDesktopControlUI : public TRmtPortalComponent
{
public:
    TRmtAbsPDesktopControlUI() = default;
    TRmtAbsPDesktopControlUI(const TRmtAbsPDesktopControlUI &) = delete;
    TRmtAbsPDesktopControlUI &operator=(const TRmtAbsPDesktopControlUI &) = delete;
    // Unlinks from the module.
    ~TRmtAbsPDesktopControlUI() override;

    TRmtPDesktopControl *Module() const { return FModule; }
    // Raises when linking without a user name.
    void SetModule(TRmtPDesktopControl *module);
    QString UserName() const { return FUserName; }
    // Raises when clearing the name while linked; a new name relinks under it.
    void SetUserName(const QString &name);
    bool MapKeys = false;
    // What this link's host last reported (all 0 while unlinked).
    TRmtPDesktopHostParams HostParams() const;

    // --- notifications from the module ---
    virtual void Call_LogOut(QObject *sender) = 0;
    virtual void Call_Error(QObject *sender) = 0;
    virtual void Call_Open(QObject *sender) = 0;
    virtual void Call_Close(QObject *sender) = 0;
    virtual void Call_Data(QObject *sender, const QByteArray &screenData, const QByteArray &cursorData) = 0;
    virtual void Call_Command(int cmd) = 0;
    virtual void Call_Show() {}

    // --- commands: each does nothing without a user name and a module ---
    virtual void Open(QObject *sender);
    virtual void Close(QObject *sender);
    // True when the window may close now; false while the module still uses the link, which then
    // gets Call_LogOut once the module lets go of it.
    virtual bool UnlinkAndClose();
    virtual void Send_MouseDown(int x, int y, Qt::KeyboardModifiers shift, Qt::MouseButton button, QObject *sender);
    virtual void Send_MouseUp(int x, int y, Qt::KeyboardModifiers shift, Qt::MouseButton button, QObject *sender);
    virtual void Send_MouseMove(int x, int y, Qt::KeyboardModifiers shift, QObject *sender);
    virtual void Send_MouseWheel(int wheel, Qt::KeyboardModifiers shift, QObject *sender);
    // text: what the key event typed (the character sent when MapKeys is on).
    virtual void Send_KeyDown(std::uint16_t key, Qt::KeyboardModifiers shift, std::int32_t keyData, QObject *sender,
                              const QString &text = QString());
    virtual void Send_KeyUp(std::uint16_t key, Qt::KeyboardModifiers shift, std::int32_t keyData, QObject *sender,
                            const QString &text = QString());
    virtual void Send_KeyRaw(std::uint8_t makeCode, std::uint8_t flags, std::uint8_t reserved, std::uint8_t vkey,
                             std::uint32_t message, std::uint32_t extraInformation, QObject *sender);
    virtual void Send_Clipboard(QObject *sender);
    virtual void Get_Clipboard(QObject *sender);

private:
    friend class TRmtPDesktopControl;
    // The module to call, none without a user name.
    TRmtPDesktopControl *Linked() const { return FUserName.isEmpty() ? nullptr : FModule; }

    TRmtPDesktopControl *FModule = nullptr;
    QString FUserName;
    bool FUnlinkPending = false;
    int FLockCount = 0; // counted under the module's UI lock
};

using TRmtPDesktopEvent = std::function<void(TRmtPDesktopControl *sender, const QString &user)>;
using TRmtPDesktopDataEvent = std::function<void(TRmtPDesktopControl *sender, const QString &user,
                                                 const QByteArray &screenData, const QByteArray &cursorData)>;

// The viewer's clipboard as clipboard data sets (code-format text).
struct TRmtPDesktopClipboard
{
    std::function<QByteArray()> Read;
    std::function<void(const QByteArray &)> Write;
    // The desktop's clipboard: read on the main thread; writes from another thread are queued to it.
    static TRmtPDesktopClipboard System();
};

class TRmtPDesktopControl : public TRmtPModule
{
public:
    TRmtPDesktopControl();
    // Unlinks every UI link.
    ~TRmtPDesktopControl() override;

    TRmtPDesktopClipboard Clipboard = TRmtPDesktopClipboard::System();

    TRmtPDesktopEvent OnNewUI, On_DesktopOpen, On_DesktopClose;
    TRmtPDesktopDataEvent On_DesktopData;

    // --- viewing ---
    void Open(const QString &userName, QObject *sender = nullptr);
    void Close(const QString &userName, QObject *sender = nullptr);
    // Whether the host's screen is shown now.
    bool IsDesktopActive(const QString &userName) const;
    // What that host last reported.
    TRmtPDesktopHostParams HostParams(const QString &userName) const;

    // --- input ---
    void Send_MouseDown(const QString &userName, int x, int y, Qt::KeyboardModifiers shift, Qt::MouseButton button,
                        QObject *sender = nullptr);
    void Send_MouseUp(const QString &userName, int x, int y, Qt::KeyboardModifiers shift, Qt::MouseButton button,
                      QObject *sender = nullptr);
    void Send_MouseMove(const QString &userName, int x, int y, Qt::KeyboardModifiers shift, QObject *sender = nullptr);
    void Send_MouseWheel(const QString &userName, int wheel, Qt::KeyboardModifiers shift, QObject *sender = nullptr);
    void Send_KeyDown(const QString &userName, bool mapKeys, std::uint16_t key, Qt::KeyboardModifiers shift,
                      std::int32_t keyData, QObject *sender = nullptr, const QString &text = QString());
    void Send_KeyUp(const QString &userName, bool mapKeys, std::uint16_t key, Qt::KeyboardModifiers shift,
                    std::int32_t keyData, QObject *sender = nullptr, const QString &text = QString());
    void Send_KeyRaw(const QString &userName, std::uint8_t makeCode, std::uint8_t flags, std::uint8_t reserved,
                     std::uint8_t vkey, std::uint32_t message, std::uint32_t extraInformation,
                     QObject *sender = nullptr);

    // --- commands ---
    void Send_SpecialKey(const QString &userName, const QByteArray &name, QObject *sender = nullptr);
    void Send_CtrlAltDel(const QString &userName, QObject *sender = nullptr);
    void Send_Copy(const QString &userName, QObject *sender = nullptr);
    void Send_AltTab(const QString &userName, QObject *sender = nullptr);
    void Send_ShiftAltTab(const QString &userName, QObject *sender = nullptr);
    void Send_CtrlAltTab(const QString &userName, QObject *sender = nullptr);
    void Send_ShiftCtrlAltTab(const QString &userName, QObject *sender = nullptr);
    void Send_HideDesktop(const QString &userName, QObject *sender = nullptr);
    void Send_ShowDesktop(const QString &userName, QObject *sender = nullptr);
    void Send_ToggleAero(const QString &userName, QObject *sender = nullptr);
    void Send_Dialog(const QString &userName, QObject *sender, const QString &text);
    void Send_BlankScreen(const QString &userName, QObject *sender = nullptr);
    void Send_ChangeHangul(const QString &userName, QObject *sender = nullptr);
    void Send_RefreshDesktop(const QString &userName, QObject *sender = nullptr);
    void Send_LockInputs(const QString &userName, QObject *sender, bool locked);

    // --- clipboard ---
    // Sends the viewer's clipboard unless the host has it already.
    void Send_Clipboard(const QString &userName, QObject *sender = nullptr);
    // Asks the host for its clipboard; its one answer replaces the viewer's.
    void Get_Clipboard(const QString &userName, QObject *sender = nullptr);

    // --- parameter changes, sent together as one "chgdesk" ---
    void ChgDesktop_Begin();
    void ChgDesktop_ColorLimit(std::uint8_t value, const QString &userName, QObject *sender = nullptr);
    // The encoder goes as a byte string, the only type a host applies.
    void ChgDesktop_EncoderClassName(const QString &name, const QString &userName, QObject *sender = nullptr);
    // Sends the batch when the outermost pair ends; raises without a user while a client is attached.
    void ChgDesktop_End(const QString &userName, QObject *sender = nullptr);

    void NotifyUI_Command(int cmd, QObject *sender = nullptr);

    // --- the UI table ---
    void LinkUI(TRmtAbsPDesktopControlUI *ui);
    void UnlinkUI(TRmtAbsPDesktopControlUI *ui);
    // The user's link, held until ReleaseUI; none when no link is there.
    TRmtAbsPDesktopControlUI *HoldUI(const QString &userName);
    void ReleaseUI(TRmtAbsPDesktopControlUI *ui);

    // --- what the client calls ---
    void ClearActiveUsers() override;
    void HandleLogOut(QObject *sender) override;
    void HandleError(QObject *sender, TRmtValue *data) override;
    void HandleFatalError(QObject *sender, TRmtValue *data) override;
    void HandleJoinedUsersGroup(QObject *sender, const QString &group, const QString &user) override;
    void HandleLeftUsersGroup(QObject *sender, const QString &group, const QString &user) override;
    // The host's logout, or a new login under its name, ends its desktop as its leaving does.
    void HandleUserLoggedIn(QObject *sender, const QString &user) override;
    void HandleUserLoggedOut(QObject *sender, const QString &user) override;
    void HandleDataReceived(QObject *sender, const QString &user, TRmtFunctionInfo *data) override;

private:
    friend class TRmtAbsPDesktopControlUI;
    struct UIEntry
    {
        QString Name;
        TRmtAbsPDesktopControlUI *UI = nullptr; // none while unlinked
    };
    // State per host user, under FDataLock.
    struct HostState
    {
        bool Requested = false; // "desk" sent by Open and not closed since
        bool Active = false;    // the host admitted the viewer; its screen and clipboard count
        int ClipboardAsked = 0; // "gcbrd" sent and not answered yet
        bool HasClipboard = false;
        QByteArray LastClipboard; // exchanged last, in either direction
        QByteArray Login;         // the gateway's login record of the host when its desktop opened
    };
    static QString Key(const QString &user) { return user.toLower(); }

    void Send(QObject *sender, const QString &userName, std::unique_ptr<TRmtFunctionInfo> call);
    void SendButton(const QString &userName, const QString &field, int x, int y, Qt::MouseButton button,
                    QObject *sender);
    void SetClipboard(const QString &userName, const QByteArray &data);
    void ChgDesktop_Field(const QString &userName, QObject *sender, const std::function<void(TRmtFunctionInfo &)> &set);
    // Runs call on every linked UI link, in the table's order, each held around its call.
    void ForEachUI(const std::function<void(TRmtAbsPDesktopControlUI *)> &call);
    qsizetype FindEntry(const QString &userName) const;

    bool IsRequested(const QString &user) const;
    // Holds the user's link around call; false when there is none.
    bool WithUI(const QString &user, const std::function<void(TRmtAbsPDesktopControlUI *)> &call);
    void RaiseUserEvent(QObject *sender, const QString &event, const QString &user, const TRmtPDesktopEvent &handler);
    void SetDesktopActive(const QString &user, bool active);
    void DesktopJoined(QObject *sender, const QString &user);
    void DesktopLeft(QObject *sender, const QString &user);
    // The host's login ended: its desktop closes and a request of it is dropped.
    void HostEnded(QObject *sender, const QString &user);
    // The code of the gateway's login record of user; empty without one.
    QByteArray LoginRecordOf(const QString &user) const;
    void Event_DesktopOpen(QObject *sender, const QString &user);
    void Event_DesktopClose(QObject *sender, const QString &user);
    void Event_DesktopData(QObject *sender, const QString &user, const QByteArray &screen, const QByteArray &cursor);
    void ReceiveDesk(QObject *sender, const QString &user, const TRmtFunctionInfo &data);
    void ReceiveClipboard(const QString &user, const TRmtFunctionInfo &data);
    void ReceiveHostParams(const QString &user, const TRmtFunctionInfo &data);

    mutable std::mutex FUILock;
    std::vector<UIEntry> FUITable; // insertion order

    mutable std::mutex FDataLock;
    QHash<QString, HostState> FHosts; // by lower-case user name
    QHash<QString, TRmtPDesktopHostParams> FHostParams;

    // Main thread only: the Windows-key state and the change batch.
    bool FLeftWinHeld = false, FRightWinHeld = false, FLeftWinUsed = false, FRightWinUsed = false;
    int FChgCount = 0;
    std::unique_ptr<TRmtFunctionInfo> FChgCall;
};
