#include "history/HistorySchema.h"

#include "platform/SqliteDb.h"

namespace HistorySchema {

namespace {

// Asks SQLite itself, never the stored statement's text: a comment may name a column the
// table lacks, and the table may be spelt in any letter case.
bool HasColumn(platform::SqliteDb &db, const char *table, const char *column)
{
    auto query = db.prepare("select 1 from pragma_table_info(?1) where upper(name) = upper(?2)");
    query.bindText(1, table);
    query.bindText(2, column);
    return query.step();
}

// The columns that files of earlier releases lack; a table created now already has them.
struct AddedColumn
{
    Group group;
    const char *table, *column;
};
constexpr AddedColumn AddedColumns[] = {
    {Group::RecvMsg, "RECVMSG7", "FImportant"},
    {Group::SendMsg, "SENDMSG7", "REV_CANCEL"},
    {Group::SendMsg, "SENDMSG7", "FImportant"},
};

void Upgrade(platform::SqliteDb &db, Group group)
{
    for (const AddedColumn &added : AddedColumns)
        if (added.group == group && !HasColumn(db, added.table, added.column))
            db.exec(QByteArray("ALTER TABLE ") + added.table + " ADD COLUMN " + added.column + " TEXT DEFAULT ''");
    // Date indexes of our own (outside the IDX_ names of the original layout): the newest-first
    // lists then stop after their first rows instead of sorting every stored note.
    const auto dateIndex = [&db](const char *table, const char *column, const char *statement) {
        if (HasColumn(db, table, column))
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
