/*
 * Turns PCM samples into Speex frames and back, calling the codec through the function table that
 * VDAudioDLL() gives. Both coders work as a memory buffer: a write converts its input frame by
 * frame and appends the result to FOutput, and a read takes everything gathered so far and empties
 * it. FOutput has a fixed size from open to close, so the caller has to read before it fills up.
 * The shared base keeps the library reference, the bit buffer and the sample frame, and frees them
 * for both.
 */
#include "transfer/VDSpeex.h"

#include "transfer/VDTrace.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The integer value is kept without scaling: the two bytes 00 80 (hex) give -32768. A width other
// than 1 or 2 reads four bytes, so the width has to be checked at open.
float SampleAt(const uchar *p, int width)
{
    switch (width) {
    case 1: return float(p[0]); // the unsigned byte value, as the capture devices deliver it
    case 2: return float(qFromLittleEndian<qint16>(p));
    default: return float(qFromLittleEndian<qint32>(p));
    }
}

void StoreSample(float value, char *p, int width)
{
    // Truncated toward zero, then the low bytes of the integer in the sample width.
    const double clamped = std::clamp(double(value), -2147483648.0, 2147483647.0);
    // The clamp keeps this conversion defined, since a double outside the qint32 range may not be
    // cast. A value of -1.7 becomes -1, stored as FF FF in two bytes and as FF in one.
    const qint32 whole = qint32(std::trunc(clamped));
    switch (width) {
    case 1: *p = char(whole & 0xFF); break;
    case 2: qToLittleEndian(quint16(quint32(whole) & 0xFFFF), p); break;
    default: qToLittleEndian(whole, p); break;
    }
}

} // namespace

TVDSpeexCoder::TVDSpeexCoder()
{
    FHasRef = VDAudioDLL_AddRef();
}

// Runs after the destructor of the derived coder, which closes it, so the codec state is freed
// while the library is still referenced. FHasRef makes sure that only a reference really taken is
// given back.
TVDSpeexCoder::~TVDSpeexCoder()
{
    if (FHasRef)
        VDAudioDLL_Release();
}

bool TVDSpeexCoder::InitBits(const TVDAudioDLLTable &dll)
{
    dll.speex_bits_init(&FBits);
    FBitsReady = true;
    FFrame.assign(size_t(FFrameCount), 0.0f);
    FOutputLength = 0;
    return true;
}

// Also serves a DoOpen that failed halfway: the coder and the bits are each destroyed only if they
// were made, and a repeated call finds nothing left to free.
void TVDSpeexCoder::FreeCoder(const TVDAudioDLLTable *dll, void (*destroy)(void *))
{
    if (dll && FCoder)
        destroy(FCoder);
    FCoder = nullptr;
    if (dll && FBitsReady)
        dll->speex_bits_destroy(&FBits);
    FBitsReady = false;
    FFrame.clear();
    FFrame.shrink_to_fit();
    FOutput.clear();
    FOutput.shrink_to_fit();
    FOutputLength = 0;
}

// Hands out all of the output or none. With 62 bytes waiting, a length of 40 answers -1 and keeps
// them for another try, while a length of 100 answers 62 and leaves the buffer empty. With nothing
// waiting the answer is 0, even for a null buffer.
int TVDSpeexCoder::TakeOutput(void *buffer, int length)
{
    if (length < FOutputLength || (FOutputLength > 0 && !buffer))
        return -1;
    const int count = FOutputLength;
    if (count > 0)
        std::memcpy(buffer, FOutput.data(), size_t(count));
    FOutputLength = 0;
    return count;
}

// ---- encoder ----

TVDEncodeSpeex::TVDEncodeSpeex() = default;

TVDEncodeSpeex::~TVDEncodeSpeex()
{
    CloseBeforeDestroy();
}

void TVDEncodeSpeex::SetQuality(int quality)
{
    // Stored first, so a closed encoder takes the value at its next open. An open one is told at
    // once, under the lock that keeps Close from freeing FCoder meanwhile.
    FQuality = quality;
    const TVDAudioDLLTable *dll = VDAudioDLL();
    QMutexLocker guard(&FObjectLock);
    if (IsOpen() && dll && FCoder)
        dll->speex_encoder_ctl(FCoder, SPEEX_SET_QUALITY, &FQuality);
}

bool TVDEncodeSpeex::DoOpen()
{
    const TVDAudioDLLTable *dll = VDAudioDLL();
    if (dll)
        FCoder = dll->speex_encoder_init_index(Mode);
    if (!dll || !FCoder) {
        SetErrorOnce(VDERR_ERROR_IN_INITIALIZE);
        VDTrace(QStringLiteral("[TVDEncodeSpeex] TVDEncodeSpeex.DoOpen Error=VDERR_ERROR_IN_INITIALIZE"));
        // Frees whatever exists so far; the error is already recorded, and Open sets the state
        // back to closed.
        DoClose();
        return false;
    }
    dll->speex_encoder_ctl(FCoder, SPEEX_GET_FRAME_SIZE, &FFrameCount);
    VDTraceFmt("[VDEncodeSpeex] TVDEncodeSpeex.DoOpen FFrameCount=%d", FFrameCount);
    spx_int32_t rate = spx_int32_t(AudioFormat.nSamplesPerSec);
    dll->speex_encoder_ctl(FCoder, SPEEX_SET_SAMPLING_RATE, &rate);
    dll->speex_encoder_ctl(FCoder, SPEEX_SET_QUALITY, &FQuality);
    // Has to follow the frame size query, because it sizes FFrame by FFrameCount.
    InitBits(*dll);
    // A frame of another sample width would be zero bytes long and never consumed.
    FFrameBytes = SupportedWidth(AudioFormat.wBitsPerSample) ? FFrameCount * AudioFormat.wBitsPerSample / 8 : 0;
    // FFrameBytes is the PCM size of one frame: 160 samples of 16 bits make 160 * 16 / 8 = 320
    // bytes.
    if (EncodeMemorySize <= 0 || FFrameBytes <= 0) {
        SetErrorOnce(VDERR_SIZE_MUST_BE_OVER_ZERO);
        VDTraceFmt("[VDEncodeSpeex] TVDEncodeSpeex.DoOpen Error=VDERR_SIZE_MUST_BE_OVER_ZERO %d %d",
                   EncodeMemorySize, FFrameBytes);
        DoClose();
        return false;
    }
    FOutput.assign(size_t(EncodeMemorySize), 0);
    return true;
}

bool TVDEncodeSpeex::DoClose()
{
    const TVDAudioDLLTable *dll = VDAudioDLL();
    FreeCoder(dll, dll ? dll->speex_encoder_destroy : nullptr);
    return true;
}

int TVDEncodeSpeex::DoWrite(const void *buffer, int length)
{
    const TVDAudioDLLTable *dll = VDAudioDLL();
    const auto *pcm = static_cast<const uchar *>(buffer);
    const int width = AudioFormat.wBitsPerSample / 8;
    std::vector<char> encoded(static_cast<size_t>(FFrameBytes));
    int consumed = 0;
    // With 320-byte frames, 800 bytes of input are taken as 320, 320 and 160, the last one filled
    // up with silence, and the answer is 800.
    while (length > 0) {
        const int chunk = std::min(length, FFrameBytes);
        const int samples = chunk / width;
        for (int i = 0; i < samples; ++i)
            FFrame[size_t(i)] = SampleAt(pcm + consumed + i * width, width);
        // A short last chunk is followed by silence, not by the end of the frame before it.
        std::fill(FFrame.begin() + samples, FFrame.end(), 0.0f);
        // Emptied for each frame, so that a frame starts on a byte of its own; the decoder relies
        // on this when it counts the bytes a frame took.
        dll->speex_bits_reset(&FBits);
        // An answer of 0 or less ends the loop, and the caller learns from the result how much
        // input was taken before it.
        if (dll->speex_encode(FCoder, FFrame.data(), &FBits) <= 0)
            break;
        const int bytes = dll->speex_bits_write(&FBits, encoded.data(), FFrameBytes);
        // Checked before the copy, since FOutput does not grow. Frames already stored stay there
        // for DoRead.
        if (FOutputLength + bytes > EncodeMemorySize) {
            SetErrorOnce(VDERR_NOT_ENOUGH_BUFFER_SIZE);
            VDTraceFmt("[VDEncodeSpeex] TVDEncodeSpeex.DoWrite Error=VDERR_NOT_ENOUGH_BUFFER_SIZE %d %d",
                       FOutputLength + bytes, EncodeMemorySize);
            return -1;
        }
        std::memcpy(FOutput.data() + FOutputLength, encoded.data(), size_t(bytes));
        FOutputLength += bytes;
        consumed += chunk;
        length -= chunk;
    }
    return consumed;
}

int TVDEncodeSpeex::DoRead(void *buffer, int length)
{
    const int count = TakeOutput(buffer, length);
    if (count < 0) {
        SetErrorOnce(VDERR_NOT_ENOUGH_LENGTH);
        VDTraceFmt("[VDEncodeSpeex] TVDEncodeSpeex.DoRead Error=VDERR_NOT_ENOUGH_LENGTH Len=%d Encoded=%d", length,
                   FOutputLength);
    }
    return count;
}

// ---- decoder ----

TVDDecodeSpeex::TVDDecodeSpeex() = default;

TVDDecodeSpeex::~TVDDecodeSpeex()
{
    CloseBeforeDestroy();
}

bool TVDDecodeSpeex::DoOpen()
{
    const TVDAudioDLLTable *dll = VDAudioDLL();
    if (dll)
        FCoder = dll->speex_decoder_init_index(Mode);
    if (!dll || !FCoder) {
        SetErrorOnce(VDERR_ERROR_IN_INITIALIZE);
        VDTrace(QStringLiteral("[TVDDecodeSpeex] TVDDecodeSpeex.DoOpen Error=VDERR_ERROR_IN_INITIALIZE"));
        DoClose();
        return false;
    }
    dll->speex_decoder_ctl(FCoder, SPEEX_GET_FRAME_SIZE, &FFrameCount);
    VDTraceFmt("[VDDecodeSpeex] TVDDecodeSpeex.DoOpen FFrameCount=%d", FFrameCount);
    spx_int32_t rate = spx_int32_t(AudioFormat.nSamplesPerSec);
    dll->speex_decoder_ctl(FCoder, SPEEX_SET_SAMPLING_RATE, &rate);
    int enhance = Enhance;
    dll->speex_decoder_ctl(FCoder, SPEEX_SET_ENH, &enhance);
    InitBits(*dll);
    // DoWrite derives its sample size from this width, so another one must not get past open.
    if (DecodeMemorySize <= 0 || !SupportedWidth(AudioFormat.wBitsPerSample)) {
        SetErrorOnce(VDERR_SIZE_MUST_BE_OVER_ZERO);
        VDTraceFmt("[VDDecodeSpeex] TVDDecodeSpeex.DoOpen Error=VDERR_SIZE_MUST_BE_OVER_ZERO %d %d",
                   DecodeMemorySize, int(AudioFormat.wBitsPerSample));
        DoClose();
        return false;
    }
    FOutput.assign(size_t(DecodeMemorySize), 0);
    return true;
}

bool TVDDecodeSpeex::DoClose()
{
    const TVDAudioDLLTable *dll = VDAudioDLL();
    FreeCoder(dll, dll ? dll->speex_decoder_destroy : nullptr);
    return true;
}

int TVDDecodeSpeex::DoWrite(const void *buffer, int length)
{
    const TVDAudioDLLTable *dll = VDAudioDLL();
    const char *bytes = static_cast<const char *>(buffer);
    const int width = AudioFormat.wBitsPerSample / 8;
    const int frameBytes = FFrameCount * width;
    const int total = length;
    // The input carries no frame lengths, so decoding itself shows where a frame ends. The first
    // pass offers as much as the bit buffer holds, later ones only the size of the frame before.
    // For two frames of 62 bytes, the first pass offers 124 and uses 62, with charPtr 61 and
    // bitPtr above 0 or charPtr 62 and bitPtr 0; the second offers and uses 62.
    int readSize = FBits.buf_size;
    while (length > 0) {
        dll->speex_bits_read_from(&FBits, bytes, std::min(length, readSize));
        dll->speex_decode(FCoder, &FBits, FFrame.data());
        // The bytes this frame took: whole bytes read, and the byte it started reading.
        int used = FBits.charPtr + (FBits.bitPtr > 0 ? 1 : 0);
        // A frame that ran past the bytes it was given was cut short: it needed more than there was.
        if (FBits.overflow)
            used = std::min(length, readSize) + 1;
        // With no bytes used, length would not shrink and the loop would decode the same place
        // forever.
        if (used == 0) {
            VDTrace(QStringLiteral("[VDDecodeSpeex] TVDDecodeSpeex.DoWrite OneBitStreamSize=0"));
            return -1;
        }
        if (FOutputLength + frameBytes > DecodeMemorySize) {
            SetErrorOnce(VDERR_NOT_ENOUGH_BUFFER_SIZE);
            VDTrace(QStringLiteral("[VDDecodeSpeex] TVDDecodeSpeex.DoWrite Error=VDERR_NOT_ENOUGH_BUFFER_SIZE"));
            VDTraceFmt("[VDDecodeSpeex] DecodedSize(%d) NowDecodeSize(%d) FDecodeMemorySize(%d)", FOutputLength,
                       frameBytes, DecodeMemorySize);
            return -1;
        }
        for (int i = 0; i < FFrameCount; ++i)
            StoreSample(FFrame[size_t(i)], FOutput.data() + FOutputLength + i * width, width);
        FOutputLength += frameBytes;
        bytes += used;
        length -= used;
        readSize = used;
        // Catches a cut-off last frame: if it overran the 20 bytes that were left, used is 21 and
        // length becomes -1.
        if (length < 0) {
            VDTraceFmt("[VDDecodeSpeex] TVDDecodeSpeex.DoWrite Len is minus(%d)", length);
            return -1;
        }
    }
    return total;
}

// On -1 the decoded samples stay in place, so the caller can try again with a larger buffer.
int TVDDecodeSpeex::DoRead(void *buffer, int length)
{
    const int count = TakeOutput(buffer, length);
    if (count < 0) {
        SetErrorOnce(VDERR_NOT_ENOUGH_LENGTH);
        VDTrace(QStringLiteral("[VDDecodeSpeex] TVDDecodeSpeex.DoRead Error=VDERR_NOT_ENOUGH_LENGTH"));
    }
    return count;
}
