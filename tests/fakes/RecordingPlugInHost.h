#pragma once
// Recording fake of PlugInHostServices: every call is noted as one line, the operation's name followed by
// its text arguments; operations with an int result answer from Results (1 when empty).

#include "RecordingCalls.h"
#include "contacts/PlugInHostServices.h"

class RecordingPlugInHost : public PlugInHostServices, public RecordingCalls
{
public:
    void CloseAllPlugIns() override { Record("CloseAllPlugIns"); }
    int RunPlugIn(QObject *mainForm, int plugInId, const TArrBuddyInfo &buddies, const QByteArrayList &peerTexts,
                  const QString &serviceName, int mode) override
    {
        Record("RunPlugIn", mainForm, plugInId, buddies, peerTexts, serviceName, mode);
        return NextResult();
    }
    void SendBuddyStatusToAll(const TBuddyStatus &status) override { Record("SendBuddyStatusToAll", status); }
    void SendSkinInfo(int plugInId, const QString &text) override { Record("SendSkinInfo", plugInId, text); }
    int RunningPlugInCount() override
    {
        Record("RunningPlugInCount");
        return NextResult();
    }
};
