/*
 * Keeps a host screen's pixels in one unpadded buffer and turns them into Qt images. The
 * constructor sizes the buffer with RowSize, fills it with white and, for the two indexed pixel
 * sizes, loads the matching host palette. Later changes come through Pixels() and SetPalette;
 * MemoryImage reads both afresh at each call, and Picture flips its result upright. The palette
 * builders and PaletteColours share one byte layout.
 */
#include "remote/Modules/ScreenImage.h"

#include <cstring>

namespace ScreenFormat {
namespace {

// n / d rounded to the nearest integer, ties to even.
int roundHalfEven(int n, int d)
{
    // 510 / 4 gives q = 127 and remainder 2, so twice equals d and the odd q goes up to 128; 255 /
    // 4 leaves 3, doubled to 6 and above 4, giving 64.
    const int q = n / d;
    const int twice = 2 * (n % d);
    return twice > d || (twice == d && (q & 1)) ? q + 1 : q;
}

QByteArray logicalPalette(const QList<QRgb> &colours)
{
    QByteArray bytes(1028, '\0');
    auto *p = reinterpret_cast<std::uint8_t *>(bytes.data());
    p[0] = 0x00;
    p[1] = 0x03;
    // The count is stored low byte first: 256 colours give 0x00, 0x01, which PaletteColours joins
    // back to 256. The array has room for no more than that.
    p[2] = std::uint8_t(colours.size());
    p[3] = std::uint8_t(colours.size() >> 8);
    for (qsizetype i = 0; i < colours.size(); ++i) {
        p[4 + 4 * i] = std::uint8_t(qRed(colours[i]));
        p[5 + 4 * i] = std::uint8_t(qGreen(colours[i]));
        p[6 + 4 * i] = std::uint8_t(qBlue(colours[i]));
    }
    return bytes;
}

QList<QRgb> colours16()
{
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(128, 128, 128),
            qRgb(192, 192, 192), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

QList<QRgb> colours256()
{
    // 6 fixed colours, 5 x 6 x 7 = 210 cube colours and 40 greys make exactly 256. The last cube
    // entry (b 4, r 5, g 6) is white at index 6 + 209 = 215, the value WhiteByte relies on; adding
    // or removing entries before it would move it.
    QList<QRgb> colours = {qRgb(0, 0, 128),   qRgb(0, 128, 0),   qRgb(128, 0, 0),
                           qRgb(0, 128, 128), qRgb(128, 128, 0), qRgb(128, 0, 128)};
    for (int b = 0; b <= 4; ++b)
        for (int r = 0; r <= 5; ++r)
            for (int g = 0; g <= 6; ++g)
                colours.append(qRgb(roundHalfEven(r * 255, 5), roundHalfEven(g * 255, 6), roundHalfEven(b * 255, 4)));
    for (int i = 1; i <= 40; ++i) {
        // Runs from 6 (255 / 41) to 249 (10200 / 41), leaving out black and white, which the cube
        // already holds.
        const int grey = roundHalfEven(i * 255, 41);
        colours.append(qRgb(grey, grey, grey));
    }
    return colours;
}

} // namespace

std::int64_t RowSize(int bytesCode, int width)
{
    return bytesCode == 0 ? width / 2 : std::int64_t(bytesCode) * width;
}

QByteArray HostPalette16()
{
    return logicalPalette(colours16());
}

QByteArray HostPalette256()
{
    return logicalPalette(colours256());
}

QList<QRgb> PaletteColours(const QByteArray &logicalPalette)
{
    QList<QRgb> colours;
    if (logicalPalette.size() < 4)
        return colours;
    const auto *p = reinterpret_cast<const std::uint8_t *>(logicalPalette.constData());
    // The smallest limit wins: 12 bytes that claim 16 colours yield (12 - 4) / 4 = 2.
    const qsizetype count = std::min<qsizetype>({p[2] | p[3] << 8, 256, (logicalPalette.size() - 4) / 4});
    for (qsizetype i = 0; i < count; ++i)
        colours.append(qRgb(p[4 + 4 * i], p[5 + 4 * i], p[6 + 4 * i]));
    return colours;
}

std::uint8_t WhiteByte(int bytesCode)
{
    return bytesCode == 1 ? 215 : 0xFF;
}

} // namespace ScreenFormat

// Members are initialised in declaration order, so FRowSize must stay declared before FPixels,
// whose size is computed from it.
TRmtScreenImage::TRmtScreenImage(int width, int height, int bytesCode)
    : FWidth(width)
    , FHeight(height)
    , FBytes(bytesCode)
    , FRowSize(ScreenFormat::RowSize(bytesCode, width))
    , FPixels(new std::uint8_t[std::size_t(FRowSize * height)])
{
    std::memset(FPixels.get(), ScreenFormat::WhiteByte(bytesCode), std::size_t(ImageSize()));
    if (bytesCode <= 1)
        FPalette = ScreenFormat::PaletteColours(bytesCode == 0 ? ScreenFormat::HostPalette16()
                                                               : ScreenFormat::HostPalette256());
}

void TRmtScreenImage::SetPalette(QList<QRgb> colours)
{
    FPalette = std::move(colours);
}

QImage TRmtScreenImage::MemoryImage() const
{
    static constexpr QImage::Format formats[] = {QImage::Format_Indexed8, QImage::Format_Indexed8, QImage::Format_RGB16,
                                                 QImage::Format_BGR888, QImage::Format_RGB32};
    const QImage::Format format = formats[FBytes];
    QImage image;
    // A view needs rows that are a multiple of 4 bytes: 101 pixels of 24 bits make 303, so they
    // are copied. The view does not own the pixels and must not outlive this object.
    if (FBytes != 0 && FRowSize % 4 == 0) {
        // Writable on purpose: a view over read-only bits would be copied by setColorTable.
        image = QImage(FPixels.get(), FWidth, FHeight, qsizetype(FRowSize), format);
    } else {
        image = QImage(FWidth, FHeight, format);
        image.fill(0);
        for (int y = 0; y < FHeight; ++y) {
            // QImage pads its own rows to 4 bytes, so source and target rows lie at different
            // distances and are copied one at a time.
            const std::uint8_t *row = FPixels.get() + FRowSize * y;
            uchar *line = image.scanLine(y);
            if (FBytes != 0) {
                std::memcpy(line, row, std::size_t(FRowSize));
                continue;
            }
            // Two pixels a byte, the left one in the high half.
            const qsizetype pixels = std::min<qsizetype>(FWidth, FRowSize * 2);
            // Byte 0x3A gives index 3, then 10. With an odd width of 5 a row has 2 bytes, so the
            // fifth column keeps the 0 from fill.
            for (qsizetype x = 0; x < pixels; ++x)
                line[x] = (x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4;
        }
    }
    if (format == QImage::Format_Indexed8) {
        QList<QRgb> table = FPalette;
        // A short palette is padded with black so that each possible byte value has a colour.
        table.resize(256, qRgb(0, 0, 0));
        image.setColorTable(table);
    }
    return image;
}

QImage TRmtScreenImage::Picture() const
{
    return MemoryImage().mirrored(false, true).convertToFormat(QImage::Format_RGB32);
}
