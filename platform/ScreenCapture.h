#pragma once
// The monitors of the desktop and their pictures, for screen captures. The Qt implementation
// asks the windowing system (QScreen::grabWindow); tests give a synthetic desktop.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <memory>

namespace platform {

class ScreenSource
{
public:
    virtual ~ScreenSource() = default;
    // Each monitor's place on the desktop, in the system's order.
    virtual QList<QRect> monitors() const = 0;
    virtual QPoint cursorPos() const = 0;
    // The picture of that monitor as shown now, at its size; null when it cannot be read.
    virtual QImage grab(int monitor) const = 0;

    // The monitor that holds point, else the nearest one; -1 without monitors.
    int monitorAt(const QPoint &point) const;
};

std::unique_ptr<ScreenSource> createScreenSource();

} // namespace platform
