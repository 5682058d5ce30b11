#include "core/WorkArea.h"

#include "core/uFormBase.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace WorkArea {

namespace {

constexpr char LeftAlone[] = "workAreaLeftAlone";
constexpr char ContentScrollName[] = "WorkAreaScroll";

// Sees every show of the program's windows, before the window's own show handler placed it:
// KeepInsideWhenShown checks again once that handler ran.
class EveryWindowInside : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
            auto *window = static_cast<QWidget *>(watched);
            if (Concerns(*window))
                KeepInsideWhenShown(*window);
        }
        return false;
    }

private:
    static bool Concerns(const QWidget &window)
    {
        if (!window.isWindow() || window.property(LeftAlone).toBool() || qobject_cast<const TFormBase *>(&window))
            return false;
        switch (window.windowType()) {
        case Qt::Popup:
        case Qt::ToolTip:
        case Qt::SplashScreen:
        case Qt::Desktop:
            return false;
        default:
            return true;
        }
    }
};

// Moves what window's layout holds into a scroll area in its place, once. The area takes the
// place of the lowest of those widgets among the window's children, so that whatever lay under
// them (a skinned frame's background pieces) stays under it and whatever lay over them (the
// frame's caption and buttons, panels placed by hand) stays over it.
void ScrollContent(QWidget &window)
{
    QLayout *own = window.layout();
    if (!own || window.findChild<QScrollArea *>(QLatin1String(ContentScrollName), Qt::FindDirectChildrenOnly))
        return;
    const QPointer<QWidget> focus = window.focusWidget();
    const QMargins margins = own->contentsMargins();
    // Lowest first.
    const QList<QWidget *> stacked = window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("WorkAreaContent"));
    // Takes the layout from the window, and the widgets it lays out with it.
    content->setLayout(own);
    own->setContentsMargins(0, 0, 0, 0);
    auto *area = new QScrollArea(&window);
    area->setObjectName(QLatin1String(ContentScrollName));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    // The window's own background (a skin's, say) shows through.
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(&window);
    outer->setContentsMargins(margins);
    outer->addWidget(area);
    const auto moved =
        std::find_if(stacked.begin(), stacked.end(), [&](QWidget *w) { return w->parentWidget() != &window; });
    const auto above = std::find_if(moved, stacked.end(), [&](QWidget *w) { return w->parentWidget() == &window; });
    if (moved == stacked.end())
        area->lower();
    else if (above != stacked.end())
        area->stackUnder(*above);
    area->show();
    if (focus)
        focus->setFocus();
}

} // namespace

QPoint PlaceInside(const QRect &frame, const QRect &area)
{
    if (!area.isValid())
        return frame.topLeft();
    const int x = std::max(area.left(), std::min(frame.x(), area.x() + area.width() - frame.width()));
    const int y = std::max(area.top(), std::min(frame.y(), area.y() + area.height() - frame.height()));
    return {x, y};
}

QRect FitInside(const QRect &frame, const QRect &area)
{
    if (!area.isValid())
        return frame;
    QRect fitted(frame.topLeft(), frame.size().boundedTo(area.size()));
    fitted.moveTopLeft(PlaceInside(fitted, area));
    return fitted;
}

QRect AreaOf(const QRect &frame, const QWidget &window, const QWidget *near)
{
    const QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = near ? near->screen() : window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void KeepInside(QWidget &window, const QWidget *near)
{
    if (window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QRect frame = window.frameGeometry();
    const QRect fitted = FitInside(frame, AreaOf(frame, window, near));
    if (fitted.size() != frame.size()) {
        // A caption above the screen or an edge beyond it cannot be reached: the window's
        // minimum gives way to the work area. Its controls are never laid over each other to
        // fit: below what its layout needs, its content scrolls.
        const QSize inner = window.size() - (frame.size() - fitted.size());
        const QSize needed = window.minimumSizeHint().expandedTo(window.minimumSize());
        if (needed.width() > inner.width() || needed.height() > inner.height())
            ScrollContent(window);
        if (window.minimumWidth() > inner.width() || window.minimumHeight() > inner.height())
            window.setMinimumSize(window.minimumSize().boundedTo(inner));
        window.resize(inner);
    }
    if (fitted.topLeft() != frame.topLeft())
        window.move(window.pos() + (fitted.topLeft() - frame.topLeft()));
}

void KeepInsideSoon(QWidget &window, const QWidget *near)
{
    QPointer<QWidget> self(&window);
    QPointer<const QWidget> nearWindow(near);
    const bool hadNear = near != nullptr;
    QTimer::singleShot(10, &window, [self, nearWindow, hadNear] {
        if (self)
            KeepInside(*self, hadNear ? nearWindow.data() : nullptr);
    });
}

void KeepInsideWhenShown(QWidget &window)
{
    KeepInside(window);
    KeepInsideSoon(window);
}

void KeepEveryWindowInside()
{
    static QPointer<EveryWindowInside> installed;
    if (QCoreApplication *application = QCoreApplication::instance(); application && !installed) {
        installed = new EveryWindowInside(application);
        application->installEventFilter(installed);
    }
}

void LeaveAlone(QWidget &window, bool alone)
{
    window.setProperty(LeftAlone, alone);
}

} // namespace WorkArea
