#pragma once
// A KeptRoom looked after by a thread of its own while a run lives, so that neither taking the
// room (a reserve of real blocks, zeros written where the file system cannot allocate) nor
// writing and syncing its mark ever holds the thread that asks: a slow, stalled or frozen disk
// keeps only this thread waiting. Marks coalesce: only the text asked last is written, and only
// when it differs from what the mark holds. At the end the run takes the room back (finish())
// and uses it directly.

#include "platform/KeptRoom.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

class RoomKeeper
{
public:
    explicit RoomKeeper(KeptRoom &room);
    ~RoomKeeper();
    RoomKeeper(const RoomKeeper &) = delete;
    RoomKeeper &operator=(const RoomKeeper &) = delete;

    // Starts the thread, which takes the room first (KeptRoom::take); taken is then called from
    // context's event loop, never once context has gone.
    void start(const QString &folder, const QString &name, qint64 reserveBytes, QObject *context,
               std::function<void()> taken);
    // The mark is to say text; the room is taken again first where it is not whole.
    void mark(const QString &text);
    // The room is taken again (or its reserve put back) where it is not whole.
    void takeAgain();
    // Whether the room was whole when the thread last looked.
    bool whole() const { return FWhole; }
    // What the marks of ended runs said (KeptRoom::takeEnded), once each.
    QList<KeptRoom::Ended> takeEnded();
    // Waits for the work under way and what was asked before, then ends the thread: the room is
    // the caller's again. Nothing more is done for the run.
    void finish();

private:
    void run();
    void work(bool take, bool again, const std::optional<QString> &text);
    void collectEnded();

    KeptRoom &FRoom;
    QString FFolder;
    QString FName;
    qint64 FReserveBytes = 0;
    QObject *FContext = nullptr;
    std::function<void()> FTaken;
    std::thread FThread;
    std::mutex FLock;
    std::condition_variable FWake;
    // Asked and not yet done, under FLock.
    bool FTake = false;
    bool FAgain = false;
    std::optional<QString> FText;
    bool FStop = false;
    QList<KeptRoom::Ended> FEnded;
    // The thread's own: what the mark is to say, and what it says as this run last wrote it.
    std::optional<QString> FWanted;
    std::optional<QString> FWritten;
    std::atomic<bool> FWhole{false};
};

} // namespace platform
