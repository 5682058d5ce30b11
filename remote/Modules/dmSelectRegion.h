#pragma once
// A full-screen form over a still picture of the local desktop on which the user drags the
// rectangle to show a host; a cross-hair follows the pointer until the drag starts.

#include <QImage>
#include <QLabel>
#include <QRect>
#include <QWidget>
#include <memory>

namespace platform {
class FrameSource;
}
class QEventLoop;

class TdmSelectRegion : public QWidget
{
public:
    // source: the desktop to picture; the X11 display when none is given.
    explicit TdmSelectRegion(std::shared_ptr<platform::FrameSource> source = nullptr, QWidget *parent = nullptr);
    ~TdmSelectRegion() override;

    // Shows the form modally; on release rect is the chosen rectangle in desktop coordinates.
    // False when the desktop cannot be pictured or the form closed without a selection.
    bool SelectRegion(bool allMonitors, QRect &rect);

    // The rectangle from one corner to the other, normalised and moved by origin.
    static QRect Normalised(const QRect &corners, const QPoint &origin);

    QLabel *imgScreen = nullptr;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Inverted lines and frames erase themselves when drawn twice.
    void InvertCross(const QPoint &at);
    void InvertFrame(const QRect &corners);
    void ShowPicture();

    std::shared_ptr<platform::FrameSource> FSource;
    QImage FPicture;
    QRect FSelection; // left, top as pressed; right, bottom as the last corner
    bool FDragging = false;
    bool FCrossShown = false;
    QPoint FCross;
    bool FChosen = false;
    QEventLoop *FLoop = nullptr;
};
