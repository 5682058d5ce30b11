#pragma once
// The voice codec of calls over the Speex integer interface: one instance encodes captured 16-bit
// mono PCM frames (with optional noise suppression, gain control and silence skipping), another
// decodes received frames; both hand their output to an event. The owner serialises the calls on
// each instance.

#include "platform/Audio.h"

#include <QByteArray>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

struct SpeexBits;

enum class TSpeexMode { smNB, smWB, smUWB };

class TSpeexCodec
{
public:
    // Data is null and Size -1 for the one event that starts a run of skipped silence. Decoded
    // frames count Size in samples.
    using DataEvent = std::function<void(const void *Data, int Size)>;

    static constexpr int EncodedBufferSize = 2000;
    // The average bit rate the encoder gets when EncodeABR is on.
    static constexpr int AverageBitRate = 24000;

    TSpeexCodec();
    ~TSpeexCodec();
    TSpeexCodec(const TSpeexCodec &) = delete;
    TSpeexCodec &operator=(const TSpeexCodec &) = delete;

    TSpeexMode EncodeMode = TSpeexMode::smUWB;
    int EncodeQuality = 10;
    int EncodeVBRQuality = 10;
    int EncodeSamplingRate = 32000;
    int EncodeComplexity = 2;
    bool EncodeVBR = false;
    bool EncodeABR = false;
    bool EncodeVAD = false;
    bool EncodeDTX = false;
    bool EncodeDenoise = false;
    bool EncodeAGC = false;
    float EncodeAGCLevel = 8000;
    bool EncodeSilenceSkip = false;
    quint16 EncodeSilenceSkipLevel = 10;
    int EncodeSilenceSkipLegend = 2;
    DataEvent OnEncodeData;

    TSpeexMode DecodeMode() const { return decodeMode_; }
    void SetDecodeMode(TSpeexMode mode); // also sets DecodeSamplingRate to the mode's rate
    int DecodeSamplingRate = 32000;
    bool DecodeENH = false;
    DataEvent OnDecodeData;

    bool OpenEncoder();
    void CloseEncoder();
    bool EncoderOpen() const { return encoder_ != nullptr; }
    bool OpenDecoder();
    void CloseDecoder();
    bool DecoderOpen() const { return decoder_ != nullptr; }

    // One frame of FrameSize samples (byteCount / 2 of them are taken): 1 encoded, -1 skipped as
    // silence, 0 when the encoder is closed.
    int EncodeFrame(const void *samples, int byteCount);
    // One encoded frame: true once its samples went to OnDecodeData.
    bool DecodeFrame(const void *bytes, int count);

    // Samples per encoder frame (the library's figure once open).
    int FrameSize() const { return encodeFrameSize_; }
    int DecodeFrameSize() const { return decodeFrameSize_; }

    platform::PcmFormat CaptureFormat() const { return {EncodeSamplingRate, 16, 1}; }
    platform::PcmFormat PlaybackFormat() const { return {DecodeSamplingRate, 16, 1}; }

    // Asked of the library while the encoder exists.
    int EncoderQuality() const;
    int EncoderComplexity() const;
    int EncoderAverageBitRate() const;

    static int ModeRate(TSpeexMode mode);

private:
    SpeexBits *encodeBits_;
    SpeexBits *decodeBits_;
    void *encoder_ = nullptr;
    void *preprocess_ = nullptr;
    void *decoder_ = nullptr;
    int encodeFrameSize_ = 640;
    int decodeFrameSize_ = 640;
    int silentFrames_ = 0;
    TSpeexMode decodeMode_ = TSpeexMode::smUWB;
    std::vector<qint16> work_;
    std::vector<qint16> decoded_;
    QByteArray encoded_;
};

// A queue of fixed-size blocks between one producer and one consumer thread. It keeps at most
// MaxBlocks, dropping the oldest.
class TRingBuffer
{
public:
    explicit TRingBuffer(int blockSize = 220, int maxBlocks = 250);

    int BlockSize() const { return blockSize_; }
    int MaxBlocks() const { return maxBlocks_; }
    // A block of BlockSize bytes: the data, zero-filled when shorter, cut when longer.
    void Push(const void *data, int length);
    // The oldest block into buffer, at most length bytes of it (length := BlockSize); an empty
    // queue zero-fills length bytes of buffer and gives false.
    bool Pop(void *buffer, int &length);
    int Count() const;
    void Clear();

private:
    const int blockSize_;
    const int maxBlocks_;
    mutable std::mutex mutex_;
    std::deque<QByteArray> blocks_;
};
