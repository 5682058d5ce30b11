// The notifications of the groupware, mail and administration systems in the history.
#include "history/DmHistory.h"

#include "core/Cp949.h"
#include "history/HistoryText.h"

namespace {

// Texts are kept in the Korean code page, as every history text is.
QByteArray Stored(const QString &text)
{
    // Keys and values go through the same conversion, so a code looked up later has the same bytes
    // as the one inserted.
    return Cp949::fromUnicode(text);
}

} // namespace

// Nothing is written here directly: Keep either runs WriteNotification at once or queues the
// packed values behind the writes already waiting.
void TDmHistory::SaveInNotify(const TNotifyHistory &notify)
{
    // The empty note key marks this as no received note. NoteKey puts two separators in its
    // result, so IsRecvMSGPending can't match this entry.
    Keep(KeptWrites::Kind::Notification,
         QStringLiteral("notification ") + notify.NotifyType + QLatin1Char('/') + notify.Code, QByteArray(),
         KeptWrites::Pack(notify));
}

// Reached through WriteKept, for a first try as well as a repeated one. When it returns false,
// FLastTrouble decides what follows: with a trouble set the write waits, with None it is given up.
bool TDmHistory::WriteNotification(const QByteArray &values)
{
    TNotifyHistory notify;
    if (!KeptWrites::Unpack(values, notify) || !CreateDBandTableInNotify())
        return false;
    try {
        const QByteArray code = Stored(notify.Code), type = Stored(notify.NotifyType);
        // Removing the row with the same code and type first makes the write repeatable: a
        // notification that arrives twice, or is written again after a rollback, leaves one row
        // with the newest values.
        ExecSQL("delete from NOTIFY7 where FCode=:Code and FNotifyType=:Type ", {code, type});
        // The values are listed in the order of the placeholders, so a new column must be added at
        // the same position in all three lists. FUnRead holds the reverse of its name: an unread
        // notification stores an empty text, a read one stores "1".
        ExecSQL("insert into NOTIFY7 (FCode, FNotifyType, FNotifyName, FSenderID, FSenderName, FTitle, "
                "FContents, FSendDate, FRecvDate, FProtect, FUnRead, FInfo1, FInfo2, FInfo3, FInfo4, FInfo5, "
                "FLinkURL) values  (:Code, :Type, :TypeName, :SenderID, :SenderName, :Title, :Contents, "
                ":SendDate, :RecvDate, :Protect, :UnRead, :Info1, :Info2, :Info3, :Info4, :Info5, :LinkURL) ",
                {code, type, Stored(notify.NotifyName), Stored(notify.SenderID), Stored(notify.SenderName),
                 Stored(notify.Title), Stored(notify.Contents), Stored(notify.SendDate), Stored(notify.RecvDate),
                 QByteArray(notify.Protect ? "1" : ""), QByteArray(notify.UnRead ? "" : "1"), Stored(notify.Info1),
                 Stored(notify.Info2), Stored(notify.Info3), Stored(notify.Info4), Stored(notify.Info5),
                 Stored(notify.LinkURL)});
        return true;
    } catch (const std::exception &error) {
        // Failed, not LogError, because it also sets FLastTrouble. A full disk gives Trouble::Full
        // and the write is kept; an SQL error outside its list leaves None and the write is not
        // repeated.
        Failed(QStringLiteral(".SaveInNotify >  "), error);
        return false;
    }
}

// Runs directly rather than through Keep, so a failure is logged and not tried again.
void TDmHistory::ReadInNotify(const QString &Code, const QString &NotifyType)
{
    if (!CreateDBandTableInNotify())
        return;
    try {
        ExecSQL("update NOTIFY7 set FUnRead='1' where FCode=:Code and FNotifyType=:Type ",
                {Stored(Code), Stored(NotifyType)});
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".ReadInNotify >  "), QString::fromUtf8(error.what()));
    }
}

// Returns 1 once the delete has run, even if no row matched, 0 if the table is unavailable or the
// statement failed, and -1 if the row is protected and AllowProtected is false.
int TDmHistory::DeleteInNotify(const QString &Code, const QString &NotifyType, bool AllowProtected)
{
    if (!CreateDBandTableInNotify())
        return 0;
    try {
        const HistoryQuery::Params key{Stored(Code), Stored(NotifyType)};
        // Protection is any non-empty FProtect. A NULL has no length to compare, so such a row
        // counts as unprotected.
        if (!AllowProtected && GetTable("select FProtect from NOTIFY7 where FCode=:Code and FNotifyType=:Type and "
                                        "length(FProtect)<>0 ",
                                        key)
                                       .RowCount() > 0)
            return -1;
        ExecSQL("delete from NOTIFY7 where FCode=:Code and FNotifyType=:Type ", key);
        return 1;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".DeleteInNotify >  "), QString::fromUtf8(error.what()));
        return 0;
    }
}

// Appends to items without clearing them and lets exceptions pass to the caller.
void TDmHistory::ReadNotifications(platform::SqliteDb &db, const QByteArray &sql, const HistoryQuery::Params &params,
                                   int limit, QList<TNotifyHistory> &items)
{
    HistoryQuery::Cursor rows(db, sql, params);
    const int code = rows.Column("FCode"), type = rows.Column("FNotifyType"), name = rows.Column("FNotifyName"),
              sender = rows.Column("FSenderID"), senderName = rows.Column("FSenderName"), title = rows.Column("FTitle"),
              contents = rows.Column("FContents"), sendDate = rows.Column("FSendDate"),
              recvDate = rows.Column("FRecvDate"), protect = rows.Column("FProtect"), unread = rows.Column("FUnRead"),
              info1 = rows.Column("FInfo1"), info2 = rows.Column("FInfo2"), info3 = rows.Column("FInfo3"),
              info4 = rows.Column("FInfo4"), info5 = rows.Column("FInfo5"), link = rows.Column("FLinkURL");
    auto text = [&](int column) {
        return Cp949::toUnicode(rows.Text(column));
    };
    // The limit counts entries already in items and is tested before Next, so no row is fetched
    // beyond it. A limit of 0 reads nothing, -1 reads every row.
    while ((limit < 0 || items.size() < limit) && rows.Next()) {
        TNotifyHistory notify;
        notify.Code = text(code);
        notify.NotifyType = text(type);
        notify.NotifyName = text(name);
        notify.SenderID = text(sender);
        notify.SenderName = text(senderName);
        notify.Title = text(title);
        notify.Contents = text(contents);
        notify.SendDate = text(sendDate);
        notify.RecvDate = text(recvDate);
        notify.Protect = !rows.Text(protect).isEmpty();
        // Mirrors the insert: an empty FUnRead means unread, and the "1" set by ReadInNotify means
        // read.
        notify.UnRead = rows.Text(unread).isEmpty();
        notify.Info1 = text(info1);
        notify.Info2 = text(info2);
        notify.Info3 = text(info3);
        notify.Info4 = text(info4);
        notify.Info5 = text(info5);
        notify.LinkURL = text(link);
        items.append(notify);
    }
}

bool TDmHistory::ListInNotify(const TNoteFilter &filter, QList<TNotifyHistory> &items)
{
    // Cleared before the table check, so a caller never sees an earlier result when the table is
    // unavailable.
    items.clear();
    if (!CreateDBandTableInNotify())
        return false;
    try {
        QueryNotifies(Database(), filter, items);
        return true;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".ListInNotify >  "), QString::fromUtf8(error.what()));
        return false;
    }
}

void TDmHistory::QueryNotifies(platform::SqliteDb &db, const TNoteFilter &filter, QList<TNotifyHistory> &items)
{
    items.clear();
    {
        const char *column = nullptr;
        const char *parameter = nullptr;
        // -1 filters by date alone. An unknown kind returns with an empty list, which ListInNotify
        // still reports as success. Only these fixed column names become part of the SQL; the
        // search word is bound.
        switch (filter.SearchKind) {
        case -1:
            break;
        case 0:
            column = "FNotifyName", parameter = ":NotifyName";
            break;
        case 1:
            column = "FSenderName", parameter = ":SenderName";
            break;
        case 2:
            column = "FTitle", parameter = ":Title";
            break;
        default:
            return;
        }
        QByteArray sql = "select * from NOTIFY7 where ";
        HistoryQuery::Params params;
        if (column) {
            sql += HistoryText::SearchCondition(column, parameter) + " and ";
            // The word is added before the dates because its condition comes first in the SQL. For
            // SearchKind 2 the order is :Title, :StartDate, :EndDate.
            params << HistoryQuery::AsBlob(HistoryText::SearchWordBytes(filter.SearchWord));
        }
        // Both bounds are included, and a start after the end finds nothing. The dates are
        // compared as stored, so the filter must use the same format as FRecvDate.
        sql += "FRecvDate between :StartDate and :EndDate order by FRecvDate desc ";
        params << Stored(filter.StartDate) << Stored(filter.EndDate);
        ReadNotifications(db, sql, params, -1, items);
    }
}
