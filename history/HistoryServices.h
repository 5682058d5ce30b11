#pragma once
// What the message-history store offers to the windows above it.

#include "history/NotifyHistory.h"
#include "protocol/HistoryLogon.h"

#include <QString>

class HistoryServices : public HistoryLogon
{
public:
    virtual ~HistoryServices() = default;

    // Stores a notification, replacing the one with the same code and type; errors are logged.
    virtual void SaveInNotify(const TNotifyHistory &notify) = 0;
    // The number of note sessions with unread received notes; 0 when none or on an error.
    virtual int GetCountUnreadMSG() = 0;
    // The sender's name of an unread received note; empty when there is none.
    virtual void GetSenderNameTopUnreadMSG(QString &name) = 0;
};
