#pragma once
// Whether a person can reach every control of a window: no two visible controls lie over each
// other, and each lies whole inside the window, or inside the content of a scroll area that
// brings it into view.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>
#include <QWidget>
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

inline ::testing::AssertionResult Check(const QWidget &window)
{
    std::vector<Shown> shown;
    QStringList faults;
    const QList<QWidget *> all = window.findChildren<QWidget *>();
    for (const QWidget *w : all) {
        if (!IsControl(w) || !w->isVisibleTo(&window) || w->width() <= 0 || w->height() <= 0 || w->window() != &window)
            continue;
        bool inside = false;
        for (const QWidget *up = w->parentWidget(); up && up != &window; up = up->parentWidget())
            inside = inside || IsControl(up);
        if (inside)
            continue;
        const QRect whole(w->mapTo(&window, QPoint(0, 0)), w->size());
        QRect visible = whole;
        // Whole: inside every parent up to the window, or up to the content of a scroll area.
        bool cut = false, reached = false;
        for (const QWidget *up = w->parentWidget(); up && up != window.parentWidget(); up = up->parentWidget()) {
            const QRect upRect(up->mapTo(&window, QPoint(0, 0)), up->size());
            visible &= upRect;
            const QWidget *viewport = up->parentWidget();
            const auto *scroll = qobject_cast<const QScrollArea *>(viewport ? viewport->parentWidget() : nullptr);
            if (!reached && !upRect.contains(whole))
                cut = true;
            reached = reached || (scroll && scroll->widget() == up);
        }
        if (cut)
            faults << Name(w) + QStringLiteral(" is cut off");
        if (!visible.isEmpty())
            shown.push_back({w, visible});
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i].Visible.intersects(shown[j].Visible))
                faults << Name(shown[i].Control) + QStringLiteral(" lies over ") + Name(shown[j].Control);
    if (faults.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Name(&window).toStdString() << " " << window.width() << "x"
                                         << window.height() << ": " << faults.join(QStringLiteral("; ")).toStdString();
}

} // namespace ControlsApart
