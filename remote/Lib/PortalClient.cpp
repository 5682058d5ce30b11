/*
 * Keeps a portal client's access lists, modules, timers and event notifications. Changes to the
 * user lists run through SyncAccessList, which compares them with a copy of what the gateway holds
 * and sends just the differences, while LoadAccessParams fills both sides from the gateway without
 * sending. Events go through CallObjDataEvent, which notifies before and after the event's own
 * handler; DoEventOccured logs each notification and then passes it to the registered handlers.
 */
#include "remote/Lib/PortalClient.h"

#include "core/LogThread.h"
#include "remote/Lib/RmtErrors.h"

#include <QElapsedTimer>
#include <QMetaObject>

namespace {

// The monotonic milliseconds every client counts from unless a test injects a clock.
qint64 SteadyMs()
{
    // Started once, at the first call, so that times taken by different clients share one origin
    // and can be compared.
    static QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

} // namespace

// The ping timer runs from the start and its ticks do nothing while the client is inactive. The
// auto-close timer only gets its interval here, 60000 ms or one check a minute, and is not
// started.
TAbsPortalClient::TAbsPortalClient(QObject *parent)
    : QObject(parent)
    , Clock(SteadyMs)
{
    FAutoCloseTimer.setInterval(60000);
    connect(&FAutoCloseTimer, &QTimer::timeout, this, [this] { CheckAutoClose(); });
    FPingTimer.setInterval(FPingInterval * 1000);
    connect(&FPingTimer, &QTimer::timeout, this, [this] {
        if (GetActive())
            SendNow(nullptr);
    });
    FPingTimer.start();
    FUsers.OnChange = [this] {
        SyncAccessList(FUsers, FGwUsers, QStringLiteral("AllowUsers"));
    };
    FSuperUsers.OnChange = [this] {
        SyncAccessList(FSuperUsers, FGwSuperUsers, QStringLiteral("SuperUsers"));
    };
}

TAbsPortalClient::~TAbsPortalClient()
{
    FAutoCloseTimer.stop();
    // Nothing in this loop shortens FModules directly: it ends only because SetClient(nullptr) is
    // expected to take the module off the list. Taking index 0 each time stays valid while the
    // list shrinks.
    while (FModules.Count() > 0)
        FModules.Get(0)->SetClient(nullptr);
}

void TAbsPortalClient::SetPingGatewayIntervalInSec(int seconds)
{
    FPingInterval = seconds;
    // A timer of interval 0 stays silent.
    if (seconds <= 0) {
        FPingTimer.stop();
        return;
    }
    // Seconds become milliseconds, so 20 gives 20000. Starting a running timer restarts it, and
    // the next ping comes a full interval from now.
    FPingTimer.start(seconds * 1000);
}

// The gateway is told only of a real change and only when GwStoreParams is set; the local value is
// set in either case. LoadAccessParams writes the field directly, so a loaded value is not sent
// back.
void TAbsPortalClient::SetGRestrictAccess(bool value)
{
    if (value != FRestrictAccess && GwStoreParams)
        StoreGParam(nullptr, QStringLiteral("RestrictAccess"), std::make_unique<TRmtBooleanValue>(value));
    FRestrictAccess = value;
}

void TAbsPortalClient::AddModule(TRmtPModule *module)
{
    FModules.Add(module);
}

void TAbsPortalClient::RemoveModule(TRmtPModule *module)
{
    FModules.Remove(module);
}

// Handles count upwards and are not given out again after a removal, so an old handle cannot
// remove a newer handler.
int TAbsPortalClient::AddNotificationHandler(TPortalEventNotification handler)
{
    const int handle = FNextHandle++;
    FHandlers.push_back({handle, std::move(handler)});
    return handle;
}

void TAbsPortalClient::RemoveNotificationHandler(int handle)
{
    for (auto it = FHandlers.begin(); it != FHandlers.end(); ++it) {
        if (it->Matches(handle)) {
            // Erasing invalidates the iterator, so the loop must end here. An unknown handle is
            // simply ignored.
            FHandlers.erase(it);
            return;
        }
    }
}

// With the restriction off every user passes; with it on, an empty list admits nobody. IsSuperUser
// does not depend on this switch.
bool TAbsPortalClient::IsAllowedUser(const QString &user) const
{
    return !FRestrictAccess || FUsers.Contains(user);
}

bool TAbsPortalClient::IsSuperUser(const QString &user) const
{
    return FSuperUsers.Contains(user);
}

// The caller owns the copy and may use it after the lock is released. Null when the user is absent
// or the stored value is not a record.
std::unique_ptr<TRmtRecord> TAbsPortalClient::GroupUserInfo(const QString &user) const
{
    std::lock_guard guard(FGroupLock);
    auto *record = dynamic_cast<const TRmtRecord *>(FGroupUsers.GetObject(user));
    if (!record)
        return nullptr;
    return std::unique_ptr<TRmtRecord>(static_cast<TRmtRecord *>(record->copyOf().release()));
}

// Without a record the present settings stay as they are. In a record, an absent RestrictAccess
// means false and an absent list becomes empty.
void TAbsPortalClient::LoadAccessParams(TRmtValue *data)
{
    TRmtRecord *params = data ? data->GetRecord() : nullptr;
    if (!params)
        return;
    // The users are the field names of the list's record; the values behind them are not
    // evaluated.
    const auto names = [params](const QString &field) {
        QStringList list;
        auto *record = dynamic_cast<TRmtRecord *>(params->GetObject(field));
        for (qsizetype i = 0; record && i < record->GetFieldCount(); ++i) {
            if (record->GetObject(record->GetFieldName(i)))
                list << record->GetFieldName(i);
        }
        return list;
    };
    FRestrictAccess =
        params->GetObject(QStringLiteral("RestrictAccess")) && params->GetBoolean(QStringLiteral("RestrictAccess"));
    // The gateway's copies first, so the change handlers find nothing to send.
    FLoadingLists = true;
    FGwUsers.Assign(names(QStringLiteral("AllowUsers")));
    FUsers.Assign(FGwUsers.Strings());
    FGwSuperUsers.Assign(names(QStringLiteral("SuperUsers")));
    FSuperUsers.Assign(FGwSuperUsers.Strings());
    FLoadingLists = false;
}

// Brings gateway in line with list. With list "ann, bob" and gateway "bob, carl" it adds ann with
// true and deletes carl with false. The gateway copy is updated even when GwStoreParams is off, so
// those differences are not sent later.
void TAbsPortalClient::SyncAccessList(TRmtStringList &list, TRmtStringList &gateway, const QString &name)
{
    if (FLoadingLists)
        return;
    for (const QString &entry : list.Strings()) {
        const QString trimmed = entry.trimmed();
        if (trimmed.isEmpty() || gateway.Contains(trimmed))
            continue;
        // Added at once, so a second entry with the same name in the list is skipped and not sent
        // again.
        gateway.Add(trimmed);
        if (GwStoreParams) {
            auto items = std::make_unique<TRmtRecord>();
            items->SetBoolean(trimmed, true);
            AddGParamItems(nullptr, name, std::move(items));
        }
    }
    // Entries compare trimmed, so one written with blanks is not taken for a removed one.
    TRmtStringList present;
    for (const QString &entry : list.Strings())
        present.Add(entry.trimmed());
    // Runs backwards because Delete shifts the later entries down; going forwards would skip the
    // one after each deletion.
    for (qsizetype i = gateway.Count() - 1; i >= 0; --i) {
        const QString entry = gateway.At(i);
        if (present.Contains(entry))
            continue;
        gateway.Delete(i);
        if (GwStoreParams) {
            auto items = std::make_unique<TRmtRecord>();
            items->SetBoolean(entry, false);
            DelGParamItems(nullptr, name, std::move(items));
        }
    }
}

// The user name is read once, so both notifications carry the same one even if the handler changes
// the login. With callEvent false the handler is left out but both notifications still go out.
void TAbsPortalClient::CallObjDataEvent(QObject *sender, const QString &event, TRmtValue *data, const void *obj,
                                        const TPortalEventHandler &handler, bool callEvent)
{
    const QString user = GetLoginUserName();
    DoEventOccured(sender, true, callEvent, data, obj, user, event);
    if (callEvent && handler)
        RunSynced(sender, [&] { handler(data); });
    DoEventOccured(sender, false, callEvent, data, obj, user, event);
}

// Logging and notifying have separate try blocks, so a failing log does not keep the handlers from
// running. A std::exception caught here is logged and does not reach the code that raised the
// event.
void TAbsPortalClient::DoEventOccured(QObject *sender, bool before, bool &, TRmtValue *data, const void *obj,
                                      const QString &userName, const QString &event)
{
    if (PortalLog) {
        try {
            if (!PortalLog->IsFiltered(event))
                PortalLog->WriteEvent(before, event, data, obj == this ? this : nullptr, sender);
        } catch (const std::exception &e) {
            TLogThread::Log(QStringLiteral("ERROR"),
                            QStringLiteral("Error in DoEventOccured Logging: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    try {
        RunSynced(sender, [&] { RunNotifications(sender, before, event, userName, obj, data); });
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("Error in DoEventOccured Execution: %1").arg(QString::fromUtf8(e.what())));
    }
}

void TAbsPortalClient::RunNotifications(QObject *sender, bool before, const QString &event, const QString &uname,
                                        const void *obj, TRmtValue *data)
{
    bool flag = true;
    // Works on a copy, so a handler may add or remove handlers during the call; the change counts
    // from the next event.
    const auto handlers = FHandlers;
    for (const auto &container : handlers)
        container.Handler(sender, before, event, uname, obj, data, flag);
    // Clearing flag does not stop the remaining registered handlers; it only keeps
    // OnEventNotification, which comes last, from being called.
    if (flag && OnEventNotification)
        OnEventNotification(sender, before, event, uname, obj, data, flag);
}
