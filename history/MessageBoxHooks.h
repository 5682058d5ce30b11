/*
 * Lets code that takes a MessageBoxServices run without a main window. TDmHistory::ShowHistoryForm
 * returns at once when its context has no Services, so an object of this class is enough to get
 * past that check. Calls arrive through the base interface and end here. The class declares no
 * data, so it needs no order of calls, and its answers send callers down their nothing-found
 * paths.
 */
#pragma once
// MessageBoxServices with no windows behind them, for the benchmarks that drive the message box
// alone: every operation does nothing and answers its "nothing happened" value (-1 from
// ReadFormByKey, false, empty or null elsewhere).

#include "history/MessageBoxServices.h"

// Overrides every pure virtual of MessageBoxServices, without which no object could be created. A
// new pure virtual there leaves this class abstract until it is overridden here too.
class MessageBoxHooks : public MessageBoxServices
{
public:
    void SendMCF(const QString &Mode, const QString &ReaderId, const QString &SenderId, const QString &SessionCode,
                 const QString &NoteDate, const QString &ConfirmFlag) override;
    void CheckNewMsg() override;
    void MsgBox_SetRecvMsgRead(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode) override;
    void MsgBox_SetNotifyRead(const QString &Code, const QString &NotifyType) override;
    // UniqueCode comes before SessionCode here and in the two mark calls below, while
    // CloseNoteWindow and its neighbours take SessionCode first. Both are QString, so swapped
    // arguments compile unnoticed.
    void MsgBox_DeleteMsg(bool sent, const QString &SenderID, const QString &UniqueCode,
                          const QString &SessionCode) override;
    void MsgBox_SetMsgProtect(bool sent, const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                              bool value) override;
    void MsgBox_SetMsgImportant(bool sent, const QString &SenderID, const QString &UniqueCode,
                                const QString &SessionCode, bool value) override;
    void MsgBox_SetDialogProtect(const QString &SessionCode, bool value) override;
    // The answer is a window index, so "none" has to be -1: 0 would name a window.
    int ReadFormByKey(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode) override;
    bool ShowRecvMsgByKey(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode) override;
    void OpenStoredRecvMsg(const TMsgPacketRecv &note, const QDateTime &recvTime, bool isProtected,
                           bool important) override;
    void CloseNoteWindow(bool sent, const QString &SenderID, const QString &SessionCode,
                         const QString &UniqueCode) override;
    void ProtectNoteWindow(bool sent, const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                           bool value) override;
    void ImportantNoteWindow(bool sent, const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                             bool value) override;
    bool CloseByNotice(const QString &Code, const QString &NotifyType) override;
    void OpenWebPage(const QString &Url) override;
    void PopupEditMenu(QTextEdit *edit, const QPoint &globalPos) override;
    void OpenRecvFileFromHistory(const QString &SenderID, const QString &SenderName, const QString &SessionCode,
                                 const QString &UniqueCode) override;
    void ResendFileFromHistory(const QString &RecvID, const QString &RecvName, const QString &SessionCode,
                               const QString &UniqueCode) override;
    // Null means that no composer opened, so a caller tests the result before handing it to
    // LoadOriginalMsg or AddCopyRecipients.
    QWidget *SendMsgToUserId(const QString &Id, const QString &Name) override;
    QWidget *SendMsgToUserIds(const QString &Ids, const QString &Names) override;
    QWidget *OpenSendMsgWindow(const TArrBuddyInfo &Buddies) override;
    void OpenDialogToUserId(const QString &Id, const QString &Name) override;
    void OpenDialogToUserIds(const QString &Ids) override;
    void LoadOriginalMsg(QWidget *composer, const TMsgPacket &packet, const TMsgHeader &header, const QByteArray &body,
                         TOriginalMsgMode mode, const TOriginalMsgTexts &texts) override;
    void AddCopyRecipients(QWidget *composer, const TArrBuddyInfo &refs, const TArrBuddyInfo &hrefs) override;
    // With nothing picked, onSelect is not called, and work placed in it does not run.
    void SelectBuddies(QWidget *owner, const QString &title, int maxCount,
                       std::function<void(const TArrBuddyInfo &)> onSelect) override;
    void ShowBuddyList(QWidget *owner, const QString &title, const QString &ids, const QString &names) override;
    // name and order are outputs; a call that does nothing leaves them as the caller had set them.
    void GetTopClassInfo(const QString &orgCode, QString &name, QString &order) override;
    void BuildGroupSubMenu(QMenu *menu, const QString &excludedId,
                           std::function<void(const QString &groupId)> onGroup) override;
    void SendBAD(const QString &BuddyId, const QString &GroupId, const QString &Third) override;
    void ShowAddGroupForm(QWidget *caller, const TArrBuddyInfo &buddies) override;
    // The address comes back through done alone, so a download that waits for it goes no further
    // here.
    void GetRealServerFileUrl(const QString &url, const QString &reference,
                              std::function<void(const QString &)> done) override;
    void DownloadAttachments(const TAttachDownload &job) override;
    QString SendRMS(int kind, const QString &key) override;
    bool SendToMessageServer(const QString &address, const QByteArray &line) override;
    void SendMCC(const QString &keys) override;
    void Tm_LockTimer() override;
    void ShowInformation(const QString &Text) override;
    // false is the answer of a user who did not agree, so a step that needs consent is not taken.
    bool AskQuestion(const QString &Text) override;
    void PostShowMessage(const QString &Text) override;
    // A caller has to test for null before using the result.
    HistoryBackupServices *Backup() override;
};
