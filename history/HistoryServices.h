#pragma once
// What the message-history store offers to the windows above it.

#include "history/HistoryRecords.h"
#include "history/MsgHistory.h"
#include "history/NotifyHistory.h"
#include "history/RcvUserInfo.h"
#include "protocol/HistoryLogon.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class MessageBoxServices;
class QWidget;
class TUserInfo;

// What the message box and its dialogs are opened with.
struct MessageBoxContext
{
    QWidget *MainForm = nullptr; // owner of the windows
    TUserInfo *User = nullptr;
    std::shared_ptr<MessageBoxServices> Services;
};

class TMsgPacketData;
class TMsgPacketSend;
class TRMCPacketRecv;

class HistoryServices : public HistoryLogon
{
public:
    virtual ~HistoryServices() = default;

    // Stores a notification, replacing the one with the same code and type; errors are logged.
    virtual void SaveInNotify(const TNotifyHistory &notify) = 0;
    // The number of note sessions with unread received notes; 0 when none or on an error.
    virtual int GetCountUnreadMSG() = 0;
    // The sender's name of an unread received note; empty when there is none.
    virtual void GetSenderNameTopUnreadMSG(QString &name) = 0;

    // --- Notes. A save stores the note whole or not at all and answers true only once it is on
    // disk, so a received note is acknowledged only then. Errors are logged. A received note the
    // file cannot take now (a full disk, a read-only or failing file) is kept in memory and
    // stored once it can; it is kept once however often it comes.
    virtual bool SaveInRecvMSG(const TMsgPacketData &MsgData, const TRcvUserInfoList &Recipients, const QString &Title,
                               const QString &RecvDate, const QString &SenderName, const QString &FuncOption,
                               const QString &Contents) = 0;
    // True while a received note with that key waits in memory to be stored.
    virtual bool IsRecvMSGPending(const QByteArray & /*SenderID*/, const QByteArray & /*SessionCode*/,
                                  const QByteArray & /*UniqueCode*/) const
    {
        return false;
    }
    // True when a received note with that key is in the history already, or kept from an earlier
    // run to be stored: its server offers it again only because its acknowledgement never came.
    virtual bool HoldsRecvMSG(const QByteArray & /*SenderID*/, const QByteArray & /*SessionCode*/,
                              const QByteArray & /*UniqueCode*/)
    {
        return false;
    }
    // then runs once the waiting received note with that key is stored (replacing an earlier
    // one); nothing when none waits.
    virtual void WhenRecvMSGStored(const QByteArray & /*SenderID*/, const QByteArray & /*SessionCode*/,
                                   const QByteArray & /*UniqueCode*/, std::function<void()> /*then*/)
    {}
    // Stores nothing (and answers false) unless the note auto-save setting is 1; true also once
    // kept in memory to be stored when the file can take it, as the chat lines below.
    virtual bool SaveInSendMSG(const TMsgPacketSend &MsgSend, const TRcvUserInfoList &Recipients, const QString &Title,
                               const QString &SendDate, const QString &SenderName, const QString &FuncOption,
                               const QString &Contents) = 0;
    // The message server confirmed delivery of the notes of that session.
    virtual void DoneInSendMSG(const QString &SessionCode) = 0;
    // Marks the reservations the answer reports cancelled ("10"); false only on an error.
    virtual bool UpdateInSendMSG(const TRMCPacketRecv &Answer) = 0;
    virtual void SaveInSendMSGConfirm(const QString &SenderID, const QString &SessionCode, const QString &RecvID,
                                      const QString &ConfirmDate) = 0;
    // ConfirmDate is empty when the recipient has not read the note.
    virtual void GetConfirmDateInSendMSG(const QString &SenderID, const QString &SessionCode, const QString &RecvID,
                                         QString &ConfirmDate) = 0;
    virtual void DeleteInSendMSGConfirm(const QString &SenderID, const QString &SessionCode) = 0;
    // Packet is the stored message frame, empty when the note is not stored.
    virtual void ViewInRecvMSG(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                               QByteArray &Packet) = 0;
    virtual void ViewInSendMSG(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                               QByteArray &Packet) = 0;
    // Marks a received note read; false on an error.
    virtual bool ReadInRecvMSG(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode) = 0;
    // Toggle a flag: 1 when it is set afterwards, 0 when cleared or not stored, -1 when the
    // history refused the change (the flag stays as it was).
    // These and the deletions take the key as SenderID, UniqueCode, SessionCode.
    virtual int ProtectInRecvMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) = 0;
    virtual int ProtectInSendMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) = 0;
    virtual int ImportantInRecvMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) = 0;
    virtual int ImportantInSendMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) = 0;
    // 1 deleted, -1 refused because protected, -2 refused because important, 0 not done.
    virtual int DeleteInRecvMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                                bool AllowProtected, bool AllowImportant) = 0;
    virtual int DeleteInSendMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                                bool AllowProtected, bool AllowImportant) = 0;
    // The sender cancelled the notes of a session: 1 done, -1 refused, 0 on an error.
    virtual int CancelInSendMsg(const QString &SessionCode, bool IgnoreProtect) = 0;
    virtual int CancelInRecvMsg(const QString &SessionCode, bool OnlyUnread) = 0;
    // The recipient ids of a sent note joined with ","; empty when none.
    virtual void GetUserIdsFromSendMsg(const QString &UniqueCode, const QString &SessionCode, QString &Ids) = 0;

    // --- Lists. Each fills records newest first and answers false on an error (the records read
    // before it kept); searches match whole bytes of the stored text.
    virtual bool ListInMSGAll(const TNoteFilter &filter, QList<TMsgHistory> &items) = 0;
    virtual bool ListInRecvMSG(const TNoteFilter &filter, QList<TMsgHistory> &items) = 0;
    virtual bool ListInSendMSG(const TNoteFilter &filter, QList<TMsgHistory> &items) = 0;
    virtual bool ListInUnreadMSG(const TNoteFilter &filter, QList<TMsgHistory> &items) = 0;
    virtual bool ListInProtectMSG(const TNoteFilter &filter, QList<TMsgHistory> &items) = 0;
    virtual bool ListInInstructionMSG(const TNoteFilter &filter, QList<TMsgHistory> &items) = 0;
    virtual bool ListInImportantMSG(const TNoteFilter &filter, QList<TMsgHistory> &items) = 0;

    // --- Chat dialogs. A line is stored with its members whole or not at all; SaveInDialog stores
    // while the dialog auto-save setting is 1, SaveInDialogTemp (staging) while it is 3. A line the
    // file cannot take now is kept in memory and stored, in order, once it can (true then too).
    virtual bool SaveInDialog(const QString &SessionCode, const QString &SenderID, const QString &ContentsType,
                              const QByteArray &Packet, const QString &UniqueCode, const QString &SenderInfo,
                              const QString &FirstContents, const QString &RecvDate, const TRcvUserInfoList &Members,
                              const QString &Contents) = 0;
    virtual bool SaveInDialogTemp(const QString &SessionCode, const QString &SenderID, const QString &ContentsType,
                                  const QByteArray &Packet, const QString &UniqueCode, const QString &SenderInfo,
                                  const QString &FirstContents, const QString &RecvDate,
                                  const TRcvUserInfoList &Members, const QString &Contents) = 0;
    // A line that never reached its partner ("보내지 못한 대화: ..."), or one that arrived after its
    // chat window closed: stored in the dialog tables whatever the setting, as nothing else holds
    // it; kept as SaveInDialog's.
    virtual bool SaveUndeliveredInDialog(const QString &SessionCode, const QString &SenderID,
                                         const QString &ContentsType, const QByteArray &Packet,
                                         const QString &UniqueCode, const QString &SenderInfo,
                                         const QString &FirstContents, const QString &RecvDate,
                                         const TRcvUserInfoList &Members, const QString &Contents) = 0;
    virtual bool ExistInDialogTemp(const QString &SessionCode) = 0;
    // Whether a chat of other people is stored or staged under the code: one whose members are
    // not Members (a server may hand out a code again). A store that keeps nothing holds none.
    virtual bool OtherChatUnder(const QString & /*SessionCode*/, const TRcvUserInfoList & /*Members*/) { return false; }
    // Moves a staged dialog into the dialog tables (only while the setting is 3).
    virtual bool SaveInDialogFromTempAndDeleteTemp(const QString &SessionCode) = 0;
    virtual bool DeleteInDialogTemp(const QString &SessionCode) = 0;
    // 1 deleted, -1 refused because protected, 0 not done.
    virtual int DeleteInDialog(const QString &SessionCode, bool AllowProtected) = 0;
    // 1 when protected afterwards, 0 when not (or not stored), -1 when the change was refused.
    virtual int ProtectInDialog(const QString &SessionCode) = 0;
    // One page of 10 lines from Skip, in stored order; Skip advances by 10 on success. Answers
    // the number of lines read.
    virtual int ViewInDialog(const QString &SessionCode, int &Skip, QStringList &SenderInfos,
                             QList<THistoryPacketData> &Lines) = 0;
    // SearchKind -1 none, 0 member name, 1 line text; RecentOnly: the newest 200 rows.
    virtual bool ListInDialog(const TNoteFilter &filter, bool RecentOnly, QList<TDialogHistory> &items) = 0;

    // --- File transfers; a transfer is stored with its memo and files whole or not at all.
    virtual bool SaveInSendFile(const TFileSave &transfer) = 0;
    virtual bool SaveInRecvFile(const TFileSave &transfer) = 0;
    // SearchKind -1 none (BuddyID: the other party), 0 sender name, 1 recipient name, 2 file path,
    // 3 memo.
    virtual bool ListInSendFile(const TNoteFilter &filter, QList<TFileHistory> &items) = 0;
    virtual bool ListInRecvFile(const TNoteFilter &filter, QList<TFileHistory> &items) = 0;
    virtual void ViewInSendFile(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                                QList<TFileTransferInfo> &Files, QString &Contents) = 0;
    virtual void ViewInRecvFile(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                                QList<TFileTransferInfo> &Files, QString &Contents) = 0;
    // Every transfer of the session code goes.
    virtual bool DeleteInSendFile(const QString &SessionCode) = 0;
    virtual bool DeleteInRecvFile(const QString &SessionCode) = 0;

    // --- Notifications.
    virtual void ReadInNotify(const QString &Code, const QString &NotifyType) = 0;
    // 1 deleted, -1 refused because protected, 0 not done.
    virtual int DeleteInNotify(const QString &Code, const QString &NotifyType, bool AllowProtected) = 0;
    // SearchKind -1 none, 0 kind name, 1 sender name, 2 title.
    virtual bool ListInNotify(const TNoteFilter &filter, QList<TNotifyHistory> &items) = 0;

    // --- The main window's compact lists: the newest 200, the filter's BuddyID only.
    virtual bool ListInRecvMSG_Main(const TNoteFilter &filter, QList<TMsgHistory> &items) = 0;
    virtual bool ListInSendMSG_Main(const TNoteFilter &filter, QList<TMsgHistory> &items) = 0;
    virtual bool ListInDialog_Main(const TNoteFilter &filter, QList<TDialogHistory> &items) = 0;
    virtual bool ListInNotify_Main(QList<TNotifyHistory> &items) = 0;
    // One entry per unread received note in five parallel lists.
    virtual void GetListUnreadMSG(QStringList &SenderIDs, QStringList &SessionCodes, QStringList &UniqueCodes,
                                  QStringList &RecvDates, QStringList &Protects) = 0;

    // --- The message box and its dialogs (TDmHistory: MessageBoxOpen.cpp).
    // Opens the message box: an open one comes to the front and is reset (InitView); otherwise,
    // while the user record's LockHistory is set, the lock dialog asks for the password first.
    virtual void ShowHistoryForm(const MessageBoxContext &context) = 0;
    // The auto-save question after a login while either auto-save value is 0.
    virtual void CheckAutoSaveSetting(const MessageBoxContext &context) = 0;
    // Keep the open message box's lists in step; nothing when none is open or the row is not listed.
    virtual void MarkRecvMsgRead(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) = 0;
    virtual void DeleteRecvMsgItem(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) = 0;
    virtual void SetRecvMsgProtect(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                                   bool Protect) = 0;
    virtual void MarkNotifyRead(const QString &Code, const QString &NotifyType) = 0;
    // A cancelled note shows as such in the open message box's sent or received box.
    virtual void MarkSendMsgCancel(const QString &SessionCode) = 0;
    virtual void MarkRecvMsgCancel(const QString &SessionCode) = 0;
    // The open message box shows its box again from the store; nothing when none is open.
    virtual void RefreshList() = 0;
    // The open message box follows the received-note window's important button.
    virtual void SetRecvMsgImportant(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                                     bool Important) = 0;
    // The viewer of a stored dialog owned by owner; an open viewer of that dialog comes to the front.
    virtual void ShowDialogViewer(const MessageBoxContext &context, QWidget *owner, const TDialogHistory &dialog) = 0;

    // --- Restore. Closes the database, puts newFile in place of its file (the old one kept as the
    // previous copy) and opens it again, which runs the purges of a login. False with reason and
    // the file as it was on failure; the store is open again either way. Every other connection
    // to the file must be closed first.
    virtual bool ReplaceDatabase(const QString &newFile, QString &reason) = 0;

    // One transaction around several changes; never left open while a person is asked something.
    virtual void BeginTrans() = 0;
    virtual void CommitTrans() = 0;
};
