#include "transfer/BlockWriter.h"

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

void TBlockWriter::Begin(QFile *file, const TCrc32 &crc)
{
    Drain();
    std::lock_guard<std::mutex> lock(FLock);
    FFile = file;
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
    FChanged.wait(lock, [this] { return (FQueue.empty() && !FBusy) || FFailed; });
    FQueue.clear();
    return !FFailed;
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
        FBusy = true;
        QFile *file = FFile;
        lock.unlock();
        const bool ok = file && file->write(block) == block.size();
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
