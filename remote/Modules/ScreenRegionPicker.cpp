// Picking a rectangle of the screen with the mouse: a translucent cover over the whole desktop,
// a rubber band while the button is down, Escape to cancel.

#include "remote/Modules/ControlMainFormSharing.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScreen>
#include <QWidget>

namespace {

// Press fixes the start point, moves stretch the band, and release or Escape ends Loop, on which
// PickScreenRegion waits. Picked stays empty unless a usable rectangle was drawn.
class RegionCover : public QWidget
{
public:
    RegionCover()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
        , FBand(new QRubberBand(QRubberBand::Rectangle, this))
    {
        setObjectName(QStringLiteral("ScreenRegionCover"));
        setWindowOpacity(0.3);
        setCursor(Qt::CrossCursor);
        // The virtual geometry spans the whole desktop, and its corner can be negative when a
        // screen lies left of or above the primary one.
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            setGeometry(screen->virtualGeometry());
    }
    std::optional<QRect> Picked;
    QEventLoop Loop;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        FStart = event->position().toPoint();
        FBand->setGeometry(QRect(FStart, QSize()));
        FBand->show();
    }
    void mouseMoveEvent(QMouseEvent *event) override { FBand->setGeometry(QRect(FStart, event->position().toPoint()).normalized()); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const QRect local = QRect(FStart, event->position().toPoint()).normalized();
        // A QRect between two equal points is 1 x 1, so a plain click picks nothing. The result is
        // moved to desktop coordinates: (100, 50) on a cover at (-1920, 0) becomes (-1820, 50).
        if (local.width() > 1 && local.height() > 1)
            Picked = local.translated(geometry().topLeft());
        Loop.quit();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            Loop.quit();
    }

private:
    QRubberBand *FBand;
    QPoint FStart;
};

} // namespace

std::optional<QRect> PickScreenRegion()
{
    RegionCover cover;
    cover.show();
    cover.activateWindow();
    // Blocks the caller in a nested event loop while other events keep running.
    cover.Loop.exec();
    return cover.Picked;
}
