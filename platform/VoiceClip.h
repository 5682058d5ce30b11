#pragma once
// Recording and playing the short voice clips of notes. The recorder hands over raw PCM, 8-bit
// unsigned mono at 11025 Hz, as the sound card delivers it; the clip player plays a WAVE file
// with pause and resume. Qt Multimedia serves the programs; tests give a tone source and a
// recording player.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

inline constexpr int VoiceSampleRate = 11025;

class AudioRecorder
{
public:
    virtual ~AudioRecorder() = default;
    // Starts capturing; onData runs on the caller's thread with each piece. False when no input
    // device could be opened (nothing is captured then).
    virtual bool start(std::function<void(const QByteArray &pcm)> onData) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Stops capturing; pieces still buffered are handed over first.
    virtual void stop() = 0;
};

class ClipPlayer
{
public:
    virtual ~ClipPlayer() = default;
    // Plays the WAVE file from its start; false when it cannot be opened.
    virtual bool play(const QString &path) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
    // The clip ended or was stopped.
    virtual bool stopped() const = 0;
};

std::unique_ptr<AudioRecorder> createAudioRecorder();
std::unique_ptr<ClipPlayer> createClipPlayer();

} // namespace platform
