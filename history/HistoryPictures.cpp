/*
 * Draws the box's icons and button faces with QPainter at run time, so no bitmap is loaded.
 * DrawGlyph holds the shapes; Icon, Overlay and Strip put them into pixmaps, and the public
 * functions choose among these by resource name or list position. Picture lists are built on their
 * first call and shared from then on, while button strips and waiting frames are painted anew each
 * time. QPixmap needs a running GUI application, so nothing here may be called before one exists.
 */
#include "history/HistoryPictures.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace HistoryPictures {
namespace {

// Names for the shapes, whose order carries no meaning. Some share a drawing: Note looks like
// Envelope, and Save like Download.
enum class Glyph {
    Note,
    Chat,
    Reply,
    Forward,
    Retry,
    Save,
    Delete,
    Protect,
    Important,
    Print,
    Refresh,
    Upload,
    Download,
    Ok,
    Cancel,
    Search,
    Folder,
    File,
    Bell,
    Clip,
    Voice,
    Link,
    Envelope,
    Unread,
    Sent
};

// Ink draws outlines and captions, Accent the highlights; Strip replaces both with greys on a
// disabled button.
const QColor Ink(52, 84, 122);
const QColor Accent(73, 160, 214);

// Points are fractions of r, so one drawing serves a 16 pixel icon, a 9 pixel mark and a button.
// Callers pass squares, which some shapes count on. The caller's pen and brush come back at the
// end. Delete, Ok, Protect, Important and Folder have fixed colours that ink and accent do not
// change.
void DrawGlyph(QPainter &p, Glyph glyph, const QRectF &r, const QColor &ink, const QColor &accent)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = r.width(), h = r.height();
    const QPointF c = r.center();
    // The line grows with the picture but never falls below 1.2: width 24 gives 2, while width 9
    // would give 0.75 and is raised to 1.2.
    QPen pen(ink, qMax<qreal>(1.2, w / 12));
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The flap runs from corner to corner through a point just below the middle. The brush is
    // cleared afterwards so that the fill does not reach shapes drawn later.
    auto envelope = [&](const QColor &fill) {
        QRectF e(r.left() + w * 0.1, r.top() + h * 0.22, w * 0.8, h * 0.56);
        p.setBrush(fill);
        p.drawRect(e);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({e.topLeft(), QPointF(c.x(), e.center().y() + h * 0.04), e.topRight()}));
    };
    // The tail starts at the bottom on the side away from the tip, curves up to the middle and
    // runs straight on. For a left arrow 16 wide, the tip is at x 3.2 and the barbs end at 6.72.
    auto arrow = [&](bool left) {
        QPainterPath path;
        const qreal y = c.y() + h * 0.08;
        path.moveTo(left ? r.right() - w * 0.15 : r.left() + w * 0.15, r.bottom() - h * 0.15);
        path.quadTo(left ? r.right() - w * 0.15 : r.left() + w * 0.15, y, c.x(), y);
        path.lineTo(left ? r.left() + w * 0.2 : r.right() - w * 0.2, y);
        p.drawPath(path);
        const qreal tip = left ? r.left() + w * 0.2 : r.right() - w * 0.2;
        const qreal back = left ? tip + w * 0.22 : tip - w * 0.22;
        p.drawPolyline(QPolygonF({QPointF(back, y - h * 0.2), QPointF(tip, y), QPointF(back, y + h * 0.2)}));
    };
    // There is no default branch: a glyph added to the enum without a case here would draw
    // nothing.
    switch (glyph) {
    case Glyph::Note:
    case Glyph::Envelope:
        envelope(QColor(255, 255, 255));
        break;
    case Glyph::Unread:
        envelope(QColor(255, 236, 140));
        break;
    case Glyph::Sent:
        envelope(QColor(220, 238, 250));
        // The accent stroke at the upper right is, with the fill, what tells a sent note from a
        // received one.
        p.setPen(QPen(accent, pen.widthF()));
        p.drawLine(QPointF(r.right() - w * 0.3, r.top() + h * 0.12), QPointF(r.right(), r.top() + h * 0.12));
        break;
    case Glyph::Chat: {
        p.setBrush(QColor(255, 255, 255));
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(r.left() + w * 0.08, r.top() + h * 0.15, w * 0.84, h * 0.55), w * 0.18, h * 0.18);
        // The tail starts at 0.68 of the height, inside the bubble that ends at 0.70, so the two
        // overlap and simplified() can merge them into one outline with no line between.
        bubble.moveTo(r.left() + w * 0.3, r.top() + h * 0.68);
        bubble.lineTo(r.left() + w * 0.25, r.bottom() - h * 0.1);
        bubble.lineTo(r.left() + w * 0.48, r.top() + h * 0.68);
        p.drawPath(bubble.simplified());
        p.setBrush(accent);
        p.setPen(Qt::NoPen);
        // The dots sit at 0.32, 0.50 and 0.68 of the width, even about the centre.
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(r.left() + w * (0.32 + 0.18 * i), r.top() + h * 0.43), w * 0.05, w * 0.05);
        break;
    }
    case Glyph::Reply:
        arrow(true);
        break;
    case Glyph::Forward:
        arrow(false);
        break;
    case Glyph::Retry:
    case Glyph::Refresh: {
        const QRectF arc = r.adjusted(w * 0.18, h * 0.18, -w * 0.18, -h * 0.18);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from the right.
        // Starting at 60 and sweeping 280 ends at 340, which leaves an 80 degree gap on the right
        // for the arrowhead.
        p.drawArc(arc, 60 * 16, 280 * 16);
        // The tip is the arc's starting point at 60 degrees. The sine is subtracted because y
        // grows downwards.
        const QPointF tip(arc.center().x() + arc.width() / 2 * qCos(qDegreesToRadians(60.0)),
                          arc.center().y() - arc.height() / 2 * qSin(qDegreesToRadians(60.0)));
        p.drawPolyline(QPolygonF({tip + QPointF(-w * 0.2, -h * 0.02), tip, tip + QPointF(0, h * 0.2)}));
        // The dot in the middle is the one difference between Retry and Refresh.
        if (glyph == Glyph::Retry) {
            p.setBrush(accent);
            p.setPen(Qt::NoPen);
            p.drawEllipse(arc.center(), w * 0.08, w * 0.08);
        }
        break;
    }
    case Glyph::Save:
    case Glyph::Download:
    case Glyph::Upload: {
        // The tray and the shaft are the same for the three glyphs; up just decides which end gets
        // the arrowhead.
        const bool up = glyph == Glyph::Upload;
        p.drawPolyline(QPolygonF(
            {QPointF(r.left() + w * 0.15, c.y() + h * 0.15), QPointF(r.left() + w * 0.15, r.bottom() - h * 0.12),
             QPointF(r.right() - w * 0.15, r.bottom() - h * 0.12), QPointF(r.right() - w * 0.15, c.y() + h * 0.15)}));
        p.setPen(QPen(accent, pen.widthF()));
        const qreal top = r.top() + h * 0.12, bottom = c.y() + h * 0.18;
        p.drawLine(QPointF(c.x(), top), QPointF(c.x(), bottom));
        // At 16 pixels the shaft runs from 1.92 to 10.88. An upload has its tip at 1.92 with the
        // barbs back at 5.12, a download its tip at 10.88 with the barbs at 7.68.
        const qreal tipY = up ? top : bottom, backY = up ? top + h * 0.2 : bottom - h * 0.2;
        p.drawPolyline(
            QPolygonF({QPointF(c.x() - w * 0.18, backY), QPointF(c.x(), tipY), QPointF(c.x() + w * 0.18, backY)}));
        break;
    }
    case Glyph::Delete:
    case Glyph::Cancel:
        // A new QPen starts with square caps, so the round cap has to be given again.
        p.setPen(
            QPen(glyph == Glyph::Delete ? QColor(200, 60, 60) : ink, pen.widthF() * 1.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(r.topLeft() + QPointF(w * 0.25, h * 0.25), r.bottomRight() - QPointF(w * 0.25, h * 0.25));
        p.drawLine(QPointF(r.right() - w * 0.25, r.top() + h * 0.25),
                   QPointF(r.left() + w * 0.25, r.bottom() - h * 0.25));
        break;
    case Glyph::Search:
        // The lens has its centre at 0.39 and a radius of 0.24, so its lower right edge lies at
        // about 0.39 + 0.17 = 0.56, where the handle begins.
        p.drawEllipse(QRectF(r.left() + w * 0.15, r.top() + h * 0.15, w * 0.48, h * 0.48));
        p.drawLine(QPointF(r.left() + w * 0.56, r.top() + h * 0.56),
                   QPointF(r.right() - w * 0.15, r.bottom() - h * 0.15));
        break;
    case Glyph::Ok:
        p.setPen(QPen(QColor(40, 150, 70), pen.widthF() * 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(r.left() + w * 0.2, c.y()), QPointF(c.x() - w * 0.08, r.bottom() - h * 0.25),
                                  QPointF(r.right() - w * 0.18, r.top() + h * 0.22)}));
        break;
    case Glyph::Protect: {
        QPainterPath shield;
        // Runs clockwise from the top point over the right side to the left shoulder; closeSubpath
        // adds the last edge back to the top.
        shield.moveTo(c.x(), r.top() + h * 0.08);
        shield.lineTo(r.right() - w * 0.15, r.top() + h * 0.22);
        shield.quadTo(r.right() - w * 0.15, r.bottom() - h * 0.2, c.x(), r.bottom() - h * 0.06);
        shield.quadTo(r.left() + w * 0.15, r.bottom() - h * 0.2, r.left() + w * 0.15, r.top() + h * 0.22);
        shield.closeSubpath();
        p.setBrush(QColor(238, 170, 238));
        p.setPen(QPen(QColor(160, 40, 160), pen.widthF()));
        p.drawPath(shield);
        break;
    }
    case Glyph::Important: {
        QPolygonF star;
        // Ten corners, 36 degrees apart, alternate between the outer radius and the inner: 7.2 and
        // 3.2 at width 16. The first, at -90, points up because y grows downwards. The lower tips
        // reach less far than the upper one, so the star is moved down a little to look centred.
        for (int i = 0; i < 10; ++i) {
            const qreal radius = (i % 2 ? 0.2 : 0.45) * w;
            const qreal a = qDegreesToRadians(-90.0 + 36.0 * i);
            star << QPointF(c.x() + radius * qCos(a), c.y() + radius * qSin(a) + h * 0.03);
        }
        p.setBrush(QColor(255, 196, 40));
        p.setPen(QPen(QColor(196, 120, 0), pen.widthF() * 0.8));
        p.drawPolygon(star);
        break;
    }
    case Glyph::Print:
        p.drawRect(QRectF(r.left() + w * 0.12, c.y() - h * 0.12, w * 0.76, h * 0.34));
        p.drawRect(QRectF(r.left() + w * 0.28, r.top() + h * 0.12, w * 0.44, h * 0.26));
        // The lower sheet is filled and drawn last so that it covers the edge of the body behind
        // it.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(r.left() + w * 0.28, c.y() + h * 0.1, w * 0.44, h * 0.3));
        break;
    case Glyph::Folder: {
        QPainterPath folder;
        folder.moveTo(r.left() + w * 0.08, r.top() + h * 0.25);
        folder.lineTo(r.left() + w * 0.4, r.top() + h * 0.25);
        folder.lineTo(r.left() + w * 0.48, r.top() + h * 0.35);
        folder.lineTo(r.right() - w * 0.08, r.top() + h * 0.35);
        folder.lineTo(r.right() - w * 0.08, r.bottom() - h * 0.15);
        folder.lineTo(r.left() + w * 0.08, r.bottom() - h * 0.15);
        folder.closeSubpath();
        p.setBrush(QColor(250, 210, 110));
        p.setPen(QPen(QColor(190, 140, 40), pen.widthF() * 0.8));
        p.drawPath(folder);
        break;
    }
    case Glyph::File:
    case Glyph::Clip: {
        // The arc is the top half of an oval centred on the square, so it ends at mid-height,
        // exactly where the two legs begin. The break leaves before the page of the File glyph is
        // drawn.
        if (glyph == Glyph::Clip) {
            p.drawArc(QRectF(r.left() + w * 0.3, r.top() + h * 0.1, w * 0.4, h * 0.8), 0, 180 * 16);
            p.drawLine(QPointF(r.left() + w * 0.3, c.y()), QPointF(r.left() + w * 0.3, r.bottom() - h * 0.2));
            p.drawLine(QPointF(r.right() - w * 0.3, c.y()), QPointF(r.right() - w * 0.3, r.bottom() - h * 0.3));
            break;
        }
        QPolygonF page(
            {QPointF(r.left() + w * 0.2, r.top() + h * 0.08), QPointF(r.right() - w * 0.38, r.top() + h * 0.08),
             QPointF(r.right() - w * 0.2, r.top() + h * 0.26), QPointF(r.right() - w * 0.2, r.bottom() - h * 0.08),
             QPointF(r.left() + w * 0.2, r.bottom() - h * 0.08)});
        p.setBrush(Qt::white);
        p.drawPolygon(page);
        break;
    }
    case Glyph::Voice:
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(c.x() - w * 0.12, r.top() + h * 0.1, w * 0.24, h * 0.5), w * 0.12, w * 0.12);
        p.setBrush(Qt::NoBrush);
        // From 180 degrees over another 180 is the lower half of the oval. It reaches down to 0.75
        // of the height, where the stand starts.
        p.drawArc(QRectF(c.x() - w * 0.25, r.top() + h * 0.25, w * 0.5, h * 0.5), 180 * 16, 180 * 16);
        p.drawLine(QPointF(c.x(), r.top() + h * 0.75), QPointF(c.x(), r.bottom() - h * 0.08));
        break;
    case Glyph::Link:
        p.drawRoundedRect(QRectF(r.left() + w * 0.08, c.y() - h * 0.14, w * 0.5, h * 0.28), h * 0.14, h * 0.14);
        p.setPen(QPen(accent, pen.widthF()));
        // The two links overlap between 0.42 and 0.58 of the width, and the second takes the
        // accent colour to stand out.
        p.drawRoundedRect(QRectF(r.left() + w * 0.42, c.y() - h * 0.14, w * 0.5, h * 0.28), h * 0.14, h * 0.14);
        break;
    case Glyph::Bell: {
        QPainterPath bell;
        bell.moveTo(r.left() + w * 0.18, r.bottom() - h * 0.25);
        bell.quadTo(r.left() + w * 0.28, r.bottom() - h * 0.35, r.left() + w * 0.28, c.y());
        bell.quadTo(r.left() + w * 0.3, r.top() + h * 0.15, c.x(), r.top() + h * 0.15);
        bell.quadTo(r.right() - w * 0.3, r.top() + h * 0.15, r.right() - w * 0.28, c.y());
        bell.quadTo(r.right() - w * 0.28, r.bottom() - h * 0.35, r.right() - w * 0.18, r.bottom() - h * 0.25);
        bell.closeSubpath();
        p.setBrush(QColor(255, 220, 120));
        p.drawPath(bell);
        // A point drawn with the round pen shows as a dot as wide as the line: the clapper.
        p.drawPoint(QPointF(c.x(), r.bottom() - h * 0.12));
        break;
    }
    }
    p.restore();
}

QPixmap Icon(Glyph glyph, const QColor &ink = Ink)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined content, so it must be cleared before the first stroke.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    DrawGlyph(p, glyph, QRectF(0, 0, 16, 16), ink, Accent);
    return pixmap;
}

QPixmap Overlay(Glyph base, Glyph mark, const QColor &markInk)
{
    QPixmap pixmap = Icon(base);
    QPainter p(&pixmap);
    // The mark fills the lower right corner, from 7 to 16, over the base picture. Ink and accent
    // are the same here, so a mark such as the download arrow comes out in one colour.
    DrawGlyph(p, mark, QRectF(7, 7, 9, 9), markInk, markInk);
    return pixmap;
}

struct ButtonKind
{
    Glyph glyph;
    // UTF-8 bytes, to be read with fromUtf8 as ButtonStrip does.
    const char *caption;
};

const QHash<QString, ButtonKind> &Buttons()
{
    // Keys are the resource names without their common prefix and without "_DISABLE"; ButtonStrip
    // strips both before it looks here. The table is built once, so references into it stay valid.
    static const QHash<QString, ButtonKind> buttons{
        {QStringLiteral("MSG"), {Glyph::Note, "쪽지"}},
        {QStringLiteral("DIALOG"), {Glyph::Chat, "대화"}},
        {QStringLiteral("REPLY"), {Glyph::Reply, "답장"}},
        {QStringLiteral("TRANSPER"), {Glyph::Forward, "전달"}},
        {QStringLiteral("RETRY"), {Glyph::Retry, "재전송"}},
        {QStringLiteral("SAVE"), {Glyph::Save, "저장"}},
        {QStringLiteral("DELETE"), {Glyph::Delete, "삭제"}},
        {QStringLiteral("PROTECT"), {Glyph::Protect, "보호"}},
        {QStringLiteral("IMPORTANT"), {Glyph::Important, "중요"}},
        {QStringLiteral("PRINT"), {Glyph::Print, "인쇄"}},
        {QStringLiteral("REFRESH"), {Glyph::Refresh, "새로고침"}},
        {QStringLiteral("UPLOAD"), {Glyph::Upload, "백업"}},
        {QStringLiteral("DOWNLOAD"), {Glyph::Download, "복원"}},
    };
    return buttons;
}

// Three frames one above the other: normal, hover (light fill), pressed (darker fill, shifted).
QPixmap Strip(Glyph glyph, const QString &caption, bool disabled, QSize frame)
{
    // The frame is the size of one state: a height of 24 makes a strip of 72, with hover at 24 and
    // pressed at 48.
    QPixmap strip(frame.width(), frame.height() * 3);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = disabled ? QColor(170, 176, 184) : Ink;
    const QColor accent = disabled ? QColor(190, 196, 204) : Accent;
    QFont font(QStringLiteral("굴림"));
    font.setPixelSize(11);
    p.setFont(font);
    for (int state = 0; state < 3; ++state) {
        const QRectF cell(0, state * frame.height(), frame.width(), frame.height());
        // A disabled button gets neither fill nor shift, so its three frames look alike and it
        // does not react to the mouse.
        if (!disabled && state > 0) {
            p.setPen(QColor(150, 190, 220));
            p.setBrush(state == 1 ? QColor(232, 243, 251) : QColor(205, 226, 242));
            // Half a pixel inwards puts the one-pixel outline on pixel centres; on the edge,
            // smoothing would spread it over two.
            p.drawRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        }
        const qreal shift = (!disabled && state == 2) ? 1 : 0;
        const bool captioned = !caption.isEmpty();
        // A frame 24 high has a picture of 16 with the caption from x 24 on, ending 2 pixels
        // before the right edge.
        if (captioned && frame.height() < 30) {
            // Small buttons: the picture on the left, the caption beside it.
            const qreal side = frame.height() - 8;
            DrawGlyph(p, glyph, QRectF(cell.left() + 6 + shift, cell.top() + 4 + shift, side, side), ink, accent);
            // DrawGlyph restores the pen it found, which may be the outline colour of the fill, so
            // the caption needs its own.
            p.setPen(ink);
            p.drawText(
                QRectF(cell.left() + side + 8 + shift, cell.top() + shift, cell.width() - side - 10, cell.height()),
                Qt::AlignCenter, caption);
            continue;
        }
        // Without a caption just a small margin is kept: 18 high gives a picture of 12. With one,
        // 40 high gives 24, and the 13 pixel caption line starts at 26, just under the picture.
        const qreal side = captioned ? frame.height() - 16 : frame.height() - 6;
        const QRectF glyphRect(cell.center().x() - side / 2 + shift, cell.top() + 3 + shift, side, side);
        DrawGlyph(p, glyph, glyphRect, ink, accent);
        if (captioned) {
            p.setPen(ink);
            p.drawText(QRectF(cell.left() + shift, cell.bottom() - 14 + shift, cell.width(), 13), Qt::AlignCenter,
                       caption);
        }
    }
    return strip;
}

QList<QPixmap> Make(std::initializer_list<QPixmap> list)
{
    return QList<QPixmap>(list);
}

} // namespace

// Names must match exactly, case included. The first group has fixed sizes and no disabled form;
// the rest go through the table. An unknown name gives a null pixmap, so a caller can test
// isNull().
QPixmap ButtonStrip(const QString &resourceName)
{
    if (resourceName == QLatin1String("BMP_BTN_OK"))
        return Strip(Glyph::Ok, QStringLiteral("확인"), false, QSize(60, 24));
    if (resourceName == QLatin1String("BMP_BTN_CANCEL"))
        return Strip(Glyph::Cancel, QStringLiteral("취소"), false, QSize(60, 24));
    if (resourceName == QLatin1String("BMP_BTN_SEARCH"))
        return Strip(Glyph::Search, QStringLiteral("검색"), false, QSize(52, 22));
    if (resourceName == QLatin1String("BMP_BTN_RECVFILE"))
        return Strip(Glyph::Download, QStringLiteral("파일받기"), false, QSize(76, 22));
    if (resourceName == QLatin1String("BMP_BTN_OPENFOLDER"))
        return Strip(Glyph::Folder, QStringLiteral("폴더열기"), false, QSize(76, 22));
    if (resourceName == QLatin1String("BMP_BTN_REGIST"))
        return Strip(Glyph::Protect, QStringLiteral("친구 등록"), false, QSize(80, 22));
    if (resourceName == QLatin1String("BMP_BTN_CLOSE"))
        return Strip(Glyph::Cancel, QStringLiteral("닫기"), false, QSize(60, 24));
    if (resourceName == QLatin1String("BMP_BTN_MORE"))
        return Strip(Glyph::Search, QString(), false, QSize(20, 18));
    static const QString prefix = QStringLiteral("BMP_BTN_HISTORY_");
    if (!resourceName.startsWith(prefix))
        return {};
    // "BMP_BTN_HISTORY_SAVE_DISABLE" leaves "SAVE_DISABLE", and cutting the 8 characters of
    // "_DISABLE" leaves the key "SAVE" with disabled set.
    QString name = resourceName.mid(prefix.size());
    const bool disabled = name.endsWith(QLatin1String("_DISABLE"));
    if (disabled)
        name.chop(8);
    const auto it = Buttons().constFind(name);
    if (it == Buttons().constEnd())
        return {};
    const QString caption = QString::fromUtf8(it->caption);
    // Eleven pixels for each character, the font's size, plus 14 for margins: two characters give
    // 36, raised to 40, three give 47 and four 58.
    const int width = qMax(40, 14 + 11 * int(caption.size()));
    return Strip(it->glyph, caption, disabled, QSize(width, 40));
}

// A picture is addressed by its position, so entries must not be reordered or removed, and new
// ones belong at the end.
const QList<QPixmap> &IL_MsgListViewItem()
{
    static const QList<QPixmap> icons = Make({
        Icon(Glyph::Envelope),                                           // 0 received
        Icon(Glyph::Sent),                                               // 1 sent
        Icon(Glyph::Unread),                                             // 2 unread
        Overlay(Glyph::Envelope, Glyph::Protect, QColor(160, 40, 160)),  // 3 protected
        Overlay(Glyph::File, Glyph::Ok, QColor(40, 150, 70)),            // 4 received file done
        Overlay(Glyph::File, Glyph::Cancel, QColor(120, 120, 120)),      // 5 received file cancelled
        Overlay(Glyph::File, Glyph::Delete, QColor(200, 60, 60)),        // 6 received file failed
        Overlay(Glyph::Folder, Glyph::Ok, QColor(40, 150, 70)),          // 7 sent file done
        Overlay(Glyph::Folder, Glyph::Cancel, QColor(120, 120, 120)),    // 8 sent file cancelled
        Overlay(Glyph::Folder, Glyph::Delete, QColor(200, 60, 60)),      // 9 sent file failed
        Icon(Glyph::Chat),                                               // 10
        Icon(Glyph::Bell),                                               // 11
        Icon(Glyph::Note),                                               // 12
        Overlay(Glyph::Envelope, Glyph::Important, QColor(196, 120, 0)), // 13 important
    });
    return icons;
}

const QList<QPixmap> &IL_FILE()
{
    // The order is part of the contract here too: 0 clip, 1 voice, 2 link.
    static const QList<QPixmap> icons = Make({Icon(Glyph::Clip), Icon(Glyph::Voice), Icon(Glyph::Link)});
    return icons;
}

const QList<QPixmap> &IL_Dot()
{
    static const QList<QPixmap> icons = [] {
        QPixmap dot(8, 8);
        dot.fill(Qt::transparent);
        QPainter p(&dot);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Accent);
        // Five pixels wide from 1.5 to 6.5, so the dot sits in the centre of the 8 pixel square.
        p.drawEllipse(QRectF(1.5, 1.5, 5, 5));
        return QList<QPixmap>{dot};
    }();
    return icons;
}

// Its numbering is separate from IL_MsgListViewItem: 2 is received here but unread there, so the
// numbers cannot be swapped between the lists.
const QList<QPixmap> &IL_Storage()
{
    static const QList<QPixmap> icons = Make({
        Icon(Glyph::Folder),                                             // 0 notes heading
        Icon(Glyph::Note),                                               // 1 all notes
        Icon(Glyph::Envelope),                                           // 2 received
        Icon(Glyph::Sent),                                               // 3 sent
        Icon(Glyph::Unread),                                             // 4 unread
        Overlay(Glyph::Envelope, Glyph::Protect, QColor(160, 40, 160)),  // 5 protected
        Icon(Glyph::Folder),                                             // 6 dialogs heading
        Icon(Glyph::Chat),                                               // 7 dialogs
        Icon(Glyph::Folder),                                             // 8 files heading
        Overlay(Glyph::File, Glyph::Download, Accent),                   // 9 received files
        Overlay(Glyph::File, Glyph::Upload, Accent),                     // 10 sent files
        Icon(Glyph::Folder),                                             // 11 notifications heading
        Icon(Glyph::Bell),                                               // 12 notifications / instructions
        Overlay(Glyph::Envelope, Glyph::Important, QColor(196, 120, 0)), // 13 important
    });
    return icons;
}

// One step of the waiting animation: eight dots on a circle of radius 11. Counting frame up from 0
// turns the bright dot clockwise, and frame 8 looks like frame 0 again.
QPixmap WaitingFrame(int frame)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 8; ++i) {
        const qreal a = qDegreesToRadians(45.0 * i);
        // Steps since the bright dot passed dot i; the 8 added keeps the result from going
        // negative for frames from 0 up. In frame 0, dot 0 has age 0 and full opacity, dot 7 has
        // age 1 and alpha 227, and dot 1 has age 7 and alpha 59, so even the oldest stays visible.
        const int age = (frame - i + 8) % 8;
        QColor dot = Accent;
        dot.setAlpha(255 - age * 28);
        p.setBrush(dot);
        p.drawEllipse(QPointF(16 + 11 * qCos(a), 16 + 11 * qSin(a)), 3, 3);
    }
    return pixmap;
}

} // namespace HistoryPictures
