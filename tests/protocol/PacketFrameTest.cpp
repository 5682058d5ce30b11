// Frames of kinds BAS, ICP, ISP, BOT and RMC against bytes written out from the frame grammar.

#include "PacketTestUtil.h"
#include "protocol/BasPacket.h"
#include "protocol/BotPacket.h"
#include "protocol/RmcPacket.h"

#include <gtest/gtest.h>

namespace {

TEST(PacketFrame, BasWriterGivesTheGoldenPingFrame)
{
    const TBasPacketSend send("PNG\r\n", 0);
    ASSERT_GE(send.KeyIndex, 0);
    ASSERT_LT(send.KeyIndex, 500);
    EXPECT_EQ(send.Frame, "BAS " + QByteArray::number(send.KeyIndex) + " 0 10\r\n\r\nUE5HDQo=");
}

TEST(PacketFrame, BasReaderTakesExactlyOneFrame)
{
    const QByteArray frame = "BAS 123 0 10\r\n\r\nUE5HDQo=";
    const TBasPacketRecv recv(frame + "BAS 1", true);
    EXPECT_EQ(recv.Frame, frame);
    EXPECT_EQ(recv.KeyIndex, 123);
    EXPECT_EQ(recv.CipherType, 0);
    EXPECT_EQ(recv.Body, "UE5HDQo=");
    EXPECT_EQ(recv.Text, "PNG\r\n");

    // One byte short of the end: still arriving.
    EXPECT_TRUE(TBasPacketRecv(frame.chopped(1), true).Frame.isEmpty());
    // Without deciphering the text stays empty.
    EXPECT_TRUE(TBasPacketRecv(frame, false).Text.isEmpty());
    // A length of 2 is an empty body.
    const TBasPacketRecv empty("BAS 7 0 2\r\n\r\n", true);
    EXPECT_EQ(empty.Frame, "BAS 7 0 2\r\n\r\n");
    EXPECT_TRUE(empty.Text.isEmpty());
}

// The receive threads read a frame the scan found without checking its header again: what they
// read must be what the checking reader reads, for headers of any length.
TEST(PacketFrame, AScannedFrameReadsAsTheCheckingReaderReadsIt)
{
    const QByteArray cases[] = {
        "BAS 123 0 10\r\n\r\nUE5HDQo=",
        "BAS 7 0 2\r\n\r\n",                                  // an empty body
        "BAS 000000000000000000000042 0 10\r\n\r\nUE5HDQo=",  // the line end past sixteen bytes
        "BAS 1 000000000000000000 10\r\n\r\nUE5HDQo=",        // a space past sixteen bytes
        "BAS %31%32 %30 10\r\n\r\nUE5HDQo=",                  // escaped number tokens
        "BAS 5 0 18\r\n\r\nUE5HDQpQTkcNCg==",                 // two lines
        "BAS 5 9 6\r\n\r\nabcd",                              // a cipher type no cipher knows
        "BAS 600 1 10\r\n\r\nUE5HDQo=",                       // a key index outside the table
    };
    for (const QByteArray &frame : cases) {
        const TBasPacketRecv checked(frame, true);
        ASSERT_EQ(checked.Frame, frame) << frame.constData();
        const TBasPacketRecv scanned = TBasPacketRecv::FromScannedFrame(frame, true);
        EXPECT_EQ(scanned.FrameLength, frame.size()) << frame.constData();
        EXPECT_EQ(scanned.KeyIndex, checked.KeyIndex) << frame.constData();
        EXPECT_EQ(scanned.CipherType, checked.CipherType) << frame.constData();
        EXPECT_EQ(scanned.Text, checked.Text) << frame.constData();
        // Read into a buffer the reader keeps, as the receive threads read it.
        QByteArray text(frame.size(), Qt::Uninitialized);
        text.truncate(TBasPacketRecv::ScannedFrameText(frame, true, text.data()));
        EXPECT_EQ(text, checked.Text) << frame.constData();
    }
}

TEST(PacketFrame, IcpEnvelopeCarriesAWholeInnerFrame)
{
    const QByteArray inner = "BAS 5 0 10\r\n\r\nUE5HDQo=";
    const QByteArray golden = "ICP YWxpY2U%61 Ym9i 7 0 34\r\n\r\nQkFTIDUgMCAxMA0KDQpVRTVIRFFvPQ==";

    const TIcpPacketRecv recv(golden, true);
    EXPECT_EQ(recv.Frame, golden);
    EXPECT_EQ(recv.FromID, "alice");
    EXPECT_EQ(recv.ToID, "bob");
    EXPECT_EQ(recv.KeyIndex, 7);
    EXPECT_EQ(recv.Text, inner);
    EXPECT_EQ(TBasPacketRecv(recv.Text, true).Text, "PNG\r\n");

    const TIcpPacketSend send("alice", "bob", inner, 0);
    QByteArray expected = golden;
    expected.replace(" 7 0 ", " " + QByteArray::number(send.KeyIndex) + " 0 ");
    EXPECT_EQ(send.Frame, expected);

    // The server's envelope has the same layout under its own name, and names are not mixed up.
    QByteArray isp = golden;
    isp.replace(0, 3, "ISP");
    EXPECT_EQ(TIspPacketRecv(isp, true).Text, inner);
    EXPECT_TRUE(TIspPacketRecv(golden, true).Frame.isEmpty());
    EXPECT_TRUE(TIcpPacketRecv(isp, true).Frame.isEmpty());
}

TEST(PacketFrame, BotPacketGoldenWithKoreanUserAndEmptyPlugIn)
{
    const QByteArray golden = "BOT NA%61%61  UjE%61 7ZmN6ri464+Z 42 0 10\r\n\r\naGVsbG8=";
    const TBotPacketRecv recv(golden, true);
    ASSERT_EQ(recv.Frame, golden);
    EXPECT_EQ(recv.Packet.Service, "4");
    EXPECT_TRUE(recv.Packet.PlugInID.isEmpty());
    EXPECT_EQ(recv.Packet.RequestID, "R1");
    EXPECT_EQ(recv.Packet.UserID, local("홍길동"));
    EXPECT_EQ(recv.Packet.KeyIndex, 42);
    EXPECT_EQ(recv.Packet.Text, "hello");

    const TBotPacketSend send("4", "", "R1", local("홍길동"), "hello", 0);
    QByteArray expected = golden;
    expected.replace(" 42 0 ", " " + QByteArray::number(send.Packet.KeyIndex) + " 0 ");
    EXPECT_EQ(send.Frame, expected);

    const TBotPacketRecv copy = TBotPacketRecv::CreateCopy(recv);
    EXPECT_EQ(copy.Frame, recv.Frame);
    EXPECT_EQ(copy.Packet.UserID, recv.Packet.UserID);
}

TEST(PacketFrame, BotFixedStringsAreCutWithoutSplittingACharacter)
{
    // 128 Korean characters are 256 bytes in the code page: the last whole one ends at byte 254.
    const QByteArray korean = local("가").repeated(128);
    const QByteArray ascii(300, 'x');
    const TBotPacketSend send(ascii, "", "", korean, "", 0);
    EXPECT_EQ(send.Packet.Service.size(), 255);
    EXPECT_EQ(send.Packet.UserID, local("가").repeated(127));

    const TBotPacketRecv recv(send.Frame, true);
    EXPECT_EQ(recv.Packet.Service, ascii.left(255));
    EXPECT_EQ(recv.Packet.UserID, local("가").repeated(127));
}

// Inputs from a server or another user that must never become a frame.
TEST(PacketFrame, NastyHeadersAreNoFrame)
{
    const struct
    {
        const char *name;
        QByteArray input;
    } cases[] = {
        {"two spaces between tokens", "BAS 1  0 10\r\n\r\nUE5HDQo="},
        {"kind in lower case", "bas 1 0 10\r\n\r\nUE5HDQo="},
        {"too few tokens", "BAS 0 10\r\n\r\nUE5HDQo="},
        {"length not a number", "BAS 1 0 abc\r\n\r\nUE5HDQo="},
        {"length -1", "BAS 1 0 -1\r\n\r\nUE5HDQo="},
        {"negative length", "BAS 1 0 -5\r\n\r\nUE5HDQo="},
        {"length below the empty line", "BAS 1 0 1\r\n\r\n"},
        {"length with a sign", "BAS 1 0 +10\r\n\r\nUE5HDQo="},
        {"length past the limit", "BAS 1 0 99999999999\r\n\r\n"},
        {"length past 32 bits", "BAS 1 0 4294967306\r\n\r\nUE5HDQo="},
        {"no empty line", "BAS 1 0 10\r\nXXUE5HDQo="},
        {"lone LF ends the header", "BAS 1 0 10\n\r\nUE5HDQo="},
        {"header without end", "BAS 1 0 " + QByteArray(20000, '1')},
        {"too many tokens past sixteen bytes", "BAS 1111111111111111 0 10 5\r\n\r\nUE5HDQo="},
        {"lone LF past sixteen bytes", "BAS 1111111111111111 0 10\n\r\nUE5HDQo="},
        {"nothing", ""},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(TBasPacketRecv(c.input, true).Frame.isEmpty()) << c.name;
        EXPECT_TRUE(TBotPacketRecv(c.input, true).Frame.isEmpty()) << c.name;
    }
}

TEST(PacketFrame, BodyCipherByTypeAndKeyIndex)
{
    // The client writes type 0; readers decipher every type 0..4 under the header's key index.
    for (qint32 type = 0; type <= 4; ++type) {
        qint32 key = 0;
        const QByteArray body = TBasePacketBase::EncryptBody("MSA 10\r\n", key, type, false);
        EXPECT_EQ(TBasePacketBase::DecryptBody(body, key, type), "MSA 10\r\n") << type;
        if (type > 0)
            EXPECT_NE(TBasePacketBase::DecryptBody(body, (key + 1) % 500, type), "MSA 10\r\n") << type;
    }
    // An unknown type leaves the body as it is; a block cipher never reads past the key table.
    const TBasPacketRecv unknown("BAS 1 9 6\r\n\r\nabcd", true);
    EXPECT_EQ(unknown.Text, "abcd");
    EXPECT_TRUE(TBasPacketRecv("BAS 500 1 6\r\n\r\nabcd", true).Text.isEmpty());
    EXPECT_TRUE(TBasPacketRecv("BAS -3 2 6\r\n\r\nabcd", true).Text.isEmpty());
    // Type 0 needs no key: any index reads.
    EXPECT_EQ(TBasPacketRecv("BAS 777 0 10\r\n\r\nUE5HDQo=", true).Text, "PNG\r\n");
    // A cipher type past one byte is an unknown type, not type 0 again.
    qint32 key = 0;
    EXPECT_EQ(TBasePacketBase::EncryptBody("text", key, 256, false), "text");
}

TEST(PacketFrame, RmcLines)
{
    const struct
    {
        QByteArray line;
        int pairs; // -1: no line
    } cases[] = {
        {"RMC x y 2 A 10 B 20\r\n", 2},
        {"RMC x y 2 A 10 B 20 z\r\n", 2},
        {"RMC x y 2 A 10 B 20 z w\r\n", -1},
        {"RMC x y 0\r\n", 0},
        {"RMC x y 2 A 10 B\r\n", -1},
        {"RMC x y abc A 10\r\n", -1},
        {"RMC x y -1\r\n", -1},
        {"RMC x y 99999999 A 10\r\n", -1},
        {"RMC x y\r\n", -1},
        {"RMC x y 2 A 10 B 20", -1},
        {"rmc x y 0\r\n", -1},
    };
    for (const auto &c : cases) {
        const TRMCPacketRecv recv(c.line + "BAS");
        if (c.pairs < 0) {
            EXPECT_TRUE(recv.Frame.isEmpty()) << c.line.constData();
            continue;
        }
        EXPECT_EQ(recv.Frame, c.line);
        ASSERT_EQ(recv.Items.size(), c.pairs);
    }
    const TRMCPacketRecv recv("RMC x y 2 A 10 B 20\r\n");
    EXPECT_EQ(recv.Items[0].SessionCode, "A");
    EXPECT_EQ(recv.Items[0].Code, "10");
    EXPECT_EQ(recv.Items[1].SessionCode, "B");
    EXPECT_EQ(recv.Items[1].Code, "20");
}

TEST(PacketFrame, IdAndNameListsForDisplay)
{
    EXPECT_EQ(TBasePacketBase::GetIDList("a%20b c", ","), "a b,c");
    EXPECT_EQ(TBasePacketBase::GetNameList("x,y z", "; "), "x; y; z");
    EXPECT_EQ(TBasePacketBase::GetIDList("", ","), "");
}

} // namespace
