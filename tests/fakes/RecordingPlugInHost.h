/*
 * Replaces the plug-in host for tests: nothing is loaded or run, and each command is noted and
 * answered from scripted results. Arguments that are awkward to check as text are also kept as
 * objects, namely the messages and the buddies and texts of the latest run. Web entries work
 * differently: lookups read a list that the test fills itself, and loading or clearing is recorded
 * without touching that list.
 */
#pragma once
// Recording fake of PlugInHostServices: every call is noted as one line, the operation's name followed by
// its text arguments; operations with an int result answer from Results (1 when empty).

#include "RecordingCalls.h"
#include "contacts/PlugInHostServices.h"

#include <QList>

class RecordingPlugInHost : public PlugInHostServices, public RecordingCalls
{
public:
    void CloseAllPlugIns() override { Record("CloseAllPlugIns"); }
    int RunPlugIn(QObject *mainForm, int plugInId, const TArrBuddyInfo &buddies, const QByteArrayList &peerTexts,
                  const QString &serviceName, int mode) override
    {
        Record("RunPlugIn", mainForm, plugInId, buddies, peerTexts, serviceName, mode);
        // Overwritten by each run, so a test with several runs must read these two fields before
        // the next one.
        LastPeerTexts = peerTexts;
        LastBuddies = buddies;
        return NextResult();
    }
    void SendBuddyStatusToAll(const TBuddyStatus &status) override { Record("SendBuddyStatusToAll", status); }
    void SendSkinInfo(int plugInId, const QString &text) override { Record("SendSkinInfo", plugInId, text); }
    bool IsPlugInLoaded(int plugInId) override
    {
        Record("IsPlugInLoaded", plugInId);
        // Zero means not loaded; any other result, negative ones included, counts as loaded.
        return NextResult() != 0;
    }
    // The message as its type, text, number and data; the whole message is kept.
    bool SendToPlugInMessage(int plugInId, const TPlugInMessage &message) override
    {
        Record("SendToPlugInMessage", plugInId, message.MsgType, message.Text, message.Number, message.Data);
        // Appended before the result is known, so Messages also holds those for which the call
        // returns false.
        Messages.append(message);
        return NextResult() != 0;
    }

    QList<TPlugInMessage> Messages;
    QByteArrayList LastPeerTexts;
    TArrBuddyInfo LastBuddies;
    void SendLockStateToAll(bool locked) override { Record("SendLockStateToAll", locked); }
    void CancelPlugIn(int plugInId) override { Record("CancelPlugIn", plugInId); }
    int LoadWebInfo(quint8 type, const QByteArray *contents) override
    {
        // The cast passes the type on as a number, since quint8 is a character type. A null
        // pointer and an empty array are recorded alike; the result tells them apart.
        Record("LoadWebInfo", int(type), contents ? *contents : QByteArray());
        // The scripted results are not used here: 0 is returned when contents were given and 1
        // when the pointer is null.
        return contents ? 0 : 1;
    }
    void ClearWebInfo(quint8 type) override { Record("ClearWebInfo", int(type)); }
    // Returns the first entry with this number, so of duplicates the earlier one wins, and null
    // when none matches. The pointer leads into WebInfos and must not be used after that list
    // changes.
    const TPlugInWebInfo *FindWebInfo(int serviceNo) const override
    {
        for (const TPlugInWebInfo &info : WebInfos)
            if (info.ServiceNo == serviceNo)
                return &info;
        return nullptr;
    }
    QList<TPlugInWebInfo> WebInfos;
    // Keeps the order of WebInfos and gives an empty vector when no entry has the type. As with
    // FindWebInfo, the pointers are valid only until the list changes, and the lookup is not
    // recorded.
    std::vector<const TPlugInWebInfo *> WebInfosOfType(quint8 type) const override
    {
        std::vector<const TPlugInWebInfo *> entries;
        for (const TPlugInWebInfo &info : WebInfos)
            if (info.Type == type)
                entries.push_back(&info);
        return entries;
    }
    void SendDisplayChangeToAll() override { Record("SendDisplayChangeToAll"); }
    void UnloadPlugIn(quintptr module) override { Record("UnloadPlugIn", module); }
    int RunningPlugInCount() override
    {
        Record("RunningPlugInCount");
        return NextResult();
    }
};
