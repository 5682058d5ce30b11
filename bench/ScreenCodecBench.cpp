// The screen path at full-HD size. A synthetic 1920 x 1080 desktop of 32-bit pixels (a plain
// background, windows with title bars, lines of text from a small set of glyphs, a noisy picture)
// is cut into bands of 16 rows and each band run-coded, as the host does.
//  1. BlockLZ against zlib level 1 on the same band codes: MB/s of input and compressed size of
//     both; the goal is BlockLZ at least twice zlib's speed (a ratio of at least 2).
//  2. Decoding the whole picture as an "init" record (code format, BlockLZ, run code into the
//     bottom-up buffer) against a plain copy of the picture in the same run, as a ratio of times.

#include "BenchArguments.h"
#include "BenchTiming.h"
#include "remote/Lib/RmtContainers.h"
#include "remote/Modules/BlockLZ.h"
#include "remote/Modules/ScreenPlayback.h"
#include "remote/Modules/rmtCompress.h"

#include <QCoreApplication>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

// The height is not a multiple of the band size: 1080 / 16 gives 67 full bands and a last one of 8
// rows, so code that walks the bands must shorten the last one.
constexpr int Width = 1920, Height = 1080, BandRows = 16;
constexpr int RowBytes = Width * 4;
constexpr double MB = 1e6;

using Picture = std::vector<std::uint32_t>;

// Clips at the right and bottom edges only, so x and y must not be negative: they are cast to an
// unsigned index.
void rect(Picture &p, int x, int y, int w, int h, std::uint32_t colour)
{
    for (int row = y; row < std::min(y + h, Height); ++row)
        for (int col = x; col < std::min(x + w, Width); ++col)
            p[std::size_t(row) * Width + std::size_t(col)] = colour;
}

// The generator has a fixed seed, so every run codes the same picture and sizes can be compared
// between runs. The order of the random() calls is part of the picture: an added or moved call
// changes all that follows.
Picture desktop()
{
    Picture p(std::size_t(Width) * Height, 0xFF3A6EA5);
    std::mt19937 random(7);
    // 64 glyphs of 8 x 12 pixels, one bit a pixel.
    std::vector<std::uint16_t> glyphs(64 * 12);
    // The mask 0x7E keeps bits 1 to 6, so columns 0 and 7 of each glyph stay blank and
    // neighbouring letters never touch.
    for (auto &row : glyphs)
        row = std::uint16_t(random() & 0x7E);
    const struct
    {
        int x, y, w, h;
    } windows[] = {{60, 40, 1100, 760}, {700, 300, 1000, 650}, {1300, 80, 560, 420}};
    // Later windows are painted over earlier ones, text included.
    for (const auto &w : windows) {
        rect(p, w.x, w.y, w.w, 28, 0xFF0A246A);
        rect(p, w.x, w.y + 28, w.w, w.h - 28, 0xFFFFFFFF);
        for (int line = w.y + 40; line + 12 < w.y + w.h; line += 16) {
            // The length stays below the window's width in glyphs less 4. For the 1100 pixel
            // window that is 0 to 132 glyphs; the last one starts at 60 + 8 + 132 * 8 = 1124 and
            // ends before the window's edge at 1160.
            const int length = int(random() % unsigned(w.w / 8 - 4));
            for (int c = 0; c < length; ++c) {
                const int g = int(random() % 64);
                for (int gy = 0; gy < 12; ++gy)
                    for (int gx = 0; gx < 8; ++gx)
                        if (glyphs[std::size_t(g * 12 + gy)] >> gx & 1)
                            rect(p, w.x + 8 + c * 8 + gx, line + gy, 1, 1, 0xFF000000);
            }
        }
    }
    // This block lies below the first window and left of the second, on plain background. The mask
    // leaves 16 levels for each colour channel, and the alpha byte stays 0xFF as everywhere else.
    for (int y = 860; y < 1040; ++y)
        for (int x = 100; x < 400; ++x)
            p[std::size_t(y) * Width + std::size_t(x)] = 0xFF000000 | (random() & 0xF0F0F0);
    return p;
}

// The memory of the bottom-up image: screen row Height - 1 first.
std::vector<std::uint8_t> bottomUp(const Picture &p)
{
    std::vector<std::uint8_t> memory(std::size_t(RowBytes) * Height);
    for (int row = 0; row < Height; ++row)
        std::memcpy(memory.data() + std::size_t(Height - 1 - row) * RowBytes, p.data() + std::size_t(row) * Width,
                    RowBytes);
    return memory;
}

// Bands are cut in memory order, so band 0 holds the lowest 16 screen rows (1064 to 1079) and the
// last band holds screen rows 0 to 7.
std::vector<QByteArray> bandCodes(const std::vector<std::uint8_t> &memory)
{
    std::vector<QByteArray> codes;
    // One scratch buffer serves all bands; left(n) below copies the used part out before the next
    // band overwrites it.
    QByteArray code(2 * BandRows * RowBytes + 16, Qt::Uninitialized);
    for (int band = 0; band * BandRows < Height; ++band) {
        // A full band is 16 * 7680 = 122880 bytes; the last is 7680 * min(16, 1080 - 67 * 16) =
        // 61440.
        const int length = RowBytes * std::min(BandRows, Height - band * BandRows);
        const int n = rmtCompress::RunPack(memory.data() + std::size_t(band) * BandRows * RowBytes,
                                           reinterpret_cast<std::uint8_t *>(code.data()), length);
        codes.push_back(code.left(n));
    }
    return codes;
}

// Results of the timed loops are added here. Because it is volatile, the compiler must carry out
// each read and write and cannot drop the work that produced the value.
volatile std::size_t sink = 0;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::Arguments(argc, argv, ""))
        return 2;
    const std::vector<std::uint8_t> memory = bottomUp(desktop());
    const std::vector<QByteArray> codes = bandCodes(memory);
    std::size_t codeBytes = 0;
    for (const QByteArray &c : codes)
        codeBytes += std::size_t(c.size());

    // 1. BlockLZ and zlib level 1 on the band codes.
    std::vector<std::uint8_t> packed(std::size_t(BlockLZ::BlockLZPackBound(2 * BandRows * RowBytes)));
    std::vector<std::uint8_t> unpacked(std::size_t(2 * BandRows * RowBytes));
    std::size_t lzBytes = 0, zBytes = 0;
    const double lzPack = secondsPerRun([&] {
        // Reset inside the timed body, so that the total is that of one pass however often the
        // body runs.
        lzBytes = 0;
        for (const QByteArray &c : codes)
            lzBytes += std::size_t(BlockLZ::BlockLZPack(reinterpret_cast<const std::uint8_t *>(c.constData()),
                                                        int(c.size()), packed.data()));
    });
    std::vector<Bytef> deflated(compressBound(uLong(2 * BandRows * RowBytes)));
    const double zPack = secondsPerRun([&] {
        zBytes = 0;
        for (const QByteArray &c : codes) {
            // The length goes in as the buffer's capacity and comes out as the compressed size. It
            // must be set anew for each band, or the next band would be held to the size of the
            // previous result.
            uLongf length = uLongf(deflated.size());
            compress2(deflated.data(), &length, reinterpret_cast<const Bytef *>(c.constData()), uLong(c.size()), 1);
            zBytes += length;
        }
    });
    // The timed loops above overwrite one buffer band after band, so the streams to unpack are
    // packed again here, outside the timing. The BlockLZ ones also become the images of the "init"
    // record below.
    std::vector<QByteArray> lzStreams, zStreams;
    for (const QByteArray &c : codes) {
        lzStreams.push_back(BlockLZ::BlockLZPackString(c));
        uLongf length = uLongf(deflated.size());
        compress2(deflated.data(), &length, reinterpret_cast<const Bytef *>(c.constData()), uLong(c.size()), 1);
        zStreams.push_back(QByteArray(reinterpret_cast<const char *>(deflated.data()), qsizetype(length)));
    }
    const double lzUnpack = secondsPerRun([&] {
        for (const QByteArray &s : lzStreams)
            sink = sink + std::size_t(BlockLZ::BlockLZUnpack(reinterpret_cast<const std::uint8_t *>(s.constData()),
                                                             s.size(), unpacked.data(), std::int64_t(unpacked.size())));
    });
    const double zUnpack = secondsPerRun([&] {
        for (const QByteArray &s : zStreams) {
            uLongf length = uLongf(unpacked.size());
            uncompress(unpacked.data(), &length, reinterpret_cast<const Bytef *>(s.constData()), uLong(s.size()));
            sink = sink + length;
        }
    });

    // All four speeds divide this same uncompressed size by the time, so the unpack figures count
    // bytes produced, not bytes read.
    const double inMB = double(codeBytes) / MB;
    std::printf("picture %d x %d x 32 bits: %.2f MB; %zu bands of up to %d rows; band codes %.2f MB\n", Width, Height,
                double(memory.size()) / MB, codes.size(), BandRows, inMB);
    std::printf("BlockLZ pack:    %8.1f MB/s, %9zu bytes\n", inMB / lzPack, lzBytes);
    std::printf("zlib 1 deflate:  %8.1f MB/s, %9zu bytes\n", inMB / zPack, zBytes);
    std::printf("BlockLZ unpack:  %8.1f MB/s\n", inMB / lzUnpack);
    std::printf("zlib inflate:    %8.1f MB/s\n", inMB / zUnpack);
    // Speed ratios are times turned over: 30 ms for zlib against 10 ms for BlockLZ prints 3.00.
    // The size ratio is not turned over, so below 1 means BlockLZ packs smaller.
    std::printf("pack speed ratio BlockLZ / zlib 1: %.2f (goal >= 2); size ratio %.2f; unpack speed ratio %.2f\n",
                zPack / lzPack, double(lzBytes) / double(zBytes), zUnpack / lzUnpack);

    // 2. The whole picture as an "init" record, decoded, against a copy of the picture.
    TRmtRecord init;
    TRmtRecord *res = init.NewRecord(QStringLiteral("res"));
    res->SetInteger(QStringLiteral("Width"), Width);
    res->SetInteger(QStringLiteral("Height"), Height);
    res->SetInteger(QStringLiteral("Bits"), 32);
    res->SetInteger(QStringLiteral("Bytes"), 4);
    TRmtArray *items = init.NewArray(QStringLiteral("scr"));
    for (std::size_t band = 0; band < codes.size(); ++band) {
        TRmtRecord *item = items->NewRecord(qsizetype(band));
        // The band's byte offset in the bottom-up memory: band 1 is at 122880, the last band at 67
        // * 122880 = 8232960. It must match the order in which bandCodes cut the bands.
        item->SetInteger(QStringLiteral("at"), int(band) * BandRows * RowBytes);
        item->SetInteger(QStringLiteral("cf"), 1);
        item->SetString(QStringLiteral("img"), lzStreams[band]);
    }
    const QByteArray text = init.ToCodeString();
    TRmtScreenPlayback playback;
    // This first decode is untimed and checked byte for byte against the source, so no decode time
    // is printed for a wrong picture. The timed decodes reuse the same playback object.
    playback.DecodeScreen(text);
    if (std::memcmp(playback.Image()->Pixels(), memory.data(), memory.size()) != 0) {
        std::fprintf(stderr, "the decoded picture differs\n");
        return 1;
    }
    std::vector<std::uint8_t> copy(memory.size());
    const double copyTime = secondsPerRun([&] {
        std::memcpy(copy.data(), memory.data(), memory.size());
        // Reading one byte of the copy, at an index known only at run time, keeps the memcpy from
        // being optimised away.
        sink = sink + copy[sink % copy.size()];
    });
    // Each run starts from the record's text, so parsing it counts towards the decode time.
    const double decodeTime = secondsPerRun([&] { sink = sink + std::size_t(playback.DecodeScreen(text)); });
    std::printf("init record: %.2f MB of text for %.2f MB of picture\n", double(text.size()) / MB,
                double(memory.size()) / MB);
    std::printf("copy of the picture: %7.2f ms\n", copyTime * 1e3);
    std::printf("decode of the init:  %7.2f ms (%.1f pictures a second)\n", decodeTime * 1e3, 1 / decodeTime);
    std::printf("decode / copy time ratio: %.2f\n", decodeTime / copyTime);
    // The goal is only printed: a missed ratio does not change the exit code, while a differing
    // picture gives 1.
    return 0;
}
