#pragma once
// Finding the fields of a command line and their escapes in one pass over its bytes.

#include <QByteArrayView>
#include <QtEndian>
#include <bit>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Calls field(from, end, percent) for every field of line split at delimiter, in order: the field
// is line[from, end) and percent points at its first "%", or is null. Sixteen bytes (eight
// without SSE2) are looked at together: a block holding neither a delimiter nor a "%" is passed
// over whole.
template <typename Field>
void ForEachField(QByteArrayView line, char delimiter, Field &&field)
{
    const char *data = line.data();
    const qsizetype size = line.size();
    qsizetype from = 0;
    const char *percent = nullptr;
    auto visit = [&](qsizetype i) {
        if (data[i] == delimiter) {
            field(from, i, percent);
            from = i + 1;
            percent = nullptr;
        } else if (!percent) {
            percent = data + i;
        }
    };
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i delimiters = _mm_set1_epi8(delimiter), percents = _mm_set1_epi8('%');
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        for (unsigned hits = unsigned(_mm_movemask_epi8(
                 _mm_or_si128(_mm_cmpeq_epi8(block, delimiters), _mm_cmpeq_epi8(block, percents))));
             hits; hits &= hits - 1)
            visit(i + std::countr_zero(hits));
    }
#else
    constexpr quint64 ones = 0x0101010101010101ull, lows = 0x7f7f7f7f7f7f7f7full;
    const quint64 delimiters = ones * quint8(delimiter), percents = ones * quint8('%');
    auto zeroBytes = [](quint64 x) { return ~(((x & lows) + lows) | x | lows); }; // exact per byte
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, sizeof word);
        if constexpr (std::endian::native == std::endian::big)
            word = qbswap(word);
        for (quint64 hits = zeroBytes(word ^ delimiters) | zeroBytes(word ^ percents); hits; hits &= hits - 1)
            visit(i + std::countr_zero(hits) / 8);
    }
#endif
    for (; i < size; ++i)
        if (data[i] == delimiter || data[i] == '%')
            visit(i);
    field(from, size, percent);
}
