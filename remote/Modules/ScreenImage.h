#pragma once
// The viewer's copy of a host screen: Width x Height pixels of one of five sizes, rows without
// padding, stored bottom-up (the last screen row first in memory), exactly as the screen updates
// address them. Painting gets a QImage over the buffer when the rows happen to be 4-byte aligned,
// and a converted copy otherwise.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>
#include <cstdint>
#include <memory>

namespace ScreenFormat {

// Pixel-size codes: 0 = 4 bits, 1 = 8 bits, 2 = 16 bits (5-6-5), 3 = 24 bits, 4 = 32 bits.
constexpr int MaxBytesCode = 4;
constexpr int MaxSide = 16384;

// Bytes of one row: Width div 2 for 4-bit pixels, else code x Width.
std::int64_t RowSize(int bytesCode, int width);

// The palettes the host sends with 4 and 8-bit pixels, as 1028-byte logical palettes:
// version 0x0300, entry count, 256 entries of red, green, blue, 0.
QByteArray HostPalette16();
QByteArray HostPalette256();
// The colours of a logical palette (at most 256, fewer when the bytes end early).
QList<QRgb> PaletteColours(const QByteArray &logicalPalette);

// The byte a new picture is filled with: palette index 215 for 8 bits, all ones otherwise
// (index 15 twice for 4 bits, the maximum of every channel for the others).
std::uint8_t WhiteByte(int bytesCode);

} // namespace ScreenFormat

class TRmtScreenImage
{
public:
    // A white picture; bytesCode 0 to 4, sides 1 to ScreenFormat::MaxSide (the caller checks).
    // Throws std::bad_alloc when the memory cannot be had.
    TRmtScreenImage(int width, int height, int bytesCode);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int BytesCode() const { return FBytes; }
    std::int64_t RowSize() const { return FRowSize; }
    std::int64_t ImageSize() const { return FRowSize * FHeight; }
    std::uint8_t *Pixels() { return FPixels.get(); }
    const std::uint8_t *Pixels() const { return FPixels.get(); }
    // Offset of screen row 0 (the last row in memory).
    std::int64_t Row0Offset() const { return FRowSize * (FHeight - 1); }

    const QList<QRgb> &Palette() const { return FPalette; }
    void SetPalette(QList<QRgb> colours);

    // The buffer as a QImage in memory order (bottom-up): a view over the pixels when Qt can take
    // the rows as they are, else a converted copy. Painting flips it vertically.
    QImage MemoryImage() const;
    // The picture top row first, as a copy (screenshots, tests).
    QImage Picture() const;

private:
    int FWidth;
    int FHeight;
    int FBytes;
    std::int64_t FRowSize;
    std::unique_ptr<std::uint8_t[]> FPixels;
    QList<QRgb> FPalette;
};
