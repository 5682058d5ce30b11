// Random buffers through every encoder and back through its decoder. The buffers come from a small
// alphabet of units so that fills, skips, copies and matches all occur.

#include "CodecTestSupport.h"
#include "remote/Modules/BlockLZ.h"
#include "remote/Modules/rmtCompress.h"

#include <gtest/gtest.h>
#include <random>

using namespace rmtCompress;

namespace {

// Packs random data with each codec, unpacks it and compares. Buffers makes an old buffer and a
// slightly changed copy of it, so that delta codes have both equal and differing stretches to
// describe. Each test seeds its own generator with a fixed number, so the round printed on a
// failure comes out the same on the next run. The output buffers are allocated once per test and
// reused, so they must hold the longest code that a round can produce.
constexpr int Rounds = 100000;

class Buffers
{
public:
    explicit Buffers(unsigned seed)
        : FRandom(seed)
    {}

    // Gives 0 to n - 1; n must be above zero. A plain remainder keeps the sequence equal across
    // standard libraries, which the standard distributions do not promise.
    int below(int n) { return int(FRandom() % unsigned(n)); }

    Bytes make(int length)
    {
        static constexpr std::uint32_t alphabet[] = {0, 0x11111111, 0x12341234, 0x12345678, 0xFFFFFFFF, 0x10203040};
        Bytes out;
        while (int(out.size()) < length) {
            // About one unit in four is fully random, and the rest repeat from the alphabet.
            const std::uint32_t unit = below(4) == 0 ? std::uint32_t(FRandom()) : alphabet[below(6)];
            for (int i = 0; i < 4; ++i)
                out.push_back(std::uint8_t(unit >> (8 * i)));
        }
        // Cuts the last unit, so lengths that are no multiple of 4 occur: for 5, two units give 8
        // bytes and 3 are dropped.
        out.resize(std::size_t(length));
        return out;
    }

    // A copy of old with a few units and bytes changed.
    Bytes changed(const Bytes &old)
    {
        Bytes out = old;
        // From 0 to 3 patches. None at all leaves the copy equal to old, which the delta tests
        // need for their "nothing changed" case.
        const int changes = below(4);
        for (int c = 0; c < changes && !out.empty(); ++c) {
            const Bytes patch = make(1 + below(24));
            const std::size_t at = std::size_t(below(int(out.size())));
            // A patch that runs past the end is cut off, so the copy keeps the length of old.
            for (std::size_t i = 0; i < patch.size() && at + i < out.size(); ++i)
                out[at + i] = patch[i];
        }
        return out;
    }

    // 4 to 203 bytes, so at least one whole unit.
    int length() { return 4 + below(200); }

private:
    std::mt19937 FRandom;
};

} // namespace

TEST(CodecRoundTrip, RunCodeAndDelta)
{
    Buffers random(1);
    Bytes code(1024);
    for (int round = 0; round < Rounds; ++round) {
        const Bytes old = random.make(random.length());
        const Bytes now = random.changed(old);
        const int length = int(old.size());

        const int packed = RunPack(now.data(), code.data(), length);
        // Filled with a value outside the alphabet, so bytes that the decoder fails to write stand
        // out.
        Bytes image(old.size(), 0xA5);
        ASSERT_TRUE(RunUnpack(code.data(), image.data(), 0, length, packed)) << round;
        ASSERT_EQ(image, now) << round;

        const int delta = RunPackDelta(old.data(), now.data(), code.data(), length);
        // A delta of length 0 has to mean "no change" and nothing else. It is still unpacked below
        // and must leave the old image as it was.
        ASSERT_EQ(delta == 0, old == now) << round;
        image = old;
        ASSERT_TRUE(RunUnpack(code.data(), image.data(), 0, length, delta)) << round;
        ASSERT_EQ(image, now) << round;
    }
}

TEST(CodecRoundTrip, SplitCodes)
{
    Buffers random(2);
    Bytes control(1024), data(1024);
    for (int round = 0; round < Rounds; ++round) {
        const Bytes old = random.make(random.length());
        const Bytes now = random.changed(old);
        const int length = int(old.size());
        int controlLength = 0;

        int dataLength = SplitPack(now.data(), data.data(), control.data(), controlLength, length);
        Bytes image(old.size(), 0xA5);
        ASSERT_EQ(SplitUnpack(data.data(), dataLength, control.data(), controlLength, image.data(), length), length);
        ASSERT_EQ(image, now) << round;

        dataLength = SplitPackDelta(old.data(), now.data(), data.data(), controlLength, length, control.data());
        // A delta describes changes only, so it is unpacked over the old image.
        image = old;
        // The full decoder above has to return the exact length; for the delta, any result that is
        // not negative passes.
        ASSERT_GE(SplitUnpackDelta(data.data(), dataLength, control.data(), controlLength, image.data(), length), 0);
        ASSERT_EQ(image, now) << round;
    }
}

TEST(CodecRoundTrip, BlocksKeepTheReferenceEqualToTheViewer)
{
    Buffers random(3);
    TBlockPackWork work;
    Bytes dest(BlockPackBound(256));
    std::vector<std::uint8_t> workArea(BlockWorkAreaSize);
    static constexpr std::uint32_t masks[] = {0, 0xF0F0F0F0, 0xF8FCF8FC, 0xE0E0E0E0};
    for (int round = 0; round < Rounds; ++round) {
        Bytes reference = random.make(random.length());
        Bytes viewer = reference;
        const Bytes now = random.changed(reference);
        const int length = int(reference.size());
        bool reduce = random.below(3) != 0;
        // -20 to 99, so negative percentages are tried too.
        const int percent = random.below(120) - 20;
        const std::uint32_t smoothMask = masks[random.below(4)];
        const std::uint32_t andMask = masks[random.below(4)];
        const bool full = random.below(4) == 0;

        // Packing also updates reference to what the viewer will hold after unpacking. With
        // reduction on, that may differ from now, so the next comparison is between viewer and
        // reference.
        const int written = full ? BlockPackFull(reference.data(), now.data(), dest.data(), true, length, percent,
                                                 reduce, smoothMask, andMask, work)
                                 : BlockPack(reference.data(), now.data(), dest.data(), true, length, percent, reduce,
                                             smoothMask, andMask, work);
        // When nothing was written the viewer keeps its picture, and reference must not have moved
        // either.
        if (written > 0)
            ASSERT_TRUE(BlockUnpack(dest.data(), viewer.data(), workArea.data(), length, written)) << round;
        ASSERT_EQ(viewer, reference) << round;
        // Without reduction the codec must be exact, so a written block brings reference fully up
        // to now.
        if (!reduce && written > 0)
            ASSERT_EQ(reference, now) << round;
    }
}

TEST(CodecRoundTrip, BlockLZ)
{
    Buffers random(4);
    Bytes packed(4096), unpacked(4096);
    for (int round = 0; round < Rounds; ++round) {
        // A third of the sources have 0 to 11 bytes, the empty one included. The others have 16 to
        // 812, in steps of 4.
        const Bytes source = random.make(random.below(3) == 0 ? random.below(12) : random.length() * 4);
        const int length = BlockLZ::BlockLZPack(source.data(), int(source.size()), packed.data());
        ASSERT_LE(length, BlockLZ::BlockLZPackBound(std::int64_t(source.size()))) << round;
        ASSERT_EQ(BlockLZ::BlockLZUnpack(packed.data(), length, unpacked.data(), std::int64_t(source.size())),
                  std::int64_t(source.size()))
            << round;
        // Compares just the first source.size() bytes, as the rest of unpacked is left over from
        // earlier rounds.
        ASSERT_EQ(Bytes(unpacked.begin(), unpacked.begin() + std::ptrdiff_t(source.size())), source) << round;
    }
}
