#pragma once
// How the fixed records keep their texts in memory. A record of 12,600 bytes of 256-byte text
// fields is mostly zeros: a member fills a dozen short fields. A record therefore keeps only the
// fields that are set, each in an eight-byte slot: texts of up to seven bytes inside the slot,
// longer ones in a reference-counted heap text. Texts that many records repeat (units,
// organisations, positions, grades) come from one table of shared texts, so a unit name is kept
// once however many members carry it. Heap texts are immutable and their counts atomic: records
// built on a worker thread may share texts with records on the main thread.

#include "core/Cp949.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <utility>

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

// A fixed record of Layout::Size bytes whose 256-byte text fields start at Layout::Texts (in
// ascending order); every other byte (numbers, flags, padding) is kept as it is in a packed
// array. Texts are kept only when set (BuddyInfoStorage.h). Bytes() gives and LoadBytes() takes
// the exact block, bytes after a text included.
template<class Layout> class TFixedRecord
{
public:
    static constexpr int Size = Layout::Size;
    static constexpr int TextBytes = 255;
    static constexpr int FieldBytes = 256;
    static constexpr int TextCount = int(Layout::Texts.size());
    static constexpr int PackedSize = Size - FieldBytes * TextCount;
    static_assert(TextCount <= 64, "one mask bit per text field");

    TFixedRecord() { FPacked.fill(0); }
    TFixedRecord(const TFixedRecord &other)
        : FPacked(other.FPacked)
    {
        CopySlotsFrom(other);
    }
    TFixedRecord(TFixedRecord &&other) noexcept
        : FPacked(other.FPacked)
        , FCount(std::exchange(other.FCount, quint8(0)))
        , FCapacity(std::exchange(other.FCapacity, quint8(0)))
        , FMask(std::exchange(other.FMask, 0))
        , FSlots(std::exchange(other.FSlots, nullptr))
    {}
    TFixedRecord &operator=(const TFixedRecord &other)
    {
        if (this != &other) {
            ReleaseSlots();
            FPacked = other.FPacked;
            CopySlotsFrom(other);
        }
        return *this;
    }
    TFixedRecord &operator=(TFixedRecord &&other) noexcept
    {
        if (this != &other) {
            ReleaseSlots();
            FPacked = other.FPacked;
            FCount = std::exchange(other.FCount, quint8(0));
            FCapacity = std::exchange(other.FCapacity, quint8(0));
            FMask = std::exchange(other.FMask, 0);
            FSlots = std::exchange(other.FSlots, nullptr);
        }
        return *this;
    }
    ~TFixedRecord() { ReleaseSlots(); }

    QByteArray Bytes() const
    {
        QByteArray bytes(Size, Qt::Uninitialized);
        Render(bytes.data(), 0, Size);
        return bytes;
    }
    // Fills the record from exactly Size bytes; anything else leaves it unchanged.
    bool LoadBytes(const QByteArray &bytes)
    {
        if (bytes.size() != Size)
            return false;
        Load(bytes.constData(), 0, Size);
        return true;
    }
    void Zero()
    {
        ReleaseSlots();
        FPacked.fill(0);
    }

protected:
    static constexpr int TextIndex(int offset)
    {
        for (int t = 0; t < TextCount; ++t)
            if (Layout::Texts[size_t(t)] == offset)
                return t;
        return -1;
    }
    static constexpr int PackedOffset(int offset)
    {
        int before = 0;
        for (int t = 0; t < TextCount; ++t)
            if (Layout::Texts[size_t(t)] < offset)
                ++before;
        return offset - FieldBytes * before;
    }
    static constexpr bool IsShared(int t) { return (Layout::SharedTexts >> t) & 1u; }

    // A view into the record: valid only while the record lives unchanged.
    template<int Offset> QByteArrayView TextView() const
    {
        constexpr int t = TextIndex(Offset);
        static_assert(t >= 0, "not a text field");
        return Has(t) ? RecordStorage::View(FSlots[SlotIndex(t)]) : QByteArrayView();
    }
    template<int Offset> QByteArray Text() const { return TextView<Offset>().toByteArray(); }
    template<int Offset> void SetText(const QByteArray &value)
    {
        constexpr int t = TextIndex(Offset);
        static_assert(t >= 0, "not a text field");
        SetTextAt(t, value.size() <= TextBytes ? value : Cp949::cut(value, TextBytes));
    }
    // Gives field To the text of field From without copying it.
    template<int From, int To> void ShareText()
    {
        constexpr int from = TextIndex(From), to = TextIndex(To);
        static_assert(from >= 0 && to >= 0, "not a text field");
        if (!Has(from))
            return ClearText(to);
        const RecordStorage::TSlot slot = FSlots[SlotIndex(from)];
        RecordStorage::Retain(slot);
        PutSlot(to, slot);
    }
    template<int Offset> const char *Packed() const
    {
        static_assert(TextIndex(Offset) < 0, "a text field");
        return FPacked.data() + PackedOffset(Offset);
    }
    template<int Offset> char *Packed()
    {
        static_assert(TextIndex(Offset) < 0, "a text field");
        return FPacked.data() + PackedOffset(Offset);
    }
    template<int Offset> quint8 Byte() const { return static_cast<quint8>(*Packed<Offset>()); }
    template<int Offset> void SetByte(quint8 value) { *Packed<Offset>() = static_cast<char>(value); }
    template<int Offset> qint32 Int32() const { return qFromLittleEndian<qint32>(Packed<Offset>()); }
    template<int Offset> void SetInt32(qint32 value) { qToLittleEndian<qint32>(value, Packed<Offset>()); }
    template<int Offset> quint32 UInt32() const { return qFromLittleEndian<quint32>(Packed<Offset>()); }
    template<int Offset> void SetUInt32(quint32 value) { qToLittleEndian<quint32>(value, Packed<Offset>()); }
    template<int Offset> double Double() const
    {
        const quint64 bits = qFromLittleEndian<quint64>(Packed<Offset>());
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    template<int Offset> void SetDouble(double value)
    {
        quint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        qToLittleEndian<quint64>(bits, Packed<Offset>());
    }
    QByteArray Block(int offset, int length) const
    {
        QByteArray block(length, Qt::Uninitialized);
        Render(block.data(), offset, offset + length);
        return block;
    }
    // A block of another length is refused: copying part of a profile would mix two people.
    bool SetBlock(int offset, int length, const QByteArray &block)
    {
        if (block.size() != length)
            return false;
        Load(block.constData(), offset, offset + length);
        return true;
    }
    // The bytes [offset, offset + length) of from, texts shared rather than copied.
    void CopyRange(const TFixedRecord &from, int offset, int length)
    {
        if (&from == this)
            return;
        const int end = offset + length;
        ForSegments(offset, end, [&](int segment, int segmentEnd, int t, int packed) {
            const int lo = std::max(segment, offset), hi = std::min(segmentEnd, end);
            if (t < 0) {
                std::memcpy(FPacked.data() + packed + (lo - segment), from.FPacked.data() + packed + (lo - segment),
                            size_t(hi - lo));
            } else if (lo == segment && hi == segmentEnd) {
                if (!from.Has(t))
                    return ClearText(t);
                const RecordStorage::TSlot slot = from.FSlots[from.SlotIndex(t)];
                RecordStorage::Retain(slot);
                PutSlot(t, slot);
            } else {
                char field[FieldBytes], source[FieldBytes];
                RenderText(t, field);
                from.RenderText(t, source);
                std::memcpy(field + (lo - segment), source + (lo - segment), size_t(hi - lo));
                LoadText(t, field);
            }
        });
    }

private:
    bool Has(int t) const { return (FMask >> t) & 1u; }
    int SlotIndex(int t) const { return std::popcount(FMask & ((quint64(1) << t) - 1)); }

    // Calls f(segmentStart, segmentEnd, textIndex or -1, packed offset) for every segment of the
    // record that overlaps [from, to), in order.
    template<class F> static void ForSegments(int from, int to, F &&f)
    {
        int at = 0, packed = 0;
        for (int t = 0; t <= TextCount && at < to; ++t) {
            const int textAt = t < TextCount ? Layout::Texts[size_t(t)] : Size;
            if (textAt > at && textAt > from)
                f(at, textAt, -1, packed);
            packed += textAt - at;
            if (t < TextCount && textAt < to && textAt + FieldBytes > from)
                f(textAt, textAt + FieldBytes, t, packed);
            at = textAt + FieldBytes;
        }
    }
    void RenderText(int t, char *field) const
    {
        if (Has(t))
            RecordStorage::WriteField(FSlots[SlotIndex(t)], field);
        else
            std::memset(field, 0, FieldBytes);
    }
    // out receives the bytes [from, to).
    void Render(char *out, int from, int to) const
    {
        ForSegments(from, to, [&](int segment, int segmentEnd, int t, int packed) {
            const int lo = std::max(segment, from), hi = std::min(segmentEnd, to);
            if (t < 0) {
                std::memcpy(out + (lo - from), FPacked.data() + packed + (lo - segment), size_t(hi - lo));
            } else if (lo == segment && hi == segmentEnd) {
                RenderText(t, out + (lo - from));
            } else {
                char field[FieldBytes];
                RenderText(t, field);
                std::memcpy(out + (lo - from), field + (lo - segment), size_t(hi - lo));
            }
        });
    }
    // in holds the bytes [from, to).
    void Load(const char *in, int from, int to)
    {
        ForSegments(from, to, [&](int segment, int segmentEnd, int t, int packed) {
            const int lo = std::max(segment, from), hi = std::min(segmentEnd, to);
            if (t < 0) {
                std::memcpy(FPacked.data() + packed + (lo - segment), in + (lo - from), size_t(hi - lo));
            } else if (lo == segment && hi == segmentEnd) {
                LoadText(t, in + (lo - from));
            } else {
                char field[FieldBytes];
                RenderText(t, field);
                std::memcpy(field + (lo - segment), in + (lo - from), size_t(hi - lo));
                LoadText(t, field);
            }
        });
    }
    void LoadText(int t, const char *field)
    {
        const int length = static_cast<unsigned char>(field[0]);
        for (int i = 1 + length; i < FieldBytes; ++i)
            if (field[i] != 0)
                return PutSlot(t, RecordStorage::MakeWholeSlot(field));
        SetTextAt(t, QByteArrayView(field + 1, length));
    }
    void SetTextAt(int t, QByteArrayView text)
    {
        if (text.isEmpty())
            return ClearText(t);
        if (Has(t)) {
            // Setting a field to the text it holds already is common (copies of one person).
            const RecordStorage::TSlot old = FSlots[SlotIndex(t)];
            if (RecordStorage::View(old) == text &&
                (RecordStorage::IsInline(old) || !RecordStorage::HeapOf(old)->Whole))
                return;
        }
        PutSlot(t, RecordStorage::MakeSlot(text, IsShared(t)));
    }
    // Takes over one reference of slot.
    void PutSlot(int t, RecordStorage::TSlot slot)
    {
        const int index = SlotIndex(t);
        if (Has(t)) {
            RecordStorage::Release(FSlots[index]);
            FSlots[index] = slot;
            return;
        }
        if (FCount == FCapacity) {
            const int capacity = std::min(int(FCapacity) + 4, TextCount);
            auto *grown = new RecordStorage::TSlot[size_t(capacity)];
            if (FCount)
                std::memcpy(grown, FSlots, FCount * sizeof(RecordStorage::TSlot));
            delete[] FSlots;
            FSlots = grown;
            FCapacity = quint8(capacity);
        }
        std::memmove(FSlots + index + 1, FSlots + index, (FCount - index) * sizeof(RecordStorage::TSlot));
        FSlots[index] = slot;
        ++FCount;
        FMask |= quint64(1) << t;
    }
    void ClearText(int t)
    {
        if (!Has(t))
            return;
        const int index = SlotIndex(t);
        RecordStorage::Release(FSlots[index]);
        std::memmove(FSlots + index, FSlots + index + 1, (FCount - index - 1) * sizeof(RecordStorage::TSlot));
        --FCount;
        FMask &= ~(quint64(1) << t);
    }
    void CopySlotsFrom(const TFixedRecord &other)
    {
        FMask = other.FMask;
        FCount = other.FCount;
        FCapacity = other.FCount;
        FSlots = nullptr;
        if (!FCount)
            return;
        FSlots = new RecordStorage::TSlot[FCount];
        for (int i = 0; i < FCount; ++i) {
            RecordStorage::Retain(other.FSlots[i]);
            FSlots[i] = other.FSlots[i];
        }
    }
    void ReleaseSlots()
    {
        for (int i = 0; i < FCount; ++i)
            RecordStorage::Release(FSlots[i]);
        delete[] FSlots;
        FSlots = nullptr;
        FCount = FCapacity = 0;
        FMask = 0;
    }

    std::array<char, PackedSize> FPacked;
    quint8 FCount = 0;
    quint8 FCapacity = 0;
    quint64 FMask = 0;
    RecordStorage::TSlot *FSlots = nullptr;
};

// Bit mask of the text fields (by offset) kept in the shared-text table.
template<size_t N> constexpr quint64 TextMask(const std::array<int, N> &texts, std::initializer_list<int> offsets)
{
    quint64 mask = 0;
    for (int offset : offsets)
        for (size_t t = 0; t < N; ++t)
            if (texts[t] == offset)
                mask |= quint64(1) << t;
    return mask;
}

template<size_t N> constexpr bool Ascending(const std::array<int, N> &texts)
{
    for (size_t t = 1; t < N; ++t)
        if (texts[t] <= texts[t - 1] + 255)
            return false;
    return true;
}
