/*
 * Turns pictures into MPEG-4 frames and a byte stream back into pictures through Xvid handles that
 * the codec object owns. Encoding converts a picture to YUY2, hands it to the library and cuts the
 * output to the bytes produced. Decoding collects bytes that may be split anywhere, lets the
 * library consume one item per pass and keeps the unread rest for the next call. The picture
 * buffer exists only once a stream header has given a size, so that header has to come before the
 * first picture can be delivered.
 */
#include "transfer/XviDCodec.h"

#include <xvid.h>

#include <algorithm>
#include <mutex>

namespace {

// The library interface version the settings below were chosen for.
constexpr int InterfaceVersion = XVID_MAKE_VERSION(1, 1, 0);

// MPEG quantisation and interlacing; the highest presets of picture and motion search.
constexpr int VolFlags = XVID_VOL_MPEGQUANT | XVID_VOL_INTERLACING;
constexpr int VopFlags = 0x8E;
constexpr int MotionFlags = 0x3C53;
constexpr int AdvancedSimpleLevel0 = 0xF0;

// The bit reader looks a few bytes past the end of what it is given.
constexpr int ReadPadding = 16;

bool InitLibrary()
{
    static bool ready = false;
    static std::once_flag once;
    // The library's global setup runs once per process, even when codecs are constructed on
    // several threads, and later callers get the stored result.
    std::call_once(once, [] {
        xvid_gbl_init_t init{};
        init.version = InterfaceVersion;
        ready = xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr) >= 0;
        if (ready) {
            xvid_gbl_info_t info{};
            info.version = InterfaceVersion;
            xvid_global(nullptr, XVID_GBL_INFO, &info, nullptr);
        }
    });
    return ready;
}

QChar TypeLetter(int type)
{
    switch (type) {
    case XVID_TYPE_VOL:
        return QLatin1Char('V');
    case XVID_TYPE_IVOP:
        return QLatin1Char('I');
    case XVID_TYPE_PVOP:
        return QLatin1Char('P');
    case XVID_TYPE_BVOP:
        return QLatin1Char('B');
    case XVID_TYPE_SVOP:
        return QLatin1Char('S');
    case XVID_TYPE_NOTHING:
        return QLatin1Char('N');
    default:
        return QLatin1Char('U');
    }
}

inline int Clamp(int v) { return std::clamp(v, 0, 255); }

} // namespace

bool TYUVManager::BitmapToYUY2(const QImage &bitmap, int width, int height)
{
    if (bitmap.isNull() || width <= 0 || height <= 0)
        return false;
    // Fixes the byte order to R, G, B, which the formulas below index directly.
    QImage work = bitmap.convertToFormat(QImage::Format_RGB888);
    if (work.width() != width || work.height() != height)
        work = work.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (work.isNull())
        return false;
    rgb_ = QByteArray(qsizetype(width) * height * 3, '\0');
    yuv_ = QByteArray(qsizetype(width) * height * 2, '\0');
    // QImage pads its lines to a multiple of four bytes, so rows are copied one by one into a
    // tight buffer: at width 161 a row has 483 bytes but a line takes 484.
    for (int y = 0; y < height; ++y)
        std::copy_n(work.constScanLine(y), width * 3, rgb_.data() + qsizetype(y) * width * 3);

    const auto *rgb = reinterpret_cast<const quint8 *>(rgb_.constData());
    auto *out = reinterpret_cast<quint8 *>(yuv_.data());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; x += 2) {
            const quint8 *p0 = rgb + (qsizetype(y) * width + x) * 3;
            const quint8 *p1 = x + 1 < width ? p0 + 3 : p0; // an odd last column pairs with itself
            const int r0 = p0[0], g0 = p0[1], b0 = p0[2], r1 = p1[0], g1 = p1[1], b1 = p1[2];
            // The weights are thousandths. White gives 859 * 255 / 1000 = 219, plus 16 is 235;
            // black gives 16.
            const int y0 = Clamp((257 * r0 + 504 * g0 + 98 * b0) / 1000 + 16);
            const int y1 = Clamp((257 * r1 + 504 * g1 + 98 * b1) / 1000 + 16);
            // The weights of each colour difference add up to zero, so any grey gives 128. Pure
            // blue gives 439 * 255 / 1000 = 111, plus 128 is 239.
            const int u0 = Clamp((-148 * r0 - 291 * g0 + 439 * b0) / 1000 + 128);
            const int u1 = Clamp((-148 * r1 - 291 * g1 + 439 * b1) / 1000 + 128);
            const int v0 = Clamp((439 * r0 - 368 * g0 - 71 * b0) / 1000 + 128);
            const int v1 = Clamp((439 * r1 - 368 * g1 - 71 * b1) / 1000 + 128);
            quint8 *o = out + (qsizetype(y) * width + x) * 2;
            o[0] = quint8(y0);
            // Each pixel keeps its own brightness while the pair shares the mean colour: U values
            // of 239 and 128 are stored as 183.
            o[1] = quint8((u0 + u1) >> 1);
            // An odd last column has only two bytes left in its row. Writing the other two would
            // spill into the next row or, on the last row, past the buffer.
            if (x + 1 < width)
                o[2] = quint8(y1);
            if (x + 1 < width)
                o[3] = quint8((v0 + v1) >> 1);
        }
    }
    return true;
}

TXviDCodec::TXviDCodec() : libraryReady_(InitLibrary()) {}

TXviDCodec::~TXviDCodec()
{
    CloseEncoder();
    CloseDecoder();
}

void TXviDCodec::Status(const StatusEvent &event, const QString &text) const
{
    if (event)
        event(text);
}

bool TXviDCodec::OpenEncoder()
{
    CloseEncoder(); // a second open would otherwise lose the first handle
    if (!libraryReady_)
        return false;
    xvid_enc_zone_t zone{};
    zone.frame = EncodeFrameRate;
    zone.mode = XVID_ZONE_QUANT;
    zone.increment = EncodeFrameRate * 100;
    zone.base = 100;

    xvid_enc_create_t create{};
    create.version = InterfaceVersion;
    create.profile = AdvancedSimpleLevel0;
    create.width = EncodeWidth;
    create.height = EncodeHeight;
    create.num_zones = 1;
    create.zones = &zone;
    create.num_plugins = 0;
    create.plugins = nullptr;
    create.num_threads = 0;
    create.max_bframes = EncodeMaxBFrames;
    create.global = 0;
    // One frame lasts fincr / fbase seconds: with the defaults 1001 / 25025, which is exactly
    // 1/25.
    create.fincr = EncodeFrameIncrement;
    create.fbase = EncodeFrameIncrement * EncodeFrameRate;
    create.max_key_interval = EncodeKeyInterval;
    create.frame_drop_ratio = 0;
    create.bquant_ratio = EncodeMaxBQuantRatio;
    create.bquant_offset = EncodeMaxBQuantOffset;
    if (xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr) < 0 || !create.handle)
        return false;
    encoder_ = create.handle;
    Status(OnStatus, QStringLiteral("XviD Encoder Create : Handle : %1").arg(quintptr(encoder_)));
    keyFrameNext_ = true;
    frameCount_ = 0;
    return true;
}

bool TXviDCodec::CloseEncoder()
{
    if (!encoder_)
        return false;
    const bool ok = xvid_encore(encoder_, XVID_ENC_DESTROY, nullptr, nullptr) >= 0;
    // Cleared even when the library reports a failure, so that the handle is not destroyed twice.
    encoder_ = nullptr;
    return ok;
}

int TXviDCodec::EncodeFrame(const QImage &bitmap, QByteArray &output)
{
    // Reset first, so that a failed or held-back frame does not show the letter of the one before.
    frameType_ = QLatin1Char('U');
    if (!encoder_)
        return -1;
    if (!yuv_.BitmapToYUY2(bitmap, EncodeWidth, EncodeHeight)) {
        Status(OnEncodeStatus, QStringLiteral("Bitmap to YUV Convert Error"));
        return -10;
    }
    ++frameCount_;
    // At the default 160 x 120 this is 115200 bytes, three times the size of the YUY2 input.
    output.resize(EncodeBufferSize());

    xvid_enc_frame_t frame{};
    frame.version = InterfaceVersion;
    frame.vol_flags = VolFlags;
    frame.quant_intra_matrix = nullptr;
    frame.quant_inter_matrix = nullptr;
    frame.par = 0;
    frame.par_width = EncodeWidth;
    frame.par_height = EncodeHeight;
    frame.fincr = 1;
    frame.vop_flags = VopFlags | (EncodeDebugFrame ? XVID_VOP_DEBUG : 0);
    frame.motion = MotionFlags;
    frame.input.csp = XVID_CSP_YUY2;
    frame.input.plane[0] = const_cast<char *>(yuv_.YUV().constData());
    frame.input.stride[0] = EncodeWidth * 2;
    frame.type = keyFrameNext_ ? XVID_TYPE_IVOP : XVID_TYPE_AUTO;
    frame.quant = 0;
    frame.bitstream = output.data();
    frame.length = -1;

    xvid_enc_stats_t stats{};
    stats.version = InterfaceVersion;
    const int result = xvid_encore(encoder_, XVID_ENC_ENCODE, &frame, &stats);
    if (result <= 0) {
        output.clear();
        return result == 0 ? 0 : -1;
    }
    keyFrameNext_ = false;
    // Takes the smaller of the two lengths the library reports, or its return value when the
    // statistics hold none.
    const int length = stats.length > 0 ? std::min(stats.length, result) : result;
    output.resize(length);
    frameType_ = TypeLetter(stats.type);
    Status(OnEncodeStatus, QStringLiteral("XviD Encode : Type:%1 Length:%2").arg(frameType_).arg(length));
    return length;
}

bool TXviDCodec::OpenDecoder()
{
    // The decode loop also calls this to restart after an error. Only the handle is replaced: the
    // collected input, the picture buffer and its size stay as they are.
    CloseDecoder();
    if (!libraryReady_)
        return false;
    xvid_dec_create_t create{};
    create.version = InterfaceVersion;
    if (xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr) < 0 || !create.handle)
        return false;
    decoder_ = create.handle;
    return true;
}

bool TXviDCodec::CloseDecoder()
{
    if (!decoder_)
        return false;
    const bool ok = xvid_decore(decoder_, XVID_DEC_DESTROY, nullptr, nullptr) >= 0;
    decoder_ = nullptr;
    return ok;
}

int TXviDCodec::DecodeAppend(const QByteArray &bytes)
{
    input_.append(bytes);
    // Taken before decoding, so it includes what earlier calls left over: 100 bytes kept and 50
    // added return 150, even if all of them are then consumed.
    const int length = int(input_.size());
    DecodeLoop();
    return length;
}

// The picture follows the stream when the stream is larger in any way; it never shrinks. A
// stream beyond the largest size is refused before anything is sized for it.
bool TXviDCodec::TakeStreamSize(int width, int height)
{
    // Checking each side first also keeps the products below within int.
    if (width <= 0 || height <= 0 || width > MaxDecodeWidth || height > MaxDecodeHeight)
        return false;
    // Each side grows on its own: 320 x 240 followed by 240 x 320 gives 320 x 320.
    if (width * height > decodeWidth_ * decodeHeight_ || width > decodeWidth_ || height > decodeHeight_) {
        decodeWidth_ = std::max(width, decodeWidth_);
        decodeHeight_ = std::max(height, decodeHeight_);
        output_ = QByteArray(qsizetype(decodeWidth_) * decodeHeight_ * 3, '\0');
        Status(OnDecodeStatus, QStringLiteral("Resize W:%1, H:%2").arg(decodeWidth_).arg(decodeHeight_));
    }
    // Every accepted header blanks the picture, so nothing of the former stream shows around a
    // smaller one.
    output_.fill('\0');
    return true;
}

void TXviDCodec::DecodeLoop()
{
    if (input_.isEmpty()) {
        Status(OnDecodeStatus, QStringLiteral("Decode Buffer Empty"));
        return;
    }
    QByteArray padded;
    while (!input_.isEmpty()) {
        // Tested on each pass, because the frame event may close the decoder. Without a decoder
        // the collected bytes are dropped.
        if (!decoder_) {
            input_.clear();
            return;
        }
        // The padding goes on a copy, so that input_ holds stream bytes only and later bytes join
        // on directly. The length given to the library leaves the padding out.
        padded = input_;
        padded.append(ReadPadding, '\0');

        xvid_dec_frame_t frame{};
        frame.version = InterfaceVersion;
        frame.bitstream = padded.data();
        frame.length = int(input_.size());
        // Before the first header there is no buffer, so the library is told to write no picture.
        frame.output.csp = output_.isEmpty() ? XVID_CSP_NULL : XVID_CSP_BGR;
        frame.output.plane[0] = output_.isEmpty() ? nullptr : output_.data();
        frame.output.stride[0] = decodeWidth_ * 3;
        frame.brightness = DecodeBrightness;

        xvid_dec_stats_t stats{};
        stats.version = InterfaceVersion;
        const int result = xvid_decore(decoder_, XVID_DEC_DECODE, &frame, &stats);
        if (result < 0) {
            // A decoder that failed to size itself for a stream keeps the size without room for
            // it: start over with a fresh one.
            input_.clear();
            OpenDecoder();
            return;
        }
        // The library takes a stream header's size as soon as it has read the header, even one
        // it read past the end of the input and will read again: the picture follows at once, or
        // the stream is refused, before anything is decoded at that size.
        if (stats.type == XVID_TYPE_VOL && !TakeStreamSize(stats.data.vol.width, stats.data.vol.height)) {
            Status(OnDecodeStatus, QStringLiteral("Stream too large W:%1, H:%2")
                                       .arg(stats.data.vol.width)
                                       .arg(stats.data.vol.height));
            input_.clear();
            OpenDecoder();
            return;
        }
        // The library ran into the padding, so the item is not complete yet. The input stays
        // untouched and is read again from the same place when more bytes arrive.
        if (result > input_.size())
            return;
        frameType_ = TypeLetter(stats.type);
        Status(OnDecodeStatus, QStringLiteral("XviD Decode : Type:%1 Length:%2").arg(frameType_).arg(result));
        // Other frame types are consumed and reported by status, but no picture is delivered for
        // them.
        if ((stats.type == XVID_TYPE_IVOP || stats.type == XVID_TYPE_PVOP) && !output_.isEmpty() && OnDecodeFrame) {
            // The receiver gets an image with its own pixels, since output_ is written again by
            // the next frame. Copying by rows allows for the line padding of QImage.
            QImage picture(decodeWidth_, decodeHeight_, QImage::Format_BGR888);
            for (int y = 0; y < decodeHeight_; ++y)
                std::copy_n(output_.constData() + qsizetype(y) * decodeWidth_ * 3, decodeWidth_ * 3,
                            picture.scanLine(y));
            OnDecodeFrame(picture);
        }
        // What follows the consumed bytes is decoded in the next pass, so one append can deliver
        // several pictures.
        input_.remove(0, result);
        // A pass that consumed nothing would repeat forever on the same bytes. What is left waits
        // for the next append.
        if (stats.type == XVID_TYPE_NOTHING || result == 0)
            break;
    }
}
