/*
 * Rebuilds a remote screen from records: a format creates the picture, a palette colours it, and
 * packed blocks are unpacked straight into its pixel memory. Decode is the entry point and picks
 * the writer by the field a record carries. The writers share the bounds check in Placement and
 * differ in where offsets count from and in which unpacker they use. A format has to come before
 * the first block, since blocks are passed over while there is no picture.
 */
#include "remote/Modules/ScreenDecoder.h"

#include "remote/Lib/RmtContainers.h"
#include "remote/Lib/RmtZLib.h"
#include "remote/Modules/BlockLZ.h"
#include "remote/Modules/rmtCompress.h"

#include <new>
#include <optional>

namespace {

[[noreturn]] void decompressFailed()
{
    throw ERmtPlain(QStringLiteral("Error decompressing image"));
}

// Tests the stored kind before a value is fetched, so a field of another kind is passed over.
template<class Container, class Key> bool holds(Container &container, const Key &key, TRmtValueKind kind)
{
    return container.GetValueType(key) == std::uint8_t(kind);
}

const std::uint8_t *bytesOf(const QByteArray &data)
{
    return reinterpret_cast<const std::uint8_t *>(data.constData());
}

} // namespace

TRmtScreenDecoder::TRmtScreenDecoder() = default;
TRmtScreenDecoder::~TRmtScreenDecoder() = default;

std::int64_t TRmtScreenDecoder::MaxExpansion() const
{
    // Twice the pixel memory plus 64, so a picture of 1000 bytes gives 2064. Decode hands it to
    // both unpackers of the "scr" items.
    return FImage ? 2 * FImage->ImageSize() + 64 : 0;
}

// Checks the whole format before changing anything, so a refused one leaves the current picture
// standing.
void TRmtScreenDecoder::SetFormat(TRmtRecord &format)
{
    const std::int32_t width = format.GetInteger(QStringLiteral("Width"));
    const std::int32_t height = format.GetInteger(QStringLiteral("Height"));
    const std::int32_t bits = format.GetInteger(QStringLiteral("Bits"));
    const std::int32_t bytes = format.GetInteger(QStringLiteral("Bytes"));
    const auto sideOk = [](std::int32_t side) {
        return side >= 1 && side <= ScreenFormat::MaxSide;
    };
    // The pixel size code and both sides are checked before RowSize uses them. The width is
    // widened before multiplying, because 50000 x 50000 is 2,500,000,000 and would not fit 32
    // bits.
    if (bytes < 0 || bytes > ScreenFormat::MaxBytesCode || !sideOk(width) || !sideOk(height) ||
        std::int64_t(width) * height > MaxPixels || ScreenFormat::RowSize(bytes, width) * height > MaxImageBytes)
        throw ERmtInfo(QStringLiteral("Screen format refused: %1 x %2 pixels, pixel size code %3.")
                           .arg(width)
                           .arg(height)
                           .arg(bytes));
    // The old picture goes before the new one is made, so that two large pictures are never
    // held at once.
    FImage.reset();
    try {
        // The work area does not depend on the picture size, so it is made once and kept for later
        // formats.
        if (!FWorkArea)
            FWorkArea.reset(new std::uint8_t[rmtCompress::BlockWorkAreaSize]);
        FImage = std::make_unique<TRmtScreenImage>(width, height, bytes);
    } catch (const std::bad_alloc &) {
        // A one-pixel picture stands until the next format, so the screen is never without one.
        FImage = std::make_unique<TRmtScreenImage>(1, 1, bytes);
        // The stored size must match the one-pixel picture. The exception then ends Decode, so the
        // blocks of this record are not written into it.
        FWidth = FHeight = 1;
        FBits = bits;
        FBytes = bytes;
        throw ERmtInfo(QStringLiteral("Not enough memory for a screen of %1 x %2 pixels.").arg(width).arg(height));
    }
    FWidth = width;
    FHeight = height;
    FBits = bits;
    FBytes = bytes;
}

void TRmtScreenDecoder::SetPalette(const QByteArray &data)
{
    // A palette belongs to the current picture, so without one there is nothing to set.
    if (FImage && !data.isEmpty())
        FImage->SetPalette(ScreenFormat::PaletteColours(data));
}

// Where a block at offset starts in the pixel memory, and the room from there to the end; none when
// it starts outside the picture.
std::optional<std::pair<std::int64_t, std::int64_t>> TRmtScreenDecoder::Placement(std::int64_t offset,
                                                                                  bool fromRow0) const
{
    const std::int64_t size = FImage->ImageSize();
    // Room counts from where the block starts, not from row 0 (the last row in memory).
    const std::int64_t start = (fromRow0 ? FImage->Row0Offset() : 0) + offset;
    // Offsets from row 0 may be negative, as the other rows lie before it in memory. With 4 rows
    // of 100 bytes and row 0 at 300, offset 0 gives start 300 and room 100, offset -300 gives
    // start 0 and room 400, and -301 is refused. A start right at the end is accepted with room 0.
    if (start < 0 || start > size)
        return std::nullopt;
    return std::pair{start, size - start};
}

void TRmtScreenDecoder::PutRunCode(std::int64_t offset, const QByteArray &data, bool fromRow0)
{
    if (!FImage || data.isEmpty())
        return;
    const auto place = Placement(offset, fromRow0);
    // RunUnpack gets the whole pixel memory with start and room, whereas BlockUnpack in PutDelta
    // gets a pointer already moved to the start.
    if (!place || !rmtCompress::RunUnpack(bytesOf(data), FImage->Pixels(), place->first, place->second, data.size()))
        decompressFailed();
}

// Offsets count from the start of the pixel memory.
void TRmtScreenDecoder::PutBlock(std::int64_t offset, const QByteArray &data)
{
    PutRunCode(offset, data, false);
}

// Offsets count from row 0.
void TRmtScreenDecoder::PutDiff(std::int64_t offset, const QByteArray &data)
{
    PutRunCode(offset, data, true);
}

void TRmtScreenDecoder::PutDelta(std::int64_t offset, const QByteArray &data)
{
    if (!FImage || data.isEmpty())
        return;
    const auto place = Placement(offset, true);
    // The work area is scratch space for the unpacker, allocated by SetFormat.
    if (!place || !rmtCompress::BlockUnpack(bytesOf(data), FImage->Pixels() + place->first, FWorkArea.get(),
                                            place->second, data.size()))
        decompressFailed();
}

// Applies one record and returns whether it held something for the picture. A block that cannot be
// placed or unpacked throws, and the blocks written before it stay in the picture.
bool TRmtScreenDecoder::Decode(TRmtRecord *record)
{
    if (!record)
        return false;
    bool changed = false;
    if (holds(*record, QStringLiteral("res"), TRmtValueKind::Record)) {
        SetFormat(*record->GetRecord(QStringLiteral("res")));
        changed = true;
    }
    // Comes after the format, since a new format replaces the picture and the palette has to go to
    // the new one.
    if (holds(*record, QStringLiteral("pal"), TRmtValueKind::String)) {
        SetPalette(record->GetString(QStringLiteral("pal")));
        changed = true;
    }
    if (!FImage)
        return changed;

    using Writer = void (TRmtScreenDecoder::*)(std::int64_t, const QByteArray &);
    // The order matters: the first field found as an array is drawn and ends the call, so later
    // kinds and "scr" in the same record are not looked at.
    static const struct
    {
        const char *name;
        Writer write;
    } placed[] = {{"di", &TRmtScreenDecoder::PutDelta},
                  {"pu", &TRmtScreenDecoder::PutDelta},
                  {"diff", &TRmtScreenDecoder::PutDiff},
                  {"put", &TRmtScreenDecoder::PutDiff}};
    for (const auto &kind : placed) {
        const QString name = QString::fromLatin1(kind.name);
        if (!holds(*record, name, TRmtValueKind::Array))
            continue;
        TRmtArray *blocks = record->GetArray(name);
        // Offsets run parallel to the blocks, so entry 2 of "at" places block 2. Without the array
        // the blocks are written at offset 0, the start of row 0.
        TRmtArray *offsets = holds(*record, QStringLiteral("at"), TRmtValueKind::Array)
                                 ? record->GetArray(QStringLiteral("at"))
                                 : nullptr;
        for (qsizetype i = 0; i < blocks->GetCount(); ++i)
            (this->*kind.write)(offsets ? offsets->GetInteger(i) : 0, blocks->GetString(i));
        return changed || blocks->GetCount() > 0;
    }

    if (!holds(*record, QStringLiteral("scr"), TRmtValueKind::Array))
        return changed;
    TRmtArray *items = record->GetArray(QStringLiteral("scr"));
    for (qsizetype i = 0; i < items->GetCount(); ++i) {
        // Entries of another kind are skipped one by one; the rest of the list is still drawn.
        if (!holds(*items, i, TRmtValueKind::Record))
            continue;
        TRmtRecord *item = items->GetRecord(i);
        const std::int64_t at = item->GetInteger(QStringLiteral("at"));
        if (holds(*item, QStringLiteral("img"), TRmtValueKind::String)) {
            const QByteArray image = item->GetString(QStringLiteral("img"));
            // A "cf" field means the image has a second packing around the run code, which is
            // undone first. PutBlock then unpacks the run code in both cases.
            PutBlock(at,
                     item->GetNull(QStringLiteral("cf")) ? image : BlockLZ::BlockLZUnpackString(image, MaxExpansion()));
        } else if (holds(*item, QStringLiteral("zip"), TRmtValueKind::String)) {
            // The same two stages with zlib as the outer one. It is reached just when the item has
            // no "img" string.
            PutBlock(at, ZDecompress_str(item->GetString(QStringLiteral("zip")), 0, MaxExpansion()));
        }
    }
    return changed || items->GetCount() > 0;
}
