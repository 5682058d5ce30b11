#pragma once
// The codecs of screen updates: the run code that carries changed pixel rows (one stream, or split
// into a control and a data stream), the mask copy code, and the typed blocks of the row-segment
// path. Plain functions over memory buffers, no state between calls and no allocation.
//
// Buffers are sequences of 32-bit little-endian units followed by 0 to 3 trailing bytes. Every
// decoder checks each write against the room it was given and each read against the bytes it was
// given, and answers false at the first failed check (what was written before it stays written).

#include <cstdint>

namespace rmtCompress {

// Run code of source into dest (which must hold 2 * length bytes); returns the code length.
int RunPack(const std::uint8_t *source, std::uint8_t *dest, int length);
// Run code that turns old into new (skips over equal units); 0 when they are equal.
int RunPackDelta(const std::uint8_t *old, const std::uint8_t *now, std::uint8_t *dest, int length);
// Applies a run code to image + offset, which has room bytes of space.
bool RunUnpack(const std::uint8_t *code, std::uint8_t *image, std::int64_t offset, std::int64_t room,
               std::int64_t codeLength);

// Split code of a whole segment (at most 65535 bytes): control into control (controlLength),
// values, units and trailing bytes into data; returns the data length. Both outputs need 2 * length.
int SplitPack(const std::uint8_t *source, std::uint8_t *data, std::uint8_t *control, int &controlLength, int length);
// Split delta code; returns the data length, and 0 with controlLength 0 when old equals new.
int SplitPackDelta(const std::uint8_t *old, const std::uint8_t *now, std::uint8_t *data, int &controlLength, int length,
                   std::uint8_t *control);

// The stream decoders of block types 0, 3 and 1. They write at image + offset with room bytes of
// space and give the number of bytes from image + offset to the end of the last write (-1 on
// failure), which a type-2 block uses as the length of its intermediate data.
std::int64_t SplitUnpack(const std::uint8_t *data, std::int64_t dataLength, const std::uint8_t *control,
                         std::int64_t controlLength, std::uint8_t *image, std::int64_t room, std::int64_t offset = 0);
std::int64_t SplitUnpackDelta(const std::uint8_t *data, std::int64_t dataLength, const std::uint8_t *control,
                              std::int64_t controlLength, std::uint8_t *image, std::int64_t room,
                              std::int64_t offset = 0);
std::int64_t MaskUnpack(const std::uint8_t *data, std::int64_t dataLength, const std::uint8_t *control,
                        std::int64_t controlLength, std::uint8_t *image, std::int64_t room, std::int64_t offset = 0);

// Size of the work area a type-2 block is decoded through.
constexpr int BlockWorkAreaSize = 65536;

// Decodes one typed block of any type onto image + offset (room bytes of space); workArea holds
// BlockWorkAreaSize bytes.
bool BlockUnpack(const std::uint8_t *block, std::uint8_t *image, std::uint8_t *workArea, std::int64_t room,
                 std::int64_t blockLength, std::int64_t offset = 0);

// Every whole unit := unit and mask.
void MaskColors(std::uint8_t *units, int length, std::uint32_t mask);
// Neighbours equal under mask collapse into runs of the first one's exact colour.
void SmoothColors(std::uint8_t *units, int length, std::uint32_t mask);

// The buffers BlockPack works in, allocated once by the caller for segments of up to 65535 bytes.
struct TBlockPackWork
{
    TBlockPackWork();
    ~TBlockPackWork();
    TBlockPackWork(const TBlockPackWork &) = delete;
    TBlockPackWork &operator=(const TBlockPackWork &) = delete;

    std::uint8_t *oldCopy;
    std::uint8_t *newCopy;
    std::uint8_t *deltaControl;
    std::uint8_t *deltaData;
    std::uint8_t *fullControl;
    std::uint8_t *fullData;
};

// Size dest must have for a segment of length bytes.
constexpr int BlockPackBound(int length)
{
    return 2 * length + 16;
}

// One typed block (type 0 or 3) of a changed segment, with optional colour reduction; returns its
// length, 0 when nothing changed. With updateOld, old becomes what a viewer holds after decoding
// the block. On return reduce tells whether the block carries reduced colours.
int BlockPack(std::uint8_t *old, const std::uint8_t *now, std::uint8_t *dest, bool updateOld, int length, int percent,
              bool &reduce, std::uint32_t smoothMask, std::uint32_t andMask, TBlockPackWork &work);
// A type-0 block of the whole segment, optionally colour-reduced.
int BlockPackFull(std::uint8_t *old, const std::uint8_t *now, std::uint8_t *dest, bool updateOld, int length,
                  int percent, bool &reduce, std::uint32_t smoothMask, std::uint32_t andMask, TBlockPackWork &work);

} // namespace rmtCompress
