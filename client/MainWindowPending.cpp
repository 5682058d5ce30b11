// Services of the main window whose parts are not in this build yet. Each one says so in the
// error log and answers "nothing done" (no window, no result), never a false success. A part
// that arrives moves its operations out of this file into its own.
#include "client/MainWindow.h"
#include "client/UnavailableServices.h"
#include "core/UserInfo.h"
#include "core/uFormBase.h"

void TFrm_Main_Orlin::Pending(const char *operation) const
{
    LogUnavailable("TFrm_Main_Orlin", operation);
}

void TFrm_Main_Orlin::HandlePushSendPacket(TSendPacketThread *thread, std::shared_ptr<TSendPacket> record)
{
    Pending("HandlePushSendPacket");
}
