#pragma once
// The layout of the per-user history database: its tables in ten groups, each created on first
// use with its indexes, and the column upgrades of files written by earlier releases. Shared by
// the history store and by anything else that reads or writes these files.

#include <QByteArray>
#include <vector>

namespace platform {
class SqliteDb;
}

namespace HistorySchema {

enum class Group {
    UserInfo,
    RecvMsg,
    SendMsg,
    SendMsgConfirm,
    Instruction,
    Dialog,
    DialogTemp,
    RecvFile,
    SendFile,
    Notify
};

inline constexpr Group AllGroups[] = {Group::UserInfo,    Group::RecvMsg, Group::SendMsg,    Group::SendMsgConfirm,
                                      Group::Instruction, Group::Dialog,  Group::DialogTemp, Group::RecvFile,
                                      Group::SendFile,    Group::Notify};

struct TableDef
{
    const char *name;
    std::vector<const char *> statements; // the create statement, then its indexes
};

// The tables of a group in creation order.
const std::vector<TableDef> &Tables(Group group);

// True when a table of that name exists, compared without regard to letter case.
bool ExistTable(platform::SqliteDb &db, const QByteArray &name);

// Creates the missing tables of the group with their indexes, in order, then adds the columns
// that earlier releases lacked. Throws platform::SqliteError on the first failing statement.
void EnsureGroup(platform::SqliteDb &db, Group group);

} // namespace HistorySchema
