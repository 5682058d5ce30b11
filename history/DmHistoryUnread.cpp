// The unread received notes as the main window counts them for its tray and pop-up.
#include "core/Cp949.h"
#include "history/DmHistory.h"

#include <QSet>

// Notes that arrived while the file refused them are unread notes all the same, until read: the
// limit of open note windows counts them too.
int TDmHistory::WaitingUnreadNotes() const
{
    QSet<QByteArray> read, sessions;
    for (const PendingWrite &write : FPending) {
        QString sender, session, unique;
        if (write.Type == KeptWrites::Kind::ReadMark && KeptWrites::Unpack(write.Values, sender, session, unique))
            read.insert(NoteKey(Cp949::fromUnicode(sender), Cp949::fromUnicode(session), Cp949::fromUnicode(unique)));
    }
    for (const PendingWrite &write : FPending)
        if (write.Type == KeptWrites::Kind::ReceivedNote && !read.contains(write.NoteKey))
            sessions.insert(write.NoteKey.split('\x1f').value(1));
    return int(sessions.size());
}

int TDmHistory::GetCountUnreadMSG()
{
    const int waiting = WaitingUnreadNotes();
    if (!CreateDBandTableInRecvMSG())
        return waiting;
    try {
        // A note not kept (FRegDate 0) is counted, and so is one without recipient rows, as the
        // unread list and the unread box show it.
        const HistoryQuery::Rows rows =
            GetTable("select count(distinct(A.FSessionCode)) as CNT  from RECVMSG7 A left join RECVMSG7_RECVINFO B on "
                     "A.FSenderID=B.FSenderID and A.FSessionCode=B.FSessionCode  and A.FUniqueCode=B.FUniqueCode "
                     "where length(A.FUnRead)=0 ");
        return rows.Value(0, "CNT").toInt() + waiting;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".GetCountUnreadMSG >  "), QString::fromUtf8(error.what()));
        return waiting;
    }
}

void TDmHistory::GetSenderNameTopUnreadMSG(QString &name)
{
    name.clear();
    if (!CreateDBandTableInRecvMSG())
        return;
    try {
        const HistoryQuery::Rows rows =
            GetTable("select A.FSenderName from RECVMSG7 A left join RECVMSG7_RECVINFO B on A.FSenderID=B.FSenderID "
                     "and A.FSessionCode=B.FSessionCode  and A.FUniqueCode=B.FUniqueCode where length(A.FUnRead)=0 "
                     "LIMIT 1 OFFSET 0");
        if (rows.RowCount() > 0)
            name = Cp949::toUnicode(rows.Value(0, "FSenderName"));
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".GetSenderNameTopUnreadMSG >  "), QString::fromUtf8(error.what()));
    }
}

bool TDmHistory::HoldsRecvMSG(const QByteArray &SenderID, const QByteArray &SessionCode, const QByteArray &UniqueCode)
{
    const QByteArray key = NoteKey(SenderID, SessionCode, UniqueCode);
    for (const PendingWrite &write : FPending)
        if (write.FromFile && write.NoteKey == key)
            return true;
    if (!FDatabase.isOpen() || !ExistTable(QStringLiteral("RECVMSG7")))
        return false;
    try {
        return GetTable("select 1 from RECVMSG7 where FSenderID=:SenderID and FSessionCode=:SessionCode  and "
                        "FUniqueCode=:UniqueCode ",
                        {SenderID, SessionCode, UniqueCode})
                   .RowCount() > 0;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".HoldsRecvMSG >  "), QString::fromUtf8(error.what()));
        return false;
    }
}
