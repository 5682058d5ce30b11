#pragma once
// What the plug-in host offers to the layers below it. The user record owns the one host as a
// per-login store: its Reset closes every running plug-in at logout.

#include "core/BuddyInfoRecord.h"
#include "core/LoginScopedStore.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class PlugInHostServices : public LoginScopedStore
{
public:
    void Reset() override { CloseAllPlugIns(); }

    // Closes every loaded plug-in (unloading it directly when it cannot be told).
    virtual void CloseAllPlugIns() = 0;
    // Checks, installs when needed, loads and starts the plug-in; non-zero when it started.
    // Mode 0 means started by the local user.
    virtual int RunPlugIn(QObject *mainForm, int plugInId, const TArrBuddyInfo &buddies,
                          const QByteArrayList &peerTexts, const QString &serviceName, int mode) = 0;
    // Plug-in message 8 with the status record to every loaded plug-in.
    virtual void SendBuddyStatusToAll(const TBuddyStatus &status) = 0;
    // Plug-in message 16 (the current skin's colours) to one plug-in, or to all for an empty text.
    virtual void SendSkinInfo(int plugInId, const QString &text) = 0;
    // Plug-ins loaded and started.
    virtual int RunningPlugInCount() = 0;
};
