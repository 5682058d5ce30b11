// Draws the 56 emoticon pictures (22 x 22, opaque, white ground) and the notification pop-up's
// background and buttons. Run it again after changing a drawing, then commit the PNGs:
//   g++ -std=c++20 -fPIC draw_popup_pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw_popup
//   QT_QPA_PLATFORM=offscreen /tmp/draw_popup core/resources
// Emoticons are drawn at four times their size and scaled down smoothly, so edges stay soft.
// The pop-up background marks what lies outside the window in magenta.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

constexpr int EmoSize = 22;
// The drawings use literal coordinates on the 88 grid, so changing the scale or the size alone
// would leave them too small for the canvas or cut off.
constexpr int Scale = 4;
constexpr int Canvas = EmoSize * Scale; // 88: every drawing below uses this grid

const QColor Ink(0x40, 0x30, 0x20);
const QColor FaceFill(0xFF, 0xD8, 0x4A);
const QColor FaceEdge(0xD9, 0x9A, 0x10);
const QColor Blush(0xFF, 0x8A, 0x8A);
const QColor HeartRed(0xE8, 0x30, 0x40);

// Reports the failing path and returns false without stopping, so the caller can go on with the
// other pictures.
bool Save(const QImage &image, const QString &path)
{
    if (image.save(path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// Widths are in canvas units: the default 5 ends up as 5 / 4 = 1.25 pixels in the finished
// picture.
QPen InkPen(qreal width = 5)
{
    return QPen(Ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A disc with centre (44, 44) and radius 38; half of the 4 wide edge lies outside it, so it spans
// 4 to 84 of the 88 units. It paints over what is below, so features go on after it, and it leaves
// its pen and gradient brush set in the painter.
void Face(QPainter &p, const QColor &fill = FaceFill, const QColor &edge = FaceEdge)
{
    // Centred up and to the left of the disc, so the lighter spot looks like light from that side.
    QRadialGradient shade(QPointF(36, 30), 56);
    shade.setColorAt(0, fill.lighter(115));
    shade.setColorAt(1, fill);
    p.setPen(QPen(edge, 4));
    p.setBrush(shade);
    p.drawEllipse(QRectF(6, 6, 76, 76));
}

// Taller than wide: the default radius 5 gives a dot 10 wide and 13 high.
void Dot(QPainter &p, qreal x, qreal y, qreal r = 5)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    p.drawEllipse(QPointF(x, y), r, r * 1.3);
}

// The eyes sit 12 units either side of the face's centre line at x 44. Drawings that move or
// change one eye place their own dots.
void Eyes(QPainter &p)
{
    Dot(p, 32, 36);
    Dot(p, 56, 36);
}

// The rectangle bounds the full ellipse, of which only the span is drawn. Degrees start at three
// o'clock and run counterclockwise, so 20 with span 140 is an arch over the top and 200 with span
// 140 is a bowl along the bottom.
void Arc(QPainter &p, qreal x, qreal y, qreal w, qreal h, int startDeg, int spanDeg, qreal width = 5)
{
    p.setPen(InkPen(width));
    p.setBrush(Qt::NoBrush);
    // Qt takes arc angles in sixteenths of a degree: 140 degrees are passed as 2240.
    p.drawArc(QRectF(x, y, w, h), startDeg * 16, spanDeg * 16);
}

void Smile(QPainter &p)
{
    // The lower part of an ellipse that ends at y 64, so the corners of the mouth point up.
    Arc(p, 26, 36, 36, 28, 200, 140);
}

void Frown(QPainter &p)
{
    // The upper part of an ellipse that starts at y 56, so the corners of the mouth point down.
    Arc(p, 28, 56, 32, 22, 20, 140);
}

void Line(QPainter &p, qreal x1, qreal y1, qreal x2, qreal y2, qreal width = 5, const QColor &c = Ink)
{
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void Cheeks(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Blush);
    p.drawEllipse(QRectF(16, 46, 14, 9));
    p.drawEllipse(QRectF(58, 46, 14, 9));
}

// A half ellipse with a flat top. The rectangle gives the visible mouth, not the ellipse behind
// it.
void OpenMouth(QPainter &p, QRectF r, const QColor &fill = QColor(0xB0, 0x30, 0x30))
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right(), r.top());
    // The rectangle is doubled upwards so that its middle falls on the flat top: for top 50 and
    // height 18 the ellipse runs from 32 to 68. The sweep of -180 goes clockwise from the right
    // end through the bottom back to the start.
    path.arcTo(r.adjusted(0, -r.height(), 0, 0), 0, -180);
    p.setPen(InkPen(4));
    p.setBrush(fill);
    p.drawPath(path);
}

// Starts at the lower tip, climbs the left side to the notch and returns down the mirrored right
// side. For centre (44, 46) and size 34 the tip is at y 76.6 and the notch at y 30.7. The sides
// must stay mirrored, or the heart leans.
QPainterPath HeartPath(QPointF c, qreal s)
{
    QPainterPath path;
    path.moveTo(c.x(), c.y() + s * 0.9);
    path.cubicTo(c.x() - s * 1.4, c.y() - s * 0.1, c.x() - s * 0.6, c.y() - s * 1.2, c.x(), c.y() - s * 0.45);
    path.cubicTo(c.x() + s * 0.6, c.y() - s * 1.2, c.x() + s * 1.4, c.y() - s * 0.1, c.x(), c.y() + s * 0.9);
    return path;
}

void Heart(QPainter &p, QPointF c, qreal s, const QColor &fill = HeartRed)
{
    p.setPen(QPen(fill.darker(140), 3));
    p.setBrush(fill);
    p.drawPath(HeartPath(c, s));
}

// Ten corners, 36 degrees apart, alternate between the outer and the inner radius.
QPainterPath StarPath(QPointF c, qreal outer, qreal inner)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 ? inner : outer;
        // Starts at -90 degrees, which is straight up because y grows downwards: centre (44, 47)
        // with outer radius 40 puts the first point at (44, 7).
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        // The first corner opens the path; a line there would start from the origin.
        i ? path.lineTo(pt) : path.moveTo(pt);
    }
    path.closeSubpath();
    return path;
}

// The outline is a darker tone of the fill and is centred on the path, so an edge of 4 reaches 2
// units beyond the given shape. Small shapes take a thinner edge, which would otherwise cover much
// of the fill.
void Shape(QPainter &p, const QPainterPath &path, const QColor &fill, qreal edge = 4)
{
    p.setPen(QPen(fill.darker(150), edge, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(path);
}

// Goes through a path so that boxes get the same outline as the free shapes.
void Box(QPainter &p, QRectF r, const QColor &fill, qreal radius = 6)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    Shape(p, path, fill);
}

void Oval(QPainter &p, QRectF r, const QColor &fill)
{
    QPainterPath path;
    path.addEllipse(r);
    Shape(p, path, fill);
}

void Text(QPainter &p, QRectF r, const QString &text, const QColor &c, int px, bool bold = true)
{
    // Where this font is not installed, Qt picks another one, and the lettering of the pictures
    // changes with the machine.
    QFont font(QStringLiteral("Noto Sans CJK KR"));
    // A size in pixels keeps the text independent of the screen resolution.
    font.setPixelSize(px);
    font.setBold(bold);
    p.setFont(font);
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, text);
}

using Drawing = std::function<void(QPainter &)>;

// One drawing per code slot, in slot order.
const Drawing Emoticons[] = {
    // 0 (방긋) smile
    [](QPainter &p) { Face(p); Eyes(p); Smile(p); },
    // 1 (하하) laugh
    [](QPainter &p) { Face(p); Arc(p, 24, 30, 16, 12, 20, 140); Arc(p, 48, 30, 16, 12, 20, 140);
                      // The mouth's flat top lies at y 50, just below the arched, closed eyes.
                      OpenMouth(p, QRectF(26, 50, 36, 18)); },
    // 2 (윙크) wink
    [](QPainter &p) { Face(p); Dot(p, 32, 36); Line(p, 48, 38, 62, 38); Smile(p); },
    // 3 (부끄러) shy
    [](QPainter &p) { Face(p); Arc(p, 24, 32, 16, 10, 200, 140); Arc(p, 48, 32, 16, 10, 200, 140); Cheeks(p);
                      Arc(p, 36, 54, 16, 10, 200, 140, 4); },
    // 4 (살인윙크) killer wink
    [](QPainter &p) { Face(p); Dot(p, 32, 36); Line(p, 48, 38, 62, 38); Smile(p);
                      // The star's right points reach about x 85.3, so with its thin edge it still
                      // fits on the canvas.
                      Shape(p, StarPath(QPointF(72, 20), 14, 6), QColor(0xFF, 0x60, 0xA0), 2); },
    // 5 (놀람) surprised
    [](QPainter &p) { Face(p); Oval(p, QRectF(24, 26, 14, 18), Qt::white); Oval(p, QRectF(50, 26, 14, 18), Qt::white);
                      // The pupils follow the white ovals, which would otherwise cover them, and
                      // sit at their centres, x 31 and 57.
                      Dot(p, 31, 36, 3); Dot(p, 57, 36, 3); Oval(p, QRectF(36, 52, 16, 18), QColor(0xB0, 0x30, 0x30)); },
    // 6 (눈치) side glance
    [](QPainter &p) { Face(p); Oval(p, QRectF(22, 28, 20, 14), Qt::white); Oval(p, QRectF(46, 28, 20, 14), Qt::white);
                      // The pupils are 5 units right of the centres of the whites, 32 and 56,
                      // which makes the eyes look sideways.
                      Dot(p, 37, 35, 4); Dot(p, 61, 35, 4); Line(p, 34, 60, 54, 58); },
    // 7 (천사) angel
    [](QPainter &p) { Face(p); p.setPen(QPen(QColor(0xF0, 0xC0, 0x20), 5)); p.setBrush(Qt::NoBrush);
                      // The halo is a bare ring because the brush was cleared first; Face leaves
                      // its gradient set, which would fill it.
                      p.drawEllipse(QRectF(24, 0, 40, 12)); Arc(p, 24, 32, 16, 10, 200, 140);
                      Arc(p, 48, 32, 16, 10, 200, 140); Smile(p); },
    // 8 (하트윙크) heart eyes
    [](QPainter &p) { Face(p); Heart(p, QPointF(32, 36), 11); Heart(p, QPointF(56, 36), 11); Smile(p); },
    // 9 (쿨쿨) asleep
    [](QPainter &p) { Face(p); Line(p, 24, 38, 38, 38); Line(p, 50, 38, 64, 38); Oval(p, QRectF(38, 54, 12, 10), Ink);
                      Text(p, QRectF(56, 0, 32, 30), QStringLiteral("z"), QColor(0x30, 0x60, 0xC0), 30); },
    // 10 (흥) huff
    [](QPainter &p) { Face(p); Line(p, 24, 30, 38, 36); Line(p, 64, 30, 50, 36); Eyes(p); Line(p, 34, 62, 54, 62); },
    // 11 (눈물) tears
    [](QPainter &p) { Face(p); Line(p, 24, 38, 38, 38); Line(p, 50, 38, 64, 38); Frown(p);
                      Oval(p, QRectF(26, 42, 10, 20), QColor(0x50, 0xA0, 0xF0));
                      Oval(p, QRectF(54, 42, 10, 20), QColor(0x50, 0xA0, 0xF0)); },
    // 12 (삐짐) sulking
    [](QPainter &p) { Face(p); Line(p, 22, 34, 38, 38); Line(p, 50, 38, 66, 34); Eyes(p);
                      Arc(p, 34, 58, 20, 12, 20, 140); Cheeks(p); },
    // 13 (메롱) tongue
    [](QPainter &p) { Face(p); Eyes(p); Line(p, 28, 56, 60, 56);
                      // Drawn after the mouth line, so the tongue hides the middle of it and seems
                      // to come out.
                      Oval(p, QRectF(38, 54, 16, 18), QColor(0xF0, 0x60, 0x70)); },
    // 14 (허걱) aghast
    [](QPainter &p) { Face(p); Oval(p, QRectF(22, 26, 18, 18), Qt::white); Oval(p, QRectF(48, 26, 18, 18), Qt::white);
                      Dot(p, 31, 35, 3); Dot(p, 57, 35, 3); OpenMouth(p, QRectF(30, 54, 28, 14));
                      Oval(p, QRectF(68, 14, 10, 16), QColor(0x70, 0xB8, 0xF0)); },
    // 15 (화남) angry
    [](QPainter &p) { Face(p, QColor(0xF0, 0x60, 0x40), QColor(0xB0, 0x30, 0x20)); Line(p, 22, 26, 38, 34);
                      // The brows fall towards the middle of the face, mirrored about x 44.
                      Line(p, 66, 26, 50, 34); Eyes(p); Frown(p); },
    // 16 (쉿) hush
    [](QPainter &p) { Face(p); Eyes(p); Line(p, 30, 60, 58, 60); Line(p, 44, 44, 44, 76, 8, QColor(0xE0, 0xA0, 0x70)); },
    // 17 (아퍼) hurt
    [](QPainter &p) { Face(p); Line(p, 24, 34, 38, 40); Line(p, 24, 40, 38, 34); Dot(p, 56, 37); Frown(p);
                      // The plaster is laid out around its own centre, then moved to (62, 20) and
                      // turned 35 degrees clockwise. The restore puts the painter back to plain
                      // canvas coordinates.
                      p.save(); p.translate(62, 20); p.rotate(35);
                      Box(p, QRectF(-16, -6, 32, 12), QColor(0xF5, 0xE6, 0xD0), 4); p.restore(); },
    // 18 (조용) quiet
    [](QPainter &p) { Face(p); Eyes(p); Line(p, 28, 60, 60, 60, 6);
                      // Four short strokes at x 32, 40, 48 and 56 cross the mouth line at y 60
                      // like stitches.
                      for (int x = 32; x <= 56; x += 8) Line(p, x, 55, x, 65, 3); },
    // 19 (멋져) cool
    [](QPainter &p) { Face(p); Box(p, QRectF(18, 28, 24, 14), QColor(0x20, 0x20, 0x30), 4);
                      // The bridge from x 40 to 48 overlaps both lenses, which end at 42 and begin
                      // at 46.
                      Box(p, QRectF(46, 28, 24, 14), QColor(0x20, 0x20, 0x30), 4); Line(p, 40, 32, 48, 32, 4);
                      Smile(p); },
    // 20 (나뻐) bad
    [](QPainter &p) { Face(p); Line(p, 24, 32, 38, 36); Line(p, 64, 32, 50, 36); Eyes(p); Frown(p); },
    // 21 (헤롱) dizzy
    [](QPainter &p) { Face(p);
                      // Two open arcs of radius 8 and 4 round the same centre pass for a spiral in
                      // each eye.
                      for (QPointF c : {QPointF(32, 36), QPointF(56, 36)}) {
                          Arc(p, c.x() - 8, c.y() - 8, 16, 16, 0, 300, 3); Arc(p, c.x() - 4, c.y() - 4, 8, 8, 90, 270, 3);
                      }
                      Arc(p, 32, 56, 24, 10, 180, 180, 4); },
    // 22 (삐질) sweat drop
    [](QPainter &p) { Face(p); Line(p, 24, 38, 38, 38); Line(p, 50, 38, 64, 38); Line(p, 34, 60, 54, 60);
                      Oval(p, QRectF(64, 18, 12, 20), QColor(0x70, 0xB8, 0xF0)); },
    // 23 (큰웃음) big laugh
    [](QPainter &p) { Face(p); Arc(p, 22, 30, 18, 14, 20, 140); Arc(p, 48, 30, 18, 14, 20, 140);
                      OpenMouth(p, QRectF(20, 46, 48, 26)); },
    // 24 (담배) cigarette
    [](QPainter &p) { p.save(); p.translate(44, 50); p.rotate(-30); Box(p, QRectF(-34, -6, 52, 12), Qt::white, 2);
                      // All three parts share the turned coordinates: paper from -34 to 18, filter
                      // from 18 to 34, ember from -38 to -32. The turn of -30 degrees lifts the
                      // filter end, at the right.
                      Box(p, QRectF(18, -6, 16, 12), QColor(0xE0, 0x90, 0x40), 2);
                      Box(p, QRectF(-38, -6, 6, 12), QColor(0xF0, 0x50, 0x20), 2); p.restore();
                      // The smoke comes after the restore and so uses canvas coordinates again.
                      Arc(p, 4, 4, 20, 24, 90, 180, 3); },
    // 25 (김밥) seaweed roll
    [](QPainter &p) { Oval(p, QRectF(10, 10, 68, 68), QColor(0x20, 0x30, 0x20)); Oval(p, QRectF(18, 18, 52, 52), Qt::white);
                      Oval(p, QRectF(32, 28, 10, 10), QColor(0xF0, 0x90, 0x30));
                      Oval(p, QRectF(46, 30, 10, 10), QColor(0xF0, 0xD0, 0x30));
                      Oval(p, QRectF(38, 46, 12, 10), QColor(0x40, 0xA0, 0x40)); },
    // 26 (만두) dumpling
    [](QPainter &p) { QPainterPath d; d.moveTo(8, 62); d.cubicTo(12, 14, 76, 14, 80, 62); d.closeSubpath();
                      // The pleats are centred on x 28, 38, 48 and 58; taking 6 from x moves each
                      // 12 wide ellipse to its centre.
                      Shape(p, d, QColor(0xF8, 0xF0, 0xE0)); for (int x = 28; x <= 60; x += 10) Arc(p, x - 6, 26, 12, 12, 200, 140, 3); },
    // 27 (밥) rice bowl
    [](QPainter &p) { Oval(p, QRectF(14, 18, 60, 36), Qt::white); QPainterPath b; b.moveTo(8, 40);
                      // The arc's ellipse has its middle at y 40, the height of the rim, so it
                      // starts just where the line ended. The bowl is drawn last and hides the
                      // rice below the rim.
                      b.lineTo(80, 40); b.arcTo(QRectF(8, 8, 72, 64), 0, -180); Shape(p, b, QColor(0x30, 0x60, 0xB0)); },
    // 28 (소주) soju bottle
    [](QPainter &p) { QPainterPath b; b.moveTo(36, 6); b.lineTo(52, 6); b.lineTo(52, 24); b.lineTo(62, 36);
                      b.lineTo(62, 82); b.lineTo(26, 82); b.lineTo(26, 36); b.lineTo(36, 24); b.closeSubpath();
                      Shape(p, b, QColor(0x40, 0xB0, 0x60)); Box(p, QRectF(28, 48, 32, 20), Qt::white, 2); },
    // 29 (맥주) beer
    [](QPainter &p) { Box(p, QRectF(14, 22, 46, 60), QColor(0xF0, 0xB0, 0x20), 4);
                      // The handle is the right half of its ellipse, and the foam is drawn last to
                      // cover the top edge of the mug.
                      Arc(p, 52, 34, 24, 32, -90, 180, 6); Oval(p, QRectF(10, 10, 54, 22), Qt::white); },
    // 30 (도깨비) goblin
    [](QPainter &p) { QPainterPath h; h.moveTo(20, 24); h.lineTo(26, 0); h.lineTo(36, 18); h.moveTo(68, 24);
                      // Each horn is an open outline, which Qt still fills as if closed. The face
                      // drawn next covers the missing base lines.
                      h.lineTo(62, 0); h.lineTo(52, 18); Shape(p, h, QColor(0xF0, 0xE0, 0x90));
                      Face(p, QColor(0x60, 0x90, 0xE0), QColor(0x30, 0x50, 0xA0)); Eyes(p);
                      OpenMouth(p, QRectF(28, 54, 32, 14), Qt::white); },
    // 31 (태극기) flag
    [](QPainter &p) { Line(p, 8, 10, 8, 84, 5); Box(p, QRectF(10, 12, 72, 50), Qt::white, 2);
                      // Two half pies, the second with a negative span to go round the other way,
                      // fill the disc. With no pen they meet without a line between them. The disc
                      // and the cloth share the centre (46, 37).
                      p.setPen(Qt::NoPen); p.setBrush(QColor(0xD0, 0x20, 0x30)); p.drawPie(QRectF(32, 23, 28, 28), 0, 180 * 16);
                      p.setBrush(QColor(0x10, 0x40, 0xA0)); p.drawPie(QRectF(32, 23, 28, 28), 0, -180 * 16);
                      for (QPointF c : {QPointF(20, 22), QPointF(72, 22), QPointF(20, 52), QPointF(72, 52)})
                          Line(p, c.x() - 5, c.y(), c.x() + 5, c.y(), 3); },
    // 32 (폭탄) bomb
    [](QPainter &p) { Oval(p, QRectF(10, 24, 58, 58), QColor(0x30, 0x30, 0x38)); Line(p, 54, 30, 66, 16, 5, QColor(0x90, 0x70, 0x40));
                      Shape(p, StarPath(QPointF(70, 12), 11, 5), QColor(0xFF, 0xA0, 0x20), 2); },
    // 33 (별) star
    [](QPainter &p) { Shape(p, StarPath(QPointF(44, 47), 40, 17), QColor(0xFF, 0xD0, 0x20)); },
    // 34 (달) moon
    [](QPainter &p) { QPainterPath m; m.addEllipse(QRectF(10, 8, 70, 70)); QPainterPath cut; cut.addEllipse(QRectF(30, 0, 66, 66));
                      // A crescent remains at the left and the bottom when the second circle,
                      // shifted up and right, is cut out of the first.
                      Shape(p, m.subtracted(cut), QColor(0xF8, 0xD8, 0x40)); },
    // 35 (입술) lips
    [](QPainter &p) { QPainterPath l; l.moveTo(8, 44); l.cubicTo(24, 20, 38, 26, 44, 34); l.cubicTo(50, 26, 64, 20, 80, 44);
                      l.cubicTo(64, 72, 24, 72, 8, 44); Shape(p, l, QColor(0xE0, 0x30, 0x50)); Line(p, 14, 44, 74, 44, 3, QColor(0x90, 0x10, 0x20)); },
    // 36 (돈) money
    [](QPainter &p) { Oval(p, QRectF(8, 8, 72, 72), QColor(0xF0, 0xC0, 0x30)); Oval(p, QRectF(18, 18, 52, 52), QColor(0xF8, 0xD8, 0x60));
                      // The text uses the coin's own square, so the won sign is centred on it.
                      Text(p, QRectF(8, 8, 72, 72), QStringLiteral("\u20A9"), QColor(0x90, 0x60, 0x00), 44); },
    // 37 (케익) cake
    [](QPainter &p) { Box(p, QRectF(10, 44, 68, 36), QColor(0xF8, 0xE8, 0xC8), 4); Box(p, QRectF(10, 44, 68, 12), QColor(0xF0, 0x90, 0xB0), 4);
                      // The flame reaches down to y 20 and covers the top of the candle, which
                      // starts at y 18.
                      Line(p, 44, 18, 44, 42, 6, QColor(0x60, 0x90, 0xE0)); Oval(p, QRectF(38, 4, 12, 16), QColor(0xFF, 0xA0, 0x20)); },
    // 38 (당근) carrot
    [](QPainter &p) { QPainterPath c; c.moveTo(20, 26); c.lineTo(60, 30); c.lineTo(26, 84); c.closeSubpath();
                      // Only the root is shifted by (6, -4); the leaves are placed in canvas
                      // coordinates, so moving the root means moving them too.
                      p.save(); p.translate(6, -4); Shape(p, c, QColor(0xF0, 0x80, 0x20)); p.restore();
                      Line(p, 40, 20, 44, 4, 6, QColor(0x40, 0xA0, 0x40)); Line(p, 44, 22, 62, 8, 6, QColor(0x40, 0xA0, 0x40)); },
    // 39 (커피) coffee
    [](QPainter &p) { QPainterPath c; c.moveTo(12, 34); c.lineTo(64, 34); c.lineTo(58, 78); c.lineTo(18, 78); c.closeSubpath();
                      // The coffee's surface spans y 30 to 40 and is drawn last, over the cup's
                      // rim at y 34.
                      Shape(p, c, Qt::white); Arc(p, 54, 40, 24, 24, -90, 180, 6); Oval(p, QRectF(14, 30, 48, 10), QColor(0x70, 0x40, 0x20));
                      Arc(p, 26, 4, 12, 22, 90, 180, 3); Arc(p, 40, 4, 12, 22, 90, 180, 3); },
    // 40 (사랑) love
    [](QPainter &p) { Heart(p, QPointF(44, 46), 34); },
    // 41 (이별) broken heart
    [](QPainter &p) { QPainterPath h = HeartPath(QPointF(44, 46), 34); QPainterPath left; left.moveTo(0, 0); left.lineTo(46, 0);
                      // The right side of this polygon is the zigzag crack. One half is the heart
                      // inside the polygon and the other the heart outside it, so both broken
                      // edges fit each other.
                      left.lineTo(38, 30); left.lineTo(50, 50); left.lineTo(40, 88); left.lineTo(0, 88); left.closeSubpath();
                      // The halves move 4 units apart to each side, a gap of 8 units or 2 finished
                      // pixels, and are offset in height as well.
                      p.save(); p.translate(-4, 2); Shape(p, h.intersected(left), QColor(0x90, 0x50, 0x90)); p.restore();
                      p.save(); p.translate(4, -2); Shape(p, h.subtracted(left), QColor(0x90, 0x50, 0x90)); p.restore(); },
    // 42 (똥) poop
    [](QPainter &p) { const QColor b(0xA0, 0x68, 0x30); Oval(p, QRectF(8, 56, 72, 26), b); Oval(p, QRectF(16, 36, 56, 24), b);
                      // The tiers go from the bottom up, so each one overlaps the one below it.
                      Oval(p, QRectF(26, 18, 36, 22), b); Oval(p, QRectF(38, 6, 14, 16), b); Dot(p, 34, 64, 4); Dot(p, 54, 64, 4); },
    // 43 (해) sun
    [](QPainter &p) { for (int i = 0; i < 8; ++i) { const qreal a = i * M_PI / 4;
                          // Eight rays, 45 degrees apart, run from radius 28 to 40; with their
                          // round caps they end at 43, just inside the half canvas of 44. The disc
                          // follows and covers where the caps touch it.
                          Line(p, 44 + 28 * std::cos(a), 44 + 28 * std::sin(a), 44 + 40 * std::cos(a), 44 + 40 * std::sin(a), 6, QColor(0xF0, 0x90, 0x10)); }
                      Oval(p, QRectF(20, 20, 48, 48), QColor(0xFF, 0xC0, 0x20)); },
    // 44 (선물) gift
    [](QPainter &p) { Box(p, QRectF(10, 34, 68, 48), QColor(0xE0, 0x40, 0x50), 3); Box(p, QRectF(6, 24, 76, 14), QColor(0xE8, 0x50, 0x60), 3);
                      // The ribbon is filled without an outline, so it runs unbroken across the
                      // lid and the box.
                      p.fillRect(QRectF(38, 24, 12, 58), QColor(0xF8, 0xD0, 0x40)); Oval(p, QRectF(22, 8, 22, 18), QColor(0xF8, 0xD0, 0x40));
                      Oval(p, QRectF(44, 8, 22, 18), QColor(0xF8, 0xD0, 0x40)); },
    // 45 (음악) music
    [](QPainter &p) { Oval(p, QRectF(10, 60, 24, 18), QColor(0x30, 0x50, 0xB0)); Oval(p, QRectF(50, 52, 24, 18), QColor(0x30, 0x50, 0xB0));
                      Line(p, 32, 68, 32, 16, 5); Line(p, 72, 60, 72, 8, 5); Line(p, 32, 16, 72, 8, 10); },
    // 46 (사과) apple
    [](QPainter &p) { QPainterPath a; a.moveTo(44, 26); a.cubicTo(10, 6, 0, 60, 30, 80); a.cubicTo(38, 86, 50, 86, 58, 80);
                      // The two sides mirror each other about x 44, so a control point changed on
                      // one side needs its partner changed too.
                      a.cubicTo(88, 60, 78, 6, 44, 26); Shape(p, a, QColor(0xE0, 0x30, 0x30)); Line(p, 44, 26, 48, 8, 5, QColor(0x70, 0x40, 0x20));
                      Oval(p, QRectF(50, 8, 20, 10), QColor(0x40, 0xA0, 0x40)); },
    // 47 (고양이) cat
    [](QPainter &p) { const QColor c(0xB0, 0xB0, 0xB8); QPainterPath ears; ears.moveTo(12, 40); ears.lineTo(16, 6); ears.lineTo(40, 22);
                      // The ears are open at their base; the head is drawn over them and hides
                      // that.
                      ears.moveTo(76, 40); ears.lineTo(72, 6); ears.lineTo(48, 22); Shape(p, ears, c); Oval(p, QRectF(8, 16, 72, 66), c);
                      Dot(p, 32, 44); Dot(p, 56, 44); Oval(p, QRectF(40, 54, 8, 6), QColor(0xF0, 0x80, 0x90));
                      // Two whiskers on each side start at y 54 and 62 and meet at y 58 beside the
                      // nose.
                      for (int dy : {-4, 4}) { Line(p, 4, 58 + dy, 26, 58, 2); Line(p, 84, 58 + dy, 62, 58, 2); } },
    // 48 (휴대폰) mobile phone
    [](QPainter &p) { Box(p, QRectF(24, 4, 40, 80), QColor(0x40, 0x48, 0x58), 8); p.fillRect(QRectF(30, 14, 28, 42), QColor(0x90, 0xD0, 0xF0));
                      // A grid of nine keys with columns at x 34, 44 and 54 and rows at y 62, 69
                      // and 76.
                      for (int r = 0; r < 3; ++r) for (int c = 0; c < 3; ++c) Dot(p, 34 + c * 10, 62 + r * 7, 2); },
    // 49 (메달) medal
    [](QPainter &p) { QPainterPath r; r.moveTo(24, 2); r.lineTo(40, 2); r.lineTo(50, 36); r.lineTo(38, 36); r.closeSubpath();
                      r.moveTo(64, 2); r.lineTo(48, 2); r.lineTo(38, 36); r.lineTo(50, 36); r.closeSubpath(); Shape(p, r, QColor(0x30, 0x60, 0xD0));
                      // The disc starts at y 32 and hides the ribbon ends at y 36, so it has to
                      // follow them.
                      Oval(p, QRectF(18, 32, 52, 52), QColor(0xF0, 0xC0, 0x30)); Shape(p, StarPath(QPointF(44, 59), 16, 7), QColor(0xFF, 0xE8, 0x80), 2); },
    // 50 (시계) clock
    [](QPainter &p) { Oval(p, QRectF(8, 8, 72, 72), Qt::white); Line(p, 44, 44, 44, 20, 6); Line(p, 44, 44, 62, 52, 5);
                      // Twelve hour marks, 30 degrees apart, on a circle of radius 30.
                      for (int i = 0; i < 12; ++i) { const qreal a = i * M_PI / 6; Dot(p, 44 + 30 * std::cos(a), 44 + 30 * std::sin(a), 2); } },
    // 51 (별) second star slot: text always shows slot 33, this picture is offered in the picker only
    [](QPainter &p) { Shape(p, StarPath(QPointF(44, 47), 40, 17), QColor(0xFF, 0xB0, 0x40)); Dot(p, 36, 46, 4); Dot(p, 52, 46, 4); },
    // 52 (하트) heart
    [](QPainter &p) { Heart(p, QPointF(44, 46), 34, QColor(0xFF, 0x70, 0xB0)); Heart(p, QPointF(44, 44), 14, QColor(0xFF, 0xC0, 0xE0)); },
    // 53 (구름) cloud
    [](QPainter &p) { QPainterPath c; for (QRectF r : {QRectF(6, 38, 36, 34), QRectF(22, 18, 44, 44), QRectF(48, 34, 36, 36)}) {
                          // United rather than just added, so that the outline follows the outer
                          // contour and does not cross the cloud where the circles overlap.
                          QPainterPath part; part.addEllipse(r); c = c.united(part); }
                      // The rectangle fills the dips between the circles to give a flat underside.
                      QPainterPath base; base.addRect(QRectF(24, 50, 44, 22)); Shape(p, c.united(base), QColor(0xD8, 0xE8, 0xF8)); },
    // 54 (편지) letter
    [](QPainter &p) { Box(p, QRectF(6, 18, 76, 54), Qt::white, 3); QPainterPath f; f.moveTo(8, 20); f.lineTo(44, 50); f.lineTo(80, 20);
                      p.setPen(InkPen(4)); p.setBrush(Qt::NoBrush); p.drawPath(f); Heart(p, QPointF(44, 58), 8); },
    // 55 (우산) umbrella
    [](QPainter &p) { QPainterPath u; u.moveTo(4, 44); u.arcTo(QRectF(4, 6, 80, 76), 180, -180); for (int i = 3; i >= 0; --i)
                          u.quadTo(QPointF(14 + i * 20, 36), QPointF(4 + i * 20, 44)); Shape(p, u, QColor(0x40, 0x80, 0xE0));
                      // The canopy above arches from (4, 44) to (84, 44) and returns in four
                      // scallops ending at x 64, 44, 24 and 4. The handle hangs from its middle,
                      // and the hook's right end lies at x 44, where it joins the shaft.
                      Line(p, 44, 44, 44, 76, 5); Arc(p, 30, 66, 14, 16, 180, 180, 5); },
};

constexpr int EmoticonCount = int(sizeof(Emoticons) / sizeof(Emoticons[0]));
// Catches a missing or extra entry, but not two entries in the wrong order, which would put
// pictures under each other's file names.
static_assert(EmoticonCount == 56);

// Runs one drawing on an 88 x 88 canvas and averages it down to 22 x 22.
QImage DrawEmoticon(const Drawing &draw)
{
    QImage big(Canvas, Canvas, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the ground must be painted first.
    big.fill(Qt::white);
    {
        // The block ends the painter before the image is read for scaling.
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    // The last conversion drops the unused fourth byte, so the file is plain RGB without
    // transparency.
    return big.scaled(EmoSize, EmoSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB888);
}

// --- Notification pop-up ---

const QColor Outside(255, 0, 255);
const QColor PopupBorder(0x6F, 0x97, 0xC1);
const QColor PopupCaption(0xDD, 0xE8, 0xF4);

// Paints a 237 x 117 window as two filled shapes, one inside the other, on a magenta ground. The
// part of the outer shape left showing is the border, one pixel wide, so no outline is stroked.
QImage DrawNotifyBackground()
{
    constexpr int W = 237, H = 117;
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(Outside);
    QPainter p(&image);
    // No antialiasing on the outline: magenta must stay exact where the window ends.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, W, H), 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(PopupBorder);
    p.drawPath(outline);
    QPainterPath inner;
    // Inset by 1 on every side, with the corner radius reduced from 7 to 6 to keep the border even
    // round the corners.
    inner.addRoundedRect(QRectF(1, 1, W - 2, H - 2), 6, 6);
    QLinearGradient body(0, 0, 0, H);
    body.setColorAt(0, PopupCaption);
    // 0.22 of the height is about y 26, so the stronger caption tone fades out just above the
    // dividing line at y 27.
    body.setColorAt(0.22, QColor(0xF4, 0xF8, 0xFC));
    body.setColorAt(1, Qt::white);
    p.setBrush(body);
    p.drawPath(inner);
    p.setPen(QColor(0xC2, 0xD3, 0xE5));
    // From x 8 to 228, which leaves 8 pixels free at either side.
    p.drawLine(8, 27, W - 9, 27);
    return image;
}

// A vertical strip of three 16 x 16 frames (normal, hover, pressed) with a glyph.
QImage DrawSmallButton(const std::function<void(QPainter &, const QColor &)> &glyph)
{
    QImage strip(16, 48, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fills[3] = {QColor(0, 0, 0, 0), QColor(0xC8, 0xDC, 0xF0), QColor(0xA0, 0xC0, 0xE0)};
    for (int i = 0; i < 3; ++i) {
        p.save();
        // Each glyph can draw in its own 0 to 16 square. Without the save and restore the shifts
        // would add up, and the third frame would start at 0 + 16 + 32 = 48, below the strip.
        p.translate(0, i * 16);
        // The first frame gets no plate, only the glyph on a transparent ground.
        if (i) {
            p.setPen(QColor(0x6F, 0x97, 0xC1));
            p.setBrush(fills[i]);
            // The half pixel puts the one pixel wide outline on pixel centres, which keeps it
            // sharp despite antialiasing.
            p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
        }
        glyph(p, QColor(0x3A, 0x5A, 0x80));
        p.restore();
    }
    return strip;
}

// Stacks three 56 x 20 frames into one 56 x 60 strip, as the small buttons do, but with the label
// and a plate in each frame.
QImage DrawYesButton()
{
    constexpr int W = 56, H = 20;
    QImage strip(W, H * 3, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tops[3] = {QColor(0xFF, 0xFF, 0xFF), QColor(0xEE, 0xF5, 0xFF), QColor(0xC8, 0xDC, 0xF0)};
    for (int i = 0; i < 3; ++i) {
        // The gradient is given in strip coordinates, so it must move with the frame: the third
        // one runs from y 40 to 60.
        QLinearGradient g(0, i * H, 0, (i + 1) * H);
        g.setColorAt(0, tops[i]);
        g.setColorAt(1, QColor(0xD6, 0xE4, 0xF2));
        p.setPen(PopupBorder);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(0.5, i * H + 0.5, W - 1, H - 1), 4, 4);
        QFont font(QStringLiteral("Noto Sans CJK KR"));
        font.setPixelSize(12);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(0x2A, 0x4A, 0x70));
        // In the third frame the label sits one pixel lower, as if pushed in.
        p.drawText(QRectF(0, i * H + (i == 2 ? 1 : 0), W, H), Qt::AlignCenter, QStringLiteral("수락"));
    }
    return strip;
}

QImage DrawCaptionIcon()
{
    QImage image(22, 22, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(2, 3, 18, 13), 5, 5);
    bubble.moveTo(6, 15);
    bubble.lineTo(5, 20);
    bubble.lineTo(11, 15);
    p.setPen(QPen(QColor(0xC2, 0x7B, 0x0B), 1.5));
    p.setBrush(QColor(0xFF, 0xD2, 0x5A));
    // Merges the tail into the bubble, so the outline runs round both without a line where they
    // overlap.
    p.drawPath(bubble.simplified());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC2, 0x7B, 0x0B));
    // Three dots, 4 pixels apart and centred on the bubble's middle at x 11.
    for (int x : {7, 11, 15})
        p.drawEllipse(QPointF(x, 9.5), 1.3, 1.3);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    // Comes first because drawing text needs the application object, and because it removes Qt's
    // own options from argc and argv before the folder is looked up.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <core/resources folder>\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    // A folder that already exists is fine. If one cannot be made, the saves into it fail and
    // report that.
    QDir().mkpath(root + QStringLiteral("/emoticons"));
    QDir().mkpath(root + QStringLiteral("/notify"));
    // Collected with &= rather than &&, so every picture is still drawn and saved after a failure.
    // File numbers start at 1: slot 0 becomes EMO_1.png and slot 55 becomes EMO_56.png.
    bool ok = true;
    for (int i = 0; i < EmoticonCount; ++i)
        ok &= Save(DrawEmoticon(Emoticons[i]), root + QStringLiteral("/emoticons/EMO_%1.png").arg(i + 1));

    const QString notify = root + QStringLiteral("/notify/");
    ok &= Save(DrawNotifyBackground(), notify + QStringLiteral("BMP_BG_NOTIFY_2.png"));
    ok &= Save(DrawCaptionIcon(), notify + QStringLiteral("BMP_NOTIFY_CAPTIONICON.png"));
    ok &= Save(DrawYesButton(), notify + QStringLiteral("BMP_BTN_NOTIFY_YES.png"));
    // The cross spans 4.5 to 11.5 both ways, centred on (8, 8) of the frame.
    ok &= Save(DrawSmallButton([](QPainter &p, const QColor &c) {
                   p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
                   p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
                   p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
               }),
               notify + QStringLiteral("BMP_BTN_NOTIFY_CLOSE.png"));
    ok &= Save(DrawSmallButton([](QPainter &p, const QColor &c) {
                   p.setPen(QPen(c, 1.6));
                   p.setBrush(Qt::NoBrush);
                   p.drawEllipse(QPointF(8, 8), 3, 3);
                   // Eight short teeth from radius 4.2 to 6 around the ring of radius 3 make a
                   // gear.
                   for (int i = 0; i < 8; ++i) {
                       const qreal a = i * M_PI / 4;
                       p.drawLine(QPointF(8 + 4.2 * std::cos(a), 8 + 4.2 * std::sin(a)),
                                  QPointF(8 + 6 * std::cos(a), 8 + 6 * std::sin(a)));
                   }
               }),
               notify + QStringLiteral("BMP_BTN_NOTIFY_OPTIONS.png"));
    // 1 means at least one picture could not be written; a missing folder argument has already
    // returned 2.
    return ok ? 0 : 1;
}
