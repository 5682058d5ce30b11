// Reads arbitrary bytes as XML-RPC replies of a gateway, one value after another as the client
// reads them. Nothing may crash, a failed read keeps the position, and what is read writes out as
// XML-RPC that reads back; after one such round the text no longer changes.

#include "FuzzSupport.h"
#include "remote/Lib/RmtErrors.h"
#include "remote/Lib/RmtXmlRpc.h"

#include <cstddef>
#include <cstdint>

namespace {

QByteArray rewritten(const QByteArray &text)
{
    qsizetype at = 0;
    std::unique_ptr<TRmtValue> value;
    try {
        value = TRmtValue::FromXMLrpc(text, at);
    } catch (const ERmtError &e) {
        std::fprintf(stderr, "written XML-RPC does not read back: %s\n%s\n", e.what(), text.constData());
        FUZZ_CHECK(false);
    }
    return ToXMLrpcString(value.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    qsizetype at = 0;
    while (at < input.size()) {
        const qsizetype before = at;
        std::unique_ptr<TRmtValue> value;
        try {
            value = TRmtValue::FromXMLrpc(input, at);
        } catch (const ERmtError &) {
            FUZZ_CHECK(at == before);
            return 0;
        }
        FUZZ_CHECK(at > before && at <= input.size());
        const QByteArray once = rewritten(ToXMLrpcString(value.get()));
        FUZZ_CHECK(rewritten(once) == once);
    }
    return 0;
}
