/*
 * Plays PCM blocks on an output device through a fixed set of slots. A write copies its block into
 * a free slot and gives the device the slot's index as a tag; the device hands the tag back once
 * the block is played, and a later sweep frees the slot. FHeaderLock guards the slot states and
 * the queue counters. Device calls go through a session step, so a write begun before a close
 * cannot carry on with a reopened device.
 */
#include "transfer/VDAudioDevice.h"

#include "transfer/VDTrace.h"

#include <cstring>

TVDAudioOut::TVDAudioOut(platform::AudioStreams &streams, const QString &name)
    : TVDAudio(&streams, name)
{}

TVDAudioOut::~TVDAudioOut()
{
    CloseBeforeDestroy();
    // The device's callbacks hold this, so a device that a failed close left behind has to go
    // before the object does.
    FDevice.Release();
}

int TVDAudioOut::GetDeviceCount() const
{
    return int(FStreams->outputNames().size());
}

QString TVDAudioOut::GetDeviceName(int index) const
{
    return NameAt(FStreams->outputNames(), index);
}

bool TVDAudioOut::DoOpen()
{
    if (FStreams->outputNames().isEmpty()) {
        SetErrorOnce(VDERR_AUDIO_NO_DRIVER);
        VDTrace(QStringLiteral("[VDAudioOut] TVDAudioOut.DoOpen Error=VDERR_AUDIO_NO_DRIVER"));
        DoClose();
        return false;
    }
    {
        QMutexLocker guard(&FHeaderLock);
        // Built before the device opens, because BlockPlayed reads the vector's size without the
        // lock: it must not be resized while callbacks can arrive. A negative RenderCount becomes
        // 0, not a huge size_t.
        FSlots.assign(size_t(std::max(RenderCount, 0)), TSlot{});
        FQueuedCount = FQueuedBytes = 0;
    }
    FBufferDone.ResetEvent();
    FClosedEvent.ResetEvent();
    platform::PlaybackEvents events;
    events.played = [this](int tag) {
        BlockPlayed(tag);
    };
    events.closed = [this] {
        FClosedEvent.SetEvent();
    };
    std::unique_ptr<platform::PlaybackStream> device =
        FStreams->openPlayback(AudioFormat.ToPcm(), DeviceID, std::move(events));
    if (!device) {
        SetErrorOnce(VDERR_ERROR_IN_WAVEOUTOPEN);
        VDTraceFmt("[VDAudioOut] TVDAudioOut.DoOpen Error=VDERR_ERROR_IN_WAVEOUTOPEN %d", DeviceID);
        DoClose();
        return false;
    }
    FDevice.Attach(std::move(device));
    return true;
}

// Runs as the device's callback for a finished block. The slot is marked played before the event
// is set, so a writer that wakes can find it. During a close IsOpen is false, and blocks coming
// back are marked but not reported.
void TVDAudioOut::BlockPlayed(int tag)
{
    if (tag < 0 || tag >= int(FSlots.size()))
        return;
    // The slot stays queued until marked played, so nobody reuses its buffer meanwhile.
    if (IsOpen() && OnRenderOk)
        OnRenderOk(this, FSlots[size_t(tag)].Buffer.constData(), FSlots[size_t(tag)].Length);
    {
        QMutexLocker guard(&FHeaderLock);
        FSlots[size_t(tag)].State = hdPlayed;
    }
    FBufferDone.SetEvent();
}

// Sweeps on after finding a free slot, since the sweep also settles the counters. With slot 0
// played (320 bytes), slot 1 queued and slot 2 free, the count drops by 1, the bytes by 320, and
// the answer is 0. With no slot free it is -1.
int TVDAudioOut::ClearRenderedBuffer()
{
    QMutexLocker guard(&FHeaderLock);
    int free = -1;
    for (size_t i = 0; i < FSlots.size(); ++i) {
        TSlot &slot = FSlots[i];
        if (slot.State == hdPlayed) {
            --FQueuedCount;
            FQueuedBytes -= slot.Length;
            slot.State = hdFree;
            slot.Length = 0;
        }
        if (slot.State == hdFree && free < 0)
            free = int(i);
    }
    return free;
}

void TVDAudioOut::GetQueueState(int &count, int &bytes)
{
    ClearRenderedBuffer();
    QMutexLocker guard(&FHeaderLock);
    count = FQueuedCount;
    bytes = FQueuedBytes;
}

int TVDAudioOut::DoRead(void *, int)
{
    SetErrorOnce(VDERR_NOT_SUPPORTED);
    return -1;
}

// Tries for a slot at most twice, with one bounded wait between. Sweeping before the wait finds a
// block that finished before the event was reset.
int TVDAudioOut::DoWrite(const void *buffer, int length)
{
    if (length <= 0) {
        SetErrorOnce(VDERR_SIZE_MUST_BE_OVER_ZERO);
        VDTrace(QStringLiteral("[VDAudioOut] TVDAudioOut.DoWrite Error=VDERR_SIZE_MUST_BE_OVER_ZERO"));
        return -1;
    }
    const quint64 session = FDevice.Current();
    for (bool waited = false;; waited = true) {
        {
            const auto device = FDevice.Step(session);
            if (!device || !IsOpen()) {
                SetErrorOnce(VDERR_NOT_OPENED_STATE);
                return -1;
            }
            if (const int index = ClearRenderedBuffer(); index >= 0)
                return QueueBlock(*device, index, buffer, length);
            if (waited) {
                SetErrorOnce(VDERR_NOT_OPENED_STATE);
                VDTrace(QStringLiteral(
                    "[VDAudioOut] TVDAudioOut.DoWrite Error=VDERR_NOT_OPENED_STATE(may be PreClose is called)"));
                return -1;
            }
        }
        // The wait lies outside the step, whose lock would otherwise hold up a close.
        const TVDEvent::TWaitResult result = FBufferDone.WaitFor(BlockWaitMs());
        if (result != TVDEvent::wrSignaled) {
            WaitFailed(result, "[VDAudioOut] TVDAudioOut.DoWrite");
            return -1;
        }
    }
}

int TVDAudioOut::QueueBlock(platform::PlaybackStream &device, int index, const void *buffer, int length)
{
    TSlot &slot = FSlots[size_t(index)];
    // The buffer grows but does not shrink: a slot that held 640 bytes and now gets 320 keeps all
    // 640, and left(320) below stops the old tail from being played.
    if (slot.Buffer.size() < length)
        slot.Buffer = QByteArray(length, Qt::Uninitialized);
    std::memcpy(slot.Buffer.data(), buffer, size_t(length));
    {
        QMutexLocker guard(&FHeaderLock);
        slot.Length = length;
        slot.State = hdQueued; // before the device may report it played
        ++FQueuedCount;
        FQueuedBytes += length;
        if (FQueuedCount >= int(FSlots.size()))
            FBufferDone.ResetEvent(); // the next writer waits for a played block
    }
    const QByteArray block = slot.Buffer.size() == length ? slot.Buffer : slot.Buffer.left(length);
    if (!device.write(index, block)) {
        SetErrorOnce(VDERR_ERROR_IN_WAVEOUTWRITE);
        VDTrace(QStringLiteral("[VDAudioOut] TVDAudioOut.DoWrite Error=VDERR_ERROR_IN_WAVEOUTWRITE"));
        QMutexLocker guard(&FHeaderLock);
        slot = TSlot{};
        --FQueuedCount;
        FQueuedBytes -= length;
        return -1;
    }
    return length;
}

// Runs once the device is gone: no callback or step reaches the slots any more.
void TVDAudioOut::ReleaseSlots()
{
    QMutexLocker guard(&FHeaderLock);
    FSlots.clear();
    FQueuedCount = FQueuedBytes = 0;
}

bool TVDAudioOut::DoClose()
{
    static const TDeviceClose names{
        VDERR_ERROR_IN_WAVEOUTRESET, "[VDAudioOut] TVDAudioOut.DoClose Error=VDERR_ERROR_IN_WAVEOUTRESET",
        VDERR_ERROR_IN_WAVEOUTCLOSE, "[VDAudioOut] TVDAudioOut.DoClose Error=VDERR_ERROR_IN_WAVEOUTCLOSE",
        "[VDAudioOut] TVDAudioOut.DoClose"};
    if (!CloseSession(FDevice, FBufferDone, FClosedEvent, names)) {
        VDTrace(QStringLiteral("[VDAudioOut] TVDAudioOut.DoClose failed"));
        return false;
    }
    // Reached only after a successful close; after a failed one the device may still report tags,
    // so the slots stay.
    ReleaseSlots();
    return true;
}

void TVDAudioOut::SetVolume(int level)
{
    QMutexLocker guard(&FObjectLock);
    const auto device = FDevice.Step();
    if (!device || !IsOpen())
        return; // the device's volume exists only while it is open
    quint32 leftRight = 0;
    if (!device->volume(leftRight))
        return;
    const quint32 w = LevelToVolume(level);
    const quint32 left = leftRight & 0xFFFF, right = leftRight >> 16;
    // The louder channel gets w and the other its share: left 40000, right 20000 and w 30000 give
    // 30000 and 15000. The divisor is the larger of two unequal values, so it cannot be 0.
    quint32 newLeft = w, newRight = w;
    if (right > left)
        newLeft = w * left / right; // the channels keep their ratio
    else if (left > right)
        newRight = w * right / left;
    device->setVolume((newRight << 16) | newLeft);
}

// Answers the louder channel, the one SetVolume sets to the requested level. A device that fails
// to tell its volume counts as 0; with none open the mixer is asked.
int TVDAudioOut::GetVolume()
{
    QMutexLocker guard(&FObjectLock);
    if (const auto device = FDevice.Step(); device && IsOpen()) {
        quint32 leftRight = 0;
        return VolumeToLevel(device->volume(leftRight) ? std::max(leftRight & 0xFFFF, leftRight >> 16) : 0);
    }
    return VolumeToLevel(MixerGetVolume(platform::AudioDirection::Playback));
}
