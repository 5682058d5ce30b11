/*
 * Replaces the message history store in tests: saves, reads, deletions and list refreshes become
 * recorded lines, and no database is touched. Nothing saved can be read back. What a read returns
 * is set beforehand in public members, while success flags and most counts come from the scripted
 * results in the order of the calls. A test therefore sets the answer members, queues the results,
 * runs the code under test and compares the lines.
 */
#pragma once
// Recording fake of HistoryServices: every call is noted as one line, the operation's name followed by
// its text arguments; operations with an int result answer from Results (1 when empty), those with
// a Boolean result answer Results' next value != 0.

#include "RecordingCalls.h"
#include "history/HistoryServices.h"
#include "protocol/RmcPacket.h"
#include "protocol/uMsgPacketInfo.h"

#include <QList>

class RecordingHistory : public HistoryServices, public RecordingCalls
{
public:
    void Logon() override { Record("Logon"); }
    void SaveInNotify(const TNotifyHistory &notify) override
    {
        // Three fields identify the notice in the line; the complete record goes to Notices for
        // tests that check the rest.
        Record("SaveInNotify", notify.Code, notify.NotifyType, notify.Title);
        Notices.append(notify);
    }

    // Filled by SaveInNotify only. The notice lists answer from NotifyItems instead, so a saved
    // notice does not turn up in them.
    QList<TNotifyHistory> Notices;
    int GetCountUnreadMSG() override
    {
        Record("GetCountUnreadMSG");
        // Comes from its own member and uses up no scripted result, so asking for the unread count
        // does not shift the answers of later calls.
        return UnreadCount;
    }
    void GetSenderNameTopUnreadMSG(QString &name) override
    {
        Record("GetSenderNameTopUnreadMSG");
        // The caller's string is overwritten even when no name was set, and is then empty.
        name = TopUnreadSender;
    }
    bool SaveInRecvMSG(const TMsgPacketData &MsgData, const TRcvUserInfoList &Recipients, const QString &Title,
                       const QString &RecvDate, const QString &SenderName, const QString &FuncOption,
                       const QString &Contents) override
    {
        // Recipients appear as a number only, here and in SaveInSendMSG. Three of them are noted
        // as 3, whoever they are.
        Record("SaveInRecvMSG", MsgData.SenderID, MsgData.SessionCode, MsgData.UniqueCode, int(Recipients.size()),
               Title, RecvDate, SenderName, FuncOption, Contents);
        // True unless the next scripted result is 0. A test of a failed save has to queue that 0
        // at the right place among all calls that draw on the script.
        return NextResult() != 0;
    }
    bool SaveInSendMSG(const TMsgPacketSend &MsgSend, const TRcvUserInfoList &Recipients, const QString &Title,
                       const QString &SendDate, const QString &SenderName, const QString &FuncOption,
                       const QString &Contents) override
    {
        // The same fields in the same order as for received messages, but the ids are read from
        // the packet nested inside the send data.
        Record("SaveInSendMSG", MsgSend.Packet.SenderID, MsgSend.Packet.SessionCode, MsgSend.Packet.UniqueCode,
               int(Recipients.size()), Title, SendDate, SenderName, FuncOption, Contents);
        return NextResult() != 0;
    }
    void DoneInSendMSG(const QString &SessionCode) override { Record("DoneInSendMSG", SessionCode); }
    bool UpdateInSendMSG(const TRMCPacketRecv &Answer) override
    {
        // Only the number of answered items is noted, so a test cannot tell from the line which
        // recipients they concern.
        Record("UpdateInSendMSG", int(Answer.Items.size()));
        return NextResult() != 0;
    }
    void SaveInSendMSGConfirm(const QString &SenderID, const QString &SessionCode, const QString &RecvID,
                              const QString &ConfirmDate) override
    {
        Record("SaveInSendMSGConfirm", SenderID, SessionCode, RecvID, ConfirmDate);
    }
    void GetConfirmDateInSendMSG(const QString &SenderID, const QString &SessionCode, const QString &RecvID,
                                 QString &ConfirmDate) override
    {
        Record("GetConfirmDateInSendMSG", SenderID, SessionCode, RecvID);
        // The date is output only, so its earlier content is not in the line. TextAnswer also
        // serves the user ids and the file contents; a test that reads several of them must change
        // it between the calls.
        ConfirmDate = TextAnswer;
    }
    void DeleteInSendMSGConfirm(const QString &SenderID, const QString &SessionCode) override
    {
        Record("DeleteInSendMSGConfirm", SenderID, SessionCode);
    }
    void ViewInRecvMSG(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                       QByteArray &Packet) override
    {
        Record("ViewInRecvMSG", SenderID, SessionCode, UniqueCode);
        // Received and sent messages answer with the same packet, whatever ids are asked for. An
        // empty PacketAnswer gives the caller an empty packet.
        Packet = PacketAnswer;
    }
    void ViewInSendMSG(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                       QByteArray &Packet) override
    {
        Record("ViewInSendMSG", SenderID, SessionCode, UniqueCode);
        Packet = PacketAnswer;
    }
    bool ReadInRecvMSG(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode) override
    {
        Record("ReadInRecvMSG", SenderID, SessionCode, UniqueCode);
        return NextResult() != 0;
    }
    // Here the unique code comes before the session code, whereas ReadInRecvMSG and the View
    // methods take the session first. All are strings, so the compiler does not notice a swap;
    // only the recorded order shows it.
    int ProtectInRecvMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) override
    {
        Record("ProtectInRecvMsg", SenderID, UniqueCode, SessionCode);
        return NextResult();
    }
    int ProtectInSendMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) override
    {
        Record("ProtectInSendMsg", SenderID, UniqueCode, SessionCode);
        return NextResult();
    }
    int ImportantInRecvMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) override
    {
        Record("ImportantInRecvMsg", SenderID, UniqueCode, SessionCode);
        return NextResult();
    }
    int ImportantInSendMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) override
    {
        Record("ImportantInSendMsg", SenderID, UniqueCode, SessionCode);
        return NextResult();
    }
    int DeleteInRecvMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                        bool AllowProtected, bool AllowImportant) override
    {
        // The two permissions are recorded but not applied: the result is the scripted one even
        // for a message that is protected or important.
        Record("DeleteInRecvMsg", SenderID, UniqueCode, SessionCode, AllowProtected, AllowImportant);
        return NextResult();
    }
    int DeleteInSendMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                        bool AllowProtected, bool AllowImportant) override
    {
        Record("DeleteInSendMsg", SenderID, UniqueCode, SessionCode, AllowProtected, AllowImportant);
        return NextResult();
    }
    int CancelInSendMsg(const QString &SessionCode, bool IgnoreProtect) override
    {
        Record("CancelInSendMsg", SessionCode, IgnoreProtect);
        // The number is scripted, not counted from sent messages, so it need not agree with what
        // was saved before.
        return NextResult();
    }
    int CancelInRecvMsg(const QString &SessionCode, bool OnlyUnread) override
    {
        Record("CancelInRecvMsg", SessionCode, OnlyUnread);
        // OnlyUnread is visible in the line only and does not influence the result.
        return NextResult();
    }
    void GetUserIdsFromSendMsg(const QString &UniqueCode, const QString &SessionCode, QString &Ids) override
    {
        Record("GetUserIdsFromSendMsg", UniqueCode, SessionCode);
        // One string for all ids, handed on exactly as the test wrote it, including its
        // separators.
        Ids = TextAnswer;
    }

    // Lists record their filter and answer the records set here.
    QList<TMsgHistory> NoteItems;
    // The list answers are kept by kind of record: both dialog lists share this one, as both file
    // lists share FileItems and both notice lists share NotifyItems.
    QList<TDialogHistory> DialogItems;
    QList<TFileHistory> FileItems;
    QList<TNotifyHistory> NotifyItems;
    // Shared body of the nine message lists. Each passes its own name as the operation, so the
    // lines tell the lists apart although all of them return the same NoteItems.
    bool NoteList(const char *operation, const TNoteFilter &filter, QList<TMsgHistory> &items)
    {
        Record(operation, filter.BuddyID, filter.StartDate, filter.EndDate, filter.SearchKind, filter.SearchWord);
        // The caller's list is replaced, not extended, and the filter is not applied: a search
        // word that matches nothing still returns all of NoteItems. The records are handed over
        // even when the result is false.
        items = NoteItems;
        return NextResult() != 0;
    }
    bool ListInMSGAll(const TNoteFilter &f, QList<TMsgHistory> &items) override
    {
        // Draws one scripted result, as every list does, so a screen that loads three lists uses
        // up three.
        return NoteList("ListInMSGAll", f, items);
    }
    bool ListInRecvMSG(const TNoteFilter &f, QList<TMsgHistory> &items) override
    {
        return NoteList("ListInRecvMSG", f, items);
    }
    bool ListInSendMSG(const TNoteFilter &f, QList<TMsgHistory> &items) override
    {
        return NoteList("ListInSendMSG", f, items);
    }
    bool ListInUnreadMSG(const TNoteFilter &f, QList<TMsgHistory> &items) override
    {
        return NoteList("ListInUnreadMSG", f, items);
    }
    bool ListInProtectMSG(const TNoteFilter &f, QList<TMsgHistory> &items) override
    {
        return NoteList("ListInProtectMSG", f, items);
    }
    bool ListInInstructionMSG(const TNoteFilter &f, QList<TMsgHistory> &items) override
    {
        return NoteList("ListInInstructionMSG", f, items);
    }
    bool ListInImportantMSG(const TNoteFilter &f, QList<TMsgHistory> &items) override
    {
        return NoteList("ListInImportantMSG", f, items);
    }
    bool ListInRecvMSG_Main(const TNoteFilter &f, QList<TMsgHistory> &items) override
    {
        // The _Main lists record the full filter like the others and differ from ListInRecvMSG and
        // ListInSendMSG only in the recorded name.
        return NoteList("ListInRecvMSG_Main", f, items);
    }
    bool ListInSendMSG_Main(const TNoteFilter &f, QList<TMsgHistory> &items) override
    {
        return NoteList("ListInSendMSG_Main", f, items);
    }

    bool SaveInDialog(const QString &SessionCode, const QString &SenderID, const QString &ContentsType,
                      const QByteArray &Packet, const QString &UniqueCode, const QString &SenderInfo,
                      const QString &FirstContents, const QString &RecvDate, const TRcvUserInfoList &Members,
                      const QString &Contents) override
    {
        // The packet itself is part of the line, so its bytes must match the expectation too.
        // Members are reduced to their number.
        Record("SaveInDialog", SessionCode, SenderID, ContentsType, Packet, UniqueCode, SenderInfo, FirstContents,
               RecvDate, int(Members.size()), Contents);
        return NextResult() != 0;
    }
    bool SaveInDialogTemp(const QString &SessionCode, const QString &SenderID, const QString &ContentsType,
                          const QByteArray &Packet, const QString &UniqueCode, const QString &SenderInfo,
                          const QString &FirstContents, const QString &RecvDate, const TRcvUserInfoList &Members,
                          const QString &Contents) override
    {
        // Takes the same arguments as SaveInDialog and leaves the same line but for the name,
        // which is how a test sees whether a line went to the temporary store.
        Record("SaveInDialogTemp", SessionCode, SenderID, ContentsType, Packet, UniqueCode, SenderInfo, FirstContents,
               RecvDate, int(Members.size()), Contents);
        return NextResult() != 0;
    }
    bool SaveUndeliveredInDialog(const QString &SessionCode, const QString &SenderID, const QString &ContentsType,
                                 const QByteArray &Packet, const QString &UniqueCode, const QString &SenderInfo,
                                 const QString &FirstContents, const QString &RecvDate,
                                 const TRcvUserInfoList &Members, const QString &Contents) override
    {
        // Again the same argument order as the two saves above, so expectations can be carried
        // over by changing the name.
        Record("SaveUndeliveredInDialog", SessionCode, SenderID, ContentsType, Packet, UniqueCode, SenderInfo,
               FirstContents, RecvDate, int(Members.size()), Contents);
        return NextResult() != 0;
    }
    bool ExistInDialogTemp(const QString &SessionCode) override
    {
        Record("ExistInDialogTemp", SessionCode);
        // Not linked to SaveInDialogTemp: with no results queued the answer is true even if
        // nothing was saved, so the case without temporary lines needs a 0.
        return NextResult() != 0;
    }
    bool SaveInDialogFromTempAndDeleteTemp(const QString &SessionCode) override
    {
        Record("SaveInDialogFromTempAndDeleteTemp", SessionCode);
        // Stands for a single step that moves the lines and clears the temporary ones. No separate
        // DeleteInDialogTemp line is recorded by this call.
        return NextResult() != 0;
    }
    bool DeleteInDialogTemp(const QString &SessionCode) override
    {
        Record("DeleteInDialogTemp", SessionCode);
        return NextResult() != 0;
    }
    int DeleteInDialog(const QString &SessionCode, bool AllowProtected) override
    {
        Record("DeleteInDialog", SessionCode, AllowProtected);
        // The count is scripted. AllowProtected is noted so that a test can check which permission
        // the caller gave.
        return NextResult();
    }
    int ProtectInDialog(const QString &SessionCode) override
    {
        Record("ProtectInDialog", SessionCode);
        return NextResult();
    }
    int ViewInDialog(const QString &SessionCode, int &Skip, QStringList &, QList<THistoryPacketData> &) override
    {
        // Skip is a reference, but only the value it came in with is noted and it is left
        // unchanged. The two lists are not touched either, so the caller keeps whatever they held
        // before the call.
        Record("ViewInDialog", SessionCode, Skip);
        return NextResult();
    }
    bool ListInDialog(const TNoteFilter &filter, bool RecentOnly, QList<TDialogHistory> &items) override
    {
        // Unlike the message lists, this line leaves out the date range, so a change of dates in
        // the filter does not show.
        Record("ListInDialog", filter.BuddyID, filter.SearchKind, filter.SearchWord, RecentOnly);
        items = DialogItems;
        return NextResult() != 0;
    }
    bool ListInDialog_Main(const TNoteFilter &filter, QList<TDialogHistory> &items) override
    {
        // Only the buddy is noted; a search word in the filter does not show in this line.
        Record("ListInDialog_Main", filter.BuddyID);
        items = DialogItems;
        return NextResult() != 0;
    }

    bool SaveInSendFile(const TFileSave &t) override
    {
        // The transferred files are noted as a number. Names or sizes cannot be checked through
        // this line.
        Record("SaveInSendFile", t.SessionCode, t.UniqueCode, t.SenderID, t.RecvID, t.State, int(t.Files.size()));
        return NextResult() != 0;
    }
    bool SaveInRecvFile(const TFileSave &t) override
    {
        Record("SaveInRecvFile", t.SessionCode, t.UniqueCode, t.SenderID, t.RecvID, t.State, int(t.Files.size()));
        return NextResult() != 0;
    }
    bool ListInSendFile(const TNoteFilter &filter, QList<TFileHistory> &items) override
    {
        Record("ListInSendFile", filter.BuddyID, filter.SearchKind, filter.SearchWord);
        // Sent and received files answer with the same rows; the recorded name is what tells which
        // list was asked for.
        items = FileItems;
        return NextResult() != 0;
    }
    bool ListInRecvFile(const TNoteFilter &filter, QList<TFileHistory> &items) override
    {
        Record("ListInRecvFile", filter.BuddyID, filter.SearchKind, filter.SearchWord);
        items = FileItems;
        return NextResult() != 0;
    }
    void ViewInSendFile(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                        QList<TFileTransferInfo> &Files, QString &Contents) override
    {
        Record("ViewInSendFile", SenderID, SessionCode, UniqueCode);
        // Both outputs are overwritten, whatever the ids, with the same rows and text that
        // ViewInRecvFile hands out.
        Files = FilesAnswer;
        Contents = TextAnswer;
    }
    void ViewInRecvFile(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                        QList<TFileTransferInfo> &Files, QString &Contents) override
    {
        Record("ViewInRecvFile", SenderID, SessionCode, UniqueCode);
        Files = FilesAnswer;
        Contents = TextAnswer;
    }
    bool DeleteInSendFile(const QString &SessionCode) override
    {
        Record("DeleteInSendFile", SessionCode);
        return NextResult() != 0;
    }
    bool DeleteInRecvFile(const QString &SessionCode) override
    {
        Record("DeleteInRecvFile", SessionCode);
        return NextResult() != 0;
    }

    void ReadInNotify(const QString &Code, const QString &NotifyType) override
    {
        // Leaves NotifyItems as it is, so a notice marked as read comes back unchanged from the
        // next list.
        Record("ReadInNotify", Code, NotifyType);
    }
    int DeleteInNotify(const QString &Code, const QString &NotifyType, bool AllowProtected) override
    {
        Record("DeleteInNotify", Code, NotifyType, AllowProtected);
        return NextResult();
    }
    bool ListInNotify(const TNoteFilter &filter, QList<TNotifyHistory> &items) override
    {
        // The buddy and the dates of the filter are not part of this line, only the search.
        Record("ListInNotify", filter.SearchKind, filter.SearchWord);
        items = NotifyItems;
        return NextResult() != 0;
    }
    bool ListInNotify_Main(QList<TNotifyHistory> &items) override
    {
        // Takes no filter, so the line is the bare name.
        Record("ListInNotify_Main");
        items = NotifyItems;
        return NextResult() != 0;
    }
    void GetListUnreadMSG(QStringList &SenderIDs, QStringList &SessionCodes, QStringList &UniqueCodes,
                          QStringList &RecvDates, QStringList &Protects) override
    {
        Record("GetListUnreadMSG");
        // Clears all five lists together, so they stay equally long and a caller may walk them by
        // one index. UnreadCount is not consulted: with a count of 3 the lists are still empty.
        SenderIDs = SessionCodes = UniqueCodes = RecvDates = Protects = QStringList();
    }

    void ShowHistoryForm(const MessageBoxContext &) override { Record("ShowHistoryForm"); }
    void CheckAutoSaveSetting(const MessageBoxContext &) override { Record("CheckAutoSaveSetting"); }
    // From here to SetRecvMsgImportant, apart from the plain RefreshList, the calls announce a
    // change in the history. They return nothing and take no scripted result.
    void MarkRecvMsgRead(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) override
    {
        Record("MarkRecvMsgRead", SenderID, UniqueCode, SessionCode);
    }
    void DeleteRecvMsgItem(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) override
    {
        Record("DeleteRecvMsgItem", SenderID, UniqueCode, SessionCode);
    }
    void SetRecvMsgProtect(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                           bool Protect) override
    {
        Record("SetRecvMsgProtect", SenderID, UniqueCode, SessionCode, Protect);
    }
    void MarkNotifyRead(const QString &Code, const QString &NotifyType) override
    {
        Record("MarkNotifyRead", Code, NotifyType);
    }
    void MarkSendMsgCancel(const QString &SessionCode) override { Record("MarkSendMsgCancel", SessionCode); }
    void MarkRecvMsgCancel(const QString &SessionCode) override { Record("MarkRecvMsgCancel", SessionCode); }
    void RefreshList() override { Record("RefreshList"); }
    void SetRecvMsgImportant(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                             bool Important) override
    {
        Record("SetRecvMsgImportant", SenderID, UniqueCode, SessionCode, Important);
    }
    void ShowDialogViewer(const MessageBoxContext &, QWidget *, const TDialogHistory &dialog) override
    {
        // The context and the owner widget are ignored; the session code alone identifies the
        // dialog.
        Record("ShowDialogViewer", dialog.SessionCode);
    }
    // No transaction is opened. Since calls are recorded in order, a test can check that the saves
    // lie between this line and CommitTrans.
    void BeginTrans() override { Record("BeginTrans"); }
    void CommitTrans() override { Record("CommitTrans"); }
    bool ReplaceDatabase(const QString &newFile, QString &reason) override
    {
        Record("ReplaceDatabase", newFile);
        // Written on success as well, which empties whatever the caller's string held before.
        reason = ReplaceRefusal;
        // The refusal text alone decides: "disk full" gives false with that reason, an empty text
        // gives true. No scripted result is used.
        return reason.isEmpty();
    }
    QString ReplaceRefusal; // what ReplaceDatabase fails with; empty: it succeeds

    // What the text and packet reads answer.
    QString TextAnswer;
    // The file rows of the stored transfers.
    QList<TFileTransferInfo> FilesAnswer;
    // Serves both ViewInRecvMSG and ViewInSendMSG.
    QByteArray PacketAnswer;
    // What the unread queries answer.
    int UnreadCount = 0;
    // Set apart from UnreadCount; a test that wants a believable state sets both.
    QString TopUnreadSender;
};
