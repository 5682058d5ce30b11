// The desktop window's layout: sized to the host's screen, windowed or full screen, fitted or 1:1,
// and the toolbar that slides in from the top edge.
#include "remote/Modules/rdDesktopViewer.h"

#include "core/WorkArea.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace {

// The monitor is the one under the window's centre, so a window lying across two monitors belongs
// to the one holding its middle. A centre outside every screen falls back to the window's own
// screen, and no screen at all to a fixed size. The bounds are the full monitor, task bar area
// included.
QRect MonitorOf(const QWidget *window)
{
    QScreen *screen = QGuiApplication::screenAt(window->frameGeometry().center());
    if (!screen)
        screen = window->screen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

} // namespace

bool TrdDesktopViewer::Borderless() const
{
    return windowFlags().testFlag(Qt::FramelessWindowHint);
}

// With fill on, the scroll box stretches the picture to its viewport. With it off the picture
// keeps its own size, so whoever turns it off must also resize pImage to the host's screen.
void TrdDesktopViewer::SetFill(bool fill)
{
    FFill = fill;
    Scroll->setWidgetResizable(fill);
}

void TrdDesktopViewer::ShowBars(bool shown)
{
    const Qt::ScrollBarPolicy policy = shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    Scroll->setHorizontalScrollBarPolicy(policy);
    Scroll->setVerticalScrollBarPolicy(policy);
}

void TrdDesktopViewer::ScrollToOrigin()
{
    Scroll->horizontalScrollBar()->setValue(0);
    Scroll->verticalScrollBar()->setValue(0);
}

void TrdDesktopViewer::ResizeToScreen(QWidget *monitorWindow)
{
    ResizeToScreen(MonitorOf(monitorWindow ? monitorWindow : this));
}

// Does nothing until the host's screen size is known. A fitted 2560x1024 host on a 1920x1080
// monitor first gets width 1920, then height 1920 / 2.5 = 768, and is centred.
void TrdDesktopViewer::ResizeToScreen(const QRect &monitor)
{
    if (!myUI.ScreenReady())
        return;
    RequestHostParams();
    const int sw = myUI.ScreenWidth();
    const int sh = myUI.ScreenHeight();
    int width = monitor.width();
    // Room for a horizontal scroll bar is kept only when the host is at least as wide as the
    // monitor; a narrower one needs no such bar.
    int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (sw < monitor.width()) {
        width = sw;
        bar = 0;
    }
    int height = bar + sh < monitor.height() ? bar + sh : monitor.height();
    if (FFill && (sw > monitor.width() || bar + sh > monitor.height())) {
        // Fitted pictures keep the screen's proportions.
        const double ratio = double(sw) / sh;
        if (width > height)
            height = int(width / ratio);
        else
            width = int(height * ratio);
    }
    setWindowState(Qt::WindowNoState);
    resize(width, height);
    // Centring uses the frame, title bar included. A host as tall as the monitor or taller is
    // maximized instead, after a move to that monitor's corner so that it maximizes there.
    if (sh < monitor.height()) {
        const QSize frame = frameGeometry().size();
        move(monitor.left() + (monitor.width() - frame.width()) / 2,
             monitor.top() + (monitor.height() - frame.height()) / 2);
    } else {
        move(monitor.topLeft());
        setWindowState(Qt::WindowMaximized);
    }
    if (!FFill) {
        pImage->resize(sw, sh);
        ShowBars(true);
    }
    // The wish holds for one opening: it is cleared before the switch, so later calls leave the
    // window mode alone.
    if (OpenInFullScreen) {
        OpenInFullScreen = false;
        SetFullScreen();
    }
}

void TrdDesktopViewer::SetBorderless(bool borderless)
{
    if (Borderless() == borderless)
        return;
    // Qt hides a top-level window when its flags change, so visibility is read beforehand and
    // restored afterwards. A window not yet shown stays hidden.
    const bool shown = isVisible();
    FSwitching = true;
    setWindowFlag(Qt::FramelessWindowHint, borderless);
    if (shown)
        show();
    FSwitching = false;
}

// The border comes back before ResizeToScreen, which measures the frame to centre the window. Bars
// are switched off first; ResizeToScreen turns them on again for a 1:1 picture.
void TrdDesktopViewer::SetWindowed()
{
    ShowBars(false);
    ScrollToOrigin();
    Scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pImage->move(0, 0);
    WorkArea::LeaveAlone(*this, false);
    SetBorderless(false);
    setWindowState(Qt::WindowNoState);
    ResizeToScreen(this);
    show();
    raise();
    activateWindow();
    AcceptDrops();
}

void TrdDesktopViewer::SetFullScreen()
{
    ShowBars(false);
    ScrollToOrigin();
    // The monitor is taken before the border changes, while the window still stands where the user
    // left it.
    const QRect monitor = MonitorOf(this);
    // The picture covers the whole monitor, task bar included.
    WorkArea::LeaveAlone(*this);
    SetBorderless(true);
    setWindowState(Qt::WindowNoState);
    setGeometry(monitor);
    if (!FFill && myUI.ScreenReady()) {
        // 1:1, centred where the picture is smaller than the monitor.
        pImage->resize(myUI.ScreenWidth(), myUI.ScreenHeight());
        ShowBars(true);
        Scroll->setAlignment(Qt::AlignCenter);
    }
    show();
    raise();
    activateWindow();
    AcceptDrops();
}

// Fitting enters the current window mode again, which also sizes the window anew. Going to 1:1
// leaves the window as it is and resizes only the picture, with bars to reach the rest.
void TrdDesktopViewer::ApplyScaleMode()
{
    if (btnScale->isChecked()) {
        SetFill(true);
        if (Borderless())
            SetFullScreen();
        else
            SetWindowed();
        return;
    }
    SetFill(false);
    pImage->resize(myUI.ScreenWidth(), myUI.ScreenHeight());
    ShowBars(true);
    ScrollToOrigin();
}

void TrdDesktopViewer::btnScaleClick()
{
    if (!FGuard)
        ApplyScaleMode();
}

void TrdDesktopViewer::btnCycleClick()
{
    if (FGuard)
        return;
    const QRect local = MonitorOf(this);
    // A host that reaches the monitor's width or height is fitted in both modes. A smaller one,
    // such as 1024x768 on 1920x1080, goes full screen at 1:1 and returns to a fitted window.
    if (myUI.ScreenWidth() >= local.width() || myUI.ScreenHeight() >= local.height()) {
        SetFill(true);
        if (Borderless())
            SetWindowed();
        else
            SetFullScreen();
    } else if (!Borderless()) {
        SetFill(false);
        SetFullScreen();
    } else {
        SetFill(true);
        SetWindowed();
    }
    // The scale button follows the mode just chosen before the mode is applied again.
    FGuard = true;
    btnScale->setChecked(FFill);
    FGuard = false;
    ApplyScaleMode();
    ApplyScaleMode();
}

// --- the sliding toolbar ---

void TrdDesktopViewer::CentreOptions()
{
    // Only x changes, so a slide under way keeps its height: a 400 pixel panel in a 1280 pixel
    // window goes to x = 440.
    panOptions->move((width() - panOptions->width()) / 2, panOptions->y());
    panOptions->raise();
}

void TrdDesktopViewer::ShowOptionsPanel()
{
    CentreOptions();
    RequestHostParams();
    StartSlide(1);
}

void TrdDesktopViewer::StartSlide(int action)
{
    FSlideAction = action;
    tiOptionsAction->start();
}

// Positions are clamped at both ends. A panel 40 pixels high slides in from -40 through -37 and on
// to -1, then stops at 0 rather than 2. Reaching either end clears the action.
bool TrdDesktopViewer::SlideStep()
{
    const int top = panOptions->y();
    const int hidden = -panOptions->height();
    int next = top;
    if (FSlideAction == 1)
        next = std::min(0, top + 3);
    else if (FSlideAction == 2)
        next = std::max(hidden, top - 3);
    panOptions->move(panOptions->x(), next);
    if (next == 0 || next == hidden || FSlideAction == 0) {
        FSlideAction = 0;
        return false;
    }
    return true;
}

// Removes the toolbar at once, without the slide, and stops the timer so that no pending step
// brings it back.
void TrdDesktopViewer::PutOptionsAway()
{
    FSlideAction = 0;
    tiOptionsAction->stop();
    panOptions->move(panOptions->x(), -panOptions->height());
}

void TrdDesktopViewer::PictureMouseMove(const QPoint &at)
{
    // While a button is held the mouse is dragging on the host's desktop, so the toolbar neither
    // appears nor leaves.
    if (FLeftButtonHeld || FRightButtonHeld)
        return;
    const QRect panel = panOptions->geometry();
    // A hidden panel stands at y = -height, which puts its bottom at -1; from 0 on, part of it
    // shows.
    const bool out = panel.bottom() >= 0;
    const bool overPanel = at.x() >= panel.left() && at.x() <= panel.right();
    if (!out && !panSettings->isVisible() && DesktopTimer->isActive() && at.y() <= 5 && overPanel) {
        // The buttons are brought in line with the present state before they are seen. The guard
        // keeps handlers that test it from taking these changes for clicks.
        FGuard = true;
        btnCycle->setChecked(Borderless());
        btnCycle->setToolTip(Borderless() ? QStringLiteral("제어창 모드로 전환")
                                          : QStringLiteral("전체 화면 모드로 전환"));
        btnSmoothScale->setChecked(myUI.SmoothScale());
        btnMapKeys->setChecked(myUI.MapKeys);
        btnExactCursor->setChecked(myUI.ExactCursor());
        FGuard = false;
        ShowOptionsPanel();
        return;
    }
    if (!out)
        return;
    // Leaving the panel by more than 15 pixels at the sides or below sends it out. Coming back
    // before it has gone turns the slide round from where it is.
    if (!panel.adjusted(-15, 0, 15, 15).contains(at)) {
        StartSlide(2);
        panSettings->hide();
        raise();
    } else if (panel.top() < 0) {
        StartSlide(1);
    }
}

void TrdDesktopViewer::PicturePress()
{
    if (panOptions->geometry().bottom() >= 0 || panSettings->isVisible()) {
        StartSlide(2);
        panSettings->hide();
    }
}

void TrdDesktopViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Scroll->setGeometry(rect());
    CentreOptions();
}

bool TrdDesktopViewer::eventFilter(QObject *watched, QEvent *event)
{
    // The filter only watches: it returns false for the picture and the viewport, so they still
    // handle each event themselves.
    const bool picture = watched == pImage || watched == Scroll->viewport();
    if (!picture)
        return QWidget::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::MouseMove:
        PictureMouseMove(widget->mapTo(this, static_cast<QMouseEvent *>(event)->position().toPoint()));
        break;
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so it must mark the button as held
    // too.
    case QEvent::MouseButtonDblClick: {
        const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
        FLeftButtonHeld |= button == Qt::LeftButton;
        FRightButtonHeld |= button == Qt::RightButton;
        PicturePress();
        break;
    }
    case QEvent::MouseButtonRelease: {
        const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
        // The flag is cleared only when the released button is its own; releasing the other one
        // leaves it set.
        FLeftButtonHeld &= button != Qt::LeftButton;
        FRightButtonHeld &= button != Qt::RightButton;
        break;
    }
    case QEvent::Wheel:
        // The box scrolls as well; the wheel reaches the viewport once, whether over the picture or not.
        if (watched == Scroll->viewport()) {
            const auto *wheel = static_cast<QWheelEvent *>(event);
            myUI.Send_MouseWheel(wheel->angleDelta().y(), wheel->modifiers(), nullptr);
        }
        break;
    default:
        break;
    }
    return false;
}
