#pragma once
// Reassembly of notes and chat lines: the MES frames of each message are kept in index order
// until all have arrived, then joined, parsed and, when asked, rebuilt as one frame for the
// history. The store belongs to the logged-in user's record; the receive threads of the
// message-server and session-server connections feed it concurrently.

#include "protocol/ChunkReassembly.h"
#include "protocol/uMsgPacket.h"

// One message being reassembled.
class TMsgPacketData : public ChunkedMessage<TMsgPacket>
{
public:
    // Frames belong to the message when they have the same kind, S2, session, sender, sending
    // window and frame count as the first frame stored.
    TMsgPacketData();

    // A deep copy of a complete message: its frames in slot order (slot 0 becomes the reference)
    // and everything Combine made.
    static std::unique_ptr<TMsgPacketData> CreateCopy(const TMsgPacketData &source);

    // Joins the frames' texts in index order and parses the header lines; makePacket rebuilds
    // the message as one frame (Packet), makeHeaderPacket the header lines alone (HeaderPacket).
    // False when the message is incomplete or its text has no blank line.
    bool Combine(bool makePacket, bool makeHeaderPacket);

    // The reference frame's fields, filled by Combine.
    QByteArray MessageKind, S2, UniqueCode;
    qint32 ChunkIndex = 0;
    qint32 ChunkCount = 0;
    QByteArray SessionCode, SenderID, SenderName, ReserveDate;
    qint32 KeyIndex = 0;
    quint8 CipherType = 0;

    TMsgHeader Header;
    QByteArray BodyText;
    QByteArray Text;
    QByteArray Packet;
    QByteArray HeaderPacket;
};

// The notes and chat lines in progress of one login.
class TMsgPacketInfo : public ReassemblyStore<TMsgPacketData, TMsgPacket>
{
public:
    using ReassemblyStore::ReassemblyStore;
};
