#pragma once
// What the message box and its lock and auto-save dialogs need of the windows above the history
// (the main window, the received-note window, the notice pop-ups). The main window implements
// it; tests give a recording fake. MessageBoxHooks (MessageBoxHooks.h) fills it from functions and
// logs once for every operation not yet given.

#include <QString>

class MessageBoxServices
{
public:
    virtual ~MessageBoxServices() = default;

    // Mode, ReaderId, SenderId, SessionCode, NoteDate, ConfirmFlag: the read confirmation of a note.
    virtual void SendMCF(const QString &Mode, const QString &ReaderId, const QString &SenderId,
                         const QString &SessionCode, const QString &NoteDate, const QString &ConfirmFlag) = 0;
    // Recounts the unread notes (tray, main window).
    virtual void CheckNewMsg() = 0;
    // The main window's message-box tab drops its unread marks too.
    virtual void MsgBox_SetRecvMsgRead(const QString &SenderID, const QString &SessionCode,
                                       const QString &UniqueCode) = 0;
    virtual void MsgBox_SetNotifyRead(const QString &Code, const QString &NotifyType) = 0;
    // The received-note window that shows the note marks itself read: its index, or -1 when none shows it.
    virtual int ReadFormByKey(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode) = 0;
    // Closes the open groupware pop-up of that notice (which records the reading); true when one was open.
    virtual bool CloseByNotice(const QString &Code, const QString &NotifyType) = 0;
    // Opens a page in the browser (http and https only).
    virtual void OpenWebPage(const QString &Url) = 0;
    // The receive-file window for a stored received transfer; a stored sent transfer once more.
    virtual void OpenRecvFileFromHistory(const QString &SenderID, const QString &SenderName, const QString &SessionCode,
                                         const QString &UniqueCode) = 0;
    virtual void ResendFileFromHistory(const QString &RecvID, const QString &RecvName, const QString &SessionCode,
                                       const QString &UniqueCode) = 0;
    // The locked-messenger pop-up (run once).
    virtual void Tm_LockTimer() = 0;
    // Message boxes with the program's caption, top-most.
    virtual void ShowInformation(const QString &Text) = 0;
    virtual bool AskQuestion(const QString &Text) = 0;
};
