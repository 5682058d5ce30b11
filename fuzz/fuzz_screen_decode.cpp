// Feeds arbitrary bytes to the viewer's screen path. The first byte picks what they are: a
// screen-data record applied to a small picture, a cursor record, a raw typed block, run code or
// BlockLZ stream written into a small image, or a clipboard data set. Nothing may crash, write out
// of bounds or leak; what the encoders write must decode to what they were given.

#include "FuzzSupport.h"
#include "remote/Lib/RmtContainers.h"
#include "remote/Modules/BlockLZ.h"
#include "remote/Modules/ScreenPlayback.h"
#include "remote/Modules/rmtCompress.h"
#include "remote/Modules/rmtScrUtils.h"

#include <QMimeData>
#include <cstring>
#include <vector>

namespace {

void screenRecord(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return;
    TRmtScreenPlayback playback;
    playback.Decoder().MaxImageBytes = 64 * 1024;
    TRmtRecord format;
    TRmtRecord *res = format.NewRecord(QStringLiteral("res"));
    res->SetInteger(QStringLiteral("Width"), 1 + data[0] % 40);
    res->SetInteger(QStringLiteral("Height"), 1 + data[1] % 20);
    res->SetInteger(QStringLiteral("Bits"), 32);
    res->SetInteger(QStringLiteral("Bytes"), data[0] % 5);
    playback.Decoder().Decode(&format);
    try {
        playback.DecodeScreen(QByteArray(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2)));
    } catch (const ERmtError &) {
    }
    if (TRmtScreenImage *image = playback.Image())
        FUZZ_CHECK(!image->Picture().isNull());
}

void cursorRecord(const std::uint8_t *data, std::size_t size)
{
    TRmtScreenPlayback playback;
    try {
        playback.DecodeCursor(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const ERmtError &) {
    }
}

void rawCodes(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::uint8_t> image(4096), work(rmtCompress::BlockWorkAreaSize);
    const auto length = std::int64_t(size);
    rmtCompress::BlockUnpack(data, image.data(), work.data(), std::int64_t(image.size()), length);
    rmtCompress::RunUnpack(data, image.data(), 0, std::int64_t(image.size()), length);
    rmtCompress::MaskUnpack(data, length / 2, data + length / 2, length - length / 2, image.data(),
                            std::int64_t(image.size()));
    BlockLZ::BlockLZUnpack(data, length, image.data(), std::int64_t(image.size()));

    // The encoders on the same bytes, through their decoders.
    if (size < 4 || size > 8192)
        return;
    const int n = int(size);
    std::vector<std::uint8_t> packed(std::size_t(BlockLZ::BlockLZPackBound(n))), back(size);
    const int packedLength = BlockLZ::BlockLZPack(data, n, packed.data());
    FUZZ_CHECK(packedLength <= BlockLZ::BlockLZPackBound(n));
    FUZZ_CHECK(BlockLZ::BlockLZUnpack(packed.data(), packedLength, back.data(), n) == n);
    FUZZ_CHECK(std::memcmp(back.data(), data, size) == 0);

    std::vector<std::uint8_t> code(2 * size + 16);
    const int codeLength = rmtCompress::RunPack(data, code.data(), n);
    std::fill(back.begin(), back.end(), 0);
    FUZZ_CHECK(rmtCompress::RunUnpack(code.data(), back.data(), 0, n, codeLength));
    FUZZ_CHECK(std::memcmp(back.data(), data, size) == 0);
}

void clipboardSet(const std::uint8_t *data, std::size_t size)
{
    try {
        rmtScrUtils::MimeFromClipboardSet(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)),
                                          1024 * 1024);
    } catch (const ERmtError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    switch (data[0] % 4) {
    case 0:
        screenRecord(data + 1, size - 1);
        break;
    case 1:
        cursorRecord(data + 1, size - 1);
        break;
    case 2:
        rawCodes(data + 1, size - 1);
        break;
    default:
        clipboardSet(data + 1, size - 1);
        break;
    }
    return 0;
}
