/*
 * Gives the MessageBoxHooks methods defined here bodies that do nothing. Commands return at once,
 * yes-or-no calls answer false, and calls that hand out a window or a service give a null pointer.
 * No state is read or changed, so the calls need no order. Code that reaches these bodies must
 * cope with null pointers, an empty text and callbacks that never run.
 */
#include "history/MessageBoxHooks.h"

void MessageBoxHooks::SendMCF(const QString &, const QString &, const QString &, const QString &, const QString &,
                              const QString &)
{}

void MessageBoxHooks::CheckNewMsg() {}

void MessageBoxHooks::MsgBox_SetRecvMsgRead(const QString &, const QString &, const QString &) {}

void MessageBoxHooks::MsgBox_SetNotifyRead(const QString &, const QString &) {}

void MessageBoxHooks::MsgBox_DeleteMsg(bool, const QString &, const QString &, const QString &) {}

void MessageBoxHooks::MsgBox_SetMsgProtect(bool, const QString &, const QString &, const QString &, bool) {}

void MessageBoxHooks::MsgBox_SetMsgImportant(bool, const QString &, const QString &, const QString &, bool) {}

void MessageBoxHooks::MsgBox_SetDialogProtect(const QString &, bool) {}

// Answers -1 for every key without a lookup. Compare the number itself: tested as a bool, -1
// counts as true.
int MessageBoxHooks::ReadFormByKey(const QString &, const QString &, const QString &)
{
    return -1;
}

// False for every key, as no window is shown.
bool MessageBoxHooks::ShowRecvMsgByKey(const QString &, const QString &, const QString &)
{
    return false;
}

void MessageBoxHooks::OpenStoredRecvMsg(const TMsgPacketRecv &, const QDateTime &, bool, bool) {}

void MessageBoxHooks::CloseNoteWindow(bool, const QString &, const QString &, const QString &) {}

void MessageBoxHooks::ProtectNoteWindow(bool, const QString &, const QString &, const QString &, bool) {}

void MessageBoxHooks::ImportantNoteWindow(bool, const QString &, const QString &, const QString &, bool) {}

bool MessageBoxHooks::CloseByNotice(const QString &, const QString &)
{
    return false;
}

void MessageBoxHooks::OpenWebPage(const QString &) {}

void MessageBoxHooks::PopupEditMenu(QTextEdit *, const QPoint &) {}

void MessageBoxHooks::OpenRecvFileFromHistory(const QString &, const QString &, const QString &, const QString &) {}

void MessageBoxHooks::ResendFileFromHistory(const QString &, const QString &, const QString &, const QString &) {}

// No window is created, so the caller must test the pointer before it raises, fills or places the
// window.
QWidget *MessageBoxHooks::SendMsgToUserId(const QString &, const QString &)
{
    return nullptr;
}

QWidget *MessageBoxHooks::SendMsgToUserIds(const QString &, const QString &)
{
    return nullptr;
}

QWidget *MessageBoxHooks::OpenSendMsgWindow(const TArrBuddyInfo &)
{
    return nullptr;
}

void MessageBoxHooks::OpenDialogToUserId(const QString &, const QString &) {}

void MessageBoxHooks::OpenDialogToUserIds(const QString &) {}

// The widget is not touched, so the null pointer from OpenSendMsgWindow can be passed on to this
// body.
void MessageBoxHooks::LoadOriginalMsg(QWidget *, const TMsgPacket &, const TMsgHeader &, const QByteArray &,
                                      TOriginalMsgMode, const TOriginalMsgTexts &)
{}

void MessageBoxHooks::AddCopyRecipients(QWidget *, const TArrBuddyInfo &, const TArrBuddyInfo &) {}

// The callback is dropped without running, so no step that has to happen may depend on it. This
// copy and whatever it captured are released when the call ends.
void MessageBoxHooks::SelectBuddies(QWidget *, const QString &, int, std::function<void(const TArrBuddyInfo &)>) {}

void MessageBoxHooks::ShowBuddyList(QWidget *, const QString &, const QString &, const QString &) {}

// The last two parameters are references left unwritten; they keep what the caller put there, so
// set them before the call.
void MessageBoxHooks::GetTopClassInfo(const QString &, QString &, QString &) {}

// The menu gets no entries, and the callback never receives a group id.
void MessageBoxHooks::BuildGroupSubMenu(QMenu *, const QString &, std::function<void(const QString &groupId)>) {}

void MessageBoxHooks::SendBAD(const QString &, const QString &, const QString &) {}

void MessageBoxHooks::ShowAddGroupForm(QWidget *, const TArrBuddyInfo &) {}

// The callback is not run even with an empty address, so a caller waiting for one gets no sign of
// failure.
void MessageBoxHooks::GetRealServerFileUrl(const QString &, const QString &, std::function<void(const QString &)>) {}

void MessageBoxHooks::DownloadAttachments(const TAttachDownload &) {}

// The returned text is null as well as empty, so both isNull and isEmpty hold.
QString MessageBoxHooks::SendRMS(int, const QString &)
{
    return QString();
}

// False tells the caller that nothing was sent; neither argument is read.
bool MessageBoxHooks::SendToMessageServer(const QString &, const QByteArray &)
{
    return false;
}

void MessageBoxHooks::SendMCC(const QString &) {}

void MessageBoxHooks::Tm_LockTimer() {}

void MessageBoxHooks::ShowInformation(const QString &) {}

// Nobody is asked; the answer is false at once, so a step that needs a yes does not go ahead.
bool MessageBoxHooks::AskQuestion(const QString &)
{
    return false;
}

void MessageBoxHooks::PostShowMessage(const QString &) {}

// There is no service object behind this body, so check the pointer before calling through it.
HistoryBackupServices *MessageBoxHooks::Backup()
{
    return nullptr;
}
