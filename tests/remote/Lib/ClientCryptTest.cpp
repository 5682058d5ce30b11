// Enciphered calls against the test gateway: the handshake of a fresh connection, bodies and their
// control keys as the gateway deciphered them, and what follows a reply that fails its check.
#include "ClientTestSupport.h"
#include "remote/Lib/RmtCode.h"
#include "remote/Lib/RmtZLib.h"
#include "fakes/LoopbackAddress.h"

#include <gtest/gtest.h>

namespace {

const QString Address = orlin::test::Loopback(3);
const TRmtControlAddends Addends{37, 29, 23, 15, 12};

// Sets up a gateway, a connection and a module that share one secure key and one set of addends,
// so that the handshake succeeds unless a test changes one side. Nothing is sent in SetUp; the
// first call of a test opens the session.
class ClientCryptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testserver::RemoteGateway::Options options{Address, testserver::RemoteGateway::DefaultPort, {}};
        // The key is read here and not in the constructor, so a derived fixture can still change
        // it in its own constructor.
        options.Cipher = GateCipherSettings{secureKey, Addends};
        gateway = std::make_unique<testserver::RemoteGateway>(options);
        ASSERT_TRUE(gateway->Listen()) << gateway->Error().toStdString();
        TRmtConnection::Options connectionOptions;
        connectionOptions.ServerAddr = Address;
        connectionOptions.ServerPort = testserver::RemoteGateway::DefaultPort;
        connectionOptions.ReplyTimeoutMs = 2000;
        connection = std::make_unique<TRmtConnection>(connectionOptions);
        module.SetClient(connection.get());
        module.SetModuleFileName("$rmtgate");
        module.SetEncryptionKey(16);
        module.SecureKey = QString::fromLatin1(secureKey);
        module.ControlAddends = Addends;
        // With automatic login the first call on a new session is preceded by a Login call, which
        // OnLogin below fills in. The tests therefore see one more request than they make.
        module.SetAutoLogin(true);
        module.OnLogin = [](TRmtConnection *, TRmtValue *data) {
            data->NewFunction(QStringLiteral("Login"))->SetText(QStringLiteral("User"), QStringLiteral("kim"));
        };
        LogModuleEvents(module, log);
    }
    // Detaches the module while all members still exist. The log is declared after the module and
    // would otherwise be gone before the module is.
    void TearDown() override { module.SetClient(nullptr); }

    // The text to wait for is the handler's name and a blank, which fits both "a return" and "a
    // abort", so a failed call ends the wait too. A failing ASSERT leaves just this helper; the
    // test itself goes on.
    void EchoAndWait(LoggingHandler &handler, const QString &text, const QString &until)
    {
        PrepareEcho(module, text);
        module.Call(&handler);
        ASSERT_TRUE(log.WaitFor(until)) << log.Entries().join(QStringLiteral(" | ")).toStdString();
    }

    // Passing the request count taken before a call limits the list to what that call caused.
    QList<QByteArray> Actions(qsizetype from = 0) const
    {
        QList<QByteArray> actions;
        for (const auto &received : gateway->Requests().mid(from))
            actions << received.Action;
        return actions;
    }

    // Looks the state up anew at each call, because a refusal or status 412 drops it. Null means
    // that there is no session or that it holds no cipher state.
    const TRmtCryptClient *State() const
    {
        const TRmtSession *session = connection->Session();
        return session ? dynamic_cast<const TRmtCryptClient *>(session->GetObj(module.CryptKey())) : nullptr;
    }

    QByteArray secureKey = "6183";
    std::unique_ptr<testserver::RemoteGateway> gateway;
    std::unique_ptr<TRmtConnection> connection;
    TRmtClientModule module;
    EventLog log;
};

class PlainHelloTest : public ClientCryptTest
{
protected:
    // Runs before SetUp, so the gateway and the module both get the empty key.
    PlainHelloTest() { secureKey.clear(); }
};

// The key, CR and control key of a handshake body.
void ExpectHandshakeBody(const testserver::RemoteGateway::Received &received)
{
    // A body is 16 bytes of key, a CR at index 16 and the control key. The size is asserted first
    // because the next line reads that index.
    ASSERT_EQ(received.Plain.size(), 16 + 1 + received.ControlKey.size());
    EXPECT_EQ(received.Plain[16], '\r');
    EXPECT_TRUE(received.Plain.endsWith(received.ControlKey));
}

} // namespace

TEST_F(ClientCryptTest, FirstCallNegotiatesAndEveryBodyEndsWithItsControlKey)
{
    LoggingHandler a(log, "a"), b(log, "b");
    EchoAndWait(a, QStringLiteral("hi"), "a ");
    EchoAndWait(b, QStringLiteral("again"), "b ");
    EXPECT_EQ(log.Entries(), QStringList({"a return T=2\"hi\";", "b return T=5\"again\";"}));

    const auto requests = gateway->Requests();
    // Two calls make five requests: the two handshake steps, the automatic Login and the two Echo
    // calls. The last three have an empty action.
    ASSERT_EQ(Actions(), QList<QByteArray>({"HELLO", "START", "", "", ""}));
    const QByteArray session = connection->Session()->ID;
    EXPECT_EQ(gateway->SessionIds(), QList<QByteArray>({session}));
    // The first request cannot name a session yet; its reply brings the ID that all later ones
    // carry.
    EXPECT_TRUE(requests[0].Id.isEmpty());
    for (int i = 1; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].Id, session) << i;

    // HELLO hidden with the secure key, START with the stream HELLO agreed on.
    ExpectHandshakeBody(requests[0]);
    QByteArray hidden = requests[0].Plain;
    // Enciphers the copy in place, which gives the body the gateway should have received.
    CryptString(hidden, secureKey);
    EXPECT_EQ(requests[0].Body, hidden);
    ExpectHandshakeBody(requests[1]);
    EXPECT_NE(requests[1].Body, requests[1].Plain);

    EXPECT_EQ(requests[2].Calls, QStringList({"Login"}));
    EXPECT_EQ(requests[3].Plain, "FC=Echo;RE=1;Value:T=2\"hi\";\r" + requests[3].ControlKey);
    EXPECT_EQ(requests[4].Plain, "FC=Echo;RE=1;Value:T=5\"again\";\r" + requests[4].ControlKey);
    for (int i = 2; i < requests.size(); ++i) {
        // The cipher keeps the length, so equal sizes together with a different beginning show
        // that the body was enciphered and not packed.
        EXPECT_EQ(requests[i].Body.size(), requests[i].Plain.size());
        EXPECT_NE(requests[i].Body.left(8), requests[i].Plain.left(8)) << i;
    }
    // One counter for the whole session.
    for (int i = 0; i < requests.size(); ++i) {
        EXPECT_TRUE(RmtControlKey::Valid(requests[i].ControlKey, Addends)) << i;
        // The third and fourth characters of the control key hold the counter: HELLO has 01, START
        // 02, Login 03 and the two Echo calls 04 and 05.
        EXPECT_EQ(requests[i].ControlKey.mid(2, 2).toInt(), i + 1);
    }
    ASSERT_NE(State(), nullptr);
    EXPECT_TRUE(State()->ResetAllowed);
}

TEST_F(ClientCryptTest, PackedCallEndsWithByteZeroAndKeyWithoutCR)
{
    module.Compression = TRmtCompressLevel::cDefault;
    LoggingHandler a(log, "a");
    const QString text(300, QLatin1Char('a'));
    EchoAndWait(a, text, "a ");
    // The gateway packs the long reply too; it arrives deciphered and inflated.
    EXPECT_EQ(log.Entries(), QStringList({"a return T=300\"" + text + "\";"}));

    const auto call = gateway->Requests().last();
    ASSERT_TRUE(call.Packed);
    const QByteArray &plain = call.Plain;
    // The zero byte stands right before the control key, so its index is the size less the key's
    // length less one. The packed data is what comes before it; searching for the first zero would
    // not do, as packed data may contain zeros.
    const qsizetype zero = plain.size() - call.ControlKey.size() - 1;
    ASSERT_EQ(plain[zero], '\0');
    EXPECT_EQ(ZDecompress_str(plain.left(zero), 0, 1 << 20), "FC=Echo;RE=1;Value:T=300\"" + text.toLatin1() + "\";");
}

// A failed reply in an encrypted session: the first repeat restarts both streams ("RESET", counter
// 01 again), a second one negotiates anew; status 412 drops the state at once.
TEST_F(ClientCryptTest, FailedRepliesResetOrNegotiateAnew)
{
    module.AutoRepost = 2;
    // This call completes the handshake and the login, so that each case below starts in an
    // encrypted session and shows just its own requests.
    LoggingHandler first(log, "first");
    EchoAndWait(first, QStringLiteral("x"), "first ");
    struct Case
    {
        const char *name;
        std::function<void()> arm;
        QList<QByteArray> actions;
        QStringList events;
    };
    // The third case in steps: the call and its RESET both get a wrong key, so HELLO and START
    // agree on a new state, and the call is then sent as RESET. No Login appears, as the session
    // itself lives on.
    const QList<Case> cases = {
        {"wrong key once", [&] { gateway->WrongControlKeyNext(); }, {"", "RESET"}, {"wrong key"}},
        {"status 409", [&] { gateway->FailNext(409); }, {"", "RESET"}, {"wrong key"}},
        {"wrong key twice",
         [&] { gateway->WrongControlKeyNext(2); },
         {"", "RESET", "HELLO", "START", "RESET"},
         {"wrong key", "wrong key"}},
        {"status 412", [&] { gateway->FailNext(412); }, {"", "HELLO", "START", ""}, {"encryption required"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        const qsizetype before = gateway->Requests().size();
        // Arms the gateway after the count is taken and right before the call, so that the failure
        // hits this call's first request.
        c.arm();
        LoggingHandler handler(log, "h");
        EchoAndWait(handler, QStringLiteral("y"), "h ");
        EXPECT_EQ(log.Entries(), c.events + QStringList({"h return T=1\"y\";"}));
        EXPECT_EQ(Actions(before), c.actions);
        if (c.actions.last() == "RESET")
            EXPECT_EQ(gateway->Requests().last().ControlKey.mid(2, 2), "01");
    }
}

TEST_F(ClientCryptTest, DeclinedEncryptionGoesPlainOrIsRefused)
{
    gateway->DeclineEncryptionNext();
    LoggingHandler a(log, "a");
    EchoAndWait(a, QStringLiteral("hi"), "a ");
    EXPECT_EQ(log.Entries(), QStringList({"a return T=2\"hi\";"}));
    // After the refusal no START follows; the two empty actions are Login and Echo.
    ASSERT_EQ(Actions(), QList<QByteArray>({"HELLO", "", ""}));
    // No cipher and no control key: the calls travel as the code alone.
    EXPECT_EQ(gateway->Requests().last().Body, "FC=Echo;RE=1;Value:T=2\"hi\";");
    EXPECT_TRUE(gateway->Requests().last().ControlKey.isEmpty());

    // Forced: every refusal is reported and drops the state; the request gives up after three.
    module.SetForceEncryption(true);
    // The reset takes place later than this line: the log is cleared below, and "session close"
    // still appears among the entries of the next call.
    module.ScheduleSessionReset();
    gateway->DeclineEncryptionNext(3);
    log.Clear();
    const qsizetype before = gateway->Requests().size();
    LoggingHandler b(log, "b");
    EchoAndWait(b, QStringLiteral("no"), "b ");
    EXPECT_EQ(log.Entries(), QStringList({"session close", "not supported", "not supported", "not supported",
                                          "response abort", "b abort"}));
    EXPECT_EQ(Actions(before), QList<QByteArray>({"HELLO", "HELLO", "HELLO"}));
    EXPECT_EQ(State(), nullptr);
}

TEST_F(ClientCryptTest, HelloReplyOpeningANewSessionStillPassesTheCheck)
{
    module.AutoRepost = 1;
    LoggingHandler a(log, "a"), b(log, "b");
    EchoAndWait(a, QStringLiteral("x"), "a ");
    // A copy, since the session's ID is about to be replaced and the old one is compared below.
    const QByteArray old = connection->Session()->ID;
    // The state goes with 412; the HELLO that follows names the old session, the gateway a new one.
    gateway->NewSessionOnHelloNext();
    gateway->FailNext(412);
    const qsizetype before = gateway->Requests().size();
    EchoAndWait(b, QStringLiteral("y"), "b ");
    // Looks for the one entry instead of comparing the whole log, which also holds events of the
    // failed reply and the change of session.
    EXPECT_TRUE(log.Entries().contains("b return T=1\"y\";"));
    const QByteArray renamed = connection->Session()->ID;
    EXPECT_NE(renamed, old);
    const auto requests = gateway->Requests().mid(before);
    // The new session is not logged in, so Login comes before the repeated Echo. In the status 412
    // case above the session was kept and one request was enough.
    ASSERT_EQ(Actions(before), QList<QByteArray>({"", "HELLO", "START", "", ""}));
    EXPECT_EQ(requests[1].Id, old);
    EXPECT_EQ(requests[2].Id, renamed);
    EXPECT_EQ(requests[3].Calls, QStringList({"Login"}));
}

TEST_F(PlainHelloTest, WithoutSecureKeyTheHelloBodyIsPlain)
{
    LoggingHandler a(log, "a");
    EchoAndWait(a, QStringLiteral("hi"), "a ");
    EXPECT_EQ(log.Entries(), QStringList({"a return T=2\"hi\";"}));
    const auto hello = gateway->Requests().first();
    ExpectHandshakeBody(hello);
    // Without a secure key the body keeps its layout of key, CR and control key but travels as it
    // is.
    EXPECT_EQ(hello.Body, hello.Plain);
}

// A client whose addends differ from the gateway's fails every handshake with 417; the request
// gives up instead of asking again for ever.
TEST_F(ClientCryptTest, HandshakeRefusedForAControlKeyOfOtherAddends)
{
    module.ControlAddends = TRmtControlAddends{30, 30, 30, 16, 13};
    LoggingHandler a(log, "a");
    EchoAndWait(a, QStringLiteral("x"), "a ");
    // Each of the three attempts is reported as a wrong key before the request and its handler are
    // aborted.
    EXPECT_EQ(log.Entries(), QStringList({"wrong key", "wrong key", "wrong key", "response abort", "a abort"}));
    EXPECT_EQ(Actions(), QList<QByteArray>({"HELLO", "HELLO", "HELLO"}));
    EXPECT_EQ(State(), nullptr);
}
