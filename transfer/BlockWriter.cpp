#include "transfer/BlockWriter.h"

#include "transfer/ReceivePart.h"

#include <QFile>

TBlockWriter::TBlockWriter()
    : FThread([this] { Run(); })
{}

TBlockWriter::~TBlockWriter()
{
    {
        std::lock_guard<std::mutex> lock(FLock);
        FStop = true;
    }
    FChanged.notify_all();
    FThread.join();
}

void TBlockWriter::Begin(QFile *file, const TCrc32 &crc, std::optional<timespec> keepModified)
{
    Drain();
    std::lock_guard<std::mutex> lock(FLock);
    FFile = file;
    FKeepModified = keepModified;
    FCrc = crc;
    FFailed = false;
    FError.clear();
}

bool TBlockWriter::Add(const char *data, int n)
{
    QByteArray block(data, n);
    std::unique_lock<std::mutex> lock(FLock);
    FChanged.wait(lock, [this] { return FQueue.size() < 2 || FFailed; });
    if (FFailed)
        return false;
    FQueue.push_back(std::move(block));
    lock.unlock();
    FChanged.notify_all();
    return true;
}

bool TBlockWriter::Drain()
{
    std::unique_lock<std::mutex> lock(FLock);
    // Never while a block is being written: the caller touches the file next.
    FChanged.wait(lock, [this] { return !FBusy && (FQueue.empty() || FFailed); });
    FQueue.clear();
    return !FFailed;
}

bool TBlockWriter::WriteWhole(QFile &file, const QByteArray &block, const std::optional<timespec> &keepModified)
{
    if (keepModified)
        ReceivePart::MarkAdding(file, nullptr);
    // A disk that fills takes part of a block without an error; the next write names the reason.
    for (qint64 done = 0; done < block.size();) {
        const qint64 n = file.write(block.constData() + done, block.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    if (!keepModified)
        return true;
    if (!file.flush())
        return false;
    // Not worth failing a receive for: a file with another time is only never cut back.
    if (ReceivePart::KeepModified(file.handle(), &*keepModified))
        ReceivePart::MarkAdding(file, &*keepModified);
    return true;
}

void TBlockWriter::Run()
{
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        FChanged.wait(lock, [this] { return FStop || !FQueue.empty(); });
        if (FStop)
            return;
        QByteArray block = std::move(FQueue.front());
        FQueue.pop_front();
        if (FFailed)
            continue; // after a failed block nothing more goes to the file
        FBusy = true;
        QFile *file = FFile;
        const std::optional<timespec> keepModified = FKeepModified;
        lock.unlock();
        const bool ok = file && WriteWhole(*file, block, keepModified);
        if (ok)
            FCrc.Add(block.constData(), block.size());
        lock.lock();
        FBusy = false;
        if (!ok) {
            FFailed = true;
            FError = file ? file->errorString() : QStringLiteral("no file");
        }
        FChanged.notify_all();
    }
}
