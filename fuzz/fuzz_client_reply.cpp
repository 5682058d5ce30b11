// Feeds arbitrary bytes as the reply to a request of three calls through the client module's reply
// handling, to handlers that record what they get. The first byte picks the body: the bytes as
// they are, the bytes with a byte 0 after them (taken for packed), or the bytes packed properly.
// Nothing may crash or leak, no handler gets more than its one result, and a reply that fails as a
// whole says so.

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

    TRmtConnection connection{TRmtConnection::Options()};
    TRmtClientModule module;
    module.MaxReplyExpansion = 1024 * 1024;
    int returns[3] = {0, 0, 0};
    int errors = 0, resultErrors = 0;
    TRmtResult handlers[3];
    for (int i = 0; i < 3; ++i) {
        handlers[i].OnReturn = [&returns, i](TRmtConnection *, TRmtValue *call, TRmtValue *result) {
            FUZZ_CHECK(call && result && !result->GetNull());
            ++returns[i];
        };
    }
    module.OnResponseError = [&](TRmtConnection *) { ++errors; };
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
    return 0;
}
