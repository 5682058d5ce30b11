#pragma once
// The keys of notes that wait on a message server, between the list answers that announce
// them and the fetches that take them one at a time; one first-in-first-out queue per kind
// ("1" and "4"). Main thread only.

#include "core/LoginScopedStore.h"

#include <QByteArray>
#include <deque>
#include <memory>

struct TSavedMsgData
{
    QByteArray Kind; // "1" or "4"
    QByteArray Key1;
    QByteArray Key2;
};

class TSavedMsgInfo : public LoginScopedStore
{
public:
    void Reset() override { Clear(QByteArray()); }

    // Position of the entry with both keys in the queue of that kind, or -1 (data null).
    int Find(const QByteArray &kind, const QByteArray &key1, const QByteArray &key2,
             const TSavedMsgData **data = nullptr) const;
    // Takes the entry unless its keys are queued already; returns the queue's count, or -1 for
    // null or another kind. A record not taken stays with the caller.
    int Add(std::unique_ptr<TSavedMsgData> &data);
    // "1" or "4" empties that queue, an empty kind both, any other kind none.
    void Clear(const QByteArray &kind);
    // Gives the oldest entry's keys, drops it and returns the count before; 0 and empty keys
    // for an empty queue or another kind.
    int TakeFirst(const QByteArray &kind, QByteArray &key1, QByteArray &key2);
    int Count(const QByteArray &kind) const;

private:
    using Queue = std::deque<std::unique_ptr<TSavedMsgData>>;
    Queue *QueueOf(const QByteArray &kind);
    const Queue *QueueOf(const QByteArray &kind) const;

    Queue FKind1, FKind4;
};
