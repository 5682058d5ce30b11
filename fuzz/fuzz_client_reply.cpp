// Feeds arbitrary bytes as the reply to a request of three calls through the client module's reply
// handling, to handlers that record what they get. The first byte picks the body: the bytes as
// they are, the bytes with a byte 0 after them (taken for packed), or the bytes packed properly;
// from 3 on the same three in a session whose handshake is done, enciphered, the last two ending
// with the request's control key. Nothing may crash or leak, no handler gets more than its one
// result, and a reply that fails as a whole says so.

#include "FuzzSupport.h"
#include "remote/Lib/RmtClientModule.h"
#include "remote/Lib/RmtZLib.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QByteArray body;
    const bool enciphered = data[0] % 6 >= 3;
    const QByteArray controlKey = "5799123456789";
    switch (data[0] % 3) {
    case 0:
        body = rest;
        break;
    case 1:
        body = rest + '\0';
        break;
    default:
        body = ZCompress_str(rest, TRmtCompressLevel::cFast) + '\0';
        break;
    }
    if (enciphered) {
        if (data[0] % 3 != 0)
            body += controlKey;
        CryptString(body, "reply-stream-key");
    }

    TRmtConnection connection{TRmtConnection::Options()};
    TRmtClientModule module;
    module.MaxReplyExpansion = 1024 * 1024;
    if (enciphered) {
        module.SetEncryptionKey(16);
        auto crypt = std::make_unique<TRmtCryptClient>();
        crypt->HelloDone = crypt->StartDone = crypt->ResetAllowed = true;
        crypt->SentControlKey = controlKey;
        crypt->ReplyCipher = std::make_unique<TRmtCrypt>(QByteArray("reply-stream-key"));
        crypt->RequestCipher = std::make_unique<TRmtCrypt>(QByteArray("request-stream-key"));
        connection.UnnamedSession()->SetObj(module.CryptKey(), std::move(crypt));
    }
    int returns[3] = {0, 0, 0};
    int errors = 0, resultErrors = 0, wrongKeys = 0;
    TRmtResult handlers[3];
    for (int i = 0; i < 3; ++i) {
        handlers[i].OnReturn = [&returns, i](TRmtConnection *, TRmtValue *call, TRmtValue *result) {
            FUZZ_CHECK(call && result && !result->GetNull());
            ++returns[i];
        };
    }
    module.OnResponseError = [&](TRmtConnection *) { ++errors; };
    module.OnEncryptWrongKey = [&](TRmtConnection *) { ++wrongKeys; };
    module.OnResultError = [&](TRmtConnection *, TRmtValue *, TRmtValue *, const QString &) { ++resultErrors; };

    TRmtRequest request;
    request.Owner = &module;
    auto calls = std::make_unique<TRmtClientModuleCallsArray>();
    for (int i = 0; i < 3; ++i) {
        auto call = std::make_unique<TRmtValue>();
        call->NewFunction(QStringLiteral("Get"))->SetInteger(QStringLiteral("n"), i);
        calls->SetObject(i, std::move(call));
        calls->SetResult(i, &handlers[i]);
    }
    request.Info.SetObj(TRmtClientModule::CallsKey, std::move(calls));
    TRmtResponse response;
    response.StatusCode = 200;
    response.Body = body;
    connection.SetCurrentForReplay(&request, &response);
    module.DataReceived(&connection);
    connection.SetCurrentForReplay(nullptr, nullptr);

    for (int count : returns)
        FUZZ_CHECK(count <= 1);
    FUZZ_CHECK((response.StatusCode == 0) == (errors == 1));
    FUZZ_CHECK(errors <= 1);
    FUZZ_CHECK(errors + wrongKeys <= 1);
    // A reply ending with the request's control key always passes the check.
    FUZZ_CHECK(!enciphered || data[0] % 3 == 0 || wrongKeys == 0);
    return 0;
}
