#include "protocol/BasPacket.h"

#include "core/uType.h"

using namespace PacketFrame;

TBasPacketSend::TBasPacketSend(const QByteArray &text, qint32 cipherType)
{
    CipherType = cipherType;
    Text = text;
    Body = EncryptBody(Text, KeyIndex, CipherType, false);
    Frame = Build("BAS", {QByteArray::number(KeyIndex), QByteArray::number(CipherType)}, Body);
}

TBasPacketRecv::TBasPacketRecv(QByteArrayView input, bool decrypt, TBasPacketRecv::Keep keep)
{
    PartViews parts;
    if (ReadViews(input, "BAS", PacketKinds::BasTokens, parts) == ReadResult::Complete)
        ReadParts(parts, input, decrypt, keep);
}

TBasPacketRecv TBasPacketRecv::FromScannedFrame(QByteArrayView frame, bool decrypt)
{
    TBasPacketRecv packet;
    PartViews parts;
    SplitScannedFrame(frame, parts);
    packet.ReadParts(parts, frame, decrypt, Keep::TextOnly);
    return packet;
}

void TBasPacketRecv::ReadParts(const PartViews &parts, QByteArrayView input, bool decrypt, Keep keep)
{
    // Number tokens hold no escape as a rule: only one that does (it reads as no number) is decoded
    // first.
    auto number = [](QByteArrayView token) {
        const qint32 value = TokenToInt(token);
        return value == 0 && token.size() >= 3 && token.contains('%') ? TokenToInt(DecodeDOPFrom(token)) : value;
    };
    KeyIndex = number(parts.Tokens[1]);
    CipherType = number(parts.Tokens[2]);
    FrameLength = parts.FrameLength;
    if (keep == Keep::TextOnly) {
        Text = decrypt ? DecryptBodyView(parts.Body, KeyIndex, CipherType) : parts.Body.toByteArray();
        return;
    }
    Body = parts.Body.toByteArray();
    if (decrypt)
        Text = DecryptBody(Body, KeyIndex, CipherType);
    Frame = input.first(parts.FrameLength).toByteArray();
}

void TEnvelopePacketBase::Write(QByteArrayView kind, const QByteArray &fromID, const QByteArray &toID,
                                const QByteArray &text, qint32 cipherType)
{
    FromID = fromID;
    ToID = toID;
    CipherType = cipherType;
    Text = text;
    Body = EncryptBody(Text, KeyIndex, CipherType, false);
    Frame = Build(
        kind,
        {EncodeTextToken(FromID), EncodeTextToken(ToID), QByteArray::number(KeyIndex), QByteArray::number(CipherType)},
        Body);
}

void TEnvelopePacketBase::ReadFrom(QByteArrayView kind, QByteArrayView input, bool decrypt)
{
    Parts parts;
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
