#pragma once
// The message history the program uses until its store is part of it.

#include "history/HistoryServices.h"

class LoggingHistory final : public HistoryServices
{
public:
    void Logon() override;
    void SaveInNotify(const TNotifyHistory &notify) override;
    int GetCountUnreadMSG() override { return 0; }
    void GetSenderNameTopUnreadMSG(QString &name) override { name.clear(); }
};
