#pragma once
// Portal modules: features a logged-in user offers or uses through the gateway (desktop, file
// transfer, chat). A module is attached to one portal client, receives every portal event of it,
// sends its messages through the client and keeps the users currently using it.

#include "remote/Lib/RmtContainers.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <vector>

class TAbsPortalClient;
class TRmtConnection;
class TRmtPModule;

// Sender is the connection whose thread runs the event (or none); Obj the client, a module or a UI.
using TPortalEventNotification =
    std::function<void(QObject *sender, bool before, const QString &event, const QString &uname, const void *obj,
                       TRmtValue *data, bool &callEvent)>;
// Unpacks an event's data into the arguments of the application's handler.
using TPortalEventHandler = std::function<void(TRmtValue *data)>;

class TRmtPortalComponent
{
public:
    virtual ~TRmtPortalComponent() = default;
    static QString Version_Portal() { return QStringLiteral("7.8"); }
};

// Modules in attach order; a module is listed once.
class TRmtPModuleList
{
public:
    void Add(TRmtPModule *module);
    void Remove(TRmtPModule *module);
    qsizetype Count() const { return qsizetype(FItems.size()); }
    // Raises for an index outside the list.
    TRmtPModule *Get(qsizetype index) const;
    const std::vector<TRmtPModule *> &Items() const { return FItems; }

private:
    std::vector<TRmtPModule *> FItems;
};

// One extra notification handler. std::function cannot be compared, so a container is known by the
// handle AddNotificationHandler gave out.
struct TnxpNotificationHandlerContainer
{
    int Handle = 0;
    TPortalEventNotification Handler;
    bool Matches(int handle) const { return Handle == handle; }
};

// A sorted string list comparing without regard to case, with a change event.
class TRmtStringList
{
public:
    std::function<void()> OnChange;
    QStringList Strings() const { return FItems; }
    qsizetype Count() const { return FItems.size(); }
    QString At(qsizetype i) const { return FItems.at(i); }
    bool Contains(const QString &s) const { return IndexOf(s) >= 0; }
    qsizetype IndexOf(const QString &s) const;
    // Duplicates (in any case) are kept once.
    void Add(const QString &s);
    void Delete(qsizetype i);
    void Remove(const QString &s);
    void Clear();
    // Replaces the content in one update.
    void Assign(const QStringList &items);
    void BeginUpdate() { ++FUpdating; }
    void EndUpdate();

private:
    void Changed();
    QStringList FItems;
    int FUpdating = 0;
    bool FChangedInUpdate = false;
};

using TRmtPModuleUserAccessEvent = std::function<void(TRmtPModule *sender, const QString &user, bool &allow)>;
using TRmtPModuleUserEvent = std::function<void(TRmtPModule *sender, const QString &user)>;

class TRmtPModule : public TRmtPortalComponent
{
public:
    TRmtPModule() = default;
    TRmtPModule(const TRmtPModule &) = delete;
    TRmtPModule &operator=(const TRmtPModule &) = delete;
    ~TRmtPModule() override;

    TAbsPortalClient *Client() const { return FClient; }
    void SetClient(TAbsPortalClient *client);

    void AddModuleLink(TRmtPModule *module) { FLinks.Add(module); }
    void RemoveModuleLink(TRmtPModule *module) { FLinks.Remove(module); }

    bool IsActiveUser(const QString &user) const;
    // False when the user's state is already active.
    bool SetActiveUser(const QString &user, bool active);
    int GetActiveUserCount() const;
    bool HasActiveUsers() const { return GetActiveUserCount() > 0; }

    void DoUserJoined(QObject *sender, const QString &user);
    void DoUserLeft(QObject *sender, const QString &user);
    // Without an OnQueryAccess handler every user is refused.
    bool DoQueryAccess(QObject *sender, const QString &user);
    void CallModuleEvent(QObject *sender, const QString &event, TRmtValue *data, const TPortalEventHandler &handler,
                         bool callEvent);
    void CallUIEvent(QObject *sender, const QString &event, const void *ui, const TPortalEventHandler &handler,
                     bool callEvent);

    TRmtPModuleUserAccessEvent OnQueryAccess;
    TRmtPModuleUserEvent OnUserJoined, OnUserLeft;

    // --- what the client calls ---
    virtual void ClearActiveUsers();
    virtual void UnlinkModule(TRmtPModule *) {}
    virtual bool SendCheck(QObject *) { return false; }
    virtual void SendPrepare(QObject *) {}
    virtual void SendExecute(QObject *) {}
    virtual void HandleLogIn(QObject *) {}
    virtual void HandleLogOut(QObject *) {}
    virtual void HandleError(QObject *, TRmtValue *) {}
    virtual void HandleFatalError(QObject *, TRmtValue *) {}
    virtual void HandleStart(QObject *, TRmtValue *) {}
    virtual void HandleParams(QObject *, TRmtValue *) {}
    virtual void HandleReceiveStart(QObject *) {}
    virtual void HandleUserLoggedIn(QObject *, const QString &) {}
    virtual void HandleUserLoggedOut(QObject *, const QString &) {}
    virtual void HandleUserJoinedMyGroup(QObject *, const QString &, const QString &) {}
    virtual void HandleUserLeftMyGroup(QObject *, const QString &, const QString &) {}
    virtual void HandleJoinedUsersGroup(QObject *, const QString &, const QString &) {}
    virtual void HandleLeftUsersGroup(QObject *, const QString &, const QString &) {}
    virtual void HandleDataReceived(QObject *, const QString &, TRmtFunctionInfo *) {}
    virtual void HandleReceiveDone(QObject *) {}

private:
    TAbsPortalClient *FClient = nullptr;
    TRmtPModuleList FLinks;
    mutable std::mutex FModuleLock;
    TRmtRecord FActiveUsers;
    int FActiveCount = 0;
    bool FRefusalLogged = false;
};
