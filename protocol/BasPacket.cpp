/*
 * Writes and reads BAS, ICP and ISP frames on top of the framing and body cipher of
 * TBasePacketBase. A writer enciphers the text first, then builds a header whose last token is the
 * body length plus 2. A reader checks the frame, takes the key index and cipher type from the
 * header and deciphers the body with them. BAS also has a short path for frames already scanned,
 * which only locates the header's spaces again.
 */
#include "protocol/BasPacket.h"

#include "core/uType.h"
#include "protocol/HeaderScan.h"

#include <cstring>

using namespace PacketFrame;

TBasPacketSend::TBasPacketSend(const QByteArray &text, qint32 cipherType)
{
    CipherType = cipherType;
    Text = text;
    // Must come before Build: EncryptBody takes KeyIndex by reference and stores the index it
    // used, which the header then carries.
    Body = EncryptBody(Text, KeyIndex, CipherType, false);
    Frame = Build("BAS", {QByteArray::number(KeyIndex), QByteArray::number(CipherType)}, Body);
}

TBasPacketRecv::TBasPacketRecv(QByteArrayView input, bool decrypt, TBasPacketRecv::Keep keep)
{
    // Views into input, so nothing is copied before ReadParts. Without a complete frame the fields
    // keep their defaults, and FrameLength 0 tells the caller so.
    PartViews parts;
    if (ReadViews(input, "BAS", PacketKinds::BasTokens, parts) == ReadResult::Complete)
        ReadParts(parts.Tokens[1], parts.Tokens[2], parts.Body, parts.FrameLength, input, decrypt, keep);
}

namespace {

struct ScannedHeader
{
    QByteArrayView KeyToken, CipherToken, Body;
};

// The parts of a frame the scan found whole: it saw exactly three spaces before the header's
// CR LF, then the empty line.
ScannedHeader ReadScannedHeader(QByteArrayView frame)
{
    const char *data = frame.data();
    qsizetype spaces[PacketKinds::BasTokens - 1] = {};
    int count = 0;
    const qsizetype headerEnd = HeaderScan::Walk(data, 0, frame.size(), [&](qsizetype at) {
        if (count < PacketKinds::BasTokens - 1)
            spaces[count++] = at;
        return true;
    });
    // For "BAS 7 2 12" the spaces are at 3, 5 and 7: token(0) is "7", token(1) is "2". The header
    // ends at 10, so the body starts at 14.
    auto token = [&](int i) { return QByteArrayView(data + spaces[i] + 1, spaces[i + 1] - spaces[i] - 1); };
    return {token(0), token(1), frame.sliced(std::min(headerEnd + 4, frame.size()))};
}

// Number tokens hold no escape as a rule: only one that does (it reads as no number) is decoded
// first.
qint32 NumberTokenSlowly(QByteArrayView token)
{
    const qint32 value = TokenToInt(token);
    // TokenToInt gives 0 both for a real zero and for an unreadable token; the '%' tells them
    // apart.
    return value == 0 && token.size() >= 3 && token.contains('%') ? TokenToInt(DecodeDOPFrom(token)) : value;
}

qint32 NumberToken(QByteArrayView token)
{
    // Nearly every token is a few digits: those are read here, without a call.
    if (!token.isEmpty() && token.size() <= 9) {
        qint32 value = 0;
        for (const char c : token) {
            if (c < '0' || c > '9')
                return NumberTokenSlowly(token);
            value = value * 10 + (c - '0');
        }
        return value;
    }
    return NumberTokenSlowly(token);
}

} // namespace

TBasPacketRecv TBasPacketRecv::FromScannedFrame(QByteArrayView frame, bool decrypt)
{
    const ScannedHeader header = ReadScannedHeader(frame);
    TBasPacketRecv packet;
    packet.ReadParts(header.KeyToken, header.CipherToken, header.Body, frame.size(), frame, decrypt, Keep::TextOnly);
    return packet;
}

qsizetype TBasPacketRecv::ScannedFrameText(QByteArrayView frame, bool decrypt, char *out)
{
    const ScannedHeader header = ReadScannedHeader(frame);
    if (decrypt)
        return DecryptBodyInto(header.Body, NumberToken(header.KeyToken), NumberToken(header.CipherToken), out);
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (!header.Body.isEmpty())
        std::memcpy(out, header.Body.data(), size_t(header.Body.size()));
    return header.Body.size();
}

void TBasPacketRecv::ReadParts(QByteArrayView keyToken, QByteArrayView cipherToken, QByteArrayView body,
                               qsizetype frameLength, QByteArrayView input, bool decrypt, Keep keep)
{
    KeyIndex = NumberToken(keyToken);
    CipherType = NumberToken(cipherToken);
    FrameLength = frameLength;
    // Without decrypt this mode puts the body as it travelled into Text, while Keep::Frame leaves
    // Text empty and fills Body.
    if (keep == Keep::TextOnly) {
        Text = decrypt ? DecryptBodyView(body, KeyIndex, CipherType) : body.toByteArray();
        return;
    }
    Body = body.toByteArray();
    if (decrypt)
        Text = DecryptBody(Body, KeyIndex, CipherType);
    Frame = input.first(frameLength).toByteArray();
}

void TEnvelopePacketBase::Write(QByteArrayView kind, const QByteArray &fromID, const QByteArray &toID,
                                const QByteArray &text, qint32 cipherType)
{
    FromID = fromID;
    ToID = toID;
    CipherType = cipherType;
    Text = text;
    Body = EncryptBody(Text, KeyIndex, CipherType, false);
    // With the kind and the length Build adds, these four make the six tokens ReadFrom expects.
    // The ids are encoded because a space would split the header.
    Frame = Build(
        kind,
        {EncodeTextToken(FromID), EncodeTextToken(ToID), QByteArray::number(KeyIndex), QByteArray::number(CipherType)},
        Body);
}

void TEnvelopePacketBase::ReadFrom(QByteArrayView kind, QByteArrayView input, bool decrypt)
{
    Parts parts;
    // An incomplete or invalid frame leaves every field at its default; an empty Frame is the sign
    // of it.
    if (Read(input, kind, PacketKinds::EnvelopeTokens, parts) != ReadResult::Complete)
        return;
    FromID = DecodeTextToken(parts.Tokens[1]);
    ToID = DecodeTextToken(parts.Tokens[2]);
    KeyIndex = TokenToInt(parts.Tokens[3]);
    CipherType = TokenToInt(parts.Tokens[4]);
    Body = std::move(parts.Body);
    if (decrypt)
        Text = DecryptBody(Body, KeyIndex, CipherType);
    Frame = input.first(parts.FrameLength).toByteArray();
}

TIcpPacketSend::TIcpPacketSend(const QByteArray &fromID, const QByteArray &toID, const QByteArray &text,
                               qint32 cipherType)
{
    Write("ICP", fromID, toID, text, cipherType);
}

TIcpPacketRecv::TIcpPacketRecv(QByteArrayView input, bool decrypt)
{
    ReadFrom("ICP", input, decrypt);
}

TIspPacketRecv::TIspPacketRecv(QByteArrayView input, bool decrypt)
{
    ReadFrom("ISP", input, decrypt);
}
