#pragma once
// Recording stand-ins for the audio layer: the player notes every clip started and stopped,
// the device list answers with fixed names.

#include "platform/Audio.h"

#include <QStringList>

class FakeSoundPlayer final : public platform::SoundPlayer
{
public:
    // "play:<source>" and "stop", in call order.
    QStringList calls;
    QString playing; // the clip that would be heard now; empty when silent

    void play(const QString &source) override
    {
        calls << QStringLiteral("play:") + source;
        playing = source;
    }
    void stop() override
    {
        calls << QStringLiteral("stop");
        playing.clear();
    }
};

class FakeAudioDevices final : public platform::AudioDevices
{
public:
    QStringList inputs;
    QStringList outputs;

    QStringList inputNames() const override { return inputs; }
    QStringList outputNames() const override { return outputs; }
};
