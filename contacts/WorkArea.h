#pragma once
// Windows that open beside the main window keep their right and bottom edges inside the work
// area of the monitor that shows it.

#include <QPoint>
#include <QRect>

class QWidget;

namespace WorkArea {

// Where a window of frame goes: moved left and up as far as needed to end inside area, never
// right or down.
QPoint PlaceInside(const QRect &frame, const QRect &area);
// Moves window so (its frame included) on the work area of mainWindow's monitor (its own
// monitor without a main window).
void KeepInside(QWidget &window, const QWidget *mainWindow);
// The same, 10 ms after now, once the window has its size and place (nothing when it is gone).
void KeepInsideSoon(QWidget &window, const QWidget *mainWindow);

} // namespace WorkArea
