/*
 * Hands slow disk work on a room to one worker thread through a small mailbox of flags and a
 * latest text, guarded by a mutex. Requests fill the mailbox and wake the worker, which empties it
 * and then works with the mutex released. Requests made before start() or after finish() are
 * dropped, and the room may be used directly only once finish() has joined the worker.
 */
#include "platform/RoomKeeper.h"

#include <utility>

namespace platform {

RoomKeeper::RoomKeeper(KeptRoom &room)
    : FRoom(room)
{
}

RoomKeeper::~RoomKeeper()
{
    finish();
}

void RoomKeeper::start(const QString &folder, const QString &name, qint64 reserveBytes, QObject *context,
                       std::function<void()> taken)
{
    // Assigning to a std::thread that is still joinable terminates the program, so an earlier run
    // is joined first; with no worker alive, the fields below need no lock.
    finish();
    FContext = context;
    FTaken = std::move(taken);
    FFolder = folder;
    FName = name;
    FReserveBytes = reserveBytes;
    FWanted.reset();
    FWritten.reset();
    FWhole = false;
    {
        const std::lock_guard<std::mutex> guard(FLock);
        FStop = false;
        FTake = true;
    }
    FThread = std::thread([this] { run(); });
}

void RoomKeeper::mark(const QString &text)
{
    const std::lock_guard<std::mutex> guard(FLock);
    if (!FThread.joinable())
        return;
    // Overwrites a text still waiting: "a", "b", "c" marked during one slow write leave only "c".
    FText = text;
    FWake.notify_one();
}

void RoomKeeper::takeAgain()
{
    const std::lock_guard<std::mutex> guard(FLock);
    if (!FThread.joinable())
        return;
    FAgain = true;
    FWake.notify_one();
}

QList<KeptRoom::Ended> RoomKeeper::takeEnded()
{
    const std::lock_guard<std::mutex> guard(FLock);
    return std::exchange(FEnded, {});
}

void RoomKeeper::finish()
{
    if (!FThread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> guard(FLock);
        FStop = true;
        FWake.notify_one();
    }
    FThread.join();
    // What the last marks of ended runs said is still told.
    FEnded << FRoom.takeEnded();
}

void RoomKeeper::run()
{
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        FWake.wait(lock, [this] { return FStop || FTake || FAgain || FText; });
        // FStop alone ends the loop, so requests pending at finish() are still carried out.
        if (!FTake && !FAgain && !FText)
            return; // asked to stop with nothing left to do
        const bool take = std::exchange(FTake, false);
        const bool again = std::exchange(FAgain, false);
        const std::optional<QString> text = std::exchange(FText, std::nullopt);
        lock.unlock();
        work(take, again, text);
        lock.lock();
    }
}

void RoomKeeper::collectEnded()
{
    const QList<KeptRoom::Ended> ended = FRoom.takeEnded();
    const std::lock_guard<std::mutex> guard(FLock);
    FEnded << ended;
}

void RoomKeeper::work(bool take, bool again, const std::optional<QString> &text)
{
    if (take) {
        FRoom.take(FFolder, FName, FReserveBytes);
        // A room adopted or made has its mark emptied.
        FWritten = FRoom.taken() ? std::optional<QString>(QString()) : std::nullopt;
        FWhole = FRoom.whole();
        collectEnded();
        if (FContext && FTaken)
            QMetaObject::invokeMethod(FContext, FTaken, Qt::QueuedConnection);
    }
    if (text)
        FWanted = *text;
    // Remembered because a mark gained by the retake starts empty: FWritten must then be "", or an
    // unchanged text would be taken as already written.
    const bool hadMark = FRoom.taken();
    if ((again || text) && !FRoom.whole())
        FRoom.takeAgain();
    if (!hadMark && FRoom.taken())
        FWritten = QString();
    // A text not written yet (no mark, or the disk refused it) is written at a later retake.
    if (FWanted && FRoom.taken() && FWritten != FWanted && FRoom.mark(*FWanted))
        FWritten = FWanted;
    FWhole = FRoom.whole();
    collectEnded();
}

} // namespace platform
