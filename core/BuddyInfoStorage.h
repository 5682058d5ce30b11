#pragma once
// How the fixed records keep their texts in memory. A record of 12,600 bytes of 256-byte text
// fields is mostly zeros: a member fills a dozen short fields. A record therefore keeps only the
// fields that are set, each in an eight-byte slot: texts of up to seven bytes inside the slot,
// longer ones in a reference-counted heap text. Texts that many records repeat (units,
// organisations, positions, grades) come from one table of shared texts, so a unit name is kept
// once however many members carry it. Heap texts are immutable and their counts atomic: records
// built on a worker thread may share texts with records on the main thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <atomic>

namespace RecordStorage {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN && sizeof(void *) <= 8,
              "a slot keeps its inline tag in the low byte of a pointer-sized word");

struct THeapText
{
    std::atomic<int> Ref;
    quint8 Length;
    // All 255 bytes after the length byte are kept: a loaded field with bytes after its text.
    bool Whole;
    char Data[1];
};

// One set text field: an inline text (tag bit 1, length in bits 1..3, bytes 1..7) or a heap text.
using TSlot = quint64;

inline bool IsInline(TSlot slot)
{
    return (slot & 1u) != 0;
}
inline THeapText *HeapOf(TSlot slot)
{
    return reinterpret_cast<THeapText *>(static_cast<quintptr>(slot));
}
inline void Retain(TSlot slot)
{
    if (!IsInline(slot))
        HeapOf(slot)->Ref.fetch_add(1, std::memory_order_relaxed);
}
void Release(TSlot slot);

// text: 1..255 bytes. shared: look the text up in the shared-text table first.
TSlot MakeSlot(QByteArrayView text, bool shared);
// field: a whole 256-byte field whose bytes after the text are not all zero.
TSlot MakeWholeSlot(const char *field);

// The text of a slot; points into the slot (which must stay where it is) or its heap text.
inline QByteArrayView View(const TSlot &slot)
{
    if (IsInline(slot))
        return QByteArrayView(reinterpret_cast<const char *>(&slot) + 1, qsizetype((slot >> 1) & 7u));
    const THeapText *text = HeapOf(slot);
    return QByteArrayView(text->Data, text->Length);
}

// Writes the 256-byte field (length byte, text, zeros or the kept bytes) of a slot.
void WriteField(const TSlot &slot, char *field);

// Drops the shared texts that no record holds any more (at logout). Returns how many remain.
qsizetype PurgeSharedTexts();

} // namespace RecordStorage
