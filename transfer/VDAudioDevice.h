#pragma once
// Wave-out playback and wave-in capture of the voice engine over the platform's audio streams.
// A fixed number of blocks is in flight: a writer waits (bounded) for a played block when all
// are queued, a reader for the oldest queued block to be recorded. They wait outside the device's
// lock (VDDeviceSession.h), so a close or a level call never waits behind them. Close wakes both;
// they then answer 8008. The Ok events run on the device's thread and must not touch a widget.

#include "transfer/VDAudio.h"

#include <QMutex>

#include <functional>
#include <memory>
#include <vector>

class TVDAudioOut final : public TVDAudio
{
public:
    explicit TVDAudioOut(platform::AudioStreams &streams, const QString &name = QString());
    ~TVDAudioOut() override;
    const char *ClassName() const override { return "TVDAudioOut"; }

    int DeviceID = -1; // any index that is not a device's opens the default one
    int RenderCount = 3;
    std::function<void(TVDAudioOut *sender, const char *buffer, int length)> OnRenderOk;

    void GetQueueState(int &count, int &bytes) override;
    int GetDeviceCount() const override;
    QString GetDeviceName(int index) const override;
    int GetVolume() override;
    void SetVolume(int level) override;

protected:
    bool DoOpen() override;
    bool DoClose() override;
    int DoRead(void *buffer, int length) override;
    int DoWrite(const void *buffer, int length) override;
    bool IsReadable() const override { return false; }

private:
    enum THeader { hdFree, hdQueued, hdPlayed };
    struct TSlot
    {
        QByteArray Buffer; // reused while large enough
        int Length = 0;
        THeader State = hdFree;
    };
    int ClearRenderedBuffer();
    int QueueBlock(platform::PlaybackStream &device, int index, const void *buffer, int length);
    void BlockPlayed(int tag);
    void ReleaseSlots();

    QMutex FHeaderLock; // the slots' states and the counts, shared with the device's thread
    std::vector<TSlot> FSlots;
    int FQueuedCount = 0;
    int FQueuedBytes = 0;
    TVDEvent FBufferDone{false, false};
    TVDEvent FClosedEvent{true, false};
    TVDDeviceSession<platform::PlaybackStream> FDevice; // last: goes first, with its callbacks
};

class TVDAudioIn final : public TVDAudio
{
public:
    explicit TVDAudioIn(platform::AudioStreams &streams, const QString &name = QString());
    ~TVDAudioIn() override;
    const char *ClassName() const override { return "TVDAudioIn"; }

    int DeviceID = -1;
    int CaptureCount = 3;
    int CaptureSize; // bytes a block; one second of the format at construction
    std::function<void(TVDAudioIn *sender, const char *buffer, int length)> OnCaptureOK;

    void GetQueueState(int &count, int &bytes) override;
    int GetDeviceCount() const override;
    QString GetDeviceName(int index) const override;
    int GetVolume() override;
    void SetVolume(int level) override;

protected:
    bool DoOpen() override;
    bool DoClose() override;
    // A null buffer reads one block and drops it.
    int DoRead(void *buffer, int length) override;
    int DoWrite(const void *buffer, int length) override;
    bool IsWritable() const override { return false; }

private:
    enum THeader { hdFree, hdQueued, hdRecorded };
    struct TSlot
    {
        QByteArray Buffer;
        int Recorded = 0;
        THeader State = hdFree;
    };
    // Both run inside a step of the device's session.
    bool CaptureOneBlock(platform::CaptureStream &device);
    bool QueueAllBlocks(platform::CaptureStream &device);
    int TakeRecordedBlock(void *buffer);
    void BlockRecorded(int tag, const QByteArray &pcm);
    THeader StateOf(int index);
    void ReleaseSlots();

    QMutex FHeaderLock;
    std::vector<TSlot> FSlots;
    int FWaveHdrHeadIdx = 0;
    int FWaveHdrTailIdx = 0;
    int FQueuedCount = 0;
    int FQueuedBytes = 0;
    TVDEvent FWaveInDataEvent{false, false};
    TVDEvent FClosedEvent{true, false};
    TVDDeviceSession<platform::CaptureStream> FDevice;
};
