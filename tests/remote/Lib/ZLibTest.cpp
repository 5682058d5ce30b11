#include "RmtTestSupport.h"
#include "remote/Lib/RmtZLib.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

QByteArray Repeated(qsizetype size)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < size; ++i)
        bytes += char('a' + i % 7);
    return bytes;
}

} // namespace

// Streams written out by hand: the two-byte header, the deflate blocks, the Adler-32 trailer.
TEST(ZLib, StreamsAreZlibFormatAtEachLevel)
{
    // A stored block of "abc": final bit and type 00, LEN 3 and NLEN, then Adler-32 024D0127.
    EXPECT_EQ(ZCompress_str("abc", TRmtCompressLevel::cNone),
              QByteArray::fromHex("7801010300fcff616263024d0127"));
    // Nothing at the default level: one empty fixed block, Adler-32 of nothing is 1.
    EXPECT_EQ(ZCompress_str(QByteArray(), TRmtCompressLevel::cDefault), QByteArray::fromHex("789c030000000001"));
    EXPECT_EQ(ZCompress_str("abc", TRmtCompressLevel::cFast).left(2), QByteArray::fromHex("7801"));
    EXPECT_EQ(ZCompress_str("abc", TRmtCompressLevel::cMax).left(2), QByteArray::fromHex("78da"));
    EXPECT_EQ(ZDecompress_str(QByteArray::fromHex("7801010300fcff616263024d0127"), 0, 100), "abc");
}

TEST(ZLib, EdgeCases)
{
    const QByteArray big = Repeated(5000);
    const QByteArray packed = ZCompress_str(big, TRmtCompressLevel::cDefault);
    struct Case
    {
        const char *name;
        QByteArray data;
        std::int32_t len;
        QByteArray expected; // empty with an error
        QString error;
    };
    const QList<Case> cases = {
        {"empty input", ZCompress_str(QByteArray(), TRmtCompressLevel::cMax), 0, QByteArray(), QString()},
        {"level cNone", ZCompress_str(big, TRmtCompressLevel::cNone), 0, big, QString()},
        {"1024 bytes", ZCompress_str(Repeated(1024), TRmtCompressLevel::cFast), 0, Repeated(1024), QString()},
        {"1025 bytes", ZCompress_str(Repeated(1025), TRmtCompressLevel::cFast), 0, Repeated(1025), QString()},
        {"trailing bytes ignored", packed + "trailing", 0, big, QString()},
        {"length limits the input", packed + "trailing", std::int32_t(packed.size()), big, QString()},
        {"length + 1", packed, std::int32_t(packed.size() + 1), QByteArray(),
         QStringLiteral("Error! Can not decompress more than received.")},
        {"cut by one byte", packed.chopped(1), 0, QByteArray(),
         QStringLiteral("ZLib exception in ZDecompress_str.Inflate: buffer error")},
        {"damaged", QByteArray::fromHex("78da") + QByteArray(20, '\xff'), 0, QByteArray(),
         QStringLiteral("ZLib exception in ZDecompress_str.Inflate: data error")},
        {"no zlib header", "plain text", 0, QByteArray(), QStringLiteral("ZLib exception in ZDecompress_str.Inflate: data error")},
        // A stream that asks for a preset dictionary would otherwise be asked again for ever.
        {"preset dictionary", QByteArray::fromHex("78bb0000000003000000000001"), 0, QByteArray(),
         QStringLiteral("ZLib exception in ZDecompress_str.Inflate: need dictionary")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray out;
        const QString error = messageOf([&] { out = ZDecompress_str(c.data, c.len, RmtZLib::MaxExpansion); });
        if (c.error.isEmpty()) {
            EXPECT_EQ(error, "<no error>");
            EXPECT_EQ(out, c.expected);
        } else {
            EXPECT_EQ(error, c.error);
        }
    }
    EXPECT_GT(ZCompress_str(big, TRmtCompressLevel::cNone).size(), big.size());
}

TEST(ZLib, ExpansionIsBounded)
{
    // A megabyte of zeros packs into about a kilobyte: the bound, not the packed size, must decide.
    const QByteArray bomb = ZCompress_str(QByteArray(1024 * 1024, '\0'), TRmtCompressLevel::cMax);
    EXPECT_EQ(messageOf([&] { ZDecompress_str(bomb, 0, 64 * 1024); }),
              "ZLib exception in ZDecompress_str.Inflate: output larger than 65536 bytes");
    EXPECT_EQ(ZDecompress_str(bomb, 0, 1024 * 1024).size(), 1024 * 1024);
}
