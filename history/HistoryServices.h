#pragma once
// What the message-history store offers to the layers below it.

#include "history/NotifyHistory.h"
#include <QString>

class HistoryServices
{
public:
    virtual ~HistoryServices() = default;

    // Opens the logged-in user's history database and purges what was not to be kept; errors
    // are logged, not shown. Called once per login after a successful login answer.
    virtual void Logon() = 0;
    // Stores a notification, replacing the one with the same code and type; errors are logged.
    virtual void SaveInNotify(const TNotifyHistory &notify) = 0;
    // The number of note sessions with unread received notes; 0 when none or on an error.
    virtual int GetCountUnreadMSG() = 0;
    // The sender's name of an unread received note; empty when there is none.
    virtual void GetSenderNameTopUnreadMSG(QString &name) = 0;
};
