#include "transfer/Crc32.h"

#include <zlib.h>

#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
#include <immintrin.h>
#define ORLIN_CRC_FOLDING 1
#endif

namespace {

quint32 TableUpdate(quint32 crc, const unsigned char *data, qint64 n)
{
    while (n > 0) {
        const uInt chunk = uInt(qMin<qint64>(n, 1 << 30));
        crc = quint32(crc32(crc, data, chunk));
        data += chunk;
        n -= chunk;
    }
    return crc;
}

#ifdef ORLIN_CRC_FOLDING

// Folding by carry-less multiplication (the reflected polynomial 0x104C11DB7): four 128-bit lanes
// over 64 bytes at a time, then one lane, then the Barrett reduction to 32 bits. Each constant
// is x^k mod P(x), bit-reflected, for the distance its step folds across.
constexpr long long Fold512Low = 0x154442bd4;  // x^(4*128+32) mod P
constexpr long long Fold512High = 0x1c6e41596; // x^(4*128-32) mod P
constexpr long long Fold128Low = 0x1751997d0;  // x^(128+32) mod P
constexpr long long Fold128High = 0x0ccaa009e; // x^(128-32) mod P
constexpr long long Fold64 = 0x163cd6124;      // x^64 mod P
constexpr long long Poly = 0x1db710641;        // P(x), reflected
constexpr long long Mu = 0x1f7011641;          // x^64 / P(x), reflected

__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i lane, __m128i constants, __m128i next)
{
    const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// The raw register (not complemented); n at least 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) quint32 FoldedUpdate(quint32 reg, const unsigned char *p, qint64 n)
{
    auto load = [](const unsigned char *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); };
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(reg)));
    __m128i x2 = load(p + 16);
    __m128i x3 = load(p + 32);
    __m128i x4 = load(p + 48);
    p += 64;
    n -= 64;
    const __m128i k512 = _mm_set_epi64x(Fold512High, Fold512Low);
    while (n >= 64) {
        x1 = Fold(x1, k512, load(p));
        x2 = Fold(x2, k512, load(p + 16));
        x3 = Fold(x3, k512, load(p + 32));
        x4 = Fold(x4, k512, load(p + 48));
        p += 64;
        n -= 64;
    }
    const __m128i k128 = _mm_set_epi64x(Fold128High, Fold128Low);
    x1 = Fold(x1, k128, x2);
    x1 = Fold(x1, k128, x3);
    x1 = Fold(x1, k128, x4);
    while (n >= 16) {
        x1 = Fold(x1, k128, load(p));
        p += 16;
        n -= 16;
    }
    // 128 to 64 bits, then 64 to 32 with x^64.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k128, 0x10));
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 4),
                       _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), _mm_set_epi64x(0, Fold64), 0x00));
    // Barrett reduction.
    const __m128i polyMu = _mm_set_epi64x(Mu, Poly);
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), polyMu, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), polyMu, 0x00);
    return quint32(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool CanFold()
{
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}

#endif

} // namespace

quint32 Crc32Update(quint32 crc, const char *data, qint64 n)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
#ifdef ORLIN_CRC_FOLDING
    if (n >= 256 && CanFold()) {
        const qint64 folded = n & ~qint64(15);
        crc = ~FoldedUpdate(~crc, p, folded);
        p += folded;
        n -= folded;
    }
#endif
    return TableUpdate(crc, p, n);
}
