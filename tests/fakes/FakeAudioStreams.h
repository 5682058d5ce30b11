/*
 * Calls that start or end work on a stream return on the caller's thread and post jobs to that
 * stream's own FakeDeviceThread, which later raises the matching event. One queue per stream keeps
 * events in posting order, so reset() followed by close() hands back the held blocks before it
 * reports closed. The sound, the sink, the volume and the record of played blocks live in
 * FakeAudioStreams, which each stream holds by reference, so the machine must outlive its streams.
 * Destroying a stream first runs whatever is still queued.
 */
#pragma once
// A machine's audio devices for tests. Each opened stream has a device thread of its own that
// delivers the stream's events, as a sound card's callbacks would: capture fills queued blocks
// with a tone, with silence or with nothing at all; playback plays (and records) each block or
// stalls and never finishes one. The block wait is short so a stalled device fails fast.

#include "platform/Audio.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtEndian>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One thread running queued jobs in order.
class FakeDeviceThread
{
public:
    FakeDeviceThread() : thread_([this] { loop(); }) {}
    // Runs the jobs still queued before joining, since loop() returns only once the queue is
    // empty. It must not be reached from a job on this same thread, because a thread cannot join
    // itself.
    ~FakeDeviceThread()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void post(std::function<void()> job)
    {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_all();
    }
    std::thread::id id() const { return thread_.get_id(); }

private:
    void loop()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty())
                return;
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            // The job runs unlocked, so an event handler may post() further work to this thread
            // without deadlocking.
            lock.unlock();
            job();
            lock.lock();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stop_ = false;
    // Declared last so that the mutex, the condition and the queue exist before the thread starts
    // loop(), which uses them at once.
    std::thread thread_;
};

class FakeAudioStreams final : public platform::AudioStreams
{
public:
    enum class Sound { Tone, Silence, Nothing };
    enum class Sink { Record, Stall };

    QStringList inputs{QStringLiteral("Fake Microphone")};
    QStringList outputs{QStringLiteral("Fake Speaker")};
    Sound sound = Sound::Tone;
    double toneHz = 440.0;
    Sink sink = Sink::Record;
    int waitMs = 300;
    bool refuseOpen = false;              // the device exists but will not open
    bool realTimeCapture = false;         // a block is handed back after the time it holds
    std::atomic<quint32> deviceVolume{0xFFFFFFFFu}; // the playback device's left (low) and right (high) words
    quint16 playbackLine = 0xFFFF, captureLine = 0xFFFF;
    bool lineFails = false;

    // Seen by the devices; read after the streams are closed (or under lock).
    mutable QMutex lock;
    QList<QByteArray> played;
    platform::PcmFormat lastFormat;
    int lastDevice = -2;
    std::thread::id deviceThread;
    std::atomic<int> stalledBlocks{0}; // blocks a stalled speaker took and holds

    QStringList inputNames() const override { return inputs; }
    QStringList outputNames() const override { return outputs; }
    int blockWaitMs() const override { return waitMs; }

    // Joins the recorded blocks in the order their jobs ran; the lock makes this usable while a
    // stream is still playing.
    QByteArray playedBytes() const
    {
        QMutexLocker guard(&lock);
        return played.join();
    }

    std::unique_ptr<platform::PlaybackStream> openPlayback(const platform::PcmFormat &format, int device,
                                                           platform::PlaybackEvents events) override
    {
        if (outputs.isEmpty() || refuseOpen)
            return nullptr;
        // Reached only past the refusal check, so a refused open leaves lastFormat and lastDevice
        // as they were.
        noteOpen(format, device);
        auto stream = std::make_unique<Playback>(*this, std::move(events));
        deviceThread = stream->device.id();
        return stream;
    }

    std::unique_ptr<platform::CaptureStream> openCapture(const platform::PcmFormat &format, int device,
                                                         platform::CaptureEvents events) override
    {
        if (inputs.isEmpty() || refuseOpen)
            return nullptr;
        noteOpen(format, device);
        auto stream = std::make_unique<Capture>(*this, format, std::move(events));
        deviceThread = stream->device.id();
        return stream;
    }

    bool lineVolume(platform::AudioDirection direction, quint16 &level) const override
    {
        if (lineFails)
            return false;
        level = direction == platform::AudioDirection::Playback ? playbackLine : captureLine;
        return true;
    }
    bool setLineVolume(platform::AudioDirection direction, quint16 level) override
    {
        if (lineFails)
            return false;
        (direction == platform::AudioDirection::Playback ? playbackLine : captureLine) = level;
        return true;
    }

private:
    void noteOpen(const platform::PcmFormat &format, int device)
    {
        QMutexLocker guard(&lock);
        lastFormat = format;
        lastDevice = device;
    }

    struct Playback final : platform::PlaybackStream
    {
        Playback(FakeAudioStreams &machine, platform::PlaybackEvents events) : machine(machine), events(std::move(events))
        {
        }
        bool write(int tag, const QByteArray &block) override
        {
            QMutexLocker guard(&mutex);
            // The sink is read at each write, so changing it affects later blocks only. A stalled
            // block is accepted like any other, but only its tag is kept: its bytes never reach
            // played, and its event waits for reset().
            if (machine.sink == Sink::Stall) {
                stalled.push_back(tag);
                ++machine.stalledBlocks;
                return true;
            }
            device.post([this, tag, block] {
                {
                    // The inner scope releases machine.lock before the event is raised, so a
                    // handler may call playedBytes(), which takes the same non-recursive lock.
                    QMutexLocker g(&machine.lock);
                    machine.played << block;
                }
                events.played(tag);
            });
            return true;
        }
        bool reset() override
        {
            // Stalled tags are handed back oldest first, on the device thread rather than inside
            // this call. Blocks that write() has already posted are not cancelled; they are
            // recorded and reported ahead of these.
            QMutexLocker guard(&mutex);
            for (int tag : stalled)
                device.post([this, tag] { events.played(tag); });
            stalled.clear();
            return true;
        }
        bool close() override
        {
            device.post([this] { events.closed(); });
            return true;
        }
        bool volume(quint32 &leftRight) const override
        {
            leftRight = machine.deviceVolume;
            return true;
        }
        bool setVolume(quint32 leftRight) override
        {
            machine.deviceVolume = leftRight;
            return true;
        }

        FakeAudioStreams &machine;
        platform::PlaybackEvents events;
        QMutex mutex;
        QList<int> stalled;
        FakeDeviceThread device; // last: its jobs stop before the members they use go
    };

    struct Capture final : platform::CaptureStream
    {
        Capture(FakeAudioStreams &machine, platform::PcmFormat format, platform::CaptureEvents events)
            : machine(machine), format(format), events(std::move(events))
        {
        }
        bool addBlock(int tag, int size) override
        {
            QMutexLocker guard(&mutex);
            // The block is accepted but raises no event; its tag waits until reset() returns it
            // with empty data.
            if (machine.sound == Sound::Nothing) {
                waiting.push_back(tag);
                return true;
            }
            // Filled here under the mutex rather than in the job, so blocks take consecutive
            // stretches of the tone in addBlock() order.
            const QByteArray pcm = fill(size);
            // Whole milliseconds: at 16000 bytes per second a 320-byte block holds 320 * 1000 /
            // 16000 = 20. The sleep occupies the device thread, so two such blocks posted together
            // arrive after about 20 and 40 ms, and the closed event queues behind them.
            const int holdsMs = machine.realTimeCapture ? size * 1000 / format.bytesPerSecond() : 0;
            device.post([this, tag, pcm, holdsMs] {
                if (holdsMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(holdsMs));
                events.recorded(tag, pcm);
            });
            return true;
        }
        bool reset() override
        {
            QMutexLocker guard(&mutex);
            for (int tag : waiting)
                device.post([this, tag] { events.recorded(tag, QByteArray()); });
            waiting.clear();
            return true;
        }
        bool close() override
        {
            device.post([this] { events.closed(); });
            return true;
        }

        QByteArray fill(int size)
        {
            const int bytes = format.bitsPerSample / 8;
            // 8-bit samples are unsigned, so their silence is the midpoint 0x80; wider samples are
            // signed and rest at 0.
            QByteArray pcm(size, char(format.bitsPerSample == 8 ? 0x80 : 0));
            if (machine.sound != Sound::Tone)
                return pcm;
            // Each step is one frame, with the same value in every channel. The sample counter
            // carries on from block to block, so the sine continues without a jump.
            for (int at = 0; at + bytes <= size; at += bytes * format.channels, ++sample) {
                // Half scale: v stays between -0.5 and 0.5, so 8-bit samples run from 65 to 191
                // and 16-bit ones from -16383 to 16383.
                const double v = 0.5 * std::sin(2 * M_PI * machine.toneHz * double(sample) / format.sampleRate);
                for (int c = 0; c < format.channels; ++c) {
                    char *p = pcm.data() + at + c * bytes;
                    if (bytes == 1)
                        *p = char(quint8(128 + int(v * 127)));
                    else if (bytes == 2)
                        qToLittleEndian(qint16(v * 32767), p);
                    else
                        qToLittleEndian(qint32(v * 2147483647.0), p);
                }
            }
            return pcm;
        }

        FakeAudioStreams &machine;
        platform::PcmFormat format;
        platform::CaptureEvents events;
        QMutex mutex;
        QList<int> waiting;
        qint64 sample = 0;
        FakeDeviceThread device;
    };
};
