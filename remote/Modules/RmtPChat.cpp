/*
 * Runs chat rooms over portal user groups, both as host of an own room and as guest in others.
 * Gateway notices and "chat" or "msg" calls arrive in the Handle methods, which update membership
 * and then call the Chat methods; these fire a module event and pass the news to the room's window
 * through CallWindow. A host relays its members' pieces to the group, and a room is known by its
 * host's name. FRoomLock guards members and unfinished lines, FRegistryLock the windows; neither
 * is held while events or window calls run.
 */
#include "remote/Modules/RmtPChat.h"

#include "core/LogThread.h"
#include "remote/Lib/PortalClient.h"
#include "remote/Lib/PortalLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString ChatGroup = QStringLiteral("chat");
// A line typed without end is cut here, so a peer cannot grow it without bound.
constexpr qsizetype MaxLineLength = 65536;

std::unique_ptr<TRmtFunctionInfo> NewCall(const char *name)
{
    return std::make_unique<TRmtFunctionInfo>(QString::fromLatin1(name));
}

} // namespace

// --- chat log ---

QString TRmtChatLog::FilePath(const QDate &day) const
{
    // A set Folder takes precedence over the transport log's folder. The day is part of the name,
    // so each day gets its own file.
    const QString folder = Folder.isEmpty() ? TnxPortalFileLog::TransportLogFolder() : Folder;
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return folder + QStringLiteral("/%1.chat.%2.log").arg(exe, day.toString(QStringLiteral("yyyy-MM-dd")));
}

void TRmtChatLog::Write(const QString &user, const QString &text) const
{
    // The clock is read once, so the day in the file name and the time in the line agree even at
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QString path = FilePath(now.date());
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A log that cannot be opened is skipped silently, so the chat goes on without it.
    if (!file.open(QIODevice::Append | QIODevice::WriteOnly))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // User and text both go through Escaped before they are joined into one record, which ends in
    // CR LF.
    const QString line = now.toString(QStringLiteral("hh:mm:ss.zzz ")) +
                         QStringLiteral("%1 -> %2").arg(TnxPortalBaseLog::Escaped(user), TnxPortalBaseLog::Escaped(text));
    file.write(line.toUtf8() + "\r\n");
}

// --- module ---

TRmtPChat::~TRmtPChat()
{
    // Windows may outlive the module, so their pointers back to it are cleared before the registry
    // is emptied.
    std::lock_guard guard(FRegistryLock);
    for (TRmtAbsPChatUI *window : std::as_const(FWindows))
        window->FModule = nullptr;
    FWindows.clear();
}

void TRmtPChat::SetGAllowJoin(bool value)
{
    // The stored setting is the opposite of the property: allowing joins stores "NoChat" as false,
    // and HandleParams turns it round again. Nothing is stored when the value stays the same.
    if (value != FAllowJoin && GwStoreParams && Client())
        Client()->StoreGParam(nullptr, QStringLiteral("NoChat"), std::make_unique<TRmtBooleanValue>(!value));
    FAllowJoin = value;
}

void TRmtPChat::SetGAllowJoin_Super(bool value)
{
    if (value != FAllowJoinSuper && GwStoreParams && Client())
        Client()->StoreGParam(nullptr, QStringLiteral("NoSuperChat"), std::make_unique<TRmtBooleanValue>(!value));
    FAllowJoinSuper = value;
}

// Without access control everyone may join. Otherwise a user passes as allowed or, failing that,
// as a super user if that switch is on. With no client the first switch decides alone, since the
// second needs a client to ask.
bool TRmtPChat::IsAllowedToJoin(const QString &user) const
{
    if (!AccessControl)
        return true;
    TAbsPortalClient *client = Client();
    if (FAllowJoin && (!client || client->IsAllowedUser(user)))
        return true;
    return FAllowJoinSuper && client && client->IsSuperUser(user);
}

int TRmtPChat::RoomMemberCount() const
{
    std::lock_guard guard(FRoomLock);
    return FRoomMemberCount;
}

QString TRmtPChat::OwnName() const
{
    return Client() ? Client()->GetLoginUserName() : QString();
}

bool TRmtPChat::IsOwnName(const QString &user) const
{
    return user.compare(OwnName(), Qt::CaseInsensitive) == 0;
}

bool TRmtPChat::IsRoomMember(const QString &user) const
{
    std::lock_guard guard(FRoomLock);
    // A user who is not in the map reads as the default value, false.
    return FRoomMembers.value(user);
}

void TRmtPChat::SendChat(QObject *sender, const QString &to, bool toGroup, std::unique_ptr<TRmtFunctionInfo> call)
{
    // Without a client the call is dropped here, and the unique_ptr frees it.
    if (!Client())
        return;
    if (toGroup)
        Client()->SendToGroup(sender, to, std::move(call));
    else
        Client()->SendToUser(sender, to, std::move(call));
}

void TRmtPChat::Open(const QString &userName, QObject *sender)
{
    if (!Client())
        return;
    // A host adds the user to its own group directly. Otherwise a bare "chat" call goes out, which
    // HandleMessage at the other end can take as a request to join.
    if (BeTheHost)
        Client()->AddUserToGroup(sender, userName, ChatGroup);
    else
        SendChat(sender, userName, false, NewCall("chat"));
}

void TRmtPChat::Close(const QString &userName, QObject *sender)
{
    if (!Client())
        return;
    // The name decides what is closed: a member of the own room is removed from it, another name
    // means leaving that host's group, and the own name closes the whole room.
    if (!IsOwnName(userName)) {
        if (IsRoomMember(userName))
            Client()->RemoveUserFromGroup(sender, userName, ChatGroup);
        else
            Client()->LeaveUserGroup(sender, userName, ChatGroup);
        return;
    }
    Client()->RemoveGroup(sender, ChatGroup);
    // Taken only after the call to the client, so the room lock is not held during it.
    std::lock_guard guard(FRoomLock);
    FRoomMembers.clear();
    FRoomMemberCount = 0;
}

void TRmtPChat::Send(const QString &userName, const QString &text, QObject *sender)
{
    // An empty piece carries nothing: it is neither sent nor reported.
    if (text.isEmpty())
        return;
    // The own name addresses the own room, so the text goes to the whole group; another name gets
    // it directly.
    const bool own = IsOwnName(userName);
    auto call = NewCall("msg");
    call->SetText(QStringLiteral("s"), text);
    SendChat(sender, own ? ChatGroup : userName, own, std::move(call));
    const QString room = OwnName();
    FireRoomMsg(sender, QStringLiteral("ChatMessageSent"), room, userName, text, On_ChatMessageSent);
    if (!BeTheHost)
        return;
    QString line;
    {
        std::lock_guard guard(FRoomLock);
        QString &pieces = FOutLines[room];
        // Pieces wait until one ends in a carriage return: "He" and then "llo\r" make the line
        // "Hello\r", which is logged as "Hello".
        if (!text.endsWith(QLatin1Char('\r'))) {
            pieces += text;
            return;
        }
        // The joined copy must be made before the remove, which ends the life of what pieces
        // refers to.
        line = pieces + text;
        FOutLines.remove(room);
    }
    FireRoomMsg(sender, QStringLiteral("ChatMessageLine"), room, userName, line, On_ChatMessageLine);
    ChatLog.Write(userName, line.chopped(1));
}

// --- gateway notifications ---

void TRmtPChat::HandleUserJoinedMyGroup(QObject *sender, const QString &group, const QString &user)
{
    // Membership and count change only after SetActiveUser has returned true, so a notice it turns
    // down is not counted.
    if (group != ChatGroup || !SetActiveUser(user, true))
        return;
    int count;
    {
        std::lock_guard guard(FRoomLock);
        FRoomMembers.insert(user, true);
        // The new count is copied under the lock, so the test for the first member uses this
        // join's own number even if another join follows at once.
        count = ++FRoomMemberCount;
    }
    const QString room = OwnName();
    DoUserJoined(sender, user);
    // The first member opens the room; later ones only appear in it.
    if (count == 1)
        ChatOpen(sender, room);
    ChatUserJoined(sender, room, user);
    // Tells the group who came in. A guest's HandleMessage turns the "add" field into
    // ChatUserJoined for this room.
    auto call = NewCall("chat");
    call->SetText(QStringLiteral("add"), user);
    SendChat(sender, ChatGroup, true, std::move(call));
}

void TRmtPChat::HandleUserLeftMyGroup(QObject *sender, const QString &group, const QString &user)
{
    if (group != ChatGroup || !SetActiveUser(user, false))
        return;
    int count;
    {
        std::lock_guard guard(FRoomLock);
        FRoomMembers.remove(user);
        // Close may already have set the count to 0 when a leave notice arrives; 0 - 1 is then
        // raised back to 0, so that the next join counts as the first again.
        count = std::max(--FRoomMemberCount, 0);
        FRoomMemberCount = count;
    }
    const QString room = OwnName();
    ChatUserLeft(sender, room, user);
    // The room closes once nobody is left, after the leave itself has been reported.
    if (count == 0)
        ChatClose(sender, room);
    auto call = NewCall("chat");
    call->SetText(QStringLiteral("rem"), user);
    SendChat(sender, ChatGroup, true, std::move(call));
    DoUserLeft(sender, user);
}

void TRmtPChat::HandleJoinedUsersGroup(QObject *sender, const QString &group, const QString &host)
{
    if (group != ChatGroup || IsActiveUser(host))
        return;
    // DoQueryAccess is asked only if the access rules already let the host through. On refusal
    // Close undoes the join, which for a host outside the own room means leaving its group.
    if (!IsAllowedToJoin(host) || !DoQueryAccess(sender, host)) {
        Close(host, sender);
        return;
    }
    if (!SetActiveUser(host, true))
        return;
    DoUserJoined(sender, host);
    ChatOpen(sender, host);
}

void TRmtPChat::HandleLeftUsersGroup(QObject *sender, const QString &group, const QString &host)
{
    if (group != ChatGroup || !SetActiveUser(host, false))
        return;
    // The reverse of joining: the window hears of the end before the module reports the user as
    // gone.
    ChatClose(sender, host);
    DoUserLeft(sender, host);
}

void TRmtPChat::HandleDataReceived(QObject *sender, const QString &from, TRmtFunctionInfo *call)
{
    // A malformed field must not cost the other modules and messages of the same answer.
    try {
        HandleMessage(sender, from, call);
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TRmtPChat.HandleDataReceived > ") + QString::fromUtf8(e.what()));
    }
}

void TRmtPChat::HandleMessage(QObject *sender, const QString &from, TRmtFunctionInfo *call)
{
    if (!call)
        return;
    // A field that is not text gives nullopt instead of a value, which lets the callers below fall
    // back or try another field.
    const auto textField = [call](const char *name) {
        const QString field = QString::fromLatin1(name);
        return call->GetValueType(field) == std::uint8_t(TRmtValueKind::Text) ? std::optional(call->GetText(field))
                                                                               : std::nullopt;
    };
    if (call->FunctionName == QStringLiteral("msg")) {
        const QString piece = call->GetText(QStringLiteral("s"));
        // The sender is in the own room, so this end is the host: it shows the piece and passes it
        // to the group with the writer's name added, since the guests receive it from the host.
        if (IsRoomMember(from)) {
            ChatMessage(sender, OwnName(), from, piece);
            // An empty piece reaches the event and the window but is not relayed.
            if (piece.isEmpty())
                return;
            auto relay = NewCall("msg");
            relay->SetText(QStringLiteral("s"), piece);
            relay->SetText(QStringLiteral("user"), from);
            SendChat(sender, ChatGroup, true, std::move(relay));
            return;
        }
        // Pieces only from a host whose room this end is in; only that host names who wrote them.
        if (!IsActiveUser(from))
            return;
        // Without a "user" field the host itself wrote the piece.
        ChatMessage(sender, from, textField("user").value_or(from), piece);
    } else if (call->FunctionName == QStringLiteral("chat")) {
        // News from a host whose room this end has joined: "add" and "rem" name the user
        // concerned, and a call with neither reports the host itself as joined.
        if (IsActiveUser(from) && !IsRoomMember(from)) {
            if (const auto added = textField("add"))
                ChatUserJoined(sender, from, *added);
            else if (const auto removed = textField("rem"))
                ChatUserLeft(sender, from, *removed);
            else
                ChatUserJoined(sender, from, from);
        } else if (BeTheHost && IsAllowedToJoin(from) && DoQueryAccess(sender, from)) {
            // Here "chat" is a request to join. The window is prepared before the user is added,
            // so it can exist by the time the join notice arrives.
            ChatInit(sender, OwnName());
            if (Client())
                Client()->AddUserToGroup(sender, from, ChatGroup);
        }
    }
}

void TRmtPChat::HandleParams(QObject *, TRmtValue *data)
{
    if (!GwStoreParams || !data || data->GetType() != TRmtValueKind::Record)
        return;
    const TRmtRecord *record = data->GetRecord();
    // Records with fewer than two fields are ignored altogether.
    if (!record || record->GetFieldCount() < 2)
        return;
    // The fields are set directly rather than through the setters, which would send the values
    // just received back to the gateway.
    for (qsizetype i = 0; i < record->GetFieldCount(); ++i) {
        const QString name = record->GetFieldName(i);
        // The try sits inside the loop, so one bad field does not keep the other from being read.
        try {
            if (name.compare(QStringLiteral("NoChat"), Qt::CaseInsensitive) == 0)
                FAllowJoin = !record->GetBoolean(name);
            else if (name.compare(QStringLiteral("NoSuperChat"), Qt::CaseInsensitive) == 0)
                FAllowJoinSuper = !record->GetBoolean(name);
        } catch (const std::exception &) {
            // A field that is not a Boolean leaves the setting as it was.
        }
    }
}

void TRmtPChat::HandleLogOut(QObject *)
{
    NotifyAll(&TRmtAbsPChatUI::CallLogOut);
}

void TRmtPChat::HandleError(QObject *, TRmtValue *)
{
    NotifyAll(&TRmtAbsPChatUI::CallError);
}

void TRmtPChat::HandleFatalError(QObject *, TRmtValue *)
{
    NotifyAll(&TRmtAbsPChatUI::CallError);
}

void TRmtPChat::ClearActiveUsers()
{
    // Unfinished lines go together with the members; otherwise half a line from before would be
    // joined to the first piece of a later chat.
    TRmtPModule::ClearActiveUsers();
    std::lock_guard guard(FRoomLock);
    FRoomMembers.clear();
    FRoomMemberCount = 0;
    FInLines.clear();
    FOutLines.clear();
}

// --- room notifications ---

void TRmtPChat::ChatMessage(QObject *sender, const QString &room, const QString &user, const QString &msg)
{
    // Every piece is reported as it comes, an empty one included; the line event below waits for a
    // whole line.
    FireRoomMsg(sender, QStringLiteral("ChatMessage"), room, user, msg, On_ChatMessage);
    if (msg.isEmpty())
        return;
    QString line;
    {
        std::lock_guard guard(FRoomLock);
        QString &pieces = FInLines[room];
        // Length also ends a line: with 65000 characters waiting, a piece of 600 would make 65600,
        // over the limit of 65536, so all of it goes out as a line without a carriage return.
        if (msg.endsWith(QLatin1Char('\r')) || pieces.size() + msg.size() > MaxLineLength) {
            line = pieces + msg;
            FInLines.remove(room);
        } else {
            pieces += msg;
        }
    }
    // Event and log run after the lock is released; line stays empty while the pieces are still
    // waiting.
    if (!line.isEmpty()) {
        FireRoomMsg(sender, QStringLiteral("ChatMessageLine"), room, user, line, On_ChatMessageLine);
        // The whole line goes to the log, its last piece included.
        ChatLog.Write(user, line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line);
    }
    // The window gets the single piece, not the line, so it can show text while it is being typed.
    CallWindow(sender, room, [&](TRmtAbsPChatUI *window) { window->CallMessage(sender, user, msg); });
}

void TRmtPChat::FireRoom(QObject *sender, const QString &event, const QString &room, const TRmtPChatRoomEvent &handler)
{
    TRmtValue data(std::make_unique<TRmtTextValue>(room));
    // The lambda calls handler without testing it, so bool(handler) goes along to say whether one
    // is set.
    CallModuleEvent(sender, event, &data, [&](TRmtValue *) { handler(this, room); }, bool(handler));
}

void TRmtPChat::FireRoomUser(QObject *sender, const QString &event, const QString &room, const QString &user,
                             const TRmtPChatRoomUserEvent &handler)
{
    TRmtValue data;
    TRmtRecord *record = data.NewRecord();
    record->SetText(QStringLiteral("room"), room);
    record->SetText(QStringLiteral("user"), user);
    CallModuleEvent(sender, event, &data, [&](TRmtValue *) { handler(this, room, user); }, bool(handler));
}

void TRmtPChat::FireRoomMsg(QObject *sender, const QString &event, const QString &room, const QString &user,
                            const QString &msg, const TRmtPChatRoomUserMsgEvent &handler)
{
    TRmtValue data;
    TRmtRecord *record = data.NewRecord();
    record->SetText(QStringLiteral("room"), room);
    record->SetText(QStringLiteral("user"), user);
    record->SetText(QStringLiteral("msg"), msg);
    CallModuleEvent(sender, event, &data, [&](TRmtValue *) { handler(this, room, user, msg); }, bool(handler));
}

// Finds the room's window, marks it busy for the length of the call and runs the call without the
// lock. If there is no window and newUIEvent is given, OnNewUI gets one chance to provide one; a
// room still without a window is skipped.
void TRmtPChat::CallWindow(QObject *sender, const QString &room, const std::function<void(TRmtAbsPChatUI *)> &call,
                           const QString &newUIEvent)
{
    const auto hold = [&]() -> TRmtAbsPChatUI * {
        std::lock_guard guard(FRegistryLock);
        TRmtAbsPChatUI *window = FWindows.value(room);
        // Raised under the same lock as the lookup, so a window is already marked busy when the
        // lock is released.
        if (window)
            ++window->FBusy;
        return window;
    };
    TRmtAbsPChatUI *window = hold();
    if (!window && !newUIEvent.isEmpty() && OnNewUI) {
        FireRoom(sender, newUIEvent, room, OnNewUI);
        // The handler returns nothing, so a new window is found only if it was registered under
        // this room, as LinkUI does.
        window = hold();
    }
    if (!window)
        return;
    const auto release = [&] {
        bool logOut = false;
        {
            std::lock_guard guard(FRegistryLock);
            // Only the last of several overlapping calls sees the count reach 0 and carries out
            // the pending close, which runs after the lock is released.
            logOut = --window->FBusy == 0 && window->FClosePending;
        }
        if (logOut)
            window->CallLogOut(nullptr);
    };
    try {
        call(window);
    } catch (...) {
        // Without this a throwing call would leave the window busy for good, and a pending close
        // would not run.
        release();
        throw;
    }
    release();
}

void TRmtPChat::ChatInit(QObject *sender, const QString &room)
{
    FireRoom(sender, QStringLiteral("ChatInit"), room, On_ChatInit);
    // Naming an event lets CallWindow ask for a window. ChatInit and ChatOpen do so; closing,
    // messages and member changes reach only a window that exists.
    CallWindow(sender, room, [&](TRmtAbsPChatUI *w) { w->CallInit(sender); }, QStringLiteral("NewUI"));
}

void TRmtPChat::ChatOpen(QObject *sender, const QString &room)
{
    FireRoom(sender, QStringLiteral("ChatOpen"), room, On_ChatOpen);
    CallWindow(sender, room, [&](TRmtAbsPChatUI *w) { w->CallOpen(sender); }, QStringLiteral("ChatOpen"));
}

void TRmtPChat::ChatClose(QObject *sender, const QString &room)
{
    FireRoom(sender, QStringLiteral("ChatClose"), room, On_ChatClose);
    CallWindow(sender, room, [&](TRmtAbsPChatUI *w) { w->CallClose(sender); });
}

void TRmtPChat::ChatUserJoined(QObject *sender, const QString &room, const QString &user)
{
    FireRoomUser(sender, QStringLiteral("ChatUserJoined"), room, user, On_ChatUserJoined);
    CallWindow(sender, room, [&](TRmtAbsPChatUI *w) { w->CallUserJoined(sender, user); });
}

void TRmtPChat::ChatUserLeft(QObject *sender, const QString &room, const QString &user)
{
    FireRoomUser(sender, QStringLiteral("ChatUserLeft"), room, user, On_ChatUserLeft);
    CallWindow(sender, room, [&](TRmtAbsPChatUI *w) { w->CallUserLeft(sender, user); });
}

void TRmtPChat::NotifyAll(void (TRmtAbsPChatUI::*notify)(QObject *))
{
    QStringList rooms;
    {
        std::lock_guard guard(FRegistryLock);
        // The names are copied because CallWindow takes the registry lock itself. A window
        // unlinked in the meantime is not found there and is skipped.
        rooms = FWindows.keys();
    }
    for (const QString &room : std::as_const(rooms))
        CallWindow(nullptr, room, [&](TRmtAbsPChatUI *w) { (w->*notify)(nullptr); });
}

void TRmtPChat::LinkUI(TRmtAbsPChatUI *link)
{
    std::lock_guard guard(FRegistryLock);
    // A room has one window: a new one under the same name takes the place of the old, which is
    // cut off from the module. Linking the same window again changes nothing.
    TRmtAbsPChatUI *old = FWindows.value(link->FUserName);
    if (old && old != link)
        old->FModule = nullptr;
    FWindows.insert(link->FUserName, link);
}

void TRmtPChat::UnlinkUI(TRmtAbsPChatUI *link)
{
    std::lock_guard guard(FRegistryLock);
    // A window that was replaced must not remove its successor, which is registered under the same
    // name.
    if (FWindows.value(link->FUserName) == link)
        FWindows.remove(link->FUserName);
}
