#pragma once
// The video codec of calls: pictures to MPEG-4 frames and back, over the Xvid library. The
// encoder takes packed YUY2 made by TYUVManager; the decoder gives 24-bit pictures. Failures come
// back as negative results and status texts, never as exceptions.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

// Converts pictures to packed YUY2 (Y0 U Y1 V for each horizontal pair of pixels) with the
// integer formulas of ITU-R BT.601 studio range.
class TYUVManager
{
public:
    // The picture, stretched to width x height when its size differs; false for an empty picture.
    bool BitmapToYUY2(const QImage &bitmap, int width, int height);
    const QByteArray &YUV() const { return yuv_; }

private:
    QByteArray yuv_;
    QByteArray rgb_;
};

class TXviDCodec
{
public:
    // The largest stream the decoder takes; a stream header beyond it is refused.
    static constexpr int MaxDecodeWidth = 1920;
    static constexpr int MaxDecodeHeight = 1080;

    using StatusEvent = std::function<void(const QString &Status)>;
    using FrameEvent = std::function<void(const QImage &BitmapFrame)>;

    TXviDCodec();
    ~TXviDCodec();
    TXviDCodec(const TXviDCodec &) = delete;
    TXviDCodec &operator=(const TXviDCodec &) = delete;

    bool EncodeDebugFrame = false;
    int EncodeWidth = 160;
    int EncodeHeight = 120;
    int EncodeKeyInterval = 30;
    int EncodeBitRate = 10; // kept for the owner; the library is not given it
    int EncodeFrameRate = 25;
    int EncodeFrameIncrement = 1001;
    int EncodeMaxBFrames = 0;
    int EncodeMaxBQuantRatio = 150;
    int EncodeMaxBQuantOffset = 100;
    int DecodeBrightness = 0;

    StatusEvent OnStatus;
    StatusEvent OnEncodeStatus;
    StatusEvent OnDecodeStatus;
    FrameEvent OnDecodeFrame;

    int DecodeWidth() const { return decodeWidth_; }
    int DecodeHeight() const { return decodeHeight_; }
    // The letter of the last frame's type: "U" before one, "V" stream header, "I", "P", "B", "S",
    // "N" nothing.
    QChar FrameType() const { return frameType_; }

    // Opening an open encoder or decoder closes the earlier one first.
    bool OpenEncoder();
    bool CloseEncoder();
    bool EncoderOpen() const { return encoder_ != nullptr; }
    // Encodes one picture into output (sized to EncodeBufferSize while encoding, then cut to the
    // result): the byte count, -1 when the encoder is closed or the library fails, -10 when the
    // picture cannot be converted, 0 when the library held the frame back.
    int EncodeFrame(const QImage &bitmap, QByteArray &output);
    int EncodeBufferSize() const { return EncodeWidth * EncodeHeight * 6; }

    bool OpenDecoder();
    bool CloseDecoder();
    bool DecoderOpen() const { return decoder_ != nullptr; }
    // Appends bytes to the input and decodes what it can; the input's length after appending.
    int DecodeAppend(const QByteArray &bytes);
    void ClearDecodeBuffer() { input_.clear(); }

private:
    void DecodeLoop();
    bool TakeStreamSize(int width, int height);
    void Status(const StatusEvent &event, const QString &text) const;

    void *encoder_ = nullptr;
    void *decoder_ = nullptr;
    bool libraryReady_ = false;
    bool keyFrameNext_ = false;
    int frameCount_ = 0;
    QChar frameType_ = QLatin1Char('U');
    QByteArray input_;
    QByteArray output_; // decodeWidth_ x decodeHeight_ x 3, BGR
    int decodeWidth_ = 0;
    int decodeHeight_ = 0;
    TYUVManager yuv_;
};
