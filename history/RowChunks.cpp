#include "history/RowChunks.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace RowChunks {

namespace {

constexpr qsizetype FirstChunkRows = 16;
constexpr qsizetype LastChunkRows = 2048;
// The first rows are consumed on the stepping thread, before the consuming thread is started, so
// that they reach the consumer without waiting on another thread.
constexpr qsizetype RowsInTurn = 512;
// Chunks stepped and not yet consumed: enough that neither side waits on the other for long,
// few enough that a slow consumer does not make the stepping side copy the whole list.
constexpr size_t ChunksInFlight = 4;

// Full chunks from the stepping side to the consuming side, and emptied ones back.
class Channel
{
public:
    // The stepping side: an empty chunk, waiting while every chunk is full; null once the
    // consuming side has stopped.
    std::unique_ptr<Chunk> TakeEmpty(qsizetype fields)
    {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [&] { return FStopped || !FEmpty.empty() || FMade < ChunksInFlight; });
        if (FStopped)
            return nullptr;
        if (FEmpty.empty()) {
            ++FMade;
            return std::make_unique<Chunk>(fields);
        }
        auto chunk = std::move(FEmpty.front());
        FEmpty.pop_front();
        return chunk;
    }
    void PutFull(std::unique_ptr<Chunk> chunk)
    {
        std::lock_guard lock(FLock);
        FFull.push_back(std::move(chunk));
        FChanged.notify_all();
    }
    // The stepping side has ended: the consuming side ends after the chunks already full.
    void Finish()
    {
        std::lock_guard lock(FLock);
        FFinished = true;
        FChanged.notify_all();
    }

    // The consuming side: the next full chunk, null once none is left and none will come.
    std::unique_ptr<Chunk> TakeFull()
    {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [&] { return FFinished || !FFull.empty(); });
        if (FFull.empty())
            return nullptr;
        auto chunk = std::move(FFull.front());
        FFull.pop_front();
        return chunk;
    }
    void PutEmpty(std::unique_ptr<Chunk> chunk)
    {
        chunk->Clear();
        std::lock_guard lock(FLock);
        FEmpty.push_back(std::move(chunk));
        FChanged.notify_all();
    }
    // The consuming side wants no more rows.
    void Stop()
    {
        std::lock_guard lock(FLock);
        FStopped = true;
        FChanged.notify_all();
    }
private:
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<std::unique_ptr<Chunk>> FFull, FEmpty;
    size_t FMade = 0;
    bool FFinished = false, FStopped = false;
};

// Steps and consumes in turn until about rowLimit rows were read (-1: no limit). False when the
// rows have ended or the consumer stopped them.
// Each row is consumed as soon as it is stepped (a chunk of one row, its memory kept), until
// rowLimit rows were read (-1: no limit). False when the rows have ended or the consumer stopped.
bool StreamInTurn(HistoryQuery::Cursor &rows, const QList<int> &columns, const Consumer &consume,
                  qsizetype rowLimit = -1)
{
    Chunk chunk(columns.size());
    for (qsizetype read = 0; rowLimit < 0 || read < rowLimit; ++read) {
        if (!rows.Next())
            return false;
        chunk.Clear();
        chunk.Add(rows, columns);
        if (!consume(chunk))
            return false;
    }
    return true;
}

void StreamConcurrently(HistoryQuery::Cursor &rows, const QList<int> &columns, const Consumer &consume)
{
    if (!StreamInTurn(rows, columns, consume, RowsInTurn))
        return;
    Channel channel;
    std::exception_ptr consumerError;
    std::thread consumer([&] {
        try {
            while (auto chunk = channel.TakeFull()) {
                if (!consume(*chunk))
                    break;
                channel.PutEmpty(std::move(chunk));
            }
        } catch (...) {
            consumerError = std::current_exception();
        }
        channel.Stop();
    });
    std::exception_ptr stepError;
    std::unique_ptr<Chunk> chunk;
    try {
        qsizetype size = FirstChunkRows;
        chunk = channel.TakeEmpty(columns.size());
        while (chunk && rows.Next()) {
            chunk->Add(rows, columns);
            if (chunk->Rows() < size)
                continue;
            channel.PutFull(std::move(chunk));
            size = std::min(size * 2, LastChunkRows);
            chunk = channel.TakeEmpty(columns.size());
        }
    } catch (...) {
        stepError = std::current_exception();
    }
    // The rows stepped before the end, or before an error, are consumed all the same.
    if (chunk && chunk->Rows() > 0)
        channel.PutFull(std::move(chunk));
    channel.Finish();
    consumer.join();
    if (consumerError)
        std::rethrow_exception(consumerError);
    if (stepError)
        std::rethrow_exception(stepError);
}

} // namespace

void Chunk::Add(const HistoryQuery::Cursor &rows, const QList<int> &columns)
{
    for (const int column : columns) {
        const QByteArrayView field = rows.View(column);
        FBytes.insert(FBytes.end(), field.begin(), field.end());
        FEnds.push_back(FBytes.size());
    }
}

void Stream(HistoryQuery::Cursor &rows, const QList<int> &columns, bool concurrent, const Consumer &consume)
{
    if (concurrent)
        StreamConcurrently(rows, columns, consume);
    else
        StreamInTurn(rows, columns, consume);
}

} // namespace RowChunks
