/*
 * Finds which parts of the screen changed and packs rows of pixels against a reference picture the
 * caller holds. Changes travel through a ring: a 32-bit position of the next record, then
 * fixed-size records. FrameSourceMirror fills such a ring and a copy of the screen from a platform
 * frame source, and TVideoDriver reads both. The memory is attached and then mapped before use;
 * UpdateIncrementalSimple brings ring and frame up to date, and the capture methods then read that
 * frame through Code.
 */
#include "remote/Modules/dfmVideoDriver.h"

#include "remote/Modules/rmtGridUpdRegion.h"

#include <algorithm>
#include <cstring>

namespace MirrorRing {

// Right and bottom are stored exclusive, which is why they are computed from the width and height:
// QRect::right() would be one less. A rectangle at (10, 20) of 30 by 40 is stored as 10, 20, 40,
// 60. The caller keeps index below Records.
void PutRecord(std::uint8_t *ring, int index, std::uint32_t type, const QRect &rect)
{
    std::uint8_t *record = ring + 4 + std::size_t(index) * RecordSize;
    const std::int32_t values[] = {std::int32_t(type), rect.left(), rect.top(), rect.left() + rect.width(),
                                   rect.top() + rect.height()};
    std::memset(record, 0, RecordSize);
    std::memcpy(record, values, sizeof values);
}

} // namespace MirrorRing

namespace {

// Copied bytewise, so the address need not be aligned.
std::uint32_t ReadU32(const std::uint8_t *at)
{
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// Presents a frame source as mirror memory. Attaching only sets a flag; the buffers are filled by
// Map and brought up to date by Sync, not by the source itself.
class FrameSourceMirror : public TMirrorMemory
{
public:
    explicit FrameSourceMirror(std::shared_ptr<platform::FrameSource> source)
        : FSource(std::move(source))
    {}

    bool Exists() override { return FSource && FSource->tracksChanges(); }
    bool IsAttached() override { return FAttached; }
    bool Attach() override { return FAttached = Exists(); }
    void Detach() override { FAttached = false; }

    bool Map() override
    {
        if (!FAttached)
            return false;
        FSize = FSource->desktop().size();
        FRing.assign(MirrorRing::Bytes, 0);
        FFrame.assign(std::size_t(4) * FSize.width() * FSize.height(), 0);
        FWritten = 0;
        // Old changes are dropped before the full picture is taken. In the other order, a change
        // falling between the two calls would be neither in the picture nor reported.
        FSource->takeChanges();
        return FSource->capture(QRect(QPoint(0, 0), FSize), FFrame.data(), 4 * FSize.width());
    }
    void Unmap() override
    {
        FRing.clear();
        FFrame.clear();
    }
    const std::uint8_t *Changes() const override { return FRing.data(); }
    const std::uint8_t *Frame() const override { return FFrame.data(); }
    int Bits() const override { return 32; }
    QSize ScreenSize() const override { return FSize; }
    std::int64_t Written() const override { return FWritten; }

    void Sync() override
    {
        // An empty ring means nothing is mapped.
        if (FRing.empty())
            return;
        const QRect screen(QPoint(0, 0), FSize);
        QRect touched;
        std::uint32_t next = ReadU32(FRing.data());
        for (const QRect &rect : FSource->takeChanges()) {
            const QRect inside = rect & screen;
            if (inside.isEmpty())
                continue;
            MirrorRing::PutRecord(FRing.data(), int(next), 11, inside);
            // The position wraps to 0 after the last record, so a full lap leaves it where it was.
            // FWritten keeps growing and lets the reader notice that lap.
            next = (next + 1) % MirrorRing::Records;
            ++FWritten;
            touched |= inside;
        }
        std::memcpy(FRing.data(), &next, 4);
        // Only the changed rows are read again.
        if (!touched.isEmpty()) {
            // The rows span from the topmost to the lowest change, including unchanged ones
            // between. On a screen 1920 wide, a change starting at row 100 is read into the frame
            // from byte 4 * 1920 * 100 = 768000.
            const QRect rows(0, touched.top(), FSize.width(), touched.height());
            FSource->capture(rows, FFrame.data() + std::size_t(4) * FSize.width() * rows.top(), 4 * FSize.width());
        }
    }

private:
    std::shared_ptr<platform::FrameSource> FSource;
    bool FAttached = false;
    QSize FSize;
    std::vector<std::uint8_t> FRing, FFrame;
    std::int64_t FWritten = 0;
};

} // namespace

std::unique_ptr<TMirrorMemory> CreateFrameSourceMirror(std::shared_ptr<platform::FrameSource> source)
{
    return std::make_unique<FrameSourceMirror>(std::move(source));
}

// The work buffers are allocated once for the longest segment and reused by each capture, so
// captures on one driver must not overlap.
TVideoDriver::TVideoDriver(std::unique_ptr<TMirrorMemory> memory)
    : FMemory(std::move(memory))
    , FSegment(65536)
    , FBlock(rmtCompress::BlockPackBound(65535))
    , FCopy(65536)
{}

TVideoDriver::~TVideoDriver()
{
    UnmapMemory();
    DetachDriver();
}

bool TVideoDriver::DetachDriver()
{
    FMemory->Detach();
    // Zero bytes per pixel makes Code answer with empty text until memory is mapped again.
    FBytes = 0;
    FStride = 0;
    return true;
}

bool TVideoDriver::MapMemory()
{
    FMapped = FMemory->Map() && FMemory->Changes() && FMemory->Frame();
    // Read after Map(), because FrameSourceMirror learns its screen size there.
    FBits = FMemory->Bits();
    FBytes = FBits / 8;
    FStride = std::int64_t(FBytes) * FMemory->ScreenSize().width();
    FLastRecord = 0;
    // A negative Written() means the memory keeps no total; the lap check is then left out.
    FLastWritten = std::max<std::int64_t>(FMemory->Written(), 0);
    return FMapped;
}

void TVideoDriver::UnmapMemory()
{
    if (FMapped)
        FMemory->Unmap();
    FMapped = false;
}

bool TVideoDriver::UpdateIncrementalSimple(TGridUpdRegion &region)
{
    if (!FMapped)
        return false;
    // Must come first: it moves the ring position read below and refreshes the pixels that later
    // captures take.
    FMemory->Sync();
    const std::uint8_t *ring = FMemory->Changes();
    const std::uint32_t count = ReadU32(ring);
    const std::int64_t written = FMemory->Written();
    // Once Records or more changes have arrived since the last call, unread records have been
    // overwritten. The position alone cannot show this, as exactly one lap looks like no change.
    const bool overflowed =
        count >= std::uint32_t(MirrorRing::Records) || (written >= 0 && written - FLastWritten >= MirrorRing::Records);
    if (written >= 0)
        FLastWritten = written;
    if (overflowed) {
        // Changes were lost: everything is sent again.
        region.ResetLast();
        region.AddRect(region.Clip());
        // Reading resumes at the current position, as the whole clip already covers the skipped
        // records.
        FLastRecord = count >= std::uint32_t(MirrorRing::Records) ? 0 : int(count);
        return true;
    }
    auto read = [&](int from, int to) {
        for (int index = from; index < to; ++index) {
            const std::uint8_t *record = ring + 4 + std::size_t(index) * MirrorRing::RecordSize;
            const std::uint32_t type = ReadU32(record);
            if (type < MirrorRing::FirstChangeType || type > MirrorRing::LastChangeType)
                continue;
            const std::int32_t left = std::int32_t(ReadU32(record + 4)), top = std::int32_t(ReadU32(record + 8));
            const std::int32_t right = std::int32_t(ReadU32(record + 12)), bottom = std::int32_t(ReadU32(record + 16));
            if (right > left && bottom > top)
                region.AddRect(QRect(left, top, right - left, bottom - top));
        }
    };
    if (int(count) != FLastRecord) {
        if (int(count) > FLastRecord) {
            read(FLastRecord, int(count));
        } else {
            // The writer has wrapped: the end of the ring is older and is read first. From Records
            // - 2 to position 3, that is two records, then three.
            read(FLastRecord, MirrorRing::Records);
            read(0, int(count));
        }
        FLastRecord = int(count);
    }
    return true;
}

// Packs one segment of a row; row and columns count from the corner of FCapture. Empty text means
// nothing was packed, either because the arguments or the mapping did not allow it or because the
// packer gave no bytes. On an early return offset and reduce keep the caller's values.
void TVideoDriver::Code(int row, int firstColumn, int endColumn, QByteArray &text, bool &reduce, std::int64_t &offset,
                        std::uint8_t *row0, std::int64_t step, bool full, bool fromReference)
{
    text.clear();
    if (!FMapped || FBytes == 0)
        return;
    // Segments stay within the captured row and within what one block can carry.
    endColumn = std::min({endColumn, FCapture.width(), firstColumn + 65532 / FBytes});
    // At 4 bytes per pixel the limit above is 16383 pixels, or 65532 bytes, which fits the work
    // buffers.
    if (firstColumn < 0 || firstColumn >= endColumn || row < 0 || row >= FCapture.height())
        return;
    // The segment's distance in bytes from row0: with a step of 7680, row 2 and column 10 at 4
    // bytes give 15360 + 40 = 15400.
    offset = step * row + std::int64_t(firstColumn) * FBytes;
    const int length = (endColumn - firstColumn) * FBytes;
    std::uint8_t *reference = row0 + offset;
    // The packer gets two private copies of the reference, so row0 is not touched and the screen
    // is not read.
    if (fromReference) {
        std::memcpy(FCopy.data(), reference, std::size_t(length));
        reference = FCopy.data();
        std::memcpy(FSegment.data(), FCopy.data(), std::size_t(length));
    } else {
        // Moves from capture to screen coordinates. For a capture at (100, 50) with a stride of
        // 7680, row 2 and column 10 lie at 52 * 7680 + 110 * 4 = 399800. FCapture must lie within
        // the mapped screen.
        const std::uint8_t *source =
            FMemory->Frame() + (FCapture.top() + row) * FStride + std::int64_t(FCapture.left() + firstColumn) * FBytes;
        std::memcpy(FSegment.data(), source, std::size_t(length));
        const std::uint32_t mask = FBytes == 2 ? Mask16 : FBytes == 4 ? Mask32 : 0;
        if (mask)
            rmtCompress::MaskColors(FSegment.data(), length, mask);
    }
    reduce = reduce && LowColourOn && !fromReference;
    const std::uint32_t lowMask = FBytes == 2 ? LowMask16 : FBytes == 4 ? LowMask32 : 0;
    // Smooth decides which of the two arguments carries the low-colour mask; the other is 0. Pixel
    // sizes other than 2 and 4 bytes get 0 for both.
    const std::uint32_t smoothMask = Smooth ? lowMask : 0;
    const std::uint32_t andMask = Smooth ? 0 : lowMask;
    const int n = full ? rmtCompress::BlockPackFull(reference, FSegment.data(), FBlock.data(), true, length,
                                                    ReducePercent, reduce, smoothMask, andMask, FWork)
                       : rmtCompress::BlockPack(reference, FSegment.data(), FBlock.data(), true, length, ReducePercent,
                                                reduce, smoothMask, andMask, FWork);
    // The bytes are copied out, as the next call overwrites FBlock.
    if (n > 0)
        text = QByteArray(reinterpret_cast<const char *>(FBlock.data()), n);
}

// Packs part of a row with BlockPack; the segment may end before endColumn, at the capture's edge
// or the block limit.
void TVideoDriver::CaptureDirect(int row, int firstColumn, QByteArray &text, bool &reduce, std::int64_t &offset,
                                 std::uint8_t *row0, std::int64_t step, int endColumn)
{
    Code(row, firstColumn, endColumn, text, reduce, offset, row0, step, false, false);
}

// Starts at column 0 and uses BlockPackFull instead of BlockPack.
void TVideoDriver::CaptureRow(int row, std::int64_t step, QByteArray &text, bool &reduce, std::int64_t &offset,
                              std::uint8_t *row0)
{
    Code(row, 0, FCapture.width(), text, reduce, offset, row0, step, true, false);
}

// Packs a row from the caller's reference picture instead of the screen, without colour reduction.
// The memory must still be mapped, since Code checks that first.
void TVideoDriver::CaptureRowCopy(int row, std::int64_t step, QByteArray &text, std::int64_t &offset,
                                  std::uint8_t *row0)
{
    bool reduce = false;
    Code(row, 0, FCapture.width(), text, reduce, offset, row0, step, true, true);
}
