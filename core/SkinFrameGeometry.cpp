/*
 * Works out where the pieces of a skinned window frame and its caption controls lie and which of
 * them is under a point; it draws nothing and keeps no state between calls. Piece sizes such as
 * those of BuiltInPieceSizes go into LayoutPieces, and rectangles of that kind are what HitTest
 * takes. PlaceCaption puts the buttons and the transparency bar in the caption, and the level
 * functions convert between an opacity level and the left edge of that bar's grip.
 */
#include "core/SkinFrameGeometry.h"

#include <cmath>

namespace SkinFrame {

bool IsStretched(Piece piece)
{
    switch (piece) {
    case CaptionBar:
    case Top:
    case BottomBar:
    case Bottom:
    case LeftMiddle:
    case RightMiddle:
    case CentreUpper:
    case CentreLower:
    case Centre:
        return true;
    default:
        return false;
    }
}

QString PicturePiece(Piece piece, int style)
{
    const QString zero = style == 0 ? QStringLiteral("_0") : QString();
    const QString lower = style == 2 ? QStringLiteral("_40") : QStringLiteral("_20");
    switch (piece) {
    case LeftTop:
        return QStringLiteral("BMP_FORM_BG_LEFTTOP");
    case RightTop:
        return QStringLiteral("BMP_FORM_BG_RIGHTTOP");
    case CaptionBar:
        return QStringLiteral("BMP_FORM_BG_CAPTIONBAR");
    case Top:
        return QStringLiteral("BMP_FORM_BG_TOP");
    case LeftBottom:
        return QStringLiteral("BMP_FORM_BG_LEFTBOTTOM") + zero;
    case RightBottom:
        return QStringLiteral("BMP_FORM_BG_RIGHTBOTTOM") + zero;
    case BottomBar:
        return QStringLiteral("BMP_FORM_BG_BOTTOMBAR") + zero;
    case Bottom:
        return QStringLiteral("BMP_FORM_BG_BOTTOM") + zero;
    case LeftUpper:
        return QStringLiteral("BMP_FORM_BG_LEFT1");
    case LeftLower:
        return QStringLiteral("BMP_FORM_BG_LEFT3") + lower;
    case LeftMiddle:
        return QStringLiteral("BMP_FORM_BG_LEFT2");
    case RightUpper:
        return QStringLiteral("BMP_FORM_BG_RIGHT1");
    case RightLower:
        return QStringLiteral("BMP_FORM_BG_RIGHT3") + lower;
    case RightMiddle:
        return QStringLiteral("BMP_FORM_BG_RIGHT2");
    case CentreUpper:
        return QStringLiteral("BMP_FORM_BG_CENTER1");
    case CentreLower:
        return QStringLiteral("BMP_FORM_BG_CENTER3") + lower;
    case Centre:
        return QStringLiteral("BMP_FORM_BG_CENTER2");
    case PieceCount:
        break;
    }
    return {};
}

// CaptionBar and BottomBar are left out; with the built-in sizes they lie inside Top and Bottom.
const std::array<Piece, 15> &ShapeDrawingOrder()
{
    static const std::array<Piece, 15> order = {LeftTop,   Top,         RightTop,    LeftUpper,  LeftMiddle,
                                                LeftLower, RightUpper,  RightMiddle, RightLower, LeftBottom,
                                                Bottom,    RightBottom, CentreUpper, Centre,     CentreLower};
    return order;
}

PieceSizes BuiltInPieceSizes(int style)
{
    PieceSizes s{};
    s[LeftTop] = {6, 27};
    s[RightTop] = {6, 27};
    s[CaptionBar] = {24, 24};
    s[Top] = {24, 27};
    s[LeftBottom] = {6, 16};
    s[RightBottom] = {16, 16};
    s[BottomBar] = {10, 13};
    s[Bottom] = {10, 16};
    s[LeftUpper] = {3, 10};
    s[LeftLower] = style == 2 ? QSize(3, 25) : QSize(3, 5);
    s[LeftMiddle] = {3, 10};
    s[RightUpper] = {3, 11};
    s[RightLower] = style == 2 ? QSize(3, 25) : QSize(3, 5);
    s[RightMiddle] = {3, 10};
    s[CentreUpper] = {10, 11};
    s[CentreLower] = style == 2 ? QSize(10, 25) : QSize(10, 5);
    s[Centre] = {10, 10};
    return s;
}

// Later rectangles are built from earlier ones, so the order of the lines matters: corners before
// the bars between them, sides before the centre. With the built-in sizes of style 0 and a client
// of 400 x 300, RightTop starts at x 394 and CaptionBar is 388 wide.
PieceRects LayoutPieces(QSize client, const PieceSizes &s)
{
    const int W = client.width();
    const int H = client.height();
    PieceRects r{};
    r[LeftTop] = QRect(QPoint(0, 0), s[LeftTop]);
    r[RightTop] = QRect(QPoint(W - s[RightTop].width(), 0), s[RightTop]);
    r[CaptionBar] = QRect(s[LeftTop].width(), 3, W - s[LeftTop].width() - s[RightTop].width(), s[CaptionBar].height());
    r[Top] = QRect(r[CaptionBar].left(), 0, r[CaptionBar].width(), s[LeftTop].height());
    r[LeftBottom] = QRect(QPoint(0, H - s[LeftBottom].height()), s[LeftBottom]);
    r[RightBottom] = QRect(QPoint(W - s[RightBottom].width(), H - s[RightBottom].height()), s[RightBottom]);
    r[BottomBar] = QRect(s[LeftBottom].width(), H - s[BottomBar].height() - 2,
                         W - s[LeftBottom].width() - s[RightBottom].width(), s[BottomBar].height());
    r[Bottom] = QRect(r[BottomBar].left(), r[LeftBottom].top(), r[BottomBar].width(), s[LeftBottom].height());

    r[LeftUpper] = QRect(QPoint(0, s[LeftTop].height()), s[LeftUpper]);
    r[LeftLower] = QRect(QPoint(r[LeftUpper].left(), H - s[LeftBottom].height() - s[LeftLower].height()), s[LeftLower]);
    // Fills what the upper and lower pieces leave: at height 300, from 37 to the lower piece at
    // 279, so 242 high.
    r[LeftMiddle] = QRect(r[LeftUpper].left(), r[LeftUpper].top() + r[LeftUpper].height(), r[LeftUpper].width(),
                          r[LeftLower].top() - r[LeftUpper].top() - r[LeftUpper].height());

    r[RightUpper] = QRect(QPoint(W - s[RightUpper].width(), s[RightTop].height()), s[RightUpper]);
    r[RightLower] =
        QRect(QPoint(r[RightUpper].left(), H - s[RightBottom].height() - s[RightLower].height()), s[RightLower]);
    r[RightMiddle] = QRect(r[RightUpper].left(), r[RightUpper].top() + r[RightUpper].height(), r[RightUpper].width(),
                           r[RightLower].top() - r[RightUpper].top() - r[RightUpper].height());

    // The centre takes its rows from the left column, so a right column with other heights, 11
    // against 10 in the built-in sizes, does not move it.
    r[CentreUpper] = QRect(r[LeftUpper].width(), r[LeftUpper].top(), W - r[LeftUpper].width() - r[RightUpper].width(),
                           r[LeftUpper].height());
    r[CentreLower] = QRect(r[LeftLower].width(), r[LeftLower].top(), W - r[LeftLower].width() - r[RightLower].width(),
                           r[LeftLower].height());
    r[Centre] = QRect(r[LeftMiddle].width(), r[LeftMiddle].top(), W - r[LeftMiddle].width() - r[RightMiddle].width(),
                      r[LeftMiddle].height());
    return r;
}

CaptionPlacement PlaceCaption(const CaptionInput &in)
{
    CaptionPlacement out;
    const QPoint fallback(in.ClientWidth - 21, 7);
    int nearestVisibleLeft = -1; // left of the nearest visible button to the right
    int leftmostVisible = -1;
    // Goes from the close button leftwards. A hidden button gets a position but takes no room:
    // with a client 400 wide the close button is at 379 and an 18 wide neighbour at 358; were the
    // close button hidden, the neighbour would be at 379 itself.
    for (int b = CloseButton; b < CaptionButtonCount; ++b) {
        const QPoint at =
            nearestVisibleLeft < 0 ? fallback : QPoint(nearestVisibleLeft - in.ButtonSizes[b].width() - 3, 7);
        out.Buttons[b] = at;
        if (in.ButtonVisible[b]) {
            nearestVisibleLeft = at.x();
            leftmostVisible = at.x();
        }
    }
    out.Bar = leftmostVisible < 0 ? fallback : QPoint(leftmostVisible - in.BarSize.width() - 20, 12);
    // Centres the grip on the bar's right end, where GripLeftForLevel also puts OpaqueLevel: for a
    // bar at 288, 50 wide, a 10 wide grip is at 333.
    out.Grip = QPoint(out.Bar.x() + in.BarSize.width() - in.GripSize.width() / 2, 10);
    return out;
}

QPoint CaptionIconPos(int leftTopHeight, QSize iconSize)
{
    return {6, (leftTopHeight - iconSize.height()) / 2 + 1};
}

QPoint CaptionLabelPos(int leftTopHeight, bool iconVisible, QRect iconRect)
{
    return {iconVisible ? iconRect.left() + iconRect.width() + 6 : 4, (leftTopHeight - 16) / 2 + 5};
}

// Every test that matches overwrites code, so the last match wins and the order below is a
// ranking, weakest first. Without a match the caller's code comes back.
int HitTest(QPoint p, const HitAreas &a, bool sizeGripVisible, bool maximized, int code)
{
    auto test = [&](const QRect &r, int hit) {
        if (r.contains(p))
            code = hit;
    };
    if (sizeGripVisible && !maximized) {
        test(a.Pieces[LeftTop], HitTopLeft);
        test(a.Pieces[Top], HitTop);
        test(a.Pieces[RightTop], HitTopRight);
        // This p hides the point inside the loop; test has captured the outer p, so it still
        // checks the point.
        for (Piece p : {LeftUpper, LeftMiddle, LeftLower})
            test(a.Pieces[p], HitLeft);
        for (Piece p : {RightUpper, RightMiddle, RightLower})
            test(a.Pieces[p], HitRight);
        test(a.Pieces[LeftBottom], HitBottomLeft);
        test(a.Pieces[Bottom], HitBottom);
        test(a.Pieces[RightBottom], HitBottomRight);
        test(a.SizeGrip, HitBottomRight);
    }
    // Takes over most of Top: with the built-in sizes only the 3 rows above CaptionBar remain for
    // resizing.
    test(a.Pieces[CaptionBar], HitCaption);
    test(a.CaptionLabel, HitCaption);
    for (const QRect &button : a.Buttons)
        test(button, HitClient);
    test(a.TransparencyBar, HitClient);
    test(a.TransparencyGrip, HitClient);
    test(a.Pieces[BottomBar], HitClient);
    test(a.CaptionIcon, HitSysMenu);
    return code;
}

// A value out of range means opaque; it is not moved to the nearest end, so -1 gives OpaqueLevel
// and not 0.
int NormalizeLevel(int level)
{
    return level < 0 || level > OpaqueLevel ? OpaqueLevel : level;
}

int GripLeftForLevel(int barLeft, int barWidth, int halfGrip, int level)
{
    level = NormalizeLevel(level);
    // The grip's centre travels from the bar's left end at level 0 to its right end at
    // OpaqueLevel: a bar at 100, 50 wide, with halfGrip 5, gives 95 to 145.
    const int offset = barWidth > 0 ? int(std::lround(double(level) * barWidth / OpaqueLevel)) : 0;
    return barLeft - halfGrip + offset;
}

int LevelForGripLeft(int barLeft, int barWidth, int halfGrip, int gripLeft)
{
    if (barWidth <= 0)
        return OpaqueLevel;
    gripLeft = ClampGripLeft(barLeft, barWidth, halfGrip, gripLeft);
    // Inverse of GripLeftForLevel, but it rounds down where that one rounds to nearest, so a level
    // sent through both need not come back the same. Clamping first keeps the result within 0 to
    // OpaqueLevel.
    return (gripLeft - (barLeft - halfGrip)) * OpaqueLevel / barWidth;
}

int ClampGripLeft(int barLeft, int barWidth, int halfGrip, int gripLeft)
{
    const int low = barLeft - halfGrip;
    return qBound(low, gripLeft, low + barWidth);
}

} // namespace SkinFrame
