#pragma once
// Terminal-session helpers of the host. This platform has no terminal sessions, token functions
// or console-session switching, so every helper reports "not available": false, 0 or nothing done.

#include <QString>

namespace rmtWinLogon {

bool SessionHelpersAvailable();
// 0: no console session function.
int ActiveConsoleSession();
// 0: processes are not searched without the session helpers.
qint64 FindProcessByName(const QString &fileName, bool sameSession);

} // namespace rmtWinLogon

namespace rmtTSCli {

bool SessionConnectAvailable();
// 0 while the unit is not usable.
int OwnSession();
int ConsoleSession();
bool InConsoleSession();
void ConnectToConsole(int session);

} // namespace rmtTSCli
