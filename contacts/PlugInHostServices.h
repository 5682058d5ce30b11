#pragma once
// What the plug-in host offers to the layers below it. The user record owns the one host as a
// per-login store: its Reset closes every running plug-in at logout (the notes plug-in excepted at
// the logout of a sign-in again).

#include "core/BuddyInfoRecord.h"
#include "core/LoginScopedStore.h"
#include "protocol/BotPacket.h"
#include "protocol/DatPacket.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>
#include <utility>

// One message from the messenger to a running plug-in. The host lays it out as the plug-in
// interface expects (text, integer-or-pointer parameter, buffer); records stay valid only during
// the call.
struct TPlugInMessage
{
    enum Type { PeerData = 1, LaunchReply = 5, PeerMember = 6, BotData = 11 };
    int MsgType = 0;
    QByteArray Text;                // the session text; empty for none
    qint32 Number = 0;              // the message's integer (the LAU answer code of type 5)
    QByteArray Data;                // the packet text of types 1 and 11
    std::optional<TBuddyInfo> Peer; // the peer record of types 5 and 6
    std::optional<TDatPacket> Dat;  // the DAT record of type 1
    std::optional<TBotPacket> Bot;  // the BOT record of type 11
};

// One entry of the service catalogue ("plugin.ini") the web server publishes.
struct TPlugInWebInfo
{
    qint32 ServiceNo = 0;
    quint8 Type = 0; // 0 the add-on tree, 1 the game tree
    qint32 Level = 0;
    bool Charge = false;
    bool ManToMan = false;
    QString Order, Name, UnzipName, UnzipPath;
};

class PlugInHostServices : public LoginScopedStore
{
public:
    void Reset() override
    {
        if (const std::optional<int> kept = std::exchange(FKeptThroughSignInAgain, std::nullopt))
            CloseAllPlugInsBut(*kept);
        else
            CloseAllPlugIns();
    }
    // The next logout is the one of a sign-in again after a lost connection, which is no sign-out:
    // the plug-in of that id (the notes, whose program needs no connection) runs on through it.
    void KeepThroughSignInAgain(int plugInId) { FKeptThroughSignInAgain = plugInId; }

    // Closes every loaded plug-in (unloading it directly when it cannot be told).
    virtual void CloseAllPlugIns() = 0;
    // The same, but for the plug-in of that id.
    virtual void CloseAllPlugInsBut(int plugInId)
    {
        (void)plugInId;
        CloseAllPlugIns();
    }
    // Checks, installs when needed, loads and starts the plug-in; non-zero when it started.
    // peerTexts (local text) are, for a peer's request, the request's peer addresses, status
    // message, status, name, id and request code; empty for an own start.
    // Mode 0 (and 3) means started by the local user. Mode 2 is another user's request that
    // arrived over the network: the host never starts anything for it without asking the person
    // first (the request names the peer and the service), and a refusal answers "not started".
    virtual int RunPlugIn(QObject *mainForm, int plugInId, const TArrBuddyInfo &buddies,
                          const QByteArrayList &peerTexts, const QString &serviceName, int mode) = 0;
    // Plug-in message 8 with the status record to every loaded plug-in.
    virtual void SendBuddyStatusToAll(const TBuddyStatus &status) = 0;
    // Plug-in message 16 (the current skin's colours) to one plug-in, or to all for an empty text.
    virtual void SendSkinInfo(int plugInId, const QString &text) = 0;
    // Whether that plug-in's library is loaded.
    virtual bool IsPlugInLoaded(int plugInId) = 0;
    // Hands the message to the running plug-in; false when it is not loaded or not started.
    virtual bool SendToPlugInMessage(int plugInId, const TPlugInMessage &message) = 0;
    // Plug-in message 14 with the messenger's lock state to every loaded plug-in.
    virtual void SendLockStateToAll(bool locked) = 0;
    // The person closed the picker a plug-in asked for without choosing anyone: the plug-in is
    // told its start was cancelled and unloaded.
    virtual void CancelPlugIn(int plugInId) = 0;
    // Plug-ins loaded and started.
    virtual int RunningPlugInCount() = 0;

    // The catalogue of one plug-in tree (type 0 add-ons, 1 games): LoadWebInfo adds the entries
    // of "plugin.ini" contents the user may see (0), or answers 1 when there are none (null);
    // ClearWebInfo drops that tree's entries first.
    virtual int LoadWebInfo(quint8 type, const QByteArray *contents) = 0;
    virtual void ClearWebInfo(quint8 type) = 0;
    virtual const TPlugInWebInfo *FindWebInfo(int serviceNo) const = 0;
    // The entries of one tree in catalogue order; valid until the tree's next load or clear.
    virtual std::vector<const TPlugInWebInfo *> WebInfosOfType(quint8 type) const
    {
        (void)type;
        return {};
    }
    QString GetWebInfoName(const TPlugInWebInfo *info) const { return info ? info->Name : QString(); }
    // Plug-in message 9 (the buddy display changed) to every loaded plug-in.
    virtual void SendDisplayChangeToAll() = 0;
    // Unloads the library of that module: the main window calls it from its message loop once a
    // plug-in reported that it closed, so the plug-in's own call has returned by then.
    virtual void UnloadPlugIn(quintptr module) = 0;

private:
    std::optional<int> FKeptThroughSignInAgain;
};
