/*
 * Builds one line of text per model event and passes it to TLogThread together with its kind.
 */
#include "core/BuddyInfoLog.h"

#include "core/LogThread.h"

void LogModelError(const char *className, const char *operation, const char *message)
{
    // The three-argument arg fills all places in one pass, so a %1 inside message stays as it is.
    // Names are read as Latin-1, message as UTF-8.
    TLogThread::Log(QStringLiteral("ERROR"),
                    QStringLiteral("%1.%2 > %3")
                        .arg(QLatin1String(className), QLatin1String(operation), QString::fromUtf8(message)));
}

void LogModelInfo(const char *className, const char *operation, const char *message)
{
    TLogThread::Log(QStringLiteral("INFO"),
                    QStringLiteral("%1.%2 - %3")
                        .arg(QLatin1String(className), QLatin1String(operation), QString::fromUtf8(message)));
}

void LogWordSearchError(const char *className, const char *message)
{
    TLogThread::Log(QStringLiteral("ERROR"),
                    QStringLiteral("%1 WordSearch - %2").arg(QLatin1String(className), QString::fromUtf8(message)));
}
