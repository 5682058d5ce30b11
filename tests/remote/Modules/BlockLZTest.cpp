// BlockLZ streams written out by hand, its bounds on hostile input, and the host's palettes.

#include "remote/Modules/BlockLZ.h"
#include "CodecTestSupport.h"
#include "remote/Modules/ScreenImage.h"

#include <gtest/gtest.h>

using namespace BlockLZ;

namespace {

// The packer writes through a bare pointer and is told no buffer size, so the vector is first
// sized to the bound and then shrunk to the byte count returned.
Bytes pack(const Bytes &source)
{
    Bytes dest(std::size_t(BlockLZPackBound(std::int64_t(source.size()))));
    dest.resize(std::size_t(BlockLZPack(source.data(), int(source.size()), dest.data())));
    return dest;
}

// A negative result becomes nullopt, which keeps a refused stream apart from one that unpacks to
// nothing. The room is both the size of the buffer and the limit handed to the unpacker, so the
// two cannot drift apart.
std::optional<Bytes> unpack(const Bytes &stream, std::int64_t room = 1 << 20)
{
    Bytes out(static_cast<std::size_t>(room));
    const std::int64_t n = BlockLZUnpack(stream.data(), std::int64_t(stream.size()), out.data(), room);
    if (n < 0)
        return std::nullopt;
    out.resize(std::size_t(n));
    return out;
}

// 01 02 03 repeated: the slot of "01 02 03" is (0x030201 xor 0x030) and 0xFFF = 0x231.
Bytes triplets(int length)
{
    Bytes out;
    for (int i = 0; i < length; ++i)
        out.push_back(std::uint8_t(1 + i % 3));
    return out;
}

// No three bytes in a row repeat while length stays at 256 or less, so there is nothing to match
// and the packed form is pure literals.
Bytes counting(int length)
{
    Bytes out;
    for (int i = 0; i < length; ++i)
        out.push_back(std::uint8_t(i));
    return out;
}

} // namespace

TEST(BlockLZ, GoldenStreams)
{
    // Each stream is a little-endian length, then groups of a 32-bit control word and its items,
    // lowest bit first, a set bit marking a match. In the 17-byte case 08000000 sets bit 3, so
    // three literals precede the token 1F23: F is 17 - 2, and 23 with the nibble 1 is slot 0x231.
    // A zero nibble adds a byte holding length - 18, hence FF for 273.
    const struct
    {
        const char *name;
        Bytes source;
        Bytes stream;
    } cases[] = {
        {"nothing", {}, hex("0000")},
        {"ten bytes are all literals", triplets(10), hex("0A00 00000000 01020301020301020301")},
        {"a match of 17 bytes takes the short token", triplets(21), hex("1500 08000000 010203 1F23 03")},
        {"a match of 18 bytes takes the long token with 0", triplets(22), hex("1600 08000000 010203 102300 01")},
        {"the longest match is 273 bytes", triplets(279), hex("1701 08000000 010203 1023FF 010203")},
        {"a full last group ends with an empty control word", counting(32),
         hex("2000 00000000") + counting(32) + hex("00000000")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(pack(c.source), c.stream) << c.name;
        EXPECT_EQ(unpack(c.stream), c.source) << c.name;
    }

    // 32768 is the first length that needs the four-byte header: the top bit of the first word
    // marks it, the other 15 bits are the low part, and the second word counts units of 32768.
    const Bytes big = pack(Bytes(32768, 0));
    EXPECT_EQ(Bytes(big.begin(), big.begin() + 4), hex("0080 0100"));
    EXPECT_EQ(BlockLZUnpackedSize(big.data(), std::int64_t(big.size())), 32768);
    EXPECT_EQ(unpack(big), Bytes(32768, 0));
    // 800 literals fill 25 groups of 32, whose control words take 25 * 4 = 100 bytes; 16 more are
    // spare for the header and the tail.
    EXPECT_EQ(BlockLZPackBound(800), 800 + 100 + 16);
}

TEST(BlockLZ, HostileStreamsAreRefused)
{
    // Apart from the first case the room is 64, more than any of these headers announces where one
    // can be read, so the refusal must come from the stream itself. The empty slot case sets bit
    // 0: its match comes before any literal has filled a slot.
    const struct
    {
        const char *name;
        Bytes stream;
        std::int64_t room;
    } cases[] = {
        {"more than the room announced", hex("0A00 00000000 01020301020301020301"), 9},
        {"a literal past the announced length", hex("0200 00000000 010203"), 64},
        {"a match past the announced length", hex("0400 08000000 010203 1F23"), 64},
        {"a match naming an empty slot", hex("1500 01000000 1F23"), 64},
        {"a token cut short", hex("1500 08000000 010203 1F"), 64},
        {"a long token without its length byte", hex("1600 08000000 010203 1023"), 64},
        {"a control word cut short", hex("0300 0000"), 64},
        {"input ending before the announced length", hex("0500 00000000 0102"), 64},
        {"a header cut short", hex("00"), 64},
        {"a long header cut short", hex("0080 01"), 64},
    };
    for (const auto &c : cases)
        EXPECT_EQ(unpack(c.stream, c.room), std::nullopt) << c.name;

    // The string form bounds what a header may announce before allocating it.
    EXPECT_EQ(errorOf([] { BlockLZUnpackString(qbytes(hex("FFFF FFFF")), 1 << 20); }),
              QStringLiteral("Error decompressing image"));
}

TEST(HostPalettes, EntriesAndWhite)
{
    const QByteArray palette = ScreenFormat::HostPalette256();
    // Four header bytes and 256 entries of four bytes; the header's second word is the entry
    // count, 256 here and 16 in the small palette.
    ASSERT_EQ(palette.size(), 1028);
    EXPECT_EQ(qbytes(hex("0003 0001")), palette.left(4));
    const auto entry = [&palette](int i) {
        return palette.mid(4 + 4 * i, 4).toHex(' ');
    };
    // From entry 6 the second byte climbs by 42.5 an entry, so entry 9 is 3 * 42.5 = 127.5. Entry
    // 48, 42 places on, has it back at 0 and the third byte one step of 63.75 up.
    EXPECT_EQ(entry(0), "00 00 80 00");
    EXPECT_EQ(entry(6), "00 00 00 00");
    EXPECT_EQ(entry(7), "00 2a 00 00") << "42.5 rounds to even";
    EXPECT_EQ(entry(9), "00 80 00 00") << "127.5 rounds to even";
    EXPECT_EQ(entry(48), "00 00 40 00") << "63.75 rounds up";
    EXPECT_EQ(entry(215), "ff ff ff 00");
    EXPECT_EQ(entry(216), "06 06 06 00");
    EXPECT_EQ(entry(255), "f9 f9 f9 00");

    const QByteArray sixteen = ScreenFormat::HostPalette16();
    EXPECT_EQ(sixteen.left(4).toHex(' '), "00 03 10 00");
    EXPECT_EQ(sixteen.mid(4 + 4 * 8, 4).toHex(' '), "c0 c0 c0 00");
    EXPECT_EQ(sixteen.mid(4 + 4 * 15, 4).toHex(' '), "ff ff ff 00");
    // Sixteen entries end at byte 4 + 64 = 68; the rest of the 1028 bytes must be zero.
    EXPECT_EQ(sixteen.mid(4 + 4 * 16), QByteArray(1028 - 68, '\0'));

    // A new picture is white in every pixel size.
    for (int code = 0; code <= 4; ++code) {
        // Pixel (5, 1) is the last of the 6 by 2 picture, so a fill that stops early shows up.
        const TRmtScreenImage image(6, 2, code);
        EXPECT_EQ(image.Picture().pixel(5, 1), qRgb(255, 255, 255)) << code;
    }
}
