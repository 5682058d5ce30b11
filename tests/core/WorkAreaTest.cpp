// Windows are moved only as far as needed to lie inside the work area, from whichever edge.
#include "core/WorkArea.h"

#include <gtest/gtest.h>

TEST(WorkArea, AWindowMovesInFromEveryEdgeOnlyAsFarAsNeeded)
{
    const QRect area(0, 0, 1000, 700);
    const QRect second(1000, 0, 800, 600);
    const struct
    {
        QRect frame, area;
        QPoint expected;
    } cases[] = {
        {QRect(100, 100, 300, 200), area, QPoint(100, 100)}, // inside: stays
        {QRect(900, 650, 300, 200), area, QPoint(700, 500)}, // right and bottom
        {QRect(-212, -20, 750, 560), area, QPoint(0, 0)},    // left and top
        {QRect(10, 10, 300, 200), second, QPoint(1000, 10)}, // a monitor to the right
        {QRect(1700, 500, 300, 200), second, QPoint(1500, 400)},
        {QRect(-50, 300, 1200, 900), area, QPoint(0, 0)},       // larger: the caption corner inside
        {QRect(-50, 300, 300, 200), QRect(), QPoint(-50, 300)}, // no screen known: left alone
    };
    for (const auto &c : cases)
        EXPECT_EQ(WorkArea::PlaceInside(c.frame, c.area), c.expected) << c.frame.x() << "," << c.frame.y();
}
