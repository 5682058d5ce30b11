/*
 * Turns what happens to linked objects into named record fields and collects them until they are
 * fetched. Creations, property changes, events, method calls and destructions gather in a pending
 * record, move on to the outgoing value and leave through TakeData, with a notification when data
 * first becomes ready. Broadcasts take a separate path: a process-wide table leads from group and
 * channel to the subscribed managers, and each one's share waits for TakeBroadcast. The group name
 * should be set before the first subscription, because the table keys are built from it.
 */
#include "remote/Lib/RmtRemoteObjects.h"

#include <algorithm>
#include <mutex>

namespace {

// Managers with subscribers, by group name + "." + channel.
struct Subscriptions
{
    // Guards more than the table: each manager's group name, channel lists and waiting broadcast
    // are also read and written under it, since Broadcast reaches into other managers.
    std::mutex lock;
    // The pointers do not own the managers; a manager takes itself out in its destructor.
    std::map<QString, std::vector<TRmtRemoteObjectManager *>> managers;
};

Subscriptions &subscriptions()
{
    // Built on first use, so a manager created during static initialisation already finds the
    // table.
    static Subscriptions instance;
    return instance;
}

[[noreturn]] void unsupported(const TRmtObject &object, const char *operation)
{
    throw ERmtObjectLinks(QStringLiteral("%1 not supported by %2")
                              .arg(QLatin1StringView(operation), QLatin1StringView(object.ClassName())));
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

} // namespace

// This handler and the four after it refuse their operation with an ERmtObjectLinks that names the
// operation and the object's class.
void TRmtLinkedObject::ObjectPropSet(TRmtObject *, TRmtObjectCall &)
{
    unsupported(*this, "ObjectPropSet");
}
void TRmtLinkedObject::ObjectEventSet(TRmtObject *, TRmtObjectCall &)
{
    unsupported(*this, "ObjectEventSet");
}
void TRmtLinkedObject::ObjectEventCall(TRmtObject *, TRmtObjectCall &)
{
    unsupported(*this, "ObjectEventCall");
}
void TRmtLinkedObject::ObjectMethodCall(TRmtObject *, TRmtObjectCall &)
{
    unsupported(*this, "ObjectMethodCall");
}
void TRmtLinkedObject::ObjectBroadcast(TRmtObject *, TRmtObjectCall &)
{
    unsupported(*this, "ObjectBroadcast");
}

TRmtRemoteObjectManager::TRmtRemoteObjectManager(bool serverSide)
    : TRmtObjectManager(serverSide)
{}

TRmtRemoteObjectManager::~TRmtRemoteObjectManager()
{
    // Switched off first, so that releasing the links below records nothing.
    Active = false;
    {
        // The manager leaves the table before its links go, so a broadcast from another thread
        // cannot reach a link that is being released. ReleaseLinks runs after this block because
        // the mutex is not recursive.
        std::lock_guard guard(subscriptions().lock);
        for (const auto &channel : FChannels) {
            auto found = subscriptions().managers.find(FGroupName + u'.' + channel.first);
            if (found == subscriptions().managers.end())
                continue;
            std::erase(found->second, this);
            if (found->second.empty())
                subscriptions().managers.erase(found);
        }
        FChannels.clear();
    }
    ReleaseLinks();
}

QString TRmtRemoteObjectManager::GetGroupName() const
{
    std::lock_guard guard(subscriptions().lock);
    return FGroupName;
}

void TRmtRemoteObjectManager::SetGroupName(const QString &name)
{
    std::lock_guard guard(subscriptions().lock);
    FGroupName = name;
}

TRmtObjectLink &TRmtRemoteObjectManager::AddObject(std::unique_ptr<TRmtObject> obj)
{
    // A preset FCreatingID is used once and reset: with 7 set, this object gets 7 and the next one
    // a new number.
    const std::int64_t id = FCreatingID != 0 ? std::exchange(FCreatingID, 0) : NewID();
    auto link = std::make_unique<TRmtObjectLink>(*this, obj.get(), id);
    // The reference is taken before ownership of the link moves on; the link itself stays at the
    // same address.
    TRmtObjectLink &entered = *link;
    RegisterLink(std::move(link));
    FObjects[id] = std::move(obj);
    return entered;
}

// The link is released while its object still exists, and the object is destroyed after that. An
// unknown id has no effect.
void TRmtRemoteObjectManager::ReleaseObject(std::int64_t id)
{
    if (TRmtObjectLink *link = FindLink(id))
        link->Release();
    FObjects.erase(id);
}

// --- recording ---

void TRmtRemoteObjectManager::Record(QChar letter, std::int64_t id, const QString &name, const TRmtValueObject *data,
                                     bool replace)
{
    if (!Active)
        return;
    // The key joins the letter, the id and the name: setting "Text" on link 12 gives "P12Text",
    // and destroying that link gives "D12".
    const QString key = letter + QString::number(id) + name;
    // The data is copied, so the caller's object may change or go away before the batch is
    // fetched.
    TRmtValuePtr value = data ? data->copyOf() : nullptr;
    if (FPending && FPendingKeys.contains(key) && replace) {
        // A property set without merging replaces the waiting one.
        FPending->SetObject(key, nullptr);
        // The slot had to be emptied first because SetObject refuses to overwrite a different
        // object. The entry keeps its original place in the batch.
        FPending->SetObject(key, std::move(value));
    } else {
        // A repeated key that may not replace the earlier one closes the batch. Two calls of one
        // event thus land in two records, both survive, and their order is kept.
        if (FPending && FPendingKeys.contains(key))
            Flush();
        if (!FPending)
            FPending = std::make_unique<TRmtRecord>();
        // SetObject would drop a null value, but an entry without data, such as a destruction,
        // must still be sent.
        FPending->AppendField(key, std::move(value));
        FPendingKeys.insert(key);
    }
    // One notification covers everything recorded until TakeData clears the flag. During an update
    // it is held back, and EndUpdate makes up for it.
    if (!FDataReady && !IsUpdating()) {
        FDataReady = true;
        Notify();
    }
}

// Moves the pending record to the outgoing value. The first batch is stored as a bare record, the
// second turns it into an array of two, and later ones are appended, so the receiver must handle
// both forms.
void TRmtRemoteObjectManager::Flush()
{
    if (!FPending)
        return;
    FPendingKeys.clear();
    std::unique_ptr<TRmtRecord> record = std::move(FPending);
    if (!FOutgoing) {
        FOutgoing = std::make_unique<TRmtValue>(std::move(record));
        return;
    }
    if (auto *array = dynamic_cast<TRmtArray *>(FOutgoing->GetObject())) {
        array->AppendItem(std::move(record));
        return;
    }
    auto array = std::make_unique<TRmtArray>();
    array->AppendItem(FOutgoing->copyOf());
    array->AppendItem(std::move(record));
    FOutgoing = std::make_unique<TRmtValue>(std::move(array));
}

// A notification that records more data can come back here. The inner call just sets FNotifyAgain
// and the outer loop runs once more, so the calls do not nest.
void TRmtRemoteObjectManager::Notify()
{
    if (FNotifying) {
        FNotifyAgain = true;
        return;
    }
    FNotifying = true;
    do {
        FNotifyAgain = false;
        NotifyDataReady();
    } while (FNotifyAgain);
    FNotifying = false;
}

void TRmtRemoteObjectManager::ObjectDestroyed(TRmtObjectLink &link)
{
    Record(u'D', link.ID(), QString(), nullptr, false);
}

void TRmtRemoteObjectManager::ObjectCreated(TRmtObjectLink &link, TRmtObjectCall &call)
{
    Record(u'C', link.ID(), call.Name, call.GetObject(), false);
}

void TRmtRemoteObjectManager::PropertySet(TRmtObjectLink &link, TRmtObjectCall &call, bool merge)
{
    // Without merging, the new value replaces a waiting one; with merging, both are kept, the
    // later one in a new batch.
    Record(u'P', link.ID(), call.Name, call.GetObject(), !merge);
}

void TRmtRemoteObjectManager::EventSet(TRmtObjectLink &link, TRmtObjectCall &call)
{
    Record(u'S', link.ID(), call.Name, call.GetObject(), false);
}

void TRmtRemoteObjectManager::EventCalled(TRmtObjectLink &link, TRmtObjectCall &call)
{
    Record(u'E', link.ID(), call.Name, call.GetObject(), false);
}

void TRmtRemoteObjectManager::MethodCalled(TRmtObjectLink &link, TRmtObjectCall &call)
{
    Record(u'M', link.ID(), call.Name, call.GetObject(), false);
}

void TRmtRemoteObjectManager::EndUpdate()
{
    TRmtObjectManager::EndUpdate();
    // Acts when the outermost update ends, and only if something was recorded and has not been
    // announced yet.
    if (!IsUpdating() && !FDataReady && (FPending || FOutgoing)) {
        FDataReady = true;
        Notify();
    }
}

// Gives null until the data has been marked ready, so changes recorded inside a first update are
// not fetched halfway. Clearing the flag lets the next recorded change notify again.
TRmtValuePtr TRmtRemoteObjectManager::TakeData()
{
    if (!FDataReady)
        return nullptr;
    Flush();
    FDataReady = false;
    return std::move(FOutgoing);
}

// --- subscriptions ---

void TRmtRemoteObjectManager::Subscribe(TRmtObjectLink &link, const QString &channel)
{
    std::lock_guard guard(subscriptions().lock);
    // The manager enters the shared list once per channel, with the first link; further links only
    // join its own list. A link that subscribes twice is listed twice.
    auto [entry, added] = FChannels.try_emplace(channel);
    if (added)
        subscriptions().managers[FGroupName + u'.' + channel].push_back(this);
    entry->second.push_back(&link);
}

void TRmtRemoteObjectManager::Unsubscribe(TRmtObjectLink &link, const QString &channel)
{
    std::lock_guard guard(subscriptions().lock);
    if (FChannels.empty())
        throw ERmtObjectLinks(QStringLiteral("Can not unsubscribe, no subscription active on this Object Manager."));
    const auto entry = FChannels.find(channel);
    if (entry == FChannels.end()) {
        throw ERmtObjectLinks(
            QStringLiteral("Can not unsubscribe, Channel %1 not found on this Object Manager.").arg(quoted(channel)));
    }
    // Finds one entry, so a link that subscribed twice must also unsubscribe twice.
    const auto at = std::find(entry->second.begin(), entry->second.end(), &link);
    if (at == entry->second.end())
        throw ERmtObjectLinks(QStringLiteral("Can not unsubscribe, Object Link #%1 not found.").arg(link.ID()));
    if (entry->second.size() > 1) {
        entry->second.erase(at);
        return;
    }
    // The last link of the channel: the manager leaves the group's list too.
    const auto group = subscriptions().managers.find(FGroupName + u'.' + channel);
    if (group == subscriptions().managers.end()) {
        throw ERmtObjectLinks(QStringLiteral("Can not unsubscribe, Channel %1 not found for Group %2.")
                                  .arg(quoted(channel), quoted(FGroupName)));
    }
    const auto manager = std::find(group->second.begin(), group->second.end(), this);
    if (manager == group->second.end())
        throw ERmtObjectLinks(QStringLiteral("Can not unsubscribe, Object Manager not found."));
    // All lookups that can raise are done by now, so an error leaves both the manager's channels
    // and the shared table unchanged.
    FChannels.erase(entry);
    group->second.erase(manager);
    if (group->second.empty())
        subscriptions().managers.erase(group);
}

// Places a copy of the value with every manager subscribed to the channel in this group, the
// sender's own included if it is subscribed. The lock is held throughout, so no manager can finish
// its destruction meanwhile.
void TRmtRemoteObjectManager::Broadcast(const QString &channel, const TRmtValueObject *value)
{
    std::lock_guard guard(subscriptions().lock);
    const auto group = subscriptions().managers.find(FGroupName + u'.' + channel);
    if (group == subscriptions().managers.end())
        return;
    for (TRmtRemoteObjectManager *manager : group->second) {
        const auto links = manager->FChannels.find(channel);
        if (links == manager->FChannels.end())
            continue;
        // One record per manager with one field per link: links 3 and 8 on channel "news" give
        // "B3news" and "B8news", each with its own copy of the value.
        auto record = std::make_unique<TRmtRecord>();
        for (const TRmtObjectLink *link : links->second)
            record->AppendField(u'B' + QString::number(link->ID()) + channel, value ? value->copyOf() : nullptr);
        std::unique_ptr<TRmtValue> &out = manager->FBroadcastOut;
        // Grows like the outgoing value in Flush: a bare record first, then an array once a second
        // broadcast arrives before the first is fetched.
        if (!out) {
            out = std::make_unique<TRmtValue>(std::move(record));
        } else if (auto *array = dynamic_cast<TRmtArray *>(out->GetObject())) {
            array->AppendItem(std::move(record));
        } else {
            auto both = std::make_unique<TRmtArray>();
            both->AppendItem(out->copyOf());
            both->AppendItem(std::move(record));
            out = std::make_unique<TRmtValue>(std::move(both));
        }
        // Only the flag is set and no notification is sent, so the receiving side has to ask
        // through TakeBroadcast.
        manager->FBroadcastReady = true;
    }
}

// Takes the lock because another thread's Broadcast may be adding to this manager. The value is
// moved out, so the next broadcast starts afresh.
TRmtValuePtr TRmtRemoteObjectManager::TakeBroadcast()
{
    std::lock_guard guard(subscriptions().lock);
    if (!FBroadcastReady)
        return nullptr;
    FBroadcastReady = false;
    return std::move(FBroadcastOut);
}
