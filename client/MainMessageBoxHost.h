/*
 * Declares the adapter that puts the main window behind the MessageBoxTabHost interface, and a
 * helper that fills in the copy recipients of a composer. The adapter's only state is its
 * reference to the window, so whatever the page wants acted on comes in as arguments: ids, session
 * codes, whole records or recipient lists.
 */
#pragma once
// The main window as the message-box page sees it: the store, names, message boxes and the
// windows of other subsystems. Operations whose window is not in this build log once and do
// nothing.

#include "client/MessageBoxTabHost.h"

// Both classes are used only by reference here, so declaring them is enough.
class ConversationServices;
class TFrm_Main_Orlin;

// Puts the copies and hidden copies into a composer and shows them, without the count limit.
void AddCopyRecipients(ConversationServices &conversations, QWidget *composer, const TArrBuddyInfo &refs,
                       const TArrBuddyInfo &hrefs);

class TMainMessageBoxHost final : public MessageBoxTabHost
{
public:
    // Being explicit, it keeps a window from turning silently into a temporary host.
    explicit TMainMessageBoxHost(TFrm_Main_Orlin &window)
        : FWindow(window)
    {}

    HistoryServices *History() override;
    QString DisplayName(const QByteArray &id, const QByteArray &name) override;
    bool AskQuestion(const QString &text) override;
    void ShowNotice(const QString &text) override;
    bool MsgBoxPageShown() override;
    QString UserID() override;
    QString BizletterBaseUrl() override;
    QWidget *SendMsgToUserId(const QByteArray &id, const QByteArray &name) override;
    QWidget *SendMsgToUserIds(const QByteArray &ids, const QByteArray &names) override;
    void OpenRecvFileFromHistory(const QByteArray &peerId, const QByteArray &peerName, const QByteArray &sessionCode,
                                 const QByteArray &uniqueCode) override;
    void ResendFileFromHistory(const QByteArray &peerId, const QByteArray &peerName, const QByteArray &sessionCode,
                               const QByteArray &uniqueCode) override;
    void SendMCC(const QByteArray &keys) override;
    void SendMCN(const QByteArray &sessionCode) override;
    void CheckNewMsg() override;
    // A note is named by three parts: sender, session code and unique code. CloseNoteWindows takes
    // the same three, while CloseRecvNoteBySession goes by the session code alone.
    bool ShowRecvNoteByKey(const QByteArray &senderId, const QByteArray &sessionCode,
                           const QByteArray &uniqueCode) override;
    void OpenStoredRecvNote(const TMsgPacketRecv &packet, const TMsgHistory &row) override;
    // The three lists have the same type, so only their order tells recipients, copies and hidden
    // copies apart and the compiler would not notice a swap. AddCopyRecipients also takes copies
    // before hidden copies.
    void OpenResendComposer(const TArrBuddyInfo &recipients, const TArrBuddyInfo &refRecipients,
                            const TArrBuddyInfo &hrefRecipients, const TMsgPacketRecv &packet) override;
    void CloseNoteWindows(const QByteArray &senderId, const QByteArray &sessionCode,
                          const QByteArray &uniqueCode) override;
    void CloseRecvNoteBySession(const QByteArray &sessionCode) override;
    void MessageBoxMarkSendCancel(const QByteArray &sessionCode) override;
    void MessageBoxMarkRecvCancel(const QByteArray &sessionCode) override;
    void MessageBoxRefreshList() override;
    void ShowDialogViewer(const TDialogHistory &dialog) override;
    bool CloseNoticePopup(const QString &code, const QString &notifyType) override;
    void MarkNotifyReadInMessageBox(const QString &code, const QString &notifyType) override;
    void OpenLink(const QString &url) override;
    void ShowMailPage(const QString &url) override;

private:
    // Not owned; the window has to outlive this object.
    TFrm_Main_Orlin &FWindow;
};
