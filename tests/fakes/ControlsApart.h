#pragma once
// Whether a person can reach every control of a window: no two visible controls lie over each
// other, each lies whole inside the window, or inside the content of a scroll area that brings it
// into view, and what the window shows where a control lies is that control's own drawing, not
// something laid over it.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <QWidget>
#include <QtMath>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace ControlsApart {

// A widget a person clicks or types into; the parts inside one (a spin box's edit, a list's
// scroll bars) belong to it.
inline bool IsControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || w->inherits("TMButtonImage");
}

inline QString Name(const QWidget *w)
{
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
}

struct Shown
{
    const QWidget *Control;
    QRect Visible; // in the window, cut by every parent's edge
};

// Where a control lies on the window, cut by every parent's edge; empty when it is not shown.
// cut: it does not lie whole inside its parents up to the window, or up to the content of a
// scroll area that brings it into view.
inline QRect VisibleRect(const QWidget &window, const QWidget *w, bool *cut = nullptr)
{
    const QRect whole(w->mapTo(&window, QPoint(0, 0)), w->size());
    QRect visible = whole;
    bool isCut = false, reached = false;
    for (const QWidget *up = w->parentWidget(); up && up != window.parentWidget(); up = up->parentWidget()) {
        const QRect upRect(up->mapTo(&window, QPoint(0, 0)), up->size());
        visible &= upRect;
        const QWidget *viewport = up->parentWidget();
        const auto *scroll = qobject_cast<const QScrollArea *>(viewport ? viewport->parentWidget() : nullptr);
        if (!reached && !upRect.contains(whole))
            isCut = true;
        reached = reached || (scroll && scroll->widget() == up);
    }
    if (cut)
        *cut = isCut;
    return visible;
}

// Every visible control of window, outermost ones only (the parts inside one belong to it).
inline std::vector<const QWidget *> Controls(const QWidget &window)
{
    std::vector<const QWidget *> controls;
    for (const QWidget *w : window.findChildren<QWidget *>()) {
        if (!IsControl(w) || !w->isVisibleTo(&window) || w->width() <= 0 || w->height() <= 0 || w->window() != &window)
            continue;
        bool inside = false;
        for (const QWidget *up = w->parentWidget(); up && up != &window; up = up->parentWidget())
            inside = inside || IsControl(up);
        if (!inside)
            controls.push_back(w);
    }
    return controls;
}

// What window draws, as it is on the screen.
inline QImage Picture(const QWidget &window)
{
    // Grabbing paints the window afresh and leaves it as it was.
    return const_cast<QWidget &>(window).grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Whether drawn, the window's Picture, shows control where it is visible on the window: the
// control drawn alone at the same place (so that scaled drawing falls on the same pixels) equals
// the window's picture on the pixels the control paints itself. Empty when it does, else what
// is wrong.
inline QString DrawnFault(const QWidget &window, const QImage &drawn, const QWidget *control, const QRect &visible)
{
    if (visible.isEmpty())
        return {};
    const qreal ratio = drawn.devicePixelRatio();
    QImage own(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    own.setDevicePixelRatio(ratio);
    own.fill(Qt::transparent);
    const QPoint at = control->mapTo(&window, QPoint(0, 0));
    // Without the window background: a control that leaves its background to its parent (a check
    // box on a skinned window) leaves those pixels transparent here, and they are not compared.
    const_cast<QWidget *>(control)->render(&own, at, QRegion(visible.translated(-at)), QWidget::DrawChildren);
    // Inside its edges: at a scale such as 150 % a control's outer pixel lines are partly its own and
    // partly its parent's, mixed differently alone and on the window.
    const QRect pixels =
        QRect(QPoint(qCeil(visible.left() * ratio), qCeil(visible.top() * ratio)),
              QPoint(qFloor((visible.right() + 1) * ratio) - 1, qFloor((visible.bottom() + 1) * ratio) - 1))
            .adjusted(2, 2, -2, -2) &
        own.rect();
    qint64 compared = 0, differing = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        const auto *mine = reinterpret_cast<const QRgb *>(own.constScanLine(y));
        const auto *shown = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            if (qAlpha(mine[x]) != 255)
                continue; // the parent's background shows through there
            ++compared;
            differing += mine[x] != shown[x];
        }
    }
    // A blinking cursor or a hover effect may change a few pixels between the two pictures.
    if (differing * 50 <= compared)
        return {};
    return QStringLiteral("%1 is not what is drawn there (%2 of %3 pixels differ)")
        .arg(Name(control))
        .arg(differing)
        .arg(compared);
}

inline ::testing::AssertionResult Check(const QWidget &window)
{
    std::vector<Shown> shown;
    QStringList faults;
    for (const QWidget *w : Controls(window)) {
        bool cut = false;
        const QRect visible = VisibleRect(window, w, &cut);
        if (cut)
            faults << Name(w) + QStringLiteral(" is cut off");
        if (!visible.isEmpty())
            shown.push_back({w, visible});
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i].Visible.intersects(shown[j].Visible))
                faults << Name(shown[i].Control) + QStringLiteral(" lies over ") + Name(shown[j].Control);
    // A control that is still filling (a list read off the window's thread) may change between the
    // window's picture and its own; a control that is covered stays so. So a difference is looked
    // at again after a short while before it counts.
    QStringList drawnFaults;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0)
            QTest::qWait(250);
        drawnFaults.clear();
        const QImage drawn = Picture(window);
        for (const Shown &s : shown)
            if (const QString fault = DrawnFault(window, drawn, s.Control, s.Visible); !fault.isEmpty())
                drawnFaults << fault;
        if (drawnFaults.isEmpty())
            break;
    }
    faults << drawnFaults;
    if (faults.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Name(&window).toStdString() << " " << window.width() << "x"
                                         << window.height() << ": " << faults.join(QStringLiteral("; ")).toStdString();
}

// Whether each control that lies in a scroll area's content of window is brought into view by
// scrolling to it, as far as the view holds it, and is drawn there.
inline ::testing::AssertionResult ReachedByScrolling(QWidget &window)
{
    QStringList faults;
    int scrolled = 0;
    for (QScrollArea *area : window.findChildren<QScrollArea *>()) {
        if (!area->widget() || !area->isVisibleTo(&window) || area->window() != &window)
            continue;
        QImage drawn; // of the current scroll position, once taken
        for (const QWidget *w : Controls(window)) {
            if (!area->widget()->isAncestorOf(w))
                continue;
            const QRect view(area->viewport()->mapTo(&window, QPoint(0, 0)), area->viewport()->size());
            // As much of it as the view can hold at once.
            const auto inView = [&] {
                const QRect visible = VisibleRect(window, w);
                return visible.width() >= std::min(w->width(), view.width()) &&
                       visible.height() >= std::min(w->height(), view.height());
            };
            if (!inView()) {
                // The whole control, as the scroll bars bring it: ensureWidgetVisible would bring
                // only an edit's cursor or a list's current row.
                const QRect inContent(w->mapTo(area->widget(), QPoint(0, 0)), w->size());
                area->ensureVisible(inContent.right() + 1, inContent.bottom() + 1, 0, 0);
                area->ensureVisible(inContent.left(), inContent.top(), 0, 0);
                QApplication::processEvents();
                drawn = QImage();
                ++scrolled;
            }
            const QRect visible = VisibleRect(window, w);
            if (!inView()) {
                faults << Name(w) +
                              QStringLiteral(" is not brought into view (%1x%2 of %3x%4 shown in a view of %5x%6)")
                                  .arg(visible.width())
                                  .arg(visible.height())
                                  .arg(w->width())
                                  .arg(w->height())
                                  .arg(view.width())
                                  .arg(view.height());
                continue;
            }
            if (drawn.isNull())
                drawn = Picture(window);
            if (const QString fault = DrawnFault(window, drawn, w, visible); !fault.isEmpty())
                faults << fault;
        }
        area->horizontalScrollBar()->setValue(0);
        area->verticalScrollBar()->setValue(0);
    }
    if (faults.isEmpty())
        return ::testing::AssertionSuccess() << "scrolled " << scrolled << " times";
    return ::testing::AssertionFailure() << Name(&window).toStdString() << " " << window.width() << "x"
                                         << window.height() << ": " << faults.join(QStringLiteral("; ")).toStdString();
}

} // namespace ControlsApart
