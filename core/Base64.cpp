/*
 * Turns bytes into padded Base64 and back, writing into buffers the caller has sized. Encoding
 * runs in up to three stages over one input: SSSE3 blocks where the processor has them, table
 * look-ups for the remaining groups of three, then a padded group for the last one or two bytes. A
 * stage starts at the byte where the one before it stopped. Decoding is a single loop over a
 * table.
 */
#include "core/Base64.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORLIN_BASE64_SSSE3 1
#endif

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every three bytes are two look-ups in a table of all pairs of output characters.
size_t encodeGroups(char *out, const quint8 *in, size_t size)
{
    // Built at compile time; an entry holds the two characters of a 12-bit value. The bytes 4D 61
    // 6E split into 4D6, whose halves 19 and 22 give "TW", and 16E, whose halves 5 and 46 give
    // "Fu".
    static constexpr auto pairs = [] {
        std::array<std::array<char, 2>, 4096> table{};
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = {Alphabet[i >> 6], Alphabet[i & 63]};
        return table;
    }();
    size_t i = 0;
    for (; i + 3 <= size; i += 3, out += 4) {
        const quint32 v = quint32(in[i]) << 16 | quint32(in[i + 1]) << 8 | quint32(in[i + 2]);
        std::memcpy(out, pairs[v >> 12].data(), 2);
        std::memcpy(out + 2, pairs[v & 0xfff].data(), 2);
    }
    return i;
}

#ifdef ORLIN_BASE64_SSSE3
// Twelve bytes at a time into sixteen characters, while sixteen bytes can be loaded: each group
// of three is spread over four lanes of six bits, and each lane moved into its alphabet range by
// an offset looked up from the range it falls in. Gives the bytes encoded.
__attribute__((target("ssse3"))) size_t encodeBlocks(char *out, const quint8 *in, size_t size)
{
    // A lane receives its three bytes as b1, b0, b2, b1, so each 16-bit half holds two whole
    // six-bit indices. The multiplications below then act as a different shift for each half,
    // leaving one index in each byte.
    const __m128i spread = _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1);
    const __m128i highMask = _mm_set1_epi32(0x0fc0fc00), highShift = _mm_set1_epi32(0x04000040);
    const __m128i lowMask = _mm_set1_epi32(0x003f03f0), lowShift = _mm_set1_epi32(0x01000010);
    const __m128i offsets = _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                          '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    size_t i = 0;
    // Only twelve of the sixteen loaded bytes are used; the wider bound keeps the last load inside
    // the input.
    for (; i + 16 <= size; i += 12, out += 16) {
        const __m128i bytes = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i)), spread);
        const __m128i indices = _mm_or_si128(_mm_mulhi_epu16(_mm_and_si128(bytes, highMask), highShift),
                                             _mm_mullo_epi16(_mm_and_si128(bytes, lowMask), lowShift));
        // 0..25 give 13, 26..51 give 0, 52..63 give 1..12: the entry of the range's offset.
        __m128i range = _mm_subs_epu8(indices, _mm_set1_epi8(51));
        range = _mm_or_si128(range, _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), indices), _mm_set1_epi8(13)));
        const __m128i text = _mm_add_epi8(_mm_shuffle_epi8(offsets, range), indices);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), text);
    }
    return i;
}

bool hasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

} // namespace

void Base64EncodeInto(char *out, const quint8 *in, size_t size)
{
    size_t i = 0;
#ifdef ORLIN_BASE64_SSSE3
    if (size >= 16 && hasSsse3()) {
        i = encodeBlocks(out, in, size);
        // With 20 bytes the blocks take 12 and write 16 characters, the groups take 6 and write 8,
        // and the last 2 bytes give the final 4: 28 in all.
        out += i / 3 * 4;
    }
#endif
    const size_t whole = i + encodeGroups(out, in + i, size - i);
    out += (whole - i) / 3 * 4;
    if (whole == size)
        return;
    const bool two = size - whole == 2;
    const quint32 v = quint32(in[whole]) << 16 | (two ? quint32(in[whole + 1]) << 8 : 0u);
    out[0] = Alphabet[v >> 18];
    out[1] = Alphabet[(v >> 12) & 63];
    out[2] = two ? Alphabet[(v >> 6) & 63] : '=';
    out[3] = '=';
}

qsizetype Base64DecodeInto(const char *text, qsizetype size, char *out)
{
    static constexpr auto values = [] {
        std::array<quint8, 256> table{};
        for (int i = 0; i < 26; ++i) {
            table[size_t('A' + i)] = quint8(i);
            table[size_t('a' + i)] = quint8(26 + i);
        }
        for (int i = 0; i < 10; ++i)
            table[size_t('0' + i)] = quint8(52 + i);
        table[size_t('+')] = 62;
        table[size_t('/')] = 63;
        return table;
    }();
    const qsizetype groups = size / 4;
    const auto *in = reinterpret_cast<const unsigned char *>(text);
    char *at = out;
    for (qsizetype g = 0; g < groups; ++g, in += 4) {
        const quint32 v = quint32(values[in[0]]) << 18 | quint32(values[in[1]]) << 12 | quint32(values[in[2]]) << 6 |
                          quint32(values[in[3]]);
        *at++ = char(v >> 16);
        // Padding ends this group, not the text: the loop goes on with the next four characters.
        // "TQ==" has the values 19 and 16, so only the byte 4D is written.
        if (in[2] == '=')
            continue;
        *at++ = char(v >> 8);
        if (in[3] == '=')
            continue;
        *at++ = char(v);
    }
    return at - out;
}
