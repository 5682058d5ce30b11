// Wave-out and wave-in over fake devices: blocks in flight, waits that give up or are woken by a
// close, the nil-buffer read, the Ok events on the device's thread, and the volume arithmetic.

#include "transfer/VDAudioDevice.h"
#include "VDTraceCatcher.h"
#include "fakes/FakeAudioStreams.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// The fake's tone (440 Hz, half scale, 16-bit mono at 8000 Hz) from a given sample on.
QByteArray ToneFrom(qint64 first, int samples)
{
    // Each sample takes two bytes, and the phase comes from the absolute index first + i, so
    // ToneFrom(1600, 800) continues the stream where ToneFrom(0, 1600) ends. The tests compare
    // blocks byte for byte, so this formula must round the same way as the fake's.
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; i < samples; ++i)
        qToLittleEndian(qint16(0.5 * std::sin(2 * M_PI * 440.0 * double(first + i) / 8000) * 32767),
                        pcm.data() + 2 * i);
    return pcm;
}

// Polls every 2 ms without running the event loop, so it takes another thread to make a false
// condition true, and what the condition reads must be atomic or locked. It is tested before the
// clock, so one that already holds returns at once.
bool WaitUntil(const std::function<bool()> &done, int ms = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(2);
    }
    return true;
}

} // namespace

TEST(VDAudioDevice, StateTableOfTheDevices)
{
    VDTraceCatcher trace;
    FakeAudioStreams machine;
    TVDAudioOut out(machine, QStringLiteral("speaker"));
    TVDAudioIn in(machine, QStringLiteral("mic"));
    char buffer[16000];

    EXPECT_EQ(out.Close(), false);
    EXPECT_EQ(out.GetLastError(), VDERR_NOT_OPENED_STATE);
    EXPECT_EQ(in.Read(buffer, sizeof buffer), -1);
    EXPECT_EQ(in.GetLastError(), VDERR_NOT_OPENED_STATE);

    ASSERT_TRUE(out.Open());
    ASSERT_TRUE(in.Open());
    EXPECT_FALSE(out.Open());
    EXPECT_EQ(out.GetLastError(), VDERR_NOT_CLOSED_STATE);
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDObject] TVDObject.Open Error=VDERR_NOT_CLOSED_STATE(TVDAudioOut)")));
    // A successful open clears the stored error. Without this close and reopen,
    // VDERR_NOT_CLOSED_STATE from the refused second open would be kept, and the zero-length write
    // below could not show its own code.
    ASSERT_TRUE(out.Close());
    ASSERT_TRUE(out.Open());
    EXPECT_EQ(out.Write(buffer, 0), -1);
    EXPECT_EQ(out.GetLastError(), VDERR_SIZE_MUST_BE_OVER_ZERO);
    // A read needs room for a whole captured block, 16000 bytes by default, so 100 is refused
    // rather than filled in part.
    EXPECT_EQ(in.Read(buffer, 100), -1);
    EXPECT_EQ(in.GetLastError(), VDERR_NOT_ENOUGH_LENGTH);
    EXPECT_TRUE(trace.Has(
        QStringLiteral("[VDAudioIn] TVDAudioIn.DoRead Error=VDERR_NOT_ENOUGH_LENGTH Len=100 FCaptureSize=16000")));
    // A failure inside an operation keeps the first code; the state checks always store theirs.
    EXPECT_EQ(in.Read(buffer, 200), -1);
    EXPECT_EQ(in.GetLastError(), VDERR_NOT_ENOUGH_LENGTH);
    EXPECT_EQ(out.Read(buffer, 4), -1);
    EXPECT_EQ(out.GetLastError(), VDERR_NOT_READABLE);
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDObject] TVDObject.Read Error=VDERR_NOT_READABLE(speaker)")));
    EXPECT_EQ(in.Write(buffer, 4), -1);
    EXPECT_EQ(in.GetLastError(), VDERR_NOT_WRITABLE);
    // The same zero-length write as above, but VDERR_NOT_READABLE from the refused read stays
    // stored, as no open came in between.
    EXPECT_EQ(out.Write(buffer, 0), -1);
    EXPECT_EQ(out.GetLastError(), VDERR_NOT_READABLE);
    EXPECT_TRUE(out.Close());
    EXPECT_TRUE(in.Close());
    EXPECT_EQ(machine.lastDevice, -1);
}

TEST(VDAudioDevice, MachineWithoutDevicesOrAFailingOne)
{
    VDTraceCatcher trace;
    FakeAudioStreams none;
    none.inputs.clear();
    none.outputs.clear();
    TVDAudioOut out(none);
    TVDAudioIn in(none);
    EXPECT_EQ(out.GetDeviceCount(), 0);
    EXPECT_EQ(out.GetDeviceName(0), QString());
    EXPECT_FALSE(out.Open());
    EXPECT_EQ(out.GetLastError(), VDERR_AUDIO_NO_DRIVER);
    EXPECT_FALSE(in.Open());
    EXPECT_EQ(in.GetLastError(), VDERR_AUDIO_NO_DRIVER);
    EXPECT_EQ(in.State(), TVDObject::vdsClosed);
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDAudioOut] TVDAudioOut.DoOpen Error=VDERR_AUDIO_NO_DRIVER")));
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDAudioIn] TVDAudioIn.DoOpen Error=VDERR_AUDIO_NO_DRIVER")));

    FakeAudioStreams refusing;
    refusing.refuseOpen = true;
    TVDAudioOut out2(refusing);
    TVDAudioIn in2(refusing);
    EXPECT_EQ(in2.GetDeviceName(0), QStringLiteral("Fake Microphone"));
    EXPECT_FALSE(out2.Open());
    EXPECT_EQ(out2.GetLastError(), VDERR_ERROR_IN_WAVEOUTOPEN);
    EXPECT_FALSE(in2.Open());
    EXPECT_EQ(in2.GetLastError(), VDERR_ERROR_IN_WAVEINOPEN);

    FakeAudioStreams machine;
    TVDAudioIn noBlocks(machine);
    noBlocks.CaptureCount = 0;
    EXPECT_FALSE(noBlocks.Open());
    EXPECT_EQ(noBlocks.GetLastError(), VDERR_SIZE_MUST_BE_OVER_ZERO);
}

TEST(VDAudioOut, PlaysBlocksInOrderAndReportsEachOnTheDeviceThread)
{
    FakeAudioStreams machine;
    TVDAudioOut out(machine);
    out.DeviceID = 1;
    QMutex seenLock;
    QByteArray seen;
    std::atomic<int> offThread{0};
    // Runs on the device's thread, so it appends under seenLock while the test thread compares
    // under the same lock. A wrong thread is only counted here, in an atomic, and judged later by
    // the test thread.
    out.OnRenderOk = [&](TVDAudioOut *sender, const char *buffer, int length) {
        EXPECT_EQ(sender, &out);
        if (std::this_thread::get_id() != machine.deviceThread)
            ++offThread;
        QMutexLocker guard(&seenLock);
        seen.append(buffer, length);
    };
    out.AudioFormat.SetFormat(11025, 8, 1);
    ASSERT_TRUE(out.Open());
    EXPECT_EQ(machine.lastFormat.sampleRate, 11025);
    EXPECT_EQ(machine.lastFormat.bitsPerSample, 8);
    EXPECT_EQ(machine.lastDevice, 1);
    QByteArray all;
    // Eight blocks of 100 to 450 bytes go through three render slots, so slots are reused for
    // larger blocks and a Write may have to wait for one to come free.
    for (int i = 0; i < 8; ++i) {
        const QByteArray block(100 + 50 * i, char('a' + i)); // growing blocks reallocate their slot
        all += block;
        ASSERT_EQ(out.Write(block.constData(), int(block.size())), block.size());
    }
    ASSERT_TRUE(WaitUntil([&] { return machine.playedBytes() == all; }));
    // The played bytes can be complete before the last callback has run, hence a second wait. The
    // queue check after it waits no more, so a block has to leave the count before OnRenderOk
    // reports it.
    ASSERT_TRUE(WaitUntil([&] {
        QMutexLocker guard(&seenLock);
        return seen == all;
    }));
    EXPECT_EQ(offThread, 0);
    int count = -1, bytes = -1;
    out.GetQueueState(count, bytes);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(bytes, 0);
}

TEST(VDAudioOut, StalledDeviceFailsTheWriteBeyondRenderCount)
{
    VDTraceCatcher trace;
    FakeAudioStreams machine;
    machine.sink = FakeAudioStreams::Sink::Stall;
    machine.waitMs = 150;
    TVDAudioOut out(machine);
    ASSERT_TRUE(out.Open());
    const QByteArray block(320, 'x');
    // Three blocks of 320 bytes fit, 960 in all. The stalled sink never gives one back, so the
    // fourth write waits its 150 ms and fails.
    for (int i = 0; i < out.RenderCount; ++i)
        ASSERT_EQ(out.Write(block.constData(), 320), 320);
    int count = 0, bytes = 0;
    out.GetQueueState(count, bytes);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(bytes, 960);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(out.Write(block.constData(), 320), -1);
    EXPECT_GE(clock.elapsed(), 140);
    EXPECT_EQ(out.GetLastError(), VDERR_TIMEOUT);
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDAudioOut] TVDAudioOut.DoWrite Error=VDERR_TIMEOUT")));
    EXPECT_TRUE(out.Close());
    EXPECT_TRUE(machine.playedBytes().isEmpty());
}

TEST(VDAudioOut, CloseWakesAWriterWaitingForABlock)
{
    FakeAudioStreams machine;
    machine.sink = FakeAudioStreams::Sink::Stall;
    // Far beyond the 5000 ms limit below, so an early return can only come from the close and not
    // from a timeout.
    machine.waitMs = 10000;
    TVDAudioOut out(machine);
    ASSERT_TRUE(out.Open());
    const QByteArray block(100, 'x');
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(out.Write(block.constData(), 100), 100);
    std::atomic<int> result{0};
    QElapsedTimer clock;
    clock.start();
    std::thread writer([&] { result = out.Write(block.constData(), 100); });
    // Gives the writer time to reach its wait. Should it come late, it finds the device closed and
    // reports the same -1 and code, so the test still passes but has woken nobody.
    QThread::msleep(50);
    EXPECT_TRUE(out.Close());
    writer.join();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(out.GetLastError(), VDERR_NOT_OPENED_STATE);
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(VDAudioIn, CapturesBlocksOfTheToneAndDiscardsOnANilRead)
{
    FakeAudioStreams machine;
    TVDAudioIn in(machine);
    in.CaptureSize = 1600;
    std::atomic<int> captured{0}, offThread{0};
    in.OnCaptureOK = [&](TVDAudioIn *sender, const char *, int length) {
        EXPECT_EQ(sender, &in);
        EXPECT_EQ(length, 1600);
        if (std::this_thread::get_id() != machine.deviceThread)
            ++offThread;
        ++captured;
    };
    ASSERT_TRUE(in.Open());
    QByteArray block(1600, '\0');
    ASSERT_EQ(in.Read(block.data(), 1600), 1600);
    EXPECT_EQ(block, ToneFrom(0, 800));
    // A block of 1600 bytes is 800 samples, so the dropped one covers samples 800 to 1599 and the
    // next read starts at 1600. With a null buffer a length of 0 is accepted.
    ASSERT_EQ(in.Read(nullptr, 0), 1600) << "a nil buffer drops one block";
    // The length may exceed one block, but a call still delivers a single block, so the 1600 bytes
    // behind the pointer are enough.
    ASSERT_EQ(in.Read(block.data(), 4000), 1600);
    EXPECT_EQ(block, ToneFrom(1600, 800));
    qint64 level = 0, full = 0;
    ASSERT_TRUE(in.AudioFormat.GetPitch(level, full, 1600, block.constData()));
    // The expected level is the mean of the absolute samples: a sine with a peak near 16384
    // averages 2/pi of that, about 10430. The block holds exactly 44 periods, so no partial period
    // shifts the mean.
    EXPECT_NEAR(double(level), 0.5 * 32767 * 2 / M_PI, 400);
    EXPECT_EQ(full, 32768);
    EXPECT_TRUE(WaitUntil([&] { return captured >= 3; }));
    EXPECT_EQ(offThread, 0);
    int count = 0, bytes = 0;
    in.GetQueueState(count, bytes);
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(in.Close());

    machine.sound = FakeAudioStreams::Sound::Silence;
    ASSERT_TRUE(in.Open());
    // Nothing captured before the close may survive it: the first block after reopening has to be
    // silence, not leftover tone.
    ASSERT_EQ(in.Read(block.data(), 1600), 1600);
    ASSERT_TRUE(in.AudioFormat.GetPitch(level, full, 1600, block.constData()));
    EXPECT_EQ(level, 0);
}

TEST(VDAudioIn, ReaderOfASilentDeviceTimesOutOrIsWokenByClose)
{
    VDTraceCatcher trace;
    FakeAudioStreams machine;
    // Unlike Silence, which delivers blocks of zeros, Nothing delivers no block at all, so a read
    // can only wait.
    machine.sound = FakeAudioStreams::Sound::Nothing;
    machine.waitMs = 100;
    TVDAudioIn in(machine);
    ASSERT_TRUE(in.Open());
    QByteArray block(16000, '\0');
    EXPECT_EQ(in.Read(block.data(), 16000), -1);
    EXPECT_EQ(in.GetLastError(), VDERR_TIMEOUT);
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDAudioIn] TVDAudioIn.DoRead Error=VDERR_TIMEOUT")));
    ASSERT_TRUE(in.Close());

    machine.waitMs = 10000;
    ASSERT_TRUE(in.Open());
    std::atomic<int> result{0};
    QElapsedTimer clock;
    clock.start();
    std::thread reader([&] { result = in.Read(block.data(), 16000); });
    QThread::msleep(50);
    EXPECT_TRUE(in.Close());
    reader.join();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(in.GetLastError(), VDERR_NOT_OPENED_STATE);
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(VDAudioDevice, VolumeKeepsTheChannelRatio)
{
    VDTraceCatcher trace;
    FakeAudioStreams machine;
    machine.deviceVolume = 0x40008000; // right 0x4000, left 0x8000
    machine.playbackLine = 0x6400;     // 100 in the high byte: level 4
    TVDAudioOut out(machine);

    out.SetVolume(10);
    EXPECT_EQ(machine.deviceVolume, 0x40008000u) << "closed: nothing changes";
    EXPECT_EQ(machine.playbackLine, 0x6400);
    EXPECT_EQ(out.GetVolume(), 4) << "closed: the program's playback line";

    ASSERT_TRUE(out.Open());
    // Each level is worth 25 in the high byte of a 16-bit channel, so 10 gives 250, or 0xFA00, to
    // the louder channel, here the left. The right was half as loud and stays so at 0x7D00.
    out.SetVolume(10);
    EXPECT_EQ(machine.deviceVolume, 0x7D00FA00u);
    // Level 11 would need 275, more than a byte holds. It is capped at 255, and reading back 255 /
    // 25 gives 10.
    out.SetVolume(11);
    EXPECT_EQ(machine.deviceVolume & 0xFFFF, 0xFF00u);
    EXPECT_EQ(machine.deviceVolume >> 16, 0x7F80u);
    EXPECT_EQ(out.GetVolume(), 10);
    machine.deviceVolume = 0x12341234;
    out.SetVolume(2);
    EXPECT_EQ(machine.deviceVolume, 0x32003200u) << "equal channels both take the level";
    machine.deviceVolume = 0xC0000000;
    out.SetVolume(4);
    EXPECT_EQ(machine.deviceVolume, 0x64000000u) << "louder right, silent left";
    out.SetVolume(-3);
    EXPECT_EQ(out.GetVolume(), 0);
    ASSERT_TRUE(out.Close());

    TVDAudioIn in(machine);
    in.SetVolume(7);
    EXPECT_EQ(machine.captureLine, 0xAF00);
    EXPECT_EQ(in.GetVolume(), 7);
    // A line that cannot be read also reports level 0, so only the trace tells it from a real
    // zero.
    machine.lineFails = true;
    EXPECT_EQ(in.GetVolume(), 0);
    EXPECT_TRUE(trace.Has(QStringLiteral("[VDAudio] TVDAudio.MixerGetVolume mixerGetControlDetails return")));
}

namespace {

enum class DeviceKind { Capture, Playback };

// One device of either kind as the race below uses it: one block read or written.
struct RacedDevice
{
    static constexpr int Block = 32;
    RacedDevice(DeviceKind kind, FakeAudioStreams &machine)
        : in(machine)
        , out(machine)
        , kind(kind)
    {
        // The capture block must not be larger than the length Use asks for, or every Read would
        // be refused with -1.
        in.CaptureSize = Block;
    }
    // The cast is needed because the conditional operator finds no common type for two sibling
    // classes by itself.
    TVDAudio &device() { return kind == DeviceKind::Capture ? static_cast<TVDAudio &>(in) : out; }
    int Use(char *buffer) { return kind == DeviceKind::Capture ? in.Read(buffer, Block) : out.Write(buffer, Block); }

    TVDAudioIn in;
    TVDAudioOut out;
    DeviceKind kind;
};

} // namespace

// A worker reads or writes blocks and sets the level without pause while the owner opens and
// closes the device: each of its calls finishes on the open device or answers 8008, none touches
// a device or a block that is gone, and no close waits long for it.
class VDAudioDeviceRace : public testing::TestWithParam<DeviceKind>
{};

TEST_P(VDAudioDeviceRace, CloseWhileAWorkerUsesTheDevice)
{
    FakeAudioStreams machine;
    RacedDevice raced(GetParam(), machine);
    TVDAudio &device = raced.device();
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0}, strange{0};
    std::thread worker([&] {
        char buffer[RacedDevice::Block] = {};
        for (int call = 0; !stop; ++call) {
            const int result = raced.Use(buffer);
            if (result == RacedDevice::Block)
                ++blocks;
            else if (result != -1)
                ++strange;
            // 8 and 11 share no factor, so the levels run through all of 0 to 10: 0, 8, 5, 2, 10
            // and so on.
            if (call % 8 == 0) { // the level calls wait for a close; most calls must not
                device.SetVolume(call % 11);
                device.GetVolume();
            }
        }
    });
    QElapsedTimer clock;
    clock.start();
    qint64 longestClose = 0;
    int rounds = 0, failedOpens = 0, failedCloses = 0;
    for (; rounds < 400 && clock.elapsed() < 4000; ++rounds) {
        // A failure leaves the loop instead of using ASSERT, since returning here would destroy a
        // thread that is still joinable and end the whole program.
        if (!device.Open()) {
            ++failedOpens;
            break;
        }
        // The worker is inside its loop on this device when the close comes.
        const int before = blocks;
        WaitUntil([&] { return blocks > before; }, 1000);
        QElapsedTimer closing;
        closing.start();
        if (!device.Close()) {
            ++failedCloses;
            break;
        }
        longestClose = std::max(longestClose, closing.elapsed());
        // The device's thread adds to the played bytes, so clearing them takes the machine's lock.
        // Left alone they would pile up over the rounds.
        QMutexLocker guard(&machine.lock);
        machine.played.clear();
    }
    stop = true;
    worker.join();
    EXPECT_EQ(failedOpens, 0);
    EXPECT_EQ(failedCloses, 0);
    EXPECT_GE(rounds, 100);
    EXPECT_GT(blocks, rounds);
    EXPECT_EQ(strange, 0);
    EXPECT_LT(longestClose, 2000);
}

// Runs the race once for each kind. The lambda puts Capture or Playback into the test's name in
// place of an index.
INSTANTIATE_TEST_SUITE_P(Kinds, VDAudioDeviceRace, testing::Values(DeviceKind::Capture, DeviceKind::Playback),
                         [](const testing::TestParamInfo<DeviceKind> &info) {
                             return info.param == DeviceKind::Capture ? "Capture" : "Playback";
                         });
