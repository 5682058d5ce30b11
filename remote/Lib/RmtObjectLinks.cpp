/*
 * Keeps linked objects findable in both directions: each manager owns its links in a map by ID and
 * mirrors those that have an owner in a second map by object address. RegisterLink fills both maps
 * and UnregisterLink clears both; a link's Release ends in UnregisterLink, which destroys it. The
 * active manager of each thread and the constructors by class name sit in one process-wide table
 * under a single mutex, while a manager's own maps are used without a lock.
 */
#include "remote/Lib/RmtObjectLinks.h"

#include "remote/Lib/RmtErrors.h"

#include <QMutex>
#include <QMutexLocker>
#include <thread>

namespace {

// The per-thread active managers and the constructor registry, shared by all threads.
struct ProcessTables
{
    QMutex lock;
    std::map<std::thread::id, TRmtObjectManager *> active;
    std::map<QString, TRmtObjectConstructor> constructors;
};

// Built on first use, so a constructor can be registered from another file's static initialiser
// whatever the start-up order; the language makes that first call thread-safe.
ProcessTables &tables()
{
    static ProcessTables instance;
    return instance;
}

} // namespace

void TRmtObjectLink::Release()
{
    // Destroys this link when it is the registered one, so nothing after this call may touch a
    // member.
    FManager.UnregisterLink(*this);
}

TRmtObjectManager::TRmtObjectManager(bool serverSide)
    : FServerSide(serverSide)
{}

TRmtObjectManager::~TRmtObjectManager()
{
    {
        // No thread may keep a manager that is gone as its active one.
        ProcessTables &t = tables();
        // The inner block frees the mutex before the links go: QMutex is not recursive here, and a
        // Release that asked for the active manager would deadlock.
        QMutexLocker locker(&t.lock);
        std::erase_if(t.active, [this](const auto &entry) { return entry.second == this; });
    }
    try {
        // Virtual calls stop at this class inside its destructor, so a derived manager's override
        // of ReleaseLinks is not run from here.
        ReleaseLinks();
    } catch (const ERmtError &) {
        // A corrupt table cannot be mended while the manager goes; its links go with it.
    }
}

std::int64_t TRmtObjectManager::NewID()
{
    FLastID += FServerSide ? 1 : -1;
    return FLastID;
}

void TRmtObjectManager::ReleaseLinks()
{
    while (!FLinks.empty()) {
        const auto first = FLinks.begin();
        const std::uint32_t key = first->first;
        if (!first->second)
            throw ERmtObjectLinks(QStringLiteral("TRmtObjectManager.FLinks corrupt"));
        first->second->Release();
        // A link that did not take itself out would be met again for ever.
        if (FLinks.count(key))
            throw ERmtObjectLinks(QStringLiteral("TRmtObjectManager.FLinks corrupt"));
    }
}

void TRmtObjectManager::BeginUpdate()
{
    ++FUpdateDepth;
}

void TRmtObjectManager::EndUpdate()
{
    if (FUpdateDepth == 0)
        throw ERmtObjectLinks(QStringLiteral("EndUpdate without BeginUpdate"));
    --FUpdateDepth;
}

void TRmtObjectManager::SetPending()
{
    FPending = true;
}

TRmtObjectLink *TRmtObjectManager::FindLink(std::int64_t id) const
{
    // The cast puts negative IDs at the top of the range: -1 is looked up as 4294967295, the key
    // RegisterLink stored it under.
    const auto it = FLinks.find(std::uint32_t(id));
    return it == FLinks.end() ? nullptr : it->second.get();
}

TRmtObject *TRmtObjectManager::FindObject(std::int64_t id) const
{
    if (id == 0)
        return nullptr;
    const TRmtObjectLink *link = FindLink(id);
    const QString head = QStringLiteral("TRmtObjectManager.FindObject: Object with xOID=%1").arg(id);
    if (!link)
        throw ERmtObjectLinks(head + QStringLiteral(" does NOT exist"));
    if (!link->Owner())
        throw ERmtObjectLinks(head + QStringLiteral(" is corrupt (no Owner set)"));
    return link->Owner();
}

std::int64_t TRmtObjectManager::FindOID(const TRmtObject *object) const
{
    if (!object)
        return 0;
    const auto it = FLinksByObject.find(object);
    if (it == FLinksByObject.end())
        throw ERmtObjectLinks(QStringLiteral("TRmtObjectManager.FindOID: Object not found"));
    if (it->second->ID() == 0)
        throw ERmtObjectLinks(QStringLiteral("TRmtObjectManager.FindOID: Found Object has invalid ID"));
    return it->second->ID();
}

void TRmtObjectManager::RegisterLink(std::unique_ptr<TRmtObjectLink> link)
{
    TRmtObjectLink &entered = *link;
    if (entered.Owner())
        FLinksByObject[entered.Owner()] = &entered;
    FLinks[std::uint32_t(entered.ID())] = std::move(link);
}

void TRmtObjectManager::UnregisterLink(TRmtObjectLink &link)
{
    // The object index goes first, because erasing from FLinks destroys link and its owner could
    // no longer be read. Both steps compare addresses, so an entry that now points to a different
    // link stays.
    const auto byObject = FLinksByObject.find(link.Owner());
    if (byObject != FLinksByObject.end() && byObject->second == &link)
        FLinksByObject.erase(byObject);
    const auto byID = FLinks.find(std::uint32_t(link.ID()));
    if (byID != FLinks.end() && byID->second.get() == &link)
        FLinks.erase(byID);
}

TRmtObjectCall::TRmtObjectCall(TRmtObjectManager *manager)
    : FManager(manager)
{
    if (!manager)
        throw ERmtObjectLinks(QStringLiteral("TRmtObjectCall.Create called with xManager=nil"));
}

// The answer lets a caller put the earlier manager back: with A active, setting B answers A, and
// setting A again answers B. A null manager is never stored, only erased.
TRmtObjectManager *SetActiveObjectManager(TRmtObjectManager *manager)
{
    ProcessTables &t = tables();
    QMutexLocker locker(&t.lock);
    const auto id = std::this_thread::get_id();
    const auto it = t.active.find(id);
    TRmtObjectManager *previous = it == t.active.end() ? nullptr : it->second;
    if (previous == manager)
        return previous;
    if (it != t.active.end())
        t.active.erase(it);
    if (manager)
        t.active[id] = manager;
    return previous;
}

TRmtObjectManager *GetActiveObjectManager()
{
    ProcessTables &t = tables();
    QMutexLocker locker(&t.lock);
    const auto it = t.active.find(std::this_thread::get_id());
    return it == t.active.end() ? nullptr : it->second;
}

TRmtObjectManager &CheckActiveObjectManager()
{
    TRmtObjectManager *manager = GetActiveObjectManager();
    if (!manager)
        throw ERmtObjectLinks(QStringLiteral("No active RMT Object Manager."));
    return *manager;
}

void RegisterObjectConstructor(const QString &className, TRmtObjectConstructor constructor)
{
    ProcessTables &t = tables();
    QMutexLocker locker(&t.lock);
    t.constructors[className] = std::move(constructor);
}

TRmtObjectConstructor FindObjectConstructor(const QString &className)
{
    ProcessTables &t = tables();
    QMutexLocker locker(&t.lock);
    const auto it = t.constructors.find(className);
    // Answers a copy, so the caller runs the constructor with the mutex released and the
    // constructor may itself call these functions.
    return it == t.constructors.end() ? TRmtObjectConstructor() : it->second;
}
