// The run code and the two split codes: one run finder, emitters that write the opcodes of each
// table, and one bounded decoder per table. A single-stream code is a split code whose control and
// data go to the same place in the order of the operations, so both share the code below.

#include "remote/Modules/rmtCompress.h"

#include <cstring>

namespace rmtCompress {
namespace {

inline std::uint32_t load32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

inline void store32(std::uint8_t *p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

// How a fill's value is written: one byte repeated four times, one half repeated, or the unit.
enum ValueForm { ByteForm = 0, WordForm = 1, FullForm = 2 };

ValueForm valueFormOf(std::uint32_t v)
{
    if ((v & 0xFFFF) == (v >> 16))
        return (v & 0xFF) == ((v >> 8) & 0xFF) ? ByteForm : WordForm;
    return FullForm;
}

constexpr int valueBytes[] = {1, 2, 4};

// 0: 8-bit count, 1: 16-bit, 2: 32-bit.
int countFormOf(std::uint32_t count)
{
    return count <= 0xFF ? 0 : count <= 0xFFFF ? 1 : 2;
}

class Writer
{
public:
    explicit Writer(std::uint8_t *at)
        : FAt(at)
    {}
    void u8(std::uint32_t v) { *FAt++ = std::uint8_t(v); }
    void uN(std::uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            *FAt++ = std::uint8_t(v >> (8 * i));
    }
    void bytes(const std::uint8_t *p, std::size_t n)
    {
        std::memcpy(FAt, p, n);
        FAt += n;
    }
    std::uint8_t *at() const { return FAt; }

    // The opcode of an 8, 16 or 32-bit count (base, base + 1, base + 2), then the count.
    void counted(int base, std::uint32_t count)
    {
        const int countForm = countFormOf(count);
        u8(std::uint32_t(base + countForm));
        uN(count, 1 << countForm);
    }
    // The opcode of a 16 or 32-bit count (base, base + 1), then the count.
    void countedWide(int base, std::uint32_t count)
    {
        const bool wide = count > 0xFFFF;
        u8(std::uint32_t(base + wide));
        uN(count, wide ? 4 : 2);
    }

private:
    std::uint8_t *FAt;
};

// The run-code table (opcodes 0 to 255 with skips), control and data possibly the same writer.
struct DeltaTableEmitter
{
    Writer &control;
    Writer &data;

    void fill(std::uint32_t count, std::uint32_t v)
    {
        const int form = valueFormOf(v);
        const int countForm = countFormOf(count);
        control.u8(std::uint32_t(244 + form + 3 * countForm));
        control.uN(count, 1 << countForm);
        data.uN(v, valueBytes[form]);
    }
    void copy(const std::uint8_t *units, std::uint32_t count)
    {
        control.counted(253, count);
        data.bytes(units, std::size_t(count) * 4);
    }
    void skip(std::uint32_t count)
    {
        if (count <= 241)
            control.u8(count);
        else
            control.countedWide(242, count);
    }
    void trailing(const std::uint8_t *bytes, int count)
    {
        control.u8(0);
        control.u8(std::uint32_t(count));
        data.bytes(bytes, std::size_t(count));
    }
};

// The table of whole-segment split codes: no skips, short fills of full units as their count.
struct FullTableEmitter : DeltaTableEmitter
{
    void fill(std::uint32_t count, std::uint32_t v)
    {
        const int form = valueFormOf(v);
        if (form == FullForm && count <= 244)
            control.u8(count);
        else if (form == FullForm)
            control.countedWide(245, count);
        else
            control.counted(form == WordForm ? 247 : 250, count);
        data.uN(v, valueBytes[form]);
    }
};

// Codes units [begin, end) as fills of equal neighbours and copies of the runs between them. A copy
// stops before the first unit equal to its predecessor, which starts the next fill.
template<class Emitter> void codeRuns(const std::uint8_t *units, std::uint32_t begin, std::uint32_t end, Emitter &emit)
{
    std::uint32_t i = begin;
    while (i < end) {
        const std::uint32_t v = load32(units + 4 * i);
        std::uint32_t j = i + 1;
        while (j < end && load32(units + 4 * j) == v)
            ++j;
        if (j - i >= 2) {
            emit.fill(j - i, v);
            i = j;
            continue;
        }
        std::uint32_t previous = v;
        j = i + 1;
        while (j < end) {
            const std::uint32_t next = load32(units + 4 * j);
            if (next == previous)
                break;
            previous = next;
            ++j;
        }
        const std::uint32_t stop = j < end ? j - 1 : end;
        emit.copy(units + 4 * i, stop - i);
        i = stop;
    }
}

template<class Emitter> void codeWhole(const std::uint8_t *source, std::uint32_t length, Emitter &emit)
{
    codeRuns(source, 0, length / 4, emit);
    if (length % 4)
        emit.trailing(source + length / 4 * 4, int(length % 4));
}

// Skips over equal units, codes the changed runs between them; a skip that reaches the end is
// written only when changed trailing bytes follow it.
void codeDelta(const std::uint8_t *old, const std::uint8_t *now, std::uint32_t length, DeltaTableEmitter &emit)
{
    const std::uint32_t n = length / 4;
    std::uint32_t i = 0;
    std::uint32_t pending = 0;
    while (i < n) {
        std::uint32_t j = i;
        while (j < n && load32(now + 4 * j) == load32(old + 4 * j))
            ++j;
        if (j == n) {
            pending = j - i;
            break;
        }
        if (j > i)
            emit.skip(j - i);
        i = j;
        while (j < n && load32(now + 4 * j) != load32(old + 4 * j))
            ++j;
        codeRuns(now, i, j, emit);
        i = j;
    }
    const std::uint32_t t = length % 4;
    if (t && std::memcmp(old + 4 * n, now + 4 * n, t) != 0) {
        if (pending)
            emit.skip(pending);
        emit.trailing(now + 4 * n, int(t));
    }
}

// A stream of code bytes that refuses to be read past its end.
class Reader
{
public:
    Reader(const std::uint8_t *at, std::int64_t length)
        : FAt(at)
        , FEnd(at + (length > 0 ? length : 0))
    {}
    bool done() const { return FAt == FEnd; }
    bool uN(int bytes, std::uint32_t &v)
    {
        if (FEnd - FAt < bytes)
            return false;
        v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= std::uint32_t(FAt[i]) << (8 * i);
        FAt += bytes;
        return true;
    }
    const std::uint8_t *take(std::uint64_t bytes)
    {
        if (std::uint64_t(FEnd - FAt) < bytes)
            return nullptr;
        const std::uint8_t *at = FAt;
        FAt += bytes;
        return at;
    }

private:
    const std::uint8_t *FAt;
    const std::uint8_t *FEnd;
};

// Where the decoders write: every operation is checked against the room before it runs.
class Target
{
public:
    Target(std::uint8_t *start, std::int64_t room)
        : FStart(start)
        , FRoom(room < 0 ? 0 : std::uint64_t(room))
    {}
    std::int64_t position() const { return std::int64_t(FPos); }
    bool fits(std::uint64_t bytes) const { return bytes <= FRoom - FPos; }
    bool skip(std::uint64_t units)
    {
        if (!fits(units * 4))
            return false;
        FPos += units * 4;
        return true;
    }
    bool put(const std::uint8_t *bytes, std::uint64_t count)
    {
        if (!bytes || !fits(count))
            return false;
        std::memcpy(FStart + FPos, bytes, count);
        FPos += count;
        return true;
    }
    bool fill(std::uint64_t units, std::uint32_t v)
    {
        if (!fits(units * 4))
            return false;
        std::uint8_t *p = FStart + FPos;
        if (valueFormOf(v) == ByteForm) {
            std::memset(p, int(v & 0xFF), units * 4);
        } else {
            for (std::uint64_t i = 0; i < units; ++i)
                store32(p + 4 * i, v);
        }
        FPos += units * 4;
        return true;
    }

private:
    std::uint8_t *FStart;
    std::uint64_t FRoom;
    std::uint64_t FPos = 0;
};

std::uint32_t widen(std::uint32_t v, int valueBytesRead)
{
    if (valueBytesRead == 1)
        return v * 0x01010101u;
    if (valueBytesRead == 2)
        return v * 0x00010001u;
    return v;
}

bool fillFrom(Reader &control, Reader &data, Target &out, int countBytes, int valueBytesRead)
{
    std::uint32_t count = 0;
    std::uint32_t v = 0;
    return control.uN(countBytes, count) && data.uN(valueBytesRead, v) && out.fill(count, widen(v, valueBytesRead));
}

bool copyFrom(Reader &control, Reader &data, Target &out, int countBytes)
{
    std::uint32_t count = 0;
    return control.uN(countBytes, count) && out.put(data.take(std::uint64_t(count) * 4), std::uint64_t(count) * 4);
}

bool trailingFrom(Reader &control, Reader &data, Target &out)
{
    std::uint32_t count = 0;
    return control.uN(1, count) && out.put(data.take(count), count);
}

// Runs each operation of the control stream until it is used up; -1 at the first that fails.
template<class Operation> std::int64_t decodeOperations(Reader &control, Target &out, Operation operation)
{
    while (!control.done()) {
        std::uint32_t op = 0;
        control.uN(1, op);
        if (!operation(op))
            return -1;
    }
    return out.position();
}

// The run-code table; control and data may be the same stream.
std::int64_t decodeDeltaTable(Reader &control, Reader &data, Target &out)
{
    return decodeOperations(control, out, [&](std::uint32_t op) {
        std::uint32_t count = 0;
        if (op == 0)
            return trailingFrom(control, data, out);
        if (op <= 241)
            return out.skip(op);
        if (op <= 243)
            return control.uN(op == 242 ? 2 : 4, count) && out.skip(count);
        if (op <= 252)
            return fillFrom(control, data, out, 1 << ((op - 244) / 3), valueBytes[(op - 244) % 3]);
        return copyFrom(control, data, out, 1 << (op - 253));
    });
}

// The whole-segment table: short fills of full units by their opcode, no skips.
std::int64_t decodeFullTable(Reader &control, Reader &data, Target &out)
{
    return decodeOperations(control, out, [&](std::uint32_t op) {
        std::uint32_t v = 0;
        if (op == 0)
            return trailingFrom(control, data, out);
        if (op <= 244)
            return data.uN(4, v) && out.fill(op, v);
        if (op <= 246)
            return fillFrom(control, data, out, op == 245 ? 2 : 4, 4);
        if (op <= 252)
            return fillFrom(control, data, out, 1 << ((op - 247) % 3), op <= 249 ? 2 : 1);
        return copyFrom(control, data, out, 1 << (op - 253));
    });
}

// Skip and copy modes, starting at skip; copied units come from the data stream.
std::int64_t decodeMaskTable(Reader &control, Reader &data, Target &out)
{
    bool copying = false;
    const auto units = [&](std::uint64_t count) {
        return copying ? out.put(data.take(count * 4), count * 4) : out.skip(count);
    };
    return decodeOperations(control, out, [&](std::uint32_t op) {
        std::uint32_t count = op;
        if (op == 255)
            return control.uN(1, count) && out.put(data.take(count), count);
        if (op == 254)
            return control.uN(4, count) && units(count);
        const bool ok = (op != 253 || control.uN(2, count)) && (op == 0 || units(count));
        copying = !copying;
        return ok;
    });
}

using TableDecoder = std::int64_t (*)(Reader &, Reader &, Target &);

std::int64_t decodeSplit(TableDecoder table, const std::uint8_t *data, std::int64_t dataLength,
                         const std::uint8_t *control, std::int64_t controlLength, std::uint8_t *image,
                         std::int64_t room, std::int64_t offset)
{
    if (offset < 0)
        return -1;
    Reader c(control, controlLength);
    Reader d(data, dataLength);
    Target out(image + offset, room);
    return table(c, d, out);
}

// The two streams of a split code; returns the data length and passes the control length out.
template<class Emitter, class Code>
int splitCode(std::uint8_t *data, std::uint8_t *control, int &controlLength, Code code)
{
    Writer c(control);
    Writer d(data);
    Emitter emit{c, d};
    code(emit);
    controlLength = int(c.at() - control);
    return int(d.at() - data);
}

} // namespace

int RunPack(const std::uint8_t *source, std::uint8_t *dest, int length)
{
    Writer out(dest);
    DeltaTableEmitter emit{out, out};
    codeWhole(source, std::uint32_t(length), emit);
    return int(out.at() - dest);
}

int RunPackDelta(const std::uint8_t *old, const std::uint8_t *now, std::uint8_t *dest, int length)
{
    Writer out(dest);
    DeltaTableEmitter emit{out, out};
    codeDelta(old, now, std::uint32_t(length), emit);
    return int(out.at() - dest);
}

bool RunUnpack(const std::uint8_t *code, std::uint8_t *image, std::int64_t offset, std::int64_t room,
               std::int64_t codeLength)
{
    if (offset < 0)
        return false;
    Reader in(code, codeLength);
    Target out(image + offset, room);
    return decodeDeltaTable(in, in, out) >= 0;
}

int SplitPack(const std::uint8_t *source, std::uint8_t *data, std::uint8_t *control, int &controlLength, int length)
{
    return splitCode<FullTableEmitter>(data, control, controlLength,
                                       [&](FullTableEmitter &emit) { codeWhole(source, std::uint32_t(length), emit); });
}

int SplitPackDelta(const std::uint8_t *old, const std::uint8_t *now, std::uint8_t *data, int &controlLength, int length,
                   std::uint8_t *control)
{
    return splitCode<DeltaTableEmitter>(data, control, controlLength, [&](DeltaTableEmitter &emit) {
        codeDelta(old, now, std::uint32_t(length), emit);
    });
}

std::int64_t SplitUnpack(const std::uint8_t *data, std::int64_t dataLength, const std::uint8_t *control,
                         std::int64_t controlLength, std::uint8_t *image, std::int64_t room, std::int64_t offset)
{
    return decodeSplit(decodeFullTable, data, dataLength, control, controlLength, image, room, offset);
}

std::int64_t SplitUnpackDelta(const std::uint8_t *data, std::int64_t dataLength, const std::uint8_t *control,
                              std::int64_t controlLength, std::uint8_t *image, std::int64_t room, std::int64_t offset)
{
    return decodeSplit(decodeDeltaTable, data, dataLength, control, controlLength, image, room, offset);
}

std::int64_t MaskUnpack(const std::uint8_t *data, std::int64_t dataLength, const std::uint8_t *control,
                        std::int64_t controlLength, std::uint8_t *image, std::int64_t room, std::int64_t offset)
{
    return decodeSplit(decodeMaskTable, data, dataLength, control, controlLength, image, room, offset);
}

} // namespace rmtCompress
