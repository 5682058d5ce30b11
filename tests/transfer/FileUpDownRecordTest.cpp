// The file server's 144-byte record against bytes written out by hand.

#include "transfer/FileUpDownRecord.h"

#include <gtest/gtest.h>

namespace {

// Checks the fixed record in both directions, writing with ToBytes and reading with FromBytes. The
// layout is a 4-byte command, texts of 30 and 100 bytes, 2 filler bytes, and the size as a low and
// a high half of 4 bytes each, 144 in all. Numbers are stored low byte first, and texts are filled
// up with zero bytes.
QByteArray zeros(int n)
{
    return QByteArray(n, '\0');
}

TEST(FileUpDownRecord, WritesTheFieldsAtTheirOffsets)
{
    // 0x10000 is written as 00 00 01 00. For 4 GiB + 1 both size halves are 1. The closing
    // zeros(10) covers filler and size together.
    const struct
    {
        const char *what;
        TFileUpDownRecord record;
        QByteArray bytes;
    } cases[] = {
        {"login",
         {1, "kv_tromel_uspin", "ju_wandle_ox", 0},
         QByteArray::fromHex("01000000") + "kv_tromel_uspin" + zeros(15) + "ju_wandle_ox" + zeros(88) + zeros(2) +
             zeros(8)},
        {"upload of attach\\abc.enc1, 29 bytes",
         {0x10000, "attach\\", "abc.enc1", 29},
         QByteArray::fromHex("00000100") + "attach\\" + zeros(23) + "abc.enc1" + zeros(92) + zeros(2) +
             QByteArray::fromHex("1d000000") + zeros(4)},
        {"a name of exactly 100 bytes has no terminator",
         {0x10000, "", QByteArray(100, 'n'), 0},
         QByteArray::fromHex("00000100") + zeros(30) + QByteArray(100, 'n') + zeros(10)},
        {"longer texts are cut at 30 and 100 bytes",
         {0x10000, QByteArray(31, 'f'), QByteArray(120, 'n'), 0},
         QByteArray::fromHex("00000100") + QByteArray(30, 'f') + QByteArray(100, 'n') + zeros(10)},
        {"4 GiB + 1",
         {0x10000, "history\\", "h.db", (quint64(1) << 32) + 1},
         QByteArray::fromHex("00000100") + "history\\" + zeros(22) + "h.db" + zeros(96) + zeros(2) +
             QByteArray::fromHex("01000000") + QByteArray::fromHex("01000000")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Catches a slip in the handwritten bytes before they are compared.
        ASSERT_EQ(c.bytes.size(), TFileUpDownRecord::Bytes);
        EXPECT_EQ(c.record.ToBytes().toHex(), c.bytes.toHex());
    }
}

TEST(FileUpDownRecord, ReadsAnAnswerAndIgnoresWhatFollowsATerminatorAndTheFiller)
{
    // The 30-byte text is 7 + 1 + 22 bytes and ends at its zero byte; the x bytes behind it are
    // not part of it. The size is 2 times 4 GiB plus 5, and what follows byte 144 is ignored.
    const QByteArray answer = QByteArray::fromHex("01000100") + "attach\\" + '\0' + QByteArray(22, 'x') +
                              "attach\\abc.enc1" + '\0' + QByteArray(84, 'y') + "ZZ" + QByteArray::fromHex("05000000") +
                              QByteArray::fromHex("02000000") + "trailing";
    const TFileUpDownRecord r = TFileUpDownRecord::FromBytes(answer);
    EXPECT_EQ(r.Command, TFileUpDownRecord::CommandUploaded);
    EXPECT_EQ(r.Text30, QByteArray("attach\\"));
    EXPECT_EQ(r.Text100, QByteArray("attach\\abc.enc1"));
    EXPECT_EQ(r.Size, (quint64(2) << 32) + 5);

    // Without a zero byte a text takes its full width and must not run on into the next field. The
    // command is signed, so four ff bytes read as -1.
    const TFileUpDownRecord full = TFileUpDownRecord::FromBytes(QByteArray::fromHex("ffffffff") + QByteArray(30, 'a') +
                                                                QByteArray(100, 'b') + zeros(10));
    EXPECT_EQ(full.Command, -1);
    EXPECT_EQ(full.Text30, QByteArray(30, 'a'));
    EXPECT_EQ(full.Text100, QByteArray(100, 'b'));
    EXPECT_EQ(TFileUpDownRecord::FromBytes(zeros(143)).Command, 0); // too short: nothing read
}

} // namespace
