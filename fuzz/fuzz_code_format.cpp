// Reads arbitrary bytes as a response of the remote-control gateway: values one after another in
// the code format, as the client reads them. Nothing may crash, a failed read keeps the position,
// and what is read must write back to bytes that read again to the same bytes.

#include "FuzzSupport.h"
#include "remote/Lib/RmtContainers.h"
#include "remote/Lib/RmtErrors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    qsizetype at = 0;
    while (at < input.size()) {
        const qsizetype before = at;
        std::unique_ptr<TRmtValue> value;
        try {
            value = TRmtValue::FromCode(input, at);
        } catch (const ERmtError &) {
            FUZZ_CHECK(at == before);
            return 0;
        }
        FUZZ_CHECK(at > before && at <= input.size());
        // What was read writes back to bytes that read again to the same bytes.
        const QByteArray written = value->ToCodeString();
        std::unique_ptr<TRmtValue> again;
        try {
            again = TRmtValue::FromCode(written);
        } catch (const ERmtError &e) {
            std::fprintf(stderr, "written code does not read back: %s\n", e.what());
            FUZZ_CHECK(false);
        }
        FUZZ_CHECK(again->ToCodeString() == written);
    }
    return 0;
}
