#pragma once
// Room put aside while a disk still takes writes, for what a program must keep at its end when
// the disk no longer does (full, a file-size limit, turned read-only by the kernel).
//
// The room is two files in a folder, <name>~<token>.mark and <name>~<token>.reserve: a reserve of
// real blocks that is given back when a kept file finds no room, and a mark of fixed size,
// written in place (no new blocks), that says what waits only in memory. The room outlives the
// run that made it: a run that ends leaves both standing (the mark emptied when nothing was lost),
// and the next run of that name adopts them without writing a new block, so a disk that filled
// while no run lived still has the room. An end gives back only the blocks its kept files take,
// so what is left of the reserve stands for the next run, also on a disk that stays full; a run
// that adopts a reserve short of its size keeps what it can in that. A run that finds none
// standing makes its own, and one that cannot (the disk full already) tries again once the disk
// takes writes; a reserve short of its size is made whole the same way.
//
// A living run holds a lock on its mark; nothing of a locked mark is touched. Two runs of a name
// keeping into one folder (a home shared by two computers) thus each have room of their own, and
// each leaves it standing at its end. A start adopts one standing room (the one with the most
// reserve) and removes the others once it has read their marks, so a folder never holds more
// rooms than runs of the name lived at once.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <functional>
#include <limits>

namespace platform {

class KeptRoom
{
public:
    KeptRoom() = default;
    ~KeptRoom();
    KeptRoom(const KeptRoom &) = delete;
    KeptRoom &operator=(const KeptRoom &) = delete;

    // Adopts the room an ended run of name left standing in folder, or makes new room there, and
    // puts its reserve to reserveBytes where the disk takes that now. False when no mark could be
    // had; takeAgain() then tries again. Room taken before is left standing first.
    bool take(const QString &folder, const QString &name, qint64 reserveBytes);
    bool taken() const { return FMark >= 0; }
    // Whether the reserve holds all its bytes.
    bool whole() const { return taken() && FReserved >= FReserveBytes; }
    // Takes the room, or puts back what its reserve lacks, when it is not whole and the last try
    // was long enough ago (setRetryAfter); cheap when there is nothing to do. True when whole now.
    bool takeAgain();
    // Unique to this run, ordered by time: names of files this run keeps may carry it.
    QString token() const { return FToken; }
    static QString newToken();

    // Writes text into the mark in place and syncs it; empty says nothing waits. Text longer
    // than the mark holds is cut. False when the disk refused the write; a failed sync alone
    // counts as written (the bytes stand as a kept file's would).
    bool mark(const QString &text);
    // Gives at least bytes of the reserve's blocks back to the disk, whole blocks from its end
    // (for a kept file that found no room); the rest stays standing. False when there was
    // nothing to give.
    bool giveBack(qint64 bytes = std::numeric_limits<qint64>::max());
    // Runs write, which says whether it went in and sets error to the errno it met when not; where
    // it found no room, gives back what a file of bytes needs and runs it again, twice as much
    // each time, until it goes in or the reserve is gone; what a write that never went in had
    // freed is taken again where the disk lets it, and so is, once the run ends (drop(), leave()),
    // what writes that went in were given beyond what they kept. An end thus takes from the room
    // only what it writes, and the rest stands for the next run.
    bool writeInRoom(qint64 bytes, const std::function<bool(int &error)> &write);
    // The run ends with nothing waiting: the mark is emptied, and the room stands for the next run.
    void drop();
    // The run ends with what the mark says: the room stands, its mark for the next start to tell.
    void leave();

    struct Ended
    {
        QString token;
        QString text; // what waited, as the run's mark last said; empty when nothing did
    };
    // What the marks of ended runs, found by take() and takeAgain(), said was lost; each once,
    // oldest first.
    QList<Ended> takeEnded();

    // How much a mark holds.
    static constexpr qint64 MarkBytes = 4096;
    // How long takeAgain() waits after a try before it writes again (ten seconds at first).
    void setRetryAfter(qint64 milliseconds) { FRetryAfter = milliseconds; }

private:
    bool adoptOrMake();
    bool fillReserve(qint64 upTo);
    void takeBackFree(qint64 upTo);
    void release();

    int FMark = -1;
    QString FFolder;
    QString FName;
    QString FMarkPath;
    QString FReservePath;
    QString FToken;
    qint64 FReserveBytes = 0;
    qint64 FReserved = 0;
    // What the reserve held before this run's end gave back for writes that went in.
    qint64 FGivenBackFrom = 0;
    QElapsedTimer FLastTry;
    qint64 FRetryAfter = 10000;
    QList<Ended> FEnded;
};

// Whether a failed write's errno was a lack of room: a full disk, a quota, a file-size limit.
bool isLackOfRoom(int error);

} // namespace platform
