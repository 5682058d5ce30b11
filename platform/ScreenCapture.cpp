/*
 * Maps a desktop point to a monitor index and takes that monitor's picture through Qt. The index
 * is a position in QGuiApplication::screens(), which monitors() and grab() read afresh on every
 * call, so an index holds only while the screen list stays as it was.
 */
#include "platform/ScreenCapture.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace platform {

int ScreenSource::monitorAt(const QPoint &point) const
{
    const QList<QRect> all = monitors();
    int nearest = -1;
    qint64 best = 0;
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].contains(point))
            return i;
        // Distance runs to the centre, and a tie keeps the earlier monitor. For 1920x1080 at the
        // origin the centre is (959, 539), so the point (100, -50) scores 859*859 + 589*589 =
        // 1084802.
        const QPoint c = all[i].center();
        const qint64 d =
            qint64(c.x() - point.x()) * (c.x() - point.x()) + qint64(c.y() - point.y()) * (c.y() - point.y());
        if (nearest < 0 || d < best) {
            nearest = i;
            best = d;
        }
    }
    return nearest;
}

namespace {

class QtScreenSource final : public ScreenSource
{
public:
    QList<QRect> monitors() const override
    {
        QList<QRect> rects;
        for (const QScreen *screen : QGuiApplication::screens())
            rects << screen->geometry();
        return rects;
    }
    QPoint cursorPos() const override { return QCursor::pos(); }
    QImage grab(int monitor) const override
    {
        const QList<QScreen *> screens = QGuiApplication::screens();
        // The -1 of monitorAt() ends here as a null image.
        if (monitor < 0 || monitor >= screens.size())
            return QImage();
        QScreen *screen = screens[monitor];
        const QRect g = screen->geometry();
        // The whole desktop window, cut to this monitor (coordinates relative to the screen).
        return screen->grabWindow(0, 0, 0, g.width(), g.height()).toImage().convertToFormat(QImage::Format_RGB888);
    }
};

} // namespace

std::unique_ptr<ScreenSource> createScreenSource()
{
    return std::make_unique<QtScreenSource>();
}

} // namespace platform
