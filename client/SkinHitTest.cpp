/*
 * Finds the frame code under a point by walking two tables of pieces, and translates sizing codes
 * for their users. HitTest produces the code; SizingEdges, BorderCursor and SystemSizeEdge each
 * map it on and answer neutrally for a code that sizes nothing. SnapToEdges stands apart and works
 * on frame rectangles only.
 */
#include "client/SkinHitTest.h"

namespace SkinHitTest {

namespace {

struct Entry
{
    Piece Part;
    int Code;
};

const Entry SizingEntries[] = {
    {MainLeftTop, HTTOPLEFT},
    {MainTop, HTTOP},
    {MainRightTop, HTTOPRIGHT},
    {MainLeft1, HTLEFT},
    {MainLeft2, HTLEFT},
    {MainRight1, HTRIGHT},
    {MainRight2, HTRIGHT},
    {MainLeftBottom, HTBOTTOMLEFT},
    {MainBottom, HTBOTTOM},
    {MainRightBottom, HTBOTTOMRIGHT},
    {MainRightCorner, HTBOTTOMRIGHT},
};

// The order decides overlaps. The caption pieces come first, so a button lying on the caption
// still answers HTCLIENT, and the icon comes last, so it wins over both.
const Entry OtherEntries[] = {
    {MainCaptionBar, HTCAPTION},  {MainCaption, HTCAPTION},    {SysClose, HTCLIENT},      {SysMaximize, HTCLIENT},
    {SysMinimize, HTCLIENT},      {MainStayOnTop, HTCLIENT},   {Lock, HTCLIENT},          {DefaultMenu, HTCLIENT},
    {Transparent, HTCLIENT},      {TransparentGrip, HTCLIENT}, {MainBottomBar, HTCLIENT}, {Option, HTCLIENT},
    {MainCaptionIcon, HTSYSMENU},
};

} // namespace

int HitTest(QPoint point, const Areas &areas, bool sizeGripVisible, bool maximized, int defaultCode)
{
    int code = defaultCode;
    // A match overwrites the code and the walk goes on. A point inside both MainTop and SysClose
    // first gets HTTOP and ends as HTCLIENT.
    const auto test = [&](const Entry &entry) {
        const QRect &r = areas[entry.Part];
        if (!r.isEmpty() && r.contains(point))
            code = entry.Code;
    };
    if (sizeGripVisible && !maximized)
        for (const Entry &entry : SizingEntries)
            test(entry);
    for (const Entry &entry : OtherEntries)
        test(entry);
    return code;
}

Qt::Edges SizingEdges(int code)
{
    switch (code) {
    case HTLEFT:
        return Qt::LeftEdge;
    case HTRIGHT:
        return Qt::RightEdge;
    case HTTOP:
        return Qt::TopEdge;
    case HTTOPLEFT:
        return Qt::TopEdge | Qt::LeftEdge;
    case HTTOPRIGHT:
        return Qt::TopEdge | Qt::RightEdge;
    case HTBOTTOM:
        return Qt::BottomEdge;
    case HTBOTTOMLEFT:
        return Qt::BottomEdge | Qt::LeftEdge;
    case HTBOTTOMRIGHT:
        return Qt::BottomEdge | Qt::RightEdge;
    default:
        return {};
    }
}

// On false the cursor argument is left untouched, so the caller must not read it as a result.
bool BorderCursor(int code, Qt::CursorShape &cursor)
{
    switch (code) {
    case HTLEFT:
    case HTRIGHT:
        cursor = Qt::SizeHorCursor;
        return true;
    case HTTOP:
    case HTBOTTOM:
        cursor = Qt::SizeVerCursor;
        return true;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        cursor = Qt::SizeFDiagCursor;
        return true;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        cursor = Qt::SizeBDiagCursor;
        return true;
    default:
        return false;
    }
}

int SystemSizeEdge(int code)
{
    switch (code) {
    case HTLEFT:
        return 1;
    case HTRIGHT:
        return 2;
    case HTTOP:
        return 3;
    case HTTOPLEFT:
        return 4;
    case HTTOPRIGHT:
        return 5;
    case HTBOTTOM:
        return 6;
    case HTBOTTOMLEFT:
        return 7;
    case HTBOTTOMRIGHT:
        return 8;
    default:
        return 0;
    }
}

QPoint SnapToEdges(const QRect &frame, const QRect &area, int distance)
{
    // The two axes are settled separately, so a frame can snap into a corner. On each axis the
    // left or top edge is tried first and wins when both are near. A gap of exactly distance does
    // not snap.
    QPoint at = frame.topLeft();
    // QRect::right() is left + width - 1, hence the + 1. With an area ending at 1919 and a frame
    // 300 wide ending at 1915, the gap is 4 and x becomes 1919 - 300 + 1 = 1620.
    if (qAbs(frame.left() - area.left()) < distance)
        at.setX(area.left());
    else if (qAbs(frame.right() - area.right()) < distance)
        at.setX(area.right() - frame.width() + 1);
    if (qAbs(frame.top() - area.top()) < distance)
        at.setY(area.top());
    else if (qAbs(frame.bottom() - area.bottom()) < distance)
        at.setY(area.bottom() - frame.height() + 1);
    return at;
}

} // namespace SkinHitTest
