/*
 * Shows an image that works as a button and changes its frame with the mouse. CutStrip divides
 * FSource into FStates, and ShowState copies the wanted frame into FPicture, which is what
 * paintEvent draws. Mouse events pick the frame only while FollowsMouse holds, but clicked and the
 * hover tracking work without it. FTracked is shared by all buttons, so at most one of them is
 * followed at a time.
 */
#include "core/MButtonImage.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

QPointer<TMButtonImage> TMButtonImage::FTracked;

TMButtonImage::TMButtonImage(QWidget *parent)
    : QWidget(parent)
{
    // Without mouse tracking Qt sends move events only while a mouse button is held, and
    // mouseMoveEvent could not start the hover.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
}

TMButtonImage::~TMButtonImage()
{
    if (FTracked == this)
        FTracked = nullptr;
}

TMButtonImage *TMButtonImage::TrackedButton()
{
    return FTracked.data();
}

void TMButtonImage::SetPicture(const QPixmap &picture)
{
    FPicture = picture;
    // A strip assigned while the effect is on is kept as the source for the next cut.
    if (FMouseEffect && ShownState() < 0)
        FSource = picture;
    if (FAutoSize && !picture.isNull())
        resize(picture.size());
    update();
}

void TMButtonImage::SetMouseEffect(bool value)
{
    if (value == FMouseEffect)
        return;
    FMouseEffect = value;
    if (value) {
        FSource = FPicture;
        CutStrip();
        ApplyEffectType();
    } else {
        // The frame on display stays and becomes the source; the strip is not kept.
        FSource = FPicture;
        FStates = {};
    }
}

void TMButtonImage::SetMouseEffectType(TMouseType value)
{
    FMouseEffectType = value;
    ApplyEffectType();
}

void TMButtonImage::SetMouseEffectDirection(TMouseDirection value)
{
    if (value == FMouseEffectDirection)
        return;
    FMouseEffectDirection = value;
    CutStrip();
    ApplyEffectType();
}

void TMButtonImage::SetAutoSize(bool value)
{
    FAutoSize = value;
    if (value && !FPicture.isNull())
        resize(FPicture.size());
}

int TMButtonImage::ShownState() const
{
    if (FPicture.isNull())
        return -1;
    // Frames are recognised by cacheKey, which copies of a QPixmap share, so no pixels are
    // compared; a separately loaded picture with the same content gives -1.
    for (int i = 0; i < 3; ++i)
        if (!FStates[i].isNull() && FStates[i].cacheKey() == FPicture.cacheKey())
            return i;
    return -1;
}

void TMButtonImage::CutStrip()
{
    FStates = {};
    if (FSource.isNull())
        return;
    const bool vertical = FMouseEffectDirection == mdVertical;
    // Integer division: a 40 by 92 vertical strip gives frames of 40 by 30 at y 0, 30 and 60, and
    // the last two rows go unused. A strip under three pixels in that direction gives an empty
    // frame, and all states stay null.
    const QSize frame =
        vertical ? QSize(FSource.width(), FSource.height() / 3) : QSize(FSource.width() / 3, FSource.height());
    if (frame.isEmpty())
        return;
    for (int i = 0; i < 3; ++i) {
        const QPoint from = vertical ? QPoint(0, i * frame.height()) : QPoint(i * frame.width(), 0);
        FStates[i] = FSource.copy(QRect(from, frame));
    }
}

void TMButtonImage::ShowState(State state)
{
    const QPixmap &picture = FStates[state];
    // A null frame keeps the current picture, so a button without a usable strip does not go
    // blank.
    if (picture.isNull() || picture.cacheKey() == FPicture.cacheKey())
        return;
    FPicture = picture;
    if (FAutoSize)
        resize(picture.size());
    update();
}

void TMButtonImage::ApplyEffectType()
{
    switch (FMouseEffectType) {
    case mtAuto:
    case mtDefault:
        ShowState(NormalState);
        break;
    case mtMouseOver:
        ShowState(HoverState);
        break;
    case mtMouseDown:
        ShowState(PressedState);
        break;
    }
}

void TMButtonImage::paintEvent(QPaintEvent *)
{
    if (FPicture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, FPicture);
}

void TMButtonImage::mousePressEvent(QMouseEvent *event)
{
    // The focus moves at the press, so the edited control's exit handling runs before clicked,
    // which is emitted at the release.
    HandFocusToGhost();
    if (event->button() == Qt::LeftButton && FollowsMouse()) {
        FPressed = true;
        ShowState(PressedState);
    }
    event->accept();
}

void TMButtonImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (FollowsMouse()) {
        FPressed = false;
        ShowState(NormalState);
    }
    // Releasing outside the button cancels the click: on a button 40 wide, a rounded x of 39
    // counts and 40 does not.
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

void TMButtonImage::mouseMoveEvent(QMouseEvent *event)
{
    // Track first: a move can be the first news that the mouse is over the button.
    TrackHover();
    // FPressed keeps the pressed frame during a drag; after a release over the button, the next
    // move brings the hover frame back.
    if (FollowsMouse() && !FPressed && FHovering)
        ShowState(HoverState);
    QWidget::mouseMoveEvent(event);
}

void TMButtonImage::enterEvent(QEnterEvent *event)
{
    if (FollowsMouse()) {
        FPressed = false;
        ShowState(HoverState);
    }
    TrackHover();
    emit MouseEnter();
    QWidget::enterEvent(event);
}

void TMButtonImage::leaveEvent(QEvent *event)
{
    if (FollowsMouse()) {
        FPressed = false;
        ShowState(NormalState);
    }
    // Qt reports leaving reliably, so no polling timer is needed to notice it.
    LeaveHover();
    emit MouseLeave();
    QWidget::leaveEvent(event);
}

void TMButtonImage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // LeaveHover does not touch the hover flag of a disabled button, so the hover is ended
        // here directly.
        if (!isEnabled()) {
            FHovering = false;
            if (FTracked == this)
                FTracked = nullptr;
        }
        update();
    }
    QWidget::changeEvent(event);
}

void TMButtonImage::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    LeaveHover();
}

void TMButtonImage::TrackHover()
{
    if (FTracked == this)
        return;
    // Moving straight from one button onto another ends the first one's hover at once.
    if (FTracked)
        FTracked->LeaveHover();
    if (!QApplication::activeWindow())
        return;
    FTracked = this;
    EnterHover();
}

void TMButtonImage::EnterHover()
{
    if (isEnabled() && !FHovering) {
        FHovering = true;
        update();
    }
}

void TMButtonImage::LeaveHover()
{
    if (isEnabled() && FHovering) {
        FHovering = false;
        FPressed = false;
        if (FollowsMouse())
            ShowState(NormalState);
    }
    // Stands outside the check above, so the tracking ends even when the button is disabled or its
    // hover flag was not set.
    if (FTracked == this)
        FTracked = nullptr;
    update();
}

void TMButtonImage::HandFocusToGhost()
{
    // A click must move the focus so that the control being edited runs its exit handling;
    // forms that need it carry two hidden ghost controls that take turns.
    QWidget *form = window();
    if (!form || form == this)
        return;
    // Looks only at direct children of the window; ghosts nested deeper are not found.
    auto findChild = [form](const QString &name) -> QWidget * {
        for (QObject *child : form->children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            if (widget && widget->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return widget;
        }
        return nullptr;
    };
    QWidget *first = findChild(QStringLiteral("MButtonImageGhost1"));
    QWidget *focused = QApplication::focusWidget();
    // Focusing the control that already has the focus would trigger no exit handling, so repeated
    // clicks go to Ghost1, Ghost2, Ghost1. If the ghost whose turn it is does not exist, the focus
    // stays put.
    QWidget *target = (first && focused == first) ? findChild(QStringLiteral("MButtonImageGhost2")) : first;
    if (!target)
        return;
    if (auto *edit = qobject_cast<QLineEdit *>(target))
        edit->setText(FCaption);
    else
        target->setProperty("text", FCaption);
    target->setFocus(Qt::MouseFocusReason);
}
