#pragma once
// BAS frames (the command lines of every server link) and the ICP and ISP envelopes that carry
// a whole inner frame between users through the session server.

#include "protocol/BasePacketBase.h"

class TBasPacketBase : public TBasePacketBase
{
public:
    qint32 KeyIndex = 0;
    qint32 CipherType = 0;
    QByteArray Text;  // the plain body: one or more command lines
    QByteArray Body;  // the enciphered body as it travels
    QByteArray Frame; // writer: the frame to send; reader: the bytes it occupied (empty: no frame)
};

class TBasPacketSend : public TBasPacketBase
{
public:
    TBasPacketSend(const QByteArray &text, qint32 cipherType);
};

class TBasPacketRecv : public TBasPacketBase
{
public:
    // What a reader keeps of the frame: all of it, or only the plain Text (Body and Frame stay
    // empty), for a reader that is done with the frame once its lines are read.
    enum class Keep { Frame, TextOnly };
    // Reads the frame at the start of input; decrypt deciphers the body into Text.
    TBasPacketRecv(QByteArrayView input, bool decrypt, Keep keep = Keep::Frame);
    // Reads frame, which FrameScan found whole, without checking its header again; only the
    // plain Text is kept.
    static TBasPacketRecv FromScannedFrame(QByteArrayView frame, bool decrypt);
    // The same frame's plain text written into out, which has room for frame.size() bytes (a
    // reader that keeps one buffer for the texts of many frames); gives the bytes written.
    static qsizetype ScannedFrameText(QByteArrayView frame, bool decrypt, char *out);

    qsizetype FrameLength = 0; // bytes the frame occupied in input; 0: no frame

private:
    TBasPacketRecv() = default;
    void ReadParts(QByteArrayView keyToken, QByteArrayView cipherToken, QByteArrayView body, qsizetype frameLength,
                   QByteArrayView input, bool decrypt, Keep keep);
};

// Fields shared by the two envelopes; ids are local text.
class TEnvelopePacketBase : public TBasePacketBase
{
public:
    QByteArray FromID;
    QByteArray ToID; // one id or a comma list
    qint32 KeyIndex = 0;
    qint32 CipherType = 0;
    QByteArray Text; // the plain body: itself a whole frame
    QByteArray Body;
    QByteArray Frame;

protected:
    void Write(QByteArrayView kind, const QByteArray &fromID, const QByteArray &toID, const QByteArray &text,
               qint32 cipherType);
    void ReadFrom(QByteArrayView kind, QByteArrayView input, bool decrypt);
};

class TIcpPacketBase : public TEnvelopePacketBase
{};

class TIcpPacketSend : public TIcpPacketBase
{
public:
    TIcpPacketSend(const QByteArray &fromID, const QByteArray &toID, const QByteArray &text, qint32 cipherType);
};

class TIcpPacketRecv : public TIcpPacketBase
{
public:
    TIcpPacketRecv(QByteArrayView input, bool decrypt);
};

class TIspPacketBase : public TEnvelopePacketBase
{};

// The server's envelope; the client only reads it.
class TIspPacketRecv : public TIspPacketBase
{
public:
    TIspPacketRecv(QByteArrayView input, bool decrypt);
};

namespace PacketKinds {
inline constexpr int BasTokens = 4;
inline constexpr int EnvelopeTokens = 6;
inline constexpr int BotTokens = 8;
inline constexpr int DatTokens = 14;
inline constexpr int MesTokens = 13;
} // namespace PacketKinds
