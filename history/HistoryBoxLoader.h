#pragma once
// Loads the rows of a message-box box on a worker thread, through a read-only connection of its
// own to the history file, so that the window stays responsive while hundreds of thousands of
// notes are read and grouped and a save of the store never waits for the reader. The note boxes
// arrive in pages as the statement steps them (a small first page, then growing ones), so the
// first rows show long before the last are read; past the first few hundred rows the records are
// made on a second thread while the statement steps on. A newer load supersedes an older one: the
// older query is interrupted and its pages dropped.

#include "history/HistoryQuery.h"
#include "history/HistoryRecords.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

struct sqlite3;
namespace platform {
class SqliteDb;
}

struct BoxRequest
{
    int Generation = 0;
    int Box = 0;
    QString Path;       // the history file
    TNoteFilter Filter; // dates, search and buddy filter
    QDateTime Now;      // sent-note statuses are taken against it; unset: when the load starts
    // Records of the first page of a note box; later pages grow up to PageLimit. Each page the
    // list takes lays out all its rows again, so past the first screens pages are few and large.
    qsizetype FirstPage = 64;
    qsizetype PageLimit = 65536;
};

struct LoadedBox
{
    int Generation = 0;
    int Box = 0;
    bool Ok = false;
    QString Error;
    QList<TMsgHistory> Notes;
    QList<TNotifyHistory> Notifies;
    QList<TDialogHistory> Dialogs;
    QList<TFileHistory> Files;
    QList<qint64> DateKeys; // one per record of the box's list
    qint64 QueryMs = 0;     // time spent in the query and grouping
    // Page 0 replaces the list, a later page is appended to it; the final page ends the load
    // (with Ok and Error of the whole load).
    int Page = 0;
    bool Final = true;
    // Final page: every record of the load came with a date key no greater than the one before.
    bool NewestFirst = true;
};

class HistoryBoxLoader : public QObject
{
    Q_OBJECT
public:
    explicit HistoryBoxLoader(QObject *parent = nullptr);
    ~HistoryBoxLoader() override;

    // Starts loading; an older load still queued or running is dropped.
    void Load(const BoxRequest &request);
    // Opens the reader's connection to path ahead of the first load.
    void Prepare(const QString &path);
    // Compiles the statement of a note box on the reader ahead of the load that runs it (the
    // request's box, filter and path; a load of another statement compiles its own).
    void PrepareBox(const BoxRequest &request);
    // Drops every load in flight.
    void Cancel();
    // Drops every load and closes the reader's connection; returns once it is closed (a running
    // query is interrupted first, so this is short). The next load or Prepare opens it again.
    void CloseReader();
    bool Busy() const { return FBusy.load() > 0; }

signals:
    // On the loader's thread (the main thread), only for the newest request: every page of it,
    // in order, the final one last.
    void Loaded(std::shared_ptr<LoadedBox> result);

private:
    void Run(const BoxRequest &request);
    void Interrupt();
    void Deliver(std::shared_ptr<LoadedBox> page);
    platform::SqliteDb &OpenReader(const QString &path); // on the worker thread

    QThread FThread;
    QObject *FWorker = nullptr;
    std::atomic<int> FLatest{0};
    std::atomic<int> FBusy{0};
    QMutex FHandleLock;
    sqlite3 *FRunningHandle = nullptr; // the connection while a query runs, for interrupting it
    struct Reader;
    std::unique_ptr<Reader> FReader; // used on the worker thread only
};

// Runs the query of a box on db and fills result (its records and their date keys); a note box
// hands its pages to deliverPage when one is given, result keeps the last of them, and runs a
// statement ahead keeps for it. Throws platform::SqliteError. HistoryBoxQueries.cpp.
using BoxPageSink = std::function<void(LoadedBox &page)>;
void RunBoxQuery(platform::SqliteDb &db, const BoxRequest &request, LoadedBox &result,
                 const BoxPageSink &deliverPage = {}, HistoryQuery::PreparedAhead *ahead = nullptr);
// The statement of a note box's request, as RunBoxQuery runs it; empty for other boxes.
QByteArray NoteBoxSql(const BoxRequest &request);
