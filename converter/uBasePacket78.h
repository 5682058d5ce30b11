#pragma once
// The frame of a note as history databases of storage version 7 kept it: a header line of 13
// tokens ("MES", ten fields, key index, cipher method, length N), CR LF, then N bytes made of an
// empty line and the cipher text. The frame grammar and its bounds are the protocol's; the token
// texts differ from today's frames (escaped 8-bit text, the sender name as Base64 of UTF-8).
//
// Stored packets come from files of another program's making: a frame the reader does not
// accept leaves every field empty, and nothing here throws.

#include <QByteArray>
#include <QByteArrayView>

namespace Packet78 {

class TMsgPacketBase
{
public:
    static constexpr int TokenCount = 13;

    // Fixed record strings of 8-bit text, at most 255 bytes each.
    QByteArray S1; // message kind
    QByteArray S2;
    QByteArray S3; // unique code
    QByteArray S4; // session code
    QByteArray S5; // sender id
    QByteArray S6; // sender name, Base64 of UTF-8
    QByteArray S7; // reservation date
    qint32 ChunkIndex = 0;
    qint32 ChunkCount = 0;
    qint32 KeyIndex = 0;
    qint32 CipherType = 0;
    QByteArray CipherText;
    QByteArray PlainText; // filled only when deciphering
    QByteArray Packet;    // the frame's bytes, up to the end of its stated length

    // True when a frame was read (Packet is then not empty).
    bool IsValid() const { return !Packet.isEmpty(); }

protected:
    // Reads the frame at the start of text; false (and every field empty) when it is none.
    bool ParseFrame(QByteArrayView text, bool decipher);
};

} // namespace Packet78
