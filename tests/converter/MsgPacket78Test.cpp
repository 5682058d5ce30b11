// The reader of stored version-7 note frames.

#include "converter/uMsgPacket78.h"

#include "V7Fixture.h"
#include "protocol/ColorText.h"

#include <gtest/gtest.h>

namespace {

// Deciphered with method 0 (Base64 only), so the whole frame can be written out here.
const QByteArray Plain = "Title: 7ZqM7J2Y%61\r\nMessageType: TEXT\r\n\r\nBODY";
// Defined after Plain because namespace-scope constants of one file are initialised from top to
// bottom. The 45 bytes of Plain become 60 Base64 characters here.
const QByteArray Cipher = Plain.toBase64(); // "VGl0bGU6..."
// Tokens 2 to 12 of the header line, in the order S1, S2, S3, S4, ChunkIndex, ChunkCount, S5, S6,
// S7, KeyIndex, CipherType. Tokens are parted by spaces, so a space inside one is written %20:
// "U%201" is read back as "U 1".
const QByteArray Tokens = "1 %20x U%201 S1 0 1 kim 6rmA7LKg7IiY 2009-03-01%2010:00:00 7 0";

// The CR LF added here ends the header line. The one that opens the default rest is the empty
// line, and it belongs to the part that the stated length counts.
QByteArray Frame(const QByteArray &header, const QByteArray &rest = "\r\n" + Cipher)
{
    return header + "\r\n" + rest;
}

// The default length is the cipher text plus the two bytes of the empty line, 60 + 2 = 62. The
// line end after the header itself is not counted.
QByteArray Header(const QByteArray &tokens = Tokens, qsizetype length = Cipher.size() + 2)
{
    return "MES " + tokens + ' ' + QByteArray::number(length);
}

// Expects a refused frame to leave nothing half read, even where the tokens before the faulty one
// were good. The checks are EXPECT and not ASSERT, so a failing case still reports its remaining
// fields, under the name traced by the caller.
void ExpectEmpty(const Packet78::TMsgPacketRecv &r)
{
    EXPECT_FALSE(r.IsValid());
    EXPECT_TRUE(r.S1.isEmpty() && r.S3.isEmpty() && r.S5.isEmpty() && r.S6.isEmpty() && r.S7.isEmpty());
    EXPECT_EQ(r.KeyIndex, 0);
    EXPECT_EQ(r.ChunkCount, 0);
    EXPECT_TRUE(r.CipherText.isEmpty() && r.PlainText.isEmpty() && r.Body.isEmpty());
    EXPECT_TRUE(r.Header.Title.isEmpty() && r.Header.MessageType.isEmpty());
}

} // namespace

TEST(MsgPacket78, ReadsTheFrameFieldsAndDeciphersTheNote)
{
    const QByteArray frame = Frame(Header());
    const Packet78::TMsgPacketRecv r(frame, true);
    ASSERT_TRUE(r.IsValid());
    EXPECT_EQ(r.S1, "1");
    EXPECT_EQ(r.S2, " x");
    EXPECT_EQ(r.S3, "U 1");
    EXPECT_EQ(r.S4, "S1");
    EXPECT_EQ(r.ChunkIndex, 0);
    EXPECT_EQ(r.ChunkCount, 1);
    EXPECT_EQ(r.S5, "kim");
    EXPECT_EQ(r.S6, "6rmA7LKg7IiY"); // still Base64 of UTF-8
    EXPECT_EQ(r.S7, "2009-03-01 10:00:00");
    EXPECT_EQ(r.KeyIndex, 7);
    EXPECT_EQ(r.CipherType, 0);
    EXPECT_EQ(r.CipherText, Cipher);
    EXPECT_EQ(r.PlainText, Plain);
    EXPECT_TRUE(r.HasHeader);
    // The escape %61 stands for '=' here, not for the letter 'a' as in a URL, so the title comes
    // out as padded Base64 and is not decoded further.
    EXPECT_EQ(r.Header.Title, "7ZqM7J2Y=");
    EXPECT_EQ(r.Header.MessageType, "TEXT");
    EXPECT_EQ(r.Body, "BODY");
    EXPECT_EQ(r.Packet, frame);
}

TEST(MsgPacket78, MalformedFramesLeaveEveryFieldEmpty)
{
    // Each entry departs from a good frame in one respect, with the other parts kept consistent so
    // that nothing else can cause the refusal. The 12-token line still states the right length,
    // Cipher.size() + 3 asks for one byte more than the frame holds, and the length 1 matches its
    // single "\r" but cannot cover the CR LF of the empty line.
    const struct
    {
        const char *what;
        QByteArray text;
    } cases[] = {
        {"12 tokens", Frame("MES 1 x U1 S1 0 1 kim 6rmA x 7 " + QByteArray::number(Cipher.size() + 2))},
        {"first token not MES", Frame("MEX " + Tokens + ' ' + QByteArray::number(Cipher.size() + 2))},
        {"lower-case mes", Frame("mes " + Tokens + ' ' + QByteArray::number(Cipher.size() + 2))},
        {"length not a number", Frame("MES " + Tokens + " 1x")},
        {"shorter than its length", Frame(Header(Tokens, Cipher.size() + 3))},
        {"key index 500", Frame(Header("1 x U1 S1 0 1 kim 6rmA7LKg7IiY x 500 0"))},
        {"key index -1", Frame(Header("1 x U1 S1 0 1 kim 6rmA7LKg7IiY x -1 0"))},
        {"length 1", Frame(Header(Tokens, 1), "\r")},
        {"no line end", Header()},
        {"empty", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Deciphering is asked for, so the empty PlainText and Body come from the refusal and not
        // from a skipped step.
        ExpectEmpty(Packet78::TMsgPacketRecv(c.text, true));
    }
}

TEST(MsgPacket78, ReadsOnlyUpToTheStatedLength)
{
    const QByteArray frame = Frame(Header());
    // Two whole frames in one buffer: the length of the first has to end the reading, and Packet
    // must hold that frame alone.
    const Packet78::TMsgPacketRecv r(frame + Frame(Header()), true);
    EXPECT_EQ(r.Packet, frame);
    EXPECT_EQ(r.CipherText, Cipher);
    EXPECT_EQ(r.Body, "BODY");
}

TEST(MsgPacket78, WithoutDecipheringOnlyTheFrameIsRead)
{
    // The same good frame as above, so the flag is the one difference: the tokens and the cipher
    // text are filled, and all that comes from the deciphered text stays empty.
    const Packet78::TMsgPacketRecv r(Frame(Header()), false);
    EXPECT_EQ(r.S5, "kim");
    EXPECT_EQ(r.CipherText, Cipher);
    EXPECT_TRUE(r.PlainText.isEmpty());
    EXPECT_FALSE(r.HasHeader);
    EXPECT_TRUE(r.Header.Title.isEmpty() && r.Body.isEmpty());
}

TEST(MsgPacket78, TextWithoutAnEmptyLineFillsNeitherHeaderNorBody)
{
    const QByteArray cipher = QByteArray("Title: abc\r\nMessageType: TEXT").toBase64();
    // The length is worked out again for this cipher text, which keeps the frame valid. What is
    // lacking is the empty line inside the deciphered text, so PlainText keeps the whole text
    // while no line of it is taken as a header.
    const Packet78::TMsgPacketRecv r(Frame(Header(Tokens, cipher.size() + 2), "\r\n" + cipher), true);
    ASSERT_TRUE(r.IsValid());
    EXPECT_EQ(r.PlainText, "Title: abc\r\nMessageType: TEXT");
    EXPECT_FALSE(r.HasHeader);
    EXPECT_TRUE(r.Header.Title.isEmpty() && r.Header.MessageType.isEmpty() && r.Body.isEmpty());
}

TEST(MsgPacket78, FixedFieldsAreCutTo255Bytes)
{
    const QByteArray longId(300, 'a');
    // The 300-byte sender is longer than its field but does not make the frame invalid: the first
    // 255 bytes are kept.
    const QByteArray frame = Frame(Header("1 x U1 S1 0 1 " + longId + " 6rmA x 7 0"));
    EXPECT_EQ(Packet78::TMsgPacketRecv(frame, false).S5, QByteArray(255, 'a'));
}

TEST(MsgPacket78, HeaderLinesKeepTheirOldForms)
{
    Packet78::TMsgHeader h;
    // ParseHeader is called without a frame around it. The last line has no CR LF, and both the
    // line without a colon and the unknown name must be passed over without disturbing the others.
    // RecvName holds two names parted by a space, so unescaping the whole line could make a space
    // within a name look like a separator.
    Packet78::TMsgPacketRecv::ParseHeader("RecvID: lee park\r\n"
                                          "RecvName: 7J2064+Z%61 65CV\r\n"
                                          "Title: old\r\n"
                                          "Title: 7ZqM%61\r\n" // a later line replaces the earlier
                                          "Content-Type: RTF\r\n"
                                          "Date: 2009-03-01 10:20:30\r\n"
                                          "FormSize: 400 300\r\n"
                                          "ConfirmMSG: MQ%61%61\r\n"
                                          "PlainMessage: 7J2064+Z%2561\r\n"
                                          "AttachServer: srv1 srv2\r\n"
                                          "NoColon\r\n"
                                          "Unknown: x",
                                          h);
    EXPECT_EQ(h.RecvID, "lee park");
    EXPECT_EQ(h.RecvName, "7J2064+Z%61 65CV"); // lists stay escaped
    EXPECT_EQ(h.Title, "7ZqM=");
    EXPECT_EQ(h.ContentType, "RTF");
    EXPECT_EQ(h.Date, "2009-03-01 10:20:30");
    EXPECT_EQ(h.FormSize, "400 300");
    EXPECT_EQ(h.ConfirmMSG, "MQ==");
    EXPECT_EQ(h.PlainMessage, "7J2064+Z%61"); // unescaped once only
    EXPECT_EQ(h.AttachServer, "srv1 srv2");
    EXPECT_TRUE(h.MessageType.isEmpty());
}

// The colour and size forms themselves are the protocol's font reader's; here: the old line's
// name in either encoding reaches the record as Unicode.
TEST(MsgPacket78, FontLineGivesNameStyleColourAndSize)
{
    qint32 red = 0;
    // The expected colour comes from the same reader the protocol uses, so the test does not fix
    // its number. ASSERT stops here on failure, as red would otherwise be no usable expectation.
    ASSERT_TRUE(ColorText::FromText("clRed", red));
    const QByteArray gulim = QStringLiteral("굴림").toUtf8();
    // Style letters count in either order and the unknown 'x' is ignored. A size that is no
    // number, or is empty, gives 9, while "12 junk" gives 12. The space in the third name is
    // escaped because spaces part the entries of the line.
    const struct
    {
        const char *what;
        QByteArray line;
        QString name;
        quint8 style;
        qint32 color;
        qint32 size;
    } cases[] = {
        {"code page name", "Name=" + Cp949::fromUnicode(QStringLiteral("굴림")) + " Style=BUx Color=clRed Size=big",
         QStringLiteral("굴림"), FontBold | FontUnderline, red, 9},
        {"UTF-8 name", "Name=" + gulim + " Style=UB Color=clRed Size=", QStringLiteral("굴림"),
         FontBold | FontUnderline, red, 9},
        {"escaped name, hex colour", "Name=Malgun%20Gothic Style=IS Color=$00112233 Size=12 junk",
         QStringLiteral("Malgun Gothic"), FontItalic | FontStrikeOut, 0x00112233, 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh record for each case, so no font value of the case before can satisfy the
        // checks.
        Packet78::TMsgHeader h;
        Packet78::TMsgPacketRecv::ParseHeader("Font: " + c.line, h);
        EXPECT_EQ(h.Font.Name, c.name);
        EXPECT_EQ(h.Font.Style, c.style);
        EXPECT_EQ(h.Font.Color, c.color);
        EXPECT_EQ(h.Font.Size, c.size);
    }
}
