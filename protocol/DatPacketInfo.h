#pragma once
// Reassembly of DAT messages: the chunks of each message are collected until all have arrived
// and then joined. The store belongs to the logged-in user's record and is filled by the
// session-server receive thread.

#include "protocol/ChunkReassembly.h"
#include "protocol/DatPacket.h"

// One message being reassembled.
class TDatPacketData : public ChunkedMessage<TDatPacket>
{
public:
    // Chunks belong to the message when they have the same type, plug-in, session, unique code,
    // sender and chunk count as the first chunk stored.
    TDatPacketData();

    // A copy of a complete message: its chunk records in slot order and what Combine made.
    static std::unique_ptr<TDatPacketData> CreateCopy(const TDatPacketData &source);

    // Joins the texts of a complete message in index order into RawText, and into Text as local
    // text (decoded from UTF-8 as a whole, so a character split between chunks comes out whole).
    bool Combine();

    // Copies of the chunk records in slot order (empty records for missing chunks).
    QList<TDatPacket> ChunkRecords() const;

    // Filled by Combine.
    TDatPacket Header; // the reference chunk's record without Text and Body
    QByteArray Text;
    QByteArray RawText;
};

// The DAT messages in progress of one login.
class TDatPacketInfo : public ReassemblyStore<TDatPacketData, TDatPacket>
{
public:
    using ReassemblyStore::ReassemblyStore;
};
