/*
 * Drives a TRmtClientModule through a TRmtConnection against a RemoteGateway on a loopback
 * address, then checks what travelled and which events and handler calls came back. Filling Data
 * and calling Call sends one request, unless StartCalls has opened a batch, which goes out with
 * Post. Replies arrive later, so the tests wait for an entry in an EventLog before they compare
 * its order or read the requests the gateway recorded. Tests that need other options, or a fresh
 * state for each case, build their own connection and module beside the fixture's.
 */
#include "ClientTestSupport.h"
#include "remote/Lib/RmtZLib.h"
#include "fakes/LoopbackAddress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The gateway listens here and ConnectionOptions dials it, so both ends must use this one value.
const QString Address = orlin::test::Loopback(1);

TRmtConnection::Options ConnectionOptions()
{
    return GatewayConnectionOptions(Address);
}

// Gives each test a listening gateway and a module already bound to a connection, with module
// events and handler results going into one log, so that their relative order can be compared.
class ClientModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test waits on a gateway
        // that failed to listen.
        ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
        module.SetClient(&connection);
        // The name is given without a slash, but requests carry the path "/$rmtgate", as the batch
        // test checks.
        module.SetModuleFileName("$rmtgate");
        LogModuleEvents(module, log);
    }

    // Session ids as the gateway received them, one per request. "NEW" stands where the client
    // asked for a session instead of naming one.
    QList<QByteArray> Ids() const
    {
        QList<QByteArray> ids;
        for (const auto &received : gateway.Requests())
            ids << received.Id;
        return ids;
    }

    // Sends one Echo call and blocks until the log shows the wanted entry. The log is not cleared
    // between calls, so a second use in the same test needs a text that earlier entries don't
    // already contain. A failed ASSERT_TRUE returns from this helper only; the calling test
    // carries on with its next line.
    void EchoAndWait(LoggingHandler &handler, const QString &text, const QString &until)
    {
        PrepareEcho(module, text);
        module.Call(&handler);
        ASSERT_TRUE(log.WaitFor(until)) << log.Entries().join(QStringLiteral(" | ")).toStdString();
    }

    // Members are destroyed in reverse order, so the module goes before the connection it points
    // to, and the connection goes before the gateway.
    testserver::RemoteGateway gateway{{Address, testserver::RemoteGateway::DefaultPort}};
    TRmtConnection connection{ConnectionOptions()};
    TRmtClientModule module;
    EventLog log;
};

} // namespace

TEST_F(ClientModuleTest, CallsOfNestedBatchesTravelInOneRequest)
{
    LoggingHandler first(log, "a"), second(log, "b"), third(log, "c");
    module.StartCalls();
    module.StartCalls();
    PrepareEcho(module, QStringLiteral("one"));
    module.Call(&first);
    PrepareEcho(module, QStringLiteral("two"));
    module.Call(&second);
    // Closes the inner batch only. The two StartCalls need two Post calls, so the calls of "a" and
    // "b" stay queued and "c" can still join them before the outer Post sends the request.
    module.Post();
    EXPECT_TRUE(gateway.Requests().isEmpty());
    module.Data()->NewFunction(QStringLiteral("Fail"));
    module.Call(&third);
    module.Post();
    ASSERT_TRUE(log.WaitFor("c "));
    ASSERT_EQ(gateway.Requests().size(), 1);
    const auto request = gateway.Requests().first();
    EXPECT_EQ(request.Path, "/$rmtgate");
    // Calls are simply strung together in the order they were made. RE counts the arguments, 1 for
    // an Echo and 0 for Fail, and a text carries its length before the quote, as in T=3"one".
    EXPECT_EQ(request.Body, "FC=Echo;RE=1;Value:T=3\"one\";FC=Echo;RE=1;Value:T=3\"two\";FC=Fail;RE=0;");
    // Results are matched to handlers by position. The failing call yields an E value as its
    // return, so it neither aborts the request nor disturbs its neighbours.
    EXPECT_EQ(log.Entries(), QStringList({"a return T=3\"one\";", "b return T=3\"two\";",
                                          "c return E=18\"Failed on purpose.\";"}));
}

// Bodies from 256 bytes on are packed when that saves two bytes or more; the reply comes back the
// same way.
TEST_F(ClientModuleTest, LargeBodiesArePackedWithTheirMarkerByte)
{
    module.Compression = TRmtCompressLevel::cFast;
    QByteArray noise(300, '\0');
    // Random bytes hardly compress, which gives a body above the size limit for which packing
    // doesn't pay.
    for (char &c : noise)
        c = char(QRandomGenerator::global()->bounded(256));
    const auto callCode = [](const QByteArray &payload) {
        return "FC=Echo;RE=1;Value:S=" + QByteArray::number(payload.size()) + '"' + payload + "\";";
    };
    struct Case
    {
        const char *name;
        QByteArray payload;
        // Length of the whole call code, asserted before sending so that the cases really sit on
        // either side of the 256 byte limit.
        qsizetype codeSize;
        bool packed;
    };
    // The code around a payload takes 27 bytes when its length has three digits: 21 up to "S=", 3
    // digits, and 3 for the quotes and semicolon. So 228 bytes give 255 and 229 give 256. A length
    // of four digits adds one more, hence 5000 + 28. The noise makes 327 bytes, which is past the
    // limit but still goes plain.
    const QList<Case> cases = {
        {"255 bytes go plain", QByteArray(228, 'x'), 255, false},
        {"256 compressible bytes are packed", QByteArray(229, 'x'), 256, true},
        {"300 random bytes go plain", noise, 300 + 27, false},
        {"a large reply comes back packed", QByteArray(5000, 'y'), 5000 + 28, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray code = callCode(c.payload);
        ASSERT_EQ(code.size(), c.codeSize);
        // Each case logs under its own number, so the wait below can't be met by the entry of an
        // earlier case.
        LoggingHandler handler(log, QString::number(++n));
        module.Data()->NewFunction(QStringLiteral("Echo"))->SetString(QStringLiteral("Value"), c.payload);
        module.Call(&handler);
        ASSERT_TRUE(log.WaitFor(QString::number(n) + " return"));
        const auto received = gateway.Requests().last();
        EXPECT_EQ(received.Packed, c.packed);
        // A packed body is the compressed code followed by one byte 0, while a plain body is the
        // code itself. The same level as the module's must be used here, or the bytes could
        // differ.
        EXPECT_EQ(received.Body, c.packed ? ZCompress_str(code, TRmtCompressLevel::cFast) + '\0' : code);
        // The echo is the call's value: its code after "FC=Echo;RE=1;Value:".
        EXPECT_EQ(log.Entries().last(), QString::number(n) + QStringLiteral(" return ") + QString::fromUtf8(code.mid(19)));
    }
    // The reply of the large echo was packed on the wire and unpacked whole.
    const QByteArray largeReply = "S=5000\"" + QByteArray(5000, 'y') + "\";";
    // Asks the gateway's own encoder what it makes of this value. The byte 0 at the end shows the
    // packed form, and the log entry below shows that the handler got the unpacked one.
    EXPECT_TRUE(testserver::RemoteGateway::ReplyBody(largeReply).endsWith('\0'));
    EXPECT_EQ(log.Entries().last(), QStringLiteral("4 return ") + QString::fromUtf8(largeReply));
}

TEST_F(ClientModuleTest, LoginGoesAheadOfTheFirstCallOfASession)
{
    module.SetAutoLogin(true);
    module.OnLogin = [](TRmtConnection *, TRmtValue *data) {
        data->NewFunction(QStringLiteral("Login"))->SetText(QStringLiteral("User"), QStringLiteral("kim"));
    };
    module.OnLoginResult = [this](TRmtConnection *, TRmtValue *, TRmtValue *result) {
        log.Add(QStringLiteral("login ") + QString::fromUtf8(result->ToCodeString()));
    };
    LoggingHandler handler(log, "echo");
    EchoAndWait(handler, QStringLiteral("first"), "echo return");
    // Names the value as well, because the "echo return" of the first call is still in the log.
    EchoAndWait(handler, QStringLiteral("second"), "echo return T=6\"second\"");
    const auto requests = gateway.Requests();
    // Two Echo calls make three requests: the login asks for a session, and both echoes then use
    // the id it brought, without a second login.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].Calls, QStringList({"Login"}));
    EXPECT_EQ(requests[0].Id, "NEW");
    const QByteArray session = gateway.SessionIds().value(0);
    EXPECT_EQ(requests[1].Calls, QStringList({"Echo"}));
    EXPECT_EQ(requests[1].Id, session);
    EXPECT_EQ(requests[2].Id, session);
    EXPECT_EQ(log.Entries(), QStringList({"login B=T;", "echo return T=5\"first\";", "echo return T=6\"second\";"}));
    ASSERT_NE(connection.Session(), nullptr);
    EXPECT_EQ(connection.Session()->ID, session);
}

TEST_F(ClientModuleTest, LoginWithoutItsEventFailsTheRequest)
{
    module.SetAutoLogin(true);
    connection.OnRequestError = [this](TRmtConnection *, const QString &message) { log.Add(message); };
    LoggingHandler handler(log, "echo");
    EchoAndWait(handler, QStringLiteral("x"), "echo abort");
    // The message comes ahead of the handler's abort, and the empty request list shows that the
    // failure happens before anything is sent.
    EXPECT_EQ(log.Entries().first(),
              "OnLogin event missing for ClientModule \"/$rmtgate\", but AutoLogin is TRUE.");
    EXPECT_TRUE(gateway.Requests().isEmpty());
}

// A gateway that keeps refusing the login does not keep the request going round: after two
// attempts the request fails.
TEST_F(ClientModuleTest, RefusedLoginEndsTheRequest)
{
    module.SetAutoLogin(true);
    // Unlike the login above, this one carries no User. The Echo call never reaches the gateway,
    // since it waits for a login that is refused both times.
    module.OnLogin = [](TRmtConnection *, TRmtValue *data) { data->NewFunction(QStringLiteral("Login")); };
    LoggingHandler handler(log, "echo");
    EchoAndWait(handler, QStringLiteral("x"), "echo abort");
    QStringList calls;
    for (const auto &received : gateway.Requests())
        calls << received.Calls;
    EXPECT_EQ(calls, QStringList({"Login", "Login"}));
}

TEST_F(ClientModuleTest, FailuresAreSentAgainOrAborted)
{
    struct Case
    {
        const char *name;
        int autoRepost;
        // Arms the gateway to misbehave on the next request or requests. It runs after the opening
        // call, so that one is answered normally.
        std::function<void(testserver::RemoteGateway &)> knob;
        QStringList events;
        // Requests the tested call takes, resends included; the opening call is not counted here.
        int requests;
    };
    // AutoRepost is 0 or 1 per case. A 410 is resent once even at 0, the other failures only when
    // a repost is left. In the second 410 case "session close" comes once, since the first refusal
    // already closed the session and the retry had none.
    const QList<Case> cases = {
        {"410 goes again once even without reposts", 0, [](auto &g) { g.FailNext(410); },
         {"session expired", "session close", "echo return T=1\"x\";"}, 2},
        {"a second 410 aborts", 0, [](auto &g) { g.FailNext(410, 2); },
         {"session expired", "session close", "session expired", "response abort", "echo abort"}, 2},
        {"409 then sent again", 1, [](auto &g) { g.FailNext(409); }, {"wrong key", "echo return T=1\"x\";"}, 2},
        {"412 aborts without reposts", 0, [](auto &g) { g.FailNext(412); },
         {"encryption required", "response abort", "echo abort"}, 1},
        {"417 then sent again", 1, [](auto &g) { g.FailNext(417); }, {"wrong key", "echo return T=1\"x\";"}, 2},
        {"500 is a response error", 0, [](auto &g) { g.FailNext(500); },
         {"response error", "response abort", "echo abort"}, 1},
        {"a dropped connection is sent again", 1, [](auto &g) { g.DropNext(); },
         {"connect lost", "echo return T=1\"x\";"}, 2},
        {"a dropped connection without reposts aborts", 0, [](auto &g) { g.DropNext(); },
         {"connect lost", "response abort", "echo abort"}, 1},
        {"one value too many", 0, [](auto &g) { g.ExtraValueNext(); },
         {"echo return T=1\"x\";", "result error More Results received than Calls sent."}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testserver::RemoteGateway caseGateway({Address, testserver::RemoteGateway::DefaultPort});
        // The fixture's gateway holds the same address and port, so it has to let go before the
        // case's own gateway can listen.
        gateway.Close();
        ASSERT_TRUE(caseGateway.Listen());
        TRmtConnection caseConnection(ConnectionOptions());
        TRmtClientModule caseModule;
        EventLog caseLog;
        caseModule.SetClient(&caseConnection);
        caseModule.SetModuleFileName("/viewer/gate");
        caseModule.SetAutoSessions(true);
        caseModule.AutoRepost = c.autoRepost;
        LogModuleEvents(caseModule, caseLog);
        // A session first, so that expiry has one to close.
        LoggingHandler opening(caseLog, "open");
        caseModule.Data()->NewFunction(QStringLiteral("Echo"))->SetText(QStringLiteral("Value"), QStringLiteral("o"));
        caseModule.Call(&opening);
        ASSERT_TRUE(caseLog.WaitFor("open return"));
        c.knob(caseGateway);
        LoggingHandler handler(caseLog, "echo");
        PrepareEcho(caseModule, QStringLiteral("x"));
        caseModule.Call(&handler);
        // Waits for the expected number of entries plus one for the opening call: three events for
        // the first case mean four entries. The pause after it lets surplus events or requests
        // arrive, so that they fail the comparisons below.
        ASSERT_TRUE(QTest::qWaitFor([&] { return caseLog.Entries().size() >= c.events.size() + 1; }, 3000));
        QTest::qWait(20);
        EXPECT_EQ(caseLog.Entries().mid(1), c.events);
        EXPECT_EQ(caseGateway.Requests().size(), c.requests + 1);
        if (QString::fromLatin1(c.name).startsWith("410"))
            EXPECT_EQ(caseGateway.Requests().last().Id, "NEW");
    }
}

TEST_F(ClientModuleTest, FreedHandlerAndCancelledCallsGetNothing)
{
    auto freed = std::make_unique<LoggingHandler>(log, "freed");
    LoggingHandler kept(log, "kept");
    module.StartCalls();
    PrepareEcho(module, QStringLiteral("a"));
    module.Call(freed.get());
    PrepareEcho(module, QStringLiteral("b"));
    module.Call(&kept);
    // Freed before the batch goes out: its call is still sent, its result dropped.
    freed.reset();
    module.Post();
    ASSERT_TRUE(log.WaitFor("kept return"));
    EXPECT_EQ(log.Entries(), QStringList({"kept return T=1\"b\";"}));

    // Every call of a request cancelled in its handler's last look: nothing reaches the gateway.
    LoggingHandler cancelling(log, "cancelling");
    // Emptying the data in this callback is what cancels the call; with both calls emptied, no
    // request is left to send.
    cancelling.PreparingCall = [](TRmtConnection *, TRmtValue *data, TRmtValue *) { data->Clear(); };
    module.StartCalls();
    PrepareEcho(module, QStringLiteral("c"));
    module.Call(&cancelling);
    PrepareEcho(module, QStringLiteral("d"));
    module.Call(&cancelling);
    module.Post();
    // A later call serves as the fence: once its result is in, a request from the cancelled batch
    // would have shown up too. The two requests counted are the first batch and this one.
    EchoAndWait(kept, QStringLiteral("e"), "kept return T=1\"e\"");
    EXPECT_EQ(gateway.Requests().size(), 2);
    EXPECT_FALSE(log.Entries().join(' ').contains("cancelling"));
}

TEST_F(ClientModuleTest, SessionClosedByCookieAsksForANewOne)
{
    module.SetAutoSessions(true);
    LoggingHandler handler(log, "echo");
    EchoAndWait(handler, QStringLiteral("a"), "echo return");
    // Taken as a copy, because the session itself is gone after the close below.
    const QByteArray first = connection.Session()->ID;
    gateway.CloseSessionNext();
    EchoAndWait(handler, QStringLiteral("b"), "session close");
    EXPECT_EQ(connection.Session(), nullptr);
    EchoAndWait(handler, QStringLiteral("c"), "echo return T=1\"c\"");
    EXPECT_EQ(Ids(), QList<QByteArray>({"NEW", first, "NEW"}));
    ASSERT_NE(connection.Session(), nullptr);
    EXPECT_NE(connection.Session()->ID, first);
    // A reset asked for by the owner (a new user) also starts over with a new session.
    module.ScheduleSessionReset();
    EchoAndWait(handler, QStringLiteral("d"), "echo return T=1\"d\"");
    EXPECT_EQ(Ids().last(), "NEW");
}

// With synchronised events, replies are handled and results delivered on the main thread.
TEST_F(ClientModuleTest, SynchronisedEventsRunOnTheMainThread)
{
    module.AutoSyncEvents = true;
    bool onMain = false;
    LoggingHandler handler(log, "echo");
    handler.OnReturn = [&](TRmtConnection *, TRmtValue *, TRmtValue *) {
        // Set before the log entry that ends the wait, so the flag is already written when the
        // test reads it.
        onMain = QThread::currentThread() == qApp->thread();
        log.Add(QStringLiteral("echo return"));
    };
    EchoAndWait(handler, QStringLiteral("x"), "echo return");
    EXPECT_TRUE(onMain);
}

// A worker waiting for the main thread in a synchronised event returns at once when the main
// thread closes the connection, and the call fails instead of hanging.
TEST_F(ClientModuleTest, ClosingTheConnectionReleasesAWaitingWorker)
{
    module.AutoSyncEvents = true;
    module.OnBeginRequest = [this](TRmtConnection *) { log.Add(QStringLiteral("begin")); };
    LoggingHandler handler(log, "echo");
    PrepareEcho(module, QStringLiteral("x"));
    module.Call(&handler);
    QElapsedTimer waited;
    waited.start();
    // Sleeps instead of running the event loop. Handling events here would run the worker's
    // synchronised OnBeginRequest and end the very wait the test needs. The 3000 ms bound keeps a
    // missing worker from blocking the test.
    while (connection.SyncWaiting() == 0 && waited.elapsed() < 3000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(connection.SyncWaiting(), 1);
    QElapsedTimer closing;
    closing.start();
    connection.Disconnect();
    EXPECT_LT(closing.elapsed(), 500);
    // There is no "begin" entry: the released worker gives up its event without the callback
    // having run, and the call then fails before a request is sent.
    EXPECT_EQ(log.Entries(), QStringList({"response abort", "echo abort"}));
    QTest::qWait(20);
    EXPECT_TRUE(gateway.Requests().isEmpty());
}

TEST_F(ClientModuleTest, PingFollowsIdleSessions)
{
    // Declared ahead of the connection, whose options hold a reference to it, so it outlives that
    // connection. It is atomic because another thread may read the time while the test moves it.
    std::atomic<qint64> clock{0};
    TRmtConnection::Options options = ConnectionOptions();
    options.Clock = [&clock] { return clock.load(); };
    TRmtConnection pinged(options);
    TRmtClientModule pinger;
    pinger.SetClient(&pinged);
    pinger.SetModuleFileName("$rmtgate");
    pinger.SetAutoSessions(true);
    pinger.SetAutoSessionsPing(30);
    pinger.OnPingResult = [this](TRmtConnection *, TRmtValue *, TRmtValue *result) {
        log.Add(QStringLiteral("ping ") + QString::fromUtf8(result->ToCodeString()));
    };
    LoggingHandler handler(log, "echo");
    pinger.Data()->NewFunction(QStringLiteral("Echo"))->SetText(QStringLiteral("Value"), QStringLiteral("a"));
    pinger.Call(&handler);
    ASSERT_TRUE(log.WaitFor("echo return"));
    // Real time passes but the test clock stays at 0, so no ping may go out. Moving it to 30000
    // then makes the ping interval of 30 elapse at once.
    QTest::qWait(120);
    EXPECT_EQ(gateway.Requests().size(), 1);
    clock = 30000;
    ASSERT_TRUE(log.WaitFor("ping B=T;"));
    // The ping travels as a single call with an empty name under the existing session id.
    EXPECT_EQ(gateway.Requests().last().Calls, QStringList({""}));
    EXPECT_EQ(gateway.Requests().last().Id, pinged.Session()->ID);
}

// A reply body longer than the connection's bound is read no further and fails as a whole.
TEST_F(ClientModuleTest, OverlongReplyIsAResponseError)
{
    EXPECT_EQ(ConnectionOptions().MaxResponseBytes, 64 * 1024 * 1024);
    TRmtConnection::Options options = ConnectionOptions();
    options.MaxResponseBytes = 1000;
    TRmtConnection bounded(options);
    module.SetClient(&bounded);
    // Random content keeps the echoed reply well above the 1000 byte bound, even if it were
    // packed.
    QByteArray noise(2000, '\0');
    for (char &c : noise)
        c = char(QRandomGenerator::global()->bounded(256));
    LoggingHandler handler(log, "echo");
    module.Data()->NewFunction(QStringLiteral("Echo"))->SetString(QStringLiteral("Value"), noise);
    module.Call(&handler);
    ASSERT_TRUE(log.WaitFor("echo abort"));
    EXPECT_EQ(log.Entries(), QStringList({"response error", "response abort", "echo abort"}));
    // The local connection is destroyed before the fixture's module, so the module must stop
    // pointing to it first.
    module.SetClient(&connection);
}

// Under HyperThreading a worker thread's calls form a batch of their own.
TEST_F(ClientModuleTest, WorkerThreadsBatchApart)
{
    module.HyperThreading = true;
    LoggingHandler main(log, "main"), worker(log, "worker");
    module.StartCalls();
    PrepareEcho(module, QStringLiteral("m"));
    module.Call(&main);
    // The worker opens no batch, so its call goes out at once although the main thread's batch is
    // still open. That is why "w" is the first request and "m" follows only after Post.
    std::thread([&] {
        PrepareEcho(module, QStringLiteral("w"));
        module.Call(&worker);
    }).join();
    ASSERT_TRUE(log.WaitFor("worker return"));
    module.Post();
    ASSERT_TRUE(log.WaitFor("main return"));
    ASSERT_EQ(gateway.Requests().size(), 2);
    EXPECT_EQ(gateway.Requests()[0].Body, "FC=Echo;RE=1;Value:T=1\"w\";");
    EXPECT_EQ(gateway.Requests()[1].Body, "FC=Echo;RE=1;Value:T=1\"m\";");
}
