// Handshake replies fed without a network, enciphered here from the keys the client sent: the
// session the "HELLO" reply names, the key pairs, and the reply stream going on into the calls.
#include "ClientTestSupport.h"

#include <gtest/gtest.h>

namespace {

const QByteArray ClientHello = "client-hello", ClientStart = "client-start";
const QByteArray ServerHello = "server-hello", ServerStart = "server-start";
const QByteArray HelloControl = "370100000", StartControl = "520212345";

class HandshakeReplyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module.SetEncryptionKey(16);
        LogModuleEvents(module, log);
    }

    // The state as "HELLO" left it in the session before any reply.
    TRmtCryptClient *SentHello()
    {
        auto crypt = std::make_unique<TRmtCryptClient>();
        crypt->ClientHelloKey = ClientHello;
        crypt->SentControlKey = HelloControl;
        crypt->ControlSequence = 1;
        TRmtCryptClient *raw = crypt.get();
        connection.UnnamedSession()->SetObj(module.CryptKey(), std::move(crypt));
        return raw;
    }

    const TRmtCryptClient *State() const
    {
        const TRmtSession *session = connection.Session();
        return session ? dynamic_cast<const TRmtCryptClient *>(session->GetObj(module.CryptKey())) : nullptr;
    }

    void Feed(const QByteArray &action, const QByteArray &body, const QByteArray &cookie = QByteArray())
    {
        TRmtRequest request;
        request.Owner = &module;
        if (!action.isEmpty())
            request.SetQuery("ACTION", action);
        else
            AddCall(request);
        TRmtResponse response;
        response.StatusCode = 200;
        response.Body = body;
        if (!cookie.isEmpty())
            response.Headers.append({"Set-Cookie", "ID=" + cookie + "; path=/"});
        connection.SetCurrentForReplay(&request, &response);
        module.DataReceived(&connection);
        connection.SetCurrentForReplay(nullptr, nullptr);
    }

    void AddCall(TRmtRequest &request)
    {
        auto calls = std::make_unique<TRmtClientModuleCallsArray>();
        auto call = std::make_unique<TRmtValue>();
        call->NewFunction(QStringLiteral("Echo"));
        calls->SetObject(0, std::move(call));
        calls->SetResult(0, &handler);
        request.Info.SetObj(TRmtClientModule::CallsKey, std::move(calls));
    }

    TRmtConnection connection{TRmtConnection::Options()};
    TRmtClientModule module;
    EventLog log;
    LoggingHandler handler{log, "a"};
};

} // namespace

TEST_F(HandshakeReplyTest, KeysAgreedAndTheReplyStreamGoesOn)
{
    SentHello();
    QByteArray hello = ServerHello + HelloControl;
    CryptString(hello, ClientHello);
    Feed("HELLO", hello, "S1");
    // The cookie opened the session; the hello key and control key moved into it.
    ASSERT_NE(connection.Session(), nullptr);
    EXPECT_EQ(connection.Session()->ID, "S1");
    TRmtCryptClient *crypt = const_cast<TRmtCryptClient *>(State());
    ASSERT_NE(crypt, nullptr);
    EXPECT_TRUE(crypt->HelloDone);
    EXPECT_FALSE(crypt->StartDone);
    EXPECT_EQ(crypt->ServerHelloKey, ServerHello);
    EXPECT_EQ(crypt->ControlSequence, 1);

    crypt->ClientStartKey = ClientStart;
    crypt->SentControlKey = StartControl;
    TRmtCrypt replies(ClientStart + ServerHello);
    QByteArray start = ServerStart + StartControl;
    replies.Crypt(start);
    Feed("START", start);
    EXPECT_TRUE(crypt->StartDone);
    EXPECT_TRUE(crypt->ResetAllowed);
    EXPECT_EQ(crypt->ServerStartKey, ServerStart);

    // The request stream starts from the START keys.
    QByteArray expected = "X=;\r";
    CryptString(expected, ServerStart + ClientHello);
    QByteArray written = "X=;\r";
    crypt->RequestCipher->Crypt(written);
    EXPECT_EQ(written, expected);

    crypt->SentControlKey = "5703123456789";
    QByteArray reply = "T=2\"hi\";5703123456789";
    replies.Crypt(reply);
    Feed(QByteArray(), reply);
    EXPECT_EQ(log.Entries(), QStringList({"a return T=2\"hi\";"}));
}

TEST_F(HandshakeReplyTest, HelloReplyWithoutSession)
{
    QByteArray hello = ServerHello + HelloControl;
    CryptString(hello, ClientHello);
    // Not forced: the keys stay and the reply passes its check in the unnamed session.
    SentHello();
    Feed("HELLO", hello);
    ASSERT_NE(State(), nullptr);
    EXPECT_EQ(State()->ServerHelloKey, ServerHello);
    EXPECT_TRUE(connection.Session()->ID.isEmpty());
    EXPECT_TRUE(log.Entries().isEmpty());
    // Forced: a gateway that names no session is a response error, and the state goes.
    module.SetForceEncryption(true);
    SentHello();
    Feed("HELLO", hello);
    EXPECT_EQ(log.Entries(), QStringList({"response error"}));
    EXPECT_EQ(State(), nullptr);
    // A reply not ending with the control key sent is a wrong key.
    SentHello();
    QByteArray other = ServerHello + "370100001";
    CryptString(other, ClientHello);
    log.Clear();
    Feed("HELLO", other, "S2");
    EXPECT_EQ(log.Entries(), QStringList({"wrong key"}));
    EXPECT_EQ(State(), nullptr);
}
