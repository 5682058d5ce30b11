#pragma once
// Recording fake of HistoryServices: every call is noted as one line, the operation's name followed by
// its text arguments; operations with an int result answer from Results (1 when empty).

#include "RecordingCalls.h"
#include "history/HistoryServices.h"

class RecordingHistory : public HistoryServices, public RecordingCalls
{
public:
    void Logon() override { Record("Logon"); }
    int GetCountUnreadMSG() override
    {
        Record("GetCountUnreadMSG");
        return UnreadCount;
    }
    void GetSenderNameTopUnreadMSG(QString &name) override
    {
        Record("GetSenderNameTopUnreadMSG");
        name = TopUnreadSender;
    }
    // What the unread queries answer.
    int UnreadCount = 0;
    QString TopUnreadSender;
};
