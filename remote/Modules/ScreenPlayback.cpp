/*
 * Applies the host's screen and cursor records and builds the pointer the viewer shows. Screen
 * data goes straight to the decoder. Cursor records are partial: a field that is absent leaves its
 * part of the state as it was, so position, visibility and shape build up over successive records.
 * Cursor() composes the Qt pointer from that state on demand, either from a stock number or from
 * the custom colour and mask bitmaps.
 */
#include "remote/Modules/ScreenPlayback.h"

#include "remote/Lib/RmtContainers.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixmap>

namespace {

// A bitmap file of the peer, read only when its bytes and its header's size are within bounds.
std::optional<QImage> boundedBitmap(const QByteArray &bytes)
{
    // No bytes means "no bitmap" and gives a null image, while nullopt means "refused".
    // SetCustomCursor needs the difference, because a pointer without a colour image is valid.
    if (bytes.isEmpty())
        return QImage();
    if (bytes.size() > TRmtScreenPlayback::MaxCursorBytes)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    // The size comes from the header, before read() makes room for the pixels, so a small file
    // that declares a huge picture is turned away cheaply.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > TRmtScreenPlayback::MaxCursorSide ||
        size.height() > TRmtScreenPlayback::MaxCursorSide)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

QByteArray streamBytes(TRmtRecord &record, const QString &name)
{
    // A field of another kind counts as empty, which boundedBitmap then takes as no bitmap.
    if (record.GetValueType(name) != std::uint8_t(TRmtValueKind::ByteStream))
        return {};
    const TRmtStreamPtr stream = record.GetByteStream(name);
    return stream ? stream->Bytes() : QByteArray();
}

} // namespace

bool TRmtScreenPlayback::DecodeScreen(const QByteArray &screenData)
{
    if (screenData.isEmpty())
        return false;
    // The record lives only for this call; the decoder gets a borrowed pointer.
    const std::unique_ptr<TRmtRecord> record = TRmtRecord::FromCode(screenData);
    return FDecoder.Decode(record.get());
}

std::optional<Qt::CursorShape> TRmtScreenPlayback::StockCursorShape(int n)
{
    static constexpr Qt::CursorShape shapes[] = {
        Qt::ArrowCursor,        // 0 default
        Qt::BlankCursor,        // 1 none
        Qt::ArrowCursor,        // 2 arrow
        Qt::CrossCursor,        // 3 cross
        Qt::IBeamCursor,        // 4 I-beam
        Qt::SizeAllCursor,      // 5 size
        Qt::SizeBDiagCursor,    // 6 north-east / south-west
        Qt::SizeVerCursor,      // 7 north-south
        Qt::SizeFDiagCursor,    // 8 north-west / south-east
        Qt::SizeHorCursor,      // 9 west-east
        Qt::UpArrowCursor,      // 10 up arrow
        Qt::WaitCursor,         // 11 wait
        Qt::DragMoveCursor,     // 12 drag
        Qt::ForbiddenCursor,    // 13 no-drop
        Qt::SplitHCursor,       // 14 horizontal split
        Qt::SplitVCursor,       // 15 vertical split
        Qt::DragCopyCursor,     // 16 multi-drag
        Qt::WaitCursor,         // 17 database wait
        Qt::ForbiddenCursor,    // 18 no
        Qt::BusyCursor,         // 19 application starting
        Qt::WhatsThisCursor,    // 20 help
        Qt::PointingHandCursor, // 21 hand
        Qt::SizeAllCursor,      // 22 size all
    };
    // The host's number is the index into the table, so the order of the entries must not change.
    if (n < 0 || n >= int(std::size(shapes)))
        return std::nullopt;
    return shapes[n];
}

bool TRmtScreenPlayback::DecodeCursor(const QByteArray &cursorData)
{
    if (cursorData.isEmpty())
        return false;
    const std::unique_ptr<TRmtRecord> record = TRmtRecord::FromCode(cursorData);
    bool changed = false;
    const QString x = QStringLiteral("X");
    const QString y = QStringLiteral("Y");
    if (!record->GetNull(x) || !record->GetNull(y)) {
        const int newX = record->GetInteger(x);
        const int newY = record->GetInteger(y);
        // A hidden pointer that moves changes nothing that shows.
        FPreviousX = FCursorVisible ? FCursorX : newX;
        FPreviousY = FCursorVisible ? FCursorY : newY;
        FCursorX = newX;
        FCursorY = newY;
        const QString mover = record->GetText(QStringLiteral("U"));
        // A new mover counts as a change even at the same spot. While the pointer is hidden the
        // previous position equals the new one, so only the mover can set this.
        changed = mover != FLastMover || FCursorX != FPreviousX || FCursorY != FPreviousY;
        FLastMover = mover;
    }
    const QString v = QStringLiteral("V");
    // Handled after the position, so a record that moves and shows a hidden pointer reports its
    // change here.
    if (!record->GetNull(v) && record->GetBoolean(v) != FCursorVisible) {
        FCursorVisible = !FCursorVisible;
        changed = true;
    }
    const QString c = QStringLiteral("C");
    if (!record->GetNull(c)) {
        const int number = record->GetInteger(c);
        // The flag is needed beside the number, since 0 stands both for stock pointer 0 and for a
        // custom pointer. A repeated number reports only what the position or visibility changed.
        if (FStandardInUse && -number == FStandardCursor)
            return changed;
        // Stored negated: 21 is kept as -21, and Cursor() negates it again for the table. A number
        // outside the table is kept too, with the old bitmaps, and is shown as an arrow.
        FStandardCursor = -number;
        FStandardInUse = true;
        // The local stock pointer carries its own hot spot and images.
        if (StockCursorShape(number)) {
            FHotSpotX = 0;
            FHotSpotY = 0;
            FCursorImage = QImage();
            FCursorMask = QImage();
        }
        // A stock number takes precedence: bitmaps in the same record are not looked at.
        return true;
    }
    // SetCustomCursor stands left of the ||, so it runs even when changed is already true;
    // swapping the operands would lose the new shape.
    if (!record->GetNull(QStringLiteral("HX")))
        changed =
            SetCustomCursor(record->GetInteger(QStringLiteral("HX")), record->GetInteger(QStringLiteral("HY")),
                            streamBytes(*record, QStringLiteral("I")), streamBytes(*record, QStringLiteral("M"))) ||
            changed;
    return changed;
}

bool TRmtScreenPlayback::SetCustomCursor(int hotX, int hotY, const QByteArray &image, const QByteArray &mask)
{
    const std::optional<QImage> colour = boundedBitmap(image);
    const std::optional<QImage> andXor = boundedBitmap(mask);
    // Both bitmaps are checked before any field is written, so a refusal leaves the previous
    // pointer whole.
    if (!colour || !andXor)
        return false;
    FStandardCursor = 0;
    FStandardInUse = false;
    FHotSpotX = hotX;
    FHotSpotY = hotY;
    FCursorImage = *colour;
    FCursorMask = *andXor;
    return true;
}

QCursor TRmtScreenPlayback::Cursor() const
{
    // Before any shape has arrived the mask is null and the number 0, which gives the arrow.
    if (FStandardInUse || FCursorMask.isNull())
        return QCursor(StockCursorShape(-FStandardCursor).value_or(Qt::ArrowCursor));
    // Where the mask is set the screen shows through (or is inverted, which a local pointer cannot
    // do: those pixels show the colour); elsewhere the colour is drawn. A pointer without a colour
    // image keeps its colour below the mask, at twice its height.
    const bool monochrome = FCursorImage.isNull();
    const int width = FCursorMask.width();
    // A 32 x 64 mask without a colour image gives a 32 x 32 pointer: rows 0 to 31 are the mask,
    // and colourTop = 32 leads to the colour rows.
    const int height = monochrome ? FCursorMask.height() / 2 : FCursorMask.height();
    const QImage mask = FCursorMask.convertToFormat(QImage::Format_RGB32);
    const QImage colour = monochrome ? mask : FCursorImage.convertToFormat(QImage::Format_RGB32);
    const int colourTop = monochrome ? height : 0;
    QImage shape(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool masked = (mask.pixel(x, y) & 0xFFFFFF) != 0;
            // The colour image may be smaller than the mask; pixels beyond it count as black.
            const QRgb drawn = x < colour.width() && y + colourTop < colour.height()
                                   ? colour.pixel(x, y + colourTop) | 0xFF000000
                                   : qRgb(0, 0, 0);
            // Mask set and black gives transparent; mask set and any other colour, such as the
            // white of an inverting pixel, stays opaque. With the mask clear the colour is drawn,
            // black included.
            shape.setPixel(x, y, masked && (drawn & 0xFFFFFF) == 0 ? qRgba(0, 0, 0, 0) : drawn);
        }
    }
    return QCursor(QPixmap::fromImage(shape), FHotSpotX, FHotSpotY);
}
