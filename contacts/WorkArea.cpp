/*
 * Pulls a window left and up until its right and bottom edges lie in a monitor's work area:
 * PlaceInside computes the place, KeepInside moves the window there, and KeepInsideSoon does so
 * from a timer.
 */
#include "contacts/WorkArea.h"

#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace WorkArea {

QPoint PlaceInside(const QRect &frame, const QRect &area)
{
    // In an area from 0 to 1920, a frame 300 wide at 1800 goes to 1620, while one at 100 stays. A
    // frame wider than the area starts left of it.
    const int x = std::min(frame.x(), area.x() + area.width() - frame.width());
    const int y = std::min(frame.y(), area.y() + area.height() - frame.height());
    return {x, y};
}

void KeepInside(QWidget &window, const QWidget *mainWindow)
{
    const QScreen *screen = mainWindow ? mainWindow->screen() : window.screen();
    if (!screen)
        return;
    const QRect frame = window.frameGeometry();
    const QPoint place = PlaceInside(frame, screen->availableGeometry());
    if (place != frame.topLeft())
        window.move(window.pos() + (place - frame.topLeft()));
}

void KeepInsideSoon(QWidget &window, const QWidget *mainWindow)
{
    QPointer<QWidget> self(&window);
    QPointer<const QWidget> main(mainWindow);
    const bool hadMain = mainWindow != nullptr;
    QTimer::singleShot(10, &window, [self, main, hadMain] {
        if (self)
            KeepInside(*self, hadMain ? main.data() : nullptr);
    });
}

} // namespace WorkArea
