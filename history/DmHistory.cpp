#include "history/DmHistory.h"

#include "core/Cp949.h"
#include "core/LogThread.h"
#include "history/HistoryText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sqlite3.h>
#include <system_error>
#include <unistd.h>

TDmHistory *DmHistory = nullptr;

using HistorySchema::Group;

namespace {

const QString ClassName = QStringLiteral("TDmHistory");

QString ErrorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

// Until the file takes writes again: short enough that a freed disk is soon used, long enough
// that a full one is not hammered.
constexpr std::chrono::milliseconds DefaultRetryInterval{15000};

TDmHistory::TDmHistory(std::function<QString()> userId, Folders folders)
    : FUserId(std::move(userId))
    , FFolders(std::move(folders))
{
    FRetryTimer.setSingleShot(true);
    FRetryTimer.setInterval(DefaultRetryInterval);
    QObject::connect(&FRetryTimer, &QTimer::timeout, &FRetryTimer, [this] { RetryPending(); });
}

TDmHistory::~TDmHistory()
{
    // The windows that would show a notice may be gone already: the log says it.
    KeepLastTry(false);
    if (DmHistory == this)
        DmHistory = nullptr;
}

void TDmHistory::LogError(const QString &operation, const QString &message) const
{
    TLogThread::Log(QStringLiteral("ERROR"), ClassName + operation + message);
}

platform::SqliteDb &TDmHistory::Database()
{
    if (!FDatabase.isOpen()) {
        // The signed-in user's file could not be opened: the write is kept until it opens again.
        if (!FReopenFile.isEmpty())
            throw platform::SqliteError(FReopenError,
                                        QStringLiteral("the history database cannot be opened: ") + FReopenFile);
        throw platform::SqliteError(21 /* SQLITE_MISUSE */, QStringLiteral("no history database is open"));
    }
    return FDatabase;
}

void TDmHistory::ExecSQL(const QByteArray &sql, const HistoryQuery::Params &params)
{
    HistoryQuery::ExecSQL(Database(), sql, params);
}

HistoryQuery::Rows TDmHistory::GetTable(const QByteArray &sql, const HistoryQuery::Params &params)
{
    return HistoryQuery::GetTable(Database(), sql, params);
}

QString TDmHistory::DatabaseFile(const QString &root, const QString &id) const
{
    return root + QStringLiteral("history/") + id.toUpper() + QStringLiteral(".db");
}

// Earlier installations kept the databases in the program folder; a file found only there is
// moved to the data folder once. With a file in both places the program folder's is left alone.
void TDmHistory::MoveFromProgramFolder(const QString &id)
{
    if (FFolders.ProgramRoot.isEmpty() || FFolders.ProgramRoot == FFolders.DataRoot)
        return;
    const QString oldFile = DatabaseFile(FFolders.ProgramRoot, id);
    const QString newFile = DatabaseFile(FFolders.DataRoot, id);
    if (!QFile::exists(oldFile) || QFile::exists(newFile))
        return;
    if (QFile::copy(oldFile, newFile))
        QFile::remove(oldFile);
}

void TDmHistory::Logon()
{
    QString file;
    try {
        const QString id = FUserId ? FUserId() : QString();
        if (id.isEmpty())
            return;
        const bool signedIn = FDatabase.isOpen() || !FReopenFile.isEmpty();
        if (signedIn && id == FOpenId) {
            // Signed in again after a lost connection: the history never closed (or is still to
            // be opened), and what waits for it stays.
            RetryPending();
            return;
        }
        // Another user's writes never wait for this one; the same user's still wait in memory
        // when the file could not be opened at the last sign-in.
        if (signedIn || (!FOpenId.isEmpty() && id != FOpenId))
            Logout();
        if (!HistoryText::IsSafeFileId(id)) {
            LogError(QStringLiteral(".Logon > "), QStringLiteral("the user id cannot name a history file"));
            return;
        }
        if (FFolders.DataRoot.isEmpty())
            throw std::runtime_error("no data folder");
        // A folder the disk refuses now is tried again with the file (see OpenFile).
        if (QDir().mkpath(FFolders.DataRoot + QStringLiteral("history")))
            MoveFromProgramFolder(id);
        file = DatabaseFile(FFolders.DataRoot, id);
        FOpenId = id;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".Logon > "), ErrorText(error));
        return;
    }
    OpenFile(file);
    StoreKept();
    // A sign-in again while the file could not be opened: what waited in memory goes in now.
    RetryPending();
}

bool TDmHistory::OpenFile(const QString &file)
{
    try {
        // The folder is made here, so that one the disk refuses at the sign-in is tried again
        // with the file; the refusal is told as the file's would be.
        std::error_code made;
        std::filesystem::create_directories(
            std::filesystem::path(QFile::encodeName(QFileInfo(file).path()).toStdString()), made);
        if (made)
            throw platform::SqliteError(made.value() == ENOSPC || made.value() == EDQUOT  ? SQLITE_FULL
                                        : made.value() == EROFS || made.value() == EACCES ? SQLITE_READONLY
                                                                                          : SQLITE_CANTOPEN,
                                        QStringLiteral("cannot create the history folder: ") +
                                            QString::fromStdString(made.message()));
        // Only this messenger uses the file: its other connections (the message box, the backup)
        // read beside the store's in WAL mode, so a long read never holds a save back.
        FDatabase.open(file, platform::SqliteDb::OpenMode::ReadWriteCreate, platform::SqliteDb::Sharing::ThisProcess);
        // Read now, so that a file that cannot be read (or one another messenger holds) is known
        // at once, without waiting.
        FDatabase.exec("select count(*) from sqlite_master");
        if (FDatabase.readsUnwritableDisk()) {
            OpenedOnUnwritableDisk(file);
            return true;
        }
        if (!FDatabase.keepWriteAheadLog())
            LogError(QStringLiteral(".Logon > "),
                     QStringLiteral("the history stays in its journal mode for now (no room to change it)"));
        FDatabase.exec("PRAGMA synchronous=FULL");
        // Every write is made on this connection; the wait is for a rollback journal kept for want
        // of room, where a read of another connection makes a commit wait.
        FDatabase.setBusyTimeout(std::chrono::milliseconds(2000));
    } catch (const std::exception &error) {
        FDatabase.close();
        const auto *sqlite = dynamic_cast<const platform::SqliteError *>(&error);
        const int primary = sqlite ? sqlite->code & 0xff : SQLITE_CANTOPEN;
        // Told as the trouble it is; any other reason counts as a file that cannot be opened.
        int code = primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_READONLY ||
                           primary == SQLITE_PERM || primary == SQLITE_BUSY
                       ? primary
                       : SQLITE_CANTOPEN;
        // A file kept in WAL mode cannot even be read where its log cannot be made: the file
        // system says whether it turned read-only (the kernel's turn after an error of the disk
        // leaves the mount's own flags as they were).
        if (code == SQLITE_CANTOPEN) {
            const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            else if (errno == EROFS)
                code = SQLITE_READONLY;
        }
        // Tried again on the kept writes' timer: logged once for each reason.
        if (FReopenFile != file || FReopenError != code)
            LogError(QStringLiteral(".Logon > "), ErrorText(error));
        FReopenFile = file;
        FReopenError = code;
        if (!FRetryTimer.isActive())
            FRetryTimer.start();
        return false;
    }
    if (!FReopenFile.isEmpty())
        TLogThread::Log(QStringLiteral("EVENT"), ClassName + QStringLiteral(".Logon > the history is open: ") + file);
    FReopenFile.clear();
    DeleteAllNoSaveRecvMsg();
    DeleteAllInDialogTemp();
    return true;
}

// What the file holds is shown; every write waits in memory, as for any disk that refuses it,
// and the file is opened again for writing once its disk takes writes (RetryPending).
void TDmHistory::OpenedOnUnwritableDisk(const QString &file)
{
    FReopenFile.clear();
    TLogThread::Log(QStringLiteral("EVENT"),
                    ClassName + QStringLiteral(".Logon > the history is read only, its disk takes no writes: ") + file);
    TellReadOnly();
    if (!FRetryTimer.isActive())
        FRetryTimer.start();
}

bool TDmHistory::ReopenForWriting()
{
    if (!FDatabase.isOpen() || !FDatabase.readsUnwritableDisk())
        return true;
    if (!FDatabase.diskTakesWritesAgain())
        return false;
    const QString file = FDatabase.path();
    FDatabase.close();
    if (!OpenFile(file) || FDatabase.readsUnwritableDisk())
        return false;
    TLogThread::Log(QStringLiteral("EVENT"),
                    ClassName + QStringLiteral(".Logon > the history takes writes again: ") + file);
    if (FPending.empty())
        FTold.clear();
    return true;
}

void TDmHistory::Logout(bool tell)
{
    const bool ending = FHeldForTheEnd;
    KeepLastTry(tell);
    FTold.clear(); // the next sign-in tells anew
    FReopenFile.clear();
    // The end waits on the disk no longer than its bound: the log, synced at each commit, is
    // folded into the file by the next opening instead of by this close.
    if (ending && FDatabase.isOpen())
        sqlite3_db_config(FDatabase.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    try {
        FDatabase.close();
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".Logout > "), ErrorText(error));
    }
    FOpenId.clear();
}

bool TDmHistory::CreateDBandTableInUserInfoAndInsertUID()
{
    try {
        auto &db = Database();
        HistorySchema::EnsureGroup(db, Group::UserInfo);
        const QByteArray uid = Cp949::fromUnicode(FUserId ? FUserId() : QString());
        const auto rows = HistoryQuery::GetTable(db, "select FUserID from USERINFO where FUserID=:UID ", {uid});
        // A file that cannot be written now is still read; the id is recorded once it can.
        if (rows.RowCount() == 0 && !db.readsUnwritableDisk())
            HistoryQuery::ExecSQL(db, "insert into USERINFO (FUserID) values (:UID) ", {uid});
        return true;
    } catch (const std::exception &error) {
        Failed(QStringLiteral(".CreateDBandTableInUserInfoAndInsertUID > "), error);
        return false;
    }
}

bool TDmHistory::EnsureGroup(Group group, const char *operation)
{
    if (!CreateDBandTableInUserInfoAndInsertUID())
        return false;
    try {
        HistorySchema::EnsureGroup(Database(), group);
        return true;
    } catch (const std::exception &error) {
        Failed(QLatin1Char('.') + QLatin1String(operation) + QStringLiteral(" >  "), error);
        return false;
    }
}

bool TDmHistory::CreateDBandTableInRecvMSG()
{
    return EnsureGroup(Group::RecvMsg, "CreateDBandTableInRecvMSG");
}

bool TDmHistory::CreateDBandTableInSendMSG()
{
    return EnsureGroup(Group::SendMsg, "CreateDBandTableInSendMSG");
}

bool TDmHistory::CreateDBandTableInSendMSGConfirm()
{
    return EnsureGroup(Group::SendMsgConfirm, "CreateDBandTableInSendMSGConfirm");
}

bool TDmHistory::QRY_CREATE_TABLENAME_INSTRUCTION()
{
    return EnsureGroup(Group::Instruction, "QRY_CREATE_TABLENAME_INSTRUCTION");
}

bool TDmHistory::CreateDBandTableInDialog()
{
    return EnsureGroup(Group::Dialog, "CreateDBandTableInDialog");
}

bool TDmHistory::CreateDBandTableInDialogTemp()
{
    return EnsureGroup(Group::DialogTemp, "CreateDBandTableInDialogTemp");
}

bool TDmHistory::CreateDBandTableInRecvFile()
{
    return EnsureGroup(Group::RecvFile, "CreateDBandTableInRecvFile");
}

bool TDmHistory::CreateDBandTableInSendFile()
{
    return EnsureGroup(Group::SendFile, "CreateDBandTableInSendFile");
}

bool TDmHistory::CreateDBandTableInNotify()
{
    return EnsureGroup(Group::Notify, "CreateDBandTableInNotify");
}

bool TDmHistory::ExistTable(const QString &tableName)
{
    try {
        return HistorySchema::ExistTable(Database(), tableName.toUtf8());
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".ExistTable- ") + tableName + QStringLiteral(" >  "), ErrorText(error));
        return false;
    }
}

bool TDmHistory::DropTable(const QString &tableName)
{
    try {
        // The name goes into the statement text, so only a plain identifier is accepted.
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
        if (!identifier.match(tableName).hasMatch())
            throw std::invalid_argument("not a table name");
        if (HistorySchema::ExistTable(Database(), tableName.toUtf8()))
            ExecSQL("drop table  " + tableName.toUtf8());
        return true;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".DropTable >  "), ErrorText(error));
        return false;
    }
}

bool TDmHistory::DeleteAllNoSaveRecvMsg()
{
    if (!CreateDBandTableInRecvMSG())
        return false;
    try {
        ExecSQL("delete from RECVMSG7_PACKET where FSessionCode||'_'||FSenderID||'_'||FUniqueCode in  (select "
                "FSessionCode||'_'||FSenderID||'_'||FUniqueCode from RECVMSG7 where FRegDate = 0 and FUnRead = '1' ) ");
        ExecSQL("delete from RECVMSG7_RECVINFO where FSessionCode||'_'||FSenderID||'_'||FUniqueCode in  (select "
                "FSessionCode||'_'||FSenderID||'_'||FUniqueCode from RECVMSG7 where FRegDate = 0 and FUnRead = '1' ) ");
        ExecSQL("delete from RECVMSG7 where FRegDate = 0 and FUnRead = '1' ");
        QRY_CREATE_TABLENAME_INSTRUCTION();
        return true;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".DeleteAllNoSaveRecvMsg >  "), ErrorText(error));
        return false;
    }
}

bool TDmHistory::DeleteAllInDialogTemp()
{
    if (!CreateDBandTableInDialogTemp())
        return false;
    try {
        ExecSQL("delete from DIALOG7TEMP ");
        ExecSQL("delete from DIALOG7TEMP_CONTENTS ");
        ExecSQL("delete from DIALOG7TEMP_PACKET ");
        ExecSQL("delete from DIALOG7TEMP_MEMBERINFO ");
        return true;
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".DeleteAllInDialogTemp >  "), ErrorText(error));
        return false;
    }
}

void TDmHistory::BeginTrans()
{
    if (!FDatabase.isOpen())
        return;
    try {
        Database().exec("begin transaction");
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".BeginTrans >  "), ErrorText(error));
    }
}

void TDmHistory::CommitTrans()
{
    if (!FDatabase.isOpen())
        return;
    try {
        Database().exec("commit transaction");
    } catch (const std::exception &error) {
        LogError(QStringLiteral(".CommitTrans >  "), ErrorText(error));
        // Left open, the transaction would take in every later save and lose it at the close.
        try {
            if (FDatabase.inTransaction())
                FDatabase.exec("rollback transaction");
        } catch (const std::exception &rollback) {
            LogError(QStringLiteral(".CommitTrans >  "), ErrorText(rollback));
        }
    }
}
