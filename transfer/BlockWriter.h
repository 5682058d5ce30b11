#pragma once
// Writes the blocks of one file on a thread of its own and computes their CRC in the same pass,
// so that a receiving transfer thread can acknowledge a block and read the next one while the
// previous one goes to the disk. At most two blocks wait.

#include "transfer/PeerRecords.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class QFile;

class TBlockWriter
{
public:
    TBlockWriter();
    ~TBlockWriter();
    TBlockWriter(const TBlockWriter &) = delete;
    TBlockWriter &operator=(const TBlockWriter &) = delete;

    // A new file (open, positioned) whose CRC so far is crc; the caller keeps the file and
    // touches it again only after Drain.
    void Begin(QFile *file, const TCrc32 &crc);
    // Queues a copy of n bytes; false once a write has failed.
    bool Add(const char *data, int n);
    // Waits until every queued block is written; false when a write failed (see ErrorText).
    bool Drain();
    TCrc32 Crc() const { return FCrc; }
    QString ErrorText() const { return FError; }

private:
    void Run();
    static bool WriteWhole(QFile &file, const QByteArray &block);

    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<QByteArray> FQueue;
    bool FBusy = false;
    bool FStop = false;
    bool FFailed = false;
    QString FError;
    QFile *FFile = nullptr;
    TCrc32 FCrc;
    std::thread FThread;
};
