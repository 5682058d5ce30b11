/*
 * Declares the contract between a gateway connection and the program's portal modules. A derived
 * client supplies the connection state and the sending calls; the connection side reports what
 * happens through the Do... dispatchers, which tell the modules first and then hand the event to
 * CallObjDataEvent for the log, the notifications and the application's handler. Login time,
 * access lists and the stored records of group users are shared state that the dispatchers keep up
 * to date. Modules have to be attached before an event is dispatched to see it, and Clock is
 * needed from the first login on.
 */
#pragma once
// The abstract portal client: the modules attached to one gateway login, the access lists, the
// auto-close and ping timers and the portal events. Every event goes first to the modules, then
// through the event log and the notification handlers to the application.

#include "remote/Lib/PortalLog.h"
#include "remote/Lib/PortalModules.h"

#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

// Declared ahead of the class because the handler types below take a pointer to it.
class TAbsPortalClient;

class TnxPortalBaseLog;

using TRmtPortalEvent = std::function<void(TAbsPortalClient *sender)>;
using TRmtPortalDataEvent = std::function<void(TAbsPortalClient *sender, TRmtValue *data)>;
using TRmtPortalMsgEvent = std::function<void(TAbsPortalClient *sender, const QString &msg)>;
using TRmtPortalUserEvent = std::function<void(TAbsPortalClient *sender, const QString &user)>;
using TRmtPortalGroupEvent = std::function<void(TAbsPortalClient *sender, const QString &group, const QString &user)>;

class TAbsPortalClient : public QObject, public TRmtPortalComponent
{
public:
    explicit TAbsPortalClient(QObject *parent = nullptr);
    ~TAbsPortalClient() override;

    // --- properties ---
    TnxPortalBaseLog *PortalLog = nullptr;
    // In seconds; 10 until SetPingGatewayIntervalInSec changes it.
    int GetPingGatewayIntervalInSec() const { return FPingInterval; }
    void SetPingGatewayIntervalInSec(int seconds);
    int AutoCloseAfter = 0; // minutes; 0 = never
    bool GwStoreParams = false;
    bool GetGRestrictAccess() const { return FRestrictAccess; }
    void SetGRestrictAccess(bool value);
    // Returns the client's own list, not a copy, so a caller's edits change the client directly.
    // The same holds for GSuperUsers.
    TRmtStringList &GUsers() { return FUsers; }
    TRmtStringList &GSuperUsers() { return FSuperUsers; }
    // Milliseconds since some start; auto-close measures with it. Tests inject their own.
    std::function<qint64()> Clock;

    virtual bool GetActive() const = 0;
    // CheckAutoClose ends a session by calling this with false, through the event loop when it
    // runs on another thread than the client's.
    virtual void SetActive(bool value) = 0;
    virtual QString GetLoginUserName() const = 0;
    virtual void SetLoginUserName(const QString &name) = 0;
    virtual bool GetGParamsLoaded() const = 0;
    virtual void SetGParamsLoaded(bool value) = 0;
    virtual bool GetUserVisible() const = 0;
    virtual void SetUserVisible(bool value) = 0;
    virtual bool GetUserNotify() const = 0;
    virtual void SetUserNotify(bool value) = 0;

    // --- events ---
    TRmtPortalEvent OnLogIn, OnLogOut;
    // Handlers may stay empty: the dispatchers pass whether one is set as callEvent, so that an
    // empty function is not called.
    TRmtPortalDataEvent OnStart, OnParams;
    // OnError and OnFatalError get plain text drawn from the error value, which is empty when
    // there is no value or it can't be turned into text.
    TRmtPortalMsgEvent OnError, OnFatalError, OnInformationMessage;
    TRmtPortalUserEvent OnUserLoggedIn, OnUserLoggedOut;
    // The arguments are the group first, then the user; both are strings, so swapping them still
    // compiles.
    TRmtPortalGroupEvent On_UserJoinedMyGroup, On_UserLeftMyGroup, On_JoinedUsersGroup, On_LeftUsersGroup;
    TPortalEventNotification OnEventNotification;

    // --- modules and handlers ---
    void AddModule(TRmtPModule *module);
    void RemoveModule(TRmtPModule *module);
    const TRmtPModuleList &Modules() const { return FModules; }
    // Returns the handle RemoveNotificationHandler takes.
    int AddNotificationHandler(TPortalEventNotification handler);
    void RemoveNotificationHandler(int handle);

    bool IsAllowedUser(const QString &user) const;
    bool IsSuperUser(const QString &user) const;
    // A copy of the user's login record as it joined one of my groups; none when unknown.
    std::unique_ptr<TRmtRecord> GroupUserInfo(const QString &user) const;

    // --- sending ---
    virtual bool TryBeginSend() = 0;
    virtual void StoreGParam(QObject *sender, const QString &name, TRmtValuePtr value) = 0;
    // The unique_ptr parameters here and in the calls below move ownership to the client; the
    // caller's pointer is empty afterwards.
    virtual void AddGParamItems(QObject *sender, const QString &name, std::unique_ptr<TRmtRecord> items) = 0;
    virtual void DelGParamItems(QObject *sender, const QString &name, std::unique_ptr<TRmtRecord> items) = 0;
    virtual void BeginSendBatch() = 0;
    virtual void EndSendBatch(QObject *sender) = 0;
    virtual void SendNow(QObject *sender) = 0;
    virtual void SendToUser(QObject *sender, const QString &user, std::unique_ptr<TRmtFunctionInfo> data) = 0;
    virtual void SendToGroup(QObject *sender, const QString &group, std::unique_ptr<TRmtFunctionInfo> data) = 0;
    virtual void AddUserToGroup(QObject *sender, const QString &user, const QString &group) = 0;
    virtual void RemoveUserFromGroup(QObject *sender, const QString &user, const QString &group) = 0;
    virtual void RemoveGroup(QObject *sender, const QString &group) = 0;
    virtual void LeaveUserGroup(QObject *sender, const QString &user, const QString &group) = 0;
    virtual void ChangePassword(QObject *sender, const QString &userName, const QString &oldPassword,
                                const QString &newPassword) = 0;

    // --- firing events ---
    // Log and notifications before and after; the handler in between when callEvent.
    virtual void CallObjDataEvent(QObject *sender, const QString &event, TRmtValue *data, const void *obj,
                                  const TPortalEventHandler &handler, bool callEvent);
    // Passes the client itself as obj, which marks the event as the client's own and not that of
    // some other object.
    void CallDataEvent(QObject *sender, const QString &event, TRmtValue *data, const TPortalEventHandler &handler,
                       bool callEvent)
    {
        CallObjDataEvent(sender, event, data, this, handler, callEvent);
    }
    // For events without data: the handler gets a null value and must not read it, as the ones in
    // DoLogIn and DoLogOut don't.
    void CallEvent(QObject *sender, const QString &event, const TPortalEventHandler &handler, bool callEvent)
    {
        CallObjDataEvent(sender, event, nullptr, this, handler, callEvent);
    }

    // --- dispatchers ---
    void DoLogIn(QObject *sender);
    void DoLogOut(QObject *sender);
    void DoError(QObject *sender, TRmtValue *data);
    void DoFatalError(QObject *sender, TRmtValue *data);
    void DoStart(QObject *sender, TRmtValue *data);
    void DoParams(QObject *sender, TRmtValue *data);
    void DoUserLoggedIn(QObject *sender, const QString &user);
    void DoUserLoggedOut(QObject *sender, const QString &user);
    void DoUserJoinedMyGroup(QObject *sender, const QString &group, const TRmtRecord *rec, const QString &user);
    void DoUserLeftMyGroup(QObject *sender, const QString &group, const TRmtRecord *rec, const QString &user);
    void DoJoinedUsersGroup(QObject *sender, const QString &group, const TRmtRecord *rec, const QString &user);
    void DoLeftUsersGroup(QObject *sender, const QString &group, const TRmtRecord *rec, const QString &user);
    void DoReceiveStart(QObject *sender);
    void DoDataReceived(QObject *sender, const QString &from, TRmtFunctionInfo *call);
    void DoReceiveDone(QObject *sender);
    void DoSendCycle(QObject *sender);
    void CheckAutoClose();

    QTimer &AutoCloseTimer() { return FAutoCloseTimer; }
    QTimer &PingTimer() { return FPingTimer; }

protected:
    // callEvent is a reference, so an override can still change whether the application's handler
    // is to run.
    virtual void DoEventOccured(QObject *sender, bool before, bool &callEvent, TRmtValue *data, const void *obj,
                                const QString &userName, const QString &event);
    // Runs step on the main thread when events are synchronised and sender is a worker's connection.
    virtual void RunSynced(QObject *sender, const std::function<void()> &step) { (void)sender, step(); }
    // The lists from a "Params" record.
    void LoadAccessParams(TRmtValue *data);
    // Sends the edits of one list to the gateway's copy of it.
    void SyncAccessList(TRmtStringList &list, TRmtStringList &gateway, const QString &name);
    void RunNotifications(QObject *sender, bool before, const QString &event, const QString &uname, const void *obj,
                          TRmtValue *data);
    // Empties the active users of each module and then calls handle on it; a null handle means
    // clearing only.
    void ClearModules(void (TRmtPModule::*handle)(QObject *), QObject *sender);
    void FireGroupEvent(QObject *sender, const QString &event, const QString &group, const TRmtRecord *rec,
                        const QString &user, const TRmtPortalGroupEvent &handler);

    TRmtPModuleList FModules;
    std::vector<TnxpNotificationHandlerContainer> FHandlers;
    int FNextHandle = 1;
    TRmtStringList FUsers, FSuperUsers, FGwUsers, FGwSuperUsers;
    bool FRestrictAccess = false;
    bool FLoadingLists = false;
    // Guards FGroupUsers. It is mutable so that const methods such as GroupUserInfo can lock it
    // too.
    mutable std::mutex FGroupLock;
    // One entry per user name, not per group: a copy of the user's info record, or an empty record
    // when the join brought none. DoUserLeftMyGroup drops the entry only after the event has been
    // fired.
    TRmtRecord FGroupUsers;
    // Holds a Clock value, for which 0 can be a real time, hence -1 as the mark. It is atomic so
    // that it can be set and read on different threads without a lock.
    std::atomic<qint64> FLoginTime{-1}; // -1 while logged out
    // A QTimer may only be started and stopped on the thread it lives in, so the dispatchers do
    // both through invokeMethod.
    QTimer FAutoCloseTimer;
    QTimer FPingTimer;
    int FPingInterval = 10;
};
