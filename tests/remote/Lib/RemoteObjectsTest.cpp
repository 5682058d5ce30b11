// Two object managers exchanging recorded linked-object data: what one side records the other
// executes, every execution error comes back as its text, and subscriptions and broadcasts.

#include "RmtTestSupport.h"
#include "remote/Lib/RmtRemoteObjects.h"

#include <gtest/gtest.h>

namespace {

// A linked object that logs every command it gets.
class LoggingObject : public TRmtLinkedObject
{
public:
    // Holds a reference to the log. The destructor writes to it as well, so the log has to be
    // declared before the manager that owns the object.
    explicit LoggingObject(QStringList &log)
        : FLog(log)
    {}
    ~LoggingObject() override { FLog << QStringLiteral("destroyed"); }
    // This name appears in the error text when a command is not supported. Event calls are such a
    // command, as ObjectEventCall is not overridden here.
    const char *ClassName() const override { return "LoggingObject"; }
    void ObjectPropSet(TRmtObject *, TRmtObjectCall &call) override { Add("prop", call); }
    void ObjectMethodCall(TRmtObject *, TRmtObjectCall &call) override { Add("method", call); }
    void ObjectBroadcast(TRmtObject *, TRmtObjectCall &call) override { Add("broadcast", call); }

private:
    void Add(const char *what, TRmtObjectCall &call)
    {
        FLog << QStringLiteral("%1 %2 %3")
                    .arg(QLatin1StringView(what), call.Name, QString::fromUtf8(call.ToCodeString()));
    }
    QStringList &FLog;
};

// One end of the exchange: a manager and a count of how often it reported that data is ready. The
// server flag decides the sign of new IDs, so the first object is -1 on a client and 1 on a
// server, and the two ends cannot hand out the same number.
struct Side
{
    explicit Side(bool server)
        : manager(server)
    {
        // The callback captures this, so a Side has to stay where it was constructed.
        manager.OnDataReady = [this](TRmtBasicRemoteObjectManager &) {
            ++notified;
        };
    }
    TRmtBasicRemoteObjectManager manager;
    int notified = 0;
};

// Binds a named call to its manager and gives it the data. Null data is allowed and is written as
// "X=;".
TRmtObjectCall callOf(TRmtObjectManager &manager, const QString &name, TRmtValuePtr data)
{
    TRmtObjectCall call(&manager);
    call.Name = name;
    call.SetObject(std::move(data));
    return call;
}

QStringList texts(const std::unique_ptr<TRmtArray> &errors)
{
    QStringList out;
    // Execute may return no array at all. The loop condition tests for that first, so null gives
    // an empty list.
    for (qsizetype i = 0; errors && i < errors->GetCount(); ++i)
        out << errors->GetText(i);
    return out;
}

} // namespace

TEST(RemoteObjects, RecordedChangesRunOnTheOtherSide)
{
    QStringList log;
    // Runs on the side that executes the creation. It gets its manager from the call, and the cast
    // relies on that being a remote object manager.
    RegisterObjectConstructor(QStringLiteral("TLogging"), [&log](TRmtObject *, TRmtObjectCall &call) {
        static_cast<TRmtRemoteObjectManager &>(call.Manager()).AddObject(std::make_unique<LoggingObject>(log));
    });
    Side client(false), server(true);

    // The client creates, sets a property twice (the second replaces the first), calls a method.
    TRmtObjectLink &link = client.manager.AddObject(std::make_unique<LoggingObject>(log));
    EXPECT_EQ(link.ID(), -1);
    auto params = std::make_unique<TRmtRecord>();
    params->SetInteger(QStringLiteral("x"), 1);
    TRmtObjectCall create = callOf(client.manager, QStringLiteral("TLogging"), std::move(params));
    client.manager.ObjectCreated(link, create);
    EXPECT_EQ(client.notified, 1);
    TRmtObjectCall first = callOf(client.manager, QStringLiteral("Text"), std::make_unique<TRmtTextValue>(u"a"_qs));
    client.manager.PropertySet(link, first, false);
    TRmtObjectCall second = callOf(client.manager, QStringLiteral("Text"), std::make_unique<TRmtTextValue>(u"b"_qs));
    client.manager.PropertySet(link, second, false);
    TRmtObjectCall method = callOf(client.manager, QStringLiteral("Show"), nullptr);
    client.manager.MethodCalled(link, method);
    client.manager.MethodCalled(link, method); // the same key again starts a second record
    // Still 1 after four more records: the callback tells that data has begun to wait, not that
    // more was added.
    EXPECT_EQ(client.notified, 1);

    const TRmtValuePtr data = client.manager.TakeData();
    ASSERT_TRUE(data);
    // A key is the command letter, the object's ID and a name, as in P-1Text. A record holds each
    // key once, so the second Text replaced "a" with "b" in place, while repeating a method call
    // must not lose the first and so opened a second record.
    EXPECT_EQ(data->ToCodeString(), QByteArray("AR=2;RE=3;C-1TLogging:RE=1;x:I=1;P-1Text:T=1\"b\";M-1Show:X=;"
                                               "RE=1;M-1Show:X=;"));
    // Taking the data empties the manager, so nothing is sent twice.
    EXPECT_FALSE(client.manager.TakeData());

    EXPECT_TRUE(texts(server.manager.Execute(nullptr, data.get())).isEmpty());
    EXPECT_EQ(log, QStringList({"prop Text T=1\"b\";", "method Show X=;", "method Show X=;"}));
    // The server's object goes by the client's ID, -1, which is how later commands from the client
    // find it.
    EXPECT_TRUE(server.manager.FindLink(-1));

    // Destroy, recorded inside an update bracket: told once, when the bracket closes.
    client.manager.BeginUpdate();
    client.manager.ObjectDestroyed(link);
    EXPECT_EQ(client.notified, 1);
    client.manager.EndUpdate();
    EXPECT_EQ(client.notified, 2);
    // Cleared here so that the single line expected next comes from the server destroying its
    // object.
    log.clear();
    EXPECT_TRUE(texts(server.manager.Execute(nullptr, client.manager.TakeData().get())).isEmpty());
    EXPECT_EQ(log, QStringList({"destroyed"}));
    EXPECT_FALSE(server.manager.FindLink(-1));
}

TEST(RemoteObjects, ExecutionErrorsAreTextsNeverExceptions)
{
    QStringList log;
    Side side(true);
    // Its exception has to come back as text with the exception's class and message, not leave
    // Execute.
    RegisterObjectConstructor(QStringLiteral("TThrows"),
                              [](TRmtObject *, TRmtObjectCall &) { throw ERmtInfo(QStringLiteral("no way")); });
    side.manager.AddObject(std::make_unique<LoggingObject>(log)); // ID 1

    TRmtRecord entries;
    // In order: no ID, no ID, no number, two unknown objects, an unknown class, a throwing
    // constructor, an unsupported command, an unknown letter and a missing name. One call runs
    // them together, so the ten texts also show that a failing entry does not stop those after it.
    for (const char *key : {"X", "P", "Pabc", "D7", "P7Text", "C9TNothing", "C9TThrows", "E1Click", "Q1Name", "P1"})
        entries.AppendField(QString::fromLatin1(key), std::make_unique<TRmtBooleanValue>(true));
    EXPECT_EQ(texts(side.manager.Execute(nullptr, &entries)),
              QStringList(
                  {"ExecuteNow[0].X: Bad format", "ExecuteNow[1].P: Bad format", "ExecuteNow[2].Pabc: Bad format",
                   "DoDestroy(7): Object #7 not found", "DoPropSet(7,Text): Object #7 not found",
                   "DoCreate(9): Missing Constructor for Class \"TNothing\"", "DoCreate(9,TThrows) - ERmtInfo: no way",
                   "DoEventCall(1,Click) - ERmtObjectLinks: ObjectEventCall not supported by LoggingObject",
                   "ExecuteNow[8].Q1Name: Bad format", "ExecuteNow[9].P1: Bad format"}));

    TRmtArray mixed;
    mixed.AppendItem(std::make_unique<TRmtRecord>());
    mixed.AppendItem(std::make_unique<TRmtTextValue>(u"x"_qs));
    // The empty record at index 0 is valid and gives no error, so the text at index 1 is the only
    // one named. A bare value, as below, has no index to report.
    EXPECT_EQ(texts(side.manager.Execute(nullptr, &mixed)), QStringList({"ExecuteNow[1]: Bad format"}));
    const TRmtTextValue text(u"x"_qs);
    EXPECT_EQ(texts(side.manager.Execute(nullptr, &text)), QStringList({"ExecuteNow: Bad format"}));

    // The owner's creation callback comes first and may take over.
    side.manager.OnObjectCreate = [&](TRmtObject *, TRmtObjectCall &) {
        side.manager.AddObject(std::make_unique<LoggingObject>(log));
    };
    TRmtRecord create;
    // TNothing still has no constructor, so success here can only come from the callback.
    // AddObject is given no ID, yet the new object is found under -5, the ID in the key.
    create.AppendField(QStringLiteral("C-5TNothing"), nullptr);
    EXPECT_TRUE(texts(side.manager.Execute(nullptr, &create)).isEmpty());
    EXPECT_TRUE(side.manager.FindLink(-5));
}

TEST(RemoteObjects, SubscriptionsAndBroadcasts)
{
    QStringList log;
    // The managers number their objects independently, so a1, b1 and o1 share the ID 1.
    // Subscriptions therefore cannot go by the number alone.
    Side a(true), b(true), other(true);
    a.manager.SetGroupName(QStringLiteral("g"));
    b.manager.SetGroupName(QStringLiteral("g"));
    other.manager.SetGroupName(QStringLiteral("h"));
    TRmtObjectLink &a1 = a.manager.AddObject(std::make_unique<LoggingObject>(log));
    TRmtObjectLink &a2 = a.manager.AddObject(std::make_unique<LoggingObject>(log));
    TRmtObjectLink &b1 = b.manager.AddObject(std::make_unique<LoggingObject>(log));
    TRmtObjectLink &o1 = other.manager.AddObject(std::make_unique<LoggingObject>(log));

    EXPECT_EQ(messageOf([&] { a.manager.Unsubscribe(a1, u"news"_qs); }),
              QStringLiteral("Can not unsubscribe, no subscription active on this Object Manager."));
    a.manager.Subscribe(a1, u"news"_qs);
    a.manager.Subscribe(a2, u"news"_qs);
    b.manager.Subscribe(b1, u"news"_qs);
    other.manager.Subscribe(o1, u"news"_qs);
    EXPECT_EQ(messageOf([&] { a.manager.Unsubscribe(a1, u"sport"_qs); }),
              QStringLiteral("Can not unsubscribe, Channel \"sport\" not found on this Object Manager."));
    // Object 1 of this manager is subscribed, but b1 is another manager's object 1. The refusal
    // shows that the link itself is compared.
    EXPECT_EQ(messageOf([&] { a.manager.Unsubscribe(b1, u"news"_qs); }),
              QStringLiteral("Can not unsubscribe, Object Link #1 not found."));

    const TRmtTextValue value(u"hi"_qs);
    b.manager.Broadcast(u"news"_qs, &value);
    // It subscribes to the same channel name, but in group h, and a broadcast stays within the
    // sender's group.
    EXPECT_FALSE(other.manager.TakeBroadcast());
    const TRmtValuePtr forA = a.manager.TakeBroadcast();
    ASSERT_TRUE(forA);
    // One entry for each subscribed object of the manager, its ID between the letter B and the
    // channel name.
    EXPECT_EQ(forA->ToCodeString(), QByteArray("RE=2;B1news:T=2\"hi\";B2news:T=2\"hi\";"));
    // No data is passed in, so what runs is the sender's own share of the broadcast. The log gets
    // one line because the data taken for the first manager is not executed.
    EXPECT_TRUE(texts(b.manager.ExecuteAll(nullptr, nullptr)).isEmpty());
    EXPECT_EQ(log, QStringList({"broadcast news T=2\"hi\";"}));

    // The group changed under a subscription, or the manager is not among the group's.
    a.manager.Unsubscribe(a2, u"news"_qs);
    // The channel is looked up under the present group name, so the subscription made in group g
    // cannot be found from here.
    a.manager.SetGroupName(QStringLiteral("elsewhere"));
    EXPECT_EQ(messageOf([&] { a.manager.Unsubscribe(a1, u"news"_qs); }),
              QStringLiteral("Can not unsubscribe, Channel \"news\" not found for Group \"elsewhere\"."));
    // Group g does have the channel, as a1 is still subscribed there, but this manager is not
    // listed in it. That gives a different error from a missing channel.
    other.manager.SetGroupName(QStringLiteral("g"));
    EXPECT_EQ(messageOf([&] { other.manager.Unsubscribe(o1, u"news"_qs); }),
              QStringLiteral("Can not unsubscribe, Object Manager not found."));
    // Back under the name it subscribed with, the manager can end its subscription. That was its
    // last one, so trying again gives the same error as a manager that had none.
    other.manager.SetGroupName(QStringLiteral("h"));
    other.manager.Unsubscribe(o1, u"news"_qs);
    EXPECT_EQ(messageOf([&] { other.manager.Unsubscribe(o1, u"news"_qs); }),
              QStringLiteral("Can not unsubscribe, no subscription active on this Object Manager."));
}
