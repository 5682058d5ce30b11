// Decodes arbitrary bytes as the 110-byte voice frames of a call, with the call's decoder
// settings. Nothing may crash, and every decoded frame is one frame of samples.

#include "FuzzSupport.h"
#include "transfer/SpeexCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TSpeexCodec decoder;
    decoder.SetDecodeMode(TSpeexMode::smUWB);
    decoder.DecodeENH = true;
    FUZZ_CHECK(decoder.OpenDecoder());
    decoder.OnDecodeData = [&decoder](const void *samples, int count) {
        FUZZ_CHECK(samples && count == decoder.DecodeFrameSize());
    };
    constexpr size_t Piece = 110;
    for (size_t at = 0; at + Piece <= size; at += Piece)
        decoder.DecodeFrame(data + at, int(Piece));
    return 0;
}
