#pragma once
// Geometry of the small chat windows, as pure functions over rectangles: where a press on the
// borderless small window moves or sizes it, and the three ways of arranging all small chat
// windows over a work area. Rectangles are QRects; "right" and "bottom" below mean the first
// pixel outside (x + width, y + height).

#include <QPoint>
#include <QRect>
#include <array>
#include <vector>

namespace chatarrange {

// The controls of the small window that the hit test looks at, in client coordinates; an
// empty rectangle is a control that is not shown.
struct MiniHitAreas
{
    QRect LeftEdge, RightEdge, BottomEdge, CornerGrip, CaptionStrip, Title;
    std::array<QRect, 4> Buttons{}; // switch back, menu, minimise, close
};

// The hit code (SkinFrame::HitCode values) of a client point: baseCode as the window base
// answered, then each control in turn, the last one hit deciding: edges size the window, the
// corner grip sizes it from the bottom-right, the caption strip and the title move it, and the
// caption buttons are client area.
int MiniHitTest(QPoint point, const MiniHitAreas &areas, int baseCode);

// The positions of the other windows, in order, for the window W whose menu was used (W stays
// where it is) over the work area of W's monitor. Sizes do not change.
//
// Horizontal: rows from W's left, each window beside the last while it then ends inside the work
// area; else the next row starts below the row's first window; when the next row would leave the
// work area too, the window goes onto the last one placed.
std::vector<QPoint> TileHorizontal(const QRect &w, const std::vector<QSize> &others, const QRect &workArea);
// Vertical: columns from W's top, each window below the last while it then ends inside the work
// area; else the next column starts right of the column's first window; when the next column
// would leave the work area too, the window goes onto the last one placed.
std::vector<QPoint> TileVertical(const QRect &w, const std::vector<QSize> &others, const QRect &workArea);
// Cascade: each window 30 pixels right and down from the one before while the stack (counted
// from W's bottom plus 30 a window) stays above the work area's bottom; after that 30 pixels right
// at the same top, or onto the last one when that would reach the right edge.
std::vector<QPoint> Cascade(const QRect &w, const std::vector<QSize> &others, const QRect &workArea);

} // namespace chatarrange
