#include "history/NoteLists.h"

#include "core/Cp949.h"
#include "core/TextPool.h"
#include "history/HistoryText.h"
#include "history/RowChunks.h"

#include <vector>

namespace NoteLists {

namespace {

const QByteArray SentColumns =
    "select 'S' as FTYPE, A.FSendDate as FDATE, A.FSenderID, A.FSenderName, A.FSessionCode,  A.FUniqueCode, "
    "A.FReserved, A.FFuncOption, '' as FUnRead, A.FProtect, A.FImportant, A.FTitle, B.FRecvID, B.FRecvName, "
    "B.FRecvType, A.FRegDate";
const QByteArray SentListColumns =
    "select 'S' as FTYPE, A.FSendDate as FDATE, A.FSenderID, A.FSenderName, A.FSessionCode, A.REV_CANCEL, "
    "A.FUniqueCode, A.FReserved, A.FFuncOption, '' as FUnRead, A.FProtect, A.FImportant, A.FTitle, B.FRecvID, "
    "B.FRecvName, B.FRecvType, A.FRegDate ";
const QByteArray RecvColumns =
    "select 'R' as FTYPE, A.FRecvDate as FDATE, A.FSenderID, A.FSenderName, A.FSessionCode,  A.FUniqueCode, "
    "A.FReserved, A.FFuncOption, A.FUnRead, A.FProtect, A.FImportant, A.FTitle, B.FRecvID, B.FRecvName, "
    "B.FRecvType, A.FRegDate";

const QByteArray KeyJoin(const char *other)
{
    const QByteArray o(other);
    return "A.FSenderID=" + o + ".FSenderID and A.FSessionCode=" + o + ".FSessionCode  and A.FUniqueCode=" + o +
           ".FUniqueCode";
}

// One half of a box's statement: the sent or the received notes.
QByteArray Half(Box box, bool sent, const TNoteFilter &filter)
{
    const QByteArray table = sent ? "SENDMSG7" : "RECVMSG7";
    QByteArray sql;
    if (box == Box::Send)
        sql = SentListColumns;
    else if (box == Box::All)
        sql = (sent ? SentColumns + ", A.REV_CANCEL" : RecvColumns + ", '' as REV_CANCEL");
    else
        sql = sent ? SentColumns : RecvColumns;

    // A note stored without recipient rows is listed all the same. A body search reads the
    // packet table first: one pass over it instead of a look-up per note.
    const bool bodySearch = filter.SearchKind == 3;
    QByteArrayList conditions;
    sql += " from ";
    if (bodySearch) {
        sql += table + "_PACKET C cross join ";
        conditions << KeyJoin("C");
    }
    sql += table + " A left join " + table + "_RECVINFO B on " + KeyJoin("B");
    if (box == Box::Instruction) {
        const char *alias = bodySearch ? "D" : "C";
        sql += ",  (select distinct FSenderID, FSessionCode, FUniqueCode from INSTRUCTION7) as " + QByteArray(alias);
        conditions.prepend(KeyJoin(alias));
    }

    const bool searching = !filter.SearchWord.isEmpty(); // an empty word matches every row
    switch (filter.SearchKind) {
    case -1:
        if (!filter.BuddyID.isEmpty())
            conditions << (sent ? "B.FRecvID=:BID" : "A.FSenderID=:BID");
        break;
    case 0:
        if (searching)
            conditions << HistoryText::SearchCondition("A.FSenderName", ":SenderName");
        break;
    case 1:
        if (searching)
            conditions << HistoryText::SearchCondition("B.FRecvName", ":RecvName");
        else
            conditions << "B.FRecvID is not null"; // a recipient search needs a recipient row
        break;
    case 2:
        if (searching)
            conditions << HistoryText::SearchCondition("A.FTitle", ":Title");
        break;
    case 3:
        if (searching)
            conditions << HistoryText::SearchCondition("C.FContents", ":Contents");
        break;
    }

    const QByteArray dates =
        sent ? "A.FSendDate between :StartDate and :EndDate" : "A.FRecvDate between :StartDate and :EndDate";
    switch (box) {
    case Box::All:
    case Box::Instruction:
        conditions << dates;
        if (!sent)
            conditions << "A.FRegDate <> 0";
        break;
    case Box::Recv:
    case Box::Send:
        conditions << dates << "A.FRegDate <> 0";
        break;
    case Box::Unread:
        conditions << "length(A.FUnRead)=0"
                   << "A.FRegDate <> 0";
        break;
    case Box::Protect:
        conditions << "length(A.FProtect)<>0";
        break;
    case Box::Important:
        conditions << "length(A.FImportant)<>0";
        break;
    }
    return sql + "  where " + conditions.join(" and ") + ' ';
}

bool IsUnion(Box box)
{
    return box != Box::Recv && box != Box::Send && box != Box::Unread;
}

QVariant ParamValue(const QByteArray &name, const TNoteFilter &filter)
{
    if (name == "StartDate")
        return Cp949::fromUnicode(filter.StartDate);
    if (name == "EndDate")
        return Cp949::fromUnicode(filter.EndDate);
    if (name == "BID")
        return Cp949::fromUnicode(filter.BuddyID);
    return HistoryQuery::AsBlob(HistoryText::SearchWordBytes(filter.SearchWord));
}

// A pool that first compares a value with the one it gave last, then with the one it gave last
// for a cheap hash of the bytes: a column that repeats from row to row (the reader among the
// recipients, the options of most notes) or cycles through a few hundred values (the senders of a
// long box) then costs neither an allocation nor the pool's own hashing.
class RepeatPool
{
public:
    QByteArray Intern(QByteArrayView value)
    {
        if (value.isEmpty())
            return FPool.Intern(value);
        if (FLast != value) {
            // The pool and its table pay only for a list long enough to repeat itself: the first
            // page's values are plain copies.
            if (FRecent.empty() && ++FMisses > Slots / 4)
                FRecent.resize(Slots);
            if (FRecent.empty()) {
                FLast = value.toByteArray();
            } else {
                QByteArray &recent = FRecent[Slot(value)];
                if (recent != value)
                    recent = FPool.Intern(value);
                FLast = recent;
            }
        }
        return FLast;
    }

private:
    static constexpr size_t Slots = 1024;
    static size_t Slot(QByteArrayView value)
    {
        quint32 hash = 2166136261u; // FNV-1a
        for (const char c : value)
            hash = (hash ^ quint8(c)) * 16777619u;
        return (hash ^ (hash >> 16)) & (Slots - 1);
    }

    TextPool FPool;
    QByteArray FLast;
    size_t FMisses = 0;
    std::vector<QByteArray> FRecent;
};

// Every ":name" of sql in order (a name is a run of ASCII letters), repeats included. A plain
// scan: the box's statement is built on the way to its first rows.
QByteArrayList ParameterNames(const QByteArray &sql)
{
    const auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    QByteArrayList names;
    for (qsizetype at = sql.indexOf(':'); at >= 0; at = sql.indexOf(':', at + 1)) {
        qsizetype end = at + 1;
        while (end < sql.size() && letter(sql[end]))
            ++end;
        if (end > at + 1)
            names << sql.mid(at + 1, end - at - 1);
    }
    return names;
}

} // namespace

Statement Build(Box box, const TNoteFilter &filter)
{
    Statement statement;
    if (filter.SearchKind < -1 || filter.SearchKind > 3)
        return statement;
    if (IsUnion(box))
        statement.Sql = "select * from  (  " + Half(box, true, filter) + " union all  " + Half(box, false, filter) +
                        " )  order by FDATE desc, FSessionCode desc, FUniqueCode desc, FSenderID asc ";
    else
        statement.Sql = Half(box, box == Box::Send, filter) +
                        "order by FDATE desc, A.FSessionCode desc, A.FUniqueCode desc, A.FSenderID asc ";
    for (const QByteArray &name : ParameterNames(statement.Sql)) {
        if (!statement.ParamNames.contains(name)) {
            statement.ParamNames << name;
            statement.Params << ParamValue(name, filter);
        }
    }
    return statement;
}

Statement BuildCompact(bool sent, const QString &buddyId)
{
    const QByteArray table = sent ? "SENDMSG7" : "RECVMSG7";
    Statement statement;
    statement.Sql = sent ? SentColumns
                         : "select 'R' as FTYPE, A.FRecvDate as FDATE, A.FSenderID, A.FSenderName, A.FSessionCode, "
                           "A.FSenderName,  A.FUniqueCode, A.FReserved, A.FFuncOption, A.FUnRead, A.FProtect, "
                           "A.FImportant, A.FTitle, B.FRecvID, B.FRecvName, B.FRecvType, A.FRegDate";
    statement.Sql += " from " + table + " A left join " + table + "_RECVINFO B on " + KeyJoin("B") + "  where 1 ";
    if (!buddyId.isEmpty()) {
        statement.Sql += sent ? "and B.FRecvID=:BID " : "and A.FSenderID=:BID ";
        statement.ParamNames << "BID";
        statement.Params << Cp949::fromUnicode(buddyId);
    }
    // Sent notes never confirmed are listed too.
    if (!sent)
        statement.Sql += " and A.FRegDate <> 0";
    statement.Sql += " order by FDATE desc, A.FSessionCode desc, A.FUniqueCode desc, A.FSenderID asc ";
    return statement;
}

void Read(platform::SqliteDb &db, const Statement &statement, bool sentStatus, const QDateTime &now,
          QList<TMsgHistory> &items, int limit, qsizetype pageSize, const PageTaker &takePage,
          HistoryQuery::PreparedAhead *ahead)
{
    if (statement.Sql.isEmpty())
        return;
    HistoryQuery::Cursor rows(db, statement.Sql, statement.Params, ahead);
    enum Field { Type, Date, Sender, SenderName, Session, Unique, Reserved, Options, Unread, Protect, Important,
                 Title, RecvId, RecvName, RecvType, RegDate, RevCancel };
    QList<int> columns;
    for (const char *name : {"FTYPE", "FDATE", "FSenderID", "FSenderName", "FSessionCode", "FUniqueCode", "FReserved",
                             "FFuncOption", "FUnRead", "FProtect", "FImportant", "FTitle", "FRecvID", "FRecvName",
                             "FRecvType", "FRegDate", "REV_CANCEL"})
        columns << rows.Column(name);
    // The last record made of each kind: rows of one note are adjacent, one per recipient, and
    // in the union boxes a note to oneself has a sent and a received row with the same key.
    qsizetype last[2] = {-1, -1};
    // The record the row before went to. Rows of one note share their sort key, so a row with
    // another key begins a note and every record made before it is complete.
    qsizetype lastRow = -1;
    qsizetype taken = 0; // records handed over as pages
    static const QByteArray SentKind("1"), ReceivedKind("2");
    // People, options and marks repeat from note to note: their records share one copy each.
    RepeatPool senders, senderNames, people, names, kinds, values;
    if (takePage)
        items.reserve(items.size() + pageSize);
    // A long list's records are made on a thread of their own while the statement steps on.
    // Fields are read in place; only what a record keeps is copied.
    RowChunks::Stream(rows, columns, bool(takePage), [&](const RowChunks::Chunk &chunk) {
        for (qsizetype row = 0; row < chunk.Rows(); ++row) {
            const auto field = [&](Field f) { return chunk.View(row, f); };
            const bool sent = field(Type) == "S";
            const QByteArrayView senderId = field(Sender), sessionCode = field(Session),
                                 uniqueCode = field(Unique), noteDate = field(Date);
            const auto sameKey = [&](const TMsgHistory &note) {
                return note.SenderID == senderId && note.SessionCode == sessionCode && note.UniqueCode == uniqueCode;
            };
            if (takePage && items.size() >= pageSize &&
                !(lastRow >= 0 && sameKey(items[lastRow]) && items[lastRow].Date == noteDate)) {
                taken += items.size();
                pageSize = takePage(items);
                items.clear();
                items.reserve(pageSize); // growing a list of records moves every one
                last[0] = last[1] = lastRow = -1;
            }
            const qsizetype previous = last[sent];
            if (previous >= 0 && sameKey(items[previous])) {
                items[previous].AddSharedRecipient(people.Intern(field(RecvId)), names.Intern(field(RecvName)),
                                                   field(RecvType));
                lastRow = previous;
                continue;
            }
            if (limit >= 0 && taken + items.size() >= limit)
                return false;
            TMsgHistory &note = items.emplace_back();
            note.Kind = sent ? SentKind : ReceivedKind;
            note.SenderID = senders.Intern(senderId);
            note.SenderName = senderNames.Intern(field(SenderName));
            note.SessionCode = sessionCode.toByteArray();
            note.UniqueCode = uniqueCode.toByteArray();
            note.Date = noteDate.toByteArray();
            note.Reserved = kinds.Intern(field(Reserved));
            note.FuncOption = values.Intern(field(Options));
            note.UnRead = !sent && field(Unread).isEmpty();
            note.Protect = !field(Protect).isEmpty();
            note.Important = !field(Important).isEmpty();
            note.TitleBytes = field(Title).toByteArray();
            note.RegDate = kinds.Intern(field(RegDate));
            note.AddSharedRecipient(people.Intern(field(RecvId)), names.Intern(field(RecvName)), field(RecvType));
            if (sent && sentStatus)
                MsgHistoryText::SetSendStatus(note, field(RevCancel).toByteArray(), now);
            last[sent] = lastRow = items.size() - 1;
        }
        return true;
    });
}

} // namespace NoteLists
