/*
 * Scans a picture row by row for runs of pixels that differ from the transparent colour and joins
 * the runs into a window region. A null picture gives no runs and so an empty region.
 */
#include "core/BitmapRgn2.h"

QList<QRect> RectsFromGraphic(const QImage &graphic, QRgb transparentColor)
{
    QList<QRect> rects;
    if (graphic.isNull() || graphic.width() <= 0 || graphic.height() <= 0)
        return rects;
    // Colours compare exactly, without alpha, as in a plain bitmap.
    const QImage image = graphic.convertToFormat(QImage::Format_RGB32);
    const QRgb transparent = transparentColor & 0xFFFFFF;
    const int width = image.width();
    rects.reserve(1000);
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int x = 0;
        while (x < width) {
            while (x < width && (row[x] & 0xFFFFFF) == transparent)
                ++x;
            const int start = x;
            while (x < width && (row[x] & 0xFFFFFF) != transparent)
                ++x;
            // Both corners belong to the rectangle, hence x - 1: opaque pixels at 1, 2 and 4 give
            // the runs 1..2 and 4..4.
            if (x > start)
                rects.append(QRect(QPoint(start, y), QPoint(x - 1, y)));
        }
    }
    return rects;
}

QRegion RegionFromGraphic(const QImage &graphic, QRgb transparentColor)
{
    const QList<QRect> rects = RectsFromGraphic(graphic, transparentColor);
    QRegion region;
    // setRects needs sorted rectangles that neither overlap nor touch within a row, which the scan
    // order guarantees.
    if (!rects.isEmpty())
        region.setRects(rects.constData(), int(rects.size()));
    return region;
}
