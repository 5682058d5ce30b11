#pragma once
// BOT service packets: links, notices, bulletins and packets that belong to a plug-in.

#include "protocol/BasePacketBase.h"

struct TBotPacket
{
    // Fixed record strings of local text, at most 255 bytes each.
    QByteArray Service;   // "1" links, "4" notices, "6" bulletins ...
    QByteArray PlugInID;  // empty for the messenger's own services
    QByteArray RequestID; // a request's unique code
    QByteArray UserID;    // the user on whose behalf it is sent
    qint32 KeyIndex = 0;
    qint32 CipherType = 0;
    QByteArray Text;
    QByteArray Body;
};

class TBotPacketBase : public TBasePacketBase
{
public:
    TBotPacket Packet;
    QByteArray Frame;
};

class TBotPacketSend : public TBotPacketBase
{
public:
    // Values longer than a fixed string are cut.
    TBotPacketSend(const QByteArray &service, const QByteArray &plugInID, const QByteArray &requestID,
                   const QByteArray &userID, const QByteArray &text, qint32 cipherType);
};

class TBotPacketRecv : public TBotPacketBase
{
public:
    TBotPacketRecv(QByteArrayView input, bool decrypt);
    // A reader with no input of its own holding copies of source's record and frame, to hand a
    // received packet from the receive thread to the main window.
    static TBotPacketRecv CreateCopy(const TBotPacketRecv &source) { return source; }
};
