#pragma once
// Walking a frame's header line: its spaces and where it ends, sixteen bytes at a time where
// the processor allows it, since every frame of the stream is walked.

#include <QtGlobal>
#include <bit>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace HeaderScan {

// Calls space(i) for every space of data[from, limit) before the first CR or LF, in order, and
// returns the index of that CR or LF, or limit when there is none. space returns false to stop
// the walk, which then returns -1.
template <typename Space>
qsizetype Walk(const char *data, qsizetype from, qsizetype limit, Space &&space)
{
    qsizetype i = from;
#ifdef __SSE2__
    const __m128i spaces = _mm_set1_epi8(' '), crs = _mm_set1_epi8('\r'), lfs = _mm_set1_epi8('\n');
    for (; i + 16 <= limit; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const unsigned ends = unsigned(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, crs), _mm_cmpeq_epi8(block, lfs))));
        unsigned gaps = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, spaces)));
        if (ends)
            gaps &= (ends & (0u - ends)) - 1; // only the spaces before the line end
        for (; gaps; gaps &= gaps - 1)
            if (!space(i + std::countr_zero(gaps)))
                return -1;
        if (ends)
            return i + std::countr_zero(ends);
    }
#endif
    for (; i < limit; ++i) {
        const char c = data[i];
        if (c == ' ') {
            if (!space(i))
                return -1;
        } else if (c == '\r' || c == '\n') {
            return i;
        }
    }
    return limit;
}

} // namespace HeaderScan
