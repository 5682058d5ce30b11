#pragma once
// What the connection threads share: running a step on the main thread and waiting for it
// without ever blocking a main thread that is itself waiting for the worker, and the clock and
// log call that tests replace.

#include "core/MainThreadSync.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>

using ClockFn = std::function<QDateTime()>;
using LogFn = std::function<void(const QString &kind, const QString &text)>;

// The program's log, TLogThread::Log.
LogFn DefaultLogFn();
ClockFn DefaultClockFn();

// "[yyyy-mm-dd hh:nn:ss:zzz]", the form of times in log lines.
QString BracketedTime(const QDateTime &time);
