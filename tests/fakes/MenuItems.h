#pragma once
// What a person meets in a popup or menu once it is prepared for what was clicked: every item
// shown is either disabled or does something when chosen (opens its submenu, or reaches a
// receiver of its triggered signal). The commands of services the messenger does not offer
// (text messages, mail) are disabled, shown or not, so that a later showing finds them so too.

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <gtest/gtest.h>
#include <initializer_list>

namespace MenuItems {

// The receivers of item's triggered signal (a protected count of QObject, reached through a
// derived class as the language allows).
inline int Receivers(const QAction *item)
{
    struct Peek : QObject
    {
        static int Count(const QObject *o, const char *signal) { return (o->*&Peek::receivers)(signal); }
    };
    return Peek::Count(item, SIGNAL(triggered(bool)));
}

inline QString Name(const QAction *item)
{
    return item->objectName().isEmpty() ? item->text() : item->objectName();
}

// Whether menu, as prepared, has no dead item and each of unoffered is there and disabled.
inline ::testing::AssertionResult NoneDead(const QMenu &menu, std::initializer_list<const char *> unoffered)
{
    QStringList faults;
    for (const char *name : unoffered) {
        const auto *item = menu.findChild<QAction *>(QLatin1String(name));
        if (!item)
            faults << QStringLiteral("%1 is missing").arg(QLatin1String(name));
        else if (item->isEnabled())
            faults << QStringLiteral("%1 (%2) is enabled").arg(QLatin1String(name), item->text());
    }
    for (const QAction *item : menu.actions())
        if (item->isVisible() && item->isEnabled() && !item->isSeparator() && !item->menu() && Receivers(item) == 0)
            faults << QStringLiteral("%1 does nothing").arg(Name(item));
    if (faults.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << menu.objectName().toStdString() << ": "
                                         << faults.join(QStringLiteral("; ")).toStdString();
}

} // namespace MenuItems
