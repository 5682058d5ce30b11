#include "platform/MediaModule.h"

#include "platform/PlugInLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>
#include <atomic>
#include <mutex>

namespace platform {

QString mediaModulePath()
{
    // Resolving the link gives the real executable, so the module is looked for beside it,
    // whatever the working directory or a symlink used to start the program.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QDir(QFileInfo(program).path()).filePath(QStringLiteral("OrlinMedia.so"));
}

const MediaMakers *mediaMakers()
{
    static std::once_flag once;
    static const MediaMakers *makers = nullptr;
    // A failed load also uses up the once: the warning comes a single time and later calls get
    // null without trying again. Threads that arrive during the load wait for its result.
    std::call_once(once, [] {
        PlugInLibrary module;
        QString error;
        if (!module.Load(mediaModulePath(), &error)) {
            qWarning("no sound, voice or camera: %s", qPrintable(error));
            return;
        }
        using Entry = const MediaMakers *(*)();
        const auto entry = reinterpret_cast<Entry>(module.Resolve("orlin_media_makers"));
        if (!entry) {
            qWarning("no sound, voice or camera: %s has no makers", qPrintable(mediaModulePath()));
            return;
        }
        makers = entry();
        // The objects it made live as long as the program: it stays loaded.
        module.Release();
    });
    return makers;
}

namespace {

// The module's object behind a stand-in, made the first time it is needed, from any thread.
template<class Interface> class ModuleObject
{
public:
    using Maker = std::unique_ptr<Interface> (*MediaMakers::*)();
    explicit ModuleObject(Maker maker)
        : maker_(maker)
    {
    }

    // Made now if it was not; null without the module. onMade runs once, with the new object.
    template<class OnMade> Interface *get(OnMade onMade) const
    {
        // Held through the load and onMade, so no other thread gets the object before its settings
        // are in. onMade must not call get() or ifMade() or lock mutex(): the mutex is not
        // recursive.
        std::lock_guard lock(mutex_);
        if (!tried_) {
            // Set before the attempt, so a missing module or a maker that returned null is not
            // asked again.
            tried_ = true;
            if (const MediaMakers *makers = mediaMakers())
                real_ = (makers->*maker_)();
            if (real_)
                onMade(*real_);
        }
        // The holder keeps ownership and never replaces the object, so the pointer stays good as
        // long as the holder; calls through it run outside this lock.
        return real_.get();
    }
    Interface *get() const
    {
        return get([](Interface &) {});
    }
    // Only when made already: what would be a no-op on a fresh object does not load the module.
    Interface *ifMade() const
    {
        std::lock_guard lock(mutex_);
        return real_.get();
    }
    // Lets the owner guard its own fields with the lock that onMade runs under.
    std::mutex &mutex() const { return mutex_; }

private:
    // Names a field of the makers table, not a function, since the table is unknown until the
    // module loads.
    const Maker maker_;
    mutable std::mutex mutex_;
    mutable bool tried_ = false;
    mutable std::unique_ptr<Interface> real_;
};

class LazySoundPlayer final : public SoundPlayer
{
public:
    void play(const QString &source) override
    {
        // A setVolume(0.3) before the first play is applied here to the new player, ahead of its
        // first sound.
        if (SoundPlayer *player = player_.get([this](SoundPlayer &made) { made.setVolume(volume_); }))
            player->play(source);
    }
    void stop() override
    {
        if (SoundPlayer *player = player_.ifMade())
            player->stop();
    }
    void finish() override
    {
        if (SoundPlayer *player = player_.ifMade())
            player->finish();
    }
    void setVolume(double level) override
    {
        volume_ = level;
        if (SoundPlayer *player = player_.ifMade())
            player->setVolume(level);
    }

private:
    ModuleObject<SoundPlayer> player_{&MediaMakers::soundPlayer};
    double volume_ = 1.0;
};

class LazyAudioStreams final : public AudioStreams
{
public:
    QStringList inputNames() const override
    {
        AudioStreams *streams = made();
        return streams ? streams->inputNames() : QStringList();
    }
    QStringList outputNames() const override
    {
        AudioStreams *streams = made();
        return streams ? streams->outputNames() : QStringList();
    }
    std::unique_ptr<PlaybackStream> openPlayback(const PcmFormat &format, int device, PlaybackEvents events) override
    {
        AudioStreams *streams = made();
        return streams ? streams->openPlayback(format, device, std::move(events)) : nullptr;
    }
    std::unique_ptr<CaptureStream> openCapture(const PcmFormat &format, int device, CaptureEvents events) override
    {
        AudioStreams *streams = made();
        return streams ? streams->openCapture(format, device, std::move(events)) : nullptr;
    }
    // The program's levels are kept here until the module's streams exist, which take them then.
    bool lineVolume(AudioDirection direction, quint16 &level) const override
    {
        // ifMade() takes and frees the mutex itself, so it has to come before the lock below.
        if (AudioStreams *streams = streams_.ifMade())
            return streams->lineVolume(direction, level);
        std::lock_guard lock(streams_.mutex());
        level = direction == AudioDirection::Playback ? playbackLine_ : captureLine_;
        return true;
    }
    bool setLineVolume(AudioDirection direction, quint16 level) override
    {
        {
            // Stored before the look for real streams: if another thread makes them in between,
            // they take this level from the field. The inner block frees the mutex, which ifMade()
            // locks again.
            std::lock_guard lock(streams_.mutex());
            (direction == AudioDirection::Playback ? playbackLine_ : captureLine_) = level;
        }
        if (AudioStreams *streams = streams_.ifMade())
            return streams->setLineVolume(direction, level);
        return true;
    }
    int blockWaitMs() const override
    {
        AudioStreams *streams = made();
        // The qualified name calls the base class's own answer; a plain call would come back here.
        return streams ? streams->blockWaitMs() : AudioStreams::blockWaitMs();
    }

private:
    AudioStreams *made() const
    {
        // Called with the holder's lock taken: the levels kept so far go over unchanged.
        return streams_.get([this](AudioStreams &streams) {
            streams.setLineVolume(AudioDirection::Playback, playbackLine_);
            streams.setLineVolume(AudioDirection::Capture, captureLine_);
        });
    }

    ModuleObject<AudioStreams> streams_{&MediaMakers::audioStreams};
    // Both lines start at 65535, the top of the quint16 range, and go over as that unless
    // setLineVolume() came first.
    quint16 playbackLine_ = 0xFFFF;
    quint16 captureLine_ = 0xFFFF;
};

class LazyCameras final : public Cameras
{
public:
    QStringList names() const override
    {
        Cameras *cameras = cameras_.get();
        return cameras ? cameras->names() : QStringList();
    }
    std::unique_ptr<CameraStream> open(int index, FrameHandler onFrame) override
    {
        Cameras *cameras = cameras_.get();
        return cameras ? cameras->open(index, std::move(onFrame)) : nullptr;
    }

private:
    ModuleObject<Cameras> cameras_{&MediaMakers::cameras};
};

// Without the module: nothing is recorded or played.
class SilentRecorder final : public AudioRecorder
{
public:
    // The handler is dropped uncalled; false is how the caller learns that nothing records.
    bool start(std::function<void(const QByteArray &)>) override { return false; }
    void pause() override {}
    void resume() override {}
    void stop() override {}
};

class SilentClipPlayer final : public ClipPlayer
{
public:
    bool play(const QString &) override { return false; }
    void pause() override {}
    void resume() override {}
    void stop() override {}
    // True from the start, so a caller waiting for a clip to end is not held up by one that never
    // began.
    bool stopped() const override { return true; }
};

} // namespace

std::unique_ptr<SoundPlayer> createSoundPlayer()
{
    return std::make_unique<LazySoundPlayer>();
}

std::unique_ptr<AudioStreams> createAudioStreams()
{
    return std::make_unique<LazyAudioStreams>();
}

std::unique_ptr<AudioDevices> createAudioDevices()
{
    return createAudioStreams();
}

std::unique_ptr<Cameras> createCameras()
{
    return std::make_unique<LazyCameras>();
}

// A recorder or a clip player is asked for when it is about to be used: the module loads then.
std::unique_ptr<AudioRecorder> createAudioRecorder()
{
    const MediaMakers *makers = mediaMakers();
    std::unique_ptr<AudioRecorder> recorder = makers ? makers->audioRecorder() : nullptr;
    // Covers both a missing module and a maker that gave null, so callers always get an object.
    return recorder ? std::move(recorder) : std::make_unique<SilentRecorder>();
}

std::unique_ptr<ClipPlayer> createClipPlayer()
{
    const MediaMakers *makers = mediaMakers();
    std::unique_ptr<ClipPlayer> player = makers ? makers->clipPlayer() : nullptr;
    return player ? std::move(player) : std::make_unique<SilentClipPlayer>();
}

} // namespace platform
