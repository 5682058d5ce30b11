#pragma once
// What the main window's message-box page needs of the main window and of the windows it opens
// (received-note window, composer, dialog viewer, message-box window, notice pop-ups). The main
// window implements it; tests give a recording fake.

#include "core/BuddyInfoRecord.h"
#include "history/HistoryRecords.h"
#include "history/MsgHistory.h"
#include "history/NotifyHistory.h"

#include <QByteArray>
#include <QString>

class HistoryServices;
class TMsgPacketRecv;
class QWidget;

class MessageBoxTabHost
{
public:
    virtual ~MessageBoxTabHost() = default;

    // The open history store; null while nobody is signed in.
    virtual HistoryServices *History() = 0;
    // The caption of a person by id and stored name (buddy nickname, organisation, ...).
    virtual QString DisplayName(const QByteArray &id, const QByteArray &name) = 0;
    // Message boxes with the program's caption, top-most.
    virtual bool AskQuestion(const QString &text) = 0;
    virtual void ShowNotice(const QString &text) = 0;
    // Whether PC_Main_Center shows the message-box page.
    virtual bool MsgBoxPageShown() = 0;
    // The user's own id and the base address of the groupware notice pages.
    virtual QString UserID() = 0;
    virtual QString BizletterBaseUrl() = 0;

    // Openers; the window opened (the main window brings it to the front when next activated).
    virtual QWidget *SendMsgToUserId(const QByteArray &id, const QByteArray &name) = 0;
    virtual QWidget *SendMsgToUserIds(const QByteArray &ids, const QByteArray &names) = 0;
    virtual void OpenRecvFileFromHistory(const QByteArray &peerId, const QByteArray &peerName,
                                         const QByteArray &sessionCode, const QByteArray &uniqueCode) = 0;
    virtual void ResendFileFromHistory(const QByteArray &peerId, const QByteArray &peerName,
                                       const QByteArray &sessionCode, const QByteArray &uniqueCode) = 0;
    virtual void SendMCC(const QByteArray &keys) = 0;
    virtual void SendMCN(const QByteArray &sessionCode) = 0;
    // Recounts the unread notes (tray, title).
    virtual void CheckNewMsg() = 0;

    // Received-note window and composer.
    virtual bool ShowRecvNoteByKey(const QByteArray &senderId, const QByteArray &sessionCode,
                                   const QByteArray &uniqueCode) = 0;
    // A received-note window for a stored note (header and body read from its packet).
    virtual void OpenStoredRecvNote(const TMsgPacketRecv &packet, const TMsgHistory &row) = 0;
    // A composer in re-send mode: the recipients, the copy lists and the stored note.
    virtual void OpenResendComposer(const TArrBuddyInfo &recipients, const TArrBuddyInfo &refRecipients,
                                    const TArrBuddyInfo &hrefRecipients, const TMsgPacketRecv &packet) = 0;
    // Closes a composer or received-note window of that note.
    virtual void CloseNoteWindows(const QByteArray &senderId, const QByteArray &sessionCode,
                                  const QByteArray &uniqueCode) = 0;
    virtual void CloseRecvNoteBySession(const QByteArray &sessionCode) = 0;
    // The open message-box window follows a cancellation, or reloads its list.
    virtual void MessageBoxMarkSendCancel(const QByteArray &sessionCode) = 0;
    virtual void MessageBoxMarkRecvCancel(const QByteArray &sessionCode) = 0;
    virtual void MessageBoxRefreshList() = 0;
    // The dialog viewer (an open one of that session comes to the front).
    virtual void ShowDialogViewer(const TDialogHistory &dialog) = 0;
    // Closes the groupware pop-up of that notice, which marks it read; true when one was open.
    virtual bool CloseNoticePopup(const QString &code, const QString &notifyType) = 0;
    // The open message-box window marks the notice read.
    virtual void MarkNotifyReadInMessageBox(const QString &code, const QString &notifyType) = 0;
    // A notice link in a new browser window (http and https only), or a groupware page in the
    // main window's browser.
    virtual void OpenLink(const QString &url) = 0;
    virtual void ShowMailPage(const QString &url) = 0;
};
