/*
 * Wraps TLogThread::Log and the current local date and time as function objects, and formats times
 * to the millisecond in brackets.
 */
#include "protocol/ThreadSupport.h"

#include "core/LogThread.h"


LogFn DefaultLogFn()
{
    return [](const QString &kind, const QString &text) {
        TLogThread::Log(kind, text);
    };
}

ClockFn DefaultClockFn()
{
    return [] {
        return QDateTime::currentDateTime();
    };
}

QString BracketedTime(const QDateTime &time)
{
    return QLatin1Char('[') + time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz")) + QLatin1Char(']');
}
