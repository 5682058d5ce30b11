// Draws the built-in skin pictures into core/resources/skin/ (run it again after changing a
// colour or a glyph, then commit the PNGs):
//   g++ -std=c++20 -fPIC draw_skin_pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw
//   QT_QPA_PLATFORM=offscreen /tmp/draw core/resources/skin
// Frame pieces mark what lies outside the window in magenta; buttons and marks that sit on
// the frame use an alpha channel instead.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

// Paints window-frame pieces, caption and dialog buttons and a small icon, and writes each one as
// a PNG. The target folder is held in g_out, which Save reads for each picture, so main sets it
// before the first drawing function runs. Frame pieces are opaque images filled pixel by pixel
// from row and column rules; they share one palette and the same order of border, highlight and
// inside colour, so corners, edges and middle pieces meet without a visible step. Buttons are
// painted with QPainter through Strip, which stacks their three states in one transparent image.
QString g_out;

const QColor Outside(255, 0, 255);
const QColor Border(0x6F, 0x97, 0xC1);
// Serves both as the one-pixel highlight inside the border and as the white of glyphs, icon dots
// and button text, so a change here shows in all of them.
const QColor Light(0xFF, 0xFF, 0xFF);
const QColor Body(0xF3, 0xF5, 0xF8);
const QColor Footer(0xE6, 0xED, 0xF4);
const QColor FooterLine(0xCC, 0xD9, 0xE6);
const QColor CaptionLine(0xC2, 0xD3, 0xE5);

// Takes the bare name, because the ".png" added here is also what tells QImage::save the format. A
// failed write is reported on stderr and the run goes on with the next picture.
void Save(const QImage &image, const char *name)
{
    const QString path = g_out + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    if (!image.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// RGB32 has no alpha channel, so the Outside colour reaches the file as an ordinary pixel value.
QImage Opaque(int w, int h, const QColor &fill)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

QImage Clear(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; without this fill whatever the painter leaves untouched
    // would be noise instead of transparent.
    image.fill(Qt::transparent);
    return image;
}

// Caption band colour at window row y (rows 0..26).
QColor CaptionAt(int y)
{
    if (y <= 0)
        return Border;
    if (y == 1)
        return Light;
    if (y >= 26)
        return CaptionLine;
    // Rows 2 to 25 run through the gradient, t going from 0 to exactly 1. Row 13 gives t = 11/23,
    // about 0.478, and a red of 251 - 28 * 0.478, cut down to 237.
    const double t = (y - 2) / 23.0;
    auto mix = [t](int a, int b) {
        return int(a + (b - a) * t);
    };
    return QColor(mix(0xFB, 0xDF), mix(0xFD, 0xE9), mix(0xFF, 0xF4));
}

// Columns cut off by the rounded corner in its first rows (from the corner outwards).
const int CornerInset[] = {4, 2, 1, 1};

// A 6-wide corner of the top band; mirrored for the right side.
QImage TopCorner(bool right)
{
    QImage image = Opaque(6, 27, Body);
    for (int y = 0; y < 27; ++y) {
        const int inset = y < 4 ? CornerInset[y] : 0;
        // The inset of the row above tells how far the border must reach sideways to stay unbroken
        // where the curve steps. Row 1 has inset 2 and previous 4: columns 0 and 1 are outside, 2
        // and 3 border, 4 and 5 highlight. Row 0 has no row above and is border from its inset to
        // the edge.
        const int previous = y == 0 ? 6 : (y - 1 < 4 ? CornerInset[y - 1] : 0);
        for (int x = 0; x < 6; ++x) {
            QColor c;
            if (x < inset)
                c = Outside;
            else if (y == 0 || x < qMax(inset + 1, previous))
                c = Border;
            else if (x == inset + 1 || y == 1)
                c = Light;
            else
                c = CaptionAt(y);
            // The colours are worked out for the left corner only; the right one writes the same
            // column counted from the other side, 5 - x.
            image.setPixelColor(right ? 5 - x : x, y, c);
        }
    }
    return image;
}

// The same stepping as TopCorner turned upside down: d counts rows from the bottom, so CornerInset
// is read from the last row upwards. The width is a parameter because the left piece is 6 wide and
// the right one 16; the curve still takes at most the outer 4 columns.
QImage BottomCorner(int w, bool right, const QColor &inside)
{
    QImage image = Opaque(w, 16, inside);
    for (int row = 0; row < 16; ++row) {
        const int d = 15 - row; // distance from the bottom edge
        const int inset = d < 4 ? CornerInset[d] : 0;
        const int previous = d == 0 ? w : (d - 1 < 4 ? CornerInset[d - 1] : 0);
        for (int x = 0; x < w; ++x) {
            QColor c;
            if (x < inset)
                c = Outside;
            else if (d == 0 || x < qMax(inset + 1, previous))
                c = Border;
            else if (x == inset + 1 || d == 1)
                c = Light;
            else
                c = inside;
            image.setPixelColor(right ? w - 1 - x : x, row, c);
        }
    }
    return image;
}

// A vertical edge piece: border, highlight, inside colour (mirrored on the right).
QImage Edge(int h, bool right, const std::function<QColor(int)> &inside)
{
    QImage image = Opaque(3, h, Body);
    for (int y = 0; y < h; ++y) {
        // The inside colour is asked for once per row, so an edge can carry horizontal bands such
        // as those of LargeFooterAt and line up with the middle piece next to it.
        const QColor cols[3] = {Border, Light, inside(y)};
        for (int x = 0; x < 3; ++x)
            image.setPixelColor(right ? 2 - x : x, y, cols[x]);
    }
    return image;
}

// The colour depends on the row alone, so all columns are equal and the piece can be repeated or
// stretched sideways without a seam.
QImage Rows(int w, int h, const std::function<QColor(int)> &rowColour)
{
    QImage image = Opaque(w, h, Body);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, rowColour(y));
    return image;
}

QColor LargeFooterAt(int y)
{
    return y == 0 ? FooterLine : (y == 1 ? Light : Footer);
}

QColor BottomAt(int y, const QColor &inside)
{
    // Matches BottomCorner's 16 rows: row 15 is its d == 0 border and row 14 its d == 1 highlight.
    // A change of height has to be made in both.
    return y == 15 ? Border : (y == 14 ? Light : inside);
}

void DrawFramePieces()
{
    Save(TopCorner(false), "BMP_FORM_BG_LEFTTOP");
    Save(TopCorner(true), "BMP_FORM_BG_RIGHTTOP");
    Save(Rows(24, 27, CaptionAt), "BMP_FORM_BG_TOP");
    // Shifted by 3, the 24 rows show window rows 3 to 26: the gradient without the border and
    // highlight, ending in the caption line.
    Save(Rows(24, 24, [](int y) { return CaptionAt(y + 3); }), "BMP_FORM_BG_CAPTIONBAR");

    auto body = [](int) {
        return Body;
    };
    for (bool right : {false, true}) {
        const QByteArray side = right ? "BMP_FORM_BG_RIGHT" : "BMP_FORM_BG_LEFT";
        Save(Edge(right ? 11 : 10, right, body), side + "1");
        Save(Edge(10, right, body), side + "2");
        Save(Edge(5, right, body), side + "3_20");
        // The 25-row edges take their colours from LargeFooterAt, as the 25-row centre piece below
        // does, so the footer line runs across all three.
        Save(Edge(25, right, LargeFooterAt), side + "3_40");
    }
    Save(Rows(10, 11, [](int) { return Body; }), "BMP_FORM_BG_CENTER1");
    Save(Rows(10, 10, [](int) { return Body; }), "BMP_FORM_BG_CENTER2");
    Save(Rows(10, 5, [](int) { return Body; }), "BMP_FORM_BG_CENTER3_20");
    Save(Rows(10, 25, LargeFooterAt), "BMP_FORM_BG_CENTER3_40");

    // Each bottom piece exists twice with the same shape: the plain name has the Footer colour
    // inside, the _0 name the Body colour.
    Save(BottomCorner(6, false, Footer), "BMP_FORM_BG_LEFTBOTTOM");
    Save(BottomCorner(6, false, Body), "BMP_FORM_BG_LEFTBOTTOM_0");
    Save(BottomCorner(16, true, Footer), "BMP_FORM_BG_RIGHTBOTTOM");
    Save(BottomCorner(16, true, Body), "BMP_FORM_BG_RIGHTBOTTOM_0");
    Save(Rows(10, 16, [](int y) { return BottomAt(y, Footer); }), "BMP_FORM_BG_BOTTOM");
    Save(Rows(10, 16, [](int y) { return BottomAt(y, Body); }), "BMP_FORM_BG_BOTTOM_0");
    Save(Rows(10, 13, [](int) { return Footer; }), "BMP_FORM_BG_BOTTOMBAR");
    Save(Rows(10, 13, [](int) { return Body; }), "BMP_FORM_BG_BOTTOMBAR_0");

    // Size grip: three diagonal rows of raised dots in the lower-right corner.
    QImage grip = Clear(15, 15);
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i <= row; ++i) {
            // Dots sit 4 pixels apart, row 0 being the one nearest the corner. Row 2 gives (2,10),
            // (6,6) and (10,2), a diagonal. Each dot is 2 by 2 pixels, three dark ones and a light
            // one at the lower right, which makes it look raised.
            const int x = 11 - 4 * (row - i) - 1, y = 11 - 4 * i - 1;
            grip.setPixelColor(x + 1, y + 1, Light);
            grip.setPixelColor(x, y, QColor(0x93, 0xAA, 0xC2));
            grip.setPixelColor(x + 1, y, QColor(0x93, 0xAA, 0xC2));
            grip.setPixelColor(x, y + 1, QColor(0x93, 0xAA, 0xC2));
        }
    Save(grip, "BMP_FORM_BG_RIGHTCORNER");

    QImage bar = Opaque(19, 2, Light);
    for (int x = 0; x < 19; ++x)
        bar.setPixelColor(x, 0, QColor(0xA3, 0xB9, 0xD0));
    Save(bar, "BMP_FORM_BG_TRANSPARENT_BAR");
}

// The values are also the position in a strip: Strip multiplies them by the frame height, so
// Normal is on top and Pressed at the bottom.
enum Frame { Normal, Hover, Pressed };

// A strip of three frames stacked vertically; draw paints one frame into its rectangle.
QImage Strip(int w, int h, const std::function<void(QPainter &, QRectF, Frame)> &draw)
{
    QImage image = Clear(w, 3 * h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // One painter serves all three frames, so pen, brush and font set for one frame are still
    // there in the next; a draw function must set all it relies on. With h = 17 the frames start
    // at rows 0, 17 and 34.
    for (int f = 0; f < 3; ++f)
        draw(p, QRectF(0, f * h, w, h), Frame(f));
    return image;
}

void CaptionButtonBack(QPainter &p, QRectF r, Frame f, bool danger)
{
    // A button at rest has no back at all, so the caption shows through around its glyph.
    if (f == Normal)
        return;
    // Moving the box in by half a pixel puts the middle of a one-pixel pen on pixel centres; on
    // whole coordinates antialiasing would smear the line over two pixels.
    const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
    if (danger) {
        p.setPen(Qt::NoPen);
        p.setBrush(f == Hover ? QColor(0xE2, 0x62, 0x57) : QColor(0xC0, 0x43, 0x38));
    } else {
        p.setPen(QPen(f == Hover ? QColor(0x9D, 0xB9, 0xD6) : QColor(0x7F, 0xA3, 0xC8), 1));
        p.setBrush(f == Hover ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xCF, 0xE0, 0xF1));
    }
    p.drawRoundedRect(box, 3, 3);
}

QColor GlyphColour(Frame f, bool danger)
{
    // Over the red back of a hovered or pressed close button the glyph turns white; otherwise both
    // states share one darker blue.
    if (danger && f != Normal)
        return Light;
    return f == Normal ? QColor(0x5E, 0x7C, 0x9C) : QColor(0x2F, 0x55, 0x80);
}

void DrawCaptionButtons()
{
    auto button = [](const char *name, bool danger, const std::function<void(QPainter &, QRectF)> &glyph) {
        Save(Strip(16, 17,
                   [&](QPainter &p, QRectF r, Frame f) {
                       CaptionButtonBack(p, r, f, danger);
                       // Set after the back is painted, since CaptionButtonBack leaves its own pen
                       // and brush behind. NoBrush keeps drawRect and drawPath glyphs as outlines.
                       p.setPen(QPen(GlyphColour(f, danger), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
                       p.setBrush(Qt::NoBrush);
                       glyph(p, r);
                   }),
             name);
    };
    button("BMP_FORM_SYSCLOSE", true, [](QPainter &p, QRectF r) {
        const QPointF c = r.center();
        p.drawLine(c + QPointF(-3.5, -3.5), c + QPointF(3.5, 3.5));
        p.drawLine(c + QPointF(-3.5, 3.5), c + QPointF(3.5, -3.5));
    });
    button("BMP_FORM_SYSMAXIMIZE", false, [](QPainter &p, QRectF r) {
        const QPointF c = r.center();
        p.drawRect(QRectF(c + QPointF(-4, -3.5), QSizeF(8, 7)));
        // A second line one pixel below the top edge thickens it into a title bar.
        p.drawLine(c + QPointF(-4, -2.5), c + QPointF(4, -2.5));
    });
    button("BMP_FORM_SYSRESTORE", false, [](QPainter &p, QRectF r) {
        const QPointF c = r.center();
        QPen pen = p.pen();
        pen.setWidthF(1.3);
        p.setPen(pen);
        p.drawRect(QRectF(c + QPointF(-4.5, -1.5), QSizeF(6.5, 5.5)));
        // Only the part of the rear window that the front one leaves visible: it starts on the
        // front's top edge at x = -2 and ends on its right edge at x = 2, which is -4.5 + 6.5.
        p.drawPolyline(QPolygonF({c + QPointF(-2, -1.5), c + QPointF(-2, -4), c + QPointF(4.5, -4),
                                  c + QPointF(4.5, 1.5), c + QPointF(2, 1.5)}));
    });
    button("BMP_FORM_SYSMINIMIZE", false, [](QPainter &p, QRectF r) {
        const QPointF c = r.center();
        p.drawLine(c + QPointF(-4, 3), c + QPointF(4, 3));
    });
    for (bool on : {false, true}) {
        button(on ? "BMP_FORM_BTN_STAYONTOP_ON" : "BMP_FORM_BTN_STAYONTOP_OFF", false, [on](QPainter &p, QRectF r) {
            // A pin: head, collar and needle; filled while the window stays on top.
            const QPointF c = r.center();
            QPainterPath head;
            head.addRoundedRect(QRectF(c + QPointF(-2.5, -5), QSizeF(5, 4.5)), 1, 1);
            if (on)
                p.setBrush(QColor(0x3C, 0x7B, 0xC4));
            p.drawPath(head);
            p.setBrush(Qt::NoBrush);
            p.drawLine(c + QPointF(-4.5, -0.5), c + QPointF(4.5, -0.5));
            p.drawLine(c + QPointF(0, -0.5), c + QPointF(0, 5));
        });
    }

    Save(Strip(7, 6,
               [](QPainter &p, QRectF r, Frame f) {
                   const QColor fill = f == Normal  ? QColor(0x8F, 0xAE, 0xCF)
                                       : f == Hover ? QColor(0xA9, 0xC6, 0xE4)
                                                    : QColor(0x6F, 0x92, 0xB8);
                   p.setPen(QPen(QColor(0x55, 0x7B, 0xA4), 1));
                   p.setBrush(fill);
                   p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
               }),
         "BMP_FORM_BTN_TRANSPARENT_GRIP");
}

void DrawDialogButtons()
{
    QFont font(QStringLiteral("Noto Sans CJK KR"));
    font.setPixelSize(12);
    auto button = [&font](const char *name, const QString &text, bool primary) {
        Save(Strip(60, 25,
                   [&](QPainter &p, QRectF r, Frame f) {
                       // The 1.5 inset leaves one transparent pixel all round once the one-pixel
                       // outline is drawn.
                       const QRectF box = r.adjusted(1.5, 1.5, -1.5, -1.5);
                       QLinearGradient g(box.topLeft(), box.bottomLeft());
                       const QColor top = primary ? QColor(0x6A, 0x9C, 0xD2) : QColor(0xFF, 0xFF, 0xFF);
                       const QColor bottom = primary ? QColor(0x47, 0x7D, 0xB9) : QColor(0xE3, 0xEA, 0xF2);
                       // Pressed swaps the two ends of the gradient, and the text below moves down
                       // a pixel with it. On the Cancel button lighter() cannot raise the white
                       // top any further, so hovering changes only its lower end.
                       g.setColorAt(0, f == Pressed ? bottom : (f == Hover ? top.lighter(108) : top));
                       g.setColorAt(1, f == Pressed ? top : (f == Hover ? bottom.lighter(108) : bottom));
                       p.setPen(QPen(primary ? QColor(0x35, 0x66, 0x9E) : QColor(0x98, 0xAE, 0xC6), 1));
                       p.setBrush(g);
                       p.drawRoundedRect(box, 3, 3);
                       p.setFont(font);
                       p.setPen(primary ? Light : QColor(0x33, 0x3B, 0x45));
                       p.drawText(box.translated(0, f == Pressed ? 1 : 0), Qt::AlignCenter, text);
                   }),
             name);
    };
    button("BMP_BTN_OK", QStringLiteral("확인"), true);
    button("BMP_BTN_CANCEL", QStringLiteral("취소"), false);
}

void DrawCaptionIcon()
{
    // A speech bubble: what the messenger is about.
    QImage icon = Clear(16, 16);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(1, 2, 14, 10), 4, 4);
    // The tail starts at y = 11, inside the bubble that ends at y = 12, so no gap can open between
    // them; simplified() then returns one outline without crossing edges.
    bubble.moveTo(4, 11);
    bubble.lineTo(3.5, 15);
    bubble.lineTo(8, 11);
    QLinearGradient g(0, 2, 0, 14);
    g.setColorAt(0, QColor(0x6E, 0xA6, 0xE0));
    g.setColorAt(1, QColor(0x33, 0x6F, 0xB4));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(bubble.simplified());
    p.setBrush(Light);
    // Centres at x = 5, 8 and 11 on y = 7, symmetric about the middle of the 14 by 10 bubble.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(5 + 3 * i, 7), 1.1, 1.1);
    // Ends painting before the image is written, as the painter would otherwise stay active on it
    // until the function returns.
    p.end();
    Save(icon, "BMP_FORM_CAPTIONICON");
}

} // namespace

int main(int argc, char **argv)
{
    // Must exist before any font or text is used, which DrawDialogButtons does.
    QGuiApplication app(argc, argv);
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(g_out);
    DrawFramePieces();
    DrawCaptionButtons();
    DrawDialogButtons();
    DrawCaptionIcon();
    return 0;
}
