#include "history/HistoryBackupFile.h"

#include "history/HistorySchema.h"
#include "history/HistorySchemaCheck.h"
#include "platform/SqliteDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <filesystem>
#include <sqlite3.h>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace HistoryBackupFile {

namespace {

// Pages copied between two looks at the cancel flag (a few hundred kilobytes).
constexpr int PagesPerStep = 128;

std::filesystem::path FsPath(const QString &path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

void RemoveWithCompanions(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// The file's bytes reach the disk before its name is moved onto the live one.
bool SyncFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    return file.flush();
#endif
}

// Why no file can be made in folder (made when missing); empty when one can. Asking the folder's
// permissions is not enough: a read-only mount refuses the file all the same.
QString RefusesFiles(const QString &folder)
{
    std::error_code error;
    std::filesystem::create_directories(FsPath(folder), error);
    if (error)
        return QString::fromStdString(error.message());
    QTemporaryFile probe(folder + QStringLiteral("/.probe-XXXXXX"));
    if (!probe.open())
        return probe.errorString();
    return {};
}

QString SqliteMessage(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

} // namespace

QString RestoreCopyPath(const QString &livePath)
{
    const QFileInfo live(livePath);
    return live.absolutePath() + QStringLiteral("/temp/") + live.fileName();
}

QString PreviousCopyPath(const QString &livePath)
{
    return livePath + QStringLiteral(".prev");
}

QString WritableWorkFolder(const QString &preferred, std::shared_ptr<QTemporaryDir> &temporary, QString &reason)
{
    temporary.reset();
    const QString refused = RefusesFiles(preferred);
    if (refused.isEmpty())
        return preferred;
    // The snapshot is the whole history: a folder of its own that no one else can open. A
    // temporary folder the system names but that does not exist reads as none (not as "/").
    const QString system = QDir::tempPath();
    QString tempRefused = QStringLiteral("시스템 임시 폴더를 찾을 수 없습니다.");
    if (!system.isEmpty()) {
        auto made = std::make_shared<QTemporaryDir>(system + QStringLiteral("/orlin-backup-XXXXXX"));
        if (made->isValid() &&
            QFile::setPermissions(made->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            temporary = std::move(made);
            return temporary->path();
        }
        tempRefused = made->isValid() ? QStringLiteral("권한을 정할 수 없습니다.") : made->errorString();
    }
    reason = QStringLiteral("백업할 사본을 만들 수 있는 폴더가 없습니다.\r\n%1 : %2\r\n%3 : %4")
                 .arg(QDir::toNativeSeparators(preferred), refused,
                      system.isEmpty() ? QStringLiteral("임시 폴더") : QDir::toNativeSeparators(system), tempRefused);
    return {};
}

bool Snapshot(const QString &livePath, const QString &snapshotPath, const std::function<bool()> &cancelled,
              QString &reason)
{
    RemoveWithCompanions(snapshotPath);
    bool copied = false;
    try {
        platform::SqliteDb source(livePath, platform::SqliteDb::OpenMode::ReadWrite);
        source.setBusyTimeout(std::chrono::milliseconds(5000));
        // The read transaction fixes the moment the copy shows.
        source.exec("begin");
        source.exec("select count(*) from sqlite_master");
        // The copy takes the live file's WAL mode with its header until it leaves it below: its
        // index stays in memory meanwhile, as the live file's does.
        platform::SqliteDb target;
        target.open(snapshotPath, platform::SqliteDb::OpenMode::ReadWriteCreate,
                    platform::SqliteDb::Sharing::ThisProcess);
        sqlite3_backup *backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
        if (!backup)
            throw platform::SqliteError(sqlite3_extended_errcode(target.handle()), SqliteMessage(target.handle()));
        int rc = SQLITE_OK;
        bool stopped = false;
        while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (cancelled && cancelled()) {
                stopped = true;
                break;
            }
            rc = sqlite3_backup_step(backup, PagesPerStep);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                QThread::msleep(5);
        }
        sqlite3_backup_finish(backup);
        if (stopped) {
            reason = QStringLiteral("cancelled");
        } else if (rc != SQLITE_DONE) {
            reason = QString::fromUtf8(sqlite3_errstr(rc));
        } else {
            source.exec("commit");
            // The copy took the live file's journal mode with its header; alone it needs none.
            target.exec("PRAGMA journal_mode=DELETE");
            copied = true;
        }
    } catch (const std::exception &error) {
        reason = QString::fromUtf8(error.what());
    }
    if (!copied)
        RemoveWithCompanions(snapshotPath);
    return copied;
}

bool Verify(const QString &path, QString &reason)
{
    try {
        if (!QFileInfo(path).isFile())
            throw std::runtime_error("the restored file is missing");
        {
            platform::SqliteDb db(path, platform::SqliteDb::OpenMode::ReadWrite);
            QStringList problems;
            {
                auto check = db.prepare("PRAGMA integrity_check");
                while (check.step())
                    problems << check.columnText(0);
            }
            if (problems != QStringList{QStringLiteral("ok")})
                throw std::runtime_error(
                    ("integrity check: " + problems.join(QStringLiteral("; ")).left(300)).toStdString());
            // The store reads texts as the bytes it wrote; a file of another encoding would hand
            // back every text saved later converted, and cut at its first zero byte.
            QString encoding;
            {
                auto pragma = db.prepare("PRAGMA encoding");
                if (pragma.step())
                    encoding = pragma.columnText(0);
            }
            if (encoding != QLatin1String("UTF-8"))
                throw std::runtime_error(
                    ("the restored file keeps its texts in " + encoding + ", not in UTF-8").toStdString());
            if (!HistorySchema::ExistTable(db, "USERINFO"))
                throw std::runtime_error("no USERINFO table");
            const QString foreign = HistorySchemaCheck::Problem(db);
            if (!foreign.isEmpty())
                throw std::runtime_error(
                    ("the restored file holds what the history does not make itself: " + foreign).toStdString());
            const QString unusable = HistorySchemaCheck::UpToDateProblem(db);
            if (!unusable.isEmpty())
                throw std::runtime_error(("the history cannot use the restored file: " + unusable).toStdString());
            db.exec("PRAGMA journal_mode=DELETE");
        }
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            if (QFile::exists(path + QLatin1String(suffix)))
                throw std::runtime_error("the restored file still has a log beside it");
        return true;
    } catch (const std::exception &error) {
        reason = QString::fromUtf8(error.what());
        return false;
    }
}

bool Replace(const QString &livePath, const QString &newFile, QString &reason)
{
    // A journal or log beside the live file would be played into the file put in its place. It
    // stays when the close could not fold it in (a full disk): the person can make room and retry.
    for (const char *suffix : {"-journal", "-wal"}) {
        if (QFile::exists(livePath + QLatin1String(suffix))) {
            reason = QStringLiteral("메시지함 파일에 아직 반영하지 못한 기록이 있어 복원을 할 수 없습니다. "
                                    "디스크 공간을 확보한 후 다시 시도하십시오.");
            return false;
        }
    }
    if (!SyncFile(newFile)) {
        reason = QStringLiteral("복원할 파일을 디스크에 쓰지 못했습니다.");
        return false;
    }
    std::error_code error;
    if (QFileInfo::exists(livePath)) {
        // The previous copy shares the live file's bytes when the file system allows it, so the
        // live name is never without a database.
        const QString previous = PreviousCopyPath(livePath);
        const QString staged = previous + QStringLiteral(".new");
        QFile::remove(staged);
        std::filesystem::create_hard_link(FsPath(livePath), FsPath(staged), error);
        if (error && !QFile::copy(livePath, staged)) {
            QFile::remove(staged);
            reason = QStringLiteral("지금의 메시지함 파일을 보관하지 못해 복원을 할 수 없습니다.");
            return false;
        }
        std::filesystem::rename(FsPath(staged), FsPath(previous), error);
        if (error) {
            QFile::remove(staged);
            reason = QStringLiteral("지금의 메시지함 파일을 보관하지 못해 복원을 할 수 없습니다: ") +
                     QString::fromStdString(error.message());
            return false;
        }
    }
    std::filesystem::rename(FsPath(newFile), FsPath(livePath), error);
    if (error) {
        reason = QStringLiteral("메시지함 파일을 바꾸지 못했습니다: ") + QString::fromStdString(error.message());
        return false;
    }
    return true;
}

} // namespace HistoryBackupFile
