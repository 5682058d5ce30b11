#pragma once
// Finding the entry of a command table that names a line, by the line's first three bytes: one
// look-up in a small open-addressed table instead of a walk over every entry, since every line of
// the stream is looked up. Of entries with the same name the first one counts, as in a walk.

#include "core/uType.h"

#include <QByteArrayView>

#include <vector>

class TCommandIndex
{
public:
    explicit TCommandIndex(const TProtocols &table)
    {
        size_t size = 8;
        while (size < table.size() * 2)
            size *= 2;
        slots_.assign(size, Slot{});
        mask_ = size - 1;
        for (size_t i = 0; i < table.size(); ++i) {
            const quint32 key = KeyOf(table[i].Command);
            size_t at = SlotOf(key);
            while (slots_[at].Entry >= 0 && slots_[at].Key != key)
                at = (at + 1) & mask_;
            if (slots_[at].Entry < 0)
                slots_[at] = {key, int(i)};
        }
    }

    // The entry whose command is the first three bytes of line, or -1.
    int Find(QByteArrayView line) const
    {
        if (line.size() < 3)
            return -1;
        const quint32 key = KeyOf(line.data());
        for (size_t at = SlotOf(key);; at = (at + 1) & mask_) {
            const Slot &slot = slots_[at];
            if (slot.Entry < 0 || slot.Key == key)
                return slot.Entry;
        }
    }

private:
    struct Slot
    {
        quint32 Key = 0;
        int Entry = -1; // -1: empty
    };
    static quint32 KeyOf(const char *three)
    {
        return quint32(uchar(three[0])) | quint32(uchar(three[1])) << 8 | quint32(uchar(three[2])) << 16;
    }
    size_t SlotOf(quint32 key) const { return size_t((key * 0x9E3779B1u) >> 8) & mask_; }

    std::vector<Slot> slots_; // at least twice the entries: a probe ends soon at an empty slot
    size_t mask_ = 0;
};
