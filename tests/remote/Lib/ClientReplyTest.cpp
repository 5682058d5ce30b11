// Reply handling fed without a network: the reply of a request of two Echo calls, as bodies a
// gateway might send.
#include "ClientTestSupport.h"
#include "remote/Lib/RmtZLib.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

// Hands replies directly to DataReceived, so a test controls the exact bytes and the thread on
// which they are handled.
class ClientReplyTest : public ::testing::Test
{
protected:
    void SetUp() override { LogModuleEvents(module, log); }

    // Feeds body (status 200) as the reply to a request of the two calls.
    void Feed(const QByteArray &body, int status = 200)
    {
        TRmtRequest request;
        request.Owner = &module;
        auto calls = std::make_unique<TRmtClientModuleCallsArray>();
        for (int i = 0; i < 2; ++i) {
            auto call = std::make_unique<TRmtValue>();
            call->NewFunction(QStringLiteral("Echo"));
            calls->SetObject(i, std::move(call));
            // The handlers stay owned by the fixture, while the call values are moved into the
            // array.
            calls->SetResult(i, handlers[i].get());
        }
        request.Info.SetObj(TRmtClientModule::CallsKey, std::move(calls));
        // Starts from a blank response, so a status text left by an earlier body can't pass for
        // this one's. It is a member because tests read it after Feed returns.
        response = TRmtResponse();
        response.StatusCode = status;
        response.Body = body;
        connection.SetCurrentForReplay(&request, &response);
        module.DataReceived(&connection);
        // The request is a local, so the connection must drop its pointer before Feed returns.
        connection.SetCurrentForReplay(nullptr, nullptr);
    }

    TRmtConnection connection{TRmtConnection::Options()};
    TRmtClientModule module;
    EventLog log;
    std::unique_ptr<LoggingHandler> handlers[2] = {std::make_unique<LoggingHandler>(log, "a"),
                                                   std::make_unique<LoggingHandler>(log, "b")};
    TRmtResponse response;
};

} // namespace

TEST_F(ClientReplyTest, BodiesAndWhatTheHandlersGet)
{
    const QByteArray two = "T=1\"x\";I=7;";
    struct Case
    {
        const char *name;
        QByteArray body;
        QStringList events;
        QByteArray statusText; // of a reply that failed as a whole
    };
    // A null value or a surplus one costs only a "result error". A reply that fails as a whole
    // aborts both calls, even "a" in the cut short case, which already had its value. In the
    // damaged case the literal counts as a C string and ends after "xyz", so the appended byte 0
    // is the packing marker.
    const QList<Case> cases = {
        {"two values", two, {"a return T=1\"x\";", "b return I=7;"}, ""},
        {"packed, with its byte 0", ZCompress_str(two, TRmtCompressLevel::cMax) + '\0',
         {"a return T=1\"x\";", "b return I=7;"}, ""},
        {"a null value", "X=;I=7;", {"result error Response missing a result.", "b return I=7;"}, ""},
        {"three values for two calls", two + "B=T;",
         {"a return T=1\"x\";", "b return I=7;", "result error More Results received than Calls sent."}, ""},
        {"empty", "", {"response error", "response abort", "a abort", "b abort"}, "No data received."},
        {"a value cut short ends the reply", "T=1\"x\";I=7",
         {"a return T=1\"x\";", "response error", "response abort", "a abort", "b abort"}, "END-MARK missing."},
        {"damaged packing", "xyz\0" + QByteArray(1, '\0'),
         {"response error", "response abort", "a abort", "b abort"},
         "ZLib exception in ZDecompress_str.Inflate: data error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Feed(c.body);
        EXPECT_EQ(log.Entries(), c.events);
        if (!c.statusText.isEmpty()) {
            // Feed set 200, so the 0 here comes from DataReceived marking the whole reply as
            // failed.
            EXPECT_EQ(response.StatusCode, 0);
            EXPECT_EQ(response.StatusText, c.statusText);
        }
        // The cases share one log, and each compares it in full.
        log.Clear();
    }
}

// A handler that raises does not cost the other values their handlers, and nothing leaks.
TEST_F(ClientReplyTest, RaisingHandlerLeavesTheOthersTheirValues)
{
    // The exception text turns into a "result error" entry in place of the first call's result,
    // and handling goes on with the second value.
    handlers[0]->OnReturn = [](TRmtConnection *, TRmtValue *, TRmtValue *) { throw ERmtInfo(QStringLiteral("boom")); };
    Feed("T=1\"x\";I=7;");
    EXPECT_EQ(log.Entries(), QStringList({"result error boom", "b return I=7;"}));
}

// A handler that asks for its result later gets it once more on the main thread, without sender.
TEST_F(ClientReplyTest, PostponedResultArrivesOnTheMainThread)
{
    int calls = 0;
    handlers[0]->OnReturn = [&](TRmtConnection *sender, TRmtValue *data, TRmtValue *result) {
        // Only the first delivery throws. The second one, on the main thread, must be accepted, or
        // the result would be postponed again.
        if (++calls == 1)
            throw EPostInteractive();
        log.Add(QStringLiteral("again %1 %2 %3")
                    .arg(sender ? "sender" : "none", QString::fromUtf8(data->ToCodeString()),
                         QString::fromUtf8(result->ToCodeString())));
    };
    std::thread worker([&] { Feed("T=1\"x\";I=7;"); });
    worker.join();
    // Joining the worker doesn't run the main thread's events, so the postponed result is still
    // waiting here and is delivered during the wait below.
    EXPECT_EQ(module.PendingInteractive(), 1);
    EXPECT_TRUE(log.WaitFor("again"));
    EXPECT_EQ(log.Entries(), QStringList({"b return I=7;", "again none FC=Echo;RE=0; T=1\"x\";"}));
}

TEST_F(ClientReplyTest, StatusAndExpansionLimits)
{
    // A reply that expands past the bound fails as a whole instead of filling memory.
    EXPECT_EQ(module.MaxReplyExpansion, 64 * 1024 * 1024);
    module.MaxReplyExpansion = 64 * 1024;
    // Expands to 65537 bytes, one more than the bound of 65536, though the packed body itself is
    // small.
    const QByteArray bomb = ZCompress_str(QByteArray(module.MaxReplyExpansion + 1, 'a'), TRmtCompressLevel::cFast);
    Feed(bomb + '\0');
    EXPECT_EQ(response.StatusText, "ZLib exception in ZDecompress_str.Inflate: output larger than 65536 bytes");
    EXPECT_EQ(log.Entries(), QStringList({"response error", "response abort", "a abort", "b abort"}));
    log.Clear();
    // A reply too large to read arrives from the transport as status 0.
    Feed(QByteArray(), 0);
    EXPECT_EQ(log.Entries(), QStringList({"response error", "response abort", "a abort", "b abort"}));
}

TEST(ClientModuleSettings, PropertyWritersAndMisuse)
{
    TRmtClientModule module;
    EXPECT_EQ(module.CryptKey(), ".$CLI-CRYPT$");
    EXPECT_EQ(module.ObjectManagerKey(), ".$CLI-OBJM$.");
    // The host is stored in upper case and the file name gets a leading slash. Both keys put host
    // and file name before their suffix, so they change with these settings.
    module.SetModuleHost("gate.example-1.com");
    module.SetModuleFileName("viewer/gate");
    EXPECT_EQ(module.GetModuleHost(), "GATE.EXAMPLE-1.COM");
    EXPECT_EQ(module.GetModuleFileName(), "/viewer/gate");
    EXPECT_EQ(module.CryptKey(), "GATE.EXAMPLE-1.COM/viewer/gate.$CLI-CRYPT$");
    EXPECT_EQ(module.ObjectManagerKey(), "GATE.EXAMPLE-1.COM/viewer/gate.$CLI-OBJM$.");

    EXPECT_EQ(messageOf([&] { module.SetEncryptionKey(-1); }), "Negative values not allowed for EncryptionKey.");
    // The settings pull each other along. An encryption key turns sessions on, and key 0 ends
    // ForceEncryption. Forcing encryption without a key sets 16, and switching sessions off clears
    // key, login and force together, while AutoLogin brings sessions back.
    module.SetEncryptionKey(8);
    EXPECT_TRUE(module.GetAutoSessions());
    module.SetForceEncryption(true);
    module.SetEncryptionKey(0);
    EXPECT_FALSE(module.GetForceEncryption());
    module.SetForceEncryption(true);
    EXPECT_EQ(module.GetEncryptionKey(), 16);
    module.SetAutoLogin(true);
    module.SetAutoSessions(false);
    EXPECT_EQ(module.GetEncryptionKey(), 0);
    EXPECT_FALSE(module.GetAutoLogin());
    EXPECT_FALSE(module.GetForceEncryption());
    module.SetAutoLogin(true);
    EXPECT_TRUE(module.GetAutoSessions());

    EXPECT_EQ(messageOf([&] { module.Call(nullptr); }), "No data defined. Use the Data property before \"Call\".");
    EXPECT_EQ(messageOf([&] { module.Post(); }),
              "Have to use \"StartCalls\" before \"Post\"\r\nto post multiple calls in one request.");
    EXPECT_EQ(messageOf([&] { module.CancelCalls(); }), "\"CancelCalls\" can only be used in pair with \"StartCalls\"");

    // Cancelled calls are gone: the next batch posts nothing.
    TRmtConnection connection{TRmtConnection::Options()};
    // Has no file name, so sending a real call raises an error. That the second Post passes
    // quietly therefore proves its batch is empty, and the last Call shows the error does come
    // when there is something to send.
    TRmtClientModule unnamed;
    unnamed.SetClient(&connection);
    unnamed.StartCalls();
    PrepareEcho(unnamed, QStringLiteral("x"));
    unnamed.Call(nullptr);
    unnamed.CancelCalls();
    unnamed.StartCalls();
    unnamed.Post();
    EXPECT_TRUE(connection.Idle());
    PrepareEcho(unnamed, QStringLiteral("x"));
    EXPECT_EQ(messageOf([&] { unnamed.Call(nullptr); }), "Module FileName is undefined. Can not Post the request.");
    EXPECT_TRUE(connection.Idle());
}

// Replies of an encrypted session, enciphered here from the reply stream's key: content, then the
// control key of the request.
TEST_F(ClientReplyTest, EncipheredRepliesAreCheckedAgainstTheControlKey)
{
    module.SetEncryptionKey(16);
    const QByteArray replyKey = "reply-key", sent = "370100000", two = "T=1\"x\";I=7;";
    struct Case
    {
        const char *name;
        QByteArray plain; // before enciphering
        QStringList events;
    };
    // The control key stands last, after the packing marker, so it has to be checked and cut off
    // before the byte 0 can be seen. Damaged packing under the right key is thus a response error,
    // not a wrong key. A reply with the key but no content counts as a wrong key too.
    const QList<Case> cases = {
        {"content and key", two + sent, {"a return T=1\"x\";", "b return I=7;"}},
        {"packed content, byte 0, key", ZCompress_str(two, TRmtCompressLevel::cMax) + '\0' + sent,
         {"a return T=1\"x\";", "b return I=7;"}},
        {"another key", two + "370100001", {"wrong key", "response abort", "a abort", "b abort"}},
        {"the key alone", sent, {"wrong key", "response abort", "a abort", "b abort"}},
        {"empty", "", {"wrong key", "response abort", "a abort", "b abort"}},
        {"damaged packing", QByteArray("xyz\0", 4) + sent, {"response error", "response abort", "a abort", "b abort"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto crypt = std::make_unique<TRmtCryptClient>();
        // Marks the key exchange as finished, so the module treats the body as enciphered instead
        // of as part of the handshake.
        crypt->HelloDone = crypt->StartDone = crypt->ResetAllowed = true;
        crypt->SentControlKey = sent;
        // Made new for each case from the same key that enciphers the body below, so both sides
        // start alike.
        crypt->ReplyCipher = std::make_unique<TRmtCrypt>(replyKey);
        connection.UnnamedSession()->SetObj(module.CryptKey(), std::move(crypt));
        // CryptString changes its argument in place, and the case itself is const.
        QByteArray body = c.plain;
        CryptString(body, replyKey);
        Feed(body);
        EXPECT_EQ(log.Entries(), c.events);
        log.Clear();
    }

    // Under ForceEncryption a session that went plain is refused.
    auto plain = std::make_unique<TRmtCryptClient>();
    plain->HelloDone = plain->StartDone = true;
    connection.UnnamedSession()->SetObj(module.CryptKey(), std::move(plain));
    module.SetForceEncryption(true);
    Feed(two);
    EXPECT_EQ(log.Entries(), QStringList({"not supported", "response abort", "a abort", "b abort"}));
    EXPECT_EQ(connection.Session()->GetObj(module.CryptKey()), nullptr);
}
