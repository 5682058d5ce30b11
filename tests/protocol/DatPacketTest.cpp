// DAT frames against hand-written bytes, and their reassembly.

#include "PacketTestUtil.h"
#include "protocol/DatPacketInfo.h"

#include <gtest/gtest.h>

namespace {

// TypeCode "100", no plug-in, session "sess", unique "u1", chunk 0 of 1, sender "kim"/"김철수",
// recipients "a,b"/"A,B", key 7, type 0, body "hello".
const QByteArray GoldenDat = "DAT MTAw  c2Vzcw%61%61 dTE%61 0 1 a2lt 6rmA7LKg7IiY YSxi QSxC 7 0 10\r\n\r\naGVsbG8=";

// The golden bytes are checked in both directions, so the reader and the writer cannot drift
// together: each is held to the same fixed frame, not to the other's output.
TEST(DatPacket, GoldenFrameReadsBackAndIsWrittenAlike)
{
    const TDatPacketRecv recv(GoldenDat, true);
    // Stops the test here if the frame was not taken whole, since the field checks below would
    // then only repeat that failure.
    ASSERT_EQ(recv.Frame, GoldenDat);
    const TDatPacket &p = recv.Packet;
    EXPECT_EQ(p.TypeCode, "100");
    EXPECT_TRUE(p.PlugInID.isEmpty());
    EXPECT_EQ(p.SessionText, "sess");
    EXPECT_EQ(p.UniqueID, "u1");
    EXPECT_EQ(p.ChunkIndex, 0);
    EXPECT_EQ(p.ChunkCount, 1);
    EXPECT_EQ(p.SenderID, "kim");
    // The name is UTF-8 inside the frame's base64 but local text in the packet, so reading has to
    // convert it.
    EXPECT_EQ(p.SenderName, local("김철수"));
    EXPECT_EQ(p.RecvIDs, "a,b");
    EXPECT_EQ(p.RecvNames, "A,B");
    EXPECT_EQ(p.KeyIndex, 7);
    EXPECT_EQ(p.Text, "hello");

    TDatPacketSend send("100", "", "sess", "u1", "kim", local("김철수"), "a,b", "A,B", "hello", 0);
    send.MakePacket();
    ASSERT_EQ(send.Frames.size(), 1);
    // The writer picks its own key index, so only that number is replaced in the golden header.
    // The type is 0 and the body is plain base64 of "hello", so the key does not change the body.
    QByteArray expected = GoldenDat;
    expected.replace(" 7 0 10", " " + QByteArray::number(send.Packet.KeyIndex) + " 0 10");
    EXPECT_EQ(send.Frames[0], expected);
}

TEST(DatPacket, RecipientListCutToItsFixedLengthKeepsWholeCharacters)
{
    // 85 names of three Korean characters joined by commas: 6 bytes + 1 each, past 255 bytes.
    QByteArrayList names(85, local("김철수"));
    // The joined list is 85 * 6 + 84 = 594 bytes, well past the limit.
    const TDatPacketSend send("", "3", "s", "u", "kim", "kim", "x", names.join(','), "", 0);
    // 36 * 7 = 252 bytes, and one two-byte character makes 254. Byte 255 would be the first half
    // of the next character, so it is left out.
    ASSERT_EQ(send.Packet.RecvNames.size(), 254); // 36 names with their commas, then one whole character
    // Half a character would decode to U+FFFD, whose UTF-8 bytes are counted here.
    EXPECT_EQ(Cp949::toUnicode(send.Packet.RecvNames).toUtf8().count("\xEF\xBF\xBD"), 0);
}

struct DatFeed : ::testing::Test
{
    // The frames of a text sent by the writer, as the receiving side reads them.
    static QList<TDatPacket> chunksOf(const QByteArray &text, const QByteArray &sender, const QByteArray &unique)
    {
        // The sender serves as both ID and name; only the sender, the unique ID and the text
        // differ between messages.
        TDatPacketSend send("", "7", "plug", unique, sender, sender, "lee", "lee", text, 0);
        send.MakePacket();
        QList<TDatPacket> chunks;
        for (const QByteArray &frame : send.Frames)
            chunks.append(TDatPacketRecv(frame, true).Packet);
        return chunks;
    }

    // GoogleTest builds a new fixture for each test, so each one starts with an empty store.
    TDatPacketInfo info;
};

TEST_F(DatFeed, ChunksInOrder201CompleteOnceWithACharacterSplitBetweenChunks)
{
    // 4095 ASCII bytes then Korean: the first chunk ends inside a three-byte UTF-8 character.
    const QByteArray text = QByteArray(4095, 'a') + local("안녕하세요").repeated(300);
    // In UTF-8 the text is 4095 + 300 * 15 = 8595 bytes, against 7095 in local text.
    const QList<TDatPacket> chunks = chunksOf(text, "kim", "u1");
    ASSERT_EQ(chunks.size(), 3);
    // A size of 4095 would mean the cut fell neatly before the first Korean character, and the
    // split would go untested.
    ASSERT_NE(chunks[0].Text.size(), 4095);

    EXPECT_EQ(info.AddPacket(chunks[2]), nullptr);
    EXPECT_EQ(info.AddPacket(chunks[0]), nullptr);
    EXPECT_EQ(info.Count(), 1);
    // The last missing chunk hands the message to the caller as a unique_ptr and takes it off the
    // list, so Count drops from 1 to 0.
    std::unique_ptr<TDatPacketData> done = info.AddPacket(chunks[1]);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(info.Count(), 0);
    EXPECT_EQ(done->RefIndex(), 2);
    // Text is read only after Combine. The chunks must be joined before conversion, as neither
    // half of the split character converts alone.
    ASSERT_TRUE(done->Combine());
    EXPECT_EQ(done->Text, text);
    EXPECT_EQ(done->Header.UniqueID, "u1");
    EXPECT_TRUE(done->Header.Text.isEmpty());

    const std::unique_ptr<TDatPacketData> copy = TDatPacketData::CreateCopy(*done);
    EXPECT_EQ(copy->Text, text);
    EXPECT_EQ(copy->RawText, done->RawText);
    // The copy keeps the texts and completeness but not the RefIndex of 2.
    EXPECT_EQ(copy->RefIndex(), 0);
    EXPECT_TRUE(copy->IsComplete());
}

TEST_F(DatFeed, SingleChunkIsCompleteOnArrivalInLocalText)
{
    std::unique_ptr<TDatPacketData> done = info.AddPacket(chunksOf(local("안녕하세요"), "kim", "u1")[0]);
    ASSERT_NE(done, nullptr);
    ASSERT_TRUE(done->Combine());
    EXPECT_EQ(done->Text, local("안녕하세요"));
}

TEST_F(DatFeed, InterleavedMessagesAndOtherSendersStaySeparate)
{
    // "u1" is used by two senders and "kim" sends two messages, so neither the unique ID nor the
    // sender alone can tell the messages apart.
    const QByteArray one(9000, '1'), two(9000, '2'), three(9000, '3');
    const QList<TDatPacket> a = chunksOf(one, "kim", "u1");
    const QList<TDatPacket> b = chunksOf(two, "kim", "u2");
    const QList<TDatPacket> c = chunksOf(three, "lee", "u1");
    QList<QByteArray> texts;
    for (int i = 0; i < 3; ++i) {
        for (const TDatPacket &chunk : {a[i], b[i], c[i]}) {
            // Nothing completes before the third pass, which then finishes one, two and three in
            // that order.
            if (auto done = info.AddPacket(chunk)) {
                ASSERT_TRUE(done->Combine());
                texts.append(done->Text);
            }
        }
    }
    EXPECT_EQ(texts, (QList<QByteArray>{one, two, three}));
    EXPECT_EQ(info.Count(), 0);
}

TEST_F(DatFeed, BadChunkNumbersAreDroppedAndLeaveTheStoreAlone)
{
    TDatPacket chunk = chunksOf(QByteArray(9000, 'x'), "kim", "u1")[0];
    // The cases are an index equal to the count, a negative index, a zero and a negative count,
    // one above the limit, and the largest 32-bit count.
    const struct
    {
        qint32 index, count;
    } bad[] = {{3, 3}, {-1, 3}, {0, 0}, {0, -5}, {0, PacketLimits::MaxChunkCount + 1}, {0, INT32_MAX}};
    for (const auto &b : bad) {
        chunk.ChunkIndex = b.index;
        chunk.ChunkCount = b.count;
        EXPECT_EQ(info.AddPacket(chunk), nullptr);
        EXPECT_EQ(info.Count(), 0) << b.index << " of " << b.count;
    }
    // An index past the slots of a listed message starts nothing either.
    chunk.ChunkIndex = 0;
    chunk.ChunkCount = 3;
    // A valid first chunk lists a message with slots 0 to 2, so index 3 below is just past its
    // end.
    info.AddPacket(chunk);
    chunk.ChunkIndex = 3;
    EXPECT_EQ(info.AddPacket(chunk), nullptr);
    EXPECT_EQ(info.Count(), 1);
    // Reset also drops messages still waiting for chunks.
    info.Reset();
    EXPECT_EQ(info.Count(), 0);
}

} // namespace
