/*
 * Builds MES frames from a message's fields and reads them back. The sender collects header values
 * through its Add and Set calls, then MakePacket turns them and the content into one text,
 * enciphers it and frames it whole and, when it is long, in chunks as well. The receiver takes a
 * frame apart in the same token order, deciphers it and parses the header lines. Values set after
 * MakePacket reach the frames only when it is called again.
 */
#include "protocol/uMsgPacket.h"

#include "core/uType.h"
#include "protocol/BasPacket.h"
#include "protocol/ColorText.h"

using namespace PacketFrame;

namespace {

const QString DateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr qint32 DefaultFontSize = 9;
// A header token naming a cipher type past one byte stays an unknown type, not a wrapped one.
constexpr quint8 UnknownCipherType = 255;

// Undoes the escaping first and decodes UTF-8 second, the reverse of the sender, which escapes the
// UTF-8 bytes.
QString decodeText(const QByteArray &value)
{
    return QString::fromUtf8(DecodeDOP(value));
}

// Leaves value untouched unless the text is a number that fits 32 bits: "12" stores 12, while
// "12pt" or an empty text answers false.
bool parseDecimal(const QByteArray &text, qint32 &value)
{
    bool ok = false;
    const qint32 number = text.toInt(&ok, 10);
    if (ok)
        value = number;
    return ok;
}

// The space marks where an item starts, so it is added after the escaping. HeaderBlock escapes the
// finished list once more; ParseMsgHeader takes off that outer layer only, and the items stay
// escaped.
QByteArray listItem(const QString &item)
{
    return ' ' + EncodeDOP(item.toUtf8());
}

} // namespace

// Style 5 (FontBold and FontUnderline) gives "BU"; style 0 leaves text as it came. Because bold
// assigns, callers should pass an empty text, as HeaderBlock does.
void TMsgPacketBase::FontStyleToText(quint8 style, QByteArray &text)
{
    if (style & FontBold)
        text = "B";
    if (style & FontItalic)
        text += 'I';
    if (style & FontUnderline)
        text += 'U';
    if (style & FontStrikeOut)
        text += 'S';
}

// The inverse of FontStyleToText: "BU" gives 1 | 4 = 5. Order and repeats do not matter, and other
// characters, lower-case letters among them, are ignored.
quint8 TMsgPacketBase::TextToFontStyle(const QByteArray &text)
{
    quint8 style = 0;
    for (const char c : text) {
        switch (c) {
        case 'B':
            style |= FontBold;
            break;
        case 'I':
            style |= FontItalic;
            break;
        case 'U':
            style |= FontUnderline;
            break;
        case 'S':
            style |= FontStrikeOut;
            break;
        default:
            break;
        }
    }
    return style;
}

// Splits on spaces before unescaping, so it relies on escaped values holding no bare space. Only
// the first '=' of a part separates name from value. Parts without one are skipped, and a part
// that is absent leaves its field as it was.
void TMsgPacketBase::ParseFont(const QByteArray &fontText, THeaderFont &font)
{
    QByteArrayList parts;
    SplitToList(fontText, " ", parts);
    for (const QByteArray &part : parts) {
        const qsizetype eq = part.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray name = part.left(eq);
        const QString value = decodeText(part.mid(eq + 1));
        if (name == "Name") {
            font.Name = value;
        } else if (name == "Style") {
            font.Style = TextToFontStyle(value.toUtf8());
        } else if (name == "Color") {
            ColorText::FromText(value.toUtf8(), font.Color);
        } else if (name == "Size") {
            if (!parseDecimal(value.toUtf8(), font.Size))
                font.Size = DefaultFontSize;
        }
    }
}

// Names are compared with their case. When a name occurs twice the later line wins, except that a
// second Font line changes only the parts it carries.
void TMsgPacketBase::ParseMsgHeader(const QByteArray &headerText, TMsgHeader &header)
{
    qsizetype pos = 0;
    while (pos < headerText.size()) {
        qsizetype end = pos;
        while (end < headerText.size() && headerText[end] != '\r' && headerText[end] != '\n')
            ++end;
        const QByteArrayView line = QByteArrayView(headerText).sliced(pos, end - pos);
        // Steps over CR LF as one line end and over a lone CR or LF as well. In "A: 1\r\nB: 2" end
        // is 4 and the next line starts at 6. On the last line end equals the size, so pos passes
        // it and the loop stops.
        pos = end + (end + 1 < headerText.size() && headerText[end] == '\r' && headerText[end + 1] == '\n' ? 2 : 1);

        // Only the first ": " separates, so a later one stays in the value. "Title: " with nothing
        // behind it still matches and empties the field.
        const qsizetype colon = line.indexOf(QByteArrayView(": "));
        if (colon < 0)
            continue;
        const QByteArrayView name = line.first(colon);
        const QByteArray value = line.sliced(colon + 2).toByteArray();

        struct ListField
        {
            const char *name;
            QByteArray TMsgHeader::*field;
        };
        // These fields stay bytes, since their items carry an escaping of their own that must
        // survive until the list is split. The fields in the second table become readable text at
        // once.
        static const ListField lists[] = {
            {"RecvID", &TMsgHeader::RecvID},
            {"RecvName", &TMsgHeader::RecvName},
            {"RefRecvID", &TMsgHeader::RefRecvID},
            {"RefRecvName", &TMsgHeader::RefRecvName},
            {"HrefRecvID", &TMsgHeader::HrefRecvID},
            {"HrefRecvName", &TMsgHeader::HrefRecvName},
            {"Attach", &TMsgHeader::Attach},
            {"AttachServer", &TMsgHeader::AttachServer},
            {"AttachInfoEx", &TMsgHeader::AttachInfoEx},
        };
        struct TextField
        {
            const char *name;
            QString TMsgHeader::*field;
        };
        static const TextField texts[] = {
            {"Title", &TMsgHeader::Title},
            {"MessageType", &TMsgHeader::MessageType},
            {"Content-Type", &TMsgHeader::ContentType},
            {"Date", &TMsgHeader::Date},
            {"FormSize", &TMsgHeader::FormSize},
            {"ConfirmMSG", &TMsgHeader::ConfirmMSG},
            {"PlainMessage", &TMsgHeader::PlainMessage},
            {"InstructionMSG", &TMsgHeader::InstructionMSG},
        };

        // The Font value is not escaped as a whole, only each part within it, so it must reach
        // ParseFont undecoded.
        if (name == QByteArrayView("Font")) {
            ParseFont(value, header.Font);
            continue;
        }
        for (const ListField &f : lists)
            if (name == QByteArrayView(f.name))
                header.*f.field = DecodeDOP(value);
        for (const TextField &f : texts)
            if (name == QByteArrayView(f.name))
                header.*f.field = decodeText(value);
    }
}

// The token order is the wire format: TMsgPacketRecv reads the same order by number, so a change
// here needs the same change there. Chunk numbers, key and body come from the arguments; the
// packet's own fields of those names are not read.
QByteArray TMsgPacketBase::MakeFrame(const TMsgPacket &packet, qint32 chunkIndex, qint32 chunkCount, qint32 keyIndex,
                                     const QByteArray &body)
{
    return Build("MES",
                 {EncodeTextToken(packet.MessageKind), EncodeTextToken(packet.S2), EncodeTextToken(packet.UniqueCode),
                  EncodeTextToken(packet.SessionCode), QByteArray::number(chunkIndex), QByteArray::number(chunkCount),
                  EncodeTextToken(packet.SenderID), EncodeTextToken(packet.SenderName),
                  EncodeTextToken(packet.ReserveDate), QByteArray::number(keyIndex),
                  QByteArray::number(packet.CipherType)},
                 body);
}

TMsgPacketSend::TMsgPacketSend(const QByteArray &messageKind, const QByteArray &s2, const QByteArray &uniqueCode,
                               const QByteArray &sessionCode, const QByteArray &senderID, const QByteArray &senderName,
                               const QByteArray &body, const QString &plainMessage, const QDateTime &reserveDate,
                               quint8 cipherType)
{
    Packet.MessageKind = FixedString(messageKind);
    Packet.S2 = FixedString(s2);
    Packet.UniqueCode = FixedString(uniqueCode);
    Packet.SessionCode = FixedString(sessionCode);
    Packet.SenderID = FixedString(senderID);
    Packet.SenderName = FixedString(senderName);
    // An invalid date leaves the token empty, which stands for no reservation.
    if (reserveDate.isValid())
        Packet.ReserveDate = reserveDate.toString(DateFormat).toLatin1();
    Packet.CipherType = cipherType;
    MessageType = "TEXT";
    Body = body;
    PlainMessage = plainMessage.toUtf8();
}

// Ids and names are matched by position, so both lists must grow together; the same holds for the
// other recipient kinds and the three attachment lists.
QByteArray TMsgPacketSend::AddRecv(const QString &id, const QString &name)
{
    RecvID += listItem(id);
    RecvName += listItem(name);
    return RecvName;
}

QByteArray TMsgPacketSend::AddRefRecv(const QString &id, const QString &name)
{
    RefRecvID += listItem(id);
    RefRecvName += listItem(name);
    return RefRecvName;
}

QByteArray TMsgPacketSend::AddHrefRecv(const QString &id, const QString &name)
{
    HrefRecvID += listItem(id);
    HrefRecvName += listItem(name);
    return HrefRecvName;
}

void TMsgPacketSend::AddAttach(const QString &attach, const QString &attachServer, const QString &attachInfoEx)
{
    Attach += listItem(attach);
    AttachServer += listItem(attachServer);
    AttachInfoEx += listItem(attachInfoEx);
}

void TMsgPacketSend::SetTitle(const QString &text)
{
    Title = text.toUtf8();
}

void TMsgPacketSend::SetContentType(const QString &text)
{
    ContentType = text.toUtf8();
}

void TMsgPacketSend::SetConfirmMSG(const QString &text)
{
    ConfirmMSG = text.toUtf8();
}

void TMsgPacketSend::SetInstructionMSG(const QString &text)
{
    InstructionMSG = text.toUtf8();
}

QByteArray TMsgPacketSend::SetDate(const QDateTime &dateTime)
{
    Date = dateTime.toString(DateFormat).toUtf8();
    return Date;
}

void TMsgPacketSend::SetFont(const THeaderFont &font)
{
    FontName = font.Name.toUtf8();
    FontStyle = font.Style;
    FontColor = font.Color;
    FontSize = font.Size;
}

// Goes through the other overload so that both fill the same fields; bold with underline becomes
// style 1 | 4 = 5.
void TMsgPacketSend::SetFont(const QFont &font, const QColor &color)
{
    THeaderFont header;
    header.Name = font.family();
    header.Style = (font.bold() ? FontBold : 0) | (font.italic() ? FontItalic : 0) |
                   (font.underline() ? FontUnderline : 0) | (font.strikeOut() ? FontStrikeOut : 0);
    header.Color = ColorText::FromQColor(color);
    header.Size = font.pointSize();
    SetFont(header);
}

// A maximized window is written as "-1 -1" whatever its size; otherwise 800 by 600 gives "800
// 600".
void TMsgPacketSend::SetFormSize(int width, int height, bool maximized)
{
    FormSize = maximized ? QByteArray("-1 -1") : QByteArray::number(width) + ' ' + QByteArray::number(height);
}

// Escaped values must hold no line break, or the receiver would see extra lines or an early blank
// line. Empty values still get their line. The block ends without a line break, as MakePacket adds
// the blank line.
QByteArray TMsgPacketSend::HeaderBlock() const
{
    QByteArray styleLetters;
    FontStyleToText(FontStyle, styleLetters);
    const QByteArray font = "Name=" + EncodeDOP(FontName) + " Style=" + EncodeDOP(styleLetters) +
                            " Color=" + EncodeDOP(ColorText::ToText(FontColor)) +
                            " Size=" + EncodeDOP(QByteArray::number(FontSize));
    const std::pair<const char *, QByteArray> lines[] = {
        {"RecvID", EncodeDOP(RecvID)},
        {"RecvName", EncodeDOP(RecvName)},
        {"RefRecvID", EncodeDOP(RefRecvID)},
        {"RefRecvName", EncodeDOP(RefRecvName)},
        {"HrefRecvID", EncodeDOP(HrefRecvID)},
        {"HrefRecvName", EncodeDOP(HrefRecvName)},
        {"Title", EncodeDOP(Title)},
        {"MessageType", EncodeDOP(MessageType)},
        {"Content-Type", EncodeDOP(ContentType)},
        {"Font", font},
        {"Date", EncodeDOP(Date)},
        {"Attach", EncodeDOP(Attach)},
        {"AttachServer", EncodeDOP(AttachServer)},
        {"AttachInfoEx", EncodeDOP(AttachInfoEx)},
        {"FormSize", EncodeDOP(FormSize)},
        {"ConfirmMSG", EncodeDOP(ConfirmMSG)},
        {"PlainMessage", EncodeDOP(PlainMessage)},
        {"InstructionMSG", EncodeDOP(InstructionMSG)},
    };
    QByteArray block;
    for (const auto &[name, value] : lines) {
        if (!block.isEmpty())
            block += "\r\n";
        block += name;
        block += ": ";
        block += value;
    }
    return block;
}

// Clearing Frames first lets the packet be built again without sending the old frames twice.
void TMsgPacketSend::MakePacket()
{
    Frames.clear();
    Text = HeaderBlock() + "\r\n\r\n" + Body;
    Packet.Text = Text;
    // EncryptBody takes the key index by reference, so it must run before MakeFrame, which writes
    // into the frame the index that belongs to this body.
    Packet.Body = EncryptBody(Text, Packet.KeyIndex, Packet.CipherType, false);
    Frame = MakeFrame(Packet, 0, 1, Packet.KeyIndex, Packet.Body);
    // The limit is compared with the plain text in bytes; a text of exactly ChunkSize still
    // travels as one frame.
    if (Text.size() <= PacketLimits::ChunkSize) {
        Frames.append(Frame);
        return;
    }
    // The plain text is cut, not the enciphered body, so each frame can be deciphered alone with
    // its own key index. Three pieces give indexes 0, 1 and 2, each with count 3, and the receiver
    // joins the texts by index.
    const QByteArrayList pieces = SplitChunks(Text);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        qint32 keyIndex = 0;
        const QByteArray body = EncryptBody(pieces[i], keyIndex, Packet.CipherType, false);
        Frames.append(MakeFrame(Packet, qint32(i), qint32(pieces.size()), keyIndex, body));
    }
}

// For "A: 1\r\n\r\nHi" the blank line is found at 4, the header is "A: 1" and the content starts
// at 8. Later blank lines stay in the content. On false neither output is touched.
bool SplitMsgText(const QByteArray &text, QByteArray &headerText, QByteArray &bodyText)
{
    const qsizetype blank = text.indexOf("\r\n\r\n");
    if (blank < 0)
        return false;
    headerText = text.left(blank);
    bodyText = text.mid(blank + 4);
    return true;
}

// When no complete frame is read, the constructor leaves the members at their defaults, and the
// empty Frame is how the caller can tell.
TMsgPacketRecv::TMsgPacketRecv(QByteArrayView frameText, bool decrypt)
{
    Parts parts;
    if (Read(frameText, "MES", PacketKinds::MesTokens, parts) != ReadResult::Complete)
        return;
    // The eleven tokens MakeFrame writes stand at 1 to 11 here.
    const QByteArrayList &t = parts.Tokens;
    Packet.MessageKind = FixedString(DecodeTextToken(t[1]));
    Packet.S2 = FixedString(DecodeTextToken(t[2]));
    Packet.UniqueCode = FixedString(DecodeTextToken(t[3]));
    Packet.SessionCode = FixedString(DecodeTextToken(t[4]));
    Packet.ChunkIndex = TokenToInt(t[5]);
    Packet.ChunkCount = TokenToInt(t[6]);
    Packet.SenderID = FixedString(DecodeTextToken(t[7]));
    Packet.SenderName = FixedString(DecodeTextToken(t[8]));
    Packet.ReserveDate = FixedString(DecodeTextToken(t[9]));
    Packet.KeyIndex = TokenToInt(t[10]);
    const qint32 cipherType = TokenToInt(t[11]);
    // The range is checked before narrowing: a plain cast would turn 256 into type 0.
    Packet.CipherType = cipherType >= 0 && cipherType <= 255 ? quint8(cipherType) : UnknownCipherType;
    Packet.Body = std::move(parts.Body);
    if (decrypt) {
        Packet.Text = DecryptBody(Packet.Body, Packet.KeyIndex, Packet.CipherType);
        QByteArray headerText;
        // Without text or a blank line, Header and BodyText stay empty although the frame counts
        // as read. For a message in several frames they are meaningful only after
        // TMsgPacketData::Combine has joined the texts.
        if (!Packet.Text.isEmpty() && SplitMsgText(Packet.Text, headerText, BodyText))
            ParseMsgHeader(headerText, Header);
    }
    // frameText may hold more bytes behind this frame, so only FrameLength bytes are kept; the
    // size of Frame tells how far the input was used.
    Frame = frameText.first(parts.FrameLength).toByteArray();
}
