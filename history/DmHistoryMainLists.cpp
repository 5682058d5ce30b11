// The main window's compact lists (the newest 200 entries, no date range, no search) and the
// list of unread received notes.
#include "core/Cp949.h"
#include "history/DmHistory.h"
#include "history/NoteLists.h"

namespace {

// Counts list entries, not table rows. The distinction matters for dialogs, where one entry is
// built from several joined rows.
constexpr int MainListLimit = 200;

QString ErrorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

// The list is emptied first, so a false result never leaves the previous call's notes on show.
// False covers both tables that could not be prepared and a read that threw; the second case is
// also logged here. Of the filter, just BuddyID has an effect.
bool TDmHistory::ListInRecvMSG_Main(const TNoteFilter &filter, QList<TMsgHistory> &items)
{
    items.clear();
    if (!CreateDBandTableInRecvMSG())
        return false;
    try {
        // The first argument of BuildCompact picks the side: false here for received notes, true
        // in the sent list below. No clock is needed for a compact list, so an invalid QDateTime
        // is passed where ListNotes passes the current time.
        NoteLists::Read(Database(), NoteLists::BuildCompact(false, filter.BuddyID), false, QDateTime(), items,
                        MainListLimit);
        return true;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".ListInRecvMSG_Main >  "), ErrorText(error));
        return false;
    }
}

bool TDmHistory::ListInSendMSG_Main(const TNoteFilter &filter, QList<TMsgHistory> &items)
{
    items.clear();
    if (!CreateDBandTableInSendMSG())
        return false;
    try {
        NoteLists::Read(Database(), NoteLists::BuildCompact(true, filter.BuddyID), false, QDateTime(), items,
                        MainListLimit);
        return true;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".ListInSendMSG_Main >  "), ErrorText(error));
        return false;
    }
}

// The query returns one row per dialog member. The loop folds neighbouring rows with the same
// session code into one TDialogHistory, so the result depends on the sort order of the query.
bool TDmHistory::ListInDialog_Main(const TNoteFilter &filter, QList<TDialogHistory> &items)
{
    items.clear();
    if (!CreateDBandTableInDialog())
        return false;
    try {
        // This is an inner join, so a dialog without a row in DIALOG7_MEMBERINFO does not appear
        // in the list.
        QByteArray sql = "select A.*, B.FSenderID, B.FSenderName  from DIALOG7 A, DIALOG7_MEMBERINFO B  where "
                         "A.FSessionCode=B.FSessionCode ";
        HistoryQuery::Params params;
        // Dialogs whose FRegDate is 0 are left out of the general list. The condition is not
        // applied when a buddy is given, so such dialogs do show up there.
        if (filter.BuddyID.isEmpty()) {
            sql += " and A.FRegDate <> 0";
        } else {
            // The buddy is matched in a subselect so that the outer join still returns the other
            // members of the dialog. Testing B.FSenderID directly would leave each dialog with
            // that one member.
            sql += " and A.FSessionCode in (select distinct(FSessionCode) from DIALOG7_MEMBERINFO where "
                   "FSenderID=:BID) ";
            params << Cp949::fromUnicode(filter.BuddyID);
        }
        // The session code as second sort key keeps the rows of one dialog together when two
        // dialogs have the same start date. Interleaved rows would be split into repeated entries,
        // because the loop compares with the last entry alone.
        sql += " order by A.FStartDate desc, A.FSessionCode desc ";
        HistoryQuery::Cursor rows(Database(), sql, params);
        const int session = rows.Column("FSessionCode"), contents = rows.Column("FContents"),
                  startDate = rows.Column("FStartDate"), protect = rows.Column("FProtect");
        // The member id is found by position: the select list ends with B.FSenderID,
        // B.FSenderName, so the id sits one column before the name. With the name in column 9, the
        // id is read from column 8. Reordering the select list breaks this.
        const int memberId = rows.Column("FSenderName") - 1, memberName = rows.Column("FSenderName");
        while (rows.Next()) {
            const QByteArray code = rows.Text(session);
            if (items.isEmpty() || items.last().SessionCode != code) {
                // The limit is tested when a new session begins, so the 200th dialog still
                // receives its remaining members. A limit in the SQL would count member rows: with
                // four members per dialog, 200 rows would give just 50 dialogs.
                if (items.size() >= MainListLimit)
                    break;
                TDialogHistory dialog;
                dialog.SessionCode = code;
                dialog.StoredContents = rows.Text(contents);
                dialog.StartDate = rows.Text(startDate);
                dialog.Protect = !rows.Text(protect).isEmpty();
                items.append(dialog);
            }
            items.last().AddMember(rows.Text(memberId), rows.Text(memberName));
        }
        return true;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".ListInDialog_Main >  "), ErrorText(error));
        return false;
    }
}

bool TDmHistory::ListInNotify_Main(QList<TNotifyHistory> &items)
{
    items.clear();
    if (!CreateDBandTableInNotify())
        return false;
    try {
        // The descending order matters because of the limit: the newest notifications have to come
        // first to be among the 200.
        ReadNotifications(Database(), "select * from NOTIFY7  order by FRecvDate desc ", {}, MainListLimit, items);
        return true;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".ListInNotify_Main >  "), ErrorText(error));
        return false;
    }
}

// Fills five parallel lists: the same index in each describes the same note. An empty FUnRead
// means unread, and WriteReadMark sets it to '1'. The join yields one row per recipient, so a note
// with three recipients gives three rows, which the group by folds back into one. Failures are
// just logged, so the caller cannot tell them from having no unread notes.
void TDmHistory::GetListUnreadMSG(QStringList &SenderIDs, QStringList &SessionCodes, QStringList &UniqueCodes,
                                  QStringList &RecvDates, QStringList &Protects)
{
    SenderIDs.clear();
    SessionCodes.clear();
    UniqueCodes.clear();
    RecvDates.clear();
    Protects.clear();
    if (!CreateDBandTableInRecvMSG())
        return;
    try {
        // A note without recipient rows is unread all the same, as the count and the unread box say.
        HistoryQuery::Rows rows = GetTable(
            "select A.FSenderID, A.FSessionCode, A.FUniqueCode, A.FRecvDate, A.FProtect  from RECVMSG7 A left join "
            "RECVMSG7_RECVINFO B on A.FSenderID=B.FSenderID and A.FSessionCode=B.FSessionCode  and "
            "A.FUniqueCode=B.FUniqueCode where length(A.FUnRead)=0 group by A.FSenderID, A.FSessionCode, "
            "A.FUniqueCode, A.FRecvDate, A.FProtect");
        for (; !rows.Eof(); rows.Next()) {
            SenderIDs.append(Cp949::toUnicode(rows.FieldAsString("FSenderID")));
            SessionCodes.append(Cp949::toUnicode(rows.FieldAsString("FSessionCode")));
            UniqueCodes.append(Cp949::toUnicode(rows.FieldAsString("FUniqueCode")));
            RecvDates.append(Cp949::toUnicode(rows.FieldAsString("FRecvDate")));
            Protects.append(Cp949::toUnicode(rows.FieldAsString("FProtect")));
        }
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".GetListUnreadMSG >  "), ErrorText(error));
    }
}
