/*
 * Makes a flat push button owned by its parent; clicking it leaves the keyboard focus, and so the
 * caret, where it was.
 */
#include "conversations/FlatButton.h"

#include <QPushButton>

QPushButton *FlatToolButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
