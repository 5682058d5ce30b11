/*
 * Holds the SQL that creates the history database's tables and indexes, split into groups, and
 * hands out one group's list at a time. Tables picks the list for a Group, and each list is built
 * inside its own function on the first call and shared by reference from then on. Nothing here
 * touches a database: the caller runs the statements in the order given, since a create index
 * fails until its table exists. No statement says "if not exists", so running one against a file
 * that already has that table or index is an error.
 */
#include "history/HistorySchema.h"

namespace HistorySchema {

namespace {

// Each table's create statement is followed by its index statements. The texts are kept as the
// earlier releases executed them, so files written by them and by us look alike.
const std::vector<TableDef> &UserInfoTables()
{
    // Built once, on the first call; C++ makes that first initialisation safe against two threads
    // arriving together. The long literals are joined by the compiler with nothing put between
    // them, so the blanks at their edges matter: the first piece ends in "DATETIME " and the next
    // begins with "default", and without that blank SQLite would read the one word DATETIMEdefault
    // as the column's type and lose the default.
    static const std::vector<TableDef> tables = {
        {"USERINFO",
         {
             "create table USERINFO ( FUserID                  TEXT not null, FRegDate                 DATETIME "
             "default CURRENT_TIMESTAMP not null, CONSTRAINT PK_USERINFO PRIMARY KEY (FUserID) ) ",
         }},
    };
    return tables;
}

// The three tables share the columns FSenderID, FSessionCode and FUniqueCode, and a row in one is
// matched to rows in the others by those values alone. No foreign key ties them, so SQLite neither
// refuses a RECVMSG7_PACKET row without its RECVMSG7 row nor removes it when that row is deleted;
// code that deletes has to clear each table itself.
const std::vector<TableDef> &RecvMsgTables()
{
    // RECVMSG7 and RECVMSG7_PACKET hold at most one row per three-part key. RECVMSG7_RECVINFO adds
    // FRecvID and FRecvType to its key, so one FRecvID may appear twice under the same message if
    // the types differ, while a second row with the default 'R' breaks the key. A default applies
    // only when an insert leaves the column out: an explicit null in FRecvDate is stored as null,
    // and in FRecvType, which is not null, it is refused. Readers therefore have to expect both
    // null and '' in the nullable columns.
    static const std::vector<TableDef> tables = {
        {"RECVMSG7",
         {
             "create table RECVMSG7 ( FSenderID                TEXT not null, FSessionCode             TEXT not null, "
             "FUniqueCode              TEXT not null, FTitle                   TEXT, FRecvDate                TEXT "
             "default '', FReserved                TEXT default '', FSenderName              TEXT not null, "
             "FFuncOption              TEXT default '', FProtect                 TEXT default '', FImportant           "
             "    TEXT default '', FUnRead                  TEXT default '', FRegDate                 DATETIME default "
             "CURRENT_TIMESTAMP not null, CONSTRAINT PK_RECVMSG7 PRIMARY KEY     (FSenderID, FSessionCode, "
             "FUniqueCode) ) ",
             "create index IDX_RECVMSG7_1 on RECVMSG7(FSenderID) ",
         }},
        {"RECVMSG7_PACKET",
         {
             "create table RECVMSG7_PACKET ( FSenderID                TEXT not null, FSessionCode             TEXT not "
             "null, FUniqueCode              TEXT not null, FPacket                  TEXT, FContents                "
             "TEXT, CONSTRAINT PK_RECVMSG7_PACKET PRIMARY KEY     (FSenderID, FSessionCode, FUniqueCode) ) ",
             "create index IDX_RECVMSG7_PACKET_1 on     RECVMSG7_PACKET(FSenderID, FSessionCode, FUniqueCode)",
         }},
        {"RECVMSG7_RECVINFO",
         {
             "create table RECVMSG7_RECVINFO ( FSenderID                TEXT not null, FSessionCode             TEXT "
             "not null, FUniqueCode              TEXT not null, FRecvID                  TEXT not null, FRecvName      "
             "          TEXT not null, FRecvType                TEXT default 'R' not null, CONSTRAINT "
             "PK_RECVMSG7_RECVINFO PRIMARY KEY     (FSenderID, FSessionCode, FUniqueCode, FRecvID, FRecvType) ) ",
             "create index IDX_RECVMSG7_RECVINFO_1 on     RECVMSG7_RECVINFO(FSenderID, FSessionCode, FUniqueCode) ",
         }},
    };
    return tables;
}

// Close to the RECVMSG7 tables but not interchangeable with them. SENDMSG7 has FSendDate in place
// of FRecvDate, has REV_CANCEL, lacks FUnRead, and puts FSenderName after FImportant. An insert or
// a select * that relies on column position cannot be moved from one table to the other; name the
// columns.
const std::vector<TableDef> &SendMsgTables()
{
    // Index names carry their table's name because SQLite keeps index and table names in one
    // namespace per database: a second IDX_SENDMSG7_1 on another table would be refused.
    static const std::vector<TableDef> tables = {
        {"SENDMSG7",
         {
             "create table SENDMSG7 ( FSenderID                TEXT not null, FSessionCode             TEXT not null, "
             "FUniqueCode              TEXT not null, FTitle                   TEXT, FSendDate                TEXT "
             "default '', FReserved                TEXT default '', FProtect                 TEXT default '', "
             "FImportant               TEXT default '', FSenderName              TEXT not null, FFuncOption            "
             "  TEXT default '', REV_CANCEL               TEXT default '', FRegDate                 DATETIME default "
             "CURRENT_TIMESTAMP not null, CONSTRAINT PK_SENDMSG7 PRIMARY KEY     (FSenderID, FSessionCode, "
             "FUniqueCode) ) ",
             "create index IDX_SENDMSG7_1 on SENDMSG7(FSenderID) ",
         }},
        {"SENDMSG7_PACKET",
         {
             "create table SENDMSG7_PACKET ( FSenderID                TEXT not null, FSessionCode             TEXT not "
             "null, FUniqueCode              TEXT not null, FPacket                  TEXT, FContents                "
             "TEXT, CONSTRAINT PK_SENDMSG7_PACKET PRIMARY KEY     (FSenderID, FSessionCode, FUniqueCode) ) ",
             "create index IDX_SENDMSG7_PACKET_1 on     SENDMSG7_PACKET(FSenderID, FSessionCode, FUniqueCode) ",
         }},
        {"SENDMSG7_RECVINFO",
         {
             "create table SENDMSG7_RECVINFO ( FSenderID                TEXT not null, FSessionCode             TEXT "
             "not null, FUniqueCode              TEXT not null, FRecvID                  TEXT not null, FRecvName      "
             "          TEXT not null, FRecvType                TEXT default 'R' not null, CONSTRAINT "
             "PK_SENDMSG7_RECVINFO PRIMARY KEY     (FSenderID, FSessionCode, FUniqueCode, FRecvID, FRecvType) ) ",
             "create index IDX_SENDMSG7_RECVINFO_1 on     SENDMSG7_RECVINFO(FSenderID, FSessionCode, FUniqueCode) ",
         }},
    };
    return tables;
}

// The key here has FRecvID but no FUniqueCode, so rows are told apart by sender, session and
// recipient: one FRecvID has one row however many FUniqueCode values that session has in SENDMSG7.
const std::vector<TableDef> &SendMsgConfirmTables()
{
    // Both dates default to '' and not to the current time, so a row inserted without FConfirmDate
    // reads as an empty text until something sets it.
    static const std::vector<TableDef> tables = {
        {"SENDMSG7_CONFIRM",
         {
             "create table SENDMSG7_CONFIRM ( FSenderID                TEXT not null, FSessionCode             TEXT "
             "not null, FRecvID                  TEXT not null, FSendDate                TEXT default '', FConfirmDate "
             "            TEXT default '', CONSTRAINT PK_SENDMSG7_CONFIRM PRIMARY KEY     (FSenderID, FSessionCode, "
             "FRecvID) ) ",
             "create index IDX_SENDMSG7_CONFIRM_1 on     SENDMSG7_CONFIRM(FSenderID, FSessionCode) ",
         }},
    };
    return tables;
}

// The one table here without a primary key. Its index is not unique either, so inserting the same
// four values twice leaves two rows, which only SQLite's rowid tells apart; a delete by the
// indexed columns removes both.
const std::vector<TableDef> &InstructionTables()
{
    static const std::vector<TableDef> tables = {
        {"INSTRUCTION7",
         {
             "create table INSTRUCTION7 ( FSenderID                TEXT not null, FSessionCode             TEXT not "
             "null, FUniqueCode              TEXT not null, FMsgType                 TEXT not null ) ",
             "create index IDX_INSTRUCTION7_1 on     INSTRUCTION7(FSenderID, FSessionCode, FUniqueCode)",
         }},
    };
    return tables;
}

// These keys begin with FSessionCode, where the message tables begin with FSenderID. A search by
// session can therefore use them, but one by FSenderID alone finds no index that starts with it.
// DIALOG7 has one row per session, DIALOG7_MEMBERINFO one per sender within a session, and the
// other two one per FUniqueCode of a sender within a session.
const std::vector<TableDef> &DialogTables()
{
    // FRegDate is filled by SQLite when an insert omits it, and CURRENT_TIMESTAMP gives UTC as
    // text such as 2001-02-03 04:05:06, so it needs converting before it is shown as local time.
    static const std::vector<TableDef> tables = {
        {"DIALOG7",
         {
             "create table DIALOG7 ( FSessionCode             TEXT not null, FContents                TEXT, FStartDate "
             "              TEXT default '', FProtect                 TEXT default '', FRegDate                 "
             "DATETIME default CURRENT_TIMESTAMP not null, CONSTRAINT PK_DIALOG7 PRIMARY KEY (FSessionCode) ) ",
         }},
        {"DIALOG7_CONTENTS",
         {
             "create table DIALOG7_CONTENTS ( FSessionCode             TEXT not null, FSenderID                TEXT "
             "not null, FUniqueCode              TEXT not null, FSenderInfo              TEXT default '', FRecvDate    "
             "            TEXT default '', FRegDate                 DATETIME default CURRENT_TIMESTAMP not null, "
             "CONSTRAINT PK_DIALOG7_CONTENTS PRIMARY KEY     (FSessionCode, FSenderID, FUniqueCode) ) ",
             "create index IDX_DIALOG7_CONTENTS_1 on     DIALOG7_CONTENTS(FSessionCode, FSenderID) ",
             "create index IDX_DIALOG7_CONTENTS_2 on     DIALOG7_CONTENTS(FSessionCode) ",
         }},
        {"DIALOG7_PACKET",
         {
             "create table DIALOG7_PACKET ( FSessionCode             TEXT not null, FSenderID                TEXT not "
             "null, FUniqueCode              TEXT not null, FContentsType            TEXT default 'P', FPacket         "
             "         TEXT, FContents                TEXT, CONSTRAINT PK_DIALOG7_PACKET PRIMARY KEY     "
             "(FSessionCode, FSenderID, FUniqueCode) ) ",
             "create index IDX_DIALOG7_PACKET_1 on     DIALOG7_PACKET(FSessionCode, FSenderID, FUniqueCode)",
             "create index IDX_DIALOG7_PACKET_2 on     DIALOG7_PACKET(FSessionCode, FSenderID)",
             "create index IDX_DIALOG7_PACKET_3 on     DIALOG7_PACKET(FSessionCode)",
         }},
        {"DIALOG7_MEMBERINFO",
         {
             "create table DIALOG7_MEMBERINFO ( FSessionCode             TEXT not null, FSenderID                TEXT "
             "not null, FSenderName              TEXT, CONSTRAINT PK_DIALOG7_MEMBERINFO PRIMARY KEY (FSessionCode, "
             "FSenderID) ) ",
             "create index IDX_DIALOG7_MEMBERINFO_1 on     DIALOG7_MEMBERINFO(FSessionCode) ",
         }},
    };
    return tables;
}

// The same four tables as the DIALOG7 set, with the same columns in the same order, under other
// names. A column changed in one set has to be changed in the other if rows are to be copied
// between them by position.
const std::vector<TableDef> &DialogTempTables()
{
    // Despite the names these are ordinary tables, not SQLite temporary ones: their rows stay in
    // the file after the connection closes, until something deletes them.
    static const std::vector<TableDef> tables = {
        {"DIALOG7TEMP",
         {
             "create table DIALOG7TEMP ( FSessionCode             TEXT not null, FContents                TEXT, "
             "FStartDate               TEXT default '', FProtect                 TEXT default '', FRegDate             "
             "    DATETIME default CURRENT_TIMESTAMP not null, CONSTRAINT PK_DIALOG7TEMP PRIMARY KEY (FSessionCode) ) ",
         }},
        {"DIALOG7TEMP_CONTENTS",
         {
             "create table DIALOG7TEMP_CONTENTS ( FSessionCode             TEXT not null, FSenderID                "
             "TEXT not null, FUniqueCode              TEXT not null, FSenderInfo              TEXT default '', "
             "FRecvDate                TEXT default '', FRegDate                 DATETIME default CURRENT_TIMESTAMP "
             "not null, CONSTRAINT PK_DIALOG7TEMP_CONTENTS PRIMARY KEY     (FSessionCode, FSenderID, FUniqueCode) ) ",
             "create index IDX_DIALOG7TEMP_CONTENTS_1 on     DIALOG7TEMP_CONTENTS(FSessionCode, FSenderID) ",
             "create index IDX_DIALOG7TEMP_CONTENTS_2 on     DIALOG7TEMP_CONTENTS(FSessionCode) ",
         }},
        {"DIALOG7TEMP_PACKET",
         {
             "create table DIALOG7TEMP_PACKET ( FSessionCode             TEXT not null, FSenderID                TEXT "
             "not null, FUniqueCode              TEXT not null, FContentsType            TEXT default 'P', FPacket     "
             "             TEXT, FContents                TEXT, CONSTRAINT PK_DIALOG7TEMP_PACKET PRIMARY KEY     "
             "(FSessionCode, FSenderID, FUniqueCode) )",
             "create index IDX_DIALOG7TEMP_PACKET_1 on     DIALOG7TEMP_PACKET(FSessionCode, FSenderID, FUniqueCode) ",
             "create index IDX_DIALOG7TEMP_PACKET_2 on     DIALOG7TEMP_PACKET(FSessionCode, FSenderID) ",
             "create index IDX_DIALOG7TEMP_PACKET_3 on     DIALOG7TEMP_PACKET(FSessionCode) ",
         }},
        {"DIALOG7TEMP_MEMBERINFO",
         {
             "create table DIALOG7TEMP_MEMBERINFO ( FSessionCode             TEXT not null, FSenderID                "
             "TEXT not null, FSenderName              TEXT, CONSTRAINT PK_DIALOG7TEMP_MEMBERINFO PRIMARY KEY     "
             "(FSessionCode, FSenderID) )",
             "create index IDX_DIALOG7TEMP_MEMBERINFO_1 on     DIALOG7TEMP_MEMBERINFO(FSessionCode) ",
         }},
    };
    return tables;
}

// FRecvID is part of each key, so one file message sent to two recipients takes two rows in
// RECVFILE7. No create index follows these tables; the only index each has is the one SQLite makes
// for its primary key.
const std::vector<TableDef> &RecvFileTables()
{
    // RECVFILE7_INFO requires FUniqueCode but leaves it out of the key: for one sender, recipient
    // and session, each FFileIndex can occur once, so index 0 under a second FUniqueCode collides
    // with the first.
    static const std::vector<TableDef> tables = {
        {"RECVFILE7",
         {
             "create table RECVFILE7 ( FSenderID                TEXT not null, FRecvID                  TEXT not null, "
             "FSessionCode             TEXT not null, FUniqueCode              TEXT not null, FTitle                   "
             "TEXT, FSendDate                TEXT default '', FSenderName              TEXT not null, FRecvName        "
             "        TEXT not null, FTotalFileSize           INTEGER default 0 not null, FState                   "
             "TEXT default 'S' not null, FRegDate                 DATETIME default CURRENT_TIMESTAMP not null, "
             "CONSTRAINT PK_RECVFILE7 primary key     (FSenderID, FRecvID, FSessionCode, FUniqueCode) ) ",
         }},
        {"RECVFILE7_CONTENTS",
         {
             "create table RECVFILE7_CONTENTS  ( FSenderID                TEXT not null, FRecvID                  TEXT "
             "not null, FSessionCode             TEXT not null, FUniqueCode              TEXT not null, Fcontents      "
             "          TEXT, CONSTRAINT PK_RECVFILE7_CONTENTS PRIMARY KEY     (FSenderID, FRecvID, FSessionCode, "
             "FUniqueCode) ) ",
         }},
        {"RECVFILE7_INFO",
         {
             "create table RECVFILE7_INFO ( FSenderID                TEXT not null, FRecvID                  TEXT not "
             "null, FSessionCode             TEXT not null, FUniqueCode              TEXT not null, FFileIndex         "
             "      INTEGER default 0 not null, FPFileIndex              INTEGER default 0 not null, FFilePath         "
             "       TEXT, FFileSize                INTEGER default 0 not null, FFileType                TEXT default "
             "'F' not null,CONSTRAINT PK_RECVFILE7_INFO PRIMARY KEY     (FSenderID, FRecvID, FSessionCode, FFileIndex) "
             ") ",
         }},
    };
    return tables;
}

// Matches the received set except in the key of SENDFILE7_INFO, which includes FUniqueCode, so
// here index 0 may occur once for each FUniqueCode of a session. A conflict clause or a lookup
// written for one INFO table does not identify the same single row in the other.
const std::vector<TableDef> &SendFileTables()
{
    // Sizes are INTEGER, which SQLite stores in up to 64 bits, so a file over 4 GB fits; reading
    // it back through a 32-bit call would cut it.
    static const std::vector<TableDef> tables = {
        {"SENDFILE7",
         {
             "create table SENDFILE7 ( FSenderID                TEXT not null, FRecvID                  TEXT not null, "
             "FSessionCode             TEXT not null, FUniqueCode              TEXT not null, FTitle                   "
             "TEXT, FSendDate                TEXT default '', FSenderName              TEXT not null, FRecvName        "
             "        TEXT not null, FTotalFileSize           INTEGER default 0 not null, FState                   "
             "TEXT default 'S' not null, FRegDate                 DATETIME default CURRENT_TIMESTAMP not null, "
             "CONSTRAINT PK_SENDFILE7 PRIMARY KEY     (FSenderID, FRecvID, FSessionCode, FUniqueCode) ) ",
         }},
        {"SENDFILE7_CONTENTS",
         {
             "create table SENDFILE7_CONTENTS ( FSenderID                TEXT not null, FRecvID                  TEXT "
             "not null, FSessionCode             TEXT not null, FUniqueCode              TEXT not null, Fcontents      "
             "          TEXT, CONSTRAINT PK_SENDFILE7_CONTENTS PRIMARY KEY     (FSenderID, FRecvID, FSessionCode, "
             "FUniqueCode) ) ",
         }},
        {"SENDFILE7_INFO",
         {
             "create table SENDFILE7_INFO ( FSenderID                TEXT not null, FRecvID                  TEXT not "
             "null, FSessionCode             TEXT not null, FUniqueCode              TEXT not null, FFileIndex         "
             "      INTEGER default 0 not null, FPFileIndex              INTEGER default 0 not null, FFilePath         "
             "       TEXT, FFileSize                INTEGER default 0 not null, FFileType                TEXT default "
             "'F' not null, CONSTRAINT PK_SENDFILE7_INFO PRIMARY KEY     (FSenderID, FRecvID, FSessionCode, "
             "FUniqueCode, FFileIndex) ) ",
         }},
    };
    return tables;
}

// The key is FCode with FNotifyType, so the same code may be stored once under each type. The
// sender columns are outside the key and may be null.
const std::vector<TableDef> &NotifyTables()
{
    // FRecvDate is not null and has no default, unlike the date columns of the message tables, so
    // an insert that leaves it out fails.
    static const std::vector<TableDef> tables = {
        {"NOTIFY7",
         {
             "create table NOTIFY7 ( FCode                    TEXT not null, FNotifyType              TEXT not null, "
             "FNotifyName              TEXT, FSenderID                TEXT, FSenderName              TEXT, FTitle      "
             "             TEXT, FContents                TEXT, FSendDate                TEXT, FRecvDate               "
             " TEXT not null, FProtect                 TEXT default '', FUnRead                  TEXT default '', "
             "FInfo1                   TEXT, FInfo2                   TEXT, FInfo3                   TEXT, FInfo4      "
             "             TEXT, FInfo5                   TEXT, FLinkURL                 TEXT, FRegDate                "
             " DATETIME default CURRENT_TIMESTAMP not null, CONSTRAINT PK_NOTIFY7 primary key     (FCode, FNotifyType) "
             ") ",
         }},
    };
    return tables;
}

} // namespace

// The reference is to a list that lives until the program ends, so callers may keep it and need
// not copy it.
const std::vector<TableDef> &Tables(Group group)
{
    // There is no default case, which lets a compiler warn when a Group value has no case of its
    // own.
    switch (group) {
    case Group::UserInfo:
        return UserInfoTables();
    case Group::RecvMsg:
        return RecvMsgTables();
    case Group::SendMsg:
        return SendMsgTables();
    case Group::SendMsgConfirm:
        return SendMsgConfirmTables();
    case Group::Instruction:
        return InstructionTables();
    case Group::Dialog:
        return DialogTables();
    case Group::DialogTemp:
        return DialogTempTables();
    case Group::RecvFile:
        return RecvFileTables();
    case Group::SendFile:
        return SendFileTables();
    case Group::Notify:
        return NotifyTables();
    }
    // Reached only by a value that no case names. It yields the USERINFO list rather than an
    // error, so a group added without its case would quietly get the wrong tables.
    return UserInfoTables();
}

} // namespace HistorySchema
