/*
 * Packs bytes into literals and table matches, and expands them again. The packer looks up the
 * three bytes at its position in a slot table and hands either a match or a literal to
 * TokenWriter, which gathers the control bits. The unpacker rebuilds the same table from its own
 * output, so both sides must enter the same positions in the same order, or a slot number would
 * point to different bytes. A change to the hash, the table updates or the token layout therefore
 * has to be made on both sides.
 */
#include "remote/Modules/BlockLZ.h"

#include "remote/Lib/RmtErrors.h"

#include <algorithm>
#include <cstring>

namespace BlockLZ {
namespace {

// A slot number fills the upper 12 bits of a 16-bit token, and hashOf yields 12 bits.
constexpr int Slots = 4096;
constexpr int GroupTokens = 32;
// The largest k that TokenWriter can store: 271 - 16 = 255 fills the extra byte. The longest match
// is thus 273 bytes.
constexpr int LongestMatchExtra = 271;

inline std::uint32_t load32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Only the three bytes at p count.
inline std::uint32_t hashOf(std::uint32_t v)
{
    // Folds bits 12 to 23 onto bits 0 to 11. A fourth byte loaded by load32 falls outside the
    // mask, so hashOf(load32(p)) equals hash3(p).
    return (v ^ (v >> 12)) & 0xFFF;
}

inline std::uint32_t hash3(const std::uint8_t *p)
{
    return hashOf(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16);
}

inline void store16(std::uint8_t *p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

inline void store32(std::uint8_t *p, std::uint32_t v)
{
    store16(p, v);
    store16(p + 2, v >> 16);
}

// Writes tokens behind a control word whose four bytes are reserved first and filled in once the
// group is full or finish is called.
class TokenWriter
{
public:
    explicit TokenWriter(std::uint8_t *at)
        : FOut(at)
    {
        reserve();
    }
    void literal(std::uint8_t byte)
    {
        *FOut++ = byte;
        next();
    }
    // k is the match length minus 2, from 1 to 271. Up to 15 it sits in the low four bits; a 0
    // there announces a third byte. For k = 20 that byte is 4, and the unpacker gets 4 + 18 = 22
    // bytes.
    void match(std::uint32_t slot, int k)
    {
        FControl |= std::uint32_t(1) << FCount;
        if (k <= 15) {
            store16(FOut, slot << 4 | std::uint32_t(k));
            FOut += 2;
        } else {
            store16(FOut, slot << 4);
            FOut[2] = std::uint8_t(k - 16);
            FOut += 3;
        }
        next();
    }
    // Stores the control word of the group still open; without this call its four bytes would stay
    // unset.
    std::uint8_t *finish()
    {
        store32(FControlAt, FControl);
        return FOut;
    }

private:
    void reserve()
    {
        FControlAt = FOut;
        FOut += 4;
        FControl = 0;
        FCount = 0;
    }
    // A group is closed as soon as its 32nd token is written, so a stream whose last group is
    // full ends with an empty control word.
    void next()
    {
        if (++FCount == GroupTokens) {
            store32(FControlAt, FControl);
            reserve();
        }
    }

    std::uint8_t *FOut;
    std::uint8_t *FControlAt = nullptr;
    std::uint32_t FControl = 0;
    int FCount = 0;
};

} // namespace

// The worst case is all literals: n bytes, one control bit for each (n / 8), and a constant for
// the header and the last control words. A match takes 2 or 3 bytes and covers at least 3.
std::int64_t BlockLZPackBound(std::int64_t n)
{
    return n + n / 8 + 16;
}

int BlockLZPack(const std::uint8_t *source, int n, std::uint8_t *dest)
{
    std::uint8_t *out = dest;
    if (n < 32768) {
        store16(out, std::uint32_t(n));
        out += 2;
    } else {
        // Lengths from 32768 take four bytes, with the top bit of the first word as the mark.
        // 40000 is stored as 7232 with the mark, then 1, and is read back as 7232 + 32768.
        store16(out, (std::uint32_t(n) & 0x7FFF) | 0x8000);
        store16(out + 2, std::uint32_t(n) >> 15);
        out += 4;
    }
    if (n == 0)
        return 2;
    std::int32_t positions[Slots];
    std::uint32_t values[Slots];
    std::fill(std::begin(positions), std::end(positions), -1);
    TokenWriter tokens(out);
    int p = 0;
    // Near the end only literals are written, so load32 stays inside the source and limit is at
    // least 8.
    while (p <= n - 11) {
        const std::uint32_t v = load32(source + p);
        const std::uint32_t h = hashOf(v);
        const std::int32_t candidate = positions[h];
        const std::uint32_t cached = values[h];
        positions[h] = p;
        values[h] = v;
        // Equal slots can come from different bytes, so the three cached bytes are compared. The
        // distance must be at least 3 because the unpacker enters a position only after its three
        // bytes are written.
        if (candidate >= 0 && ((cached ^ v) & 0xFFFFFF) == 0 && p - candidate > 2) {
            const int limit = std::min(n - p - 3, LongestMatchExtra);
            // Three bytes are known to match, which is k = 1. For 14 bytes of "abcabc..." a match
            // at p = 3 reaches k = 8, covers 10 bytes and leaves one literal.
            int k = 1;
            while (k < limit && source[p + 2 + k] == source[candidate + 2 + k])
                ++k;
            tokens.match(h, k);
            p += 2 + k;
        } else {
            tokens.literal(source[p]);
            ++p;
        }
    }
    while (p < n)
        tokens.literal(source[p++]);
    return int(tokens.finish() - dest);
}

// Reads only the header; whether the body really yields this length is found out by BlockLZUnpack.
std::int64_t BlockLZUnpackedSize(const std::uint8_t *source, std::int64_t sourceLength)
{
    if (sourceLength < 2)
        return -1;
    const std::uint32_t first = std::uint32_t(source[0]) | std::uint32_t(source[1]) << 8;
    if (!(first & 0x8000))
        return first;
    if (sourceLength < 4)
        return -1;
    const std::uint32_t second = std::uint32_t(source[2]) | std::uint32_t(source[3]) << 8;
    return std::int64_t(first & 0x7FFF) | std::int64_t(second) << 15;
}

std::int64_t BlockLZUnpack(const std::uint8_t *source, std::int64_t sourceLength, std::uint8_t *dest,
                           std::int64_t destRoom)
{
    const std::int64_t n = BlockLZUnpackedSize(source, sourceLength);
    if (n < 0 || n > destRoom)
        return -1;
    if (n == 0)
        return 0;
    const std::uint8_t *in = source + (source[1] & 0x80 ? 4 : 2);
    const std::uint8_t *const end = source + sourceLength;
    std::int64_t positions[Slots];
    std::fill(std::begin(positions), std::end(positions), -1);
    std::int64_t out = 0;
    std::int64_t last = -1;
    while (in < end) {
        if (end - in < 4)
            return -1;
        const std::uint32_t control = load32(in);
        in += 4;
        // No token count is stored, so the last group simply ends with the input.
        for (int bit = 0; bit < GroupTokens && in < end; ++bit) {
            if (!(control >> bit & 1)) {
                if (out >= n)
                    return -1;
                dest[out++] = *in++;
                // Enters the position whose third byte has just arrived, trailing the output by
                // three. This mirrors the packer's entry at each token start.
                if (out - 3 > last) {
                    ++last;
                    positions[hash3(dest + last)] = last;
                }
                continue;
            }
            if (end - in < 2)
                return -1;
            const std::uint32_t token = std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8;
            in += 2;
            std::int64_t length = (token & 15) + 2;
            if ((token & 15) == 0) {
                if (in == end)
                    return -1;
                length = std::int64_t(*in++) + 18;
            }
            const std::int64_t from = positions[token >> 4];
            if (from < 0 || length > n - out)
                return -1;
            // The source runs into the bytes being written, so the copy must go byte by byte: from
            // 0 to 3 with length 10 repeats "abc". memcpy does not allow such an overlap.
            if (out - from < length) {
                for (std::int64_t i = 0; i < length; ++i)
                    dest[out + i] = dest[from + i];
            } else {
                std::memcpy(dest + out, dest + from, std::size_t(length));
            }
            // Enters the positions still pending and the start of the match, whose bytes now
            // exist. Positions inside the match are skipped, as the packer skips them.
            for (std::int64_t q = last + 1; q <= out; ++q)
                positions[hash3(dest + q)] = q;
            out += length;
            last = out - 1;
        }
    }
    return out == n ? n : -1;
}

QByteArray BlockLZPackString(const QByteArray &data)
{
    QByteArray packed(BlockLZPackBound(data.size()), Qt::Uninitialized);
    const int length = BlockLZPack(reinterpret_cast<const std::uint8_t *>(data.constData()), int(data.size()),
                                   reinterpret_cast<std::uint8_t *>(packed.data()));
    packed.truncate(length);
    return packed;
}

QByteArray BlockLZUnpackString(const QByteArray &data, std::int64_t maxLength)
{
    const auto *source = reinterpret_cast<const std::uint8_t *>(data.constData());
    // The announced length is checked against maxLength before any memory is taken for it.
    const std::int64_t n = BlockLZUnpackedSize(source, data.size());
    if (n < 0 || n > maxLength)
        throw ERmtPlain(QStringLiteral("Error decompressing image"));
    QByteArray result(n, Qt::Uninitialized);
    if (BlockLZUnpack(source, data.size(), reinterpret_cast<std::uint8_t *>(result.data()), n) != n)
        throw ERmtPlain(QStringLiteral("Error decompressing image"));
    return result;
}

} // namespace BlockLZ
