#pragma once
// Chat between users of the gateway. A room belongs to one user, the host: it is that user's group
// "chat" and carries the host's name. A host module admits users, tells the room who came and went
// and relays every member's text to the room; a guest asks a host to be let in and then talks to
// the host only. Text travels in pieces while the person types; complete lines (ending in CR) go
// to the line event and the day's chat log.

#include "remote/Lib/PortalModules.h"

#include <QHash>
#include <functional>
#include <mutex>

class TRmtPChat;
class TRmtAbsPChatUI;

using TRmtPChatRoomEvent = std::function<void(TRmtPChat *sender, const QString &user)>;
using TRmtPChatRoomUserEvent = std::function<void(TRmtPChat *sender, const QString &chatroom, const QString &user)>;
using TRmtPChatRoomUserMsgEvent =
    std::function<void(TRmtPChat *sender, const QString &chatroom, const QString &user, const QString &msg)>;

// The day's chat log: "<exe>.chat.<yyyy-MM-dd>.log" in the program's log folder, owner-only.
class TRmtChatLog
{
public:
    // Empty: the transport's log folder.
    QString Folder;
    QString FilePath(const QDate &day) const;
    // One line "<time> <user> -> <text>", the values escaped.
    void Write(const QString &user, const QString &text) const;
};

class TRmtPChat : public TRmtPModule
{
public:
    TRmtPChat() = default;
    ~TRmtPChat() override;

    bool BeTheHost = false;
    bool GwStoreParams = false;
    bool AccessControl = true;
    bool GAllowJoin() const { return FAllowJoin; }
    bool GAllowJoin_Super() const { return FAllowJoinSuper; }
    // Stored on the gateway, negated, as "NoChat" / "NoSuperChat" when GwStoreParams is set.
    void SetGAllowJoin(bool value);
    void SetGAllowJoin_Super(bool value);
    TRmtChatLog ChatLog;

    TRmtPChatRoomEvent OnNewUI, On_ChatInit, On_ChatOpen, On_ChatClose;
    TRmtPChatRoomUserEvent On_ChatUserJoined, On_ChatUserLeft;
    TRmtPChatRoomUserMsgEvent On_ChatMessage, On_ChatMessageSent, On_ChatMessageLine;

    bool IsAllowedToJoin(const QString &user) const;
    int RoomMemberCount() const;

    void Open(const QString &userName, QObject *sender);
    void Close(const QString &userName, QObject *sender);
    void Send(const QString &userName, const QString &text, QObject *sender);
    void LinkUI(TRmtAbsPChatUI *link);
    void UnlinkUI(TRmtAbsPChatUI *link);

    void HandleUserJoinedMyGroup(QObject *sender, const QString &group, const QString &user) override;
    void HandleUserLeftMyGroup(QObject *sender, const QString &group, const QString &user) override;
    void HandleJoinedUsersGroup(QObject *sender, const QString &group, const QString &user) override;
    void HandleLeftUsersGroup(QObject *sender, const QString &group, const QString &user) override;
    void HandleDataReceived(QObject *sender, const QString &from, TRmtFunctionInfo *call) override;
    void HandleParams(QObject *sender, TRmtValue *data) override;
    void HandleLogOut(QObject *sender) override;
    void HandleError(QObject *sender, TRmtValue *data) override;
    void HandleFatalError(QObject *sender, TRmtValue *data) override;
    void ClearActiveUsers() override;

private:
    void HandleMessage(QObject *sender, const QString &from, TRmtFunctionInfo *call);
    friend class TRmtAbsPChatUI;

    QString OwnName() const;
    bool IsOwnName(const QString &user) const;
    bool IsRoomMember(const QString &user) const;
    void SendChat(QObject *sender, const QString &to, bool toGroup, std::unique_ptr<TRmtFunctionInfo> call);
    void FireRoom(QObject *sender, const QString &event, const QString &room, const TRmtPChatRoomEvent &handler);
    void FireRoomUser(QObject *sender, const QString &event, const QString &room, const QString &user,
                      const TRmtPChatRoomUserEvent &handler);
    void FireRoomMsg(QObject *sender, const QString &event, const QString &room, const QString &user,
                     const QString &msg, const TRmtPChatRoomUserMsgEvent &handler);
    // Calls the room's window, holding it busy; creates one through OnNewUI when asked.
    void CallWindow(QObject *sender, const QString &room, const std::function<void(TRmtAbsPChatUI *)> &call,
                    const QString &newUIEvent = QString());
    void ChatInit(QObject *sender, const QString &room);
    void ChatOpen(QObject *sender, const QString &room);
    void ChatClose(QObject *sender, const QString &room);
    void ChatUserJoined(QObject *sender, const QString &room, const QString &user);
    void ChatUserLeft(QObject *sender, const QString &room, const QString &user);
    void ChatMessage(QObject *sender, const QString &room, const QString &user, const QString &msg);
    void NotifyAll(void (TRmtAbsPChatUI::*notify)(QObject *));

    bool FAllowJoin = true, FAllowJoinSuper = true;
    // Guards the members and the lines being typed.
    mutable std::mutex FRoomLock;
    QHash<QString, bool> FRoomMembers;
    int FRoomMemberCount = 0;
    QHash<QString, QString> FInLines, FOutLines;
    // Guards the window registry and the windows' busy counts.
    mutable std::mutex FRegistryLock;
    QHash<QString, TRmtAbsPChatUI *> FWindows;
};

// A chat window's link to the module for one room.
class TRmtAbsPChatUI : public TRmtPortalComponent
{
public:
    TRmtAbsPChatUI() = default;
    TRmtAbsPChatUI(const TRmtAbsPChatUI &) = delete;
    TRmtAbsPChatUI &operator=(const TRmtAbsPChatUI &) = delete;
    ~TRmtAbsPChatUI() override;

    TRmtPChat *Module() const { return FModule; }
    void SetModule(TRmtPChat *module);
    QString UserName() const { return FUserName; }
    void SetUserName(const QString &name);

    virtual void CallLogOut(QObject *sender) = 0;
    virtual void CallError(QObject *sender) = 0;
    virtual void CallInit(QObject *sender) = 0;
    virtual void CallOpen(QObject *sender) = 0;
    virtual void CallClose(QObject *sender) = 0;
    virtual void CallUserJoined(QObject *sender, const QString &user) = 0;
    virtual void CallUserLeft(QObject *sender, const QString &user) = 0;
    virtual void CallMessage(QObject *sender, const QString &user, const QString &msg) = 0;

    void Open(QObject *sender);
    void Close(QObject *sender);
    // True when the window may close now; else CallLogOut follows once the module's call ends.
    bool CloseQuery(QObject *sender);
    void Send(const QString &msg, QObject *sender);

private:
    friend class TRmtPChat;
    bool Ready() const { return FModule && !FUserName.isEmpty(); }

    TRmtPChat *FModule = nullptr;
    QString FUserName;
    int FBusy = 0; // under the module's registry lock
    bool FClosePending = false;
};

using TRmtPChatUIEvent = std::function<void(class TRmtPChatUI *sender)>;

class TRmtPChatUI : public TRmtAbsPChatUI
{
public:
    bool Active() const { return FOpenCount > 0; }
    void SetActive(bool value);
    QString Recv_User, Recv_Message;
    TRmtPChatUIEvent OnInit, OnOpen, OnClose, OnError, OnLogOut, OnUserJoined, OnUserLeft, OnMessage;

    void CallLogOut(QObject *sender) override;
    void CallError(QObject *sender) override;
    void CallInit(QObject *sender) override;
    void CallOpen(QObject *sender) override;
    void CallClose(QObject *sender) override;
    void CallUserJoined(QObject *sender, const QString &user) override;
    void CallUserLeft(QObject *sender, const QString &user) override;
    void CallMessage(QObject *sender, const QString &user, const QString &msg) override;

private:
    void Raise(QObject *sender, const char *event, const TRmtPChatUIEvent &handler);
    int FOpenCount = 0;
};
