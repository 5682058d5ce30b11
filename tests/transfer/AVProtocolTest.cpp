// Media framing against frames written out by hand, fed whole, in pieces and spoiled.

#include "transfer/AVProtocol.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

// Checks how media frames are built and how they are cut out of a byte stream again. Frames made
// by AddPacket or Frame are compared with literal headers, then fed back in pieces of several
// sizes. Listen gathers what the protocol reports into a Received, where tags and data at the same
// position belong to one frame. Spoiled input and Reset are checked by whether the next good frame
// still arrives.
struct Received
{
    QList<QByteArray> tags;
    QList<QByteArray> data;
};

// The callback keeps a reference, so the target must stay alive while bytes are fed.
void Listen(TAVProtocol &protocol, Received &into)
{
    protocol.OnAVPacket = [&into](const QByteArray &tag, const QByteArray &data) {
        into.tags << tag;
        into.data << data;
    };
}

TEST(AVProtocol, FramesCarryMarkerTagAndFiveHexDigits)
{
    // A header is 10 bytes: 01, four tag bytes, five upper-case hex digits. 4660 is 0x1234 and
    // becomes "01234"; "AB" is filled up with zero bytes and "VODIX" is cut to "VODI".
    struct Case
    {
        QByteArray tag;
        int size;
        QByteArray header;
    } cases[] = {
        {"VODN", 0, QByteArray::fromHex("01564F444E3030303030")},
        {"VODI", 4660, QByteArray::fromHex("01564F444930313233 34")},
        {"AB", 10, QByteArray::fromHex("014142000030303030 41")},
        {"VODIX", 0xFFFFF, QByteArray::fromHex("01564F444946464646 46")},
    };
    for (const Case &c : cases) {
        TAVProtocol protocol;
        ASSERT_TRUE(protocol.AddPacket(c.tag, QByteArray(c.size, 'x')));
        EXPECT_EQ(protocol.SendStream().left(10).toHex(' '), c.header.toHex(' ')) << c.tag.constData();
        EXPECT_EQ(protocol.SendBufferSize(), 10 + c.size);
    }
    // 0x100000 needs a sixth digit. The packet is refused whole, leaving no header behind in the
    // send buffer.
    TAVProtocol protocol;
    EXPECT_FALSE(protocol.AddPacket("VODI", QByteArray(0x100000, 'x'))) << "no room for the length";
    EXPECT_EQ(protocol.SendBufferSize(), 0);
}

TEST(AVProtocol, EveryCompleteFrameArrivesOnceHoweverTheBytesAreCut)
{
    const QByteArray picture = QByteArray("picture with VODN inside") + QByteArray(300, '\1');
    const QByteArray stream = TAVProtocol::Frame("VODN", {}) + TAVProtocol::Frame("VODI", picture) +
                              TAVProtocol::Frame("VODN", {});
    // Pieces of 1 and 7 split headers, 10 is exactly one header, and 1024 delivers all 354 bytes
    // in one call.
    for (int piece : {1, 7, 10, 1024}) {
        TAVProtocol protocol;
        Received got;
        Listen(protocol, got);
        for (qsizetype at = 0; at < stream.size(); at += piece)
            protocol.Feed(stream.mid(at, piece));
        EXPECT_EQ(got.tags, (QList<QByteArray>{"VODN", "VODI", "VODN"})) << piece;
        EXPECT_EQ(got.data.value(1), picture) << "the tag's bytes inside the data are only data";
    }

    TAVProtocol protocol;
    Received got;
    Listen(protocol, got);
    // 30 bytes are the first frame, the second header and 10 of the 324 picture bytes.
    protocol.Feed(stream.left(30));
    EXPECT_EQ(got.tags, QList<QByteArray>{"VODN"}) << "the picture waits for the rest of its bytes";
    protocol.Feed(stream.mid(30));
    EXPECT_EQ(got.tags.size(), 3);
}

TEST(AVProtocol, ABadHeaderDropsEverythingBuffered)
{
    const QByteArray good = TAVProtocol::Frame("VODI", "abc");
    const QByteArray cases[] = {
        QByteArray("\x02VODI00003abc") + good,     // not the marker
        QByteArray("\x01VODI0G003abc") + good,     // not hexadecimal
    };
    for (const QByteArray &input : cases) {
        TAVProtocol protocol;
        Received got;
        Listen(protocol, got);
        // The good frame behind the bad header arrives in the same call and is lost with it.
        protocol.Feed(input);
        EXPECT_TRUE(got.tags.isEmpty()) << input.toHex().constData();
        protocol.Feed(good);
        EXPECT_EQ(got.data, QList<QByteArray>{"abc"}) << "the next frame is read from a clean start";
    }

    TAVProtocol protocol;
    Received got;
    Listen(protocol, got);
    // The 10 header bytes and "ab". Without the Reset, the next frame's marker byte would be taken
    // as the missing third data byte.
    protocol.Feed(good.left(12));
    protocol.Reset();
    protocol.Feed(good);
    EXPECT_EQ(got.data, QList<QByteArray>{"abc"});
}

} // namespace
