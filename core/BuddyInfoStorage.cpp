/*
 * Makes, shares and frees the heap texts behind the record slots. MakeSlot puts a short text into
 * the slot itself and a longer one on the heap, through one locked table if it is shared; each
 * heap slot owns one reference, which Release gives back. The table holds a reference of its own,
 * so a shared text outlives its last record until PurgeSharedTexts or program end.
 */
#include "core/BuddyInfoStorage.h"

#include <QHash>
#include <QMutex>
#include <cstdlib>
#include <cstring>
#include <new>

namespace RecordStorage {

namespace {

constexpr int FieldBytes = 256;
constexpr int TextBytes = 255;

THeapText *NewHeapText(const char *data, int length, int kept, bool whole)
{
    // Header and text share one block. kept counts the bytes stored, which for a whole field is
    // 255 even when length is less.
    void *memory = std::malloc(offsetof(THeapText, Data) + size_t(kept));
    if (!memory)
        throw std::bad_alloc();
    auto *text = new (memory) THeapText{{1}, quint8(length), whole, {}};
    std::memcpy(text->Data, data, size_t(kept));
    return text;
}

void FreeHeapText(THeapText *text)
{
    text->~THeapText();
    std::free(text);
}

// The table holds one reference of every text in it; a text whose only holder is the table
// can be dropped, and nobody can take it up again without the table's lock.
struct TSharedTexts
{
    QMutex Lock;
    QHash<QByteArray, THeapText *> Texts;

    ~TSharedTexts()
    {
        for (THeapText *text : std::as_const(Texts))
            Release(reinterpret_cast<quintptr>(text));
    }
};

TSharedTexts &SharedTexts()
{
    static TSharedTexts table;
    return table;
}

TSlot SlotOf(THeapText *text)
{
    return static_cast<TSlot>(reinterpret_cast<quintptr>(text));
}

} // namespace

void Release(TSlot slot)
{
    if (IsInline(slot))
        return;
    THeapText *text = HeapOf(slot);
    if (text->Ref.fetch_sub(1, std::memory_order_acq_rel) == 1)
        FreeHeapText(text);
}

TSlot MakeSlot(QByteArrayView text, bool shared)
{
    const auto length = int(text.size());
    Q_ASSERT(length > 0 && length <= TextBytes);
    if (length <= 7) {
        // Length 3 gives the tag byte 3 * 2 + 1 = 7. The odd low bit marks an inline text, since
        // heap addresses are even.
        TSlot slot = (TSlot(length) << 1) | 1u;
        std::memcpy(reinterpret_cast<char *>(&slot) + 1, text.data(), size_t(length));
        return slot;
    }
    if (!shared)
        return SlotOf(NewHeapText(text.data(), length, length, false));
    TSharedTexts &table = SharedTexts();
    QMutexLocker locker(&table.Lock);
    const QByteArray key = QByteArray::fromRawData(text.data(), length);
    if (const auto it = table.Texts.constFind(key); it != table.Texts.cend()) {
        // The lock and the table's own reference keep the text alive here, so its count cannot be
        // 0.
        it.value()->Ref.fetch_add(1, std::memory_order_relaxed);
        return SlotOf(it.value());
    }
    // The table's key is a copy of its own: the raw key points at the caller's bytes.
    THeapText *fresh = NewHeapText(text.data(), length, length, false);
    table.Texts.insert(QByteArray(text.data(), length), fresh);
    // The count is now 2: one for the table, set by NewHeapText, and one for the caller's slot.
    fresh->Ref.fetch_add(1, std::memory_order_relaxed);
    return SlotOf(fresh);
}

TSlot MakeWholeSlot(const char *field)
{
    return SlotOf(NewHeapText(field + 1, quint8(field[0]), TextBytes, true));
}

void WriteField(const TSlot &slot, char *field)
{
    if (!IsInline(slot) && HeapOf(slot)->Whole) {
        const THeapText *text = HeapOf(slot);
        field[0] = char(text->Length);
        std::memcpy(field + 1, text->Data, TextBytes);
        return;
    }
    const QByteArrayView text = View(slot);
    field[0] = char(text.size());
    std::memcpy(field + 1, text.data(), size_t(text.size()));
    // The caller's buffer may be uninitialised, as in Bytes(), so the rest has to be zeroed.
    std::memset(field + 1 + text.size(), 0, size_t(FieldBytes - 1 - text.size()));
}

qsizetype PurgeSharedTexts()
{
    TSharedTexts &table = SharedTexts();
    QMutexLocker locker(&table.Lock);
    for (auto it = table.Texts.begin(); it != table.Texts.end();) {
        // A count of 1 is the table's own; with the lock held and no slot left to copy from, it
        // cannot rise.
        if (it.value()->Ref.load(std::memory_order_acquire) == 1) {
            FreeHeapText(it.value());
            it = table.Texts.erase(it);
        } else {
            ++it;
        }
    }
    return table.Texts.size();
}

} // namespace RecordStorage
