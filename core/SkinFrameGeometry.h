#pragma once
// Geometry of the skinned window frame as plain functions: where the frame pieces, caption
// buttons and transparency slider go for a client size, which frame area a point hits, and the
// slider's level arithmetic. The window base places its controls with these; tests check them
// without a window.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>

namespace SkinFrame {

// The frame pieces in the order they are created; a piece earlier in the list lies above a
// later one.
enum Piece {
    LeftTop,
    RightTop,
    CaptionBar,
    Top,
    LeftBottom,
    RightBottom,
    BottomBar,
    Bottom,
    LeftUpper,
    LeftLower,
    LeftMiddle,
    RightUpper,
    RightLower,
    RightMiddle,
    CentreUpper,
    CentreLower,
    Centre,
    PieceCount
};

// Whether a piece's picture is stretched to its bounds (otherwise it is drawn at its own size).
bool IsStretched(Piece piece);
// Resource name of a piece's picture for a bottom-bar style (0 none, 1 small, 2 large).
QString PicturePiece(Piece piece, int bottomBarStyle);
// Pictures the frame composition draws into the shape picture, in drawing order.
const std::array<Piece, 15> &ShapeDrawingOrder();

using PieceSizes = std::array<QSize, PieceCount>;
using PieceRects = std::array<QRect, PieceCount>;

// The sizes of the built-in pictures for a bottom-bar style.
PieceSizes BuiltInPieceSizes(int bottomBarStyle);
// Bounds of every piece for the client size.
PieceRects LayoutPieces(QSize client, const PieceSizes &sizes);

enum CaptionButton { CloseButton, MaximizeButton, MinimizeButton, StayOnTopButton, CaptionButtonCount };

struct CaptionInput
{
    int ClientWidth = 0;
    std::array<QSize, CaptionButtonCount> ButtonSizes{};
    std::array<bool, CaptionButtonCount> ButtonVisible{};
    QSize BarSize;
    QSize GripSize;
};

struct CaptionPlacement
{
    std::array<QPoint, CaptionButtonCount> Buttons{};
    QPoint Bar;
    QPoint Grip; // at the right end of the bar, before a level is applied
};

CaptionPlacement PlaceCaption(const CaptionInput &input);
// Caption icon and label (the label's left depends on whether the icon is shown).
QPoint CaptionIconPos(int leftTopHeight, QSize iconSize);
QPoint CaptionLabelPos(int leftTopHeight, bool iconVisible, QRect iconRect);

// Frame hit codes (the system's non-client codes).
enum HitCode {
    HitClient = 1,
    HitCaption = 2,
    HitSysMenu = 3,
    HitLeft = 10,
    HitRight = 11,
    HitTop = 12,
    HitTopLeft = 13,
    HitTopRight = 14,
    HitBottom = 15,
    HitBottomLeft = 16,
    HitBottomRight = 17,
};

struct HitAreas
{
    PieceRects Pieces{};
    QRect SizeGrip, CaptionLabel, CaptionIcon, TransparencyBar, TransparencyGrip;
    std::array<QRect, CaptionButtonCount> Buttons{};
};

// Tests point (client coordinates) against the areas in a fixed order; the last hit wins, and
// without a hit defaultCode stays. Edges size the window only while the size grip shows and
// the window is not maximised.
int HitTest(QPoint point, const HitAreas &areas, bool sizeGripVisible, bool maximized, int defaultCode = HitClient);
inline bool IsSizingCode(int code)
{
    return code >= HitLeft && code <= HitBottomRight;
}

// Transparency levels run 0..200; 200 is opaque and anything outside the range counts as 200.
inline constexpr int OpaqueLevel = 200;
int NormalizeLevel(int level);
// Grip position for a level and level for a grip position; each undoes the other, so a level
// saved from a drag restores to the same grip position and window alpha.
int GripLeftForLevel(int barLeft, int barWidth, int halfGrip, int level);
int LevelForGripLeft(int barLeft, int barWidth, int halfGrip, int gripLeft);
int ClampGripLeft(int barLeft, int barWidth, int halfGrip, int gripLeft);

} // namespace SkinFrame
