#pragma once
// MessageBoxServices from functions: the main window hands in what it already has, and every
// operation it does not give yet logs once ("TFrm_History.<operation> > not available") and
// answers its "nothing happened" value (-1 from ReadFormByKey, false elsewhere).

#include "history/MessageBoxServices.h"

#include <QSet>
#include <functional>

class MessageBoxHooks : public MessageBoxServices
{
public:
    std::function<void(const QString &, const QString &, const QString &, const QString &, const QString &,
                       const QString &)>
        OnSendMCF;
    std::function<void()> OnCheckNewMsg;
    std::function<void(const QString &, const QString &, const QString &)> OnSetRecvMsgRead;
    std::function<void(const QString &, const QString &)> OnSetNotifyRead;
    std::function<int(const QString &, const QString &, const QString &)> OnReadFormByKey;
    std::function<bool(const QString &, const QString &)> OnCloseByNotice;
    std::function<void(const QString &)> OnOpenWebPage;
    std::function<void(const QString &, const QString &, const QString &, const QString &)> OnOpenRecvFile;
    std::function<void(const QString &, const QString &, const QString &, const QString &)> OnResendFile;
    std::function<void()> OnLockTimer;
    std::function<void(const QString &)> OnShowInformation;
    std::function<bool(const QString &)> OnAskQuestion;

    void SendMCF(const QString &Mode, const QString &ReaderId, const QString &SenderId, const QString &SessionCode,
                 const QString &NoteDate, const QString &ConfirmFlag) override;
    void CheckNewMsg() override;
    void MsgBox_SetRecvMsgRead(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode) override;
    void MsgBox_SetNotifyRead(const QString &Code, const QString &NotifyType) override;
    int ReadFormByKey(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode) override;
    bool CloseByNotice(const QString &Code, const QString &NotifyType) override;
    void OpenWebPage(const QString &Url) override;
    void OpenRecvFileFromHistory(const QString &SenderID, const QString &SenderName, const QString &SessionCode,
                                 const QString &UniqueCode) override;
    void ResendFileFromHistory(const QString &RecvID, const QString &RecvName, const QString &SessionCode,
                               const QString &UniqueCode) override;
    void Tm_LockTimer() override;
    void ShowInformation(const QString &Text) override;
    bool AskQuestion(const QString &Text) override;

private:
    // True when the hook is there; otherwise logs the first time and answers false.
    template<class F> bool Given(const F &hook, const char *operation);
    QSet<QByteArray> FLogged;
};
