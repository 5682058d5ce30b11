#pragma once
// Rewrites one stored note packet of storage version 7 in today's form: read with the old
// reader, written again with the protocol's packet writer as one frame, enciphered anew.

#include <QByteArray>

namespace PacketConversion {

enum class Result {
    NotAPacket, // the text does not start with "MES" in any letter case: stored as it is
    Converted,
    Unreadable, // it starts like a packet but is none the reader can read
};

Result Convert(const QByteArray &stored, QByteArray &converted);

} // namespace PacketConversion
