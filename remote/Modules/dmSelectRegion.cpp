/*
 * Covers the desktop with a still picture of itself and lets the user drag a rectangle on it.
 * SelectRegion runs a nested event loop; the mouse handlers draw into FPicture and end that loop
 * through FLoop. Cross and frame are drawn by inversion, so each must be drawn again at its old
 * place before it moves. The selection is held in picture coordinates and moved to desktop
 * coordinates only on return.
 */
#include "remote/Modules/dmSelectRegion.h"

#include "core/WorkArea.h"
#include "platform/FrameSource.h"
#include "remote/Modules/rmtScreenCapture.h"

#include <QEventLoop>
#include <QMouseEvent>
#include <QPainter>

TdmSelectRegion::TdmSelectRegion(std::shared_ptr<platform::FrameSource> source, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , FSource(std::move(source))
{
    setObjectName(QStringLiteral("dmSelectRegion"));
    // It lies over the whole desktop, task bars included, to be drawn on.
    WorkArea::LeaveAlone(*this);
    imgScreen = new QLabel(this);
    imgScreen->setObjectName(QStringLiteral("imgScreen"));
    // The label covers the whole form; without this it would get the presses and moves instead of
    // the handlers here.
    imgScreen->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
}

TdmSelectRegion::~TdmSelectRegion() = default;

// The right and bottom corners lie one past the pointer, hence the minus one: a press at (10, 20)
// and a release at (50, 60) give corners 10, 20, 51, 61 and a rectangle from (10, 20) to (50, 60),
// 41 by 41 pixels.
QRect TdmSelectRegion::Normalised(const QRect &corners, const QPoint &origin)
{
    const int left = std::min(corners.left(), corners.right());
    const int right = std::max(corners.left(), corners.right());
    const int top = std::min(corners.top(), corners.bottom());
    const int bottom = std::max(corners.top(), corners.bottom());
    return QRect(QPoint(left, top) + origin, QPoint(right - 1, bottom - 1) + origin);
}

bool TdmSelectRegion::SelectRegion(bool allMonitors, QRect &rect)
{
    FDragging = false;
    FCrossShown = false;
    FChosen = false;
    if (!FSource)
        FSource = platform::createX11FrameSource();
    if (!FSource)
        return false;
    try {
        TRmtScreenCapture capture(FSource);
        // QPainter cannot draw on an indexed image, so the snapshot becomes RGB32 before the cross
        // and frame go into it.
        FPicture = capture.SnapshotDesktop(allMonitors, QImage::Format_Indexed8).convertToFormat(QImage::Format_RGB32);
    } catch (const std::exception &) {
        return false;
    }
    const QPoint origin = allMonitors ? FSource->desktop().topLeft() : QPoint(0, 0);
    setGeometry(QRect(origin, FPicture.size()));
    imgScreen->setGeometry(QRect(QPoint(0, 0), FPicture.size()));
    ShowPicture();
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    FLoop = &loop;
    loop.exec();
    // The loop lives on the stack, so the pointer is cleared before a later event can use it.
    FLoop = nullptr;
    hide();
    if (!FChosen)
        return false;
    rect = Normalised(FSelection, origin);
    return true;
}

void TdmSelectRegion::ShowPicture()
{
    imgScreen->setPixmap(QPixmap::fromImage(FPicture));
}

// The lines are two separate XOR passes, so the pixel where they cross is flipped twice and keeps
// its colour.
void TdmSelectRegion::InvertCross(const QPoint &at)
{
    QPainter painter(&FPicture);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(Qt::white);
    painter.drawLine(at.x(), 0, at.x(), FPicture.height() - 1);
    painter.drawLine(0, at.y(), FPicture.width() - 1, at.y());
}

void TdmSelectRegion::InvertFrame(const QRect &corners)
{
    QPainter painter(&FPicture);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(Normalised(corners, QPoint()));
}

void TdmSelectRegion::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (FCrossShown) {
        InvertCross(FCross);
        FCrossShown = false;
    }
    FDragging = true;
    // The corners as pressed and as last reached, one past the pointer.
    FSelection.setCoords(at.x(), at.y(), at.x() + 1, at.y() + 1);
    InvertFrame(FSelection);
    ShowPicture();
}

void TdmSelectRegion::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (FDragging) {
        InvertFrame(FSelection);
        FSelection.setCoords(FSelection.left(), FSelection.top(), at.x() + 1, at.y() + 1);
        InvertFrame(FSelection);
    } else {
        if (FCrossShown)
            InvertCross(FCross);
        FCross = at;
        FCrossShown = true;
        InvertCross(FCross);
    }
    ShowPicture();
}

void TdmSelectRegion::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // A release with no press seen picks one pixel: at (30, 40) the corners are 30, 40, 31, 41.
    if (!FDragging)
        FSelection.setCoords(at.x(), at.y(), at.x() + 1, at.y() + 1);
    FDragging = false;
    FSelection.setCoords(FSelection.left(), FSelection.top(), at.x() + 1, at.y() + 1);
    FChosen = true;
    // A release always ends the choice.
    if (FLoop)
        FLoop->quit();
}

// Closing does not set FChosen, so SelectRegion returns false and leaves rect untouched.
void TdmSelectRegion::closeEvent(QCloseEvent *event)
{
    if (FLoop)
        FLoop->quit();
    QWidget::closeEvent(event);
}
