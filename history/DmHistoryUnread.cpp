// The unread received notes as the main window counts them for its tray and pop-up.
#include "core/Cp949.h"
#include "history/DmHistory.h"

int TDmHistory::GetCountUnreadMSG()
{
    if (!CreateDBandTableInRecvMSG())
        return 0;
    try {
        // A note not kept (FRegDate 0) is counted, and so is one without recipient rows, as the
        // unread list and the unread box show it.
        const HistoryQuery::Rows rows =
            GetTable("select count(distinct(A.FSessionCode)) as CNT  from RECVMSG7 A left join RECVMSG7_RECVINFO B on "
                     "A.FSenderID=B.FSenderID and A.FSessionCode=B.FSessionCode  and A.FUniqueCode=B.FUniqueCode "
                     "where length(A.FUnRead)=0 ");
        return rows.Value(0, "CNT").toInt();
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".GetCountUnreadMSG >  "), QString::fromUtf8(error.what()));
        return 0;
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
