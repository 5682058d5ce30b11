// Linked objects through a client module and the test gateway: ".$." data executed only when the
// module's setting asks for it, errors and data events reported, recorded changes sent out.

#include "ClientTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A linked object that logs the property changes it receives, so a test can see that gateway data
// reached it and when.
class Note : public TRmtLinkedObject
{
public:
    explicit Note(EventLog &log)
        : FLog(log)
    {}
    const char *ClassName() const override { return "Note"; }
    void ObjectPropSet(TRmtObject *, TRmtObjectCall &call) override
    {
        // The name arrives without its prefix: the field "P7Text" is logged as "prop Text" with
        // its value.
        FLog.Add(QStringLiteral("prop %1 %2").arg(call.Name, QString::fromUtf8(call.ToCodeString())));
    }

private:
    // Borrowed from the fixture, so the log has to outlive the objects that write to it.
    EventLog &FLog;
};

class ClientObjectLinksTest : public GatewayModuleTest
{
protected:
    void SetUp() override
    {
        Start("$rmtgate");
        module.OnObjectDataIn = [this](TRmtConnection *, TRmtValue *data) {
            log.Add(QStringLiteral("data in ") + QString::fromUtf8(data->ToCodeString()));
        };
        module.OnObjectDataOut = [this](TRmtConnection *, TRmtValue *data) {
            log.Add(QStringLiteral("data out ") + QString::fromUtf8(data->ToCodeString()));
        };
        module.OnObjectLinkErrors = [this](TRmtConnection *, TRmtValue *, TRmtValue *errors) {
            log.Add(QStringLiteral("link errors ") + QString::fromUtf8(errors->ToCodeString()));
        };
        // Registered through a free function rather than on the module, and bound to this
        // fixture's log. SetUp therefore registers it anew for each test. "TUnknown" is left out
        // on purpose by the tests' data.
        RegisterObjectConstructor(QStringLiteral("TNote"), [this](TRmtObject *, TRmtObjectCall &call) {
            static_cast<TRmtRemoteObjectManager &>(call.Manager()).AddObject(std::make_unique<Note>(log));
        });
    }

    // Queues object data for the gateway's next reply. A field name joins the action, the link
    // number and a name: "C7TNote" creates a TNote as link 7, "P7Text" sets that object's Text,
    // and "C8TUnknown" asks for a class without a constructor.
    void QueueNoteData()
    {
        auto data = std::make_unique<TRmtRecord>();
        data->AppendField(QStringLiteral("C7TNote"), nullptr);
        data->AppendField(QStringLiteral("P7Text"), std::make_unique<TRmtTextValue>(QStringLiteral("hi")));
        data->AppendField(QStringLiteral("C8TUnknown"), nullptr);
        gateway.QueueObjectData(std::move(data));
    }
};

} // namespace

TEST_F(ClientObjectLinksTest, WithoutObjectLinksTheDataIsAPlainResult)
{
    LoggingHandler handler(log, "a");
    QueueNoteData();
    PrepareEcho(module, QStringLiteral("x"));
    module.Call(&handler);
    ASSERT_TRUE(log.WaitFor("a "));
    // With the setting off, the handler gets the whole wrapper: the object data under "$" and the
    // echoed value under ".". Nothing is created.
    EXPECT_EQ(log.Entries(), QStringList({"a return FC=.$.;RE=2;$:RE=3;C7TNote:X=;P7Text:T=2\"hi\";C8TUnknown:X=;"
                                          ".:T=1\"x\";"}));
    EXPECT_FALSE(module.ObjectManager());
}

TEST_F(ClientObjectLinksTest, GatewayDataRunsRegisteredConstructorsOnly)
{
    module.SetObjectLinks(TRmtObjectLinkSupport::ol_AutoServer);
    // Offered every creation first; leaving it, the registered constructor runs.
    module.OnObjectCreate = [this](TRmtConnection *, TRmtObjectCall &call) {
        log.Add("create " + call.Name);
    };
    LoggingHandler handler(log, "a");
    QueueNoteData();
    PrepareEcho(module, QStringLiteral("x"));
    module.Call(&handler);
    ASSERT_TRUE(log.WaitFor("a "));
    // Entries are carried out in field order, so Text is set before the next creation is tried.
    // The missing constructor doesn't stop the reply: errors are collected and reported once, and
    // the handler then gets its bare value without the wrapper.
    EXPECT_EQ(log.Entries(),
              QStringList({"data in RE=3;C7TNote:X=;P7Text:T=2\"hi\";C8TUnknown:X=;", "create TNote",
                           "prop Text T=2\"hi\";", "create TUnknown",
                           "link errors AR=1;T=53\"DoCreate(8): Missing Constructor for Class \"TUnknown\"\";",
                           "a return T=1\"x\";"}));
    ASSERT_TRUE(module.ObjectManager());
    EXPECT_TRUE(module.ObjectManager()->FindLink(7));
    EXPECT_EQ(module.ObjectManager()->GetGroupName(), QStringLiteral("/$rmtgate.$CLI-OBJM$."));
}

TEST_F(ClientObjectLinksTest, RecordedChangesGoOutAsLinkCalls)
{
    EXPECT_EQ(messageOf([&] { module.ActivateObjectManager(true); }),
              QStringLiteral("ActivateObjectManager: ObjectLinks = ol_None"));
    // ol_Manual gets past the first check, but with false the call still fails, as there is no
    // manager yet to activate.
    module.SetObjectLinks(TRmtObjectLinkSupport::ol_Manual);
    EXPECT_EQ(messageOf([&] { module.ActivateObjectManager(false); }), QStringLiteral("ActivateObjectManager failed"));

    module.SetObjectLinks(TRmtObjectLinkSupport::ol_AutoClient);
    TRmtClientModule second;
    EXPECT_EQ(messageOf([&] { second.SetObjectLinks(TRmtObjectLinkSupport::ol_AutoBoth); }),
              QStringLiteral("Only one TRmtClientModule with ObjectLinks=ol_AutoClient/ol_AutoBoth allowed per "
                             "Application."));

    module.ActivateObjectManager(true);
    TRmtClientObjectManager *manager = module.ObjectManager();
    ASSERT_EQ(GetActiveObjectManager(), manager);
    TRmtObjectLink &link = manager->AddObject(std::make_unique<Note>(log));
    TRmtObjectCall create(manager);
    create.Name = QStringLiteral("TNote");
    // Records the creation. No Call or Post follows, since under ol_AutoClient the change is sent
    // on its own, which is why the test only waits.
    manager->ObjectCreated(link, create);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gateway.ObjectDataReceived().isEmpty(); }, 3000));
    // An object made on this side goes out under a negative link number, here -1, whereas the
    // gateway's data used 7 and 8. The gateway logs only the part under "$", while OnObjectDataOut
    // sees the full call.
    EXPECT_EQ(gateway.ObjectDataReceived(), QList<QByteArray>({"RE=1;C-1TNote:X=;"}));
    EXPECT_EQ(log.Entries().first(), QStringLiteral("data out FC=.$.;RE=1;$:RE=1;C-1TNote:X=;"));
    // The active manager belongs to the module and disappears with ol_None below, so the active
    // pointer is cleared first.
    SetActiveObjectManager(nullptr);

    // Once this module gives the setting up, another may take it.
    module.SetObjectLinks(TRmtObjectLinkSupport::ol_None);
    EXPECT_FALSE(module.ObjectManager());
    second.SetObjectLinks(TRmtObjectLinkSupport::ol_AutoBoth);
}
