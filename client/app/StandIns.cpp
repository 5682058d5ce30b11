/*
 * Keeps no history: both calls only write an ERROR line to the log and drop what they are given.
 */
#include "StandIns.h"

#include "core/LogThread.h"

void LoggingHistory::Logon()
{
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TDmHistory.Logon > no history store in this build"));
}

void LoggingHistory::SaveInNotify(const TNotifyHistory &)
{
    TLogThread::Log(QStringLiteral("ERROR"),
                    QStringLiteral("TDmHistory.SaveInNotify > no history store in this build"));
}
