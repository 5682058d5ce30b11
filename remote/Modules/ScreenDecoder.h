#pragma once
// TRmtScreenDecoder: the viewer's copy of one host screen, kept up to date from the host's
// screen-data records. Screen data comes from the network, so every size is checked before the
// picture is made and every block is bounded by the room it is written into.

#include "remote/Modules/ScreenImage.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

class TRmtRecord;

class TRmtScreenDecoder
{
public:
    TRmtScreenDecoder();
    ~TRmtScreenDecoder();

    // Applies one screen-data record; true when it changed the format, the palette or the picture.
    // A block that fails to decode raises ERmtPlain "Error decompressing image" (blocks before it
    // stay applied); a refused format raises ERmtInfo and keeps the old picture.
    bool Decode(TRmtRecord *record);

    // Reads "Width", "Height", "Bits" and "Bytes" and starts a new, white picture.
    void SetFormat(TRmtRecord &format);
    void SetPalette(const QByteArray &data);

    // A run code at byte Offset of the pixel memory.
    void PutBlock(std::int64_t offset, const QByteArray &data);
    // A run code at screen row 0 plus Offset (negative offsets go down the bottom-up rows).
    void PutDiff(std::int64_t offset, const QByteArray &data);
    // A typed block at screen row 0 plus Offset.
    void PutDelta(std::int64_t offset, const QByteArray &data);

    TRmtScreenImage *Image() const { return FImage.get(); }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Bits() const { return FBits; }
    int Bytes() const { return FBytes; }

    // What an expanded "img" or "zip" item may grow to: twice the picture plus 64 bytes, the room a
    // run code of the whole picture can need.
    std::int64_t MaxExpansion() const;

    // The most pixels a format may ask for: the largest desktops in use (8K and two 4K screens
    // side by side) fit; each side is checked against ScreenFormat::MaxSide as well.
    static constexpr std::int64_t MaxPixels = std::int64_t(8192) * 8192;
    // The largest picture a format may ask for in bytes (tests and fuzzing lower it).
    std::int64_t MaxImageBytes = MaxPixels * 4;

private:
    std::optional<std::pair<std::int64_t, std::int64_t>> Placement(std::int64_t offset, bool fromRow0) const;
    void PutRunCode(std::int64_t offset, const QByteArray &data, bool fromRow0);

    int FWidth = 0;
    int FHeight = 0;
    int FBits = 0;
    int FBytes = 0;
    std::unique_ptr<TRmtScreenImage> FImage;
    std::unique_ptr<std::uint8_t[]> FWorkArea;
};
