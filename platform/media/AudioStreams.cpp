// Capture and playback streams over Qt Multimedia. Each stream owns a thread with its own event
// loop where the Qt audio objects live; callers on any thread reach them by queued calls, and the
// stream's events run on that thread as a device's callbacks would.

#include "platform/media/QtMedia.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <deque>

namespace platform {
namespace {

// The names keep the order of the device list, so a name's position is the index pickDevice()
// takes, as long as the devices do not change in between.
QStringList namesOf(const QList<QAudioDevice> &devices)
{
    QStringList names;
    for (const QAudioDevice &device : devices)
        names << device.description().left(AudioDeviceNameLength);
    return names;
}

// An index outside the list selects the fallback: with two devices, 0 and 1 pick from the list,
// while -1 and 2 give the default. With no devices the result is null, which open() turns into a
// null stream.
QAudioDevice pickDevice(const QList<QAudioDevice> &devices, const QAudioDevice &fallback, int index)
{
    if (devices.isEmpty())
        return {};
    return index >= 0 && index < devices.size() ? devices.at(index) : fallback;
}

// The sample width decides the encoding: 8 bits are unsigned, 16 and 32 bits signed integers.
// Other widths, such as 24, and a rate or channel count below one are refused before format is
// touched.
bool toQtFormat(const PcmFormat &pcm, QAudioFormat &format)
{
    if (pcm.sampleRate <= 0 || pcm.channels <= 0)
        return false;
    switch (pcm.bitsPerSample) {
    case 8: format.setSampleFormat(QAudioFormat::UInt8); break;
    case 16: format.setSampleFormat(QAudioFormat::Int16); break;
    case 32: format.setSampleFormat(QAudioFormat::Int32); break;
    default: return false;
    }
    format.setSampleRate(pcm.sampleRate);
    format.setChannelCount(pcm.channels);
    return true;
}

// The thread a stream's audio object lives on, with a helper to run code there.
class StreamThread
{
public:
    StreamThread()
    {
        thread_.start();
        context_.moveToThread(&thread_);
    }
    ~StreamThread()
    {
        // wait() returns once the loop has ended, so no posted call is still running when context_
        // and then the stream's own members are destroyed.
        thread_.quit();
        thread_.wait();
    }
    // Calls run in the order they were posted, which keeps blocks in the order of the write() or
    // addBlock() calls.
    template <class F> void post(F f) { QMetaObject::invokeMethod(&context_, std::move(f), Qt::QueuedConnection); }
    // Returns after f has run, so f may capture the caller's locals by reference. On the stream's
    // own thread f is called directly, since a blocking queued call would deadlock there; this
    // lets an event handler call reset().
    template <class F> void run(F f)
    {
        if (QThread::currentThread() == &thread_)
            f();
        else
            QMetaObject::invokeMethod(&context_, std::move(f), Qt::BlockingQueuedConnection);
    }
    QObject *context() { return &context_; }

private:
    QThread thread_;
    QObject context_;
};

// The sink has one volume for both channels, so the louder half counts, scaled by the line level.
// With leftRight 0x4000FFFF the halves are 65535 and 16384, giving 1.0; a line of 32768 brings
// that to about 0.5.
double levelOf(quint32 leftRight, quint16 line)
{
    const quint32 louder = std::max(leftRight & 0xFFFF, leftRight >> 16);
    return (louder / 65535.0) * (line / 65535.0);
}

// Blocks move from pending_ to inSink_ once fully written and leave with a played event, in the
// order they came. Apart from the atomic volume_, the changing state is touched on the stream's
// thread alone and needs no lock.
class QtPlaybackStream final : public PlaybackStream
{
public:
    QtPlaybackStream(PlaybackEvents events, const std::atomic<quint16> &line)
        : events_(std::move(events)), line_(line)
    {
    }
    ~QtPlaybackStream() override
    {
        thread_.run([this] { release(); });
    }

    bool start(const QAudioDevice &device, const QAudioFormat &format)
    {
        bool ok = false;
        thread_.run([&] {
            sink_ = new QAudioSink(device, format, thread_.context());
            sink_->setVolume(levelOf(volume_, line_));
            io_ = sink_->start();
            ok = io_ != nullptr;
            bytesPerSecond_ = format.bytesForDuration(1000000);
            pump_ = new QTimer(thread_.context());
            pump_->setInterval(10);
            QObject::connect(pump_, &QTimer::timeout, pump_, [this] { pumpBlocks(); });
            pump_->start();
            if (!ok)
                release();
        });
        return ok;
    }

    bool write(int tag, const QByteArray &block) override
    {
        thread_.post([this, tag, block] {
            if (!sink_)
                return;
            pending_.push_back({tag, block, 0});
            pumpBlocks();
        });
        return true;
    }

    bool reset() override
    {
        thread_.run([this] {
            if (!sink_)
                return;
            sink_->reset();
            io_ = sink_->start();
            // Unplayed blocks are reported as played too, so their owner has them back before
            // reset() returns. written_ restarts at zero along with the sink's count of processed
            // time.
            reportAll();
        });
        return true;
    }

    bool close() override
    {
        thread_.post([this] {
            // release() reports the remaining blocks first, so closed follows their played events.
            release();
            if (events_.closed)
                events_.closed();
        });
        return true;
    }

    bool volume(quint32 &leftRight) const override
    {
        leftRight = volume_;
        return true;
    }
    bool setVolume(quint32 leftRight) override
    {
        volume_ = leftRight;
        thread_.post([this] {
            if (sink_)
                sink_->setVolume(levelOf(volume_, line_));
        });
        return true;
    }

private:
    struct Block
    {
        int tag;
        QByteArray data;
        qint64 end; // stream offset just past the block, once handed to the sink
    };

    void pumpBlocks()
    {
        if (!sink_ || !io_)
            return;
        while (!pending_.empty()) {
            Block &front = pending_.front();
            const qint64 room = sink_->bytesFree();
            if (room <= 0)
                break;
            const qint64 left = front.data.size() - frontOffset_;
            const qint64 n = io_->write(front.data.constData() + frontOffset_, std::min(room, left));
            if (n <= 0)
                break;
            frontOffset_ += n;
            written_ += n;
            // The sink took part of the block; frontOffset_ remembers how far, and the next pump
            // goes on from there.
            if (frontOffset_ < front.data.size())
                break;
            front.end = written_;
            inSink_.push_back(std::move(front));
            pending_.pop_front();
            frontOffset_ = 0;
        }
        // What the sink has taken from its buffer counts as played; an idle sink has played all.
        const qint64 played = sink_->state() == QAudio::IdleState
                                  ? written_
                                  : qint64(sink_->processedUSecs() * double(bytesPerSecond_) / 1e6);
        // With 16-bit mono at 8000 Hz, bytesPerSecond_ is 16000. Two 1600-byte blocks end at 1600
        // and 3200; after 150000 microseconds played is 2400, so the first is reported and the
        // second waits.
        while (!inSink_.empty() && inSink_.front().end <= played) {
            // The tag is copied and the block popped before the handler runs, since a handler that
            // calls reset() empties inSink_ during this loop.
            const int tag = inSink_.front().tag;
            inSink_.pop_front();
            if (events_.played)
                events_.played(tag);
        }
    }

    void reportAll()
    {
        // Both queues are emptied and the counters cleared before the first handler call, so a
        // handler that calls reset() finds nothing to report twice. Blocks in the sink come first,
        // being older than the pending ones.
        std::deque<Block> all = std::move(inSink_);
        for (Block &b : pending_)
            all.push_back(std::move(b));
        inSink_.clear();
        pending_.clear();
        frontOffset_ = 0;
        written_ = 0;
        for (const Block &b : all)
            if (events_.played)
                events_.played(b.tag);
    }

    void release()
    {
        if (!sink_)
            return;
        pump_->stop();
        delete pump_;
        pump_ = nullptr;
        sink_->stop();
        delete sink_;
        // io_ was handed out by the sink and goes with it. Clearing both before reportAll() makes
        // later writes and pumps return early.
        sink_ = nullptr;
        io_ = nullptr;
        reportAll();
    }

    PlaybackEvents events_;
    const std::atomic<quint16> &line_;
    std::atomic<quint32> volume_{0xFFFFFFFFu};
    QAudioSink *sink_ = nullptr;
    QIODevice *io_ = nullptr;
    QTimer *pump_ = nullptr;
    qint64 bytesPerSecond_ = 0;
    std::deque<Block> pending_;
    std::deque<Block> inSink_;
    qint64 frontOffset_ = 0;
    qint64 written_ = 0;
    StreamThread thread_; // last: stops first, before the members its calls use
};

class QtCaptureStream final : public CaptureStream
{
public:
    QtCaptureStream(CaptureEvents events, const std::atomic<quint16> &line) : events_(std::move(events)), line_(line) {}
    ~QtCaptureStream() override
    {
        thread_.run([this] { release(); });
    }

    bool start(const QAudioDevice &device, const QAudioFormat &format)
    {
        bool ok = false;
        thread_.run([&] {
            source_ = new QAudioSource(device, format, thread_.context());
            source_->setVolume(line_ / 65535.0);
            io_ = source_->start();
            ok = io_ != nullptr;
            if (ok)
                QObject::connect(io_, &QIODevice::readyRead, source_, [this] { drain(); });
            else
                release();
        });
        return ok;
    }

    bool addBlock(int tag, int size) override
    {
        // drain() works out the room left from size, and a negative one would move its read
        // position backwards.
        if (size <= 0)
            return false;
        thread_.post([this, tag, size] {
            if (source_)
                queued_.push_back({tag, size, {}});
        });
        return true;
    }

    bool reset() override
    {
        // Capture itself goes on; sound that arrives before new blocks are added is lost.
        thread_.run([this] { handBackAll(); });
        return true;
    }

    bool close() override
    {
        thread_.post([this] {
            release();
            if (events_.closed)
                events_.closed();
        });
        return true;
    }

private:
    struct Block
    {
        int tag;
        int size;
        QByteArray pcm;
    };

    // readAll() empties the device, and the bytes are spread over the queued blocks. With two
    // 1000-byte blocks and reads of 600 and 900 bytes, the second read completes the first block
    // with 400 bytes and puts 500 into the next. Bytes with no block waiting are dropped.
    void drain()
    {
        if (!io_)
            return;
        source_->setVolume(line_ / 65535.0);
        QByteArray data = io_->readAll();
        qsizetype at = 0;
        while (at < data.size() && !queued_.empty()) {
            Block &front = queued_.front();
            const qsizetype n = std::min<qsizetype>(front.size - front.pcm.size(), data.size() - at);
            front.pcm.append(data.constData() + at, n);
            at += n;
            if (front.pcm.size() == front.size) {
                const Block done = std::move(front);
                queued_.pop_front();
                if (events_.recorded)
                    events_.recorded(done.tag, done.pcm);
            }
        }
    }

    // The block being filled comes back with the bytes it has so far and the ones behind it empty,
    // so a handler has to go by the size of the data it is given.
    void handBackAll()
    {
        std::deque<Block> all = std::move(queued_);
        queued_.clear();
        for (const Block &b : all)
            if (events_.recorded)
                events_.recorded(b.tag, b.pcm);
    }

    void release()
    {
        if (!source_)
            return;
        source_->stop();
        delete source_;
        source_ = nullptr;
        io_ = nullptr;
        handBackAll();
    }

    CaptureEvents events_;
    const std::atomic<quint16> &line_;
    QAudioSource *source_ = nullptr;
    QIODevice *io_ = nullptr;
    std::deque<Block> queued_;
    StreamThread thread_;
};

class QtAudioStreams final : public AudioStreams
{
public:
    QStringList inputNames() const override { return namesOf(QMediaDevices::audioInputs()); }
    QStringList outputNames() const override { return namesOf(QMediaDevices::audioOutputs()); }

    std::unique_ptr<PlaybackStream> openPlayback(const PcmFormat &pcm, int index, PlaybackEvents events) override
    {
        return open<QtPlaybackStream>(QMediaDevices::audioOutputs(), QMediaDevices::defaultAudioOutput(), index, pcm,
                                      std::move(events), playbackLine_);
    }

    std::unique_ptr<CaptureStream> openCapture(const PcmFormat &pcm, int index, CaptureEvents events) override
    {
        return open<QtCaptureStream>(QMediaDevices::audioInputs(), QMediaDevices::defaultAudioInput(), index, pcm,
                                     std::move(events), captureLine_);
    }

    bool lineVolume(AudioDirection direction, quint16 &level) const override
    {
        level = line(direction);
        return true;
    }
    bool setLineVolume(AudioDirection direction, quint16 level) override
    {
        // Open playback streams pick the new level up with their next volume change; capture
        // streams with their next block.
        (direction == AudioDirection::Playback ? playbackLine_ : captureLine_) = level;
        return true;
    }

private:
    // Null stands for no device, a format toQtFormat() refuses, or a device that would not start.
    // Starting is kept out of the constructor so that its failure can be returned.
    template <class Stream, class Events>
    static std::unique_ptr<Stream> open(const QList<QAudioDevice> &devices, const QAudioDevice &fallback, int index,
                                        const PcmFormat &pcm, Events events, const std::atomic<quint16> &line)
    {
        QAudioFormat format;
        const QAudioDevice device = pickDevice(devices, fallback, index);
        if (device.isNull() || !toQtFormat(pcm, format))
            return nullptr;
        auto stream = std::make_unique<Stream>(std::move(events), line);
        return stream->start(device, format) ? std::move(stream) : nullptr;
    }

    quint16 line(AudioDirection direction) const
    {
        return direction == AudioDirection::Playback ? playbackLine_.load() : captureLine_.load();
    }

    // Full level, a factor of 1.0. Open streams hold references to these atomics and read them
    // from their own threads, so this object has to outlive its streams.
    std::atomic<quint16> playbackLine_{0xFFFF};
    std::atomic<quint16> captureLine_{0xFFFF};
};

} // namespace

std::unique_ptr<AudioStreams> makeQtAudioStreams()
{
    return std::make_unique<QtAudioStreams>();
}

} // namespace platform
