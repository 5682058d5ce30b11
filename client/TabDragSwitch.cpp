/*
 * Filters the drag events of the watched buttons and runs one shared timer, which reports the
 * button when a drag stays on it.
 */
#include "client/TabDragSwitch.h"

#include <QDragEnterEvent>
#include <QTimer>
#include <QWidget>

TTabDragSwitch::TTabDragSwitch(QObject *parent, std::function<void(QWidget *button)> onHover)
    : QObject(parent)
    , FOnHover(std::move(onHover))
    , FTimer(new QTimer(this))
{
    FTimer->setSingleShot(true);
    FTimer->setInterval(HoverMs);
    // FHovered becomes null by itself if the button is destroyed while the timer runs.
    connect(FTimer, &QTimer::timeout, this, [this] {
        if (FHovered && FOnHover)
            FOnHover(FHovered);
    });
}

void TTabDragSwitch::Watch(QWidget *button)
{
    // Qt sends drag events only to widgets that accept drops.
    button->setAcceptDrops(true);
    button->installEventFilter(this);
}

bool TTabDragSwitch::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
        // Taken so that the leave is told; the moves below refuse the drop itself.
        static_cast<QDragEnterEvent *>(event)->accept();
        FHovered = qobject_cast<QWidget *>(watched);
        // Entering another button restarts the full wait; moves within a button do not.
        FTimer->start();
        return true;
    case QEvent::DragMove:
        static_cast<QDragMoveEvent *>(event)->ignore();
        return true;
    case QEvent::DragLeave:
    case QEvent::Drop:
        event->ignore();
        FTimer->stop();
        FHovered.clear();
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}
