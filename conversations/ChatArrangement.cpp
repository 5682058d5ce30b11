/*
 * Works out by rectangle arithmetic what a press on the small window does and where the other
 * small windows go. The three arrangers share one scheme: they walk the sizes in order, derive
 * each position from the window placed before it, and return exactly one position per size, so a
 * caller can pair them by index.
 */
#include "conversations/ChatArrangement.h"

#include "core/SkinFrameGeometry.h"

namespace chatarrange {

namespace {

int RightOf(const QRect &r)
{
    return r.x() + r.width();
}

int BottomOf(const QRect &r)
{
    return r.y() + r.height();
}

} // namespace

int MiniHitTest(QPoint point, const MiniHitAreas &areas, int baseCode)
{
    using namespace SkinFrame;
    int code = baseCode;
    const std::pair<const QRect &, int> order[] = {
        {areas.LeftEdge, HitLeft},          {areas.RightEdge, HitRight},      {areas.BottomEdge, HitBottom},
        {areas.CornerGrip, HitBottomRight}, {areas.CaptionStrip, HitCaption}, {areas.Title, HitCaption},
        {areas.Buttons[0], HitClient},      {areas.Buttons[1], HitClient},    {areas.Buttons[2], HitClient},
        {areas.Buttons[3], HitClient},
    };
    // There is no break on a hit, so later entries override earlier ones. With a left edge at x 0
    // over the full height and a caption strip 25 high, point (0, 10) gives HitLeft and then
    // HitCaption.
    for (const auto &[rect, hit] : order)
        if (!rect.isEmpty() && rect.contains(point))
            code = hit;
    return code;
}

// "Beside" and "below" are decided by where the window would then end, so that a row or column
// holds every window that fits in it.
std::vector<QPoint> TileHorizontal(const QRect &w, const std::vector<QSize> &others, const QRect &workArea)
{
    std::vector<QPoint> placed;
    QRect last = w; // the window placed last
    QPoint rowStart = w.topLeft();
    int rowHeight = w.height(); // of the row's first window
    for (const QSize &size : others) {
        QPoint at;
        // With W from 0 to 300, windows 300 wide and a work area ending at 1000, two go to 300 and
        // 600; the third would end at 1200 and starts a new row.
        if (RightOf(last) + size.width() <= RightOf(workArea))
            at = QPoint(RightOf(last), last.y());
        else if (BottomOf(last) + size.height() > BottomOf(workArea))
            at = last.topLeft();
        else {
            at = QPoint(rowStart.x(), rowStart.y() + rowHeight);
            rowStart = at;
            rowHeight = size.height();
        }
        last = QRect(at, size);
        placed.push_back(at);
    }
    return placed;
}

std::vector<QPoint> TileVertical(const QRect &w, const std::vector<QSize> &others, const QRect &workArea)
{
    std::vector<QPoint> placed;
    QRect last = w;
    QRect columnFirst = w;
    for (const QSize &size : others) {
        QPoint at;
        if (BottomOf(last) + size.height() <= BottomOf(workArea))
            at = QPoint(last.x(), BottomOf(last));
        else if (RightOf(last) + size.width() > RightOf(workArea))
            at = last.topLeft();
        else {
            at = QPoint(RightOf(columnFirst), columnFirst.y());
            columnFirst = QRect(at, size);
        }
        last = QRect(at, size);
        placed.push_back(at);
    }
    return placed;
}

std::vector<QPoint> Cascade(const QRect &w, const std::vector<QSize> &others, const QRect &workArea)
{
    std::vector<QPoint> placed;
    int left = w.x(), top = w.y(), width = w.width();
    // With W's bottom at 300 this starts at 330. A work area ending at 400 takes steps at 330, 360
    // and 390; the fourth window finds 420, and since stack grows only in the first branch, that
    // branch is not entered again.
    int stack = top + w.height() + 30;
    for (const QSize &size : others) {
        QPoint at;
        if (stack < BottomOf(workArea)) {
            at = QPoint(left + 30, top + 30);
            stack += 30;
        } else if (size.height() + stack > BottomOf(workArea) && left + width + 30 < RightOf(workArea)) {
            at = QPoint(left + 30, top);
        } else {
            at = QPoint(left, top);
        }
        left = at.x();
        top = at.y();
        width = size.width();
        placed.push_back(at);
    }
    return placed;
}

} // namespace chatarrange
