#pragma once
// Recording fake of HistoryServices: every call is noted as one line, the operation's name followed by
// its text arguments; operations with an int result answer from Results (1 when empty).

#include "RecordingCalls.h"
#include "history/HistoryServices.h"

#include <QList>

class RecordingHistory : public HistoryServices, public RecordingCalls
{
public:
    void Logon() override { Record("Logon"); }
    void SaveInNotify(const TNotifyHistory &notify) override
    {
        Record("SaveInNotify", notify.Code, notify.NotifyType, notify.Title);
        Notices.append(notify);
    }

    QList<TNotifyHistory> Notices;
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
