// Reading stored notes back for the previews: both encodings, lists of different lengths,
// attachments, empty bodies, RTF bodies and frames without a body.
#include "history/StoredNote.h"
#include "core/EncryptClass.h"

#include <gtest/gtest.h>

namespace {

// A stored frame whose deciphered text is exactly headerLines, a blank line and body. The header
// lines are written out by hand; the frame's body is only Base64 of that text (cipher type 0).
QByteArray StoredFrame(const QByteArray &headerLines, const QByteArray &body, const QByteArray &senderId,
                       const QByteArray &reserveDate = {})
{
    // Builds the frame in the two steps a stored note has: the header lines and body are joined to
    // one text, and its Base64 goes in as the frame's payload. The sender is also written to the
    // packet, so callers can give Decode the same id.
    TMsgPacket packet;
    packet.MessageKind = "1";
    packet.UniqueCode = "U1";
    packet.SessionCode = "S1";
    packet.SenderID = senderId;
    packet.SenderName = "Sender";
    packet.ReserveDate = reserveDate;
    packet.CipherType = TEncryptClass::Base64Only;
    // The first line break ends the last header line and the second makes the blank line before
    // the body, so callers pass headerLines without a line break at the end.
    const QByteArray text = headerLines + "\r\n\r\n" + body;
    return TMsgPacketBase::MakeFrame(packet, 0, 1, 0, text.toBase64());
}

QByteArray B64(const char *utf8)
{
    return QByteArray(utf8).toBase64();
}

// Flattens the list to "id=name,id=name", so one comparison checks the pairing and the order; no
// people gives an empty text.
QString Names(const TStoredRecipients &list)
{
    QStringList out;
    for (const TStoredPerson &p : list.People)
        out << p.Id + QLatin1Char('=') + p.Name;
    return out.join(QLatin1Char(','));
}

} // namespace

TEST(StoredNote, DecodesRecipientListsOfBothFormats)
{
    // Names can be escaped twice: "홍%2520길동" becomes "홍%20길동" when the list is unescaped and
    // split, and "홍 길동" when the item itself is unescaped. That keeps a blank inside a name apart
    // from the blanks between names.
    struct Case
    {
        const char *what;
        QByteArray sender, ids, names;
        // False when the lists differ in length, as with three ids against two names. No person is
        // then paired at all, because a name could land on the wrong id.
        bool matched;
        // Counts the pieces between blanks, including the empty one before a leading blank:
        // "%20a.lee%20b.park" gives 3, "%20a.lee" gives 2, and "lee park" gives 2. An empty id
        // counts here but yields no person.
        int items;
        QString people;
    } cases[] = {
        {"current, escaped blank inside a name", "org.kim", "%20a.lee%20b.park", "%20이%20홍%2520길동", true, 3,
         QStringLiteral("a.lee=이,b.park=홍 길동")},
        {"current, an empty id is skipped", "org.kim", "%20%20b.park", "%20x%20박", true, 3,
         QStringLiteral("b.park=박")},
        {"more ids than names", "org.kim", "%20a%20b", "%20x", false, 3, QString()},
        {"legacy: ids as they are, names Base64", "kim", "lee park", B64("이") + "%20" + B64("박"), true, 2,
         QStringLiteral("lee=이,park=박")},
        {"an administrator id is current", "~admin", "%20a.lee", "%20이", true, 2, QStringLiteral("a.lee=이")},
    };
    for (const Case &c : cases) {
        const QByteArray header = "RecvID: " + c.ids + "\r\nRecvName: " + c.names + "\r\nTitle: x";
        // The sender's id goes in twice, in the frame and as an argument. The header has no mark
        // for its format; in these cases "org.kim" and "~admin" go with the current one and "kim"
        // with the legacy one.
        const TStoredNote note = StoredNote::Decode(StoredFrame(header, "body", c.sender), c.sender);
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(note.Valid);
        EXPECT_EQ(note.Recv.Matched, c.matched);
        EXPECT_EQ(note.Recv.Items, c.items);
        EXPECT_EQ(Names(note.Recv), c.people);
    }
}

TEST(StoredNote, DecodesTitleBodyAttachmentsAndReservation)
{
    struct Case
    {
        const char *what;
        QByteArray sender, header, body;
        QString title, text, attachments;
    } cases[] = {
        {"current", "org.kim",
         "Title: 회의%20안내\r\nAttach: %20C:\\docs\\a.txt%20b.png\r\nAttachServer: %20ref%2561one", "본문",
         QStringLiteral("회의 안내"), QStringLiteral("본문"), QStringLiteral("a.txt>ref=one|b.png>")},
        {"legacy", "kim", "Title: " + B64("제목") + "\r\nAttach: %20" + B64("d/그림.png") + "\r\nAttachServer: %20r1",
         B64("내용"), QStringLiteral("제목"), QStringLiteral("내용"), QStringLiteral("그림.png>r1")},
        {"empty body shows the plain message", "org.kim", "Title: t\r\nPlainMessage: 평문", "", QStringLiteral("t"),
         QStringLiteral("평문"), QString()},
        {"an RTF body shows its text", "org.kim", "Title: t",
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Gulim;}}{\\colortbl;\\red0\\green0\\blue0;}\\f0 Hello \\'c7\\'d1\\par "
         "\\u44032?x\\par}",
         QStringLiteral("t"), QStringLiteral("Hello 한\n가x"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The date is passed with an escaped blank, "%20", and must come back with a plain one.
        const TStoredNote note =
            StoredNote::Decode(StoredFrame(c.header, c.body, c.sender, "2030-01-02%2010:00:00"), c.sender);
        ASSERT_TRUE(note.Valid);
        EXPECT_EQ(note.Title, c.title);
        EXPECT_EQ(note.Body, c.text);
        QStringList attachments;
        for (const TStoredAttachment &a : note.Attachments)
            attachments << a.Name + QLatin1Char('>') + a.Ref;
        EXPECT_EQ(attachments.join(QLatin1Char('|')), c.attachments);
        EXPECT_EQ(note.ReserveDate, QStringLiteral("2030-01-02 10:00:00"));
        EXPECT_EQ(note.Packet.SessionCode, "S1");
    }
}

TEST(StoredNote, RefusesWhatIsNoStoredNote)
{
    TMsgPacket packet;
    packet.SenderID = "org.kim";
    packet.CipherType = TEncryptClass::Base64Only;
    // This frame is well formed and its payload decodes, but the text "Title: x" has no blank
    // line, so there is no place where a body begins.
    const QByteArray noBlankLine = TMsgPacketBase::MakeFrame(packet, 0, 1, 0, QByteArray("Title: x").toBase64());
    for (const QByteArray &stored : {QByteArray(), QByteArray("garbage"), noBlankLine})
        EXPECT_FALSE(StoredNote::Decode(stored, QByteArray("org.kim")).Valid);
}

TEST(StoredNote, ReceiptLabelCountsThePeopleNamed)
{
    // With no people the counter is left out altogether instead of showing 0/0. The two leading
    // blanks belong to the label.
    EXPECT_EQ(StoredNote::ReceiptLabel(0, 0), QStringLiteral("  수신 확인"));
    EXPECT_EQ(StoredNote::ReceiptLabel(1, 2), QStringLiteral("  수신 확인 ( 1/2 명)"));
}
