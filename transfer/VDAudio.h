#pragma once
// The audio branch of the voice engine: a wave format, and the base of the devices and coders
// that carry one. The device volume helpers read and write the program's line levels of the
// audio streams (platform/Audio.h).

#include "platform/Audio.h"
#include "transfer/VDDeviceSession.h"
#include "transfer/VDObject.h"

#include <functional>

class TVDAudioFormat
{
public:
    quint16 wFormatTag = 1; // PCM
    quint16 nChannels = 1;
    quint32 nSamplesPerSec = 8000;
    quint32 nAvgBytesPerSec = 16000;
    quint16 nBlockAlign = 2;
    quint16 wBitsPerSample = 16;
    quint16 cbSize = 0;

    virtual ~TVDAudioFormat() = default;
    virtual void Assign(const TVDAudioFormat &source);
    void SetFormat(quint32 samplesPerSec, quint16 bitsPerSample, quint16 channels);
    // The mean absolute sample value of buffer and the full scale it is measured against.
    // False for a sample width other than 8, 16 or 32 bits, and for less than one sample.
    bool GetPitch(qint64 &level, qint64 &fullScale, int length, const void *buffer) const;
    platform::PcmFormat ToPcm() const;
};

class TVDAudio : public TVDObject
{
public:
    explicit TVDAudio(platform::AudioStreams *streams = nullptr, const QString &name = QString())
        : TVDObject(name)
        , FStreams(streams)
    {}
    TVDAudioFormat AudioFormat;
    const char *ClassName() const override { return "TVDAudio"; }

    // The devices answer these; coders have no device.
    virtual void GetQueueState(int &count, int &bytes) { count = bytes = 0; }
    virtual int GetDeviceCount() const { return 0; }
    virtual QString GetDeviceName(int index) const { return {}; }
    virtual int GetVolume() { return 0; }
    virtual void SetVolume(int level) {}

protected:
    // The 16-bit level of a line; 0 when it cannot be read.
    quint32 MixerGetVolume(platform::AudioDirection direction);
    bool MixerSetVolume(platform::AudioDirection direction, quint32 value);
    // Level 0..10 as the high byte of a 16-bit volume, 25 steps a level, at most 255.
    static quint32 LevelToVolume(int level);
    static int VolumeToLevel(quint32 volume) { return int((volume >> 8) & 0xFF) / 25; }
    static QString NameAt(const QStringList &names, int index) { return names.value(index); }
    // Stores the code of a failed device wait and traces it under the operation's name.
    void WaitFailed(TVDEvent::TWaitResult result, const char *operation);
    int BlockWaitMs() const { return FStreams ? FStreams->blockWaitMs() : 10000; }

    // What letting a device go may fail with, as each device names it.
    struct TDeviceClose
    {
        int ResetCode;
        const char *ResetText;
        int CloseCode;
        const char *CloseText;
        const char *Operation; // trace prefix of the wait failures
    };
    // Resets and closes a device and waits for its closed event; false (code stored, traced) on
    // the first step that fails.
    bool CloseDevice(const std::function<bool()> &reset, const std::function<bool()> &close, TVDEvent &closed,
                     const TDeviceClose &names);
    // Ends the device's session, wakes a caller waiting for a block (it then finds the session
    // over and answers 8008), and closes and lets the device go. A device that fails to close
    // stays until the object goes.
    template<class Device>
    bool CloseSession(TVDDeviceSession<Device> &session, TVDEvent &waiting, TVDEvent &closed, const TDeviceClose &names)
    {
        Device *device = session.End();
        waiting.SetEvent();
        if (device &&
            !CloseDevice([device] { return device->reset(); }, [device] { return device->close(); }, closed, names))
            return false;
        session.Release();
        return true;
    }

    platform::AudioStreams *FStreams;
};
