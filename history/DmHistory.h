#pragma once
// The history store: one SQLite database per logged-in user, opened at login and closed at
// logout. Every history operation is a method of this class; each catches and logs its own
// errors ("TDmHistory.<operation> > <message>", kind ERROR) and returns its failure value.
// Main thread only.

#include "history/HistoryQuery.h"
#include "history/HistorySchema.h"
#include "history/HistoryServices.h"
#include "platform/SqliteDb.h"

#include <QString>
#include <functional>

class TDmHistory : public HistoryServices
{
public:
    struct Folders
    {
        QString DataRoot;    // where the databases live (ends with "/")
        QString ProgramRoot; // where earlier installations kept them; moved from there once
    };
    // userId gives the logged-in user id of the user record (empty while there is none).
    TDmHistory(std::function<QString()> userId, Folders folders);
    ~TDmHistory() override;
    TDmHistory(const TDmHistory &) = delete;
    TDmHistory &operator=(const TDmHistory &) = delete;

    void Logon() override;
    void Logout();
    // DmHistoryUnread.cpp
    int GetCountUnreadMSG() override;
    void GetSenderNameTopUnreadMSG(QString &name) override;
    bool IsOpen() const { return FDatabase.isOpen(); }
    // The file of the open database; empty while closed.
    QString DatabasePath() const { return FDatabase.path(); }

    bool CreateDBandTableInUserInfoAndInsertUID();
    bool CreateDBandTableInRecvMSG();
    bool CreateDBandTableInSendMSG();
    bool CreateDBandTableInSendMSGConfirm();
    bool QRY_CREATE_TABLENAME_INSTRUCTION();
    bool CreateDBandTableInDialog();
    bool CreateDBandTableInDialogTemp();
    bool CreateDBandTableInRecvFile();
    bool CreateDBandTableInSendFile();
    bool CreateDBandTableInNotify();

    bool ExistTable(const QString &tableName);
    bool DropTable(const QString &tableName);
    bool DeleteAllNoSaveRecvMsg();
    bool DeleteAllInDialogTemp();

    // DmHistoryNotify.cpp: notifications.
    void SaveInNotify(const TNotifyHistory &notify) override;

    // For a run of changes in one transaction; nothing while closed.
    void BeginTrans();
    void CommitTrans();

protected:
    // For the operations of the other history files: statements on the open database, throwing
    // platform::SqliteError (also when closed), and the common error line.
    void ExecSQL(const QByteArray &sql, const HistoryQuery::Params &params = {});
    HistoryQuery::Rows GetTable(const QByteArray &sql, const HistoryQuery::Params &params = {});
    void LogError(const QString &operation, const QString &message) const;
    bool EnsureGroup(HistorySchema::Group group, const char *operation);
    platform::SqliteDb &Database();

private:
    QString DatabaseFile(const QString &root, const QString &id) const;
    void MoveFromProgramFolder(const QString &id);

    std::function<QString()> FUserId;
    Folders FFolders;
    platform::SqliteDb FDatabase;
};

// The program's one history store, created and freed by the main window; null while none.
extern TDmHistory *DmHistory;
