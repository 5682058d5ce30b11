// Decodes arbitrary bytes as a call's video stream, in two feeds. Nothing may crash or touch
// memory out of bounds, and the picture never grows past the largest stream the decoder takes.

#include "FuzzSupport.h"
#include "transfer/XviDCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TXviDCodec *decoder = [] {
        auto *codec = new TXviDCodec;
        codec->OnDecodeFrame = [codec](const QImage &picture) {
            FUZZ_CHECK(picture.width() == codec->DecodeWidth() && picture.height() == codec->DecodeHeight());
        };
        return codec;
    }();
    if (size < 1)
        return 0;
    decoder->OpenDecoder(); // a fresh stream each time
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype cut = input.isEmpty() ? 0 : data[0] % (input.size() + 1);
    decoder->DecodeAppend(input.left(cut));
    decoder->DecodeAppend(input.mid(cut));
    FUZZ_CHECK(decoder->DecodeWidth() <= TXviDCodec::MaxDecodeWidth);
    FUZZ_CHECK(decoder->DecodeHeight() <= TXviDCodec::MaxDecodeHeight);
    return 0;
}
