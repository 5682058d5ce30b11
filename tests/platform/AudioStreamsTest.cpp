// The machine's audio streams: formats a device cannot take open nothing, the program's line
// levels are kept, and where this machine has a speaker two blocks are played and reported.

#include "platform/Audio.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

TEST(AudioStreams, RefusesFormatsNoDeviceTakes)
{
    auto streams = platform::createAudioStreams();
    EXPECT_EQ(streams->blockWaitMs(), 10000);
    // Each format differs in one field from the {8000, 16, 1} the playback test opens: 24 bits, a
    // rate of 0, then 0 channels. Null is right with or without a device, so nothing is skipped
    // here.
    for (const platform::PcmFormat &format : {platform::PcmFormat{8000, 24, 1}, platform::PcmFormat{0, 16, 1},
                                              platform::PcmFormat{8000, 16, 0}}) {
        EXPECT_EQ(streams->openPlayback(format, -1, {}), nullptr);
        EXPECT_EQ(streams->openCapture(format, -1, {}), nullptr);
    }
    for (const QString &name : streams->outputNames() + streams->inputNames())
        EXPECT_LE(name.size(), platform::AudioDeviceNameLength);
}

TEST(AudioStreams, KeepsTheProgramsLineLevels)
{
    auto streams = platform::createAudioStreams();
    quint16 level = 0;
    ASSERT_TRUE(streams->lineVolume(platform::AudioDirection::Playback, level));
    EXPECT_EQ(level, 0xFFFF);
    ASSERT_TRUE(streams->setLineVolume(platform::AudioDirection::Capture, 0x6400));
    ASSERT_TRUE(streams->lineVolume(platform::AudioDirection::Capture, level));
    EXPECT_EQ(level, 0x6400);
    // The level variable still holds 0x6400 from the capture read, so 0xFFFF here shows that
    // playback has a level of its own, which setting capture left alone.
    ASSERT_TRUE(streams->lineVolume(platform::AudioDirection::Playback, level));
    EXPECT_EQ(level, 0xFFFF);
}

TEST(AudioStreams, PlaysAndReportsBlocksWhereASpeakerExists)
{
    auto streams = platform::createAudioStreams();
    // Declared before the stream, so they outlive it: the callbacks hold references to both.
    // Atomic because a callback may run on another thread while this one polls.
    std::atomic<int> played{0};
    std::atomic<bool> closed{false};
    platform::PlaybackEvents events;
    events.played = [&](int) { ++played; };
    events.closed = [&] { closed = true; };
    auto stream = streams->openPlayback({8000, 16, 1}, 99, events);
    // Checked after the open, so a machine without a speaker still proves that the open returns
    // null before the test skips.
    if (streams->outputNames().isEmpty()) {
        EXPECT_EQ(stream, nullptr);
        GTEST_SKIP() << "this machine has no speaker";
    }
    if (!stream)
        GTEST_SKIP() << "the speaker would not open";
    // 1600 bytes of 16-bit mono at 8000 a second are 800 samples, or 100 ms; both blocks take
    // about 200 ms of the 5 s allowed.
    ASSERT_TRUE(stream->write(1, QByteArray(1600, '\0')));
    ASSERT_TRUE(stream->write(2, QByteArray(1600, '\0')));
    QElapsedTimer clock;
    clock.start();
    while (played < 2 && clock.elapsed() < 5000)
        QThread::msleep(10);
    EXPECT_EQ(played, 2);
    ASSERT_TRUE(stream->close());
    // The clock runs on from the first wait, so closing has at least about 3 s even if that wait
    // used its full 5.
    while (!closed && clock.elapsed() < 8000)
        QThread::msleep(10);
    EXPECT_TRUE(closed);
}
