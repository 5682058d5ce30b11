#include "history/MessageBoxHooks.h"

#include "core/LogThread.h"

template<class F> bool MessageBoxHooks::Given(const F &hook, const char *operation)
{
    if (hook)
        return true;
    if (!FLogged.contains(operation)) {
        FLogged.insert(operation);
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_History.%1 > not available").arg(QLatin1String(operation)));
    }
    return false;
}

void MessageBoxHooks::SendMCF(const QString &Mode, const QString &ReaderId, const QString &SenderId,
                              const QString &SessionCode, const QString &NoteDate, const QString &ConfirmFlag)
{
    if (Given(OnSendMCF, "SendMCF"))
        OnSendMCF(Mode, ReaderId, SenderId, SessionCode, NoteDate, ConfirmFlag);
}

void MessageBoxHooks::CheckNewMsg()
{
    if (Given(OnCheckNewMsg, "CheckNewMsg"))
        OnCheckNewMsg();
}

void MessageBoxHooks::MsgBox_SetRecvMsgRead(const QString &SenderID, const QString &SessionCode,
                                            const QString &UniqueCode)
{
    if (Given(OnSetRecvMsgRead, "MsgBox_SetRecvMsgRead"))
        OnSetRecvMsgRead(SenderID, SessionCode, UniqueCode);
}

void MessageBoxHooks::MsgBox_SetNotifyRead(const QString &Code, const QString &NotifyType)
{
    if (Given(OnSetNotifyRead, "MsgBox_SetNotifyRead"))
        OnSetNotifyRead(Code, NotifyType);
}

int MessageBoxHooks::ReadFormByKey(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode)
{
    return Given(OnReadFormByKey, "ReadFormByKey") ? OnReadFormByKey(SenderID, SessionCode, UniqueCode) : -1;
}

bool MessageBoxHooks::CloseByNotice(const QString &Code, const QString &NotifyType)
{
    return Given(OnCloseByNotice, "CloseByNotice") && OnCloseByNotice(Code, NotifyType);
}

void MessageBoxHooks::OpenWebPage(const QString &Url)
{
    if (Given(OnOpenWebPage, "OpenWebPage"))
        OnOpenWebPage(Url);
}

void MessageBoxHooks::OpenRecvFileFromHistory(const QString &SenderID, const QString &SenderName,
                                              const QString &SessionCode, const QString &UniqueCode)
{
    if (Given(OnOpenRecvFile, "OpenRecvFileFromHistory"))
        OnOpenRecvFile(SenderID, SenderName, SessionCode, UniqueCode);
}

void MessageBoxHooks::ResendFileFromHistory(const QString &RecvID, const QString &RecvName, const QString &SessionCode,
                                            const QString &UniqueCode)
{
    if (Given(OnResendFile, "ResendFileFromHistory"))
        OnResendFile(RecvID, RecvName, SessionCode, UniqueCode);
}

void MessageBoxHooks::Tm_LockTimer()
{
    if (Given(OnLockTimer, "Tm_LockTimer"))
        OnLockTimer();
}

void MessageBoxHooks::ShowInformation(const QString &Text)
{
    if (Given(OnShowInformation, "ShowInformation"))
        OnShowInformation(Text);
}

bool MessageBoxHooks::AskQuestion(const QString &Text)
{
    return Given(OnAskQuestion, "AskQuestion") && OnAskQuestion(Text);
}
