/*
 * Holds note keys in two separate first-in-first-out queues and refuses a pair of keys that its
 * queue already has. Kind selects the queue through QueueOf, and the other methods treat its null
 * result as an unknown kind. Records are owned by the queues, so a pointer from Find lasts only
 * until its entry is removed.
 */
#include "protocol/SavedMsgInfo.h"

TSavedMsgInfo::Queue *TSavedMsgInfo::QueueOf(const QByteArray &kind)
{
    return kind == "1" ? &FKind1 : (kind == "4" ? &FKind4 : nullptr);
}

const TSavedMsgInfo::Queue *TSavedMsgInfo::QueueOf(const QByteArray &kind) const
{
    return kind == "1" ? &FKind1 : (kind == "4" ? &FKind4 : nullptr);
}

int TSavedMsgInfo::Find(const QByteArray &kind, const QByteArray &key1, const QByteArray &key2,
                        const TSavedMsgData **data) const
{
    if (data)
        *data = nullptr;
    const Queue *queue = QueueOf(kind);
    if (!queue)
        return -1;
    for (std::size_t i = 0; i < queue->size(); ++i) {
        const TSavedMsgData &entry = *(*queue)[i];
        if (entry.Key1 == key1 && entry.Key2 == key2) {
            if (data)
                *data = &entry;
            return int(i);
        }
    }
    return -1;
}

int TSavedMsgInfo::Add(std::unique_ptr<TSavedMsgData> &data)
{
    if (!data)
        return -1;
    Queue *queue = QueueOf(data->Kind);
    if (!queue)
        return -1;
    // A duplicate leaves data with the caller but still returns the count: with two entries
    // queued, a repeated pair returns 2.
    if (Find(data->Kind, data->Key1, data->Key2) < 0)
        queue->push_back(std::move(data));
    return int(queue->size());
}

void TSavedMsgInfo::Clear(const QByteArray &kind)
{
    // QueueOf gives null for an empty kind, so "both queues" needs its own branch.
    if (kind.isEmpty()) {
        FKind1.clear();
        FKind4.clear();
    } else if (Queue *queue = QueueOf(kind)) {
        queue->clear();
    }
}

int TSavedMsgInfo::TakeFirst(const QByteArray &kind, QByteArray &key1, QByteArray &key2)
{
    key1.clear();
    key2.clear();
    Queue *queue = QueueOf(kind);
    if (!queue || queue->empty())
        return 0;
    const int before = int(queue->size());
    // Both keys are copied before pop_front, which frees the record.
    key1 = queue->front()->Key1;
    key2 = queue->front()->Key2;
    queue->pop_front();
    return before;
}

int TSavedMsgInfo::Count(const QByteArray &kind) const
{
    const Queue *queue = QueueOf(kind);
    return queue ? int(queue->size()) : 0;
}
