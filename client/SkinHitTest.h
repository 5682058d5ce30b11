#pragma once
// Which part of the main window's skinned frame a point hits, as the window system's frame codes,
// and what each sizing code means for the cursor and the system's sizing loop. Pure functions:
// the chrome hands in the pieces' bounds.

#include <QRect>
#include <Qt>
#include <array>

namespace SkinHitTest {

// The frame pieces and controls the test looks at.
enum Piece {
    MainLeftTop,
    MainTop,
    MainRightTop,
    MainLeft1,
    MainLeft2,
    MainRight1,
    MainRight2,
    MainLeftBottom,
    MainBottom,
    MainRightBottom,
    MainRightCorner,
    MainCaptionBar,
    MainCaption,
    SysClose,
    SysMaximize,
    SysMinimize,
    MainStayOnTop,
    Lock,
    DefaultMenu,
    Transparent,
    TransparentGrip,
    MainBottomBar,
    Option,
    MainCaptionIcon,
    PieceCount
};

enum Code {
    HTCLIENT = 1,
    HTCAPTION = 2,
    HTSYSMENU = 3,
    HTLEFT = 10,
    HTRIGHT = 11,
    HTTOP = 12,
    HTTOPLEFT = 13,
    HTTOPRIGHT = 14,
    HTBOTTOM = 15,
    HTBOTTOMLEFT = 16,
    HTBOTTOMRIGHT = 17,
};

// Bounds in client coordinates; an empty rectangle (a piece not shown) is never hit.
using Areas = std::array<QRect, PieceCount>;

// The pieces are tried in a fixed order and a later match replaces an earlier one: the sizing
// edges (only while the size grip shows and the window is not maximised), the caption, the
// controls that answer "client", and last the caption icon (the system menu). Without a match
// defaultCode stays.
int HitTest(QPoint point, const Areas &areas, bool sizeGripVisible, bool maximized, int defaultCode = HTCLIENT);

inline bool IsSizingCode(int code)
{
    return code >= HTLEFT && code <= HTBOTTOMRIGHT;
}
// The window edges a sizing code moves; none for other codes.
Qt::Edges SizingEdges(int code);
// The border cursor of a sizing code; false for other codes.
bool BorderCursor(int code, Qt::CursorShape &cursor);
// The edge number of the system's sizing command (1 left .. 8 bottom-right); 0 for other codes.
int SystemSizeEdge(int code);

// Where a window frame goes when it snaps to the edges of a screen's work area: an edge closer
// than distance pixels to the area's edge (inside or outside) lies on it.
inline constexpr int SnapDistance = 10;
QPoint SnapToEdges(const QRect &frame, const QRect &area, int distance = SnapDistance);

} // namespace SkinHitTest
