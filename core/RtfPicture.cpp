/*
 * Turns the bytes collected from a picture group into a QImage, and a QImage back into bitmap
 * bytes or a small picture text. Decode picks a decoder by the declared kind; each one passes the
 * size through CheckSize, which takes the pixels from the caller's budget, before it builds the
 * image. Refused comes back with a reason in error, Skipped without one. The writing half, Dib and
 * PictureText, shares the row arithmetic of the reading half.
 */
#include "core/RtfPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

namespace {

constexpr int InfoHeaderSize = 40;
constexpr int FileHeaderSize = 14;

// Does no bounds check: the caller must know that four bytes lie at the offset. DecodeDib first
// makes sure of 40 bytes, and its furthest read, at 32, ends at 36.
quint32 U32(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

qint32 I32(const QByteArray &b, int at)
{
    return qFromLittleEndian<qint32>(b.constData() + at);
}

quint16 U16(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

void PutU32(QByteArray &b, quint32 v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}

void PutU16(QByteArray &b, quint16 v)
{
    char raw[2];
    qToLittleEndian(v, raw);
    b.append(raw, 2);
}

// Rounds a row up to whole units of align bytes. Five pixels of 24 bits are 120 bits: align 4
// gives (120 + 31) / 32 * 4 = 16 bytes, align 1 the bare 15.
qint64 RowBytes(qint64 width, int bits, int align)
{
    return (width * bits + align * 8 - 1) / (align * 8) * align;
}

// Width and height within the side limit and the text's pixel budget.
bool CheckSize(qint64 w, qint64 h, const Rtf::Limits &limits, qint64 &pixelsLeft, QString &error)
{
    if (w < 1 || h < 1 || w > limits.MaxPictureSide || h > limits.MaxPictureSide) {
        error = QStringLiteral("a picture of %1 x %2 pixels is outside 1..%3").arg(w).arg(h).arg(limits.MaxPictureSide);
        return false;
    }
    if (w * h > pixelsLeft) {
        error = QStringLiteral("the pictures exceed %1 pixels together").arg(limits.MaxPicturePixels);
        return false;
    }
    pixelsLeft -= w * h;
    return true;
}

RtfPicture::Result Refuse(QString &error, const QString &why)
{
    error = why;
    return RtfPicture::Result::Refused;
}

// A device-independent bitmap: every header field the bits depend on is checked against the
// data before Qt's bitmap reader sees it behind a file header of our own.
RtfPicture::Result DecodeDib(const QByteArray &dib, const Rtf::Limits &limits, qint64 &pixelsLeft, QImage &image,
                             QString &error)
{
    if (dib.size() < InfoHeaderSize)
        return Refuse(error, QStringLiteral("a bitmap is shorter than its header"));
    const quint32 headerSize = U32(dib, 0);
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        return Refuse(error, QStringLiteral("a bitmap header has the size %1").arg(headerSize));
    const qint64 width = I32(dib, 4);
    const qint64 height = I32(dib, 8);
    const int planes = U16(dib, 12);
    const int bits = U16(dib, 14);
    const quint32 compression = U32(dib, 16);
    const quint32 colorsUsed = U32(dib, 32);
    if (planes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return Refuse(error, QStringLiteral("a bitmap has %1 planes of %2 bits").arg(planes).arg(bits));
    const bool bitfields = compression == 3 && (bits == 16 || bits == 32);
    if (compression != 0 && !bitfields)
        return Refuse(error, QStringLiteral("a bitmap has the compression %1").arg(compression));
    // A negative height marks rows stored top down, so its magnitude is what counts. Held in 64
    // bits, even the smallest 32-bit value can be negated.
    if (!CheckSize(width, qAbs(height), limits, pixelsLeft, error))
        return RtfPicture::Result::Refused;
    const qint64 maxColors = bits <= 8 ? (qint64(1) << bits) : 256;
    if (colorsUsed > maxColors)
        return Refuse(error, QStringLiteral("a bitmap of %1 bits names %2 colours").arg(bits).arg(colorsUsed));
    // Zero means a full table up to 8 bits and no table above that. A 10 x 10 bitmap of 8 bits
    // then has 256 entries: its bits start at 40 + 1024 = 1064, its rows take 12 bytes, and it
    // needs 1184 bytes in all.
    const qint64 colors = colorsUsed ? colorsUsed : (bits <= 8 ? maxColors : 0);
    // With the 40-byte header the three colour masks follow as 12 bytes of their own; the longer
    // headers contain them.
    const qint64 masks = bitfields && headerSize == 40 ? 12 : 0;
    const qint64 bitsAt = headerSize + masks + colors * 4;
    const qint64 needed = bitsAt + RowBytes(width, bits, 4) * qAbs(height);
    if (needed > dib.size())
        return Refuse(error,
                      QStringLiteral("a bitmap holds %1 bytes of the %2 its header needs").arg(dib.size()).arg(needed));

    QByteArray file;
    file.reserve(FileHeaderSize + dib.size());
    file.append("BM", 2);
    PutU32(file, quint32(FileHeaderSize + dib.size()));
    PutU32(file, 0);
    // The offset to the bits counts from the start of the file, so it includes the 14 bytes of the
    // file header: 2 for the mark and three fields of 4.
    PutU32(file, quint32(FileHeaderSize + bitsAt));
    file.append(dib);
    image = QImage::fromData(file, "BMP");
    if (image.isNull())
        return Refuse(error, QStringLiteral("a bitmap cannot be read"));
    return RtfPicture::Result::Picture;
}

// Device-dependent bits without a palette: only the depths whose colours need none are shown.
RtfPicture::Result DecodeWbitmap(const RtfPicture::Data &data, const Rtf::Limits &limits, qint64 &pixelsLeft,
                                 QImage &image, QString &error)
{
    const int bits = data.BitsPixel;
    // Tested before the size, so a depth that is skipped takes nothing from the pixel budget.
    if (data.Planes != 1 || (bits != 1 && bits != 24 && bits != 32))
        return RtfPicture::Result::Skipped;
    const qint64 width = data.PicW;
    const qint64 height = data.PicH;
    if (!CheckSize(width, height, limits, pixelsLeft, error))
        return RtfPicture::Result::Refused;
    // A declared row length may include padding but must cover the pixels, or the loop below would
    // read past a row's end. Without one, rows are padded to two bytes.
    const qint64 rowBytes = data.WidthBytes > 0 ? data.WidthBytes : RowBytes(width, bits, 2);
    if (rowBytes < RowBytes(width, bits, 1) || rowBytes * height > data.Bytes.size())
        return Refuse(error, QStringLiteral("a device bitmap holds %1 bytes for %2 rows of %3")
                                 .arg(data.Bytes.size())
                                 .arg(height)
                                 .arg(rowBytes));
    image = QImage(int(width), int(height), QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const uchar *>(data.Bytes.constData() + y * rowBytes);
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (bits == 1) {
                // The leftmost pixel is the highest bit: pixel 9 is bit 6 of byte 1. A set bit is
                // white.
                out[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            } else {
                const uchar *px = row + x * (bits / 8);
                // Bytes lie as blue, green, red; the fourth byte of a 32-bit pixel is ignored.
                out[x] = qRgb(px[2], px[1], px[0]);
            }
        }
    }
    return RtfPicture::Result::Picture;
}

RtfPicture::Result DecodeBlip(const QByteArray &bytes, const char *format, const Rtf::Limits &limits,
                              qint64 &pixelsLeft, QImage &image, QString &error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    // The size is asked for before the image is decoded, so an oversized picture is turned away
    // without allocating its pixels.
    const QSize size = reader.size();
    if (!size.isValid())
        return Refuse(error, QStringLiteral("a %1 picture has no readable size").arg(QLatin1String(format)));
    if (!CheckSize(size.width(), size.height(), limits, pixelsLeft, error))
        return RtfPicture::Result::Refused;
    if (!reader.read(&image) || image.isNull())
        return Refuse(error, QStringLiteral("a %1 picture cannot be read").arg(QLatin1String(format)));
    return RtfPicture::Result::Picture;
}

} // namespace

namespace RtfPicture {

Result Decode(const Data &data, const Rtf::Limits &limits, qint64 &pixelsLeft, QImage &image, QString &error)
{
    switch (data.Type) {
    case Kind::Dib:
        return DecodeDib(data.Bytes, limits, pixelsLeft, image, error);
    case Kind::Wbitmap:
        return DecodeWbitmap(data, limits, pixelsLeft, image, error);
    case Kind::Png:
        return DecodeBlip(data.Bytes, "png", limits, pixelsLeft, image, error);
    case Kind::Jpeg:
        return DecodeBlip(data.Bytes, "jpeg", limits, pixelsLeft, image, error);
    case Kind::None:
    case Kind::Unsupported:
        break;
    }
    return Result::Skipped;
}

} // namespace RtfPicture

namespace Rtf {

QByteArray Dib(const QImage &picture)
{
    if (picture.isNull())
        return {};
    // Transparent parts show the white of the view they are drawn on.
    QImage opaque(picture.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    {
        QPainter painter(&opaque);
        painter.drawImage(0, 0, picture);
    }
    const QImage bgr = opaque.convertToFormat(QImage::Format_BGR888);
    const int width = bgr.width();
    const int height = bgr.height();
    const int stride = int(RowBytes(width, 24, 4));

    QByteArray dib;
    dib.reserve(InfoHeaderSize + stride * height);
    PutU32(dib, InfoHeaderSize);
    PutU32(dib, quint32(width));
    PutU32(dib, quint32(height)); // positive: the bottom row comes first
    PutU16(dib, 1);               // planes
    PutU16(dib, 24);              // bits per pixel
    PutU32(dib, 0);               // uncompressed
    PutU32(dib, quint32(stride * height));
    PutU32(dib, 0); // pixels per metre, x and y: not given
    PutU32(dib, 0);
    PutU32(dib, 0); // no colour table
    PutU32(dib, 0);
    const QByteArray padding(stride - width * 3, '\0');
    // Just width * 3 bytes come from each scan line, since the row's padding is written
    // separately: five pixels give 15 bytes and one zero.
    for (int y = height - 1; y >= 0; --y) {
        dib.append(reinterpret_cast<const char *>(bgr.constScanLine(y)), width * 3);
        dib.append(padding);
    }
    return dib;
}

// A null picture gives the same group without digits. On reading, Reader::Control takes the space
// behind the word dibitmap as its delimiter, and TextByte passes over the one before the braces
// because it is no hex digit.
QByteArray PictureText(const QImage &picture)
{
    return QByteArrayLiteral("{\\rtf1 {\\pict\\dibitmap ") + Dib(picture).toHex() + QByteArrayLiteral(" }}");
}

} // namespace Rtf
