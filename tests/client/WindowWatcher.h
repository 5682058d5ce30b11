#pragma once
// Records the top-level windows mapped while it is installed, as an event-based window watcher
// on the desktop sees them.

#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>

class WindowWatcher : public QObject
{
public:
    WindowWatcher() { qApp->installEventFilter(this); }
    ~WindowWatcher() override { qApp->removeEventFilter(this); }
    // By object name (class name when unnamed), in order.
    QStringList Shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Show comes when a window is mapped; the platform's exposes also come for windows
        // already on screen and for those being hidden, so they tell nothing here.
        QWidget *widget = event->type() == QEvent::Show ? qobject_cast<QWidget *>(watched) : nullptr;
        if (widget && widget->isWindow()) {
            const QString name = widget->objectName();
            Shown << (name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : name);
        }
        return false;
    }
};
