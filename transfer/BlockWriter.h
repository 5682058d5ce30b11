#pragma once
// Writes the blocks of one file on a thread of its own and computes their CRC in the same pass,
// so that a receiving transfer thread can acknowledge a block and read the next one while the
// previous one goes to the disk. At most two blocks wait.

#include "transfer/PeerRecords.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <optional>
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
    // touches it again only after Drain. With keepModified, every block is on the disk once
    // written and the file gets that modification time back after it (a file of the person's
    // continued in place shows that nobody but the receive wrote it since).
    void Begin(QFile *file, const TCrc32 &crc, std::optional<timespec> keepModified = std::nullopt);
    // Queues a copy of n bytes; false once a write has failed.
    bool Add(const char *data, int n);
    // Waits until every queued block is written; false when a write failed (see ErrorText).
    bool Drain();
    TCrc32 Crc() const { return FCrc; }
    QString ErrorText() const { return FError; }

private:
    void Run();
    static bool WriteWhole(QFile &file, const QByteArray &block, const std::optional<timespec> &keepModified);

    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<QByteArray> FQueue;
    bool FBusy = false;
    bool FStop = false;
    bool FFailed = false;
    QString FError;
    QFile *FFile = nullptr;
    std::optional<timespec> FKeepModified;
    TCrc32 FCrc;
    std::thread FThread;
};
