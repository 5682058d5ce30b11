// The LZW compressor: its code stream against bytes worked out by hand from the hashed table,
// round trips (including past the frozen table) and garbage fed to the decompressor.

#include "transfer/LZWCompressor.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

QByteArray randomBytes(int n, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (char &c : b)
        c = char(random.bounded(256));
    return b;
}

// A single byte c sits in slot (c XOR 0x7FFF * 32) AND 4095 = c XOR 0xFE0; a 12-bit code is
// written as its high byte and then its low nibble in the high half of the next byte.
TEST(LZWCompressor, WritesTheCodesOfTheHashedTable)
{
    EXPECT_EQ(TLZWCompressor::CompressBytes("A").toHex(' '), "fa 10"); // 0xFA1
    // "AA": code of A (0xFA1), then code of A again; ("A","A") is added in between.
    EXPECT_EQ(TLZWCompressor::CompressBytes("AA").toHex(' '), "fa 1f a1");
    // "AAA": A, then the new string "AA" at its hash slot (0x41 XOR 0xFA1 * 32 = 0x41 XOR 0xF420)
    // AND 4095 = 0x461.
    EXPECT_EQ(TLZWCompressor::CompressBytes("AAA").toHex(' '), "fa 14 61");
    EXPECT_EQ(TLZWCompressor::DecompressBytes(QByteArray::fromHex("fa14 61")), "AAA");
    EXPECT_TRUE(TLZWCompressor::CompressBytes(QByteArray()).isEmpty());
}

TEST(LZWCompressor, RoundTrips)
{
    const QByteArray cases[] = {
        "x",
        "abababababababababab",            // a string defined and used at once
        randomBytes(10000, 1),             // random data fills the table and freezes it
        QByteArray(100000, 'z'),           // long runs reuse long strings
        randomBytes(300, 2).repeated(400), // more than 4095 strings, many of them repeated
    };
    for (const QByteArray &data : cases) {
        const QByteArray packed = TLZWCompressor::CompressBytes(data);
        EXPECT_EQ(TLZWCompressor::DecompressBytes(packed), data) << data.size() << " bytes";
    }
    EXPECT_LT(TLZWCompressor::CompressBytes(QByteArray(100000, 'z')).size(), 2000);
}

TEST(LZWCompressor, GarbageNeverCrashesTheDecompressor)
{
    // A loop of prefixes (each slot naming the other) is refused rather than followed for ever;
    // every other stream decodes to some bytes.
    for (quint32 seed = 0; seed < 200; ++seed) {
        try {
            TLZWCompressor::DecompressBytes(randomBytes(1 + int(seed) * 37, seed));
        } catch (const ECompressorError &e) {
            EXPECT_EQ(e.Ident, ECompressorError::StringTooLong);
        }
    }
}

TEST(LZWCompressor, ReportsProgressThroughTheBaseEvents)
{
    QByteArray in = randomBytes(9000, 3), out;
    QBuffer input(&in), output(&out);
    input.open(QIODevice::ReadOnly);
    output.open(QIODevice::WriteOnly);
    TLZWCompressor compressor(&input, &output);
    int progress = 0;
    compressor.OnProgress = [&](TCustomCompressor &) {
        ++progress;
    };
    compressor.Compress();
    EXPECT_EQ(progress, 3); // one per input buffer of 4096 bytes
    EXPECT_EQ(TLZWCompressor::DecompressBytes(out), in);
}

} // namespace
