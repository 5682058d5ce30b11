#pragma once
// Recording fake of ConversationServices: every call is noted as one line, the operation's name followed by
// its text arguments; operations with an int result answer from Results (1 when empty).

#include "RecordingCalls.h"
#include "conversations/ConversationServices.h"

class RecordingConversations : public ConversationServices, public RecordingCalls
{
public:
    TFrm_Dialog *FindDialogByKey(const QByteArray &key) override
    {
        Record("FindDialogByKey", key);
        return nullptr;
    }
    void SaveInSendMSG(const QByteArray &sessionCode) override { Record("SaveInSendMSG", sessionCode); }
    void ReceiveMSA(const QByteArray &sessionCode) override { Record("ReceiveMSA", sessionCode); }
    void OpenUnreadMsgForms(int flag, int maxCount) override { Record("OpenUnreadMsgForms", flag, maxCount); }
    int ReadAllForms(int flag) override
    {
        Record("ReadAllForms", flag);
        return NextResult();
    }
    void MakeConfirmText(const QByteArray &receipt, QString &title, QString &text) override
    {
        Record("MakeConfirmText", receipt, title, text);
    }
    int DialogWindowCount() override
    {
        Record("DialogWindowCount");
        return NextResult();
    }
    void CloseAllDialogWindows() override { Record("CloseAllDialogWindows"); }
};
