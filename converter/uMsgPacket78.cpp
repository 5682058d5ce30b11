/*
 * Turns the deciphered text of a stored frame into header fields and a body. The constructor has
 * the base class read and decipher the frame, cuts the text at its first empty line and passes the
 * upper part to ParseHeader, which fills TMsgHeader through a table of names and member pointers.
 * Values stay 8-bit here apart from the font, which ParseFont hands on as UTF-8; OldText is the
 * conversion callers use for the rest.
 */
#include "converter/uMsgPacket78.h"

#include "core/Cp949.h"
#include "core/uType.h"

#include <QStringDecoder>

namespace Packet78 {

namespace {

enum class ValueForm { AsWritten, Unescaped };

struct HeaderField
{
    const char *name;
    QByteArray TMsgHeader::*field;
    ValueForm form;
};

constexpr HeaderField HeaderFields[] = {
    {"RecvID", &TMsgHeader::RecvID, ValueForm::AsWritten},
    {"RecvName", &TMsgHeader::RecvName, ValueForm::AsWritten},
    {"RefRecvID", &TMsgHeader::RefRecvID, ValueForm::AsWritten},
    {"RefRecvName", &TMsgHeader::RefRecvName, ValueForm::AsWritten},
    {"HrefRecvID", &TMsgHeader::HrefRecvID, ValueForm::AsWritten},
    {"HrefRecvName", &TMsgHeader::HrefRecvName, ValueForm::AsWritten},
    {"Title", &TMsgHeader::Title, ValueForm::Unescaped},
    {"MessageType", &TMsgHeader::MessageType, ValueForm::AsWritten},
    {"Content-Type", &TMsgHeader::ContentType, ValueForm::AsWritten},
    {"Date", &TMsgHeader::Date, ValueForm::AsWritten},
    {"Attach", &TMsgHeader::Attach, ValueForm::AsWritten},
    {"AttachServer", &TMsgHeader::AttachServer, ValueForm::AsWritten},
    {"AttachInfoEx", &TMsgHeader::AttachInfoEx, ValueForm::AsWritten},
    {"FormSize", &TMsgHeader::FormSize, ValueForm::AsWritten},
    {"ConfirmMSG", &TMsgHeader::ConfirmMSG, ValueForm::Unescaped},
    {"PlainMessage", &TMsgHeader::PlainMessage, ValueForm::Unescaped},
};

} // namespace

QString OldText(const QByteArray &bytes)
{
    // Stateless makes a character cut off at the end count as an error instead of being held back
    // for more input, so such bytes go to Cp949 too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? Cp949::toUnicode(bytes) : text;
}

TMsgPacketRecv::TMsgPacketRecv(QByteArrayView packetText, bool decipher)
{
    // PlainText is also empty when decipher is false or the cipher threw, so IsValid() can be true
    // while HasHeader stays false.
    if (!ParseFrame(packetText, decipher) || PlainText.isEmpty())
        return;
    // Only the first empty line divides: for "Date: x\r\n\r\nHi" blank is 7 and the body starts at
    // 11; later empty lines belong to the body.
    const qsizetype blank = PlainText.indexOf("\r\n\r\n");
    if (blank < 0)
        return;
    ParseHeader(QByteArrayView(PlainText).first(blank), Header);
    Body = PlainText.mid(blank + 4);
    HasHeader = true;
}

void TMsgPacketRecv::ParseHeader(QByteArrayView headerText, TMsgHeader &header)
{
    qsizetype pos = 0;
    // A last line without a line end runs to the end of the text; pos then becomes size + 2, which
    // ends the loop.
    while (pos <= headerText.size()) {
        qsizetype end = IndexOfLineEnd(headerText, pos);
        if (end < 0)
            end = headerText.size();
        const QByteArrayView line = headerText.sliced(pos, end - pos);
        pos = end + 2;

        const qsizetype colon = line.indexOf(QByteArrayView(": "));
        if (colon < 0)
            continue;
        const QByteArrayView name = line.first(colon);
        const QByteArrayView value = line.sliced(colon + 2);
        if (name == QByteArrayView("Font")) {
            ParseFont(value.toByteArray(), header.Font);
            continue;
        }
        for (const HeaderField &f : HeaderFields) {
            if (name != QByteArrayView(f.name))
                continue;
            header.*f.field = f.form == ValueForm::Unescaped ? DecodeDOPFrom(value) : value.toByteArray();
            break;
        }
    }
}

void TMsgPacketRecv::ParseFont(const QByteArray &fontText, THeaderFont &font)
{
    // The escapes, blanks and "=" are ASCII and never part of a double-byte character, so the
    // line can be turned into UTF-8 whole before the protocol's font reader splits it.
    ::TMsgPacketBase::ParseFont(OldText(fontText).toUtf8(), font);
}

} // namespace Packet78
