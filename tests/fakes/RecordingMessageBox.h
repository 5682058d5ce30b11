#pragma once
// Recording fake of MessageBoxServices: every call is one line, the operation's name followed by
// its arguments; ReadFormByKey, CloseByNotice and AskQuestion answer from the
// public fields.

#include "RecordingCalls.h"
#include "history/MessageBoxServices.h"

class RecordingMessageBox : public MessageBoxServices, public RecordingCalls
{
public:
    void SendMCF(const QString &Mode, const QString &ReaderId, const QString &SenderId, const QString &SessionCode,
                 const QString &NoteDate, const QString &ConfirmFlag) override
    {
        Record("SendMCF", Mode, ReaderId, SenderId, SessionCode, NoteDate, ConfirmFlag);
    }
    void CheckNewMsg() override { Record("CheckNewMsg"); }
    void MsgBox_SetRecvMsgRead(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode) override
    {
        Record("MsgBox_SetRecvMsgRead", SenderID, SessionCode, UniqueCode);
    }
    void MsgBox_SetNotifyRead(const QString &Code, const QString &NotifyType) override
    {
        Record("MsgBox_SetNotifyRead", Code, NotifyType);
    }
    int ReadFormByKey(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode) override
    {
        Record("ReadFormByKey", SenderID, SessionCode, UniqueCode);
        return OpenFormIndex;
    }
    bool CloseByNotice(const QString &Code, const QString &NotifyType) override
    {
        Record("CloseByNotice", Code, NotifyType);
        return PopupOpen;
    }
    void OpenWebPage(const QString &Url) override { Record("OpenWebPage", Url); }
    void OpenRecvFileFromHistory(const QString &SenderID, const QString &SenderName, const QString &SessionCode,
                                 const QString &UniqueCode) override
    {
        Record("OpenRecvFileFromHistory", SenderID, SenderName, SessionCode, UniqueCode);
    }
    void ResendFileFromHistory(const QString &RecvID, const QString &RecvName, const QString &SessionCode,
                               const QString &UniqueCode) override
    {
        Record("ResendFileFromHistory", RecvID, RecvName, SessionCode, UniqueCode);
    }
    void Tm_LockTimer() override { Record("Tm_LockTimer"); }
    void ShowInformation(const QString &Text) override { Record("ShowInformation", Text); }
    bool AskQuestion(const QString &Text) override
    {
        Record("AskQuestion", Text);
        return Answer;
    }

    int OpenFormIndex = -1; // what ReadFormByKey answers
    bool PopupOpen = false; // what CloseByNotice answers
    bool Answer = false;    // what AskQuestion answers
};
