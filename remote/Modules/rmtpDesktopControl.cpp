// Viewing a host: the request, the host's group changes that open and close the desktop, the
// messages it sends, and the table of UI links the module reaches windows through.
//
// A host counts only after Open asked it and until Close: any other gateway user that adds the
// viewer to its groups is left at once, and its messages are dropped, so no window opens for it
// and no input goes to it.
#include "remote/Modules/rmtpDesktopControl.h"

#include "core/LogThread.h"
#include "remote/Lib/PortalClient.h"
#include "remote/Lib/RmtErrors.h"
#include "remote/Lib/RmtPortalCli.h"
#include "remote/Modules/rmtScrUtils.h"
#include "remote/Modules/rmtpDesktopConst.h"
#include "remote/Modules/rmtpDesktopFields.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

using namespace rmtpDesktop;

namespace {

void LogError(const QString &operation, const std::exception &e)
{
    TLogThread::Log(QStringLiteral("ERROR"),
                    QStringLiteral("TRmtPDesktopControl.%1 > %2").arg(operation, QString::fromUtf8(e.what())));
}

} // namespace

// Connects the module to the real clipboard. Qt allows clipboard access only from the
// application's main thread, so Write moves its work there when it is called from another one.
TRmtPDesktopClipboard TRmtPDesktopClipboard::System()
{
    TRmtPDesktopClipboard clipboard;
    clipboard.Read = [] {
        return rmtScrUtils::ReadClipboardSet();
    };
    clipboard.Write = [](const QByteArray &data) {
        // The data is captured by value because a queued write runs after Write has returned.
        const auto write = [data] {
            // Failures are caught inside the function itself: when it runs queued, there is no
            // caller left to catch them and an exception would go into Qt's event loop.
            try {
                rmtScrUtils::WriteClipboardSet(data);
            } catch (const std::exception &e) {
                LogError(QStringLiteral("SetClipboard"), e);
            }
        };
        QCoreApplication *app = QCoreApplication::instance();
        // Without an application object, or already on its thread, the write happens at once.
        // Otherwise it is queued and the caller does not wait for it.
        if (!app || QThread::currentThread() == app->thread())
            write();
        else
            QMetaObject::invokeMethod(app, write, Qt::QueuedConnection);
    };
    return clipboard;
}

TRmtPDesktopControl::TRmtPDesktopControl() = default;

// Windows may outlive the module, so each linked one loses its pointer back to it. Entries can be
// without a window after UnlinkUI, hence the test.
TRmtPDesktopControl::~TRmtPDesktopControl()
{
    std::lock_guard guard(FUILock);
    for (UIEntry &entry : FUITable) {
        if (entry.UI)
            entry.UI->FModule = nullptr;
    }
    FUITable.clear();
}

// Without a client or a user name the call is dropped silently and destroyed with its unique_ptr.
void TRmtPDesktopControl::Send(QObject *sender, const QString &userName, std::unique_ptr<TRmtFunctionInfo> call)
{
    if (Client() && !userName.isEmpty())
        Client()->SendToUser(sender, userName, std::move(call));
}

bool TRmtPDesktopControl::IsRequested(const QString &user) const
{
    std::lock_guard guard(FDataLock);
    const auto found = FHosts.constFind(Key(user));
    return found != FHosts.constEnd() && found->Requested;
}

bool TRmtPDesktopControl::IsDesktopActive(const QString &userName) const
{
    std::lock_guard guard(FDataLock);
    const auto found = FHosts.constFind(Key(userName));
    return found != FHosts.constEnd() && found->Active;
}

// A host that has not sent its parameters yet yields a default-constructed set.
TRmtPDesktopHostParams TRmtPDesktopControl::HostParams(const QString &userName) const
{
    std::lock_guard guard(FDataLock);
    return FHostParams.value(Key(userName));
}

void TRmtPDesktopControl::SetClipboard(const QString &userName, const QByteArray &data)
{
    {
        std::lock_guard guard(FDataLock);
        // The entry is made here when the host is new, which lets Open call this before it marks
        // the host as requested.
        HostState &host = FHosts[Key(userName)];
        host.HasClipboard = true;
        host.LastClipboard = data;
    }
    // Outside the lock: the clipboard's change signals may reach a window that calls back in.
    if (Clipboard.Write)
        Clipboard.Write(data);
}

// Resets the clipboard state, shows a window that is already linked, and then asks the host for
// its desktop. Without a linked window nothing is shown yet; one is requested in Event_DesktopOpen
// once the host has answered.
void TRmtPDesktopControl::Open(const QString &userName, QObject *sender)
{
    if (userName.isEmpty())
        return;
    SetClipboard(userName, QByteArray());
    WithUI(userName, [](TRmtAbsPDesktopControlUI *ui) { ui->Call_Show(); });
    {
        std::lock_guard guard(FDataLock);
        // This must come before the request is sent. The host answers by adding the viewer to its
        // groups, and HandleJoinedUsersGroup leaves the groups of a host that is not marked.
        FHosts[Key(userName)].Requested = true;
    }
    Send(sender, userName, std::make_unique<TRmtFunctionInfo>(MsgDesk));
}

void TRmtPDesktopControl::Close(const QString &userName, QObject *sender)
{
    {
        std::lock_guard guard(FDataLock);
        const auto found = FHosts.find(Key(userName));
        if (found != FHosts.end()) {
            // Withdrawn first, so joins and messages that still arrive are refused. Active stays
            // set, because HandleLeftUsersGroup needs it to let the leave through and close the
            // window.
            found->Requested = false;
            found->ClipboardAsked = 0;
        }
    }
    TAbsPortalClient *client = Client();
    if (!client)
        return;
    client->BeginSendBatch();
    try {
        client->LeaveUserGroup(sender, userName, GroupDesk);
        client->LeaveUserGroup(sender, userName, GroupInitial);
    } catch (...) {
        // The batch is ended on the failure path too, so that a begun batch does not stay open.
        client->EndSendBatch(sender);
        throw;
    }
    client->EndSendBatch(sender);
}

// --- group changes ---

void TRmtPDesktopControl::HandleJoinedUsersGroup(QObject *sender, const QString &group, const QString &user)
{
    // An opening normally takes two joins: GroupInitial opens the desktop through DesktopJoined,
    // then GroupDesk marks the user active. Other groups are ignored.
    const bool initial = group == GroupInitial;
    if (!initial && group != GroupDesk)
        return;
    if (!IsRequested(user)) {
        Close(user, sender);
        return;
    }
    if (!initial) {
        SetActiveUser(user, true);
        return;
    }
    // A user already active in the update group has an open desktop, so another initial join must
    // not open it again.
    if (IsActiveUser(user))
        return;
    // The viewer asked this host itself; a handler, when there is one, may still refuse.
    if (OnQueryAccess && !DoQueryAccess(sender, user)) {
        Close(user, sender);
        return;
    }
    DesktopJoined(sender, user);
}

void TRmtPDesktopControl::SetDesktopActive(const QString &user, bool active)
{
    std::lock_guard guard(FDataLock);
    FHosts[Key(user)].Active = active;
}

void TRmtPDesktopControl::DesktopJoined(QObject *sender, const QString &user)
{
    // The login is remembered so that HandleUserLoggedIn can tell later whether the name still
    // belongs to the same login.
    const QByteArray login = LoginRecordOf(user);
    {
        std::lock_guard guard(FDataLock);
        HostState &host = FHosts[Key(user)];
        // Set before the events are raised: ReceiveDesk drops screen data of a host that is not
        // active, and handlers may already ask IsDesktopActive.
        host.Active = true;
        host.Login = login;
    }
    DoUserJoined(sender, user);
    Event_DesktopOpen(sender, user);
}

void TRmtPDesktopControl::HandleLeftUsersGroup(QObject *sender, const QString &group, const QString &user)
{
    {
        // Leaves of a host never asked or opened change nothing.
        std::lock_guard guard(FDataLock);
        const auto found = FHosts.constFind(Key(user));
        if (found == FHosts.constEnd() || (!found->Requested && !found->Active))
            return;
    }
    // Leaving the initial group while active in the update group is the normal move from one to
    // the other and closes nothing. If the user never got that far, the desktop ends here.
    if (group == GroupInitial) {
        if (!IsActiveUser(user))
            DesktopLeft(sender, user);
    } else if (group == GroupDesk) {
        // The desktop closes only when SetActiveUser returns true, so a leave that it answers with
        // false raises no close events.
        if (SetActiveUser(user, false))
            DesktopLeft(sender, user);
    }
}

// Undoes DesktopJoined in reverse: the state first, so late screen data is dropped, then the
// window, then the module's user event. Requested is left alone, so a host that adds the viewer
// again is accepted without a new Open.
void TRmtPDesktopControl::DesktopLeft(QObject *sender, const QString &user)
{
    SetDesktopActive(user, false);
    Event_DesktopClose(sender, user);
    DoUserLeft(sender, user);
}

// The result is empty when the client is not a TRmtPortalCli or has no information on the user.
QByteArray TRmtPDesktopControl::LoginRecordOf(const QString &user) const
{
    QByteArray code;
    const auto *client = dynamic_cast<const TRmtPortalCli *>(Client());
    if (const std::unique_ptr<TRmtRecord> info = client ? client->LoggedUserInfo(user) : nullptr)
        info->to_Code(code);
    return code;
}

void TRmtPDesktopControl::HandleUserLoggedIn(QObject *sender, const QString &user)
{
    // The gateway tells of a login again only when the name logged in anew: whoever holds it now
    // is not the host whose desktop is open.
    const QByteArray login = LoginRecordOf(user);
    {
        std::lock_guard guard(FDataLock);
        // Equal records, two empty ones included, count as the same login and change nothing. A
        // host that was asked but has no open desktop is left alone as well.
        const auto found = FHosts.constFind(Key(user));
        if (found == FHosts.constEnd() || !found->Active || found->Login == login)
            return;
    }
    HostEnded(sender, user);
}

void TRmtPDesktopControl::HandleUserLoggedOut(QObject *sender, const QString &user)
{
    HostEnded(sender, user);
}

// Ends a host whose login is gone. Unlike DesktopLeft it also withdraws the request, so the name
// needs a new Open before it is accepted again. No group leaves are sent from here.
void TRmtPDesktopControl::HostEnded(QObject *sender, const QString &user)
{
    bool wasActive = false;
    {
        std::lock_guard guard(FDataLock);
        const auto found = FHosts.find(Key(user));
        if (found == FHosts.end() || (!found->Requested && !found->Active))
            return;
        // Read under the lock and used after it, since the close events run handlers and windows
        // that may call back in.
        wasActive = found->Active;
        found->Requested = false;
    }
    SetActiveUser(user, false);
    if (wasActive)
        DesktopLeft(sender, user);
}

// --- messages of the host ---

void TRmtPDesktopControl::HandleDataReceived(QObject *sender, const QString &user, TRmtFunctionInfo *data)
{
    // The gate for host messages: whatever comes from a user that was not asked, or was closed
    // since, is dropped before any field is read.
    if (!data || !IsRequested(user))
        return;
    // A message with bad fields is logged and given up, and the next one is handled as usual.
    // Exceptions other than ERmtError still reach the caller.
    try {
        if (data->FunctionName == MsgHostParams)
            ReceiveHostParams(user, *data);
        else if (data->FunctionName == MsgDesk)
            ReceiveDesk(sender, user, *data);
        else if (data->FunctionName == MsgClipboard)
            ReceiveClipboard(user, *data);
    } catch (const ERmtError &e) {
        LogError(QStringLiteral("HandleDataReceived"), e);
    }
}

void TRmtPDesktopControl::ReceiveHostParams(const QString &user, const TRmtFunctionInfo &data)
{
    TRmtPDesktopHostParams params;
    // The narrow fields keep only the low 8 bits of the number sent: 300 becomes 44.
    params.ColorLimit = std::uint8_t(IntegerOf(data, ParamColor));
    params.ColorLowLimit = std::uint8_t(IntegerOf(data, ParamColorLow));
    params.ColorReducePercent = IntegerOf(data, ParamColorPercent);
    params.FrameRate = std::uint8_t(IntegerOf(data, ParamFrame));
    params.EncoderClassName = TextOf(data, ParamEncoder);
    params.UseMouseDriver = BooleanOf(data, ParamMouseDriver);
    params.ScreenBlocks = std::uint8_t(IntegerOf(data, ParamBlocks));
    params.RefineBlocks = std::uint8_t(IntegerOf(data, ParamRefineBlocks));
    params.RefineDelay = IntegerOf(data, ParamRefineDelay);
    params.SizeLimit = std::uint8_t(IntegerOf(data, ParamSizeLimit));
    params.AllMonitors = BooleanOf(data, ParamMonitors);
    params.LayeredWindows = BooleanOf(data, ParamLayered);
    params.Win32MajorVersion = IntegerOf(data, ParamMajorVersion);
    // The fields are read before the lock is taken, so a field that throws leaves the earlier
    // parameters in place. The new set replaces the old one as a whole.
    std::lock_guard guard(FDataLock);
    FHostParams.insert(Key(user), params);
}

void TRmtPDesktopControl::ReceiveDesk(QObject *sender, const QString &user, const TRmtFunctionInfo &data)
{
    // A message without fields is a request for a desktop, which a viewer does not answer. Data
    // arriving before the join or after the leave is dropped too.
    if (data.GetFieldCount() == 0 || !IsDesktopActive(user))
        return;
    const QByteArray init = BytesOf(data, FieldInit);
    const QByteArray next = BytesOf(data, FieldNext);
    const QByteArray cursor = BytesOf(data, FieldCursor);
    // A whole picture takes precedence: when init is filled, next is not passed on. The cursor
    // travels with whichever is used, or alone with empty screen data.
    if (!init.isEmpty())
        Event_DesktopData(sender, user, init, cursor);
    else if (!next.isEmpty())
        Event_DesktopData(sender, user, next, cursor);
    else if (!cursor.isEmpty())
        Event_DesktopData(sender, user, QByteArray(), cursor);
}

void TRmtPDesktopControl::ReceiveClipboard(const QString &user, const TRmtFunctionInfo &data)
{
    // A value of an unsuitable kind is refused here, before it can use up one of the outstanding
    // requests.
    const std::uint8_t kind = data.GetValueType(FieldClipboardSet);
    if (kind != 0 && kind != std::uint8_t(TRmtValueKind::String))
        return;
    {
        // Only the answer to the viewer's own request replaces its clipboard.
        std::lock_guard guard(FDataLock);
        // Each accepted answer uses up one request: after two requests two answers are taken and a
        // third is ignored.
        HostState &host = FHosts[Key(user)];
        if (!host.Active || host.ClipboardAsked <= 0)
            return;
        --host.ClipboardAsked;
    }
    SetClipboard(user, BytesOf(data, FieldClipboardSet));
}

// --- events towards windows ---

void TRmtPDesktopControl::RaiseUserEvent(QObject *sender, const QString &event, const QString &user,
                                         const TRmtPDesktopEvent &handler)
{
    // The value is a local passed by address and the handler is captured by reference, so neither
    // may be kept beyond this call. The last argument says whether a handler is set at all.
    TRmtValue data(std::make_unique<TRmtTextValue>(user));
    CallModuleEvent(
        sender, event, &data, [this, user, &handler](TRmtValue *) { handler(this, user); }, bool(handler));
}

// Runs a call on the user's window between HoldUI and ReleaseUI, without holding FUILock, so the
// window can link or unlink during it. The hold is given back on an exception too. False means
// that no window is linked.
bool TRmtPDesktopControl::WithUI(const QString &user, const std::function<void(TRmtAbsPDesktopControlUI *)> &call)
{
    TRmtAbsPDesktopControlUI *ui = HoldUI(user);
    if (!ui)
        return false;
    try {
        call(ui);
    } catch (...) {
        ReleaseUI(ui);
        throw;
    }
    ReleaseUI(ui);
    return true;
}

void TRmtPDesktopControl::Event_DesktopOpen(QObject *sender, const QString &user)
{
    if (On_DesktopOpen)
        RaiseUserEvent(sender, QStringLiteral("DesktopOpen"), user, On_DesktopOpen);
    const auto open = [sender](TRmtAbsPDesktopControlUI *ui) {
        ui->Call_Open(sender);
    };
    if (WithUI(user, open))
        return;
    // No window shows this host yet: the application makes one, which links itself.
    RaiseUserEvent(sender, QStringLiteral("NewUI"), user, OnNewUI);
    // Tries again after the application had its chance. If it linked no window, this does nothing
    // and the desktop stays open without one.
    WithUI(user, open);
}

void TRmtPDesktopControl::Event_DesktopClose(QObject *sender, const QString &user)
{
    if (On_DesktopClose)
        RaiseUserEvent(sender, QStringLiteral("DesktopClose"), user, On_DesktopClose);
    WithUI(user, [sender](TRmtAbsPDesktopControlUI *ui) { ui->Call_Close(sender); });
}

void TRmtPDesktopControl::Event_DesktopData(QObject *sender, const QString &user, const QByteArray &screen,
                                            const QByteArray &cursor)
{
    if (On_DesktopData) {
        // The record for the module event is built only when a handler is set; the window gets its
        // data directly below in either case.
        TRmtValue data;
        TRmtRecord *record = data.NewRecord();
        record->SetText(QStringLiteral("user"), user);
        record->SetString(QStringLiteral("scr"), screen);
        record->SetString(QStringLiteral("crs"), cursor);
        CallModuleEvent(
            sender, QStringLiteral("DesktopData"), &data,
            [this, user, screen, cursor](TRmtValue *) { On_DesktopData(this, user, screen, cursor); }, true);
    }
    WithUI(user, [&](TRmtAbsPDesktopControlUI *ui) { ui->Call_Data(sender, screen, cursor); });
}

void TRmtPDesktopControl::HandleLogOut(QObject *sender)
{
    ForEachUI([sender](TRmtAbsPDesktopControlUI *ui) { ui->Call_LogOut(sender); });
}

void TRmtPDesktopControl::HandleError(QObject *sender, TRmtValue *)
{
    ForEachUI([sender](TRmtAbsPDesktopControlUI *ui) { ui->Call_Error(sender); });
}

void TRmtPDesktopControl::HandleFatalError(QObject *sender, TRmtValue *)
{
    ForEachUI([sender](TRmtAbsPDesktopControlUI *ui) { ui->Call_Error(sender); });
}

void TRmtPDesktopControl::NotifyUI_Command(int cmd, QObject *)
{
    ForEachUI([cmd](TRmtAbsPDesktopControlUI *ui) { ui->Call_Command(cmd); });
}

// Forgets each request and open desktop, so messages are dropped until Open is called again. Host
// parameters received earlier are kept.
void TRmtPDesktopControl::ClearActiveUsers()
{
    TRmtPModule::ClearActiveUsers();
    std::lock_guard guard(FDataLock);
    FHosts.clear();
}

// --- the UI table ---

qsizetype TRmtPDesktopControl::FindEntry(const QString &userName) const
{
    // The caller must hold FUILock, and the index is good only while it does. Names match
    // regardless of case.
    for (qsizetype i = 0; i < qsizetype(FUITable.size()); ++i) {
        if (FUITable[std::size_t(i)].Name.compare(userName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TRmtPDesktopControl::ForEachUI(const std::function<void(TRmtAbsPDesktopControlUI *)> &call)
{
    // Names are copied under the lock and the calls made after it. WithUI looks each name up
    // again, so a window unlinked in the meantime is skipped.
    QStringList names;
    {
        std::lock_guard guard(FUILock);
        for (const UIEntry &entry : FUITable)
            names << entry.Name;
    }
    for (const QString &name : names) {
        // Caught per window, so that one failing window does not keep the others from being told.
        try {
            WithUI(name, call);
        } catch (const std::exception &e) {
            LogError(QStringLiteral("NotifyUI"), e);
        }
    }
}

void TRmtPDesktopControl::LinkUI(TRmtAbsPDesktopControlUI *ui)
{
    if (!ui)
        return;
    std::lock_guard guard(FUILock);
    const qsizetype at = FindEntry(ui->FUserName);
    if (at < 0) {
        FUITable.push_back(UIEntry{ui->FUserName, ui});
        return;
    }
    UIEntry &entry = FUITable[std::size_t(at)];
    // One window per user name: a newcomer takes over the entry, and the window it replaces loses
    // its link to the module.
    if (entry.UI && entry.UI != ui)
        entry.UI->FModule = nullptr;
    entry.UI = ui;
}

void TRmtPDesktopControl::UnlinkUI(TRmtAbsPDesktopControlUI *ui)
{
    if (!ui)
        return;
    std::lock_guard guard(FUILock);
    const qsizetype at = FindEntry(ui->FUserName);
    // The pointer is compared so that a replaced window unlinking late does not remove its
    // successor. The entry itself stays, without a window, and LinkUI fills it again.
    if (at >= 0 && FUITable[std::size_t(at)].UI == ui)
        FUITable[std::size_t(at)].UI = nullptr;
}

TRmtAbsPDesktopControlUI *TRmtPDesktopControl::HoldUI(const QString &userName)
{
    std::lock_guard guard(FUILock);
    const qsizetype at = FindEntry(userName);
    TRmtAbsPDesktopControlUI *ui = at >= 0 ? FUITable[std::size_t(at)].UI : nullptr;
    // Counted under the same lock as the lookup, so no unlink can come between finding the window
    // and holding it. Each non-null result needs one ReleaseUI.
    if (ui)
        ++ui->FLockCount;
    return ui;
}

void TRmtPDesktopControl::ReleaseUI(TRmtAbsPDesktopControlUI *ui)
{
    if (!ui)
        return;
    bool closeNow = false;
    {
        std::lock_guard guard(FUILock);
        if (ui->FLockCount > 0)
            --ui->FLockCount;
        // The last holder carries out a close that was put off. With two holds and FUnlinkPending
        // set, the first release leaves the count at 1 and does nothing; the second reaches 0 and
        // closes.
        closeNow = ui->FLockCount == 0 && ui->FUnlinkPending;
    }
    // Called after the lock is released, because a window that logs out may unlink itself, and
    // UnlinkUI takes FUILock.
    if (closeNow)
        ui->Call_LogOut(nullptr);
}
