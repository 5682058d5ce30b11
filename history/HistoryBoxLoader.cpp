#include "history/HistoryBoxLoader.h"

#include "core/LogThread.h"
#include "platform/SqliteDb.h"

#include <QElapsedTimer>
#include <sqlite3.h>

struct HistoryBoxLoader::Reader
{
    platform::SqliteDb Db;
    HistoryQuery::PreparedAhead Ahead; // its statement ends before the connection it belongs to
};

HistoryBoxLoader::HistoryBoxLoader(QObject *parent)
    : QObject(parent)
    , FReader(std::make_unique<Reader>())
{
    FWorker = new QObject;
    FWorker->moveToThread(&FThread);
    connect(&FThread, &QThread::finished, FWorker, &QObject::deleteLater);
    FThread.setObjectName(QStringLiteral("HistoryBoxLoader"));
    FThread.start();
}

HistoryBoxLoader::~HistoryBoxLoader()
{
    Cancel();
    FThread.quit();
    FThread.wait();
    // The reader's connection was used by the worker only; it is closed here once that has ended.
    FReader.reset();
}

void HistoryBoxLoader::Load(const BoxRequest &request)
{
    FLatest.store(request.Generation);
    Interrupt();
    ++FBusy;
    QMetaObject::invokeMethod(
        FWorker, [this, request] { Run(request); }, Qt::QueuedConnection);
}

void HistoryBoxLoader::Prepare(const QString &path)
{
    QMetaObject::invokeMethod(
        FWorker,
        [this, path] {
            try {
                OpenReader(path);
            } catch (const std::exception &) {
                // The load that needs the connection reports why it cannot open.
            }
        },
        Qt::QueuedConnection);
}

void HistoryBoxLoader::PrepareBox(const BoxRequest &request)
{
    QMetaObject::invokeMethod(
        FWorker,
        [this, request] {
            const QByteArray sql = NoteBoxSql(request);
            if (sql.isEmpty())
                return;
            try {
                FReader->Ahead.Prepare(OpenReader(request.Path), sql);
            } catch (const std::exception &) {
                // The load compiles the statement itself and reports what fails.
            }
        },
        Qt::QueuedConnection);
}

platform::SqliteDb &HistoryBoxLoader::OpenReader(const QString &path)
{
    platform::SqliteDb &db = FReader->Db;
    // A file read on a disk that took no writes may change once the disk takes them again.
    if (!db.isOpen() || db.path() != path || db.diskTakesWritesAgain()) {
        FReader->Ahead.Clear();
        db.close();
        if (path.isEmpty())
            throw std::runtime_error("no history database is open");
        db.open(path, platform::SqliteDb::OpenMode::ReadOnly);
        db.setBusyTimeout(std::chrono::milliseconds(2000));
        // A long box looks up the recipients of note after note in an index larger than the
        // default cache: with its pages kept, the statement reads each of them once. The pages
        // are given back after each load.
        db.exec("PRAGMA cache_size=-16384");
        // Reads the schema now, ahead of the first load, rather than when that load prepares.
        db.exec("select count(*) from sqlite_master");
    }
    return db;
}

void HistoryBoxLoader::Cancel()
{
    FLatest.fetch_add(1000000);
    Interrupt();
}

void HistoryBoxLoader::CloseReader()
{
    Cancel();
    QMetaObject::invokeMethod(
        FWorker,
        [this] {
            FReader->Ahead.Clear();
            FReader->Db.close();
        },
        Qt::BlockingQueuedConnection);
}

void HistoryBoxLoader::Interrupt()
{
    QMutexLocker lock(&FHandleLock);
    if (FRunningHandle)
        sqlite3_interrupt(FRunningHandle);
}

void HistoryBoxLoader::Run(const BoxRequest &request)
{
    auto result = std::make_shared<LoadedBox>();
    result->Generation = request.Generation;
    result->Box = request.Box;
    if (request.Generation == FLatest.load()) {
        QElapsedTimer timer;
        timer.start();
        try {
            platform::SqliteDb &db = OpenReader(request.Path);
            {
                QMutexLocker lock(&FHandleLock);
                FRunningHandle = db.handle();
            }
            // Each page but the last goes to the window as soon as it is read.
            const BoxPageSink deliverPage = [&](LoadedBox &page) {
                auto chunk = std::make_shared<LoadedBox>(std::move(page));
                chunk->Generation = request.Generation;
                chunk->Box = request.Box;
                chunk->Ok = true;
                chunk->Final = false;
                chunk->Page = result->Page++;
                const bool first = chunk->Page == 0;
                Deliver(std::move(chunk));
                // The window's thread was just woken for the first rows, often on this core:
                // it shows them now rather than after this thread's time slice.
                if (first)
                    QThread::yieldCurrentThread();
            };
            // A newer request may have come between the check above and publishing the handle.
            if (request.Generation == FLatest.load())
                RunBoxQuery(db, request, *result, deliverPage, &FReader->Ahead);
            result->Ok = true;
        } catch (const std::exception &error) {
            result->Error = QString::fromUtf8(error.what());
        }
        {
            QMutexLocker lock(&FHandleLock);
            FRunningHandle = nullptr;
        }
        result->QueryMs = timer.elapsed();
        if (!result->Ok && request.Generation == FLatest.load())
            TLogThread::Log(QStringLiteral("ERROR"),
                            QStringLiteral("TFrm_History.Tm_ViewListTimer > ") + result->Error);
    }
    result->Final = true;
    Deliver(std::move(result));
    if (FReader->Db.isOpen()) {
        try {
            FReader->Db.exec("PRAGMA shrink_memory");
        } catch (const std::exception &) {
            // The pages stay cached until the next load; nothing is lost.
        }
    }
}

void HistoryBoxLoader::Deliver(std::shared_ptr<LoadedBox> page)
{
    QMetaObject::invokeMethod(
        this,
        [this, page] {
            if (page->Final)
                --FBusy;
            if (page->Generation == FLatest.load())
                emit Loaded(page);
        },
        Qt::QueuedConnection);
}
