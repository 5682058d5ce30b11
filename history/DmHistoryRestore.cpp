// Putting a restored database in place of the open one.
#include "history/DmHistory.h"
#include "history/HistoryBackupFile.h"

bool TDmHistory::ReplaceDatabase(const QString &newFile, QString &reason)
{
    // The file the store opened, whatever names it today.
    const QString live = FDatabase.path();
    if (!FDatabase.isOpen() || live.isEmpty()) {
        reason = QStringLiteral("no history database is open");
        return false;
    }
    // What waits is kept aside and goes into the restored file, newer than anything in it.
    const QString id = FOpenId;
    Logout(false);
    const bool replaced = HistoryBackupFile::Replace(live, newFile, reason);
    if (!replaced)
        LogError(QStringLiteral(".ReplaceDatabase > "), reason);
    // The same file again, whatever the user id names today.
    OpenFile(live);
    FOpenId = id;
    StoreKept();
    if (DatabasePath() != live) {
        reason = QStringLiteral("the history database did not open again");
        LogError(QStringLiteral(".ReplaceDatabase > "), reason);
        return false;
    }
    return replaced;
}
