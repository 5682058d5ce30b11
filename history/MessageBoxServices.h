#pragma once
// What the message box, its dialog viewers and its lock and auto-save dialogs need of the windows
// above the history (the main window, the composer, the received-note window, the download
// window, the pickers, the notice pop-ups). The main window implements it; tests give a
// recording fake; the benchmarks give MessageBoxHooks (MessageBoxHooks.h), which does nothing.

#include "core/BuddyInfoRecord.h"
#include "protocol/uMsgPacket.h"

#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QString>
#include <functional>

class HistoryBackupServices;
class QMenu;
class QTextEdit;
class QWidget;

// How a stored note is loaded into a composer.
enum class TOriginalMsgMode { Resend, Reply, Forward };

// The preview's texts a reply quotes the answered note under.
struct TOriginalMsgTexts
{
    QString Title, Sender, Recipients, Copies, SendDate, RecvDate;
};

// One attachment download: the files go into the download window in this order.
struct TAttachDownloadFile
{
    QString Url;
    QString Target; // the local path the file is written to
};

struct TAttachDownload
{
    QWidget *Owner = nullptr;
    QPoint At;             // the window's top-left corner on the screen
    QString DecryptFolder; // the pane's temporary folder for decrypting
    bool OpenWhenDone = false;
    QString User, Password; // the attachment account
    QString NoteCode; // the note's unique code, the key of its encrypted attachments
    QList<TAttachDownloadFile> Files;
    // Called once per file as the download window starts it, with the queued and the final path.
    std::function<void(const QString &queued, const QString &final)> OnFile;
};

class MessageBoxServices
{
public:
    virtual ~MessageBoxServices() = default;

    // Mode, ReaderId, SenderId, SessionCode, NoteDate, ConfirmFlag: the read confirmation of a note.
    virtual void SendMCF(const QString &Mode, const QString &ReaderId, const QString &SenderId,
                         const QString &SessionCode, const QString &NoteDate, const QString &ConfirmFlag) = 0;
    // Recounts the unread notes (tray, main window).
    virtual void CheckNewMsg() = 0;
    // The main window's message-box tab follows a change.
    virtual void MsgBox_SetRecvMsgRead(const QString &SenderID, const QString &SessionCode,
                                       const QString &UniqueCode) = 0;
    virtual void MsgBox_SetNotifyRead(const QString &Code, const QString &NotifyType) = 0;
    virtual void MsgBox_DeleteMsg(bool sent, const QString &SenderID, const QString &UniqueCode,
                                  const QString &SessionCode) = 0;
    virtual void MsgBox_SetMsgProtect(bool sent, const QString &SenderID, const QString &UniqueCode,
                                      const QString &SessionCode, bool value) = 0;
    virtual void MsgBox_SetMsgImportant(bool sent, const QString &SenderID, const QString &UniqueCode,
                                        const QString &SessionCode, bool value) = 0;
    virtual void MsgBox_SetDialogProtect(const QString &SessionCode, bool value) = 0;

    // The received-note window that shows the note marks itself read: its index, or -1 when none shows it.
    virtual int ReadFormByKey(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode) = 0;
    // The received-note window of the note comes to the front; false when none shows it.
    virtual bool ShowRecvMsgByKey(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode) = 0;
    // A received-note window for a stored note, with the time it arrived and its marks.
    virtual void OpenStoredRecvMsg(const TMsgPacketRecv &note, const QDateTime &recvTime, bool isProtected,
                                   bool important) = 0;
    // The composer (sent) or received-note window of a note closes, or takes a new mark.
    virtual void CloseNoteWindow(bool sent, const QString &SenderID, const QString &SessionCode,
                                 const QString &UniqueCode) = 0;
    virtual void ProtectNoteWindow(bool sent, const QString &SenderID, const QString &SessionCode,
                                   const QString &UniqueCode, bool value) = 0;
    virtual void ImportantNoteWindow(bool sent, const QString &SenderID, const QString &SessionCode,
                                     const QString &UniqueCode, bool value) = 0;
    // Closes the open groupware pop-up of that notice (which records the reading); true when one was open.
    virtual bool CloseByNotice(const QString &Code, const QString &NotifyType) = 0;
    // Opens a page in the browser (http and https only).
    virtual void OpenWebPage(const QString &Url) = 0;
    // The main window's read-only text menu over a preview, acting on that edit.
    virtual void PopupEditMenu(QTextEdit *edit, const QPoint &globalPos) = 0;

    // The receive-file window for a stored received transfer; a stored sent transfer once more.
    virtual void OpenRecvFileFromHistory(const QString &SenderID, const QString &SenderName, const QString &SessionCode,
                                         const QString &UniqueCode) = 0;
    virtual void ResendFileFromHistory(const QString &RecvID, const QString &RecvName, const QString &SessionCode,
                                       const QString &UniqueCode) = 0;

    // Openers; the composer opened, or null.
    virtual QWidget *SendMsgToUserId(const QString &Id, const QString &Name) = 0;
    virtual QWidget *SendMsgToUserIds(const QString &Ids, const QString &Names) = 0;
    virtual QWidget *OpenSendMsgWindow(const TArrBuddyInfo &Buddies) = 0;
    virtual void OpenDialogToUserId(const QString &Id, const QString &Name) = 0;
    virtual void OpenDialogToUserIds(const QString &Ids) = 0;
    // Fills a composer from a stored note.
    virtual void LoadOriginalMsg(QWidget *composer, const TMsgPacket &packet, const TMsgHeader &header,
                                 const QByteArray &body, TOriginalMsgMode mode, const TOriginalMsgTexts &texts) = 0;
    // Adds copies and hidden copies to a composer and shows them.
    virtual void AddCopyRecipients(QWidget *composer, const TArrBuddyInfo &refs, const TArrBuddyInfo &hrefs) = 0;
    // The recipient picker titled title, for at most maxCount people, owned by owner.
    virtual void SelectBuddies(QWidget *owner, const QString &title, int maxCount,
                               std::function<void(const TArrBuddyInfo &)> onSelect) = 0;
    // The participant list (TFrm_BuddyList), modal.
    virtual void ShowBuddyList(QWidget *owner, const QString &title, const QString &ids, const QString &names) = 0;
    // An organisation's name and sort text by its code.
    virtual void GetTopClassInfo(const QString &orgCode, QString &name, QString &order) = 0;
    // The user's buddy groups as sub-items of menu (distributed groups left out).
    virtual void BuildGroupSubMenu(QMenu *menu, const QString &excludedId,
                                   std::function<void(const QString &groupId)> onGroup) = 0;
    virtual void SendBAD(const QString &BuddyId, const QString &GroupId, const QString &Third) = 0;
    virtual void ShowAddGroupForm(QWidget *caller, const TArrBuddyInfo &buddies) = 0;

    // Attachments: the address for another organisation's file server (done gets it unchanged
    // for the own one), and the download window.
    virtual void GetRealServerFileUrl(const QString &url, const QString &reference,
                                      std::function<void(const QString &)> done) = 0;
    virtual void DownloadAttachments(const TAttachDownload &job) = 0;

    // Reservation and send cancel: the message server for kind with the window's key (empty when
    // there is none); a line to that server, false when no connection was made.
    virtual QString SendRMS(int kind, const QString &key) = 0;
    virtual bool SendToMessageServer(const QString &address, const QByteArray &line) = 0;
    virtual void SendMCC(const QString &keys) = 0;

    // The locked-messenger pop-up (run once).
    virtual void Tm_LockTimer() = 0;
    // Message boxes with the program's caption, top-most; PostShowMessage after the current event.
    virtual void ShowInformation(const QString &Text) = 0;
    virtual bool AskQuestion(const QString &Text) = 0;
    virtual void PostShowMessage(const QString &Text) = 0;

    // The back-up and restore of the history; null where they are not offered.
    virtual HistoryBackupServices *Backup() = 0;
};
