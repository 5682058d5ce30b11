#pragma once
// The history store: one SQLite database per logged-in user, opened at login and closed at
// logout. Every history operation is a method of this class; each catches and logs its own
// errors ("TDmHistory.<operation> > <message>", kind ERROR) and returns its failure value.
// Main thread only.

#include "history/HistoryQuery.h"
#include "history/HistorySchema.h"
#include "history/HistoryServices.h"
#include "history/KeptWrites.h"
#include "history/MsgHistory.h"
#include "platform/KeptRoom.h"
#include "platform/SqliteDb.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>

class TDmHistory : public HistoryServices
{
public:
    struct Folders
    {
        QString DataRoot;    // where the databases live (ends with "/")
        QString ProgramRoot; // where earlier installations kept them; moved from there once
    };
    // userId gives the logged-in user id of the user record (empty while there is none).
    TDmHistory(std::function<QString()> userId, Folders folders);
    ~TDmHistory() override;
    TDmHistory(const TDmHistory &) = delete;
    TDmHistory &operator=(const TDmHistory &) = delete;

    // The note auto-save setting of the user record (1 store notes, 2 do not, 0 not chosen);
    // 1 until set.
    void SetNoteAutoSave(std::function<int()> setting) { FNoteAutoSave = std::move(setting); }
    // The time the sent-note list compares reservations with; the system clock until set.
    void SetClock(std::function<QDateTime()> now) { FNow = std::move(now); }
    // The dialog auto-save setting (1 store, 2 do not, 3 ask, 0 not chosen); 1 until set.
    void SetDialogAutoSave(std::function<int()> setting) { FDialogAutoSave = std::move(setting); }

    // Writes the file cannot take now (a full disk, a read-only or failing file) are kept in
    // memory in the order they were made and written in that order once it takes them again: on
    // a timer, before the next write, and one last time at logout. What still waits then is
    // written to a file of the user's under the kept root and stored at the next sign-in of that user
    // (DmHistoryKept.cpp). tell gets the text to show the person (a notice that waits for
    // nothing): once per kind of trouble until the file takes writes again, at a sign-out for
    // what was kept or lost, and at the next sign-in for what the last end kept or lost.
    void SetTroubleNotice(std::function<void(const QString &)> tell) { FTellTrouble = std::move(tell); }
    // Where the writes still waiting at a sign-out or the end are kept until the next sign-in:
    // the settings folder, usually on another disk than the data. Until set they are not kept.
    void SetKeptRoot(const QString &folder) { FKeptRoot = folder; }
    // The room standing beside the kept files from run to run, given back when the end finds
    // the disk full (DmHistoryKept.cpp).
    static constexpr qint64 KeptReserve = 256 * 1024;
    // How often waiting writes, and room for the end, are tried again.
    void SetRetryInterval(std::chrono::milliseconds interval)
    {
        FRetryTimer.setInterval(interval);
        FRoom.setRetryAfter(interval.count());
    }
    int PendingCount() const { return int(FPending.size()); }
    bool IsRecvMSGPending(const QByteArray &SenderID, const QByteArray &SessionCode,
                          const QByteArray &UniqueCode) const override;
    void WhenRecvMSGStored(const QByteArray &SenderID, const QByteArray &SessionCode, const QByteArray &UniqueCode,
                           std::function<void()> then) override;
    bool HoldsRecvMSG(const QByteArray &SenderID, const QByteArray &SessionCode, const QByteArray &UniqueCode) override;

    // A sign-in of the user whose database is open already (the automatic sign-in again after a
    // lost connection, which leaves the history open) keeps it and what waits for it.
    void Logon() override;
    // A sign-out (tell: the person hears what was kept) or the end of the program (not told now,
    // as no window of it will be painted again: told at the next sign-in).
    void Logout(bool tell = true);
    // The end has begun: every write from now on waits in memory, so that reading what the
    // servers sent never waits on the disk line by line, and the end's Logout stores what waits
    // together, committed only while deadline has not passed; what is not is kept for the next
    // start.
    void HoldWritesUntilTheEnd(QDeadlineTimer deadline);
    // DmHistoryUnread.cpp
    int GetCountUnreadMSG() override;
    void GetSenderNameTopUnreadMSG(QString &name) override;
    bool IsOpen() const { return FDatabase.isOpen(); }
    // The signed-in user's file (or its folder) could not be made or opened for want of room or
    // of a writable disk, or because another messenger holds it: what is written meanwhile waits
    // in memory until it opens (it is tried again), and the person is told so once, now. False
    // when it is open, or could not be opened for any other reason.
    bool WaitsForTheDisk();
    // Whether another connection can read the open database beside this one (see
    // SqliteDb::holdsExclusively).
    bool SharesDatabase() const { return FDatabase.isOpen() && !FDatabase.holdsExclusively(); }
    // The file of the open database; empty while closed.
    QString DatabasePath() const { return FDatabase.path(); }

    bool CreateDBandTableInUserInfoAndInsertUID();
    bool CreateDBandTableInRecvMSG();
    bool CreateDBandTableInSendMSG();
    bool CreateDBandTableInSendMSGConfirm();
    bool QRY_CREATE_TABLENAME_INSTRUCTION();
    bool CreateDBandTableInDialog();
    bool CreateDBandTableInDialogTemp();
    bool CreateDBandTableInRecvFile();
    bool CreateDBandTableInSendFile();
    bool CreateDBandTableInNotify();

    bool ExistTable(const QString &tableName);
    bool DropTable(const QString &tableName);
    bool DeleteAllNoSaveRecvMsg();
    bool DeleteAllInDialogTemp();

    // DmHistoryNotify.cpp: notifications.
    void SaveInNotify(const TNotifyHistory &notify) override;

    // DmHistoryNotes.cpp: storing notes, receipts and reading them back.
    bool SaveInRecvMSG(const TMsgPacketData &MsgData, const TRcvUserInfoList &Recipients, const QString &Title,
                       const QString &RecvDate, const QString &SenderName, const QString &FuncOption,
                       const QString &Contents) override;
    bool SaveInSendMSG(const TMsgPacketSend &MsgSend, const TRcvUserInfoList &Recipients, const QString &Title,
                       const QString &SendDate, const QString &SenderName, const QString &FuncOption,
                       const QString &Contents) override;
    void DoneInSendMSG(const QString &SessionCode) override;
    bool UpdateInSendMSG(const TRMCPacketRecv &Answer) override;
    void SaveInSendMSGConfirm(const QString &SenderID, const QString &SessionCode, const QString &RecvID,
                              const QString &ConfirmDate) override;
    void GetConfirmDateInSendMSG(const QString &SenderID, const QString &SessionCode, const QString &RecvID,
                                 QString &ConfirmDate) override;
    void DeleteInSendMSGConfirm(const QString &SenderID, const QString &SessionCode) override;
    void ViewInRecvMSG(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                       QByteArray &Packet) override;
    void ViewInSendMSG(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                       QByteArray &Packet) override;
    bool ReadInRecvMSG(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode) override;

    // DmHistoryNoteMarks.cpp: flags, deletion, cancelled notes.
    int ProtectInRecvMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) override;
    int ProtectInSendMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) override;
    int ImportantInRecvMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) override;
    int ImportantInSendMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) override;
    int DeleteInRecvMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                        bool AllowProtected, bool AllowImportant) override;
    int DeleteInSendMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                        bool AllowProtected, bool AllowImportant) override;
    int CancelInSendMsg(const QString &SessionCode, bool IgnoreProtect) override;
    int CancelInRecvMsg(const QString &SessionCode, bool OnlyUnread) override;
    void GetUserIdsFromSendMsg(const QString &UniqueCode, const QString &SessionCode, QString &Ids) override;

    // DmHistoryNoteLists.cpp: the note boxes of the message box; false on an error, with the
    // items read before it kept. The second form reads through a connection of the caller's own
    // to this file (the message box's reader).
    bool ListInMSGAll(const TNoteFilter &filter, QList<TMsgHistory> &items) override;
    bool ListInMSGAll(const TNoteFilter &filter, QList<TMsgHistory> &items, platform::SqliteDb &reader);
    bool ListInRecvMSG(const TNoteFilter &filter, QList<TMsgHistory> &items) override;
    bool ListInRecvMSG(const TNoteFilter &filter, QList<TMsgHistory> &items, platform::SqliteDb &reader);
    bool ListInSendMSG(const TNoteFilter &filter, QList<TMsgHistory> &items) override;
    bool ListInSendMSG(const TNoteFilter &filter, QList<TMsgHistory> &items, platform::SqliteDb &reader);
    bool ListInUnreadMSG(const TNoteFilter &filter, QList<TMsgHistory> &items) override;
    bool ListInUnreadMSG(const TNoteFilter &filter, QList<TMsgHistory> &items, platform::SqliteDb &reader);
    bool ListInProtectMSG(const TNoteFilter &filter, QList<TMsgHistory> &items) override;
    bool ListInProtectMSG(const TNoteFilter &filter, QList<TMsgHistory> &items, platform::SqliteDb &reader);
    bool ListInInstructionMSG(const TNoteFilter &filter, QList<TMsgHistory> &items) override;
    bool ListInInstructionMSG(const TNoteFilter &filter, QList<TMsgHistory> &items, platform::SqliteDb &reader);
    bool ListInImportantMSG(const TNoteFilter &filter, QList<TMsgHistory> &items) override;
    bool ListInImportantMSG(const TNoteFilter &filter, QList<TMsgHistory> &items, platform::SqliteDb &reader);

    // DmHistoryDialogs.cpp: chat dialogs and their staging copies.
    bool SaveInDialog(const QString &SessionCode, const QString &SenderID, const QString &ContentsType,
                      const QByteArray &Packet, const QString &UniqueCode, const QString &SenderInfo,
                      const QString &FirstContents, const QString &RecvDate, const TRcvUserInfoList &Members,
                      const QString &Contents) override;
    bool SaveInDialogTemp(const QString &SessionCode, const QString &SenderID, const QString &ContentsType,
                          const QByteArray &Packet, const QString &UniqueCode, const QString &SenderInfo,
                          const QString &FirstContents, const QString &RecvDate, const TRcvUserInfoList &Members,
                          const QString &Contents) override;
    bool SaveUndeliveredInDialog(const QString &SessionCode, const QString &SenderID, const QString &ContentsType,
                                 const QByteArray &Packet, const QString &UniqueCode, const QString &SenderInfo,
                                 const QString &FirstContents, const QString &RecvDate, const TRcvUserInfoList &Members,
                                 const QString &Contents) override;
    bool ExistInDialogTemp(const QString &SessionCode) override;
    bool OtherChatUnder(const QString &SessionCode, const TRcvUserInfoList &Members) override;
    bool SaveInDialogFromTempAndDeleteTemp(const QString &SessionCode) override;
    bool DeleteInDialogTemp(const QString &SessionCode) override;
    int DeleteInDialog(const QString &SessionCode, bool AllowProtected) override;
    int ProtectInDialog(const QString &SessionCode) override;
    int ViewInDialog(const QString &SessionCode, int &Skip, QStringList &SenderInfos,
                     QList<THistoryPacketData> &Lines) override;
    bool ListInDialog(const TNoteFilter &filter, bool RecentOnly, QList<TDialogHistory> &items) override;

    // DmHistoryFiles.cpp: file transfers.
    bool SaveInSendFile(const TFileSave &transfer) override;
    bool SaveInRecvFile(const TFileSave &transfer) override;
    bool ListInSendFile(const TNoteFilter &filter, QList<TFileHistory> &items) override;
    bool ListInRecvFile(const TNoteFilter &filter, QList<TFileHistory> &items) override;
    void ViewInSendFile(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                        QList<TFileTransferInfo> &Files, QString &Contents) override;
    void ViewInRecvFile(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                        QList<TFileTransferInfo> &Files, QString &Contents) override;
    bool DeleteInSendFile(const QString &SessionCode) override;
    bool DeleteInRecvFile(const QString &SessionCode) override;

    // DmHistoryNotify.cpp: notifications (SaveInNotify above).
    void ReadInNotify(const QString &Code, const QString &NotifyType) override;
    int DeleteInNotify(const QString &Code, const QString &NotifyType, bool AllowProtected) override;
    bool ListInNotify(const TNoteFilter &filter, QList<TNotifyHistory> &items) override;

    // DmHistoryMainLists.cpp: the main window's compact lists (newest 200, BuddyID of the filter
    // only) and the unread notes.
    bool ListInRecvMSG_Main(const TNoteFilter &filter, QList<TMsgHistory> &items) override;
    bool ListInSendMSG_Main(const TNoteFilter &filter, QList<TMsgHistory> &items) override;
    bool ListInDialog_Main(const TNoteFilter &filter, QList<TDialogHistory> &items) override;
    bool ListInNotify_Main(QList<TNotifyHistory> &items) override;
    void GetListUnreadMSG(QStringList &SenderIDs, QStringList &SessionCodes, QStringList &UniqueCodes,
                          QStringList &RecvDates, QStringList &Protects) override;

    // MessageBoxOpen.cpp: the message box and its dialogs.
    void ShowHistoryForm(const MessageBoxContext &context) override;
    void CheckAutoSaveSetting(const MessageBoxContext &context) override;
    void MarkRecvMsgRead(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) override;
    void DeleteRecvMsgItem(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) override;
    void SetRecvMsgProtect(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                           bool Protect) override;
    void MarkNotifyRead(const QString &Code, const QString &NotifyType) override;
    void MarkSendMsgCancel(const QString &SessionCode) override;
    void MarkRecvMsgCancel(const QString &SessionCode) override;
    void RefreshList() override;
    void SetRecvMsgImportant(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                             bool Important) override;
    void ShowDialogViewer(const MessageBoxContext &context, QWidget *owner, const TDialogHistory &dialog) override;

    // DmHistoryRestore.cpp
    bool ReplaceDatabase(const QString &newFile, QString &reason) override;

    // For a run of changes in one transaction; nothing while closed.
    void BeginTrans() override;
    void CommitTrans() override;

    // The dialog, transfer and notification lists read through any connection to the file (the
    // message box's reader on its worker thread); they throw on errors.
    static void QueryDialogs(platform::SqliteDb &db, const TNoteFilter &filter, bool RecentOnly,
                             QList<TDialogHistory> &items);
    static void QueryFiles(platform::SqliteDb &db, bool sent, const TNoteFilter &filter, QList<TFileHistory> &items);
    static void QueryNotifies(platform::SqliteDb &db, const TNoteFilter &filter, QList<TNotifyHistory> &items);

protected:
    // For the operations of the other history files: statements on the open database, throwing
    // platform::SqliteError (also when closed), and the common error line.
    void ExecSQL(const QByteArray &sql, const HistoryQuery::Params &params = {});
    HistoryQuery::Rows GetTable(const QByteArray &sql, const HistoryQuery::Params &params = {});
    void LogError(const QString &operation, const QString &message) const;
    // Logs a failed operation and notes whether the file refused the write (full, read-only,
    // failing), so the write is kept for later.
    void Failed(const QString &operation, const std::exception &error);

    bool EnsureGroup(HistorySchema::Group group, const char *operation);
    platform::SqliteDb &Database();

private:
    // MessageBoxOpen.cpp: an open message box showing the sent (302) or received (301) files
    // lists them again.
    static void RefreshFileBox(bool sent);
    // DmHistoryPending.cpp: writes kept until the file takes them.
    // Held: another messenger of the same user (another desktop session) has the file open.
    enum class Trouble { None, Full, ReadOnly, Failing, Busy, Held };
    enum class Kept { Written, Later, Failed };
    struct PendingWrite : KeptWrites::Write
    {
        std::function<void()> AfterWritten;
        bool FromFile = false; // read from a kept file, which still holds it
    };
    // Makes write now, or keeps it when the file refuses it or earlier writes still wait.
    Kept Keep(KeptWrites::Kind kind, const QString &label, const QByteArray &noteKey, QByteArray values);
    // One kept write made; false when refused (FLastTrouble says why) or failed for good.
    bool WriteKept(const KeptWrites::Write &write);
    struct Retried
    {
        int Written = 0;
        int Dropped = 0;
    };
    Retried RetryPending();
    // The end's store: what waits, in as few commits as the notes among it allow, while the end's
    // deadline has not passed; what was not committed by then still waits.
    void StoreTogether(QDeadlineTimer deadline);
    bool WriteTogether(std::deque<PendingWrite>::size_type &taken, const QDeadlineTimer &deadline);
    // At logout and at the end: one last try, then what is left is kept for the next sign-in.
    void KeepLastTry(bool tell);
    void Tell(Trouble trouble);
    // DmHistoryKept.cpp: what waits past a sign-out or the end, in a file of the user's.
    QString KeptFolder() const;
    QStringList KeptFiles() const;
    // Writes writes into new kept files of this run; hands back those that found no room.
    QList<KeptWrites::Write> SaveKept(const QList<KeptWrites::Write> &writes, QStringList &saved, QString &error);
    void MarkLost(const QString &what);
    // The mark of this run names what waits only in memory: what an end that can write nothing
    // loses, told at the next sign-in.
    void MarkWaiting();
    void TakeRoomAgain();
    QStringList EndedRunsLost();
    void RemoveKept();
    // At sign-in: what the last sign-out or end kept goes into the history first.
    void StoreKept();
    // The writes of the kinds of the other files, from their values.
    bool WriteNote(const QByteArray &values);
    bool WriteSentDone(const QByteArray &values);
    bool WriteReadReceipt(const QByteArray &values);
    bool WriteReadMark(const QByteArray &values);
    bool WriteDialogLine(const QByteArray &values);
    bool WriteStagedChat(const QByteArray &values);
    bool WriteFiles(const QByteArray &values);
    bool WriteNotification(const QByteArray &values);
    static QByteArray NoteKey(const QByteArray &SenderID, const QByteArray &SessionCode, const QByteArray &UniqueCode);

    struct NoteSave;
    bool SaveNote(const NoteSave &note);
    static QByteArray PackNote(const NoteSave &note);
    int WaitingUnreadNotes() const;
    int ToggleFlag(const char *operation, const QByteArray &table, const QByteArray &column, bool keepsNote,
                   const QString &SenderID, const QString &UniqueCode, const QString &SessionCode);
    int DeleteNote(bool sent, const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                   bool AllowProtected, bool AllowImportant);
    bool ListNotes(int box, const char *operation, const TNoteFilter &filter, QList<TMsgHistory> &items,
                   platform::SqliteDb *reader);
    // Stores the line while the setting selects it (always: whatever it is) or keeps it for later.
    enum class Setting { Selects, Always };
    bool KeepDialogLine(bool staged, Setting setting, const QString &SessionCode, const QString &SenderID,
                        const QString &ContentsType, const QByteArray &Packet, const QString &UniqueCode,
                        const QString &SenderInfo, const QString &FirstContents, const QString &RecvDate,
                        const TRcvUserInfoList &Members, const QString &Contents);
    bool SaveDialogLine(bool staged, const QString &SessionCode, const QString &SenderID, const QString &ContentsType,
                        const QByteArray &Packet, const QString &UniqueCode, const QString &SenderInfo,
                        const QString &FirstContents, const QString &RecvDate, const TRcvUserInfoList &Members,
                        const QString &Contents);
    bool SaveFile(bool sent, const TFileSave &transfer);
    bool ListFiles(bool sent, const TNoteFilter &filter, QList<TFileHistory> &items);
    void ViewFile(bool sent, const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                  QList<TFileTransferInfo> &Files, QString &Contents);
    bool DeleteFile(bool sent, const QString &SessionCode);
    static void ReadNotifications(platform::SqliteDb &db, const QByteArray &sql, const HistoryQuery::Params &params,
                                  int limit, QList<TNotifyHistory> &items);
    int DialogAutoSave() const { return FDialogAutoSave ? FDialogAutoSave() : 1; }
    QString DatabaseFile(const QString &root, const QString &id) const;
    // Opens file as the store's database and runs the purges of a login. Where it cannot be
    // opened, it is tried again on the kept writes' timer and before each write, which is kept.
    bool OpenFile(const QString &file);
    // The file lies on a disk that takes no writes: it is read only until the disk takes them.
    void OpenedOnUnwritableDisk(const QString &file);
    // Opens such a file again for writing once its disk takes writes; false while it cannot.
    bool ReopenForWriting();
    void TellReadOnly();
    void MoveFromProgramFolder(const QString &id);

    std::function<QString()> FUserId;
    std::function<int()> FNoteAutoSave;
    std::function<int()> FDialogAutoSave;
    std::function<QDateTime()> FNow;
    Folders FFolders;
    QString FKeptRoot;
    QString FReopenFile;  // the signed-in user's database while it cannot be opened
    int FReopenError = 0; // why, as SQLite's result code
    platform::SqliteDb FDatabase;
    QString FOpenId; // the user whose database is open
    std::deque<PendingWrite> FPending;
    QStringList FKeptFiles;   // the kept files read into FPending this sign-in
    qsizetype FKeptCount = 0; // the writes read from them
    platform::KeptRoom FRoom;
    bool FMarked = false; // the mark names something
    QTimer FRetryTimer;
    Trouble FLastTrouble = Trouble::None;
    bool FRetrying = false;
    bool FHeldForTheEnd = false;
    QDeadlineTimer FEndDeadline;
    QSet<int> FTold; // troubles the person was told of since the file last took writes
    std::function<void(const QString &)> FTellTrouble;
};

// The program's one history store, created and freed by the main window; null while none.
extern TDmHistory *DmHistory;
