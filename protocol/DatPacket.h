#pragma once
// DAT packets: a block of data from one user to others through the session server (a buddy
// list, or data of a plug-in for its counterparts). Long data travels in chunks, one frame each.

#include "protocol/BasePacketBase.h"

struct TDatPacket
{
    // Fixed record strings of local text, at most 255 bytes each.
    QByteArray TypeCode;    // "100" a buddy list, "101" a buddy list for a group; empty for plug-in data
    QByteArray PlugInID;    // the plug-in's number; empty when not for a plug-in
    QByteArray SessionText; // the sending session or window
    QByteArray UniqueID;    // the message's unique code
    qint32 ChunkIndex = 0;
    qint32 ChunkCount = 1;
    QByteArray SenderID;
    QByteArray SenderName;
    QByteArray RecvIDs;   // joined by ","
    QByteArray RecvNames; // joined by ","
    qint32 KeyIndex = 0;
    qint32 CipherType = 0;
    QByteArray Text; // local text for a single chunk; UTF-8 bytes for a chunk of several
    QByteArray Body;
};

class TDatPacketBase : public TBasePacketBase
{
public:
    TDatPacket Packet;
    QByteArray Frame;
};

class TDatPacketSend : public TDatPacketBase
{
public:
    // text is local text; values longer than a fixed string are cut.
    TDatPacketSend(const QByteArray &typeCode, const QByteArray &plugInID, const QByteArray &sessionText,
                   const QByteArray &uniqueID, const QByteArray &senderID, const QByteArray &senderName,
                   const QByteArray &recvIDs, const QByteArray &recvNames, const QByteArray &text, qint32 cipherType);

    // Builds Frame (the whole text as one frame) and Frames (what to send, in order: that frame,
    // or one frame per chunk when the text is longer than one chunk).
    void MakePacket();

    QByteArrayList Frames;

private:
    QByteArray FrameOf(qint32 chunkIndex, qint32 chunkCount, qint32 keyIndex, const QByteArray &body) const;
};

class TDatPacketRecv : public TDatPacketBase
{
public:
    TDatPacketRecv(QByteArrayView input, bool decrypt);
};
