// The peer records and the CRC text, against bytes written out by hand.
#include "transfer/Crc32.h"
#include "transfer/PeerRecords.h"

#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

QByteArray Hand(std::initializer_list<int> head, int size)
{
    QByteArray b(size, '\0');
    int i = 0;
    for (int v : head)
        b[i++] = char(v);
    return b;
}

} // namespace

TEST(PeerRecordsTest, RecordsAreLaidOutByteForByte)
{
    TPeerRecord rqf(false);
    rqf.SetHeader(99, "RQF", 3);
    rqf.SetText(QByteArray());
    EXPECT_EQ(rqf.Bytes(), Hand({'R', 'Q', 'F', 0, 3, 0, 0, 0}, 102400));

    TPeerRecord sdf(true);
    sdf.SetHeader(0x01020304, "SDF", 258);
    sdf.Data()[0] = 'a';
    sdf.Data()[1] = 'b';
    sdf.ZeroDataFrom(2);
    EXPECT_EQ(sdf.Bytes(), Hand({4, 3, 2, 1, 'S', 'D', 'F', 0, 2, 1, 0, 0, 'a', 'b'}, 51200));

    TPeerRecord rsd(true);
    rsd.SetHeader(0, "RSD", 0);
    EXPECT_EQ(rsd.Bytes(), QByteArray(51200, '\0').replace(4, 3, "RSD"));

    // A text is NUL-terminated and leaves nothing of an earlier block behind.
    TPeerRecord rdf(false);
    std::memset(rdf.Data(), 'x', size_t(rdf.DataSize()));
    rdf.SetHeader(0, "RDF", 1);
    rdf.SetText("12345");
    EXPECT_EQ(rdf.Bytes(), Hand({'R', 'D', 'F', 0, 1, 0, 0, 0, '1', '2', '3', '4', '5'}, 102400));
}

TEST(PeerRecordsTest, ReadsFieldsOfHandWrittenRecords)
{
    TPeerRecord gw(true);
    gw.Bytes() = Hand({7, 0, 0, 0, 'S', 'Z', 'F', 0, 0xFF, 0xFF, 0xFF, 0xFF, '4', '2'}, 51200);
    EXPECT_EQ(gw.RelayNo(), 7);
    EXPECT_EQ(gw.Command(), "SZF");
    EXPECT_EQ(gw.Index(), -1);
    EXPECT_EQ(gw.Text(), "42");

    // A command without its NUL stops at three letters; a text without NUL at the data's end.
    TPeerRecord direct(false);
    direct.Bytes().fill('Z');
    EXPECT_EQ(direct.Command(), "ZZZ");
    EXPECT_EQ(direct.Text().size(), 102392);
}

TEST(PeerRecordsTest, CollectorJoinsPartialReads)
{
    TRecordCollector collector(10);
    EXPECT_EQ(collector.Feed("abc", 3), 3);
    EXPECT_FALSE(collector.Complete());
    EXPECT_EQ(collector.Feed("defghijklm", 10), 7);
    ASSERT_TRUE(collector.Complete());
    EXPECT_EQ(collector.Take(), "abcdefghij");
    EXPECT_EQ(collector.Missing(), 10);
}

TEST(PeerRecordsTest, CrcTextFollowsTheTable)
{
    QTemporaryDir dir;
    const QString digits = dir.filePath("digits"), empty = dir.filePath("empty");
    QFile f(digits);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("123456789");
    f.close();
    QFile e(empty);
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    e.close();
    EXPECT_EQ(GetFileCRCText(digits), "CBF43926");
    EXPECT_EQ(GetFileCRCText(empty), "");
    EXPECT_EQ(GetFileCRCText(dir.filePath("missing")), "");

    const struct { quint32 crc; const char *text; } table[] = {
        {0x1234, "001234"}, {0xABCDEF, "ABCDEF"}, {0x1ABCDEF, "1ABCDEF"}, {0x0BCDEF12, "BCDEF12"},
        {0xDEADBEEF, "DEADBEEF"}, {0, ""},
    };
    for (const auto &row : table) {
        EXPECT_EQ(CrcText(row.crc), row.text) << row.crc;
        quint32 back = 1;
        ASSERT_TRUE(ParseCrcText(row.text, back));
        EXPECT_EQ(back, row.crc);
    }
    quint32 ignored = 0;
    EXPECT_FALSE(ParseCrcText("123456789", ignored));
    EXPECT_FALSE(ParseCrcText("XYZ", ignored));
}

TEST(PeerRecordsTest, TheFoldedCrcEqualsTheTableOnEveryLengthStartAndSplit)
{
    QByteArray bytes(300000, '\0');
    quint32 seed = 12345;
    for (char &c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    auto table = [](quint32 crc, const char *p, qint64 n) {
        return quint32(crc32(crc, reinterpret_cast<const Bytef *>(p), uInt(n)));
    };
    // Lengths around the lane and block edges, at every alignment, from a fresh and a running value.
    for (const qint64 length : {0, 1, 15, 16, 63, 64, 255, 256, 257, 271, 1000, 4096, 65521, 102392, 299990})
        for (const int start : {0, 1, 3, 8, 15})
            for (const quint32 before : {0u, 0xCBF43926u, 0xFFFFFFFFu}) {
                const char *p = bytes.constData() + start;
                ASSERT_EQ(Crc32Update(before, p, length), table(before, p, length))
                    << "length " << length << ", start " << start << ", before " << before;
            }
    // Summed in pieces of any size, the value is that of the whole.
    TCrc32 pieces;
    for (qint64 at = 0, step = 1; at < bytes.size(); at += step, step = step * 3 + 1)
        pieces.Add(bytes.constData() + at, qMin<qint64>(step, bytes.size() - at));
    EXPECT_EQ(pieces.Value(), table(0, bytes.constData(), bytes.size()));
    // All zero and all one bits, where a wrong constant shows at once.
    for (const char fill : {'\0', '\xFF'}) {
        const QByteArray same(65536, fill);
        EXPECT_EQ(Crc32Update(0, same.constData(), same.size()), table(0, same.constData(), same.size()));
    }
}
