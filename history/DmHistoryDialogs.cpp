// Chat dialogs in the history: lines stored as they are shown, staged dialogs kept until the
// chat window's question is answered, the dialog viewer's pages and the dialog list.
#include "core/Cp949.h"
#include "history/DmHistory.h"
#include "history/HistoryText.h"

#include <QSet>
#include <sqlite3.h>

namespace {

// Converts text to the CP949 bytes the history tables hold. Key values must pass through here
// before they are bound, since a comparison is made on the stored bytes. Packet data is bound as
// it is.
QByteArray Local(const QString &text)
{
    return Cp949::fromUnicode(text);
}

// Reads the exception's message as UTF-8, so message text that is not ASCII reaches the log
// intact.
QString ErrorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// Used both as the LIMIT of a page and as the step that ViewInDialog adds to Skip. The two must
// stay equal, or pages would overlap or leave lines out.
constexpr int LinesPerPage = 10;

} // namespace

// Writes one line into either the regular or the staged group of tables, which differ only in
// their name prefix. Saving the same session, sender and unique code again replaces the earlier
// line and packet, so a repeated write leaves one copy. KeepDialogLine packs these arguments, and
// WriteDialogLine unpacks them and calls this method.
bool TDmHistory::SaveDialogLine(bool staged, const QString &SessionCode, const QString &SenderID,
                                const QString &ContentsType, const QByteArray &Packet, const QString &UniqueCode,
                                const QString &SenderInfo, const QString &FirstContents, const QString &RecvDate,
                                const TRcvUserInfoList &Members, const QString &Contents)
{
    if (!(staged ? CreateDBandTableInDialogTemp() : CreateDBandTableInDialog()))
        return false;
    // Prefix for the four table names of a group: the bare name holds one row per dialog, and
    // _CONTENTS, _PACKET and _MEMBERINFO hold its lines, packets and members.
    const QByteArray t = staged ? "DIALOG7TEMP" : "DIALOG7";
    try {
        auto &db = Database();
        const QByteArray session = Local(SessionCode);
        // The order matters: values are bound by position, and SQLite numbers named parameters by
        // first appearance. These three therefore have to match the start of both the where clause
        // and the insert column lists below, with further values appended after them.
        const HistoryQuery::Params line{session, Local(SenderID), Local(UniqueCode)};
        // The line, its packet and its members are stored together or not at all.
        HistoryQuery::Savepoint change(db);
        // Whether the dialog row exists decides if this is the first line. On later lines
        // FirstContents is not used, and the stored summary and start time stay as they are.
        if (GetTable("select distinct(FSessionCode) from " + t + " where FSessionCode=:SessionCode ", {session})
                .RowCount() == 0) {
            // The first line fixes the dialog's summary and start time and clears leftovers.
            ExecSQL("insert into " + t +
                        " (FSessionCode, FContents, FStartDate) values  (:SessionCode, :Contents, "
                        ":StartDate) ",
                    {session, HistoryText::EncipherColumn(Local(FirstContents)), Local(RecvDate)});
            for (const char *part : {"_CONTENTS", "_PACKET", "_MEMBERINFO"})
                ExecSQL("delete from " + t + part + " where FSessionCode=:SessionCode ", {session});
        }
        const QByteArray lineWhere =
            " where FSessionCode=:SessionCode  and FSenderID=:SenderID and FUniqueCode=:UniqueCode ";
        // Deleting before inserting is what makes a repeated line a replacement. The new row also
        // gets a new rowid, which moves the line to the end of the order ViewInDialog reads.
        ExecSQL("delete from " + t + "_CONTENTS" + lineWhere, line);
        ExecSQL("insert into " + t +
                    "_CONTENTS (FSessionCode, FSenderID, FUniqueCode, FSenderInfo, FRecvDate) values  "
                    "(:SessionCode, :SenderID, :UniqueCode, :SenderInfo, :RecvDate) ",
                line + HistoryQuery::Params{Local(SenderInfo), Local(RecvDate)});
        ExecSQL("delete from " + t + "_PACKET" + lineWhere, line);
        ExecSQL(staged ? QByteArray("insert into DIALOG7TEMP_PACKET (FSessionCode, FSenderID, FUniqueCode, "
                                    "FContentsType, FPacket,FContents) values  (:SessionCode, :SenderID, "
                                    ":UniqueCode, :ContentsType, :Packet,:Contents) ")
                       : QByteArray("insert into DIALOG7_PACKET (FSessionCode, FSenderID, FUniqueCode, "
                                    "FContentsType, FPacket, FContents) values  (:SessionCode, :SenderID, "
                                    ":UniqueCode, :ContentsType, :Packet, :Contents) "),
                line + HistoryQuery::Params{Local(ContentsType), Packet, Local(Contents)});
        // Every member not recorded yet is added, wherever it stands in the list.
        for (qsizetype i = Members.size() - 1; i >= 0; --i) {
            // A member without an ID cannot be matched against recorded ones, so it is left out.
            if (Members[i].ID.isEmpty())
                continue;
            const HistoryQuery::Params member{session, Local(Members[i].ID)};
            // A recorded member keeps the name it was first stored with. Because the loop runs
            // backwards, the later of two entries with the same ID wins: for A "Ann" followed by A
            // "Anna", "Anna" is inserted and "Ann" is then skipped.
            if (GetTable("select distinct(FSessionCode) from " + t +
                             "_MEMBERINFO where FSessionCode=:SessionCode  and FSenderID=:SenderID ",
                         member)
                    .RowCount() > 0)
                continue;
            ExecSQL("insert into " + t +
                        "_MEMBERINFO (FSessionCode, FSenderID, FSenderName) values  (:SessionCode, "
                        ":SenderID, :SenderName) ",
                    member + HistoryQuery::Params{Local(Members[i].Name)});
        }
        // Reached only when every statement succeeded. An exception leaves the block without this
        // call, so the partial changes are not kept.
        change.Release();
        return true;
    } catch (const std::exception &error) {
        Failed(staged ? QStringLiteral(".SaveInDialogTemp >  ") : QStringLiteral(".SaveInDialog >  "), error);
        return false;
    }
}

namespace {

// Start of the label given to a staged line in the pending list. KeepDialogLine builds labels with
// it, and ExistInDialogTemp and DeleteInDialogTemp find them by it, so all three must share this
// function. The closing slash keeps sessions apart: the prefix for session 12 does not match a
// label for session 123.
QString StagedLinePrefix(const QString &SessionCode)
{
    return QStringLiteral("staged chat line ") + SessionCode + QLatin1Char('/');
}

} // namespace

// Common path of the three public save methods. With Setting::Selects the line is accepted only if
// the auto-save setting is 3 for a staged line or 1 for a regular one; otherwise false is returned
// and nothing is queued. With Setting::Always the setting is not consulted.
bool TDmHistory::KeepDialogLine(bool staged, Setting setting, const QString &SessionCode, const QString &SenderID,
                                const QString &ContentsType, const QByteArray &Packet, const QString &UniqueCode,
                                const QString &SenderInfo, const QString &FirstContents, const QString &RecvDate,
                                const TRcvUserInfoList &Members, const QString &Contents)
{
    // The setting as it was when the line came decides, also when the line is stored later.
    if (setting == Setting::Selects && DialogAutoSave() != (staged ? 3 : 1))
        return false;
    // The label names session, sender and unique code, for example "staged chat line S1/bob/7",
    // the same three values that identify a line in the tables.
    const QString what =
        (staged ? StagedLinePrefix(SessionCode) : QStringLiteral("chat line ") + SessionCode + QLatin1Char('/')) +
        SenderID + QLatin1Char('/') + UniqueCode;
    // True means the line was not refused, which is not proof that it is in the tables yet: it may
    // still be waiting in the pending list. The packed values must keep the order and types that
    // WriteDialogLine unpacks.
    return Keep(staged ? KeptWrites::Kind::StagedChatLine : KeptWrites::Kind::ChatLine, what, QByteArray(),
                KeptWrites::Pack(staged, SessionCode, SenderID, ContentsType, Packet, UniqueCode, SenderInfo,
                                 FirstContents, RecvDate, Members, Contents)) != Kept::Failed;
}

// Counterpart of the packing in KeepDialogLine. It does not look at the auto-save setting again,
// and values that fail to unpack store nothing because SaveDialogLine is then not called.
bool TDmHistory::WriteDialogLine(const QByteArray &values)
{
    bool staged = false;
    QString SessionCode, SenderID, ContentsType, UniqueCode, SenderInfo, FirstContents, RecvDate, Contents;
    QByteArray Packet;
    TRcvUserInfoList Members;
    return KeptWrites::Unpack(values, staged, SessionCode, SenderID, ContentsType, Packet, UniqueCode, SenderInfo,
                              FirstContents, RecvDate, Members, Contents) &&
           SaveDialogLine(staged, SessionCode, SenderID, ContentsType, Packet, UniqueCode, SenderInfo, FirstContents,
                          RecvDate, Members, Contents);
}

// Runs a staged move that was queued earlier. FRetrying has to be set while this runs with writes
// still pending, otherwise the move would queue itself again instead of being carried out.
bool TDmHistory::WriteStagedChat(const QByteArray &values)
{
    QString SessionCode;
    return KeptWrites::Unpack(values, SessionCode) && SaveInDialogFromTempAndDeleteTemp(SessionCode);
}

bool TDmHistory::SaveInDialog(const QString &SessionCode, const QString &SenderID, const QString &ContentsType,
                              const QByteArray &Packet, const QString &UniqueCode, const QString &SenderInfo,
                              const QString &FirstContents, const QString &RecvDate, const TRcvUserInfoList &Members,
                              const QString &Contents)
{
    return KeepDialogLine(false, Setting::Selects, SessionCode, SenderID, ContentsType, Packet, UniqueCode, SenderInfo,
                          FirstContents, RecvDate, Members, Contents);
}

// Differs from SaveInDialog only in Setting::Always, so an undelivered line goes to the regular
// tables whatever the auto-save setting is.
bool TDmHistory::SaveUndeliveredInDialog(const QString &SessionCode, const QString &SenderID,
                                         const QString &ContentsType, const QByteArray &Packet,
                                         const QString &UniqueCode, const QString &SenderInfo,
                                         const QString &FirstContents, const QString &RecvDate,
                                         const TRcvUserInfoList &Members, const QString &Contents)
{
    return KeepDialogLine(false, Setting::Always, SessionCode, SenderID, ContentsType, Packet, UniqueCode, SenderInfo,
                          FirstContents, RecvDate, Members, Contents);
}

bool TDmHistory::SaveInDialogTemp(const QString &SessionCode, const QString &SenderID, const QString &ContentsType,
                                  const QByteArray &Packet, const QString &UniqueCode, const QString &SenderInfo,
                                  const QString &FirstContents, const QString &RecvDate,
                                  const TRcvUserInfoList &Members, const QString &Contents)
{
    return KeepDialogLine(true, Setting::Selects, SessionCode, SenderID, ContentsType, Packet, UniqueCode, SenderInfo,
                          FirstContents, RecvDate, Members, Contents);
}

// Looks at the pending lines first, because a staged line that still waits has no row in the
// tables yet. A database error is logged and gives false, the same answer as finding nothing.
bool TDmHistory::ExistInDialogTemp(const QString &SessionCode)
{
    for (const PendingWrite &write : FPending)
        if (write.Label.startsWith(StagedLinePrefix(SessionCode)))
            return true;
    if (!CreateDBandTableInDialogTemp())
        return false;
    try {
        return GetTable("select FSessionCode from DIALOG7TEMP where FSessionCode=:SessionCode ", {Local(SessionCode)})
                   .RowCount() > 0;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".ExistInDialogTemp >  "), ErrorText(error));
        return false;
    }
}

// Tells whether a session code already belongs to a chat with different people. Members recorded
// in the regular and staged groups are merged and compared as a set with the current ones, so
// order and repeats do not matter. With a and b stored, a list of b, a gives false and a list of
// a, b, c gives true. An unknown session or a database error gives false.
bool TDmHistory::OtherChatUnder(const QString &SessionCode, const TRcvUserInfoList &Members)
{
    if (!CreateDBandTableInDialog() || !CreateDBandTableInDialogTemp())
        return false;
    try {
        const HistoryQuery::Params session{Local(SessionCode)};
        // The dialog may be in either group, so a row in one of them is enough. The two halves use
        // different parameter names, which makes them two parameters, hence the session is passed
        // twice.
        if (GetTable("select FSessionCode from DIALOG7 where FSessionCode=:SessionCode union all select FSessionCode "
                     "from DIALOG7TEMP where FSessionCode=:TempCode ",
                     session + session)
                .RowCount() == 0)
            return false;
        QSet<QByteArray> stored, now;
        const HistoryQuery::Rows members =
            GetTable("select FSenderID from DIALOG7_MEMBERINFO where FSessionCode=:SessionCode union select FSenderID "
                     "from DIALOG7TEMP_MEMBERINFO where FSessionCode=:TempCode ",
                     session + session);
        for (int row = 0; row < members.RowCount(); ++row)
            stored.insert(members.Value(row, "FSenderID"));
        // IDs are converted to CP949 because the stored side holds those bytes. Empty IDs are
        // skipped as in SaveDialogLine, since they were never recorded and would make equal chats
        // look different.
        for (const TRcvUserInfo &member : Members)
            if (!member.ID.isEmpty())
                now.insert(Local(member.ID));
        return stored != now;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".OtherChatUnder >  "), ErrorText(error));
        return false;
    }
}

// Discards a staged chat. Pending lines go first, and they are gone even if the tables cannot be
// opened afterwards; left in the list, they would be written back into the staged tables later.
bool TDmHistory::DeleteInDialogTemp(const QString &SessionCode)
{
    // Staged lines still waiting to be stored are simply dropped.
    std::erase_if(FPending,
                  [&](const PendingWrite &write) { return write.Label.startsWith(StagedLinePrefix(SessionCode)); });
    if (!CreateDBandTableInDialogTemp())
        return false;
    try {
        // One savepoint spans the four tables, so a failure cannot leave a dialog row without its
        // lines or the reverse.
        HistoryQuery::Savepoint change(Database());
        for (const char *table :
             {"DIALOG7TEMP", "DIALOG7TEMP_CONTENTS", "DIALOG7TEMP_PACKET", "DIALOG7TEMP_MEMBERINFO"})
            ExecSQL("delete from " + QByteArray(table) + " where FSessionCode=:SessionCode ", {Local(SessionCode)});
        change.Release();
        return true;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".DeleteInDialogTemp >  "), ErrorText(error));
        return false;
    }
}

// Moves a staged chat into the regular tables and empties its staged copy, as one change. If other
// writes are pending, the move joins the queue behind them and true is returned before anything
// has moved. Lines the regular tables already have are kept, not overwritten.
bool TDmHistory::SaveInDialogFromTempAndDeleteTemp(const QString &SessionCode)
{
    // 3 is the value under which KeepDialogLine accepts staged lines by the setting; under another
    // value nothing is moved or deleted.
    if (DialogAutoSave() != 3)
        return false;
    // Staged lines that wait are moved once they are stored.
    if (!FRetrying && !FPending.empty())
        return Keep(KeptWrites::Kind::StagedChat, QStringLiteral("staged chat ") + SessionCode, QByteArray(),
                    KeptWrites::Pack(SessionCode)) != Kept::Failed;
    // Without both groups nothing moves and the staged copy stays (the next logon empties it).
    if (!CreateDBandTableInDialog() || !CreateDBandTableInDialogTemp())
        return false;
    try {
        auto &db = Database();
        const HistoryQuery::Params session{Local(SessionCode)};
        // Tries the plain copy and, when a line is stored already, copies the missing ones only.
        auto copy = [&](const QByteArray &all, const QByteArray &missing) {
            // The inner savepoint limits a failed attempt to this one copy, so the work done
            // earlier under the outer savepoint survives and the second statement can run.
            try {
                HistoryQuery::Savepoint attempt(db);
                ExecSQL(all, session);
                attempt.Release();
            } catch (const platform::SqliteError &error) {
                // SQLite's extended result codes carry the basic code in the low byte. A unique
                // violation is 2067, and 2067 & 0xff is 19, SQLITE_CONSTRAINT. Other errors are
                // passed on and end the whole move.
                if ((error.code & 0xff) != SQLITE_CONSTRAINT)
                    throw;
                ExecSQL(missing, session);
            }
        };
        HistoryQuery::Savepoint change(db);
        // The staged summary and start time are copied only when the dialog has no regular row.
        // Rows left in the other tables without a dialog row are cleared first, as SaveDialogLine
        // does, so they cannot mix with the moved lines.
        if (GetTable("select distinct(FSessionCode) from DIALOG7 where FSessionCode=:SessionCode ", session)
                .RowCount() == 0) {
            ExecSQL("insert into DIALOG7 (FSessionCode, FContents, FStartDate)  select FSessionCode, FContents, "
                    "FStartDate from DIALOG7TEMP where FSessionCode=:SessionCode ",
                    session);
            for (const char *part : {"DIALOG7_CONTENTS", "DIALOG7_PACKET", "DIALOG7_MEMBERINFO"})
                ExecSQL("delete from " + QByteArray(part) + " where FSessionCode=:SessionCode ", session);
        }
        // The second form identifies a line by its three key parts joined, for example "S1_bob_7",
        // and skips those already present. :SessionCode occurs twice there but is one parameter to
        // SQLite, so the single session value is enough.
        copy("insert into DIALOG7_CONTENTS (FSessionCode, FSenderID, FUniqueCode, FSenderInfo, FRecvDate)  select "
             "FSessionCode, FSenderID, FUniqueCode, FSenderInfo, FRecvDate from DIALOG7TEMP_CONTENTS  where "
             "FSessionCode=:SessionCode",
             "insert into DIALOG7_CONTENTS (FSessionCode, FSenderID, FUniqueCode, FSenderInfo, FRecvDate)  select "
             "FSessionCode, FSenderID, FUniqueCode, FSenderInfo, FRecvDate from DIALOG7TEMP_CONTENTS  where "
             "FSessionCode=:SessionCode and FSessionCode||'_'||FSenderID||'_'||FUniqueCode not in  (select "
             "FSessionCode||'_'||FSenderID||'_'||FUniqueCode from DIALOG7_CONTENTS where FSessionCode=:SessionCode) ");
        copy("insert into DIALOG7_PACKET (FSessionCode, FSenderID, FUniqueCode, FPacket, FContents)  select "
             "FSessionCode, FSenderID, FUniqueCode, FPacket, FContents from DIALOG7TEMP_PACKET  where "
             "FSessionCode=:SessionCode",
             "insert into DIALOG7_PACKET (FSessionCode, FSenderID, FUniqueCode, FPacket, FContents)  select "
             "FSessionCode, FSenderID, FUniqueCode, FPacket, FContents from DIALOG7TEMP_PACKET  where "
             "FSessionCode=:SessionCode and FSessionCode||'_'||FSenderID||'_'||FUniqueCode not in  (select "
             "FSessionCode||'_'||FSenderID||'_'||FUniqueCode from DIALOG7_PACKET where FSessionCode=:SessionCode) ");
        // Members skip the plain attempt and go straight to the form that adds missing ones. A
        // name already recorded in the regular table stays.
        ExecSQL("insert into DIALOG7_MEMBERINFO (FSessionCode, FSenderID, FSenderName)  select FSessionCode, "
                "FSenderID, FSenderName from DIALOG7TEMP_MEMBERINFO  where FSessionCode=:SessionCode and "
                "FSessionCode||'_'||FSenderID not in  (select FSessionCode||'_'||FSenderID from DIALOG7_MEMBERINFO "
                "where FSessionCode=:SessionCode) ",
                session);
        // The staged rows are deleted under the same savepoint as the copying, so they disappear
        // only if the copy is kept too.
        for (const char *table :
             {"DIALOG7TEMP", "DIALOG7TEMP_CONTENTS", "DIALOG7TEMP_PACKET", "DIALOG7TEMP_MEMBERINFO"})
            ExecSQL("delete from " + QByteArray(table) + " where FSessionCode=:SessionCode ", session);
        change.Release();
        return true;
    } catch (const std::exception &error) {
        Failed(QStringLiteral(".SaveInDialogFromTempAndDeleteTemp >  "), error);
        return false;
    }
}

// Returns 1 when the deletes ran, even if the session had no rows, -1 when the dialog is protected
// and AllowProtected is false, and 0 on a database failure.
int TDmHistory::DeleteInDialog(const QString &SessionCode, bool AllowProtected)
{
    if (!CreateDBandTableInDialog())
        return 0;
    try {
        const HistoryQuery::Params session{Local(SessionCode)};
        // Any non-empty FProtect counts as protected. For NULL, length() gives NULL and the
        // condition is not met, so such a dialog can be deleted.
        if (!AllowProtected &&
            GetTable("select FProtect from DIALOG7 where FSessionCode=:SessionCode and length(FProtect)<>0 ", session)
                    .RowCount() > 0)
            return -1;
        HistoryQuery::Savepoint change(Database());
        for (const char *table : {"DIALOG7", "DIALOG7_CONTENTS", "DIALOG7_PACKET", "DIALOG7_MEMBERINFO"})
            ExecSQL("delete from " + QByteArray(table) + " where FSessionCode=:SessionCode ", session);
        change.Release();
        return 1;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".DeleteInDialog >  "), ErrorText(error));
        return 0;
    }
}

// Switches protection over and returns the new state: 1 for protected, 0 for unprotected. An
// unknown session also gives 0, and a failure gives -1.
int TDmHistory::ProtectInDialog(const QString &SessionCode)
{
    if (!CreateDBandTableInDialog())
        return -1;
    try {
        const HistoryQuery::Params session{Local(SessionCode)};
        const auto rows = GetTable("select FProtect from DIALOG7 where FSessionCode=:SessionCode ", session);
        if (rows.RowCount() == 0)
            return 0;
        // An empty value becomes "1", and any other value becomes empty. DeleteInDialog and
        // QueryDialogs test only for emptiness, so the text itself carries no further meaning.
        const QByteArray value = rows.Value(0, "FProtect").isEmpty() ? QByteArray("1") : QByteArray();
        // :Protect comes first in the statement, so its value must come before the session in the
        // list.
        ExecSQL("update DIALOG7 set FProtect=:Protect where FSessionCode=:SessionCode ",
                HistoryQuery::Params{value} + session);
        return value.isEmpty() ? 0 : 1;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".ProtectInDialog >  "), ErrorText(error));
        return -1;
    }
}

// Appends one page of lines to the caller's lists and returns how many were read. The caller holds
// the position in Skip and passes it back for the next page. A return of 0 means the end was
// passed or the read failed; on failure Skip is unchanged.
int TDmHistory::ViewInDialog(const QString &SessionCode, int &Skip, QStringList &SenderInfos,
                             QList<THistoryPacketData> &Lines)
{
    if (!CreateDBandTableInDialog())
        return 0;
    try {
        const QByteArray session = Local(SessionCode);
        // In stored order: a line stored again moves to the end; pages never repeat or skip.
        HistoryQuery::Rows rows = GetTable("select * from DIALOG7_CONTENTS where FSessionCode=:SessionCode order by "
                                           "rowid LIMIT :FIRST OFFSET :SKIP ",
                                           {session, LinesPerPage, Skip});
        int count = 0;
        for (; !rows.Eof(); rows.Next(), ++count) {
            SenderInfos.append(Cp949::toUnicode(rows.FieldAsString("FSenderInfo")));
            // Packets are looked up by the raw key bytes of the line just read, with no conversion
            // in between.
            HistoryQuery::Rows packets =
                GetTable("select * from DIALOG7_PACKET where FSessionCode=:SessionCode and "
                         "FSenderID=:SenderID and FUniqueCode=:UniqueCode ",
                         {session, rows.FieldAsString("FSenderID"), rows.FieldAsString("FUniqueCode")});
            THistoryPacketData line;
            line.SenderID = rows.FieldAsString("FSenderID");
            for (; !packets.Eof(); packets.Next()) {
                // Several packet rows for one line are joined in the order read, and the type of
                // the last one stays. A line without packets is still appended with an empty
                // packet, which keeps SenderInfos and Lines matched by index.
                line.Packet += packets.FieldAsString("FPacket");
                line.ContentsType = packets.FieldAsString("FContentsType");
            }
            Lines.append(line);
        }
        // The step is the full page size even after a short page. With 23 lines, Skip goes 0, 10,
        // 20, 30 with counts 10, 10, 3, and the next call returns 0.
        Skip += LinesPerPage;
        return count;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".ViewInDialog >  "), ErrorText(error));
        return 0;
    }
}

// Opens the tables and turns exceptions from QueryDialogs into a logged false. True with an empty
// list is a valid answer, also for a SearchKind that QueryDialogs does not handle.
bool TDmHistory::ListInDialog(const TNoteFilter &filter, bool RecentOnly, QList<TDialogHistory> &items)
{
    items.clear();
    if (!CreateDBandTableInDialog())
        return false;
    try {
        QueryDialogs(Database(), filter, RecentOnly, items);
        return true;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".ListInDialog >  "), ErrorText(error));
        return false;
    }
}

// Chooses one of five queries, then folds the joined rows, one for each dialog and member, into
// one item per dialog. It takes the connection as an argument and catches nothing, so the caller
// has to handle exceptions.
void TDmHistory::QueryDialogs(platform::SqliteDb &db, const TNoteFilter &filter, bool RecentOnly,
                              QList<TDialogHistory> &items)
{
    items.clear();
    {
        // This is an inner join, so a dialog with no recorded member does not appear in the list.
        const QByteArray head = "select A.*, B.FSenderID, B.FSenderName  from DIALOG7 A, DIALOG7_MEMBERINFO B  where "
                                "A.FSessionCode=B.FSessionCode ";
        // This piece ends in the ORDER BY, so extra conditions must go before it and a LIMIT after
        // it. Sorting by session code as well keeps the rows of one dialog together when two
        // dialogs have the same start time; the grouping below depends on that. Both ends of the
        // date range are included.
        const QByteArray range = " and A.FStartDate between :StartDate and :EndDate  order by A.FStartDate desc, "
                                 "A.FSessionCode desc ";
        const QByteArray start = Local(filter.StartDate), end = Local(filter.EndDate);
        const QVariant word = HistoryQuery::AsBlob(HistoryText::SearchWordBytes(filter.SearchWord));
        QByteArray sql;
        HistoryQuery::Params params;
        // This case is tested first, so the search kind, word and buddy are ignored here while the
        // dates still apply. The limit counts joined rows: a dialog with four members takes four
        // of the 200.
        if (RecentOnly) {
            sql = head + range + "LIMIT 200 OFFSET 0 ";
            params = {start, end};
        } else if (filter.SearchKind == -1 && !filter.BuddyID.isEmpty()) {
            // The buddy is matched in a subquery instead of on B, so every member of a matching
            // dialog is still returned, not just the buddy. :BID precedes the dates in the text
            // and therefore in the parameters.
            sql = head +
                  " and A.FSessionCode in (select distinct(FSessionCode) from DIALOG7_MEMBERINFO where "
                  "FSenderID=:BID) " +
                  range;
            params = {Local(filter.BuddyID), start, end};
        } else if (filter.SearchKind == -1) {
            sql = head + range;
            params = {start, end};
        } else if (filter.SearchKind == 0) {
            // Here the condition is on the joined member row itself, so only members whose names
            // match come back with the dialog.
            sql = head + " and " + HistoryText::SearchCondition("B.FSenderName", ":SenderName") + ' ' + range;
            params = {word, start, end};
        } else if (filter.SearchKind == 1) {
            // Searches the text stored beside each packet. Matching in a subquery lists a dialog
            // once per member however many of its lines contain the word.
            sql = head + " and A.FSessionCode in (select distinct(FSessionCode) from DIALOG7_PACKET where " +
                  HistoryText::SearchCondition("FContents", ":Contents") + ")" + range;
            params = {word, start, end};
        } else {
            // Any other kind runs no query and leaves the list empty.
            return;
        }
        HistoryQuery::Cursor rows(db, sql, params);
        const int session = rows.Column("FSessionCode"), contents = rows.Column("FContents"),
                  startDate = rows.Column("FStartDate"), protect = rows.Column("FProtect");
        // A.* and B both have FSenderID; the member columns are the last two.
        const int memberId = rows.Column("FSenderName") - 1, memberName = rows.Column("FSenderName");
        while (rows.Next()) {
            const QByteArray code = rows.Text(session);
            // Only the last item is compared, which is enough because the rows arrive grouped.
            // Rows S2/a, S2/b, S1/a give two items, S2 with two members and S1 with one.
            if (items.isEmpty() || items.last().SessionCode != code) {
                TDialogHistory dialog;
                dialog.SessionCode = code;
                // The summary is passed on as read, still in the form EncipherColumn gave it when
                // the line was saved.
                dialog.StoredContents = rows.Text(contents);
                dialog.StartDate = rows.Text(startDate);
                dialog.Protect = !rows.Text(protect).isEmpty();
                items.append(dialog);
            }
            items.last().AddMember(rows.Text(memberId), rows.Text(memberName));
        }
    }
}
