#pragma once
// Reassembly of DAT messages: the chunks of each message are collected until all have arrived
// and then joined. The store belongs to the logged-in user's record and is filled by the
// session-server receive thread.

#include "core/LoginScopedStore.h"
#include "protocol/ChunkReassembly.h"
#include "protocol/DatPacket.h"

// One message being reassembled.
class TDatPacketData
{
public:
    TDatPacketData() = default;
    TDatPacketData(const TDatPacketData &) = delete;
    TDatPacketData &operator=(const TDatPacketData &) = delete;

    // A copy of a complete message: its chunk records in slot order and what Combine made.
    static std::unique_ptr<TDatPacketData> CreateCopy(const TDatPacketData &source);

    // Takes chunk (moved in) when it belongs to this message: the same type, plug-in, session,
    // unique code, sender and chunk count as the first chunk stored, and an index inside it.
    bool AddPacket(TDatPacket &chunk);
    bool IsComplete() const;
    // Joins the texts of a complete message in index order into RawText, and into Text as local
    // text (decoded from UTF-8 as a whole, so a character split between chunks comes out whole).
    bool Combine();
    void Clear();

    qint32 RefIndex() const;
    QByteArray SenderKey() const; // the sender of the first chunk stored
    qsizetype HeldBytes() const;
    // Copies of the chunk records in slot order (empty records for missing chunks).
    QList<TDatPacket> ChunkRecords() const;

    // Filled by Combine.
    TDatPacket Header; // the reference chunk's record without Text and Body
    QByteArray Text;
    QByteArray RawText;

private:
    mutable QMutex Lock;
    ChunkSlots<TDatPacket> Chunks;
};

// The DAT messages in progress of one login.
class TDatPacketInfo : public LoginScopedStore
{
public:
    explicit TDatPacketInfo(ReassemblyClock clock = SteadyClockMs, ReassemblyLimits limits = {});

    // Adds a received chunk; answers its message when that is now complete. The complete message
    // is no longer listed: the caller owns it.
    std::unique_ptr<TDatPacketData> AddPacket(TDatPacket chunk);
    void Clear();
    void Reset() override { Clear(); }
    // Messages still incomplete.
    int Count() const;

private:
    PendingMessages<TDatPacketData, TDatPacket> Messages;
};
