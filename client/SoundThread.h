#pragma once
// The program's one clip player as the windows reach it: every call is handed to a thread of its
// own, in order, so that loading the sound module, opening the audio device or decoding a clip
// never holds up the window that asked for a sound. The event sounds and the options' preview
// share it.

#include "platform/Audio.h"

#include <QThread>

class TSoundThread final : public platform::SoundPlayer
{
public:
    // player plays on the sound thread only; it must outlive this object.
    explicit TSoundThread(platform::SoundPlayer &player);
    // Stops a clip still playing and ends the thread.
    ~TSoundThread() override;

    void play(const QString &source) override;
    void stop() override;
    void setVolume(double level) override;

private:
    platform::SoundPlayer &FPlayer;
    QThread FThread;
    // Lives on the sound thread: the calls queued to it run there in the order they were made.
    QObject *FQueue;
};
