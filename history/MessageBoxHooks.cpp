#include "history/MessageBoxHooks.h"

#include "core/LogThread.h"

void MessageBoxHooks::Unavailable(const char *operation)
{
    if (FLogged.contains(operation))
        return;
    FLogged.insert(operation);
    TLogThread::Log(QStringLiteral("ERROR"),
                    QStringLiteral("TFrm_History.%1 > not available").arg(QLatin1String(operation)));
}

void MessageBoxHooks::SendMCF(const QString &, const QString &, const QString &, const QString &, const QString &,
                              const QString &)
{
    Unavailable("SendMCF");
}

void MessageBoxHooks::CheckNewMsg()
{
    Unavailable("CheckNewMsg");
}

void MessageBoxHooks::MsgBox_SetRecvMsgRead(const QString &, const QString &, const QString &)
{
    Unavailable("MsgBox_SetRecvMsgRead");
}

void MessageBoxHooks::MsgBox_SetNotifyRead(const QString &, const QString &)
{
    Unavailable("MsgBox_SetNotifyRead");
}

void MessageBoxHooks::MsgBox_DeleteMsg(bool, const QString &, const QString &, const QString &)
{
    Unavailable("MsgBox_DeleteMsg");
}

void MessageBoxHooks::MsgBox_SetMsgProtect(bool, const QString &, const QString &, const QString &, bool)
{
    Unavailable("MsgBox_SetMsgProtect");
}

void MessageBoxHooks::MsgBox_SetMsgImportant(bool, const QString &, const QString &, const QString &, bool)
{
    Unavailable("MsgBox_SetMsgImportant");
}

void MessageBoxHooks::MsgBox_SetDialogProtect(const QString &, bool)
{
    Unavailable("MsgBox_SetDialogProtect");
}

int MessageBoxHooks::ReadFormByKey(const QString &, const QString &, const QString &)
{
    Unavailable("ReadFormByKey");
    return -1;
}

bool MessageBoxHooks::ShowRecvMsgByKey(const QString &, const QString &, const QString &)
{
    Unavailable("ShowRecvMsgByKey");
    return false;
}

void MessageBoxHooks::OpenStoredRecvMsg(const TMsgPacketRecv &, const QDateTime &, bool, bool)
{
    Unavailable("OpenStoredRecvMsg");
}

void MessageBoxHooks::CloseNoteWindow(bool, const QString &, const QString &, const QString &)
{
    Unavailable("CloseNoteWindow");
}

void MessageBoxHooks::ProtectNoteWindow(bool, const QString &, const QString &, const QString &, bool)
{
    Unavailable("ProtectNoteWindow");
}

void MessageBoxHooks::ImportantNoteWindow(bool, const QString &, const QString &, const QString &, bool)
{
    Unavailable("ImportantNoteWindow");
}

bool MessageBoxHooks::CloseByNotice(const QString &, const QString &)
{
    Unavailable("CloseByNotice");
    return false;
}

void MessageBoxHooks::OpenWebPage(const QString &)
{
    Unavailable("OpenWebPage");
}

void MessageBoxHooks::PopupEditMenu(QTextEdit *, const QPoint &)
{
    Unavailable("PopupEditMenu");
}

void MessageBoxHooks::OpenRecvFileFromHistory(const QString &, const QString &, const QString &, const QString &)
{
    Unavailable("OpenRecvFileFromHistory");
}

void MessageBoxHooks::ResendFileFromHistory(const QString &, const QString &, const QString &, const QString &)
{
    Unavailable("ResendFileFromHistory");
}

QWidget *MessageBoxHooks::SendMsgToUserId(const QString &, const QString &)
{
    Unavailable("SendMsgToUserId");
    return nullptr;
}

QWidget *MessageBoxHooks::SendMsgToUserIds(const QString &, const QString &)
{
    Unavailable("SendMsgToUserIds");
    return nullptr;
}

QWidget *MessageBoxHooks::OpenSendMsgWindow(const TArrBuddyInfo &)
{
    Unavailable("OpenSendMsgWindow");
    return nullptr;
}

void MessageBoxHooks::OpenDialogToUserId(const QString &, const QString &)
{
    Unavailable("OpenDialogToUserId");
}

void MessageBoxHooks::OpenDialogToUserIds(const QString &)
{
    Unavailable("OpenDialogToUserIds");
}

void MessageBoxHooks::LoadOriginalMsg(QWidget *, const TMsgPacket &, const TMsgHeader &, const QByteArray &,
                                      TOriginalMsgMode, const TOriginalMsgTexts &)
{
    Unavailable("LoadOriginalMsg");
}

void MessageBoxHooks::AddCopyRecipients(QWidget *, const TArrBuddyInfo &, const TArrBuddyInfo &)
{
    Unavailable("AddCopyRecipients");
}

void MessageBoxHooks::SelectBuddies(QWidget *, const QString &, int, std::function<void(const TArrBuddyInfo &)>)
{
    Unavailable("SelectBuddies");
}

void MessageBoxHooks::ShowBuddyList(QWidget *, const QString &, const QString &, const QString &)
{
    Unavailable("ShowBuddyList");
}

void MessageBoxHooks::GetTopClassInfo(const QString &, QString &, QString &)
{
    Unavailable("GetTopClassInfo");
}

void MessageBoxHooks::BuildGroupSubMenu(QMenu *, const QString &, std::function<void(const QString &groupId)>)
{
    Unavailable("BuildGroupSubMenu");
}

void MessageBoxHooks::SendBAD(const QString &, const QString &, const QString &)
{
    Unavailable("SendBAD");
}

void MessageBoxHooks::ShowAddGroupForm(QWidget *, const TArrBuddyInfo &)
{
    Unavailable("ShowAddGroupForm");
}

void MessageBoxHooks::GetRealServerFileUrl(const QString &, const QString &, std::function<void(const QString &)>)
{
    Unavailable("GetRealServerFileUrl");
}

void MessageBoxHooks::DownloadAttachments(const TAttachDownload &)
{
    Unavailable("DownloadAttachments");
}

QString MessageBoxHooks::SendRMS(int, const QString &)
{
    Unavailable("SendRMS");
    return QString();
}

bool MessageBoxHooks::SendToMessageServer(const QString &, const QByteArray &)
{
    Unavailable("SendToMessageServer");
    return false;
}

void MessageBoxHooks::SendMCC(const QString &)
{
    Unavailable("SendMCC");
}

void MessageBoxHooks::Tm_LockTimer()
{
    Unavailable("Tm_LockTimer");
}

void MessageBoxHooks::ShowInformation(const QString &)
{
    Unavailable("ShowInformation");
}

bool MessageBoxHooks::AskQuestion(const QString &)
{
    Unavailable("AskQuestion");
    return false;
}

void MessageBoxHooks::PostShowMessage(const QString &)
{
    Unavailable("PostShowMessage");
}

HistoryBackupServices *MessageBoxHooks::Backup()
{
    Unavailable("Backup");
    return nullptr;
}
