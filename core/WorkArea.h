#pragma once
// Keeping windows inside the work area (the screen less the task bars): every window of the
// program opens fully there and no larger than it, whatever place and size its own rule gave it
// (centred on a main window at the screen's edge, a remembered place on a monitor now gone, a
// cascade, a design size taller than a scaled screen).

#include <QPoint>
#include <QRect>

class QWidget;

namespace WorkArea {

// Where a window of frame goes to lie inside area: moved left and up when its right or bottom
// edge is past the area, then right and down when its left or top edge is, so a window larger
// than the area keeps its caption corner inside.
QPoint PlaceInside(const QRect &frame, const QRect &area);
// The frame a window of frame gets inside area: no larger than the area, then placed inside.
QRect FitInside(const QRect &frame, const QRect &area);
// The work area a window of frame belongs to: the monitor under its centre, else the monitor of
// near (or of the window itself without one).
QRect AreaOf(const QRect &frame, const QWidget &window, const QWidget *near);
// Shrinks window (its frame included) to its work area where it is larger, below its minimum
// size if need be, and moves it inside; a minimised, maximised or full-screen window stays as
// it is. Where that leaves less room than its layout needs, what the layout holds moves into a
// scroll area so that no control lies over another and each is reached by scrolling.
void KeepInside(QWidget &window, const QWidget *near = nullptr);
// The same, 10 ms after now, once the window has its size and place (nothing when it is gone).
void KeepInsideSoon(QWidget &window, const QWidget *near = nullptr);
// For a window's show: inside at once, after its own placement rule ran, and again once the
// size its layout gives it and the window system's frame have come.
void KeepInsideWhenShown(QWidget &window);
// Keeps every top-level window of the program inside its work area at each show, whatever kind of
// window it is. Left out: menus, tips and splash pictures (Qt places those), the skinned windows
// (their base keeps them inside, and its pop-ups grow in from a corner) and windows marked
// LeaveAlone.
void KeepEveryWindowInside();
// Marks a window that covers a whole screen on purpose (a desktop picture shown full screen, a
// chooser of a region of the screen) so that the rule above leaves it as it is; false undoes it.
void LeaveAlone(QWidget &window, bool alone = true);

} // namespace WorkArea
