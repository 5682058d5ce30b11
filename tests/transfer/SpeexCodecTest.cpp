// The call's voice codec (frame sizes, silence skipping, the average bit rate) and the ring
// buffer between the receive path and the decode thread.

#include "transfer/SpeexCodec.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace {

std::vector<qint16> Tone(int samples, double hz = 440, int rate = 32000)
{
    std::vector<qint16> pcm(samples);
    // The amplitude of 12000 stays well inside the 16-bit range, so the tone is not clipped.
    for (int i = 0; i < samples; ++i)
        pcm[i] = qint16(12000 * std::sin(2 * M_PI * hz * i / rate));
    return pcm;
}

TEST(SpeexCodec, CallFramesAre110BytesFor640Samples)
{
    TSpeexCodec encoder, decoder;
    encoder.EncodeDenoise = true;
    encoder.EncodeAGCLevel = 19660;
    decoder.DecodeENH = true;
    ASSERT_TRUE(encoder.OpenEncoder());
    ASSERT_TRUE(decoder.OpenDecoder());
    EXPECT_EQ(encoder.FrameSize(), 640);
    EXPECT_EQ(encoder.EncodeSamplingRate, 32000);
    EXPECT_EQ(encoder.EncoderComplexity(), 2);
    // 32000 samples a second at 2 bytes each, one channel. A frame of 640 samples therefore lasts
    // 20 ms and takes 1280 bytes.
    EXPECT_EQ(encoder.CaptureFormat().bytesPerSecond(), 64000);

    QList<QByteArray> frames;
    encoder.OnEncodeData = [&](const void *data, int size) { frames << QByteArray(static_cast<const char *>(data), size); };
    int samples = 0;
    double energy = 0;
    // The size here counts samples, whereas EncodeFrame is given bytes: 640 against 1280 for the
    // same frame.
    decoder.OnDecodeData = [&](const void *pcm, int size) {
        samples += size;
        for (int i = 0; i < size; ++i)
            energy += std::abs(static_cast<const qint16 *>(pcm)[i]);
    };
    const std::vector<qint16> tone = Tone(640 * 20);
    for (int f = 0; f < 20; ++f)
        EXPECT_EQ(encoder.EncodeFrame(tone.data() + f * 640, 1280), 1);
    ASSERT_EQ(frames.size(), 20);
    for (const QByteArray &frame : frames) {
        EXPECT_EQ(frame.size(), 110);
        EXPECT_TRUE(decoder.DecodeFrame(frame.constData(), int(frame.size())));
    }
    EXPECT_EQ(samples, 640 * 20);
    // A sine of amplitude 12000 has a mean absolute value of about 7600, so 2000 leaves wide room
    // for loss while still ruling out silence.
    EXPECT_GT(energy / samples, 2000) << "the tone comes back";

    // A codec that was not opened refuses both ways with 0 and false.
    TSpeexCodec closed;
    EXPECT_EQ(closed.EncodeFrame(tone.data(), 1280), 0);
    EXPECT_FALSE(closed.DecodeFrame(frames[0].constData(), 110));
}

TEST(SpeexCodec, SilenceIsSkippedAfterTheLevelWithOneEvent)
{
    TSpeexCodec encoder;
    encoder.EncodeSilenceSkip = true;
    encoder.EncodeSilenceSkipLevel = 10;
    encoder.EncodeSilenceSkipLegend = 2;
    ASSERT_TRUE(encoder.OpenEncoder());
    QList<int> events;
    // A nil event is stored as -1000 plus its size, so size -1 becomes -1001 and cannot be taken
    // for an encoded frame.
    encoder.OnEncodeData = [&](const void *data, int size) { events << (data ? size : -1000 + size); };

    std::vector<qint16> quiet(640, 0);
    quiet[5] = 2; // at the legend still counts as silence
    quiet[9] = -2;
    const std::vector<qint16> loud = Tone(640);
    QList<int> results;
    for (int f = 0; f < 13; ++f)
        results << encoder.EncodeFrame(quiet.data(), 1280);
    results << encoder.EncodeFrame(loud.data(), 1280);
    results << encoder.EncodeFrame(quiet.data(), 1280);
    // Quiet frames 1 to 9 are still encoded. The tenth reaches the level of 10 and gives the
    // single nil event; 11 to 13 are skipped without one. The loud frame resets the count, so the
    // quiet one after it is encoded again.
    EXPECT_EQ(results, (QList<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1, -1, 1, 1}));
    ASSERT_EQ(events.size(), 12) << "nine frames, the one nil event, the loud one and the next";
    EXPECT_EQ(events[9], -1001) << "nil data, size -1";
    EXPECT_GT(events[10], 0);
}

TEST(SpeexCodec, AverageBitRateGetsARealRate)
{
    TSpeexCodec encoder;
    encoder.EncodeABR = true;
    ASSERT_TRUE(encoder.OpenEncoder());
    EXPECT_EQ(encoder.EncoderAverageBitRate(), TSpeexCodec::AverageBitRate);
}

TEST(RingBuffer, KeepsTheNewest250BlocksOfFixedSize)
{
    TRingBuffer ring(110);
    // Blocks 0 to 250 make 251, one more than fits, so block 0 is pushed out and the first one
    // popped holds 1.
    for (int i = 0; i < 251; ++i) {
        const QByteArray block(110, char(i));
        ring.Push(block.constData(), 110);
    }
    EXPECT_EQ(ring.Count(), 250);
    char out[110];
    int length = 110;
    ASSERT_TRUE(ring.Pop(out, length));
    EXPECT_EQ(length, 110);
    EXPECT_EQ(out[0], char(1)) << "the oldest was dropped";

    ring.Clear();
    ring.Push("abc", 3);
    // Longer than the block size: only the first 110 bytes are kept and nothing spills into
    // another block.
    ring.Push(QByteArray(200, 'z').constData(), 200);
    length = 110;
    ASSERT_TRUE(ring.Pop(out, length));
    EXPECT_EQ(QByteArray(out, 110), QByteArray("abc") + QByteArray(107, '\0')) << "a short block is zero-filled";
    ASSERT_TRUE(ring.Pop(out, length));
    EXPECT_EQ(QByteArray(out, 110), QByteArray(110, 'z'));

    std::fill(std::begin(out), std::end(out), 'q');
    // Popping from the empty ring fails but still clears the 50 bytes asked for; the q bytes from
    // 50 on show that it writes no further.
    length = 50;
    EXPECT_FALSE(ring.Pop(out, length));
    EXPECT_EQ(QByteArray(out, 60), QByteArray(50, '\0') + QByteArray(10, 'q')) << "the length asked, zeroed";
}

} // namespace
