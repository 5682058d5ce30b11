// Speex coding of PCM blocks: a tone survives the round trip, full and short buffers fail with
// their codes, a short last chunk is padded with silence, and a missing library refuses to open.

#include "VDTraceCatcher.h"
#include "transfer/VDSpeex.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Gives a sine as 16-bit little-endian mono samples. The amplitude has to stay within 32767, or
// the cast to qint16 overflows.
QByteArray Tone(int samples, double hz, double amplitude = 12000, int rate = 8000)
{
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; i < samples; ++i)
        qToLittleEndian(qint16(amplitude * std::sin(2 * M_PI * hz * i / rate)), pcm.data() + 2 * i);
    return pcm;
}

// Two bytes make one sample; an odd last byte is left out by the integer division.
std::vector<double> ToDoubles(const QByteArray &pcm)
{
    std::vector<double> out(size_t(pcm.size() / 2));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = qFromLittleEndian<qint16>(pcm.constData() + 2 * i);
    return out;
}

// The best normalised correlation of b against a over small delays (the codec lags a little).
double BestCorrelation(const std::vector<double> &a, const std::vector<double> &b)
{
    // -1 is the lowest value a normalised correlation can take, and it is also the result when the
    // inputs are too short or silent.
    double best = -1;
    // Delays of up to 399 samples are tried, just under 50 ms at 8000 samples a second. The sums
    // begin at sample 400, so the start of the signal does not count.
    for (size_t lag = 0; lag < 400 && lag < b.size(); ++lag) {
        double ab = 0, aa = 0, bb = 0;
        for (size_t i = 400; i + lag < b.size() && i < a.size(); ++i) {
            ab += a[i] * b[i + lag];
            aa += a[i] * a[i];
            bb += b[i + lag] * b[i + lag];
        }
        // A silent stretch has no energy and would lead to a division by zero.
        if (aa > 0 && bb > 0)
            best = std::max(best, ab / std::sqrt(aa * bb));
    }
    return best;
}

// Codes the whole PCM with one Write and one Read. The output buffer is as large as the encoder's
// own memory, so the read is not refused for its length. The checks are EXPECT, since gtest allows
// ASSERT only in functions returning void.
QByteArray Encode(const QByteArray &pcm, int memory = 64 * 1024)
{
    TVDEncodeSpeex encoder;
    encoder.EncodeMemorySize = memory;
    EXPECT_TRUE(encoder.Open());
    EXPECT_EQ(encoder.Write(pcm.constData(), int(pcm.size())), pcm.size());
    QByteArray out(memory, '\0');
    const int n = encoder.Read(out.data(), int(out.size()));
    EXPECT_GT(n, 0);
    return out.left(n);
}

} // namespace

TEST(VDSpeex, NarrowbandToneSurvivesTheRoundTrip)
{
    TVDEncodeSpeex encoder;
    encoder.EncodeMemorySize = 64 * 1024;
    EXPECT_EQ(encoder.Quality(), 3);
    ASSERT_TRUE(encoder.Open());
    EXPECT_EQ(encoder.FrameCount(), 160);
    // 50 frames of 160 samples are one second of sound, 16000 bytes.
    const QByteArray input = Tone(160 * 50, 440);
    ASSERT_EQ(encoder.Write(input.constData(), int(input.size())), input.size());
    QByteArray encoded(64 * 1024, '\0');
    encoded.truncate(encoder.Read(encoded.data(), int(encoded.size())));
    ASSERT_GT(encoded.size(), 0);
    // 50 equal frames give a size divisible by 50. At 20 bytes a frame that is 1000 bytes, below
    // the limit of 16000 / 8 = 2000.
    EXPECT_EQ(encoded.size() % 50, 0) << "frames of one size";
    EXPECT_LT(encoded.size(), input.size() / 8);

    TVDDecodeSpeex decoder;
    // The 50 decoded frames of 320 bytes fill this memory exactly.
    decoder.DecodeMemorySize = int(input.size());
    ASSERT_TRUE(decoder.Open());
    EXPECT_EQ(decoder.FrameCount(), 160);
    ASSERT_EQ(decoder.Write(encoded.constData(), int(encoded.size())), encoded.size());
    QByteArray decoded(input.size(), '\0');
    ASSERT_EQ(decoder.Read(decoded.data(), int(decoded.size())), input.size());
    // The codec is lossy and delays the signal, so the samples cannot be compared one by one; the
    // shape of the wave is compared instead.
    EXPECT_GT(BestCorrelation(ToDoubles(input), ToDoubles(decoded)), 0.8);
}

TEST(VDSpeex, FullOrShortBuffersFailWithTheirCodes)
{
    VDTraceCatcher trace;
    const QByteArray frame = Tone(160, 440);

    TVDEncodeSpeex unsized;
    EXPECT_FALSE(unsized.Open());
    EXPECT_EQ(unsized.GetLastError(), VDERR_SIZE_MUST_BE_OVER_ZERO);
    // A 24-bit frame has no conversion; refused at open rather than never consumed.
    TVDEncodeSpeex wide;
    wide.EncodeMemorySize = 100;
    wide.AudioFormat.SetFormat(8000, 24, 1);
    EXPECT_FALSE(wide.Open());
    EXPECT_EQ(wide.GetLastError(), VDERR_SIZE_MUST_BE_OVER_ZERO);
    TVDDecodeSpeex unknownMode;
    // The memory size is valid here, so the mode is what fails, and with a different code from the
    // size checks above.
    unknownMode.Mode = 5;
    unknownMode.DecodeMemorySize = 100;
    EXPECT_FALSE(unknownMode.Open());
    EXPECT_EQ(unknownMode.GetLastError(), VDERR_ERROR_IN_INITIALIZE);

    TVDEncodeSpeex small;
    small.EncodeMemorySize = 25; // one narrowband frame at quality 3 is 20 bytes
    ASSERT_TRUE(small.Open());
    EXPECT_EQ(small.Write(frame.constData(), int(frame.size())), frame.size());
    // The second frame would bring the output to 40 bytes where 25 fit, the two numbers in the
    // trace line.
    EXPECT_EQ(small.Write(frame.constData(), int(frame.size())), -1);
    EXPECT_EQ(small.GetLastError(), VDERR_NOT_ENOUGH_BUFFER_SIZE);
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDEncodeSpeex] TVDEncodeSpeex.DoWrite Error=VDERR_NOT_ENOUGH_BUFFER_SIZE 40 25")));
    char out[25];
    // Ten bytes are too few for the waiting 20, but GetLastError still gives the code of the
    // failed write. After the reopen below, the same read shows its own code,
    // VDERR_NOT_ENOUGH_LENGTH.
    EXPECT_EQ(small.Read(out, 10), -1);
    EXPECT_EQ(small.GetLastError(), VDERR_NOT_ENOUGH_BUFFER_SIZE) << "the first failure stays";
    // Closing and opening clears both the kept code and the waiting output, so a frame fits again.
    ASSERT_TRUE(small.Close());
    ASSERT_TRUE(small.Open());
    EXPECT_EQ(small.Write(frame.constData(), int(frame.size())), frame.size());
    EXPECT_EQ(small.Read(out, 10), -1);
    EXPECT_EQ(small.GetLastError(), VDERR_NOT_ENOUGH_LENGTH);
    // The refused read took nothing: all 20 bytes are still there.
    EXPECT_EQ(small.Read(out, 25), 20);
    EXPECT_EQ(small.Read(out, 25), 0) << "read empties the output";

    const QByteArray encoded = Encode(frame + frame);
    TVDDecodeSpeex decoder;
    // Two frames decode to 640 bytes. The first 320 fit into 420, the second 320 do not, so the
    // write fails halfway.
    decoder.DecodeMemorySize = 320 + 100; // room for one decoded frame
    ASSERT_TRUE(decoder.Open());
    EXPECT_EQ(decoder.Write(encoded.constData(), int(encoded.size())), -1);
    EXPECT_EQ(decoder.GetLastError(), VDERR_NOT_ENOUGH_BUFFER_SIZE);
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDDecodeSpeex] DecodedSize(320) NowDecodeSize(320) FDecodeMemorySize(420)")));
    EXPECT_EQ(decoder.Read(out, 25), -1);
}

TEST(VDSpeex, CutLastFrameFailsTheDecode)
{
    VDTraceCatcher trace;
    const QByteArray encoded = Encode(Tone(320, 440));
    ASSERT_EQ(encoded.size(), 40);
    TVDDecodeSpeex decoder;
    decoder.DecodeMemorySize = 4096;
    ASSERT_TRUE(decoder.Open());
    // 30 bytes end in the middle of the second 20-byte frame.
    EXPECT_EQ(decoder.Write(encoded.constData(), 30), -1);
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDDecodeSpeex] TVDDecodeSpeex.DoWrite Len is minus(")));
}

TEST(VDSpeex, ShortLastChunkIsPaddedWithSilence)
{
    // A loud full frame goes first, so that samples left over from it in the padding would change
    // the coded bytes.
    const QByteArray loud = Tone(160, 440, 30000);
    const QByteArray half = Tone(80, 300, 4000);
    const QByteArray cut = Encode(loud + half);
    // 80 samples are half a frame; 160 zero bytes add the missing 80 samples by hand.
    const QByteArray padded = Encode(loud + half + QByteArray(160, '\0'));
    EXPECT_EQ(cut.toHex(), padded.toHex());
}

TEST(VDSpeex, LibraryThatCannotBeHadRefusesToOpen)
{
    VDTraceCatcher trace;
    {
        TVDEncodeSpeex a;
        TVDDecodeSpeex b;
        // Constructing a codec is enough to take a reference to the library, and the destructor
        // gives it back.
        EXPECT_EQ(VDAudioDLL_RefCount(), 2);
    }
    EXPECT_EQ(VDAudioDLL_RefCount(), 0);

    VDAudioDLL_SetLoader([](TVDAudioDLLTable &) { return false; });
    {
        TVDEncodeSpeex encoder;
        encoder.EncodeMemorySize = 100;
        EXPECT_FALSE(encoder.Open());
        EXPECT_EQ(encoder.GetLastError(), VDERR_ERROR_IN_INITIALIZE);
        TVDDecodeSpeex decoder;
        decoder.DecodeMemorySize = 100;
        EXPECT_FALSE(decoder.Open());
        EXPECT_EQ(decoder.GetLastError(), VDERR_ERROR_IN_INITIALIZE);
    }
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDAudioDLL] LoadLibrary(vdaudio.dll) failed")));
    EXPECT_TRUE(trace.Has(QStringLiteral("[TVDEncodeSpeex] TVDEncodeSpeex.DoOpen Error=VDERR_ERROR_IN_INITIALIZE")));
    EXPECT_TRUE(trace.Has(QStringLiteral("[TVDDecodeSpeex] TVDDecodeSpeex.DoOpen Error=VDERR_ERROR_IN_INITIALIZE")));

    // A library without one entry point stays loaded and is not loaded again.
    int loads = 0;
    VDAudioDLL_SetLoader([&](TVDAudioDLLTable &table) {
        ++loads;
        // The loader reports success but fills in a single entry, so AddRef itself has to notice
        // the missing ones.
        table.speex_bits_init = speex_bits_init;
        return true;
    });
    EXPECT_FALSE(VDAudioDLL_AddRef());
    // Cleared so that the line looked for below can only come from the second call.
    trace.Clear();
    EXPECT_FALSE(VDAudioDLL_AddRef());
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDAudioDLL] VDAudioDLL_AddRef return false")));
    // A failed AddRef does not count as a reference.
    EXPECT_EQ(VDAudioDLL_RefCount(), 0);
    // An empty loader brings back the linked library. Release returns true although the count is
    // already 0, and the open below succeeds.
    VDAudioDLL_SetLoader({});
    EXPECT_TRUE(VDAudioDLL_Release());

    TVDEncodeSpeex again;
    again.EncodeMemorySize = 100;
    EXPECT_TRUE(again.Open()) << "the linked library serves again";
}
