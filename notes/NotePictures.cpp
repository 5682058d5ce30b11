/*
 * Draws a caption picture from its name with antialiased strokes on a transparent pixmap. The name
 * picks both the size and the shape, and coordinates are pixels within that size. An unknown name
 * gives a 12 by 12 picture with nothing on it.
 */
#include "notes/NotePictures.h"

#include <QPainter>
#include <QPainterPath>

namespace memvo {

QPixmap NotePicture(const QString &name, const QColor &ink)
{
    const bool track = name == QLatin1String("BMP_TRANSPARENT");
    const bool grip = name == QLatin1String("BMP_TRANSPARENT_GRIP");
    // The slider's track and grip have sizes of their own; the shapes below are laid out for
    // these, so a size and its coordinates must change together.
    QPixmap picture(track ? QSize(40, 8) : grip ? QSize(7, 10) : QSize(12, 12));
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    if (name == QLatin1String("BMP_MENU")) {
        for (int y : {3, 6, 9})
            p.drawLine(QPointF(2, y), QPointF(10, y));
    } else if (name == QLatin1String("BMP_BTN_DELETE")) {
        p.drawRect(QRectF(3.5, 3.5, 5, 7));
        p.drawLine(QPointF(2, 2.5), QPointF(10, 2.5));
        p.drawLine(QPointF(5, 1.2), QPointF(7, 1.2));
    } else if (name == QLatin1String("BMP_BTN_ALARM")) {
        p.drawEllipse(QPointF(6, 6.5), 4, 4);
        p.drawLine(QPointF(6, 6.5), QPointF(6, 4));
        p.drawLine(QPointF(6, 6.5), QPointF(7.8, 6.5));
    } else if (name.startsWith(QLatin1String("BMP_BTN_STAYONTOP"))) {
        // The pinned state fills the head with the ink; other names with this prefix get the
        // outline alone.
        const bool on = name.endsWith(QLatin1String("_ON"));
        QPainterPath head;
        head.addEllipse(QPointF(6, 4.5), 3, 3);
        if (on)
            p.fillPath(head, ink);
        p.drawPath(head);
        p.drawLine(QPointF(6, 7.5), QPointF(6, 11));
    } else if (name == QLatin1String("BMP_BTN_MINI")) {
        p.drawLine(QPointF(2.5, 8.5), QPointF(9.5, 8.5));
    } else if (name == QLatin1String("BMP_BTN_CLOSE")) {
        p.drawLine(QPointF(3, 3), QPointF(9, 9));
        p.drawLine(QPointF(9, 3), QPointF(3, 9));
    } else if (track) {
        p.drawLine(QPointF(2, 4), QPointF(38, 4));
    } else if (grip) {
        // The inside is white whatever the ink, so the track does not show through the grip.
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(0.7, 0.7, 5.6, 8.6), 1.5, 1.5);
    } else if (name == QLatin1String("BMP_CORNER")) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // Six dots fill the lower right triangle, 3 pixels apart: i = 0 gives (10,10), i = 1 gives
        // (10,7) and (7,10), i = 2 gives (10,4), (7,7) and (4,10).
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j <= i; ++j)
                p.drawEllipse(QPointF(10 - j * 3, 10 - (i - j) * 3), 0.9, 0.9);
    }
    return picture;
}

} // namespace memvo
