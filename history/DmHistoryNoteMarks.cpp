// Notes in the history: protection and important marks, deletion, notes their sender cancelled,
// and the recipients of a sent note.
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "history/DmHistory.h"
#include "history/HistoryText.h"

#include <QSet>

namespace {

// Keys are stored as Cp949 bytes, so a key has to be converted the same way before it is bound.
// Otherwise a key with Korean text would match no row.
QByteArray Local(const QString &text)
{
    return Cp949::fromUnicode(text);
}

QString ErrorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// Values are bound by position, so a parameter list must hold sender, session and unique code in
// this order. The public methods take the unique code before the session code, which is easy to
// swap when building a key. The trailing space is needed because DeleteNote appends "and
// length(...)" directly.
const QByteArray KeyWhere = " where FSenderID=:SenderID  and FSessionCode=:SessionCode and FUniqueCode=:UniqueCode ";

} // namespace

// Returns 1 when the mark is now set, 0 when it was cleared or the note does not exist, and -1 on
// failure. Table and column names are pasted into the SQL text, so they must be fixed names, as in
// the four callers below.
int TDmHistory::ToggleFlag(const char *operation, const QByteArray &table, const QByteArray &column, bool keepsNote,
                           const QString &SenderID, const QString &UniqueCode, const QString &SessionCode)
{
    const bool sent = table == "SENDMSG7";
    if (!(sent ? CreateDBandTableInSendMSG() : CreateDBandTableInRecvMSG()))
        return -1;
    try {
        const HistoryQuery::Params key{Local(SenderID), Local(SessionCode), Local(UniqueCode)};
        // FRegDate is fetched for received notes alone, where 0 stands for a note stored while
        // auto-save was off. In SENDMSG7 the same column tracks delivery, so a mark must not
        // change it.
        const auto rows =
            GetTable("select " + column + (keepsNote ? ", FRegDate" : "") + " from " + table + KeyWhere, key);
        if (rows.RowCount() == 0)
            return 0;
        // An empty value becomes "1", and anything else becomes empty, so two calls in a row
        // restore the unmarked state.
        const QByteArray value = rows.Value(0, column).isEmpty() ? QByteArray("1") : QByteArray();
        // The savepoint ties the keep date and the mark together. Release is reached after both
        // updates have succeeded; an exception skips it.
        HistoryQuery::Savepoint change(Database());
        // The first mark keeps a note that was stored while notes were not kept.
        if (keepsNote && rows.Value(0, "FRegDate") == "0")
            ExecSQL("update " + table + " set FRegDate=CURRENT_TIMESTAMP" + KeyWhere, key);
        // The placeholder is the column name without its first letter: FProtect gives "set
        // FProtect=:Protect". Its value goes before the key in the parameter list because the set
        // clause comes before the where clause.
        ExecSQL("update " + table + " set " + column + "=:" + column.mid(1) + KeyWhere,
                HistoryQuery::Params{value} + key);
        change.Release();
        return value.isEmpty() ? 0 : 1;
    } catch (const std::exception &error) {
        LogError(QLatin1Char('.') + QLatin1String(operation) + QStringLiteral(" >  "), ErrorText(error));
        return -1;
    }
}

// Received notes pass true for keepsNote, so marking one also keeps a note that was stored with
// auto-save off.
int TDmHistory::ProtectInRecvMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode)
{
    return ToggleFlag("ProtectInRecvMsg", "RECVMSG7", "FProtect", true, SenderID, UniqueCode, SessionCode);
}

int TDmHistory::ImportantInRecvMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode)
{
    return ToggleFlag("ImportantInRecvMsg", "RECVMSG7", "FImportant", true, SenderID, UniqueCode, SessionCode);
}

// Sent notes pass false, which leaves their FRegDate, and with it their delivery state, untouched.
int TDmHistory::ProtectInSendMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode)
{
    return ToggleFlag("ProtectInSendMsg", "SENDMSG7", "FProtect", false, SenderID, UniqueCode, SessionCode);
}

int TDmHistory::ImportantInSendMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode)
{
    return ToggleFlag("ImportantInSendMsg", "SENDMSG7", "FImportant", false, SenderID, UniqueCode, SessionCode);
}

// Returns 1 when the statements ran, 0 when the tables could not be prepared or a statement
// failed, -1 when the note is protected and -2 when it is important. Protection is tested first,
// so a note with both marks gives -1 until AllowProtected is set, and then -2 unless
// AllowImportant is set too. Deleting a note that does not exist also gives 1.
int TDmHistory::DeleteNote(bool sent, const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                           bool AllowProtected, bool AllowImportant)
{
    const QString operation = sent ? QStringLiteral(".DeleteInSendMsg >  ") : QStringLiteral(".DeleteInRecvMsg >  ");
    if (!(sent ? CreateDBandTableInSendMSG() : CreateDBandTableInRecvMSG()))
        return 0;
    try {
        const QByteArray table = sent ? "SENDMSG7" : "RECVMSG7";
        const HistoryQuery::Params key{Local(SenderID), Local(SessionCode), Local(UniqueCode)};
        if (!AllowProtected &&
            GetTable("select FProtect from " + table + KeyWhere + "and length(FProtect)<>0 ", key).RowCount() > 0)
            return -1;
        // Just the row count matters here, so the selected column has no influence on the result.
        if (!AllowImportant &&
            GetTable("select FProtect from " + table + KeyWhere + "and length(FImportant)<>0", key).RowCount() > 0)
            return -2;
        // The note, its packet, its recipients and its instruction mark are deleted under one
        // savepoint, so that a failure part way does not release half a deletion.
        HistoryQuery::Savepoint change(Database());
        ExecSQL("delete from " + table + KeyWhere, key);
        // Companion tables take their names from the note table, for example RECVMSG7_PACKET and
        // RECVMSG7_RECVINFO.
        ExecSQL("delete from " + table + "_PACKET" + KeyWhere, key);
        ExecSQL("delete from " + table + "_RECVINFO" + KeyWhere, key);
        // Sent and received notes share INSTRUCTION7. The type S or R keeps the deletion of one
        // from removing the mark of the other when both have the same key.
        ExecSQL("delete from INSTRUCTION7 where FSenderID=:SenderID and FSessionCode=:SessionCode  and "
                "FUniqueCode=:UniqueCode and FMsgType=:MsgType ",
                key + HistoryQuery::Params{QByteArray(sent ? "S" : "R")});
        change.Release();
        return 1;
    } catch (const std::exception &error) {
        LogError(operation, ErrorText(error));
        return 0;
    }
}

int TDmHistory::DeleteInRecvMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                                bool AllowProtected, bool AllowImportant)
{
    return DeleteNote(false, SenderID, UniqueCode, SessionCode, AllowProtected, AllowImportant);
}

int TDmHistory::DeleteInSendMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                                bool AllowProtected, bool AllowImportant)
{
    // Receipts carry no unique code, so they are removed by sender and session.
    const int result = DeleteNote(true, SenderID, UniqueCode, SessionCode, AllowProtected, AllowImportant);
    // The receipts go with the note, also when its tables could not be ensured; a refused
    // deletion keeps them.
    if (result >= 0)
        DeleteInSendMSGConfirm(SenderID, SessionCode);
    return result;
}

// Marks the current user's sent notes with this session code as cancelled. Returns 1 when done, 0
// on failure and -1 when one of them is protected and IgnoreProtect is false.
int TDmHistory::CancelInSendMsg(const QString &SessionCode, bool IgnoreProtect)
{
    if (!CreateDBandTableInSendMSG())
        return 0;
    try {
        const HistoryQuery::Params key{Local(FUserId ? FUserId() : QString()), Local(SessionCode)};
        if (!IgnoreProtect && GetTable("select FProtect from SENDMSG7 where FSenderID = :SenderID and FSessionCode = "
                                       ":SessionCode and length(FProtect)<>0 ",
                                       key)
                                      .RowCount() > 0)
            return -1;
        // The cancel mark is part of the option text, so the stored text is read, extended and
        // written back rather than overwritten.
        const auto rows = GetTable(
            "select FFuncOption from SENDMSG7 where FSenderID = :SenderID and FSessionCode = :SessionCode ", key);
        const QString options = HistoryText::SetCancelFuncOption(Cp949::toUnicode(rows.Value(0, "FFuncOption")));
        ExecSQL("update SENDMSG7 set FFuncOption = :FuncOption where FSenderID = :SenderID and FSessionCode = "
                ":SessionCode ",
                HistoryQuery::Params{Local(options)} + key);
        return 1;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".CancelInSendMsg >  "), ErrorText(error));
        return 0;
    }
}

// Returns 1 when the work went through, 0 on failure and -1 when the cancellation is refused.
// SessionCode may carry the sender as well as the code, and SplitNoteKey separates the two.
int TDmHistory::CancelInRecvMsg(const QString &SessionCode, bool OnlyUnread)
{
    if (!CreateDBandTableInRecvMSG())
        return 0;
    try {
        // Another sender's note may carry the same code: only the notes of the sender the key
        // names are his to cancel.
        const HistoryText::NoteKey key = HistoryText::SplitNoteKey(Local(SessionCode));
        // The sender condition and its parameter are added under the same test, so placeholders
        // and values stay in step: code and sender, or the code alone. The three selects below
        // share this clause.
        const QByteArray where =
            " where FSessionCode = :SessionCode" + QByteArray(key.Sender.isEmpty() ? "" : " and FSenderID = :SenderID");
        HistoryQuery::Params note{key.Code};
        if (!key.Sender.isEmpty())
            note << key.Sender;
        // The two modes refuse for different reasons. With OnlyUnread there must be at least one
        // unread note, and protection is not looked at. Otherwise a single protected note, read or
        // unread, refuses the whole call. If two unprotected notes are both read already,
        // OnlyUnread gives -1, while the other mode finds nothing to update and gives 1.
        if (OnlyUnread) {
            if (GetTable("select FProtect from RECVMSG7" + where + " and length(FUnRead) = 0 ", note).RowCount() == 0)
                return -1;
        } else if (GetTable("select FProtect from RECVMSG7" + where + " and length(FProtect)<>0 ", note).RowCount() >
                   0) {
            return -1;
        }
        // Each unread note of the session keeps its own options and gains the cancel mark.
        HistoryQuery::Rows unread = GetTable(
            "select FSenderID, FUniqueCode, FFuncOption from RECVMSG7" + where + " and length(FUnRead) = 0 ", note);
        // Distinct senders are counted among the unread notes. Two notes from one sender go ahead,
        // while one note each from two senders is refused.
        if (key.Sender.isEmpty()) {
            QSet<QByteArray> senders;
            for (int row = 0; row < unread.RowCount(); ++row)
                senders.insert(unread.Value(row, "FSenderID"));
            if (senders.size() > 1) {
                // A key without its sender cannot say whose of these notes was cancelled.
                TLogThread::Log(QStringLiteral("EVENT"),
                                QStringLiteral("TDmHistory.CancelInRecvMsg > unread notes of more than one sender "
                                               "carry the code; none is cancelled: ") +
                                    SessionCode);
                return -1;
            }
        }
        HistoryQuery::Savepoint change(Database());
        for (; !unread.Eof(); unread.Next()) {
            const QString options =
                HistoryText::SetCancelFuncOption(Cp949::toUnicode(unread.FieldAsString("FFuncOption")));
            // Setting FUnRead to '1' takes the cancelled note out of the unread list. The row's
            // full key is used so that each note gets its own options back, and the repeated
            // unread test leaves a note alone if it was marked read after the select.
            ExecSQL("update RECVMSG7 set FFuncOption = :FuncOption, FUnRead = '1' where FSenderID = :SenderID and "
                    "FSessionCode = :SessionCode and FUniqueCode = :UniqueCode and length(FUnRead) = 0 ",
                    {Local(options), unread.FieldAsString("FSenderID"), key.Code, unread.FieldAsString("FUniqueCode")});
        }
        change.Release();
        return 1;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".CancelInRecvMsg >  "), ErrorText(error));
        return 0;
    }
}

// Gives the recipient ids as one comma-separated text. It stays empty when the tables cannot be
// prepared or the query fails.
void TDmHistory::GetUserIdsFromSendMsg(const QString &UniqueCode, const QString &SessionCode, QString &Ids)
{
    Ids.clear();
    if (!CreateDBandTableInSendMSG())
        return;
    try {
        HistoryQuery::Rows rows =
            GetTable("select * from SENDMSG7_RECVINFO where FUniqueCode = :UniqueCode and FSessionCode = :SessionCode",
                     {Local(UniqueCode), Local(SessionCode)});
        // The ids are collected in a local list, so an exception during the loop does not hand the
        // caller a partial result.
        QStringList ids;
        for (; !rows.Eof(); rows.Next())
            ids.append(Cp949::toUnicode(rows.FieldAsString("FRecvID")));
        Ids = ids.join(QLatin1Char(','));
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".GetUserIdsFromSendMsg >  "), ErrorText(error));
    }
}
