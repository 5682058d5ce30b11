#include "converter/uBasePacket78.h"

#include "core/EncryptClass.h"
#include "core/uEncryptKey.h"
#include "core/uType.h"
#include "protocol/BasePacketBase.h"

namespace Packet78 {

namespace {

// A cipher method past one byte is no method the cipher knows: it leaves the text as it is.
constexpr quint8 UnknownCipherMethod = 255;

QByteArray fixedToken(QByteArrayView token)
{
    return PacketFrame::FixedString(DecodeDOPFrom(token));
}

} // namespace

bool TMsgPacketBase::ParseFrame(QByteArrayView text, bool decipher)
{
    *this = TMsgPacketBase();
    PacketFrame::PartViews parts;
    if (PacketFrame::ReadViews(text, "MES", TokenCount, parts) != PacketFrame::ReadResult::Complete)
        return false;
    const auto &t = parts.Tokens;
    // The key index picks a key table entry; one outside the table makes the frame unreadable
    // rather than deciphering with whatever the cipher would do with it.
    const qint32 keyIndex = PacketFrame::TokenToInt(DecodeDOPFrom(t[10]));
    if (!IsValidKeyIndex(keyIndex))
        return false;

    S1 = fixedToken(t[1]);
    S2 = fixedToken(t[2]);
    S3 = fixedToken(t[3]);
    S4 = fixedToken(t[4]);
    ChunkIndex = PacketFrame::TokenToInt(DecodeDOPFrom(t[5]));
    ChunkCount = PacketFrame::TokenToInt(DecodeDOPFrom(t[6]));
    S5 = fixedToken(t[7]);
    S6 = fixedToken(t[8]);
    S7 = fixedToken(t[9]);
    KeyIndex = keyIndex;
    CipherType = PacketFrame::TokenToInt(DecodeDOPFrom(t[11]));
    CipherText = parts.Body.toByteArray();
    Packet = text.first(parts.FrameLength).toByteArray();

    if (decipher) {
        int index = KeyIndex;
        const quint8 method = CipherType >= 0 && CipherType <= 254 ? quint8(CipherType) : UnknownCipherMethod;
        try {
            PlainText = TEncryptClass::CryptText(CipherText, index, method, false, true);
        } catch (const std::exception &) {
            PlainText.clear(); // no key table: the text stays unread
        }
    }
    return true;
}

} // namespace Packet78
