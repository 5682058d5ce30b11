/*
 * Replaces Qt's tooltips with a hint window that paints itself over a picture of the screen below
 * it. An application-wide event filter notes the widget under the mouse in FPending; a tooltip
 * request or the end of the pause timer leads to ShowPendingHint, which passes the text to
 * ActivateHint. Leaving that widget, or a click, wheel turn or key press on it, hides the window
 * again. InstallHintWindow must run first, since it creates the window and installs the filter.
 */
#include "core/MCustomHint.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

TNxHintWindow::TNxHintWindow(TMCustomHint *hint)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , FHint(hint)
{
    setObjectName(QStringLiteral("NxHintWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void TNxHintWindow::ActivateHint(const QRect &Rect, const QString &Hint)
{
    setWindowTitle(Hint);
    FLines = Hint.split(QLatin1Char('\n'));
    for (QString &line : FLines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    const QFontMetrics metrics(FHint ? FHint->Font : font());
    int width = 0;
    for (const QString &line : FLines)
        width = qMax(width, metrics.horizontalAdvance(line));
    const int height = metrics.height() * int(FLines.size());
    // Only the top left corner of Rect is used. Text of 50 by 15 at (100, 200) gives corners (98,
    // 198) and (151, 216), so 54 by 19: two pixels of margin on each side. The -1 is there because
    // the second corner of a QRect is inclusive.
    const QRect bounds(QPoint(Rect.left() - 2, Rect.top() - 2),
                       QPoint(Rect.left() + width + 2 - 1, Rect.top() + height + 2 - 1));
    setGeometry(bounds);
    // What lies below the hint, so the hint is drawn over the screen as it was.
    FBitmap = QPixmap(bounds.size());
    FBitmap.fill(Qt::white);
    if (QScreen *screen = QGuiApplication::screenAt(bounds.topLeft())) {
        // The grab takes positions relative to the screen: x 2020 on a screen that starts at 1920
        // becomes 100.
        const QPoint at = bounds.topLeft() - screen->geometry().topLeft();
        const QPixmap below = screen->grabWindow(0, at.x(), at.y(), bounds.width(), bounds.height());
        if (!below.isNull())
            FBitmap = below;
    }
    FComposed = false;
    show();
    raise();
    update();
}

void TNxHintWindow::paintEvent(QPaintEvent *)
{
    if (FBitmap.isNull() || !FHint)
        return;
    // Composed once per hint, because drawing into FBitmap again would lay a translucent
    // background over itself. The inner painter ends with this block, before the bitmap is drawn
    // to the window.
    if (!FComposed) {
        QPainter canvas(&FBitmap);
        canvas.setPen(FHint->Pen);
        canvas.setBrush(FHint->BackColor);
        canvas.setFont(FHint->Font);
        const QRect client = rect();
        if (FHint->OnDrawHint)
            FHint->OnDrawHint(this, canvas, client);
        else
            canvas.drawRect(client.adjusted(0, 0, -1, -1));
        canvas.setBrush(Qt::NoBrush);
        canvas.setPen(FHint->TextColor);
        const QFontMetrics metrics(FHint->Font);
        // drawText takes the baseline, hence the ascent: with a line height of 15 and an ascent of
        // 12, the lines stand at y 14 and 29.
        for (int i = 0; i < FLines.size(); ++i)
            canvas.drawText(QPoint(client.left() + 2, client.top() + 2 + i * metrics.height() + metrics.ascent()),
                            FLines[i]);
        FComposed = true;
    }
    // Qt may ask for any part again, so the composed picture is kept until the next hint.
    QPainter(this).drawPixmap(0, 0, FBitmap);
}

TMCustomHint::TMCustomHint(QObject *owner)
    : QObject(owner)
{
    setObjectName(QStringLiteral("MCustomHint1"));
    FPause = new QTimer(this);
    FPause->setSingleShot(true);
    connect(FPause, &QTimer::timeout, this, &TMCustomHint::ShowPendingHint);
}

TMCustomHint::~TMCustomHint()
{
    // The window is created without a parent widget, so no parent would delete it.
    delete FWindow;
}

void TMCustomHint::SetHintPauseTime(int milliseconds)
{
    if (milliseconds == FHintPauseTime)
        return;
    FHintPauseTime = milliseconds;
    FPause->setInterval(milliseconds);
}

void TMCustomHint::InstallHintWindow()
{
    FPause->setInterval(FHintPauseTime);
    if (!FWindow)
        FWindow = new TNxHintWindow(this);
    if (!FInstalled) {
        qApp->installEventFilter(this);
        FInstalled = true;
    }
    FWindow->hide();
}

bool TMCustomHint::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::ToolTip:
        // Our window shows the hints instead of the system's tooltip. Qt asks for a tooltip
        // after its own pause; a control that follows the mouse gets ours earlier (MouseMove).
        if (!widget)
            break;
        if (!widget->toolTip().isEmpty() && (FPending != widget || !FWindow || !FWindow->isVisible())) {
            FPause->stop();
            FPending = widget;
            FPendingPos = static_cast<QHelpEvent *>(event)->globalPos();
            ShowPendingHint();
        }
        // Swallowed even for a widget without a tooltip text, so Qt's own tooltip handling does
        // not run for it.
        return true;
    case QEvent::Enter:
        if (widget && !widget->toolTip().isEmpty() && OnHint)
            OnHint(widget, widget->toolTip());
        break;
    case QEvent::MouseMove:
        if (widget && !widget->toolTip().isEmpty() && widget != FWindow) {
            if (FPending != widget || !FWindow || !FWindow->isVisible()) {
                FPending = widget;
                FPendingPos = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
                // Each move restarts the single-shot timer, so the hint comes once the mouse has
                // rested for the whole pause. While the hint for this widget is visible, moves
                // leave it alone.
                FPause->start();
            }
        }
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        if (widget && widget == FPending) {
            FPause->stop();
            FPending = nullptr;
            if (FWindow)
                FWindow->hide();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TMCustomHint::ShowPendingHint()
{
    if (!FPending || !FWindow)
        return;
    QString hint = FPending->toolTip();
    bool canShow = true;
    if (OnShowHint)
        OnShowHint(hint, canShow, FPending);
    if (!canShow || hint.isEmpty())
        return;
    // Below the cursor, as the system places hints.
    FWindow->ActivateHint(QRect(FPendingPos + QPoint(0, 20), QSize()), hint);
}
