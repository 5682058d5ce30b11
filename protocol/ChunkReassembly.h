#pragma once
// What the DAT and MES reassembly stores share: the slots of one message being put together,
// the message under its lock, and the bounded list of messages in progress. Chunks come from
// other users, so a message never has more slots than a sane message needs, and messages that
// do not complete are dropped after a while, beyond a count per sender, and when the chunks
// held grow too large.

#include "core/LoginScopedStore.h"
#include "protocol/BasePacketBase.h"

#include <QMutex>
#include <QMutexLocker>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// The slots of one message; Chunk has ChunkIndex, ChunkCount, Text and Body.
template<class Chunk> class ChunkSlots
{
public:
    // Whether chunk belongs to the message whose reference chunk is ref.
    using SameMessage = bool (*)(const Chunk &ref, const Chunk &chunk);

    // Moves chunk into its slot when it belongs here. The first chunk sets the slot count. A slot
    // already filled takes only a repeat of the same chunk: a different text there belongs to
    // another message that the header tokens cannot tell apart.
    bool Add(Chunk &chunk, SameMessage same)
    {
        if (slots_.empty()) {
            if (chunk.ChunkCount <= 0 || chunk.ChunkCount > PacketLimits::MaxChunkCount || chunk.ChunkIndex < 0 ||
                chunk.ChunkIndex >= chunk.ChunkCount)
                return false;
            slots_.resize(size_t(chunk.ChunkCount));
            refIndex_ = chunk.ChunkIndex;
            held_ = SizeOf(chunk);
            filled_ = 1;
            slots_[size_t(refIndex_)] = std::make_unique<Chunk>(std::move(chunk));
            return true;
        }
        if (!same(Reference(), chunk) || chunk.ChunkIndex < 0 || size_t(chunk.ChunkIndex) >= slots_.size())
            return false;
        auto &slot = slots_[size_t(chunk.ChunkIndex)];
        if (slot && !SameContent(*slot, chunk))
            return false;
        held_ += SizeOf(chunk) - (slot ? SizeOf(*slot) : 0);
        filled_ += slot ? 0 : 1;
        slot = std::make_unique<Chunk>(std::move(chunk));
        return true;
    }

    bool IsComplete() const
    {
        return !slots_.empty() && qsizetype(slots_.size()) == Reference().ChunkCount &&
               filled_ == qsizetype(slots_.size());
    }

    bool IsEmpty() const { return slots_.empty(); }
    const Chunk &Reference() const { return *slots_[size_t(refIndex_)]; }
    qint32 RefIndex() const { return refIndex_; }
    const std::vector<std::unique_ptr<Chunk>> &Slots() const { return slots_; }

    // Bytes of text and body the slots hold.
    qsizetype HeldBytes() const { return held_; }

    void Clear()
    {
        slots_.clear();
        refIndex_ = 0;
        held_ = 0;
        filled_ = 0;
    }

private:
    static qsizetype SizeOf(const Chunk &c) { return c.Text.size() + c.Body.size(); }

    static bool SameContent(const Chunk &a, const Chunk &b)
    {
        if (!a.Text.isEmpty() || !b.Text.isEmpty())
            return a.Text == b.Text;
        return a.Body == b.Body;
    }

    std::vector<std::unique_ptr<Chunk>> slots_;
    qint32 refIndex_ = 0;
    qsizetype held_ = 0;
    qsizetype filled_ = 0;
};

// One message being put together, under its own lock. Chunk also has SenderID; a message kind
// derives from it and adds what the joined text becomes, taking Lock in its own members.
template<class Chunk> class ChunkedMessage
{
public:
    using SameMessage = typename ChunkSlots<Chunk>::SameMessage;

    ChunkedMessage(const ChunkedMessage &) = delete;
    ChunkedMessage &operator=(const ChunkedMessage &) = delete;

    // Takes chunk (moved in) when it belongs to this message: same tells that from the first
    // chunk stored; its index must lie inside the message.
    bool AddPacket(Chunk &chunk)
    {
        QMutexLocker locker(&Lock);
        return Chunks.Add(chunk, same_);
    }

    bool IsComplete() const
    {
        QMutexLocker locker(&Lock);
        return Chunks.IsComplete();
    }

    void Clear()
    {
        QMutexLocker locker(&Lock);
        Chunks.Clear();
    }

    qint32 RefIndex() const
    {
        QMutexLocker locker(&Lock);
        return Chunks.RefIndex();
    }

    // The sender of the first chunk stored.
    QByteArray SenderKey() const
    {
        QMutexLocker locker(&Lock);
        return Chunks.IsEmpty() ? QByteArray() : Chunks.Reference().SenderID;
    }

    qsizetype HeldBytes() const
    {
        QMutexLocker locker(&Lock);
        return Chunks.HeldBytes();
    }

protected:
    explicit ChunkedMessage(SameMessage same)
        : same_(same)
    {}

    // Copies the chunks of source into empty slots here, in slot order; the caller holds
    // source's lock.
    void CopyChunksOf(const ChunkedMessage &source)
    {
        for (const auto &slot : source.Chunks.Slots()) {
            if (!slot)
                continue;
            Chunk chunk = *slot;
            Chunks.Add(chunk, same_);
        }
    }

    mutable QMutex Lock;
    ChunkSlots<Chunk> Chunks;

private:
    SameMessage same_;
};

// Bounds of a reassembly store.
struct ReassemblyLimits
{
    qint64 MaxAgeMs = 5 * 60 * 1000; // since the message's last chunk
    int MaxPerSender = 16;
    int MaxMessages = 256;
    qsizetype MaxHeldBytes = 64 * 1024 * 1024;
};

// Milliseconds of a steady clock; tests pass their own.
using ReassemblyClock = std::function<qint64()>;

inline qint64 SteadyClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The messages in progress of one store, under the store's lock. Data offers AddPacket(Chunk &),
// IsComplete(), HeldBytes() and SenderKey(); the store's lock is always taken before a message's.
template<class Data, class Chunk> class PendingMessages
{
public:
    explicit PendingMessages(ReassemblyClock clock = SteadyClockMs, ReassemblyLimits limits = {})
        : clock_(std::move(clock))
        , limits_(limits)
    {}

    // Adds chunk to its message, starting one when none takes it. A complete message leaves the
    // list and goes to the caller, so nothing else can free it while the caller works on it.
    std::unique_ptr<Data> Add(Chunk chunk)
    {
        QMutexLocker locker(&lock_);
        const qint64 now = clock_();
        DropExpired(now);
        auto it = entries_.begin();
        for (; it != entries_.end(); ++it)
            if (it->data->AddPacket(chunk))
                break;
        if (it == entries_.end()) {
            auto data = std::make_unique<Data>();
            if (!data->AddPacket(chunk))
                return nullptr; // a bad index: dropped, no message kept
            MakeRoomFor(data->SenderKey());
            entries_.push_back({std::move(data), now});
            it = entries_.end() - 1;
        }
        it->touched = now;
        it->bytes = it->data->HeldBytes();
        if (it->data->IsComplete()) {
            std::unique_ptr<Data> done = std::move(it->data);
            entries_.erase(it);
            return done;
        }
        DropWhileOverBudget();
        return nullptr;
    }

    void Clear()
    {
        QMutexLocker locker(&lock_);
        while (!entries_.empty())
            entries_.pop_back();
    }

    int Count() const
    {
        QMutexLocker locker(&lock_);
        return int(entries_.size());
    }

private:
    struct Entry
    {
        std::unique_ptr<Data> data;
        qint64 touched;
        qsizetype bytes = 0;
    };

    void DropExpired(qint64 now)
    {
        std::erase_if(entries_, [&](const Entry &e) { return now - e.touched > limits_.MaxAgeMs; });
    }

    // Drops the oldest messages of sender beyond its share, and the oldest of all beyond the
    // store's, before a new message of sender is listed.
    void MakeRoomFor(const QByteArray &sender)
    {
        int ofSender = 0;
        for (const Entry &e : entries_)
            ofSender += e.data->SenderKey() == sender;
        for (auto it = entries_.begin(); ofSender >= limits_.MaxPerSender && it != entries_.end();) {
            if (it->data->SenderKey() == sender) {
                it = entries_.erase(it);
                --ofSender;
            } else {
                ++it;
            }
        }
        while (int(entries_.size()) >= limits_.MaxMessages)
            entries_.erase(entries_.begin());
    }

    void DropWhileOverBudget()
    {
        qsizetype held = 0;
        for (const Entry &e : entries_)
            held += e.bytes;
        while (held > limits_.MaxHeldBytes && !entries_.empty()) {
            held -= entries_.front().bytes;
            entries_.erase(entries_.begin());
        }
    }

    mutable QMutex lock_;
    std::vector<Entry> entries_;
    ReassemblyClock clock_;
    ReassemblyLimits limits_;
};

// The messages in progress of one login, of one kind; the user record owns it.
template<class Data, class Chunk> class ReassemblyStore : public LoginScopedStore
{
public:
    explicit ReassemblyStore(ReassemblyClock clock = SteadyClockMs, ReassemblyLimits limits = {})
        : Messages(std::move(clock), limits)
    {}

    // Adds a received chunk; answers its message when that is now complete. The complete message
    // is no longer listed: the caller owns it.
    std::unique_ptr<Data> AddPacket(Chunk chunk) { return Messages.Add(std::move(chunk)); }
    void Clear() { Messages.Clear(); }
    void Reset() override { Clear(); }
    // Messages still incomplete.
    int Count() const { return Messages.Count(); }

private:
    PendingMessages<Data, Chunk> Messages;
};
