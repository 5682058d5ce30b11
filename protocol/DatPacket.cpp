/*
 * Turns a block of data into DAT frames and reads one received frame back into a record. The send
 * constructor only fills Packet; MakePacket then converts and encrypts the text and has FrameOf
 * build each frame, so Frame and Frames are empty until it has run. The receive constructor does
 * the whole reading itself.
 */
#include "protocol/DatPacket.h"

#include "protocol/BasPacket.h"

using namespace PacketFrame;

TDatPacketSend::TDatPacketSend(const QByteArray &typeCode, const QByteArray &plugInID, const QByteArray &sessionText,
                               const QByteArray &uniqueID, const QByteArray &senderID, const QByteArray &senderName,
                               const QByteArray &recvIDs, const QByteArray &recvNames, const QByteArray &text,
                               qint32 cipherType)
{
    Packet.TypeCode = FixedString(typeCode);
    Packet.PlugInID = FixedString(plugInID);
    Packet.SessionText = FixedString(sessionText);
    Packet.UniqueID = FixedString(uniqueID);
    Packet.SenderID = FixedString(senderID);
    Packet.SenderName = FixedString(senderName);
    Packet.RecvIDs = FixedString(recvIDs);
    Packet.RecvNames = FixedString(recvNames);
    Packet.Text = text;
    Packet.CipherType = cipherType;
}

// Chunk position, key index and body are arguments because they differ between the frames of one
// message. The token order must match the indexes the receive constructor reads.
QByteArray TDatPacketSend::FrameOf(qint32 chunkIndex, qint32 chunkCount, qint32 keyIndex, const QByteArray &body) const
{
    const TDatPacket &p = Packet;
    return Build("DAT",
                 {EncodeTextToken(p.TypeCode), EncodeTextToken(p.PlugInID), EncodeTextToken(p.SessionText),
                  EncodeTextToken(p.UniqueID), QByteArray::number(chunkIndex), QByteArray::number(chunkCount),
                  EncodeTextToken(p.SenderID), EncodeTextToken(p.SenderName), EncodeTextToken(p.RecvIDs),
                  EncodeTextToken(p.RecvNames), QByteArray::number(keyIndex), QByteArray::number(p.CipherType)},
                 body);
}

void TDatPacketSend::MakePacket()
{
    Frames.clear();
    const QByteArray utf8 = LocalToUtf8(Packet.Text);
    Packet.Body = EncryptBody(utf8, Packet.KeyIndex, Packet.CipherType, false);
    Frame = FrameOf(0, 1, Packet.KeyIndex, Packet.Body);
    // The chunk limit counts the local text, so a text of one chunk stays one frame even when
    // its UTF-8 form is longer.
    if (Packet.Text.size() <= PacketLimits::ChunkSize) {
        Frames.append(Frame);
        return;
    }
    // The cut is made in UTF-8 bytes and may fall inside a character. Three pieces give frames
    // with index 0, 1 and 2, each with count 3.
    const QByteArrayList pieces = SplitChunks(utf8);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // Each piece is encrypted by its own call, and its header must carry the key index of that
        // call.
        qint32 keyIndex = 0;
        const QByteArray body = EncryptBody(pieces[i], keyIndex, Packet.CipherType, false);
        Frames.append(FrameOf(qint32(i), qint32(pieces.size()), keyIndex, body));
    }
}

TDatPacketRecv::TDatPacketRecv(QByteArrayView input, bool decrypt)
{
    Parts parts;
    // Input that holds no complete DAT frame leaves Packet at its defaults and Frame empty.
    if (Read(input, "DAT", PacketKinds::DatTokens, parts) != ReadResult::Complete)
        return;
    const QByteArrayList &t = parts.Tokens;
    Packet.TypeCode = FixedString(DecodeTextToken(t[1]));
    Packet.PlugInID = FixedString(DecodeTextToken(t[2]));
    Packet.SessionText = FixedString(DecodeTextToken(t[3]));
    Packet.UniqueID = FixedString(DecodeTextToken(t[4]));
    Packet.ChunkIndex = TokenToInt(t[5]);
    Packet.ChunkCount = TokenToInt(t[6]);
    Packet.SenderID = FixedString(DecodeTextToken(t[7]));
    Packet.SenderName = FixedString(DecodeTextToken(t[8]));
    Packet.RecvIDs = FixedString(DecodeTextToken(t[9]));
    Packet.RecvNames = FixedString(DecodeTextToken(t[10]));
    Packet.KeyIndex = TokenToInt(t[11]);
    Packet.CipherType = TokenToInt(t[12]);
    Packet.Body = std::move(parts.Body);
    // Without decrypt, Text stays empty and Body keeps the bytes as they came.
    if (decrypt) {
        Packet.Text = DecryptBody(Packet.Body, Packet.KeyIndex, Packet.CipherType);
        // The bytes of a chunk of several stay UTF-8 until they are joined.
        if (Packet.ChunkCount == 1)
            Packet.Text = Utf8ToLocal(Packet.Text);
    }
    // Bytes of input after the frame are left out, and the copy lets Frame outlive input.
    Frame = input.first(parts.FrameLength).toByteArray();
}
