#pragma once
// Audio output for short event sounds, and the names of the installed audio devices.
// Callers hold the interfaces; the Qt Multimedia implementations below serve the programs and
// tests give recording fakes.

#include <QString>
#include <QStringList>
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

std::unique_ptr<SoundPlayer> createSoundPlayer();
std::unique_ptr<AudioDevices> createAudioDevices();

} // namespace platform
