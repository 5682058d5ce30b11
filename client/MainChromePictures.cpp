/*
 * Draws the small frame buttons with QPainter and chooses a picture for a name from three sources.
 * Picture() maps the name to a drawing function; for buttons this goes through Strip, which calls
 * a lambda once per frame to paint the background of that state and then the glyph. SkinPicture()
 * tries its sources in order and takes the first picture that is not null. What a strip leaves
 * unpainted stays fuchsia until Keyed() masks it, so a drawn strip goes through Keyed() before it
 * is shown.
 */
#include "client/MainChromePictures.h"

#include "core/SkinInfo.h"
#include "core/UserInfo.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>

namespace {

// Strip fills with this colour and Keyed masks it, so both have to use the same value.
const QColor Fuchsia(0xFF, 0x00, 0xFF);

// A strip of three frames of side x side with the glyph drawn by draw on each.
template<class Draw> QPixmap Strip(int width, int height, Draw draw)
{
    // Frames lie one below the other: a 26 x 26 button gives a strip of 26 x 78, and frame 2
    // starts at y = 52.
    QPixmap strip(width, height * 3);
    strip.fill(Fuchsia);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int f = 0; f < 3; ++f) {
        // Saving and restoring undoes the shift and any pen or brush set by draw. Without it the
        // offsets would add up, and frame 2 would start at 0 + 1 + 2 = 3 heights, just below the
        // strip.
        p.save();
        p.translate(0, f * height);
        draw(p, QRectF(0, 0, width, height), f);
        p.restore();
    }
    return strip;
}

void Back(QPainter &p, const QRectF &r, int frame, bool round)
{
    // Both tables are indexed by the frame number and get darker from frame to frame. More frames
    // in Strip would need more entries here.
    static const QColor tops[] = {QColor(0xFB, 0xFD, 0xFF), QColor(0xE6, 0xF1, 0xFD), QColor(0xC8, 0xDD, 0xF6)};
    static const QColor bottoms[] = {QColor(0xDD, 0xE6, 0xF0), QColor(0xC6, 0xDC, 0xF5), QColor(0xA8, 0xC6, 0xEC)};
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, tops[frame]);
    fill.setColorAt(1, bottoms[frame]);
    p.setPen(QColor(0x92, 0xA6, 0xBE));
    p.setBrush(fill);
    // Half a pixel in on every side puts the one-pixel outline on pixel centres. In a 16 x 17
    // frame the box runs from 0.5 to 15.5 across and from 0.5 to 16.5 down, so the line lies
    // inside the frame.
    const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
    if (round)
        p.drawRoundedRect(box, 4, 4);
    else
        p.drawRoundedRect(box, 2, 2);
}

// The seven user-menu glyphs, drawn in a 20 x 20 box at the centre of a frame.
void MenuGlyph(QPainter &p, int number)
{
    const QColor ink(0x2E, 0x5C, 0x8F);
    const QColor paper(0xFF, 0xFF, 0xFF);
    const QColor accent(0xF0, 0xA0, 0x30);
    p.setPen(QPen(ink, 1.2));
    // The number is the one at the end of "BMP_MENU_MAIN_n". The ink pen set above draws the
    // outlines until a case replaces it; an unknown number draws nothing over the background.
    switch (number) {
    case 0: // note: an envelope with a pencil
        p.setBrush(paper);
        p.drawRect(QRectF(2.5, 5.5, 13, 10));
        p.drawLine(QPointF(2.5, 5.5), QPointF(9, 11));
        p.drawLine(QPointF(15.5, 5.5), QPointF(9, 11));
        p.setPen(QPen(accent, 2.2));
        p.drawLine(QPointF(12, 17), QPointF(18, 10));
        break;
    case 1: // file transfer: a page with an arrow
        p.setBrush(paper);
        p.drawRect(QRectF(3.5, 2.5, 10, 14));
        p.setPen(QPen(QColor(0x2E, 0x9A, 0x4F), 2));
        p.drawLine(QPointF(10, 13), QPointF(17.5, 13));
        p.drawLine(QPointF(14.5, 10), QPointF(17.5, 13));
        p.drawLine(QPointF(14.5, 16), QPointF(17.5, 13));
        break;
    case 2: // chat: two speech bubbles
        p.setBrush(paper);
        p.drawRoundedRect(QRectF(1.5, 3.5, 12, 8), 3, 3);
        p.setBrush(QColor(0xCF, 0xE5, 0xFF));
        p.drawRoundedRect(QRectF(6.5, 8.5, 12, 8), 3, 3);
        break;
    case 3: // message box: a tray
        p.setBrush(paper);
        p.drawRect(QRectF(2.5, 4.5, 15, 11));
        p.setBrush(QColor(0xCF, 0xE5, 0xFF));
        p.drawRect(QRectF(2.5, 10.5, 15, 5));
        p.drawLine(QPointF(7, 10.5), QPointF(8, 12.5));
        p.drawLine(QPointF(13, 10.5), QPointF(12, 12.5));
        break;
    case 4: // received files: a folder
        p.setBrush(QColor(0xFF, 0xD8, 0x6E));
        p.drawRect(QRectF(2.5, 6.5, 15, 10));
        p.drawRect(QRectF(2.5, 4.5, 6, 2));
        break;
    case 5: // memo: a sticky note
        p.setBrush(QColor(0xFF, 0xF3, 0x9A));
        p.drawRect(QRectF(3.5, 3.5, 13, 13));
        p.drawLine(QPointF(6, 8), QPointF(14, 8));
        p.drawLine(QPointF(6, 11), QPointF(14, 11));
        p.drawLine(QPointF(6, 14), QPointF(11, 14));
        break;
    case 6: // remote control: a screen with a pointer
        p.setBrush(QColor(0xCF, 0xE5, 0xFF));
        p.drawRect(QRectF(2.5, 3.5, 15, 10));
        p.drawLine(QPointF(10, 13.5), QPointF(10, 16.5));
        p.drawLine(QPointF(6, 16.5), QPointF(14, 16.5));
        p.setBrush(accent);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(9, 6), QPointF(15, 9), QPointF(12, 10), QPointF(11, 13)}));
        break;
    default:
        break;
    }
}

QPixmap MenuButton(int number)
{
    return Strip(26, 26, [number](QPainter &p, const QRectF &r, int frame) {
        Back(p, r, frame, true);
        // Centres the 20 x 20 glyph box in the 26 x 26 frame: (26 - 20) / 2 = 3. The background
        // comes before this shift, as its rectangle starts at the corner of the frame.
        p.translate(3, 3);
        MenuGlyph(p, number);
    });
}

QPixmap LockButton()
{
    return Strip(16, 17, [](QPainter &p, const QRectF &r, int frame) {
        Back(p, r, frame, false);
        p.setPen(QPen(QColor(0x4A, 0x5A, 0x70), 1.3));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the
        // ellipse, from y = 7 up to y = 3. The body of the lock starts right below, at 7.5.
        p.drawArc(QRectF(5, 3, 6, 8), 0, 180 * 16);
        p.setBrush(QColor(0x4A, 0x5A, 0x70));
        p.drawRect(QRectF(4.5, 7.5, 7, 6));
    });
}

QPixmap MenuArrowButton()
{
    return Strip(16, 17, [](QPainter &p, const QRectF &r, int frame) {
        Back(p, r, frame, false);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x4A, 0x5A, 0x70));
        p.drawPolygon(QPolygonF({QPointF(4, 7), QPointF(12, 7), QPointF(8, 12)}));
    });
}

QPixmap OptionButton()
{
    return Strip(16, 16, [](QPainter &p, const QRectF &r, int frame) {
        Back(p, r, frame, false);
        p.setPen(QPen(QColor(0x4A, 0x5A, 0x70), 2.2));
        for (int i = 0; i < 4; ++i) {
            // Four lines through the centre, 45 degrees apart, make eight teeth. For i = 2 the
            // angle is 90 degrees and the line runs from (8, 13.5) to (8, 2.5).
            const double a = i * 3.14159265 / 4;
            p.drawLine(QPointF(8 + 5.5 * std::cos(a), 8 + 5.5 * std::sin(a)),
                       QPointF(8 - 5.5 * std::cos(a), 8 - 5.5 * std::sin(a)));
        }
        p.setPen(QPen(QColor(0x4A, 0x5A, 0x70), 1));
        p.setBrush(QColor(0xF4, 0xF7, 0xFB));
        p.drawEllipse(QPointF(8, 8), 2.3, 2.3);
    });
}

// One picture, not a strip. It starts out transparent instead of fuchsia, so it has an alpha
// channel and Keyed() leaves it alone.
QPixmap TransparencyTrack()
{
    QPixmap track(40, 4);
    track.fill(Qt::transparent);
    QPainter p(&track);
    QLinearGradient fill(0, 0, 40, 0);
    fill.setColorAt(0, QColor(0xE8, 0xEE, 0xF5));
    fill.setColorAt(1, QColor(0x6F, 0x86, 0xA3));
    p.setPen(QColor(0x8C, 0x9C, 0xB0));
    p.setBrush(fill);
    p.drawRect(QRectF(0.5, 0.5, 39, 3));
    return track;
}

} // namespace

namespace MainChromePictures {

QPixmap Picture(const QString &name)
{
    static const QString menu = QStringLiteral("BMP_MENU_MAIN_");
    if (name.startsWith(menu)) {
        bool ok = false;
        // ok turns false when the rest of the name is empty or no number, so "BMP_MENU_MAIN_"
        // gives a null picture just as "BMP_MENU_MAIN_7" does.
        const int number = name.mid(menu.size()).toInt(&ok);
        return ok && number >= 0 && number <= 6 ? MenuButton(number) : QPixmap();
    }
    if (name == QLatin1String("BMP_MAIN_BTN_LOCK"))
        return LockButton();
    if (name == QLatin1String("BMP_MAIN_BTN_DEFAULTMENU"))
        return MenuArrowButton();
    if (name == QLatin1String("BMP_MAIN_BTN_OPTION"))
        return OptionButton();
    if (name == QLatin1String("BMP_MAIN_BG_TRANSPARENT"))
        return TransparencyTrack();
    return {};
}

} // namespace MainChromePictures

QPixmap MainChromePictures::SkinPicture(const QString &name)
{
    QPixmap picture;
    // With no user or no skin the search goes straight on to the built-in picture.
    if (UserInfo && UserInfo->SkinInfo())
        picture = UserInfo->SkinInfo()->LoadPicture(name);
    if (picture.isNull())
        picture = TSkinInfo::BuiltInPicture(name);
    if (picture.isNull())
        picture = Picture(name);
    return picture;
}

// Works on its own copy, so the caller's pixmap keeps its fuchsia. Null pictures and those with an
// alpha channel come back unchanged. The colour has to match exactly; a shade one step off stays
// opaque.
QPixmap MainChromePictures::Keyed(QPixmap picture)
{
    if (!picture.isNull() && !picture.hasAlphaChannel())
        picture.setMask(picture.createMaskFromColor(Fuchsia, Qt::MaskInColor));
    return picture;
}
