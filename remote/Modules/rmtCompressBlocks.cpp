// Typed blocks of row segments: the decoder of all four types, and the encoder with the host's
// colour reduction, which keeps its reference copy equal to what a viewer decodes.

#include "remote/Modules/rmtCompress.h"

#include <algorithm>
#include <cstring>

namespace rmtCompress {
namespace {

std::uint32_t u16At(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}

// Each output of the split coders needs twice the segment length. The longest segment, 65535
// bytes, needs 131070, and this gives 131088.
constexpr int WorkBufferSize = 2 * 65536 + 16;

// A split code seen through pointers into the work buffers; it owns nothing. Coding again into the
// same buffer pair overwrites what an earlier Coded points at, so it must be written out before
// that.
struct Coded
{
    const std::uint8_t *control;
    const std::uint8_t *data;
    int controlLength = 0;
    int dataLength = 0;
    int size() const { return controlLength + dataLength; }
    // Every operation writes at least one control byte, so no control means no operations and no
    // data either. For a delta code that means both segments are equal.
    bool empty() const { return controlLength == 0; }
};

// SplitPack returns the data length and sets the control length by reference. The buffers are
// passed to it data first, the reverse of the order here, and since both have the same type a swap
// would still compile.
Coded fullCode(const std::uint8_t *source, int length, std::uint8_t *control, std::uint8_t *data)
{
    Coded coded{control, data};
    coded.dataLength = SplitPack(source, data, control, coded.controlLength, length);
    return coded;
}

// SplitPackDelta takes the control buffer as its last argument, unlike SplitPack.
Coded deltaCode(const std::uint8_t *old, const std::uint8_t *now, int length, std::uint8_t *control, std::uint8_t *data)
{
    Coded coded{control, data};
    coded.dataLength = SplitPackDelta(old, now, data, coded.controlLength, length, control);
    return coded;
}

// Five header bytes (type, then both lengths as 16-bit little-endian), then control, then data;
// BlockUnpack relies on this order. Two units of FFFFFFFF as type 0 give 00 02 00 01 00, control
// FA 02 and data FF, 8 bytes in all. Segments must stay within 65535 bytes for the lengths to fit
// their fields.
int writeBlock(std::uint8_t *dest, std::uint8_t type, const Coded &coded)
{
    dest[0] = type;
    dest[1] = std::uint8_t(coded.controlLength);
    dest[2] = std::uint8_t(coded.controlLength >> 8);
    dest[3] = std::uint8_t(coded.dataLength);
    dest[4] = std::uint8_t(coded.dataLength >> 8);
    std::memcpy(dest + 5, coded.control, std::size_t(coded.controlLength));
    std::memcpy(dest + 5 + coded.controlLength, coded.data, std::size_t(coded.dataLength));
    return 5 + coded.size();
}

// Masking comes first, so smoothing compares and copies colours that are already masked. A zero
// mask turns its step off.
void reduceColours(std::uint8_t *units, int length, std::uint32_t smoothMask, std::uint32_t andMask)
{
    if (andMask)
        MaskColors(units, length, andMask);
    if (smoothMask)
        SmoothColors(units, length, smoothMask);
}

// The smaller of the full and the delta code of reduced colours (the full one on a tie), with old
// brought to what the viewer then holds: the reduced segment, or old with the reduced delta applied.
int writeReduced(std::uint8_t *old, std::uint8_t *dest, bool updateOld, int length, const Coded &delta,
                 TBlockPackWork &work)
{
    const Coded full = fullCode(work.newCopy, length, work.fullControl, work.fullData);
    if (full.size() <= delta.size()) {
        if (updateOld)
            std::memcpy(old, work.newCopy, std::size_t(length));
        return writeBlock(dest, 0, full);
    }
    // The delta is applied to old rather than copying newCopy over it: skipped units keep their
    // exact earlier colours at the viewer, and those may differ from the reduced ones.
    if (updateOld)
        SplitUnpackDelta(delta.data, delta.dataLength, delta.control, delta.controlLength, old, length);
    return writeBlock(dest, 3, delta);
}

int writeRaw(std::uint8_t *old, const std::uint8_t *now, std::uint8_t *dest, bool updateOld, int length,
             const Coded &delta, TBlockPackWork &work)
{
    const Coded full = fullCode(now, length, work.fullControl, work.fullData);
    const int written = full.size() <= delta.size() ? writeBlock(dest, 0, full) : writeBlock(dest, 3, delta);
    // Either code reproduces now exactly, so a plain copy is right whichever was written.
    if (updateOld)
        std::memcpy(old, now, std::size_t(length));
    return written;
}

// (100 - percent) * raw / 100 > reduced, without rounding.
bool reductionPays(int percent, int rawSize, int reducedSize)
{
    // With percent 20 and a raw size of 1000, a reduced size of 799 pays (80000 > 79900) and 800
    // does not. The 64-bit products cannot overflow, and at 100 percent or more nothing pays.
    return std::int64_t(100 - percent) * rawSize > std::int64_t(100) * reducedSize;
}

} // namespace

TBlockPackWork::TBlockPackWork()
    : oldCopy(new std::uint8_t[WorkBufferSize])
    , newCopy(new std::uint8_t[WorkBufferSize])
    , deltaControl(new std::uint8_t[WorkBufferSize])
    , deltaData(new std::uint8_t[WorkBufferSize])
    , fullControl(new std::uint8_t[WorkBufferSize])
    , fullData(new std::uint8_t[WorkBufferSize])
{}

TBlockPackWork::~TBlockPackWork()
{
    for (std::uint8_t *buffer : {oldCopy, newCopy, deltaControl, deltaData, fullControl, fullData})
        delete[] buffer;
}

bool BlockUnpack(const std::uint8_t *block, std::uint8_t *image, std::uint8_t *workArea, std::int64_t room,
                 std::int64_t blockLength, std::int64_t offset)
{
    // Seven bytes are the longer header, that of type 2, so the length fields of any type can be
    // read after this check.
    if (blockLength < 7)
        return false;
    const std::uint8_t type = block[0];
    if (type == 2) {
        const std::int64_t maskLength = u16At(block + 1);
        const std::int64_t controlLength = u16At(block + 3);
        const std::int64_t dataLength = u16At(block + 5);
        // The lengths must add up to the block exactly, which keeps all three parts inside it.
        if (blockLength != maskLength + controlLength + dataLength + 7)
            return false;
        const std::uint8_t *mask = block + 7;
        const std::uint8_t *control = mask + maskLength;
        const std::uint8_t *data = control + controlLength;
        // The first part is bounded by the work area as well as by the picture.
        const std::int64_t produced = SplitUnpack(data, dataLength, control, controlLength, workArea,
                                                  std::min<std::int64_t>(room, BlockWorkAreaSize));
        // The bytes unpacked into the work area become the data stream of the mask code, with
        // their count as its limit. If the first stage fails, the image has not been touched.
        return produced >= 0 && MaskUnpack(workArea, produced, mask, maskLength, image, room, offset) >= 0;
    }
    const std::int64_t controlLength = u16At(block + 1);
    const std::int64_t dataLength = u16At(block + 3);
    if (blockLength != controlLength + dataLength + 5)
        return false;
    const std::uint8_t *control = block + 5;
    const std::uint8_t *data = control + controlLength;
    switch (type) {
    case 0:
        return SplitUnpack(data, dataLength, control, controlLength, image, room, offset) >= 0;
    case 1:
        return MaskUnpack(data, dataLength, control, controlLength, image, room, offset) >= 0;
    case 3:
        return SplitUnpackDelta(data, dataLength, control, controlLength, image, room, offset) >= 0;
    default:
        return false;
    }
}

void MaskColors(std::uint8_t *units, int length, std::uint32_t mask)
{
    // The mask applies to the bytes as they lie in memory, so it is taken little-endian too.
    std::uint8_t maskBytes[4];
    for (int i = 0; i < 4; ++i)
        maskBytes[i] = std::uint8_t(mask >> (8 * i));
    // Trailing bytes that do not fill a unit keep their value. With mask 00F8F8F8 the unit
    // FF123456 becomes 00103050.
    const int whole = length / 4 * 4;
    for (int i = 0; i < whole; ++i)
        units[i] &= maskBytes[i & 3];
}

void SmoothColors(std::uint8_t *units, int length, std::uint32_t mask)
{
    const int n = length / 4;
    if (n < 2)
        return;
    const auto unitAt = [units](int i) {
        const std::uint8_t *p = units + 4 * i;
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    };
    std::uint32_t reference = unitAt(0) & mask;
    for (int i = 1; i < n; ++i) {
        const std::uint32_t masked = unitAt(i) & mask;
        // The predecessor already holds the colour of the run's first unit, so copying it passes
        // that colour along. The reference stays fixed during a run, so slow gradients cannot
        // drift: with mask F0 the units 12, 15, 18, 21 become 12, 12, 12, 21.
        if (masked == reference)
            std::memcpy(units + 4 * i, units + 4 * (i - 1), 4);
        else
            reference = masked;
    }
}

int BlockPack(std::uint8_t *old, const std::uint8_t *now, std::uint8_t *dest, bool updateOld, int length, int percent,
              bool &reduce, std::uint32_t smoothMask, std::uint32_t andMask, TBlockPackWork &work)
{
    if (!reduce || (smoothMask == 0 && andMask == 0)) {
        reduce = false;
        const Coded delta = deltaCode(old, now, length, work.deltaControl, work.deltaData);
        return delta.empty() ? 0 : writeRaw(old, now, dest, updateOld, length, delta, work);
    }
    std::memcpy(work.oldCopy, old, std::size_t(length));
    std::memcpy(work.newCopy, now, std::size_t(length));
    // Both sides are reduced alike, so differences that vanish under the reduction do not count as
    // changes.
    reduceColours(work.oldCopy, length, smoothMask, andMask);
    reduceColours(work.newCopy, length, smoothMask, andMask);
    if (percent <= 0) {
        const Coded delta = deltaCode(work.oldCopy, work.newCopy, length, work.deltaControl, work.deltaData);
        return delta.empty() ? 0 : writeReduced(old, dest, updateOld, length, delta, work);
    }
    // Just the size is kept, because the reduced delta below goes into the same buffers.
    const int rawSize = deltaCode(old, now, length, work.deltaControl, work.deltaData).size();
    if (rawSize == 0) {
        reduce = false;
        return 0;
    }
    const Coded reduced = deltaCode(work.oldCopy, work.newCopy, length, work.deltaControl, work.deltaData);
    // The change disappears in the reduction, so nothing is sent. Old stays as it is, matching the
    // viewer, and reduce stays true.
    if (reduced.empty())
        return 0;
    if (reductionPays(percent, rawSize, reduced.size()))
        return writeReduced(old, dest, updateOld, length, reduced, work);
    reduce = false;
    // The raw delta has to be coded again, since the reduced one has overwritten it.
    const Coded raw = deltaCode(old, now, length, work.deltaControl, work.deltaData);
    return writeRaw(old, now, dest, updateOld, length, raw, work);
}

int BlockPackFull(std::uint8_t *old, const std::uint8_t *now, std::uint8_t *dest, bool updateOld, int length,
                  int percent, bool &reduce, std::uint32_t smoothMask, std::uint32_t andMask, TBlockPackWork &work)
{
    const std::uint8_t *coded = now;
    int written = 0;
    if (reduce && (smoothMask != 0 || andMask != 0)) {
        std::memcpy(work.newCopy, now, std::size_t(length));
        reduceColours(work.newCopy, length, smoothMask, andMask);
        // The reduced code goes into the delta buffers so that coding the raw segment for
        // comparison, in the full buffers, leaves it intact.
        const Coded reduced = fullCode(work.newCopy, length, work.deltaControl, work.deltaData);
        const bool useReduced =
            percent <= 0 ||
            reductionPays(percent, fullCode(now, length, work.fullControl, work.fullData).size(), reduced.size());
        if (useReduced) {
            coded = work.newCopy;
            written = writeBlock(dest, 0, reduced);
        }
    }
    // The pointer still being now means that no reduced block was written. Unlike BlockPack, this
    // writes a block even when old equals now, as old is not read.
    if (coded == now) {
        reduce = false;
        written = writeBlock(dest, 0, fullCode(now, length, work.fullControl, work.fullData));
    }
    if (updateOld)
        std::memcpy(old, coded, std::size_t(length));
    return written;
}

} // namespace rmtCompress
