/*
 * Implements the portal modules, their ordered list, and a sorted string list that reports
 * changes. A module registers with one client through SetClient, and its events leave through
 * CallModuleEvent or CallUIEvent, which hand the application's handler to that client. The set of
 * active users and its counter change together under FModuleLock. The destructor first dissolves
 * the links to other modules and then leaves the client.
 */
#include "remote/Lib/PortalModules.h"

#include "core/LogThread.h"
#include "remote/Lib/PortalClient.h"
#include "remote/Lib/RmtErrors.h"

#include <algorithm>

void TRmtPModuleList::Add(TRmtPModule *module)
{
    // Removing first keeps the entry unique; adding a listed module again moves it to the end.
    Remove(module);
    FItems.push_back(module);
}

void TRmtPModuleList::Remove(TRmtPModule *module)
{
    const auto found = std::find(FItems.begin(), FItems.end(), module);
    if (found != FItems.end())
        FItems.erase(found);
}

TRmtPModule *TRmtPModuleList::Get(qsizetype index) const
{
    if (index < 0 || index >= Count())
        throw ERmtPlain(QStringLiteral("TRmtPModuleList.Get returned NIL"));
    return FItems[std::size_t(index)];
}

qsizetype TRmtStringList::IndexOf(const QString &s) const
{
    // The binary search needs FItems sorted by this same case-insensitive comparison; Add must use
    // the identical one.
    const auto found = std::lower_bound(FItems.begin(), FItems.end(), s, [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    if (found != FItems.end() && found->compare(s, Qt::CaseInsensitive) == 0)
        return found - FItems.begin();
    return -1;
}

void TRmtStringList::Add(const QString &s)
{
    if (Contains(s))
        return;
    // The first position not less than s keeps the order. With "alpha" and "Gamma" stored, "beta"
    // goes in at index 1, while "GAMMA" was already dropped above and the stored spelling stays.
    const auto at = std::lower_bound(FItems.begin(), FItems.end(), s, [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    FItems.insert(at, s);
    Changed();
}

void TRmtStringList::Delete(qsizetype i)
{
    FItems.removeAt(i);
    Changed();
}

void TRmtStringList::Remove(const QString &s)
{
    const qsizetype i = IndexOf(s);
    if (i >= 0)
        Delete(i);
}

void TRmtStringList::Clear()
{
    FItems.clear();
    Changed();
}

void TRmtStringList::Assign(const QStringList &items)
{
    // The bracket turns the Clear and every Add into a single OnChange, which also fires when
    // items is empty because Clear reports a change.
    BeginUpdate();
    Clear();
    for (const QString &item : items)
        Add(item);
    EndUpdate();
}

void TRmtStringList::EndUpdate()
{
    // Updates nest, so only the outermost end reports. The flag is reset before the call so that a
    // handler can start an update of its own.
    if (--FUpdating == 0 && FChangedInUpdate) {
        FChangedInUpdate = false;
        Changed();
    }
}

void TRmtStringList::Changed()
{
    if (FUpdating > 0) {
        FChangedInUpdate = true;
        return;
    }
    if (OnChange)
        OnChange();
}

TRmtPModule::~TRmtPModule()
{
    // A linked module drops its reference and removes its link in UnlinkModule.
    while (FLinks.Count() > 0) {
        TRmtPModule *linked = FLinks.Get(0);
        linked->UnlinkModule(this);
        // The base UnlinkModule does nothing, so this removal guarantees that the loop ends; it is
        // harmless if the link is already gone.
        FLinks.Remove(linked);
    }
    if (FClient)
        FClient->RemoveModule(this);
}

void TRmtPModule::SetClient(TAbsPortalClient *client)
{
    if (client == FClient)
        return;
    if (FClient)
        FClient->RemoveModule(this);
    // Set between the two calls, so code reached from AddModule already sees the new client
    // through Client().
    FClient = client;
    if (FClient)
        FClient->AddModule(this);
}

bool TRmtPModule::IsActiveUser(const QString &user) const
{
    // FModuleLock is not recursive: code holding it must not call another method that takes it,
    // such as GetActiveUserCount.
    std::lock_guard guard(FModuleLock);
    const TRmtValueObject *value = FActiveUsers.GetObject(user);
    return value && FActiveUsers.GetBoolean(user);
}

bool TRmtPModule::SetActiveUser(const QString &user, bool active)
{
    std::lock_guard guard(FModuleLock);
    const bool now = FActiveUsers.GetObject(user) && FActiveUsers.GetBoolean(user);
    if (now == active)
        return false;
    if (active) {
        FActiveUsers.SetBoolean(user, true);
        ++FActiveCount;
    } else {
        FActiveUsers.SetBoolean(user, false);
        // Users who left stay in the record as false until the last one goes. With A and B active,
        // A leaving gives count 1 and keeps both names; B leaving gives 0 and empties the record.
        if (--FActiveCount <= 0) {
            FActiveCount = 0;
            FActiveUsers.Clear();
        }
    }
    return true;
}

int TRmtPModule::GetActiveUserCount() const
{
    std::lock_guard guard(FModuleLock);
    return FActiveCount;
}

void TRmtPModule::ClearActiveUsers()
{
    std::lock_guard guard(FModuleLock);
    FActiveUsers.Clear();
    FActiveCount = 0;
}

void TRmtPModule::DoUserJoined(QObject *sender, const QString &user)
{
    TRmtValue data(std::make_unique<TRmtTextValue>(user));
    // The lambda is never empty, so the last argument tells the client whether a handler is really
    // assigned; calling an empty std::function would throw.
    CallModuleEvent(
        sender, QStringLiteral("NewUser"), &data, [this, user](TRmtValue *) { OnUserJoined(this, user); },
        bool(OnUserJoined));
}

void TRmtPModule::DoUserLeft(QObject *sender, const QString &user)
{
    TRmtValue data(std::make_unique<TRmtTextValue>(user));
    CallModuleEvent(
        sender, QStringLiteral("OldUser"), &data, [this, user](TRmtValue *) { OnUserLeft(this, user); },
        bool(OnUserLeft));
}

bool TRmtPModule::DoQueryAccess(QObject *sender, const QString &user)
{
    // Without a handler the data holds the refusal, so the log and notifications see it.
    TRmtValue data(std::make_unique<TRmtBooleanValue>(false));
    if (OnQueryAccess) {
        data.SetText(user);
        CallModuleEvent(
            sender, QStringLiteral("QueryAccess"), &data,
            [this, user](TRmtValue *value) {
                // A handler that leaves allow untouched admits the user.
                bool allow = true;
                OnQueryAccess(this, user, allow);
                value->SetObject(std::make_unique<TRmtBooleanValue>(allow));
            },
            true);
        try {
            // Access needs a Boolean true left by the lambda. If no client is attached the lambda
            // never runs, and the answer is false.
            return data.GetType() == TRmtValueKind::Boolean && data.GetBoolean();
        } catch (const ERmtError &) {
            return false;
        }
    }
    if (!FRefusalLogged) {
        FRefusalLogged = true;
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TRmtPModule.DoQueryAccess > no access handler; every user is refused"));
    }
    CallModuleEvent(sender, QStringLiteral("QueryAccess"), &data, {}, false);
    return false;
}

void TRmtPModule::CallModuleEvent(QObject *sender, const QString &event, TRmtValue *data,
                                  const TPortalEventHandler &handler, bool callEvent)
{
    // Without a client the event is dropped and the handler is not run.
    if (FClient)
        FClient->CallObjDataEvent(sender, event, data, this, handler, callEvent);
}

void TRmtPModule::CallUIEvent(QObject *sender, const QString &event, const void *ui, const TPortalEventHandler &handler,
                              bool callEvent)
{
    if (FClient)
        FClient->CallObjDataEvent(sender, event, nullptr, ui, handler, callEvent);
}
