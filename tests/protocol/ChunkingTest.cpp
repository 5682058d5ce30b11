// The chunking rule of long texts (4096 bytes, one more when a piece would end on a lead byte)
// and how the DAT and MES writers use it.

#include "PacketTestUtil.h"
#include "protocol/CodePage.h"
#include "protocol/DatPacket.h"
#include "protocol/uMsgPacket.h"

#include <gtest/gtest.h>

namespace {

QList<qsizetype> pieceSizes(const QByteArray &text)
{
    QList<qsizetype> sizes;
    for (const QByteArray &piece : TBasePacketBase::SplitChunks(text))
        sizes.append(piece.size());
    return sizes;
}

TEST(Chunking, PieceSizesAndTheLeadByteRule)
{
    const QByteArray ga = local("가"); // B0 A1: both bytes lie in the lead range
    const struct
    {
        const char *name;
        QByteArray text;
        QList<qsizetype> sizes;
    } cases[] = {
        {"empty", "", {}},
        {"4096 bytes", QByteArray(4096, 'a'), {4096}},
        {"4097 bytes", QByteArray(4097, 'a'), {4096, 1}},
        {"10000 bytes", QByteArray(10000, 'a'), {4096, 4096, 1808}},
        // Byte 4096 is the lead byte of a character: the piece takes its trail byte too.
        {"lead byte at 4096", QByteArray(4095, 'a') + ga + "b", {4097, 1}},
        // Byte 4096 is a trail byte that itself lies in the lead range: the run before it is odd.
        {"trail byte at 4096", QByteArray(4094, 'a') + ga + "b", {4096, 1}},
        // Two characters end at 4095 and 4097: the run before byte 4096 is even, so it leads.
        {"even run before 4096", QByteArray(4093, 'a') + ga + ga + "b", {4097, 1}},
        {"all Korean", ga.repeated(5000), {4096, 4096, 1808}},
        {"zero byte never leads", QByteArray(4095, 'a') + QByteArray(1, '\0') + "b", {4096, 1}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pieceSizes(c.text), c.sizes) << c.name;
}

TEST(Chunking, SingleByteCodePageHasNoLeadBytes)
{
    CodePage::setSystemIsDoubleByte(false);
    const QList<qsizetype> sizes = pieceSizes(QByteArray(4095, 'a') + local("가") + "b");
    CodePage::setSystemIsDoubleByte(true);
    EXPECT_EQ(sizes, (QList<qsizetype>{4096, 2}));
}

TEST(Chunking, DatWriterCutsLongTextsWithAKeyPerChunk)
{
    TDatPacketSend send("", "7", "s", "u", "kim", "kim", "lee", "lee", QByteArray(10000, 'x'), 0);
    send.MakePacket();
    ASSERT_EQ(send.Frames.size(), 3);
    const qsizetype sizes[] = {4096, 4096, 1808};
    for (int i = 0; i < 3; ++i) {
        const TDatPacketRecv recv(send.Frames[i], true);
        ASSERT_FALSE(recv.Frame.isEmpty());
        EXPECT_EQ(recv.Packet.ChunkIndex, i);
        EXPECT_EQ(recv.Packet.ChunkCount, 3);
        EXPECT_EQ(recv.Packet.Text, QByteArray(sizes[i], 'x'));
    }
    // Frame keeps the whole text as one frame, which is not sent.
    const TDatPacketRecv whole(send.Frame, true);
    EXPECT_EQ(whole.Packet.ChunkCount, 1);
    EXPECT_EQ(whole.Packet.Text.size(), 10000);

    // 4096 bytes of local text stay one frame even though their UTF-8 form is longer.
    TDatPacketSend korean("", "7", "s", "u", "kim", "kim", "lee", "lee", local("가").repeated(2048), 0);
    korean.MakePacket();
    ASSERT_EQ(korean.Frames.size(), 1);
    EXPECT_EQ(TDatPacketRecv(korean.Frames[0], true).Packet.Text, local("가").repeated(2048));
}

TEST(Chunking, MesWriterChunksAfter4096BytesOfText)
{
    // The header block of an empty note is fixed; pad the content so the text has the wanted size.
    TMsgPacketSend probe("1", "", "W1", "ses", "kim", "kim", "", "", QDateTime(), 0);
    probe.MakePacket();
    const qsizetype headerSize = probe.Text.size();

    for (const qsizetype total : {qsizetype(4096), qsizetype(4097)}) {
        TMsgPacketSend send("1", "", "W1", "ses", "kim", "kim", QByteArray(total - headerSize, 'r'), "", QDateTime(),
                            0);
        send.MakePacket();
        ASSERT_EQ(send.Text.size(), total);
        const int frames = total == 4096 ? 1 : 2;
        ASSERT_EQ(send.Frames.size(), frames);
        QByteArray joined;
        for (int i = 0; i < frames; ++i) {
            const TMsgPacketRecv recv(send.Frames[i], true);
            EXPECT_EQ(recv.Packet.ChunkIndex, i);
            EXPECT_EQ(recv.Packet.ChunkCount, frames);
            joined += recv.Packet.Text;
        }
        EXPECT_EQ(joined, send.Text);
    }
}

TEST(Chunking, EachChunkIsEncipheredUnderItsOwnKeyIndex)
{
    // The client writes type 0, where the key plays no part; a block cipher shows that every
    // chunk really is enciphered and read under the index of its own header.
    TMsgPacketSend send("1", "", "W1", "ses", "kim", "kim", QByteArray(20000, 'q'), "", QDateTime(), 1);
    send.MakePacket();
    ASSERT_EQ(send.Frames.size(), 5);
    QSet<qint32> keys;
    QByteArray joined;
    for (const QByteArray &frame : send.Frames) {
        const TMsgPacketRecv recv(frame, true);
        keys.insert(recv.Packet.KeyIndex);
        joined += recv.Packet.Text;
    }
    EXPECT_GT(keys.size(), 1);
    EXPECT_EQ(joined, send.Text);
}

} // namespace
