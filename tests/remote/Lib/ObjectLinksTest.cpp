// The linked-object manager base: IDs by side, finding objects and IDs, update nesting, the
// per-thread active manager and the constructor registry.

#include "RmtTestSupport.h"
#include "remote/Lib/RmtErrors.h"
#include "remote/Lib/RmtObjectLinks.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Fills in the manager's callbacks with empty bodies so that it can be created, which leaves the
// base class's own bookkeeping as the thing under test. The inherited constructor takes the side:
// true counts IDs upwards, false downwards.
class TestManager : public TRmtObjectManager
{
public:
    using TRmtObjectManager::TRmtObjectManager;
    void ObjectDestroyed(TRmtObjectLink &) override {}
    void Subscribe(TRmtObjectLink &, const QString &) override {}
    void Unsubscribe(TRmtObjectLink &, const QString &) override {}
    void ObjectCreated(TRmtObjectLink &, TRmtObjectCall &) override {}
    void PropertySet(TRmtObjectLink &, TRmtObjectCall &, bool) override {}
    void EventSet(TRmtObjectLink &, TRmtObjectCall &) override {}
    void EventCalled(TRmtObjectLink &, TRmtObjectCall &) override {}
    void MethodCalled(TRmtObjectLink &, TRmtObjectCall &) override {}
    void Broadcast(const QString &, const TRmtValueObject *) override {}
};

struct Linked : TRmtObject
{
    const char *ClassName() const override { return "Linked"; }
};

} // namespace

TEST(ObjectLinks, IdsCountAwayFromZeroBySide)
{
    TestManager server(true);
    TestManager client(false);
    // Braces evaluate their elements from left to right, so the three calls run in the order
    // written. Counting up on one side and down on the other keeps IDs made by the two sides from
    // meeting.
    EXPECT_EQ(std::vector<std::int64_t>({server.NewID(), server.NewID(), server.NewID()}),
              std::vector<std::int64_t>({1, 2, 3}));
    EXPECT_EQ(std::vector<std::int64_t>({client.NewID(), client.NewID(), client.NewID()}),
              std::vector<std::int64_t>({-1, -2, -3}));
}

TEST(ObjectLinks, FindObjectAndOid)
{
    TestManager manager(true);
    Linked object, stranger;
    const std::int64_t id = manager.NewID();
    manager.RegisterLink(std::make_unique<TRmtObjectLink>(manager, &object, id));
    // This link has an ID but no object. The ID is 2^32 + 7 = 4294967303, and the message below
    // must show it in full, so a cut to 32 bits would be noticed.
    manager.RegisterLink(std::make_unique<TRmtObjectLink>(manager, nullptr, 0x100000007));
    EXPECT_EQ(manager.FindObject(id), &object);
    EXPECT_EQ(manager.FindOID(&object), id);
    // ID 0 and the null pointer stand for "no object" and map to each other without an error; an
    // unknown ID or object is an error.
    EXPECT_EQ(manager.FindObject(0), nullptr);
    EXPECT_EQ(manager.FindOID(nullptr), 0);
    EXPECT_EQ(messageOf([&] { manager.FindObject(99); }),
              QStringLiteral("TRmtObjectManager.FindObject: Object with xOID=99 does NOT exist"));
    EXPECT_EQ(messageOf([&] { manager.FindObject(0x100000007); }),
              QStringLiteral("TRmtObjectManager.FindObject: Object with xOID=4294967303 is corrupt (no Owner set)"));
    EXPECT_EQ(messageOf([&] { manager.FindOID(&stranger); }),
              QStringLiteral("TRmtObjectManager.FindOID: Object not found"));
    Linked zero;
    // The object is found here, but its link carries 0, the value kept for "no object", so FindOID
    // has to refuse it.
    manager.RegisterLink(std::make_unique<TRmtObjectLink>(manager, &zero, 0));
    EXPECT_EQ(messageOf([&] { manager.FindOID(&zero); }),
              QStringLiteral("TRmtObjectManager.FindOID: Found Object has invalid ID"));

    // With the manager active, OID values reach their objects.
    EXPECT_EQ(SetActiveObjectManager(&manager), nullptr);
    TRmtOIDValue oid;
    // The value keeps an ID and not a pointer: setting looks the ID up in the active manager, and
    // getting goes back from the ID to the object.
    oid.SetLinkedObject(&object);
    EXPECT_EQ(oid.Value, id);
    EXPECT_EQ(oid.GetLinkedObject(), &object);
    TRmtIntegerValue integer;
    integer.SetLinkedObject(&object);
    EXPECT_EQ(integer.GetLinkedObject(), &object);
    // Deactivating returns the manager that was active and leaves this thread without a pointer to
    // one that ends with the test.
    EXPECT_EQ(SetActiveObjectManager(nullptr), &manager);

    // The linked objects are declared after the manager and are destroyed before it, so the links
    // go while the objects still exist.
    manager.ReleaseLinks();
    EXPECT_EQ(manager.LinkCount(), 0u);
}

TEST(ObjectLinks, UpdateNesting)
{
    TestManager manager(false);
    manager.BeginUpdate();
    manager.BeginUpdate();
    EXPECT_TRUE(manager.IsUpdating());
    manager.EndUpdate();
    manager.EndUpdate();
    // The third call has no matching BeginUpdate. It must fail without lowering the depth to -1,
    // or the next BeginUpdate would only bring it back to 0.
    EXPECT_EQ(messageOf([&] { manager.EndUpdate(); }), QStringLiteral("EndUpdate without BeginUpdate"));
    EXPECT_EQ(manager.UpdateDepth(), 0);
}

TEST(ObjectLinks, ActiveManagerIsPerThread)
{
    TestManager first(true), second(true);
    EXPECT_EQ(SetActiveObjectManager(&first), nullptr);
    EXPECT_EQ(SetActiveObjectManager(&first), &first);
    EXPECT_EQ(&CheckActiveObjectManager(), &first);

    // Starts with a non-null value, so the nullptr expected later can only have come from the
    // other thread.
    TRmtObjectManager *seenByOther = &first;
    std::thread other([&] {
        seenByOther = GetActiveObjectManager();
        // The other thread activates a manager of its own; the check after the join shows that
        // this thread still has the first one.
        SetActiveObjectManager(&second);
    });
    // The join comes before seenByOther is read, so the write in the other thread is finished by
    // then.
    other.join();
    EXPECT_EQ(seenByOther, nullptr);
    EXPECT_EQ(GetActiveObjectManager(), &first);

    EXPECT_EQ(SetActiveObjectManager(nullptr), &first);
    EXPECT_EQ(messageOf([] { CheckActiveObjectManager(); }), QStringLiteral("No active RMT Object Manager."));
}

TEST(ObjectLinks, CallsAndConstructors)
{
    EXPECT_EQ(messageOf([] { TRmtObjectCall call(nullptr); }),
              QStringLiteral("TRmtObjectCall.Create called with xManager=nil"));
    TestManager manager(true);
    TRmtObjectCall call(&manager);
    call.Name = QStringLiteral("TDesk");
    call.NewRecord()->SetInteger(QStringLiteral("w"), 3);
    EXPECT_EQ(&call.Manager(), &manager);
    // The code form covers the parameters; the name "TDesk" is held apart from them and does not
    // appear.
    EXPECT_EQ(call.ToCodeString(), "RE=1;w:I=3;");

    // An unregistered name gives an empty function, which can be tested but not called.
    EXPECT_FALSE(FindObjectConstructor(QStringLiteral("TDesk")));
    int made = 0;
    RegisterObjectConstructor(QStringLiteral("TDesk"), [&](TRmtObject *, TRmtObjectCall &) { ++made; });
    // The lookup returns something callable, and the null owner passes through because the lambda
    // uses neither argument.
    FindObjectConstructor(QStringLiteral("TDesk"))(nullptr, call);
    EXPECT_EQ(made, 1);
}
