// The run code and the split codes against bytes written out by hand, and the decoders' bounds.

#include "CodecTestSupport.h"
#include "remote/Modules/rmtCompress.h"

#include <gtest/gtest.h>

using namespace rmtCompress;

namespace {

// Pins the compressed formats down byte by byte and checks that decoding gives the source back.
// Data is treated as 32-bit little-endian units with up to three trailing bytes. The run code
// mixes operations and values in one stream, the split code keeps them in two, and the mask code
// skips or copies units as a control stream says. The typed block wraps these with a type byte and
// lengths, and its packer chooses a form and updates the reference buffer. A delta must be decoded
// onto the same old contents it was packed against.
constexpr std::uint32_t A = 0x04030201, B = 0x08070605, C = 0x0C0B0A09, D = 0x100F0E0D;

// The buffer starts larger than the source because short input can grow: three trailing bytes
// become five bytes of code. It is then cut to the length RunPack returns.
Bytes runPack(const Bytes &source)
{
    Bytes dest(2 * source.size() + 16);
    dest.resize(std::size_t(RunPack(source.data(), dest.data(), int(source.size()))));
    return dest;
}

// Just the length of now is passed, so old must be at least as long.
Bytes runPackDelta(const Bytes &old, const Bytes &now)
{
    Bytes dest(2 * now.size() + 16);
    dest.resize(std::size_t(RunPackDelta(old.data(), now.data(), dest.data(), int(now.size()))));
    return dest;
}

// The code applied to a copy of start; empty when the decoder refuses it.
std::optional<Bytes> runUnpack(const Bytes &code, Bytes start)
{
    if (!RunUnpack(code.data(), start.data(), 0, std::int64_t(start.size()), std::int64_t(code.size())))
        return std::nullopt;
    return start;
}

} // namespace

// A run of equal units becomes a fill, with its value stored in the shortest form: one byte for
// 11111111, two for 12341234, otherwise four. Two equal units are enough, so A B C C D becomes a
// copy of 2, a fill of 2 and a copy of 1.
TEST(RunCode, PackAndUnpackGoldenBytes)
{
    struct Case
    {
        const char *name;
        Bytes source;
        Bytes code;
    };
    // Counts are little-endian and widen from one byte to two and then four. For a byte-valued
    // fill, 8 is written 08 under F4, 256 is 00 01 under F7, and 65536 is 00 00 01 00 under FA.
    const Case cases[] = {
        {"eight zero units", repeat(0, 8), hex("F4 08 00")},
        {"A B C C D", units({A, B, C, C, D}), hex("FD 02 01020304 05060708 F6 02 090A0B0C FD 01 0D0E0F10")},
        {"fill of four equal bytes", repeat(0x11111111, 2), hex("F4 02 11")},
        {"fill of two equal halves", repeat(0x12341234, 2), hex("F5 02 3412")},
        {"fill of any other unit", repeat(0x12345678, 2), hex("F6 02 78563412")},
        {"256 units, byte form", repeat(0x11111111, 256), hex("F7 0001 11")},
        {"256 units, word form", repeat(0x12341234, 256), hex("F8 0001 3412")},
        {"256 units, full form", repeat(0x12345678, 256), hex("F9 0001 78563412")},
        {"65536 units", repeat(0x22222222, 65536), hex("FA 00000100 22")},
        {"trailing bytes", units({A}, {0xAA, 0xBB}), hex("FD 01 01020304 00 02 AA BB")},
        {"trailing bytes only", Bytes{1, 2, 3}, hex("00 03 010203")},
        {"a fill then a copy to the end", units({A, A, B, C}), hex("F6 02 01020304 FD 02 05060708 090A0B0C")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(runPack(c.source), c.code) << c.name;
        // The target is filled with 5A first, so a unit the decoder left out would show as a
        // mismatch.
        EXPECT_EQ(runUnpack(c.code, Bytes(c.source.size(), 0x5A)), c.source) << c.name;
    }
}

// Units equal in both buffers become skips. A skip at the very end is dropped because the decoder
// leaves the rest alone, so 9 9 9 0 over zeros is just a fill of three.
TEST(RunCode, DeltaGoldenBytes)
{
    const Bytes five = units({5});
    struct Case
    {
        const char *name;
        Bytes old;
        Bytes now;
        Bytes code;
    };
    // A skip of up to 241 units is its own opcode, ending at F1. 242 needs F2 with a 16-bit count
    // and 65536 needs F3 with a 32-bit one. Trailing bytes go together even when one of them is
    // unchanged, as with 01 03 over 01 02.
    const Case cases[] = {
        {"equal buffers", units({A, B}, {1}), units({A, B}, {1}), {}},
        {"241 equal units", repeat(0, 242), repeat(0, 241) + five, hex("F1 FD 01 05000000")},
        {"242 equal units", repeat(0, 243), repeat(0, 242) + five, hex("F2 F200 FD 01 05000000")},
        {"65536 equal units", repeat(0, 65537), repeat(0, 65536) + five, hex("F3 00000100 FD 01 05000000")},
        {"only trailing bytes differ", repeat(0, 3) + Bytes{1, 2}, repeat(0, 3) + Bytes{1, 3}, hex("03 00 02 0103")},
        {"a changed run stops at a unit equal to its old value", units({0, 0, 0, 0}), units({0, 5, 0, 7}),
         hex("01 FD 01 05000000 01 FD 01 07000000")},
        {"a skip reaching the end is dropped", units({0, 0, 0, 0}), units({9, 9, 9, 0}), hex("F6 03 09000000")},
        {"changed runs code fills and copies", units({0, 0, 0, 0, 0}), units({0, A, A, B, 0}),
         hex("01 F6 02 01020304 FD 01 05060708")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(runPackDelta(c.old, c.now), c.code) << c.name;
        // Decoding starts from old, as skipped units keep whatever the target already holds.
        EXPECT_EQ(runUnpack(c.code, c.old), c.now) << c.name;
    }
}

TEST(RunCode, UnpackRefusesWhatDoesNotFit)
{
    struct Case
    {
        const char *name;
        Bytes code;
        std::size_t room;
    };
    // Eight units need 32 bytes and get 31. In the last case a skip of 241 units uses up all 964
    // bytes, so the copy after it has no room. A count of 2^32 - 1 units gives a byte length
    // beyond 32 bits, so the bounds check needs wider arithmetic.
    const Case cases[] = {
        {"a fill one byte too long", hex("F4 08 00"), 31},
        {"a copy with fewer units than its count", hex("FD 02 01020304"), 64},
        {"trailing bytes missing from the code", hex("00 03 AABB"), 64},
        {"a skip of 2^32 - 1 units", hex("F3 FFFFFFFF FD 01 01020304"), 64},
        {"a fill of 2^32 - 1 units", hex("FA FFFFFFFF 00"), 64},
        {"a count cut short", hex("F2 01"), 64},
        {"a fill value cut short", hex("F6 02 0102"), 64},
        {"a copy past the room", hex("F1 FD 01 01020304"), 964},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(runUnpack(c.code, Bytes(c.room))) << c.name;

    // Operations before the failed one stay applied.
    Bytes image(8, 0);
    // The first fill takes 4 of the 8 bytes and the second asks for 32, so the call fails with the
    // first unit already written. After a refusal the target must be taken as partly changed.
    EXPECT_FALSE(RunUnpack(hex("F4 01 11 F4 08 22").data(), image.data(), 0, 8, 6));
    EXPECT_EQ(image, hex("11111111 00000000"));
    // A negative offset never reaches before the buffer.
    EXPECT_FALSE(RunUnpack(hex("F4 01 11").data(), image.data() + 4, -4, 8, 3));
    // Offset and room count from the same place.
    EXPECT_TRUE(RunUnpack(hex("F4 01 33").data(), image.data(), 4, 4, 3));
    EXPECT_EQ(image, hex("11111111 33333333"));
}

// Opcodes go to control and their values to data, in the same order. In the first case 03 is
// itself a full-valued fill of 3, F7 02 a word-valued fill of 2, FD 01 a copy of one unit and 00
// 02 the trailing bytes. They take 4, 2, 4 and 2 bytes of data.
TEST(SplitCode, PackAndUnpackGoldenBytes)
{
    const Bytes source = repeat(0x12345678, 3) + repeat(0x12341234, 2) + units({A}, {0xAA, 0xBB});
    const struct
    {
        const char *name;
        Bytes source;
        Bytes control;
        Bytes data;
    } cases[] = {
        {"each kind of operation", source, hex("03 F7 02 FD 01 00 02"), hex("78563412 3412 01020304 AABB")},
        {"a full-valued fill of 245 units", repeat(0x12345678, 245), hex("F5 F500"), hex("78563412")},
        {"a byte-valued fill of 300 units", repeat(0x11111111, 300), hex("FB 2C01"), hex("11")},
        {"a word-valued fill of 300 units", repeat(0x12341234, 300), hex("F8 2C01"), hex("3412")},
    };
    for (const auto &c : cases) {
        Bytes control(2 * c.source.size() + 16), data(2 * c.source.size() + 16);
        int controlLength = 0;
        // SplitPack returns the data length and sets controlLength on the way, so control can be
        // cut to size only after this call.
        data.resize(
            std::size_t(SplitPack(c.source.data(), data.data(), control.data(), controlLength, int(c.source.size()))));
        control.resize(std::size_t(controlLength));
        EXPECT_EQ(control, c.control) << c.name;
        EXPECT_EQ(data, c.data) << c.name;

        Bytes image(c.source.size());
        // The decoder returns the number of bytes written, here the whole image, and -1 when it
        // refuses.
        EXPECT_EQ(SplitUnpack(c.data.data(), std::int64_t(c.data.size()), c.control.data(),
                              std::int64_t(c.control.size()), image.data(), std::int64_t(image.size())),
                  std::int64_t(image.size()))
            << c.name;
        EXPECT_EQ(image, c.source) << c.name;
    }

    // The 32-bit counts no segment needs are still read.
    Bytes image(12);
    // A byte-valued fill of 3 units with a four-byte count. It writes 12 bytes, so the same code
    // is refused when the room is 11.
    const Bytes control = hex("FC 03000000"), data = hex("11");
    EXPECT_EQ(SplitUnpack(data.data(), 1, control.data(), 5, image.data(), 12), 12);
    EXPECT_EQ(image, repeat(0x11111111, 3));
    EXPECT_EQ(SplitUnpack(data.data(), 1, control.data(), 5, image.data(), 11), -1);
}

TEST(SplitCode, DeltaGoldenBytes)
{
    // Skip 2, a fill of two 7s, the pending skip of the last unit, then the changed trailing byte.
    const Bytes old = repeat(0, 5) + Bytes{1};
    // The skip of the fifth unit is kept, unlike one at the very end, because a changed byte
    // follows and its position depends on it. A small control byte is a skip in this form, whereas
    // 03 in the plain split code was a fill.
    const Bytes now = units({0, 0, 7, 7, 0}, {2});
    Bytes control(64), data(64);
    int controlLength = 0;
    // The control buffer is the last argument here, whereas SplitPack takes it right after data.
    data.resize(std::size_t(
        SplitPackDelta(old.data(), now.data(), data.data(), controlLength, int(old.size()), control.data())));
    control.resize(std::size_t(controlLength));
    EXPECT_EQ(control, hex("02 F6 02 01 00 01"));
    EXPECT_EQ(data, hex("07000000 02"));

    Bytes image = old;
    EXPECT_EQ(SplitUnpackDelta(data.data(), std::int64_t(data.size()), control.data(), controlLength, image.data(),
                               std::int64_t(image.size())),
              std::int64_t(image.size()));
    EXPECT_EQ(image, now);

    // controlLength still holds 6 from the first call, so the zero below shows that the packer
    // resets it.
    EXPECT_EQ(SplitPackDelta(old.data(), old.data(), data.data(), controlLength, int(old.size()), control.data()), 0);
    EXPECT_EQ(controlLength, 0);
}

// Decoding starts in skip mode, and a plain count acts on that many units and then switches the
// mode. So 01 01 leaves the first unit at zero and writes AAAAAAAA into the second.
TEST(MaskCode, SkipAndCopyModes)
{
    const Bytes data = hex("AAAAAAAA BBBBBBBB CCCCCCCC");
    const struct
    {
        const char *name;
        Bytes control;
        Bytes expected;
    } cases[] = {
        {"the first counted opcode skips, then copies", hex("01 01"), hex("00000000 AAAAAAAA 00000000 00000000")},
        {"0 toggles the mode", hex("00 02"), hex("AAAAAAAA BBBBBBBB 00000000 00000000")},
        {"253 toggles after its count", hex("FD 0100 01"), hex("00000000 AAAAAAAA 00000000 00000000")},
        {"254 keeps the mode", hex("FE 01000000 01 01"), hex("00000000 00000000 AAAAAAAA 00000000")},
        {"255 copies bytes in skip mode", hex("FF 02 01"), hex("AAAA0000 00000000 00000000 00000000")},
        {"255 keeps the mode", hex("FF 02 00 FF 01"), hex("AAAAAA00 00000000 00000000 00000000")},
    };
    for (const auto &c : cases) {
        Bytes image(16, 0);
        EXPECT_GE(MaskUnpack(data.data(), std::int64_t(data.size()), c.control.data(), std::int64_t(c.control.size()),
                             image.data(), 16),
                  0)
            << c.name;
        EXPECT_EQ(image, c.expected) << c.name;
    }

    Bytes image(16, 0);
    // 00 switches to copying and 04 asks for 16 bytes; the image has room for them but the data
    // holds 12. In the call after it, skipping five units needs 20 bytes of a 16-byte image.
    EXPECT_EQ(MaskUnpack(data.data(), 12, hex("00 04").data(), 2, image.data(), 16), -1) << "more units than data";
    EXPECT_EQ(MaskUnpack(data.data(), 12, hex("05").data(), 1, image.data(), 16), -1) << "a skip past the room";
}

// A block is a type byte, 16-bit lengths of control and data, then those two parts. Type 0 holds
// split code, type 1 mask code and type 3 a split delta. Type 2 has three lengths: its split code
// is decoded into the work area, and the mask control then places the result, here 11111111 into
// the second unit.
TEST(TypedBlock, DecodesEachTypeAndRefusesBadLengths)
{
    const struct
    {
        const char *name;
        Bytes block;
        Bytes expected; // empty: refused
    } cases[] = {
        {"type 0", hex("00 0200 0400 FD01 01020304"), hex("01020304 EEEEEEEE")},
        {"type 1", hex("01 0200 0400 0101 01020304"), hex("EEEEEEEE 01020304")},
        {"type 3", hex("03 0300 0400 01 FD01 01020304"), hex("EEEEEEEE 01020304")},
        {"type 2 scatters its type-0 output", hex("02 0200 0200 0100 0101 FA01 11"), hex("EEEEEEEE 11111111")},
        {"an unknown type", hex("04 0200 0400 FD01 01020304"), {}},
        {"lengths that do not add up", hex("00 0200 0500 FD01 01020304"), {}},
        {"shorter than 7 bytes", hex("00 0000 0100 AA"), {}},
        {"type 2 with lengths that do not add up", hex("02 0200 0100 0200 0101 02 11"), {}},
        {"a block past the room", hex("00 0200 0100 FA03 11"), {}},
    };
    std::vector<std::uint8_t> work(BlockWorkAreaSize);
    for (const auto &c : cases) {
        // EE marks the units a block did not touch, such as the first one after a skip.
        Bytes image(8, 0xEE);
        const bool ok = BlockUnpack(c.block.data(), image.data(), work.data(), 8, std::int64_t(c.block.size()));
        EXPECT_EQ(ok, !c.expected.empty()) << c.name;
        if (ok)
            EXPECT_EQ(image, c.expected) << c.name;
    }

    // The first part of a type-2 block never writes past its work area, whatever the picture's room.
    const Bytes overflowing = hex("02 0100 0500 0100 00 FC01400000 11");
    Bytes image(1 << 20);
    EXPECT_FALSE(BlockUnpack(overflowing.data(), image.data(), work.data(), std::int64_t(image.size()),
                             std::int64_t(overflowing.size())));
}

// BlockPack returns the block's length and brings old up to date with what was sent. The reference
// thus follows the receiver's picture, and packing the same contents again returns 0.
TEST(TypedBlock, PackChoosesTheShorterCodeAndFullOnATie)
{
    TBlockPackWork work;
    bool reduce = false;
    Bytes dest(BlockPackBound(64));

    // One changed unit: the copy costs the same in both codes, so the full code is written.
    Bytes old = units({0});
    const Bytes one = units({A});
    const int tie = BlockPack(old.data(), one.data(), dest.data(), true, 4, 0, reduce, 0, 0, work);
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + tie), hex("00 0200 0400 FD01 01020304"));
    EXPECT_EQ(old, one);

    // One change among many equal units: the delta code is shorter.
    old = units({A, B, C, D, A, B});
    const Bytes now = units({A, B, C, 0, A, B});
    // Skipping 3 units and copying 1 makes a block of 12 bytes, where the full code would copy all
    // six units and take 31.
    const int delta = BlockPack(old.data(), now.data(), dest.data(), true, 24, 0, reduce, 0, 0, work);
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + delta), hex("03 0300 0400 03FD01 00000000"));
    EXPECT_EQ(old, now);

    EXPECT_EQ(BlockPack(old.data(), now.data(), dest.data(), true, 24, 0, reduce, 0, 0, work), 0) << "unchanged";
}

// The mask keeps the upper half of each byte. reduce is both input and output, so it is set again
// before a case that needs it on.
TEST(TypedBlock, ReductionRules)
{
    TBlockPackWork work;
    Bytes dest(BlockPackBound(64));
    const std::uint32_t mask = 0xF0F0F0F0;

    // Changes only in masked-out bits: nothing to send, and the block stays reduced.
    Bytes old = units({0x10101010, 0x20202020});
    // 10101011 masks to 10101010, which the reference already holds. old is not updated, so the
    // small difference is still there for a later call to find.
    Bytes now = units({0x10101011, 0x20202020});
    bool reduce = true;
    EXPECT_EQ(BlockPack(old.data(), now.data(), dest.data(), true, 8, 50, reduce, 0, mask, work), 0);
    EXPECT_TRUE(reduce);
    EXPECT_EQ(old, units({0x10101010, 0x20202020}));

    // Nothing changed at all: reduction is dropped.
    EXPECT_EQ(BlockPack(old.data(), old.data(), dest.data(), true, 8, 50, reduce, 0, mask, work), 0);
    EXPECT_FALSE(reduce);

    // Reduced colours at any cost (percent 0): the reference holds the reduced unit.
    reduce = true;
    // 3A3B3C3D masks to 30303030, and old must hold that value, because later changes are measured
    // against what was sent and not against the true colour.
    now = units({0x10101010, 0x3A3B3C3D});
    EXPECT_GT(BlockPack(old.data(), now.data(), dest.data(), true, 8, 0, reduce, 0, mask, work), 0);
    EXPECT_TRUE(reduce);
    EXPECT_EQ(old, units({0x10101010, 0x30303030}));

    // Smoothing turns near neighbours into one colour; masking is applied to whole units only.
    Bytes smooth = units({0x10101010, 0x10101013, 0x10101017, 0x20202020}, {0xFF});
    // 10101013 and 10101017 mask to the same value as 10101010 and take its colour, while 20202020
    // differs and stays.
    SmoothColors(smooth.data(), int(smooth.size()), mask);
    EXPECT_EQ(smooth, units({0x10101010, 0x10101010, 0x10101010, 0x20202020}, {0xFF}));
    MaskColors(smooth.data(), int(smooth.size()), 0xFF00FF00);
    EXPECT_EQ(smooth, units({0x10001000, 0x10001000, 0x10001000, 0x20002000}, {0xFF}));
}
