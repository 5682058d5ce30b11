#pragma once
// A stopped timer of the window, under the name the original gave it (Tm_...), so that tests
// and the log find it by that name.

#include <QLatin1String>
#include <QTimer>

inline QTimer *NamedTimer(QObject *owner, const char *name, int intervalMs)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(intervalMs);
    return timer;
}
