// Notes in the history: storing received and sent notes, delivery and read receipts, reading a
// note back and marking it read.
#include "core/Cp949.h"
#include "history/DmHistory.h"
#include "protocol/RmcPacket.h"
#include "protocol/uMsgPacketInfo.h"

#include <QSet>

namespace {

// Text is bound as Cp949 bytes throughout these methods, and reading it back takes
// Cp949::toUnicode.
QByteArray Local(const QString &text)
{
    return Cp949::fromUnicode(text);
}

QString ErrorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

// Everything one save writes; the statements differ only by the note's kind.
struct TDmHistory::NoteSave
{
    // Names the public method in log texts. It is not packed with the note; WriteNote derives it
    // from Sent. The fields of this struct are filled by position in SaveInRecvMSG and
    // SaveInSendMSG, and many neighbours have the same type, so a changed order would compile and
    // swap values silently.
    const char *Operation;
    // Chooses the table family, SENDMSG7 or RECVMSG7, and the type letter in INSTRUCTION7.
    bool Sent;
    bool Kept; // received notes: stored while the auto-save setting was 1
    // Together these identify a note in its main, packet, recipient and instruction tables.
    QByteArray SenderID, SessionCode, UniqueCode;
    // Date is stored as FSendDate for a sent note and as FRecvDate for a received one.
    QByteArray Title, Date, Reserved, SenderName, FuncOption;
    // Packet holds the raw bytes that the View methods return later, while Contents is the text in
    // Cp949.
    QByteArray Packet, Contents;
    bool Instruction;
    TRcvUserInfoList Recipients;
};

// Writes the note row, its packet, the instruction mark and the recipients in one transaction.
// True means the note is committed, or was already present in the case of a received one. The
// tables must exist beforehand, which WriteNote takes care of.
bool TDmHistory::SaveNote(const NoteSave &note)
{
    const QByteArray operation = QByteArray(".") + note.Operation + " >  ";
    try {
        auto &db = Database();
        // A note joining someone else's transaction could still be lost after we answered
        // true; the sender keeps an unacknowledged note, so failing here loses nothing.
        if (db.inTransaction())
            throw std::runtime_error("a transaction is already open; the note is not stored");
        const HistoryQuery::Params key{note.SenderID, note.SessionCode, note.UniqueCode};
        const QByteArray table = note.Sent ? "SENDMSG7" : "RECVMSG7";
        // The same clause serves the note table and its companions, and the key above supplies its
        // three values in the same order.
        const QByteArray keyWhere =
            " where FSenderID=:SenderID and FSessionCode=:SessionCode  and FUniqueCode=:UniqueCode ";

        // An immediate transaction takes SQLite's write lock at the start. No other connection can
        // then store the same note between the check for a repeat and the insert.
        platform::SqliteTransaction transaction(db, platform::SqliteTransaction::Mode::Immediate);
        // A received note delivered again (its acknowledgement was lost) is stored already: it
        // counts as stored, so the server gets its answer, and the kept note, its marks and its
        // text stay as they are; a sender cannot rewrite a note in the recipient's history.
        if (!note.Sent && HistoryQuery::GetTable(db, "select 1 from RECVMSG7" + keyWhere, key).RowCount() > 0) {
            // Nothing was changed on this path; the commit just ends the transaction.
            transaction.commit();
            return true;
        }
        // This replaces a sent note that is saved again. For a received note the check above has
        // shown that no such row exists, so it removes nothing.
        HistoryQuery::ExecSQL(db, "delete from " + table + keyWhere, key);
        // These eight values fit the placeholders of all three inserts below. FRegDate, where it
        // is set, is written as a literal and takes no parameter.
        const HistoryQuery::Params values =
            key + HistoryQuery::Params{note.Title, note.Date, note.Reserved, note.SenderName, note.FuncOption};
        // The branches differ in FRegDate beside the table. A sent note starts with 1 until
        // WriteSentDone puts a time there. A kept received note leaves the column to its default.
        // One that is not kept gets 0, which ToggleFlag replaces with a time when the user marks
        // the note.
        if (note.Sent)
            HistoryQuery::ExecSQL(db,
                                  "insert into SENDMSG7 (FSenderID, FSessionCode, FUniqueCode, FTitle, FSendDate, "
                                  "FReserved, FSenderName, FFuncOption, FRegDate) values  (:SenderID, :SessionCode, "
                                  ":UniqueCode, :Title, :SendDate, :Reserved, :SenderName, :FuncOption, 1) ",
                                  values);
        else if (note.Kept)
            HistoryQuery::ExecSQL(db,
                                  "insert into RECVMSG7 (FSenderID, FSessionCode, FUniqueCode, FTitle, FRecvDate, "
                                  "FReserved, FSenderName, FFuncOption) values  (:SenderID, :SessionCode, "
                                  ":UniqueCode, :Title, :RecvDate, :Reserved, :SenderName, :FuncOption) ",
                                  values);
        else
            HistoryQuery::ExecSQL(db,
                                  "insert into RECVMSG7 (FSenderID, FSessionCode, FUniqueCode, FTitle, FRecvDate, "
                                  "FReserved, FSenderName, FFuncOption, FRegDate) values  (:SenderID, :SessionCode, "
                                  ":UniqueCode, :Title, :RecvDate, :Reserved, :SenderName, :FuncOption, 0) ",
                                  values);

        // Packet rows left under this key are cleared before the insert. JoinedPackets joins
        // whatever rows it finds, so a leftover row would be mixed into the note's bytes.
        HistoryQuery::ExecSQL(db, "delete from " + table + "_PACKET" + keyWhere, key);
        HistoryQuery::ExecSQL(db,
                              "insert into " + table +
                                  "_PACKET (FSenderID, FSessionCode, FUniqueCode, FPacket, FContents) values  "
                                  "(:SenderID, :SessionCode, :UniqueCode, :Packet, :Contents) ",
                              key + HistoryQuery::Params{note.Packet, note.Contents});

        // The mark is deleted before it is inserted, so saving a note again leaves one row.
        // WriteNote clears the flag when the instruction table is not available, so the note
        // itself can still be stored.
        if (note.Instruction) {
            const HistoryQuery::Params mark = key + HistoryQuery::Params{QByteArray(note.Sent ? "S" : "R")};
            HistoryQuery::ExecSQL(db,
                                  "delete from INSTRUCTION7 where FSenderID=:SenderID and FSessionCode=:SessionCode  "
                                  "and FUniqueCode=:UniqueCode and FMsgType=:MsgType ",
                                  mark);
            HistoryQuery::ExecSQL(db,
                                  "insert into INSTRUCTION7 (FSenderID, FSessionCode, FUniqueCode, FMsgType) values  "
                                  "(:SenderID, :SessionCode, :UniqueCode, :MsgType) ",
                                  mark);
        }

        HistoryQuery::ExecSQL(db, "delete from " + table + "_RECVINFO" + keyWhere, key);
        // Last to first, as the earlier releases stored them. A repeated entry (same id and
        // type) is stored once instead of failing the whole note on the table's key.
        QSet<QPair<QByteArray, QByteArray>> stored;
        const TRcvUserInfoList &recipients = note.Recipients;
        // The index is signed on purpose: with no recipients it starts at -1 and the loop does not
        // run.
        for (qsizetype i = recipients.size() - 1; i >= 0; --i) {
            const TRcvUserInfo &entry = recipients[i];
            if (entry.ID.isEmpty())
                continue;
            const QByteArray id = Local(entry.ID), type = Local(entry.Type);
            // From the entries u1/A, u2/A, u1/A the loop stores the last u1 and then u2, and skips
            // the first u1. The name in the later entry is therefore the one that stays. The same
            // id with another type is a separate row.
            if (stored.contains({id, type}))
                continue;
            stored.insert({id, type});
            HistoryQuery::ExecSQL(db,
                                  "insert into " + table +
                                      "_RECVINFO (FSenderID, FSessionCode, FUniqueCode, FRecvID, FRecvName, "
                                      "FRecvType) values  (:SenderID, :SessionCode, :UniqueCode, :RecvID, :RecvName, "
                                      ":RecvType) ",
                                  key + HistoryQuery::Params{id, Local(entry.Name), type});
        }
        // The true result may lead to the note being acknowledged, so it must not be returned
        // before this commit has succeeded.
        transaction.commit();
        return true;
    } catch (const std::exception &error) {
        Failed(QString::fromLatin1(operation), error);
        return false;
    }
}

namespace {

// Builds a readable label for a kept write, such as "received note S1/C1/U1".
QString NoteWhat(const char *kind, const QByteArray &SenderID, const QByteArray &SessionCode,
                 const QByteArray &UniqueCode)
{
    return QLatin1String(kind) + QLatin1Char(' ') + Cp949::toUnicode(SenderID) + QLatin1Char('/') +
           Cp949::toUnicode(SessionCode) + QLatin1Char('/') + Cp949::toUnicode(UniqueCode);
}

} // namespace

// The order and types of these arguments are the packed format. WriteNote has to unpack them in
// exactly the same order, so change the two together.
QByteArray TDmHistory::PackNote(const NoteSave &note)
{
    return KeptWrites::Pack(note.Sent, note.Kept, note.SenderID, note.SessionCode, note.UniqueCode, note.Title, note.Date,
                            note.Reserved, note.SenderName, note.FuncOption, note.Packet, note.Contents,
                            note.Instruction, note.Recipients);
}

// Returns true solely when the note has been written. A note that is still waiting gives false, so
// that it is not acknowledged too early.
bool TDmHistory::SaveInRecvMSG(const TMsgPacketData &MsgData, const TRcvUserInfoList &Recipients, const QString &Title,
                               const QString &RecvDate, const QString &SenderName, const QString &FuncOption,
                               const QString &Contents)
{
    // A note that comes again while it waits is kept once; it is acknowledged once stored.
    if (IsRecvMSGPending(MsgData.SenderID, MsgData.SessionCode, MsgData.UniqueCode))
        return false;
    // Without a callback the setting counts as 1. With another value the received note is still
    // stored, but with FRegDate 0, whereas SaveInSendMSG stores nothing in that case.
    const bool kept = (FNoteAutoSave ? FNoteAutoSave() : 1) == 1;
    // The values from MsgData are bytes already and are taken as they are; the QString arguments
    // go through Local first.
    NoteSave note{"SaveInRecvMSG",
                  false,
                  kept,
                  MsgData.SenderID,
                  MsgData.SessionCode,
                  MsgData.UniqueCode,
                  Local(Title),
                  Local(RecvDate),
                  MsgData.ReserveDate,
                  Local(SenderName),
                  Local(FuncOption),
                  MsgData.Packet,
                  Local(Contents),
                  MsgData.Header.InstructionMSG == QLatin1String("1"),
                  Recipients};
    const QString what = NoteWhat("received note", MsgData.SenderID, MsgData.SessionCode, MsgData.UniqueCode);
    // The key is built from the same three values that the pending check at the top uses. The
    // other kept writes here pass an empty key.
    return Keep(KeptWrites::Kind::ReceivedNote, what, NoteKey(MsgData.SenderID, MsgData.SessionCode, MsgData.UniqueCode),
                PackNote(note)) == Kept::Written;
}

bool TDmHistory::SaveInSendMSG(const TMsgPacketSend &MsgSend, const TRcvUserInfoList &Recipients, const QString &Title,
                               const QString &SendDate, const QString &SenderName, const QString &FuncOption,
                               const QString &Contents)
{
    // False here means that saving is switched off, not that something failed; no write is queued.
    if ((FNoteAutoSave ? FNoteAutoSave() : 1) != 1)
        return false;
    // The header lines are the text before the first empty line; none without one.
    TMsgHeader header;
    // For a text "A: 1", an empty line and "hello", blank is 4 and the parser gets "A: 1". When no
    // empty line is found the header stays at its defaults, and the note is then not treated as an
    // instruction.
    const qsizetype blank = MsgSend.Text.indexOf("\r\n\r\n");
    if (blank >= 0)
        TMsgPacketBase::ParseMsgHeader(MsgSend.Text.left(blank), header);
    const TMsgPacket &packet = MsgSend.Packet;
    // The ids come from the parsed packet, but the bytes kept for viewing are those of the frame.
    NoteSave note{"SaveInSendMSG",
                  true,
                  true,
                  packet.SenderID,
                  packet.SessionCode,
                  packet.UniqueCode,
                  Local(Title),
                  Local(SendDate),
                  packet.ReserveDate,
                  Local(SenderName),
                  Local(FuncOption),
                  MsgSend.Frame,
                  Local(Contents),
                  header.InstructionMSG == QLatin1String("1"),
                  Recipients};
    const QString what = NoteWhat("sent note", packet.SenderID, packet.SessionCode, packet.UniqueCode);
    // Unlike a received note, a sent note counts as saved while it is still waiting, because no
    // acknowledgement depends on it.
    return Keep(KeptWrites::Kind::SentNote, what, QByteArray(), PackNote(note)) != Kept::Failed;
}

// Counterpart of PackNote. Returns false when the values cannot be unpacked, the tables cannot be
// prepared or the save fails.
bool TDmHistory::WriteNote(const QByteArray &values)
{
    NoteSave note{};
    if (!KeptWrites::Unpack(values, note.Sent, note.Kept, note.SenderID, note.SessionCode, note.UniqueCode, note.Title,
                            note.Date, note.Reserved, note.SenderName, note.FuncOption, note.Packet, note.Contents,
                            note.Instruction, note.Recipients))
        return false;
    // Must be set before SaveNote, which builds its log text from it.
    note.Operation = note.Sent ? "SaveInSendMSG" : "SaveInRecvMSG";
    if (!(note.Sent ? CreateDBandTableInSendMSG() : CreateDBandTableInRecvMSG()))
        return false;
    // The call stands first so that the table is created for ordinary notes too. With the operands
    // swapped, the short circuit would skip it for them. If the table cannot be created, the note
    // loses its instruction mark but is still saved.
    note.Instruction = QRY_CREATE_TABLENAME_INSTRUCTION() && note.Instruction;
    return SaveNote(note);
}

void TDmHistory::DoneInSendMSG(const QString &SessionCode)
{
    // Kept behind its note when that waits, so the note is not listed as failed.
    Keep(KeptWrites::Kind::SentDone, QStringLiteral("delivery of sent notes ") + SessionCode, QByteArray(),
         KeptWrites::Pack(SessionCode));
}

// Replaces the 1 that SaveNote put into FRegDate with SQLite's current time, which is UTC, for the
// sent notes with this session code. If no note matches, for instance because saving was off, the
// update changes nothing and still counts as done.
bool TDmHistory::WriteSentDone(const QByteArray &values)
{
    QString SessionCode;
    if (!KeptWrites::Unpack(values, SessionCode))
        return false;
    try {
        ExecSQL("update SENDMSG7 set FRegDate = CURRENT_TIMESTAMP  where FSessionCode = :SessionCode",
                {Local(SessionCode)});
        return true;
    } catch (const std::exception &error) {
        Failed(QStringLiteral(".DoneInSendMSG >  "), error);
        return false;
    }
}

// Sets REV_CANCEL to Y for the sessions whose answer item has the code 10 and ignores other items.
// It writes directly instead of going through Keep. There is no savepoint, so updates made before
// a failure remain.
bool TDmHistory::UpdateInSendMSG(const TRMCPacketRecv &Answer)
{
    try {
        for (const TRmcPacket &item : Answer.Items)
            if (item.Code == "10")
                ExecSQL("update SENDMSG7 set REV_CANCEL=:Cancel where    FSessionCode=:SessionCode",
                        {QByteArray("Y"), item.SessionCode});
        return true;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".UpdateInSendMSG >  "), ErrorText(error));
        return false;
    }
}

// The four packed values have the same type, so a changed order would not be noticed by the
// compiler. WriteReadReceipt unpacks them in this order.
void TDmHistory::SaveInSendMSGConfirm(const QString &SenderID, const QString &SessionCode, const QString &RecvID,
                                      const QString &ConfirmDate)
{
    Keep(KeptWrites::Kind::ReadReceipt, QStringLiteral("read receipt ") + SessionCode + QLatin1Char('/') + RecvID,
         QByteArray(), KeptWrites::Pack(SenderID, SessionCode, RecvID, ConfirmDate));
}

// Deleting before inserting leaves one receipt per sender, session and recipient. When a second
// receipt arrives for the same three values, its date replaces the first one.
bool TDmHistory::WriteReadReceipt(const QByteArray &values)
{
    QString SenderID, SessionCode, RecvID, ConfirmDate;
    if (!KeptWrites::Unpack(values, SenderID, SessionCode, RecvID, ConfirmDate) || !CreateDBandTableInSendMSGConfirm())
        return false;
    try {
        const HistoryQuery::Params key{Local(SenderID), Local(SessionCode), Local(RecvID)};
        ExecSQL("delete from SENDMSG7_CONFIRM where FSenderID=:SenderID  and FSessionCode=:SessionCode "
                "and FRecvID=:RecvID ",
                key);
        ExecSQL("insert into SENDMSG7_CONFIRM (FSenderID, FSessionCode, FRecvID, FConfirmDate) values  "
                "(:SenderID, :SessionCode, :RecvID, :ConfirmDate) ",
                key + HistoryQuery::Params{Local(ConfirmDate)});
        return true;
    } catch (const std::exception &error) {
        Failed(QStringLiteral(".SaveInSendMSGConfirm >  "), error);
        return false;
    }
}

// ConfirmDate is cleared first, so it stays empty when the table cannot be prepared or the query
// fails.
void TDmHistory::GetConfirmDateInSendMSG(const QString &SenderID, const QString &SessionCode, const QString &RecvID,
                                         QString &ConfirmDate)
{
    ConfirmDate.clear();
    if (!CreateDBandTableInSendMSGConfirm())
        return;
    try {
        const auto rows = GetTable("select * from SENDMSG7_CONFIRM where FSenderID=:SenderID  and "
                                   "FSessionCode=:SessionCode and FRecvID=:RecvID ",
                                   {Local(SenderID), Local(SessionCode), Local(RecvID)});
        ConfirmDate = Cp949::toUnicode(rows.Value(0, "FConfirmDate"));
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".GetConfirmDateInSendMSG >  "), ErrorText(error));
    }
}

// Removes the receipts of all recipients of the session at once. A failure is logged but not
// returned, so DeleteInSendMsg still reports the result of deleting the note itself.
void TDmHistory::DeleteInSendMSGConfirm(const QString &SenderID, const QString &SessionCode)
{
    if (!CreateDBandTableInSendMSGConfirm())
        return;
    try {
        ExecSQL("delete from SENDMSG7_CONFIRM where FSenderID=:SenderID  and FSessionCode=:SessionCode ",
                {Local(SenderID), Local(SessionCode)});
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".DeleteInSendMSGConfirm >  "), ErrorText(error));
    }
}

namespace {

// SaveNote writes one packet row per note, but several rows under one key are joined in the order
// the query returned them. Without rows the result is empty.
QByteArray JoinedPackets(const HistoryQuery::Rows &rows)
{
    QByteArray packet;
    for (int row = 0; row < rows.RowCount(); ++row)
        packet += rows.Value(row, "FPacket");
    return packet;
}

} // namespace

// Returns the stored packet as raw bytes, without conversion from Cp949. An empty result can mean
// an unknown note as well as a failure, which is just logged.
void TDmHistory::ViewInRecvMSG(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                               QByteArray &Packet)
{
    Packet.clear();
    if (!CreateDBandTableInRecvMSG())
        return;
    try {
        Packet = JoinedPackets(GetTable("select * from RECVMSG7_PACKET where FSenderID=:SenderID  and "
                                        "FSessionCode=:SessionCode and FUniqueCode=:UniqueCode ",
                                        {Local(SenderID), Local(SessionCode), Local(UniqueCode)}));
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".ViewInRecvMSG >  "), ErrorText(error));
    }
}

// The bytes are the frame that SaveInSendMSG handed over, so a caller has to parse them as a sent
// frame and not as a received packet.
void TDmHistory::ViewInSendMSG(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                               QByteArray &Packet)
{
    Packet.clear();
    if (!CreateDBandTableInSendMSG())
        return;
    try {
        Packet = JoinedPackets(GetTable("select * from SENDMSG7_PACKET where FSenderID=:SenderID  and "
                                        "FSessionCode=:SessionCode and FUniqueCode=:UniqueCode ",
                                        {Local(SenderID), Local(SessionCode), Local(UniqueCode)}));
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".ViewInSendMSG >  "), ErrorText(error));
    }
}

// A waiting mark also counts as success, so true does not mean that the database already shows the
// note as read.
bool TDmHistory::ReadInRecvMSG(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode)
{
    // Kept behind the note when that waits, so a note read meanwhile is stored as read.
    return Keep(KeptWrites::Kind::ReadMark,
                QStringLiteral("read mark ") + SenderID + QLatin1Char('/') + SessionCode + QLatin1Char('/') +
                    UniqueCode,
                QByteArray(), KeptWrites::Pack(SenderID, SessionCode, UniqueCode)) != Kept::Failed;
}

// Once this has run, GetListUnreadMSG no longer returns the note. Writing the mark a second time
// changes nothing, and a mark for a note that is not in the table still gives true.
bool TDmHistory::WriteReadMark(const QByteArray &values)
{
    QString SenderID, SessionCode, UniqueCode;
    if (!KeptWrites::Unpack(values, SenderID, SessionCode, UniqueCode) || !CreateDBandTableInRecvMSG())
        return false;
    try {
        // The read mark is the literal '1' the logon purge looks for, never a bound text.
        ExecSQL("update RECVMSG7 set FUnRead='1' where FSenderID=:SenderID  and "
                "FSessionCode=:SessionCode and FUniqueCode=:UniqueCode ",
                {Local(SenderID), Local(SessionCode), Local(UniqueCode)});
        return true;
    } catch (const std::exception &error) {
        Failed(QStringLiteral(".ReadInRecvMSG >  "), error);
        return false;
    }
}
