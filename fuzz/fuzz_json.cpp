// Reads arbitrary text as JSON values, one after another. Nothing may crash, and what is read
// writes out as 7-bit JSON that reads back; after one such round the text no longer changes.

#include "FuzzSupport.h"
#include "remote/Lib/RmtErrors.h"
#include "remote/Lib/RmtJson.h"

#include <cstddef>
#include <cstdint>

namespace {

QByteArray rewritten(const QByteArray &text)
{
    for (const char c : text)
        FUZZ_CHECK(c >= 32 && c <= 126);
    qsizetype at = 0;
    TRmtValuePtr value;
    try {
        value = ObjectFromJSON(QString::fromLatin1(text), at);
    } catch (const ERmtError &e) {
        std::fprintf(stderr, "written JSON does not read back: %s\n%s\n", e.what(), text.constData());
        FUZZ_CHECK(false);
    }
    FUZZ_CHECK(at == text.size());
    return ToJSONString(value.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    qsizetype at = 0;
    while (at < input.size()) {
        const qsizetype before = at;
        TRmtValuePtr value;
        try {
            value = ObjectFromJSON(input, at);
        } catch (const ERmtError &) {
            return 0;
        }
        FUZZ_CHECK(at > before && at <= input.size());
        const QByteArray once = rewritten(ToJSONString(value.get()));
        FUZZ_CHECK(rewritten(once) == once);
    }
    return 0;
}
