// Unpacks arbitrary bytes as packed call commands and decompresses them as an LZW stream.
// Nothing may crash; what unpacks must pack and unpack to the same fields, and compressing the
// input must give it back.

#include "FuzzSupport.h"
#include "transfer/CommandPacking.h"
#include "transfer/LZWCompressor.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const int start = 1 + data[0] % 4;
    QList<QByteArray> fields;
    const int count = UnpackCommandFields(input, fields, start);
    FUZZ_CHECK(count >= 0 && count <= 255);
    if (input.size() >= start) {
        FUZZ_CHECK(fields.size() == count);
        QList<QByteArray> again;
        FUZZ_CHECK(UnpackCommandFields(PackCommandFields(fields), again) == count && again == fields);
    }
    try {
        TLZWCompressor::DecompressBytes(input);
    } catch (const ECompressorError &) {
        // a stream no compressor writes
    }
    FUZZ_CHECK(TLZWCompressor::DecompressBytes(TLZWCompressor::CompressBytes(input)) == input);
    return 0;
}
