#pragma once
// Linked objects carried across a client module: every change local code makes to a linked object
// is recorded as one entry of a pending record ("C" create, "D" destroy, "P" property, "S" event
// set, "E" event call, "M" method call, "B" broadcast; the letter, the ID and the name form the
// key), and records that arrive from the other end are executed against the local objects.
// Execution never raises: every failure becomes a text in the returned errors.

#include "remote/Lib/RmtObjectLinks.h"

#include <QSet>
#include <map>
#include <vector>

// A linked object's side of the commands the other end sends; each raises ERmtObjectLinks unless
// the object handles it.
class TRmtLinkedObject : public TRmtObject
{
public:
    virtual void ObjectPropSet(TRmtObject *sender, TRmtObjectCall &call);
    virtual void ObjectEventSet(TRmtObject *sender, TRmtObjectCall &call);
    virtual void ObjectEventCall(TRmtObject *sender, TRmtObjectCall &call);
    virtual void ObjectMethodCall(TRmtObject *sender, TRmtObjectCall &call);
    virtual void ObjectBroadcast(TRmtObject *sender, TRmtObjectCall &call);
};

class TRmtRemoteObjectManager : public TRmtObjectManager
{
public:
    explicit TRmtRemoteObjectManager(bool serverSide);
    ~TRmtRemoteObjectManager() override;
    const char *ClassName() const override { return "TRmtRemoteObjectManager"; }

    // False: recorders record nothing and execution does nothing.
    bool Active = true;
    QString GetGroupName() const;
    void SetGroupName(const QString &name);

    // Takes obj into the manager's keeping under a new ID (or the ID a creation command names
    // while a constructor runs) and answers its link.
    TRmtObjectLink &AddObject(std::unique_ptr<TRmtObject> obj);

    void ObjectDestroyed(TRmtObjectLink &link) override;
    void Subscribe(TRmtObjectLink &link, const QString &channel) override;
    // ERmtObjectLinks with one of five texts when the subscription is not there.
    void Unsubscribe(TRmtObjectLink &link, const QString &channel) override;
    void ObjectCreated(TRmtObjectLink &link, TRmtObjectCall &call) override;
    void PropertySet(TRmtObjectLink &link, TRmtObjectCall &call, bool merge) override;
    void EventSet(TRmtObjectLink &link, TRmtObjectCall &call) override;
    void EventCalled(TRmtObjectLink &link, TRmtObjectCall &call) override;
    void MethodCalled(TRmtObjectLink &link, TRmtObjectCall &call) override;
    // A "B" entry for every link subscribed to the channel in any manager of this group.
    void Broadcast(const QString &channel, const TRmtValueObject *value) override;
    void EndUpdate() override;

    bool DataReady() const { return FDataReady; }
    // The flushed records (one record, or an array of them) when data is ready, else none.
    TRmtValuePtr TakeData();
    TRmtValuePtr TakeBroadcast();
    // Runs a record of entries, or an array of such records; answers the error texts, none when
    // there were none.
    std::unique_ptr<TRmtArray> Execute(TRmtObject *sender, const TRmtValueObject *data);
    // The waiting broadcast data first, then data.
    std::unique_ptr<TRmtArray> ExecuteAll(TRmtObject *sender, const TRmtValueObject *data);
    // Runs data (the waiting broadcast data when none) and keeps the errors for the next Execute.
    void ExecuteKeepErrors(TRmtObject *sender, const TRmtValueObject *data);

protected:
    // Told once when data becomes ready; the owner takes it with TakeData.
    virtual void NotifyDataReady() = 0;
    // Offered every creation first; true when it created the object (the ID is consumed).
    virtual bool CreateByOwner(TRmtObject *sender, TRmtObjectCall &call);

    void DoCreate(TRmtObject *sender, TRmtObjectCall &call, std::int64_t id);
    void DoDestroy(TRmtObject *sender, std::int64_t id);
    void DoHandler(const char *executor, TRmtObject *sender, TRmtObjectCall &call, std::int64_t id,
                   void (TRmtLinkedObject::*handler)(TRmtObject *, TRmtObjectCall &));
    void AddError(const QString &text);

private:
    void Record(QChar letter, std::int64_t id, const QString &name, const TRmtValueObject *data, bool replace);
    void Flush();
    void Notify();
    void ExecuteRecord(TRmtObject *sender, const TRmtRecord &record, const QString &where);
    void ExecuteData(TRmtObject *sender, const TRmtValueObject *data);
    void ReleaseObject(std::int64_t id);

    std::unique_ptr<TRmtRecord> FPending;
    QSet<QString> FPendingKeys;
    std::unique_ptr<TRmtValue> FOutgoing;
    bool FDataReady = false;
    bool FNotifying = false;
    bool FNotifyAgain = false;
    std::unique_ptr<TRmtArray> FErrors;
    std::map<std::int64_t, std::unique_ptr<TRmtObject>> FObjects;
    // Guarded by the process-wide subscription lock.
    QString FGroupName;
    std::map<QString, std::vector<TRmtObjectLink *>> FChannels;
    std::unique_ptr<TRmtValue> FBroadcastOut;
    bool FBroadcastReady = false;
};

// A manager whose owner learns through callbacks that data is waiting, and may create objects.
class TRmtBasicRemoteObjectManager : public TRmtRemoteObjectManager
{
public:
    using TRmtRemoteObjectManager::TRmtRemoteObjectManager;
    const char *ClassName() const override { return "TRmtBasicRemoteObjectManager"; }

    std::function<void(TRmtBasicRemoteObjectManager &manager)> OnDataReady;
    std::function<void(TRmtObject *sender, TRmtObjectCall &call)> OnObjectCreate;

protected:
    void NotifyDataReady() override
    {
        if (OnDataReady)
            OnDataReady(*this);
    }
    bool CreateByOwner(TRmtObject *sender, TRmtObjectCall &call) override;
};

// The client module's manager.
using TRmtClientObjectManager = TRmtBasicRemoteObjectManager;
