/*
 * Paints button strips and small list pictures with QPainter, so no image files are read. Strip
 * looks a resource name up in a fixed table, sizes a pixmap from the entry and lets DrawFrame
 * paint the three states one below another; Icon and Mark paint the pictures that the two list
 * functions collect. The table and the lists are function-local statics, built on the first call
 * and shared from then on. Since QPixmap is involved, a QGuiApplication must exist before the
 * first call.
 */
#include "client/MainTabPictures.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

// A null Glyph is what marks a text strip; StripFont, DrawFrame and Strip branch on it, so a table
// entry fills either Text or Glyph.
struct StripLook
{
    QString Text;
    int Width; // text strips take the width of their text instead
    // Height of one frame; the finished strip is three times as high.
    int Height;
    QChar Glyph; // page buttons draw a glyph instead of the text
};

// Room left and right of a strip's text.
constexpr int TextPadding = 4;

// Strip measures with this font and DrawFrame draws with it, so a change here keeps the width and
// the text in step.
QFont StripFont(const StripLook &look, bool pressed)
{
    QFont font = look.Glyph.isNull() ? MainTabPictures::TextFont() : QFont();
    if (!look.Glyph.isNull())
        font.setPixelSize(15);
    // Overrides the bold that TextFont sets: normal and hover frames are drawn in regular weight,
    // only the pressed one in bold.
    font.setBold(pressed);
    return font;
}

const QHash<QString, StripLook> &Looks()
{
    // The trailing {} of the text entries gives a null QChar, which selects text drawing. Their
    // widths are not read, because Strip measures the text.
    static const QHash<QString, StripLook> looks = {
        {QStringLiteral("BMP_BG_MAIN_TEAMTAB"), {QString::fromUtf8("조직도"), 62, 26, {}}},
        {QStringLiteral("BMP_BG_MAIN_USERTAB"), {QString::fromUtf8("마이리스트"), 70, 26, {}}},
        {QStringLiteral("BMP_BG_MAIN_MSGTAB"), {QString::fromUtf8("쪽지함"), 62, 26, {}}},
        {QStringLiteral("BMP_BG_MAIN_LINKTAB"), {QString::fromUtf8("즐겨찾기"), 66, 26, {}}},
        {QStringLiteral("BMP_BG_MAIN_SCHOOLGROUPTAB"), {QString::fromUtf8("학교그룹"), 66, 26, {}}},
        {QStringLiteral("BMP_BTN_MAIN_LINK_URL"), {QString::fromUtf8("웹사이트"), 66, 22, {}}},
        {QStringLiteral("BMP_BTN_MAIN_LINK_PROGRAM"), {QString::fromUtf8("프로그램"), 66, 22, {}}},
        {QStringLiteral("BMP_BTN_MAIN_HISTORY_RECVMSG"), {{}, 26, 24, QChar(0x2199)}},
        {QStringLiteral("BMP_BTN_MAIN_HISTORY_SENDMSG"), {{}, 26, 24, QChar(0x2197)}},
        {QStringLiteral("BMP_BTN_MAIN_HISTORY_DIALOG"), {{}, 26, 24, QChar(0x2026)}},
        {QStringLiteral("BMP_BTN_MAIN_HISTORY_RECVFILE"), {{}, 26, 24, QChar(0x2193)}},
        {QStringLiteral("BMP_BTN_MAIN_HISTORY_SENDFILE"), {{}, 26, 24, QChar(0x2191)}},
        {QStringLiteral("BMP_BTN_MAIN_HISTORY_NOTIFY"), {{}, 26, 24, QChar(0x266A)}},
    };
    return looks;
}

// The state indexes the colour arrays unchecked, so it must be 0, 1 or 2.
void DrawFrame(QPainter &p, const QRect &r, const StripLook &look, int state)
{
    // normal, hover, pressed
    static const QColor tops[] = {QColor(246, 249, 252), QColor(232, 242, 253), QColor(205, 225, 250)};
    static const QColor bottoms[] = {QColor(222, 230, 238), QColor(205, 225, 250), QColor(176, 203, 236)};
    // The gradient uses strip coordinates, so it is made anew from r for each frame; a shared one
    // would stretch across all three.
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, tops[state]);
    fill.setColorAt(1, bottoms[state]);
    p.setPen(QColor(160, 178, 196));
    p.setBrush(fill);
    // The half-pixel inset centres the one-pixel outline on pixels and keeps it inside its own
    // frame: for y 26 to 52 it runs from 26.5 to 51.5.
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.setPen(state == 2 ? QColor(20, 70, 140) : QColor(50, 60, 70));
    p.setFont(StripFont(look, state == 2));
    p.drawText(r, Qt::AlignCenter, look.Glyph.isNull() ? look.Text : QString(look.Glyph));
}

// An invalid mark (a default QColor, {} in the calls) leaves the dot out. A shape outside 0 to 3
// would draw no body.
QPixmap Icon(const QColor &body, const QColor &mark, int shape)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(body.darker(150));
    p.setBrush(body);
    switch (shape) {
    case 0: // envelope
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
        p.drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
        break;
    case 1: // speech bubble
        p.drawRoundedRect(QRectF(1.5, 2.5, 13, 9), 3, 3);
        p.drawPolygon(QPolygonF({QPointF(4, 11), QPointF(4, 14.5), QPointF(7.5, 11)}));
        break;
    case 2: // document
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 5.5));
        p.drawLine(QPointF(5.5, 8.5), QPointF(10.5, 8.5));
        break;
    case 3: // bell
    {
        // The curve mirrors around x = 8, and the clapper below it spans y 12 to 15.
        QPainterPath bell;
        bell.moveTo(3, 12);
        bell.cubicTo(4, 10, 4, 3, 8, 3);
        bell.cubicTo(12, 3, 12, 10, 13, 12);
        bell.closeSubpath();
        p.drawPath(bell);
        p.drawEllipse(QPointF(8, 13.5), 1.5, 1.5);
        break;
    }
    }
    if (mark.isValid()) {
        // Without this the dot would get the body's darker outline.
        p.setPen(Qt::NoPen);
        p.setBrush(mark);
        p.drawEllipse(QRectF(10, 9, 6, 6));
    }
    return pixmap;
}

QPixmap Mark(const QColor &colour, QChar letter)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(140));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(0.5, 0.5, 11, 11), 2, 2);
    // Text takes the pen's colour, so the outline pen is replaced once the square is drawn.
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(0, 0, 12, 12), Qt::AlignCenter, QString(letter));
    return pixmap;
}

} // namespace

namespace MainTabPictures {

QFont TextFont()
{
    QFont font;
    // A pixel size keeps the text in proportion to the fixed frame heights of 22 and 26 at any
    // screen resolution.
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

QPixmap Strip(const QString &resourceName)
{
    const auto look = Looks().constFind(resourceName);
    if (look == Looks().constEnd())
        return {};
    // A text strip is as wide as its text in the pressed (bold) frame, the widest of the three.
    const int width = look->Glyph.isNull()
                          ? QFontMetrics(StripFont(*look, true)).horizontalAdvance(look->Text) + 2 * TextPadding
                          : look->Width;
    // With a height of 26 the strip is 78 high and its frames start at y 0, 26 and 52.
    QPixmap strip(width, look->Height * 3);
    // A new pixmap's content is undefined; clearing it keeps the area outside the rounded corners
    // transparent.
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int state = 0; state < 3; ++state)
        DrawFrame(p, QRect(0, state * look->Height, width, look->Height), *look, state);
    return strip;
}

const QList<QPixmap> &IL_MsgListViewItem()
{
    static const QList<QPixmap> icons = [] {
        // The body colour tells notes, sent items and received files apart; both failed transfers
        // share the grey, so entries 6 and 9 look the same.
        const QColor note(250, 224, 140), sent(170, 205, 240), file(200, 220, 180), failed(220, 220, 220);
        QList<QPixmap> list;
        // A picture's position is its index, so the null pixmap at 11 has to stay: without it 12
        // and 13 would move down by one.
        list << Icon(note, {}, 0)                    // 0 received, read
             << Icon(sent, {}, 0)                    // 1 sent
             << Icon(note, QColor(230, 60, 50), 0)   // 2 received, unread
             << Icon(note, QColor(60, 120, 200), 0)  // 3 protected
             << Icon(file, QColor(60, 170, 70), 2)   // 4 received transfer done
             << Icon(file, QColor(230, 140, 40), 2)  // 5 received transfer cancelled
             << Icon(failed, QColor(200, 50, 50), 2) // 6 received transfer failed
             << Icon(sent, QColor(60, 170, 70), 2)   // 7 sent transfer done
             << Icon(sent, QColor(230, 140, 40), 2)  // 8 sent transfer cancelled
             << Icon(failed, QColor(200, 50, 50), 2) // 9 sent transfer failed
             << Icon(QColor(200, 230, 250), {}, 1)   // 10 dialog
             << QPixmap()                            // 11
             << Icon(QColor(250, 210, 120), {}, 3)   // 12 notification
             << Icon(note, QColor(240, 190, 20), 0); // 13 important
        return list;
    }();
    return icons;
}

const QList<QPixmap> &IL_FILE()
{
    // The order is the index the header documents, so new marks belong at the end.
    static const QList<QPixmap> marks = {Mark(QColor(90, 140, 210), QLatin1Char('F')),
                                         Mark(QColor(90, 170, 90), QLatin1Char('V')),
                                         Mark(QColor(200, 120, 60), QLatin1Char('L'))};
    return marks;
}

} // namespace MainTabPictures
