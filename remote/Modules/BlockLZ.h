#pragma once
// A fast byte compressor for screen bands: a length header, then groups of up to 32 tokens, each
// group led by a 32-bit control word whose bits say which tokens are matches (1) and which are
// literal bytes (0). Matches name a slot of a 4096-slot table of earlier positions, which both
// sides keep the same way, instead of a distance.

#include <QByteArray>
#include <cstdint>

namespace BlockLZ {

// Room the compressed form of n bytes can need: n + n div 8 + 16.
std::int64_t BlockLZPackBound(std::int64_t n);
// Compresses n bytes of source into dest (BlockLZPackBound (n) bytes); returns the compressed
// length, at least 2.
int BlockLZPack(const std::uint8_t *source, int n, std::uint8_t *dest);
// The uncompressed length its header announces; -1 when the header is cut short.
std::int64_t BlockLZUnpackedSize(const std::uint8_t *source, std::int64_t sourceLength);
// Expands source into dest, which holds destRoom bytes; returns the number of bytes written
// (the announced length), or -1 when the stream is damaged: the announced length exceeds destRoom,
// a token lies past the input, a match names an empty slot or would write past the announced
// length, or the input ends before it is reached.
std::int64_t BlockLZUnpack(const std::uint8_t *source, std::int64_t sourceLength, std::uint8_t *dest,
                           std::int64_t destRoom);

QByteArray BlockLZPackString(const QByteArray &data);
// The expanded form of data; maxLength bounds what a header may announce. Raises ERmtPlain
// "Error decompressing image" for a damaged stream or an announced length above maxLength.
QByteArray BlockLZUnpackString(const QByteArray &data, std::int64_t maxLength);

} // namespace BlockLZ
