#pragma once
// File rights of the test host as a test sets them: every file command allowed (uploads anywhere
// included), or one refused, so the viewer sees the host's own refusal.

#include "testserver/RemoteTestHost.h"

namespace testserver {

void GrantFileCommands(RemoteTestHost &host);
void RefuseFileRight(RemoteTestHost &host, TRmtFileRight right);

} // namespace testserver
