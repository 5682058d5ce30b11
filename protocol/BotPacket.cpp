/*
 * Turns a service message into a "BOT" frame and back. The sending constructor fills Packet with
 * the cut strings, enciphers the text and builds Frame from that record; the receiving one reads a
 * frame at the start of its input and fills the same record. An empty Frame after reading means
 * that no complete BOT frame was found.
 */
#include "protocol/BotPacket.h"

#include "core/uType.h"
#include "protocol/BasPacket.h"

using namespace PacketFrame;

TBotPacketSend::TBotPacketSend(const QByteArray &service, const QByteArray &plugInID, const QByteArray &requestID,
                               const QByteArray &userID, const QByteArray &text, qint32 cipherType)
{
    Packet.Service = FixedString(service);
    Packet.PlugInID = FixedString(plugInID);
    Packet.RequestID = FixedString(requestID);
    Packet.UserID = FixedString(userID);
    Packet.CipherType = cipherType;
    Packet.Text = text;
    // Must run before Build: it stores the fresh key index in Packet.KeyIndex, which the header
    // carries for the receiver.
    Packet.Body = EncryptBody(Packet.Text, Packet.KeyIndex, Packet.CipherType, false);
    Frame = Build("BOT",
                  {EncodeTextToken(Packet.Service), EncodeTextToken(Packet.PlugInID), EncodeTextToken(Packet.RequestID),
                   EncodeTextToken(Packet.UserID), QByteArray::number(Packet.KeyIndex),
                   QByteArray::number(Packet.CipherType)},
                  Packet.Body);
}

TBotPacketRecv::TBotPacketRecv(QByteArrayView input, bool decrypt)
{
    Parts parts;
    if (Read(input, "BOT", PacketKinds::BotTokens, parts) != ReadResult::Complete)
        return;
    Packet.Service = FixedString(DecodeTextToken(parts.Tokens[1]));
    Packet.PlugInID = FixedString(DecodeTextToken(parts.Tokens[2]));
    Packet.RequestID = FixedString(DecodeTextToken(parts.Tokens[3]));
    Packet.UserID = FixedString(DecodeTextToken(parts.Tokens[4]));
    Packet.KeyIndex = TokenToInt(DecodeDOP(parts.Tokens[5]));
    Packet.CipherType = TokenToInt(DecodeDOP(parts.Tokens[6]));
    Packet.Body = std::move(parts.Body);
    if (decrypt)
        Packet.Text = DecryptBody(Packet.Body, Packet.KeyIndex, Packet.CipherType);
    // Copies just this frame, since input may hold more bytes behind it.
    Frame = input.first(parts.FrameLength).toByteArray();
}
