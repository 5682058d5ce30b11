#pragma once
// Audio output for short event sounds, and the names of the installed audio devices.
// Callers hold the interfaces; the Qt Multimedia implementations of the media module serve the
// programs (platform/MediaModule.h) and tests give recording fakes.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {

// Plays one WAVE clip at a time, asynchronously.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    // Starts the clip at source (a file path or a Qt resource path ":/..."), stopping any clip
    // this player still plays. A clip that cannot be found or decoded plays nothing; no error.
    virtual void play(const QString &source) = 0;
    virtual void stop() = 0;
    // The last call on the thread that played: stops, and waits a moment at most for clips
    // still loading. The media library cannot finish a load once that thread or the program has
    // ended, and leaves it half made.
    virtual void finish() { stop(); }
    // The loudness of this and later clips, 0 (silent) to 1 (as recorded).
    virtual void setVolume(double level) { (void)level; }
};

// The installed capture and playback devices, in the order the system lists them.
class AudioDevices
{
public:
    virtual ~AudioDevices() = default;
    virtual QStringList inputNames() const = 0;
    virtual QStringList outputNames() const = 0;
};

// Product names of audio devices are kept to this many characters, as the system's device
// records held them.
inline constexpr int AudioDeviceNameLength = 31;

// PCM as a stream carries it: signed samples (unsigned at 8 bits), interleaved channels.
struct PcmFormat
{
    int sampleRate = 8000;
    int bitsPerSample = 16;
    int channels = 1;
    int bytesPerSecond() const { return sampleRate * channels * bitsPerSample / 8; }
};

enum class AudioDirection { Playback, Capture };

// What a playback stream tells its owner. Both run on the stream's own thread.
struct PlaybackEvents
{
    std::function<void(int tag)> played; // the block written with this tag has been played
    std::function<void()> closed;        // close() has finished
};

// A playback device opened in one format. Blocks are queued in the order written and each is
// reported played once, also when reset() drops it. Every call is safe from any thread.
class PlaybackStream
{
public:
    virtual ~PlaybackStream() = default;
    virtual bool write(int tag, const QByteArray &block) = 0;
    // Stops at once; every queued block is reported played.
    virtual bool reset() = 0;
    // Releases the device; PlaybackEvents::closed follows.
    virtual bool close() = 0;
    // The stream's own level: left channel in the low word, right in the high word.
    virtual bool volume(quint32 &leftRight) const = 0;
    virtual bool setVolume(quint32 leftRight) = 0;
};

struct CaptureEvents
{
    std::function<void(int tag, const QByteArray &pcm)> recorded; // a queued block is full (or cut by reset)
    std::function<void()> closed;
};

// A capture device opened in one format and already recording. Recorded sound fills the queued
// blocks in order; sound that arrives while no block is queued is lost.
class CaptureStream
{
public:
    virtual ~CaptureStream() = default;
    virtual bool addBlock(int tag, int size) = 0;
    // Hands every queued block back with what it holds so far.
    virtual bool reset() = 0;
    virtual bool close() = 0;
};

// The machine's audio devices as streams. A device index below the count opens that device,
// any other index the default one; a machine without a device of that direction opens nothing.
class AudioStreams : public AudioDevices
{
public:
    // Null when the device cannot be opened in that format.
    virtual std::unique_ptr<PlaybackStream> openPlayback(const PcmFormat &format, int device, PlaybackEvents events) = 0;
    virtual std::unique_ptr<CaptureStream> openCapture(const PcmFormat &format, int device, CaptureEvents events) = 0;
    // The program's own level of each direction (0..0xFFFF), applied to every stream it opens;
    // it stands where a system mixer line would.
    virtual bool lineVolume(AudioDirection direction, quint16 &level) const = 0;
    virtual bool setLineVolume(AudioDirection direction, quint16 level) = 0;
    // How long a device user waits for a block before it gives up.
    virtual int blockWaitMs() const { return 10000; }
};

std::unique_ptr<SoundPlayer> createSoundPlayer();
// The program's devices; the object also opens streams (AudioStreams).
std::unique_ptr<AudioDevices> createAudioDevices();
std::unique_ptr<AudioStreams> createAudioStreams();

} // namespace platform
