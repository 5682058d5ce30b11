#include "history/HistorySchema.h"

#include "platform/SqliteDb.h"

namespace HistorySchema {

namespace {

bool HasRow(platform::SqliteDb &db, const char *sql)
{
    auto query = db.prepare(sql);
    return query.step();
}

// Files of earlier releases lack these columns; a table created now already has them.
void Upgrade(platform::SqliteDb &db, Group group)
{
    if (group == Group::RecvMsg && ExistTable(db, "RECVMSG7") &&
        !HasRow(db, "SELECT sql FROM sqlite_master where tbl_name = 'RECVMSG7' AND sql LIKE '%FImportant%'"))
        db.exec("ALTER TABLE RECVMSG7 ADD COLUMN FImportant TEXT DEFAULT ''");
    if (group == Group::SendMsg && ExistTable(db, "SENDMSG7_PACKET")) {
        if (!HasRow(db, "SELECT sql FROM sqlite_master where tbl_name = 'SENDMSG7' AND sql LIKE '%REV_CANCEL%'"))
            db.exec("ALTER TABLE SENDMSG7 ADD COLUMN REV_CANCEL TEXT DEFAULT ''");
        if (!HasRow(db, "SELECT sql FROM sqlite_master where tbl_name = 'SENDMSG7' AND sql LIKE '%FImportant%'"))
            db.exec("ALTER TABLE SENDMSG7 ADD COLUMN FImportant TEXT DEFAULT ''");
    }
    // Date indexes of our own (outside the IDX_ names of the original layout): the newest-first
    // lists then stop after their first rows instead of sorting every stored note.
    const auto dateIndex = [&db](const char *table, const char *column, const char *statement) {
        auto query = db.prepare("select 1 from pragma_table_info(?1) where name = ?2");
        query.bindText(1, table);
        query.bindText(2, column);
        if (query.step())
            db.exec(statement);
    };
    if (group == Group::RecvMsg)
        dateIndex("RECVMSG7", "FRecvDate", "create index if not exists ORLIN_RECVMSG7_DATE on RECVMSG7(FRecvDate)");
    if (group == Group::SendMsg)
        dateIndex("SENDMSG7", "FSendDate", "create index if not exists ORLIN_SENDMSG7_DATE on SENDMSG7(FSendDate)");
    if (group == Group::Dialog)
        dateIndex("DIALOG7", "FStartDate", "create index if not exists ORLIN_DIALOG7_DATE on DIALOG7(FStartDate)");
}

} // namespace

bool ExistTable(platform::SqliteDb &db, const QByteArray &name)
{
    auto query = db.prepare("select 1 from sqlite_master where type = 'table' and upper(name) = upper(?1)");
    query.bindText(1, name);
    return query.step();
}

void EnsureGroup(platform::SqliteDb &db, Group group)
{
    for (const TableDef &table : Tables(group)) {
        if (ExistTable(db, table.name))
            continue;
        for (const char *statement : table.statements)
            db.exec(statement);
    }
    Upgrade(db, group);
}

} // namespace HistorySchema
