#pragma once
// Reads a note packet stored by storage version 7: the frame (uBasePacket78.h), then, when
// deciphering, the note's header lines and its body. Values keep the 8-bit forms the old writer
// gave them; turning them into today's texts is the converter's job.

#include "converter/uBasePacket78.h"
#include "protocol/uMsgPacket.h"

namespace Packet78 {

struct TMsgHeader
{
    // Space-separated lists as written; names and attachment names are escaped Base64 of UTF-8.
    QByteArray RecvID, RecvName, RefRecvID, RefRecvName, HrefRecvID, HrefRecvName;
    QByteArray Title;       // unescaped, still Base64 of UTF-8
    QByteArray MessageType; // as written
    QByteArray ContentType; // as written
    THeaderFont Font;       // name, style set, colour and size; size 9 when no number
    QByteArray Date;        // "yyyy-mm-dd hh:nn:ss" as written
    QByteArray Attach, AttachServer, AttachInfoEx;
    QByteArray FormSize;     // width and height separated by a blank, as written
    QByteArray ConfirmMSG;   // unescaped, still Base64
    QByteArray PlainMessage; // unescaped once, still escaped Base64 of UTF-8
};

class TMsgPacketRecv : public TMsgPacketBase
{
public:
    TMsgPacketRecv(QByteArrayView packetText, bool decipher);

    TMsgHeader Header;
    QByteArray Body;
    // True when the deciphered text had its header part and body (an empty line between them).
    bool HasHeader = false;

    // The header lines (without the empty line that ends them) into header; lines of other
    // names and lines without ": " are skipped, a later line replaces an earlier one.
    static void ParseHeader(QByteArrayView headerText, TMsgHeader &header);
    // A Font line's value; names written in the system code page come out as Unicode too.
    static void ParseFont(const QByteArray &fontText, THeaderFont &font);
};

// 8-bit text of the old writer to Unicode: UTF-8 when it is valid UTF-8, else the system code page.
QString OldText(const QByteArray &bytes);

} // namespace Packet78
