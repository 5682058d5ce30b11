#pragma once
// The changed-rows picture source: a display driver keeps a copy of the screen and a ring of change
// records in memory it shares with us. TVideoDriver reads the ring into a TGridUpdRegion and codes
// changed row segments as typed blocks against the host's reference picture.

#include "platform/FrameSource.h"
#include "remote/Modules/rmtCompress.h"

#include <QByteArray>
#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

class TGridUpdRegion;

namespace MirrorRing {
constexpr int Records = 20000;
constexpr int RecordSize = 52;
constexpr std::size_t Bytes = 4 + std::size_t(Records) * RecordSize;
// Record types that mark changed screen areas.
constexpr std::uint32_t FirstChangeType = 11;
constexpr std::uint32_t LastChangeType = 18;
// Writes one record (type, left, top, right, bottom) at slot index of a ring.
void PutRecord(std::uint8_t *ring, int index, std::uint32_t type, const QRect &rect);
} // namespace MirrorRing

// The shared memory of a mirror display driver: the change ring (a 32-bit next-record index and
// Records records) and the frame buffer (rows of Stride bytes from the top).
class TMirrorMemory
{
public:
    virtual ~TMirrorMemory() = default;
    virtual bool Exists() = 0;
    virtual bool IsAttached() = 0;
    virtual bool Attach() = 0;
    virtual void Detach() = 0;
    virtual bool Map() = 0;
    virtual void Unmap() = 0;
    virtual const std::uint8_t *Changes() const = 0;
    virtual const std::uint8_t *Frame() const = 0;
    virtual int Bits() const = 0;
    virtual QSize ScreenSize() const = 0;
    // Records written since mapping, where the driver counts them; lets a reader see a ring that
    // went round more than once between two reads. -1 when unknown.
    virtual std::int64_t Written() const { return -1; }
    // Brings ring and frame up to date (drivers that write on their own do nothing).
    virtual void Sync() {}
};

// The mirror memory of a frame source that reports changed rectangles (XDamage on X11): every
// rectangle becomes a type-11 record and the frame buffer is refreshed where it changed.
std::unique_ptr<TMirrorMemory> CreateFrameSourceMirror(std::shared_ptr<platform::FrameSource> source);

class TVideoDriver
{
public:
    explicit TVideoDriver(std::unique_ptr<TMirrorMemory> memory);
    ~TVideoDriver();

    bool ExistMirrorDriver() { return FMemory->Exists(); }
    bool IsAttached() { return FMemory->IsAttached(); }
    bool AttachDriver() { return FMemory->Attach(); }
    bool DetachDriver();
    bool MapMemory();
    void UnmapMemory();
    bool Mapped() const { return FMapped; }
    int Bits() const { return FBits; }
    int Bytes() const { return FBytes; }
    void SetCaptureRect(const QRect &rect) { FCapture = rect; }

    // Colour settings copied from the encoder.
    std::uint32_t Mask16 = 0, Mask32 = 0, LowMask16 = 0, LowMask32 = 0;
    bool LowColourOn = false, Smooth = false;
    int ReducePercent = 0;

    // Adds the changes recorded since the last read to region; false when nothing is mapped. A
    // ring that overflowed between two reads (or a count out of range) marks the whole clip.
    bool UpdateIncrementalSimple(TGridUpdRegion &region);
    // Columns firstColumn..endColumn of a row as a block against the reference (row 0 at row0,
    // rows step bytes apart); offset is the block's place from row 0. text stays empty when
    // nothing changed.
    void CaptureDirect(int row, int firstColumn, QByteArray &text, bool &reduce, std::int64_t &offset,
                       std::uint8_t *row0, std::int64_t step, int endColumn);
    void CaptureRow(int row, std::int64_t step, QByteArray &text, bool &reduce, std::int64_t &offset,
                    std::uint8_t *row0);
    // The reference row itself as an unreduced block; the reference stays as it is.
    void CaptureRowCopy(int row, std::int64_t step, QByteArray &text, std::int64_t &offset, std::uint8_t *row0);

private:
    void Code(int row, int firstColumn, int endColumn, QByteArray &text, bool &reduce, std::int64_t &offset,
              std::uint8_t *row0, std::int64_t step, bool full, bool fromReference);

    std::unique_ptr<TMirrorMemory> FMemory;
    bool FMapped = false;
    int FBits = 0;
    int FBytes = 0;
    std::int64_t FStride = 0;
    int FLastRecord = 0;
    std::int64_t FLastWritten = 0;
    QRect FCapture;
    std::vector<std::uint8_t> FSegment, FBlock, FCopy;
    rmtCompress::TBlockPackWork FWork;
};
