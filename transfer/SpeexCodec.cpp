/*
 * Encodes and decodes single voice frames through Speex and queues fixed-size audio blocks between
 * threads. Encoder, preprocessor and decoder states exist only between an open and its close,
 * while the two bit buffers live as long as the codec object. Opening hands the settings to the
 * library, so a later change of mode, quality or gain level takes effect at the next open; the
 * silence settings are read again for each frame. Results leave through the event functions,
 * called directly from EncodeFrame and DecodeFrame. TSpeexCodec has no lock of its own;
 * TRingBuffer guards its queue with a mutex.
 */
#include "transfer/SpeexCodec.h"

#include <speex/speex.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// smUWB leaves the switch, so that mode and a value outside the enum share the last return and no
// path ends without a mode.
const SpeexMode *LibraryMode(TSpeexMode mode)
{
    switch (mode) {
    case TSpeexMode::smNB:
        return speex_lib_get_mode(SPEEX_MODEID_NB);
    case TSpeexMode::smWB:
        return speex_lib_get_mode(SPEEX_MODEID_WB);
    case TSpeexMode::smUWB:
        break;
    }
    return speex_lib_get_mode(SPEEX_MODEID_UWB);
}

// The library wants a pointer to the value, so the by-value parameter serves as the temporary it
// reads.
void SetInt(void *state, int request, int value)
{
    speex_encoder_ctl(state, request, &value);
}

} // namespace

int TSpeexCodec::ModeRate(TSpeexMode mode)
{
    return mode == TSpeexMode::smNB ? 8000 : mode == TSpeexMode::smWB ? 16000 : 32000;
}

TSpeexCodec::TSpeexCodec() : encodeBits_(new SpeexBits), decodeBits_(new SpeexBits)
{
    speex_bits_init(encodeBits_);
    speex_bits_init(decodeBits_);
}

TSpeexCodec::~TSpeexCodec()
{
    CloseEncoder();
    CloseDecoder();
    speex_bits_destroy(encodeBits_);
    speex_bits_destroy(decodeBits_);
    delete encodeBits_;
    delete decodeBits_;
}

void TSpeexCodec::SetDecodeMode(TSpeexMode mode)
{
    decodeMode_ = mode;
    DecodeSamplingRate = ModeRate(mode);
}

// The settings must be in place beforehand. The mode decides the sampling rate, so a rate set by
// hand is overwritten. False leaves the encoder closed.
bool TSpeexCodec::OpenEncoder()
{
    CloseEncoder();
    speex_bits_reset(encodeBits_);
    EncodeSamplingRate = ModeRate(EncodeMode);
    encoder_ = speex_encoder_init(LibraryMode(EncodeMode));
    if (!encoder_)
        return false;
    speex_encoder_ctl(encoder_, SPEEX_GET_FRAME_SIZE, &encodeFrameSize_);
    SetInt(encoder_, SPEEX_SET_VAD, EncodeVAD ? 1 : 0);
    // The rate is in bits per second: the flag alone would ask for one bit a second.
    SetInt(encoder_, SPEEX_SET_ABR, EncodeABR ? AverageBitRate : 0);
    SetInt(encoder_, SPEEX_SET_DTX, EncodeDTX ? 1 : 0);
    SetInt(encoder_, SPEEX_SET_VBR, EncodeVBR ? 1 : 0);
    SetInt(encoder_, SPEEX_SET_COMPLEXITY, EncodeComplexity);
    SetInt(encoder_, SPEEX_SET_SAMPLING_RATE, EncodeSamplingRate);
    SetInt(encoder_, SPEEX_SET_QUALITY, EncodeQuality);

    // Must follow SPEEX_GET_FRAME_SIZE, because the preprocessor works on blocks as long as the
    // encoder's frames. If it cannot be created the encoder still opens, and EncodeFrame goes
    // without it.
    preprocess_ = speex_preprocess_state_init(encodeFrameSize_, EncodeSamplingRate);
    if (preprocess_) {
        auto *state = static_cast<SpeexPreprocessState *>(preprocess_);
        int denoise = EncodeDenoise ? 1 : 0, agc = EncodeAGC ? 1 : 0;
        float level = EncodeAGCLevel;
        speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_DENOISE, &denoise);
        speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_AGC, &agc);
        speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_AGC_LEVEL, &level);
    }
    silentFrames_ = 0;
    encoded_ = QByteArray(EncodedBufferSize, '\0');
    return true;
}

void TSpeexCodec::CloseEncoder()
{
    if (preprocess_)
        speex_preprocess_state_destroy(static_cast<SpeexPreprocessState *>(preprocess_));
    preprocess_ = nullptr;
    if (encoder_)
        speex_encoder_destroy(encoder_);
    encoder_ = nullptr;
}

bool TSpeexCodec::OpenDecoder()
{
    CloseDecoder();
    speex_bits_reset(decodeBits_);
    decoder_ = speex_decoder_init(LibraryMode(decodeMode_));
    if (!decoder_)
        return false;
    speex_decoder_ctl(decoder_, SPEEX_GET_FRAME_SIZE, &decodeFrameSize_);
    int enhance = DecodeENH ? 1 : 0;
    speex_decoder_ctl(decoder_, SPEEX_SET_ENH, &enhance);
    speex_decoder_ctl(decoder_, SPEEX_SET_SAMPLING_RATE, &DecodeSamplingRate);
    return true;
}

void TSpeexCodec::CloseDecoder()
{
    if (decoder_)
        speex_decoder_destroy(decoder_);
    decoder_ = nullptr;
}

// Preprocesses a copy of the input, tests the result for silence, then encodes. An odd last byte
// is dropped, and samples beyond one frame are not encoded: with 640-sample frames, an input of
// 700 samples loses its last 60.
int TSpeexCodec::EncodeFrame(const void *samples, int byteCount)
{
    if (!encoder_ || !samples || byteCount < 0)
        return 0;
    // The library reads exactly one frame; a short input is padded with silence.
    work_.assign(std::max(encodeFrameSize_, byteCount / 2), 0);
    std::memcpy(work_.data(), samples, size_t(byteCount / 2) * 2);
    if (preprocess_ && (EncodeDenoise || EncodeAGC))
        speex_preprocess_run(static_cast<SpeexPreprocessState *>(preprocess_), work_.data());

    if (EncodeSilenceSkip) {
        // The test sees the samples after noise suppression and gain, without the padding. An
        // input of no samples counts as silent.
        const int count = byteCount / 2;
        const bool silent = std::all_of(work_.begin(), work_.begin() + count,
                                        [this](qint16 s) { return std::abs(int(s)) <= EncodeSilenceSkipLegend; });
        if (!silent) {
            silentFrames_ = 0;
        } else {
            if (silentFrames_ < EncodeSilenceSkipLevel)
                ++silentFrames_;
            // With a level of 10, silent frames 1 to 9 are still encoded, frame 10 sends the event
            // and is skipped, and the counter then rests at 11, so later silent frames are skipped
            // without an event. One louder frame sets it back to 0.
            if (silentFrames_ >= EncodeSilenceSkipLevel) {
                if (silentFrames_ == EncodeSilenceSkipLevel && OnEncodeData)
                    OnEncodeData(nullptr, -1);
                silentFrames_ = EncodeSilenceSkipLevel + 1; // the event fires once a run
                return -1;
            }
        }
    }

    speex_encode_int(encoder_, work_.data(), encodeBits_);
    // The terminator lets a decoder see where the packet ends; the reset after writing keeps this
    // frame's bits out of the next packet.
    speex_bits_insert_terminator(encodeBits_);
    const int bytes = speex_bits_write(encodeBits_, encoded_.data(), EncodedBufferSize);
    speex_bits_reset(encodeBits_);
    // encoded_ is reused for the next frame, so a receiver that keeps the bytes must copy them
    // during the call.
    if (OnEncodeData)
        OnEncodeData(encoded_.constData(), bytes);
    return 1;
}

bool TSpeexCodec::DecodeFrame(const void *bytes, int count)
{
    if (!decoder_ || !bytes || count < 0)
        return false;
    speex_bits_read_from(decodeBits_, static_cast<const char *>(bytes), count);
    // Zero-filled so that the frame is silence where the library writes nothing. Only the result
    // -2 rejects the frame; -1, the end of the stream, still passes the buffer on.
    decoded_.assign(decodeFrameSize_, 0);
    if (speex_decode_int(decoder_, decodeBits_, decoded_.data()) == -2)
        return false; // a corrupt stream
    if (OnDecodeData)
        OnDecodeData(decoded_.data(), decodeFrameSize_);
    return true;
}

int TSpeexCodec::EncoderQuality() const
{
    return EncodeQuality; // the library has no request for reading the quality back
}

// Falls back to the setting while the encoder is closed; EncoderAverageBitRate gives 0 then.
int TSpeexCodec::EncoderComplexity() const
{
    int value = EncodeComplexity;
    if (encoder_)
        speex_encoder_ctl(encoder_, SPEEX_GET_COMPLEXITY, &value);
    return value;
}

int TSpeexCodec::EncoderAverageBitRate() const
{
    int value = 0;
    if (encoder_)
        speex_encoder_ctl(encoder_, SPEEX_GET_ABR, &value);
    return value;
}

// Both sizes are raised to at least 1, so a queue that Push finds full has a block to drop.
TRingBuffer::TRingBuffer(int blockSize, int maxBlocks) : blockSize_(std::max(1, blockSize)), maxBlocks_(std::max(1, maxBlocks))
{
}

// The block is filled before the lock is taken, which keeps the other thread's wait short. Null
// data or a length of 0 queues a block of zeros.
void TRingBuffer::Push(const void *data, int length)
{
    QByteArray block(blockSize_, '\0'); // a short block is zero-filled
    if (data && length > 0)
        std::memcpy(block.data(), data, size_t(std::min(length, blockSize_)));
    std::lock_guard lock(mutex_);
    if (int(blocks_.size()) >= maxBlocks_)
        blocks_.pop_front();
    blocks_.push_back(std::move(block));
}

bool TRingBuffer::Pop(void *buffer, int &length)
{
    QByteArray block;
    {
        std::lock_guard lock(mutex_);
        if (blocks_.empty()) {
            if (buffer && length > 0)
                std::memset(buffer, 0, size_t(length));
            return false;
        }
        block = std::move(blocks_.front());
        blocks_.pop_front();
    }
    // length says how much the caller's buffer holds; it never receives more.
    const int room = length > 0 ? std::min(length, blockSize_) : blockSize_;
    // Reports the block size, not the bytes copied: with blocks of 220 and a length of 100, the
    // caller gets 100 bytes and a length of 220. It must set length again before the next Pop into
    // the same buffer.
    length = blockSize_;
    if (buffer)
        std::memcpy(buffer, block.constData(), size_t(room));
    return true;
}

int TRingBuffer::Count() const
{
    std::lock_guard lock(mutex_);
    return int(blocks_.size());
}

void TRingBuffer::Clear()
{
    std::lock_guard lock(mutex_);
    blocks_.clear();
}
