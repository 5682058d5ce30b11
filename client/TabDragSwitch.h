#pragma once
// Switches to a tab while something is dragged: a tab button that a drag has hovered for half a
// second is clicked, so that what is dragged can be dropped on that tab's page. The buttons take
// no drop themselves.

#include <QObject>
#include <QPointer>
#include <functional>

class QTimer;
class QWidget;

class TTabDragSwitch : public QObject
{
    Q_OBJECT
public:
    static constexpr int HoverMs = 500;

    // onHover gets the button the drag rests on.
    TTabDragSwitch(QObject *parent, std::function<void(QWidget *button)> onHover);
    void Watch(QWidget *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(QWidget *)> FOnHover;
    QTimer *FTimer;
    QPointer<QWidget> FHovered;
};
