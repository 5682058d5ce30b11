// MES frames: the writer's text and header line against bytes written out from the format,
// the reader's header lines and font, and a three-frame message put together again.

#include "PacketTestUtil.h"
#include "protocol/ColorText.h"
#include "protocol/uMsgPacketInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(MsgPacket, WriterTextAndHeaderLineAreByteExact)
{
    TMsgPacketSend send("1", "", "W1", "ses", "kim", local("김철수"), "{\\rtf1 hi}", QString::fromUtf8("hi 안녕"),
                        QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), 0);
    // Each list item is escaped and gets a leading space. The finished list is escaped again as a
    // header value, so the space inside "lee a" turns into %20 and then into %2520.
    EXPECT_EQ(send.AddRecv("lee a", QString::fromUtf8("이 A")), QByteArray(" ") + "이%20A");
    send.AddRecv("park", QString::fromUtf8("박"));
    send.SetTitle(QString::fromUtf8("제목 1"));
    send.SetContentType("text/plain; charset=UTF-8");
    // The name is escaped on its own, and the spaces between the font's parts stay plain because
    // they separate the parts.
    send.SetFont({QString::fromUtf8("맑은 고딕"), FontBold | FontItalic, 0, 10});
    EXPECT_EQ(send.SetDate(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))), "2024-01-02 03:04:05");
    send.AddAttach("a b.txt", "K1", "F3");
    send.SetFormSize(400, 300, false);
    send.SetConfirmMSG("1");
    send.MakePacket();

    // Values are escaped so that a line holds no stray separators: a space is %20 and a percent
    // sign %25, but an equals sign is %61, its decimal code. The first blank line ends the header,
    // and the message body follows unescaped.
    const QByteArray expectedText = "RecvID: %20lee%2520a%20park\r\n"
                                    "RecvName: %20이%2520A%20박\r\n"
                                    "RefRecvID: \r\n"
                                    "RefRecvName: \r\n"
                                    "HrefRecvID: \r\n"
                                    "HrefRecvName: \r\n"
                                    "Title: 제목%201\r\n"
                                    "MessageType: TEXT\r\n"
                                    "Content-Type: text/plain;%20charset%61UTF-8\r\n"
                                    "Font: Name=맑은%20고딕 Style=BI Color=clBlack Size=10\r\n"
                                    "Date: 2024-01-02%2003:04:05\r\n"
                                    "Attach: %20a%2520b.txt\r\n"
                                    "AttachServer: %20K1\r\n"
                                    "AttachInfoEx: %20F3\r\n"
                                    "FormSize: 400%20300\r\n"
                                    "ConfirmMSG: 1\r\n"
                                    "PlainMessage: hi%20안녕\r\n"
                                    "InstructionMSG: \r\n"
                                    "\r\n"
                                    "{\\rtf1 hi}";
    EXPECT_EQ(send.Text, expectedText);
    // The text is short enough for one frame, so the list holds just the frame also found in
    // Frame.
    ASSERT_EQ(send.Frames, QByteArrayList{send.Frame});
    // The writer picks the key index itself, so the test reads it back instead of expecting a
    // fixed number.
    const QByteArray key = QByteArray::number(send.Packet.KeyIndex);
    // Text tokens are Base64 with the padding sign escaped: "1" gives MQ== and then MQ%61%61. An
    // empty value stays an empty token between two spaces. The last token is the body size plus 2,
    // for the line end that closes the header.
    EXPECT_EQ(headerTokens(send.Frame), (QByteArrayList{"MES", "MQ%61%61", "", "VzE%61", "c2Vz", "0", "1", "a2lt",
                                                        "6rmA7LKg7IiY", "MjAyNC0wMS0wMiAwMzowNDowNQ%61%61", key, "0",
                                                        QByteArray::number(bodyOf(send.Frame).size() + 2)}));
    EXPECT_EQ(bodyOf(send.Frame), expectedText.toBase64());

    const TMsgPacketRecv recv(send.Frame, true);
    ASSERT_EQ(recv.Frame, send.Frame);
    // The frame carries the name as UTF-8, and the reader turns it back into the local encoding
    // the writer was given.
    EXPECT_EQ(recv.Packet.SenderName, local("김철수"));
    EXPECT_EQ(recv.Packet.ReserveDate, "2024-01-02 03:04:05");
    EXPECT_EQ(recv.Header.Title, QString::fromUtf8("제목 1"));
    EXPECT_EQ(recv.Header.ContentType, "text/plain; charset=UTF-8");
    EXPECT_EQ(recv.Header.PlainMessage, QString::fromUtf8("hi 안녕"));
    EXPECT_EQ(recv.Header.FormSize, "400 300");
    EXPECT_EQ(recv.Header.Font.Name, QString::fromUtf8("맑은 고딕"));
    EXPECT_EQ(recv.Header.Font.Style, FontBold | FontItalic);
    EXPECT_EQ(recv.Header.Font.Size, 10);
    EXPECT_EQ(recv.BodyText, "{\\rtf1 hi}");
    // One decoding gives the item list; each item decodes to its id, the inner space included.
    EXPECT_EQ(recv.Header.RecvID, " lee%20a park");
    // mid(1) drops the space in front of the first item; GetIDList then splits at the spaces and
    // decodes each item.
    EXPECT_EQ(TBasePacketBase::GetIDList(recv.Header.RecvID.mid(1), ","), "lee a,park");
    EXPECT_EQ(recv.Header.Attach, " a%20b.txt");
}

// "Title: hi", "MessageType: TEXT", a blank line and "body", cut into three frames of key
// indexes 11, 222 and 333.
const QByteArray GoldenChunks[] = {
    "MES MQ%61%61  VzE%61 c2Vz 0 3 a2lt a2lt  11 0 22\r\n\r\nVGl0bGU6IGhpDQpNZQ==",
    "MES MQ%61%61  VzE%61 c2Vz 1 3 a2lt a2lt  222 0 22\r\n\r\nc3NhZ2VUeXBlOiBURVhU",
    "MES MQ%61%61  VzE%61 c2Vz 2 3 a2lt a2lt  333 0 14\r\n\r\nDQoNCmJvZHk=",
};

// The 36 bytes of text are cut into 13, 15 and 8, and each part is Base64 with its own padding.
// The parts must therefore be decoded one by one before they are joined, and the first cut even
// falls inside the word MessageType.
TEST(MsgPacket, GoldenThreeFrameMessageReassembles)
{
    TMsgPacketInfo info;
    // The last chunk arrives first, so chunks must be placed by their index and completeness
    // judged by the count, not by seeing the final index.
    const int order[] = {2, 0, 1};
    const qint32 keys[] = {11, 222, 333};
    std::unique_ptr<TMsgPacketData> done;
    for (const int i : order) {
        const TMsgPacketRecv recv(GoldenChunks[i], true);
        ASSERT_EQ(recv.Frame, GoldenChunks[i]);
        EXPECT_EQ(recv.Packet.MessageKind, "1");
        EXPECT_TRUE(recv.Packet.S2.isEmpty());
        EXPECT_EQ(recv.Packet.UniqueCode, "W1");
        EXPECT_EQ(recv.Packet.SessionCode, "ses");
        EXPECT_EQ(recv.Packet.ChunkIndex, i);
        EXPECT_EQ(recv.Packet.ChunkCount, 3);
        EXPECT_EQ(recv.Packet.SenderID, "kim");
        EXPECT_TRUE(recv.Packet.ReserveDate.isEmpty());
        EXPECT_EQ(recv.Packet.KeyIndex, keys[i]);
        // Checked before each add, so it proves that the first two chunks did not yet complete the
        // message.
        EXPECT_EQ(done, nullptr);
        done = info.AddPacket(recv.Packet);
    }
    ASSERT_NE(done, nullptr);
    // Chunk 2 is the reference frame; its key index 333 is the one the combined message keeps.
    EXPECT_EQ(done->RefIndex(), 2);
    ASSERT_TRUE(done->Combine(true, true));
    EXPECT_EQ(done->Text, "Title: hi\r\nMessageType: TEXT\r\n\r\nbody");
    EXPECT_EQ(done->Header.Title, "hi");
    EXPECT_EQ(done->Header.MessageType, "TEXT");
    EXPECT_EQ(done->Header.Font.Size, 0); // no Font line
    EXPECT_EQ(done->BodyText, "body");
    EXPECT_EQ(done->KeyIndex, 333);

    // The stored form: one frame of the whole text under the reference frame's key.
    EXPECT_EQ(done->Packet, "MES MQ%61%61  VzE%61 c2Vz 0 1 a2lt a2lt  333 0 50\r\n\r\n" +
                                QByteArray("Title: hi\r\nMessageType: TEXT\r\n\r\nbody").toBase64());
    // The header packet ends with the blank line and leaves out the body, but keeps the same key
    // index.
    const TMsgPacketRecv header(done->HeaderPacket, true);
    EXPECT_EQ(header.Packet.Text, "Title: hi\r\nMessageType: TEXT\r\n\r\n");
    EXPECT_EQ(header.Packet.KeyIndex, 333);

    const std::unique_ptr<TMsgPacketData> copy = TMsgPacketData::CreateCopy(*done);
    EXPECT_EQ(copy->Packet, done->Packet);
    EXPECT_EQ(copy->Header.Title, "hi");
    // The copy reports index 0 where the original says 2, which fits the stored form of a single
    // chunk numbered 0 of 1.
    EXPECT_EQ(copy->RefIndex(), 0);
}

TEST(MsgPacket, NastyFramesAreNoFrame)
{
    // This chunk has 12 body characters, hence the length 14. The bad lengths are made by
    // replacing that token, and cutting one byte leaves the body shorter than the header promises.
    const QByteArray good = GoldenChunks[2];
    const struct
    {
        const char *name;
        QByteArray input;
    } cases[] = {
        {"12 tokens", "MES MQ%61%61 VzE%61 c2Vz 2 3 a2lt a2lt  333 0 14\r\n\r\nDQoNCmJvZHk="},
        {"14 tokens", "MES MQ%61%61   VzE%61 c2Vz 2 3 a2lt a2lt  333 0 14\r\n\r\nDQoNCmJvZHk="},
        {"lower-case kind", "mes" + good.mid(3)},
        {"length abc", QByteArray(good).replace(" 0 14\r\n", " 0 abc\r\n")},
        {"length -1", QByteArray(good).replace(" 0 14\r\n", " 0 -1\r\n")},
        {"one byte missing", good.chopped(1)},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(TMsgPacketRecv(c.input, true).Frame.isEmpty()) << c.name;
    // Chunk numbers, key and cipher type that are no numbers read as 0; a type past a byte stays
    // an unknown type, which leaves the body as it is.
    const TMsgPacketRecv odd("MES MQ%61%61  VzE%61 c2Vz x y a2lt a2lt  z 256 6\r\n\r\nabcd", true);
    ASSERT_FALSE(odd.Frame.isEmpty());
    EXPECT_EQ(odd.Packet.ChunkIndex, 0);
    EXPECT_EQ(odd.Packet.ChunkCount, 0);
    EXPECT_EQ(odd.Packet.KeyIndex, 0);
    // "abcd" is also valid Base64, so if type 256 wrapped around to 0 the text would come out as
    // three other bytes.
    EXPECT_EQ(odd.Packet.Text, "abcd");
    EXPECT_TRUE(odd.BodyText.isEmpty());
}

TEST(MsgPacket, FontLineParsing)
{
    // Style letters may come in any order and unknown ones are ignored. Colours hold red in the
    // low byte, so clRed is 0x0000FF, and names match in any case. A negative decimal is taken as
    // its 32-bit pattern: -16777201 is 0xFF00000F. An unreadable size becomes 9, while a line
    // without a size leaves 0.
    const struct
    {
        QByteArray line;
        QString name;
        quint8 style;
        qint32 color;
        qint32 size;
    } cases[] = {
        {"Name=Gulim Style=BU Color=clRed Size=12", "Gulim", FontBold | FontUnderline, 0x0000FF, 12},
        {"Name=A%20B Style=SIB Color=$00112233 Size=x", "A B", FontBold | FontItalic | FontStrikeOut, 0x112233, 9},
        {"Color=clwindowtext Style=zz", "", 0, qint32(0xFF000008), 0},
        {"Color=-16777201 Size=-3", "", 0, qint32(0xFF00000F), -3},
        {"Color=notacolour", "", 0, 0, 0},
        {"garbage==x Name", "", 0, 0, 0},
    };
    for (const auto &c : cases) {
        // A fresh font for each case, since parts missing from the line keep the value the font
        // already had.
        THeaderFont font;
        TMsgPacketBase::ParseFont(c.line, font);
        EXPECT_EQ(font.Name, c.name) << c.line.constData();
        EXPECT_EQ(font.Style, c.style) << c.line.constData();
        EXPECT_EQ(font.Color, c.color) << c.line.constData();
        EXPECT_EQ(font.Size, c.size) << c.line.constData();
    }
}

TEST(MsgPacket, FontStylesAndColoursRoundTrip)
{
    // The 16 values cover each combination of the four style flags, the empty one included.
    for (quint8 style = 0; style < 16; ++style) {
        QByteArray text;
        TMsgPacketBase::FontStyleToText(style, text);
        EXPECT_EQ(TMsgPacketBase::TextToFontStyle(text), style);
    }
    QByteArray letters;
    TMsgPacketBase::FontStyleToText(FontStrikeOut | FontBold | FontUnderline, letters);
    EXPECT_EQ(letters, "BUS");

    for (const qint32 color : {0, 0xFFFFFF, 0x123456, qint32(0xFF00000F), 0x1FFFFFFF}) {
        // Starts at -1, which is none of the tested colours, so a result that was never written
        // cannot pass.
        qint32 back = -1;
        ASSERT_TRUE(ColorText::FromText(ColorText::ToText(color), back));
        EXPECT_EQ(back, color);
    }
    // A colour without a name is written as a dollar sign and eight hex digits.
    EXPECT_EQ(ColorText::ToText(0x123456), "$00123456");
    EXPECT_EQ(ColorText::ToText(0x000080), "clMaroon");
}

TEST(MsgPacket, HeaderLinesSplitAtAnyLineEndAndLaterLinesWin)
{
    TMsgHeader header;
    // Set beforehand because the input has no Title line: parsing must leave such a field as it
    // was.
    header.Title = "kept";
    TMsgPacketBase::ParseMsgHeader("MessageType: A\rMessageType: B\nUnknown: x\r\nno colon\r\nRecvID: %20a%2520b",
                                   header);
    EXPECT_EQ(header.MessageType, "B");
    EXPECT_EQ(header.Title, "kept");
    // One decoding turns %20 into a space and %2520 into %20. The inner escape has to survive
    // here, or the space inside an item could not be told from the one between items.
    EXPECT_EQ(header.RecvID, " a%20b");
}

} // namespace
