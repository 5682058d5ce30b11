/*
 * Answers session queries with constants, so callers need no special case on this platform.
 */
#include "remote/Modules/rmtWinLogon.h"

namespace rmtWinLogon {

bool SessionHelpersAvailable()
{
    return false;
}

int ActiveConsoleSession()
{
    return 0;
}

qint64 FindProcessByName(const QString &, bool)
{
    return 0;
}

} // namespace rmtWinLogon

namespace rmtTSCli {

bool SessionConnectAvailable()
{
    return false;
}

int OwnSession()
{
    return 0;
}

int ConsoleSession()
{
    return 0;
}

bool InConsoleSession()
{
    // Both numbers are 0, so this is true, unlike the other yes-or-no helpers.
    return OwnSession() == ConsoleSession();
}

void ConnectToConsole(int) {}

} // namespace rmtTSCli
