#include "StandIns.h"

#include "core/LogThread.h"

void LoggingHistory::Logon()
{
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TDmHistory.Logon > no history store in this build"));
}
