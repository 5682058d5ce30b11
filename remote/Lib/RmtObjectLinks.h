#pragma once
// Linked objects: objects that exist on both ends of the remote-call link under one shared 64-bit
// ID, carried as an OID value. The manager hands out IDs and finds objects by ID and IDs by object;
// the active manager is kept per thread. The remote object manager of the client derives from
// TRmtObjectManager and supplies the notifications.

#include "remote/Lib/RmtContainers.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class TRmtObjectManager;
class TRmtObjectCall;

enum class TRmtObjectLinkSupport : std::uint8_t { ol_None, ol_Manual, ol_AutoServer, ol_AutoClient, ol_AutoBoth };

// One registered link: the linked object (its owner) and its ID. Release unregisters it.
class TRmtObjectLink
{
public:
    TRmtObjectLink(TRmtObjectManager &manager, TRmtObject *owner, std::int64_t id)
        : FManager(manager)
        , FOwner(owner)
        , FID(id)
    {}
    virtual ~TRmtObjectLink() = default;

    TRmtObject *Owner() const { return FOwner; }
    std::int64_t ID() const { return FID; }
    // Unregisters the link from its manager, which drops it.
    virtual void Release();

private:
    TRmtObjectManager &FManager;
    TRmtObject *FOwner;
    std::int64_t FID;
};

class TRmtObjectManager : public TRmtObject
{
public:
    // Server-side managers count IDs up (1, 2, 3, ...), client-side ones down (-1, -2, -3, ...), so
    // the two ends never hand out the same ID, and 0 never names an object.
    explicit TRmtObjectManager(bool serverSide);
    ~TRmtObjectManager() override;
    const char *ClassName() const override { return "TRmtObjectManager"; }

    virtual std::int64_t NewID();
    virtual void ObjectDestroyed(TRmtObjectLink &link) = 0;
    virtual void Subscribe(TRmtObjectLink &link, const QString &channel) = 0;
    virtual void Unsubscribe(TRmtObjectLink &link, const QString &channel) = 0;
    // Releases every registered link.
    virtual void ReleaseLinks();
    virtual void ObjectCreated(TRmtObjectLink &link, TRmtObjectCall &call) = 0;
    virtual void PropertySet(TRmtObjectLink &link, TRmtObjectCall &call, bool flag) = 0;
    virtual void EventSet(TRmtObjectLink &link, TRmtObjectCall &call) = 0;
    virtual void EventCalled(TRmtObjectLink &link, TRmtObjectCall &call) = 0;
    virtual void MethodCalled(TRmtObjectLink &link, TRmtObjectCall &call) = 0;
    virtual void Broadcast(const QString &channel, const TRmtValueObject *value) = 0;
    virtual void BeginUpdate();
    // ERmtObjectLinks "EndUpdate without BeginUpdate" at depth 0.
    virtual void EndUpdate();
    virtual void SetPending();

    // The link registered under the ID's low 32 bits, or none.
    TRmtObjectLink *FindLink(std::int64_t id) const;
    // None for ID 0; ERmtObjectLinks for an unknown ID or a link without owner.
    TRmtObject *FindObject(std::int64_t id) const;
    // 0 for no object; ERmtObjectLinks for an object without link or a link with ID 0.
    std::int64_t FindOID(const TRmtObject *object) const;
    bool IsUpdating() const { return FUpdateDepth > 0; }
    int UpdateDepth() const { return FUpdateDepth; }
    bool IsServerSide() const { return FServerSide; }
    TRmtInfo &Info() { return FInfo; }

    // Entering and leaving links belongs to the derived manager.
    void RegisterLink(std::unique_ptr<TRmtObjectLink> link);
    void UnregisterLink(TRmtObjectLink &link);
    std::size_t LinkCount() const { return FLinks.size(); }

protected:
    bool FPending = false;
    // Set while a registered constructor runs, so that the new object takes this ID.
    std::int64_t FCreatingID = 0;

private:
    std::map<std::uint32_t, std::unique_ptr<TRmtObjectLink>> FLinks;
    std::map<const TRmtObject *, TRmtObjectLink *> FLinksByObject;
    std::int64_t FLastID = 0;
    bool FServerSide;
    int FUpdateDepth = 0;
    TRmtInfo FInfo;
};

// The parameters of one linked-object command, with the command's name (for a creation, the class
// to create) and the manager it belongs to. Written and read as a TRmtValue.
class TRmtObjectCall : public TRmtValue
{
public:
    // ERmtObjectLinks "TRmtObjectCall.Create called with xManager=nil" when manager is absent.
    explicit TRmtObjectCall(TRmtObjectManager *manager);
    const char *ClassName() const override { return "TRmtObjectCall"; }

    QString Name;
    TRmtObjectManager &Manager() const { return *FManager; }

private:
    TRmtObjectManager *FManager;
};

// Makes manager the calling thread's active one (none removes the entry); answers the previous.
TRmtObjectManager *SetActiveObjectManager(TRmtObjectManager *manager);
TRmtObjectManager *GetActiveObjectManager();
// ERmtObjectLinks "No active RMT Object Manager." when the thread has none.
TRmtObjectManager &CheckActiveObjectManager();

// A constructor of a linked object class, run for a creation command from sender.
using TRmtObjectConstructor = std::function<void(TRmtObject *sender, TRmtObjectCall &call)>;
void RegisterObjectConstructor(const QString &className, TRmtObjectConstructor constructor);
// The registered constructor, or an empty function.
TRmtObjectConstructor FindObjectConstructor(const QString &className);
