#pragma once
// Room put aside while a disk still takes writes, for what a program must keep at its end when
// the disk no longer does (full, a file-size limit, turned read-only by the kernel).
//
// A run takes two files of its own in a folder: a reserve of real blocks (written, not sparse)
// that is given back when the kept file finds no room, and a mark of fixed size, written in
// place (no new blocks), that says what waits. While the run lives it holds a lock on its mark.
// The next start finds the marks of runs that ended (their locks gone) and tells what a mark
// still names: the end could keep nothing more, not even a word, but the mark was written
// before. Each run's files carry a token of their own, so two programs keeping into one folder
// (a home shared by two computers) never touch each other's.

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

class KeptRoom
{
public:
    KeptRoom() = default;
    ~KeptRoom();
    KeptRoom(const KeptRoom &) = delete;
    KeptRoom &operator=(const KeptRoom &) = delete;

    // Puts the mark (empty) and a reserve of reserveBytes into folder, as <name>~<token>.mark and
    // .reserve; false (nothing left behind) when the disk does not take them now. Any room
    // taken before is dropped first.
    bool take(const QString &folder, const QString &name, qint64 reserveBytes);
    bool taken() const { return FMark >= 0; }
    // Unique to this run, ordered by time: names of files this run keeps may carry it.
    QString token() const { return FToken; }
    static QString newToken();

    // Writes text into the mark in place and syncs it; empty says nothing waits. Text longer
    // than the mark holds is cut. False when the disk refused even that.
    bool mark(const QString &text);
    // Gives the reserve's blocks back to the disk (for a kept file that found no room).
    bool giveBack();
    // The run ends with nothing waiting: the mark and the reserve go.
    void drop();
    // The run ends with what the mark says: the reserve goes, the mark stays for the next start.
    void leave();

    struct Ended
    {
        QString token;
        QString text; // what waited, as the run's mark last said; empty when nothing did
    };
    // The marks of runs of name in folder that ended (no lock held), oldest first; each is
    // removed with its reserve. Runs still living are left alone.
    static QList<Ended> takeEnded(const QString &folder, const QString &name);

    // How much a mark holds.
    static constexpr qint64 MarkBytes = 4096;

private:
    void close();

    int FMark = -1;
    QString FMarkPath;
    QString FReservePath;
    QString FToken;
};

// Whether a failed write's errno was a lack of room: a full disk, a quota, a file-size limit.
bool isLackOfRoom(int error);

} // namespace platform
