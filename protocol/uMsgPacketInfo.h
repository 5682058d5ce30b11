#pragma once
// Reassembly of notes and chat lines: the MES frames of each message are kept in index order
// until all have arrived, then joined, parsed and, when asked, rebuilt as one frame for the
// history. The store belongs to the logged-in user's record; the receive threads of the
// message-server and session-server connections feed it concurrently.

#include "core/LoginScopedStore.h"
#include "protocol/ChunkReassembly.h"
#include "protocol/uMsgPacket.h"

// One message being reassembled.
class TMsgPacketData
{
public:
    TMsgPacketData() = default;
    TMsgPacketData(const TMsgPacketData &) = delete;
    TMsgPacketData &operator=(const TMsgPacketData &) = delete;

    // A deep copy of a complete message: its frames in slot order (slot 0 becomes the reference)
    // and everything Combine made.
    static std::unique_ptr<TMsgPacketData> CreateCopy(const TMsgPacketData &source);

    // Takes chunk (moved in) when it belongs to this message: the same kind, S2, session, sender,
    // sending window and frame count as the first frame stored, and an index inside it.
    bool AddPacket(TMsgPacket &chunk);
    bool IsComplete() const;
    // Joins the frames' texts in index order and parses the header lines; makePacket rebuilds
    // the message as one frame (Packet), makeHeaderPacket the header lines alone (HeaderPacket).
    // False when the message is incomplete or its text has no blank line.
    bool Combine(bool makePacket, bool makeHeaderPacket);
    void Clear();

    qint32 RefIndex() const;
    QByteArray SenderKey() const; // the sender of the first frame stored
    qsizetype HeldBytes() const;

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

private:
    mutable QMutex Lock;
    ChunkSlots<TMsgPacket> Chunks;
};

// The notes and chat lines in progress of one login.
class TMsgPacketInfo : public LoginScopedStore
{
public:
    explicit TMsgPacketInfo(ReassemblyClock clock = SteadyClockMs, ReassemblyLimits limits = {});

    // Adds a received frame; answers its message when that is now complete. The complete message
    // is no longer listed: the caller owns it.
    std::unique_ptr<TMsgPacketData> AddPacket(TMsgPacket chunk);
    void Clear();
    void Reset() override { Clear(); }
    // Messages still incomplete.
    int Count() const;

private:
    PendingMessages<TMsgPacketData, TMsgPacket> Messages;
};
