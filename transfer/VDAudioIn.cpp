/*
 * Records audio through a ring of CaptureCount blocks. DoOpen allocates the slots, starts the
 * device and queues them all; the device's thread fills a block in BlockRecorded and signals the
 * reader; DoRead takes the oldest block and queues its slot again. The head index is the next slot
 * to queue, the tail the next to read. FHeaderLock guards the slot states and counts, while calls
 * on the device itself run inside a step of its session.
 */
#include "transfer/VDAudioDevice.h"

#include "transfer/VDTrace.h"

#include <cstring>

TVDAudioIn::TVDAudioIn(platform::AudioStreams &streams, const QString &name)
    : TVDAudio(&streams, name)
    , CaptureSize(int(AudioFormat.nAvgBytesPerSec))
{}

TVDAudioIn::~TVDAudioIn()
{
    CloseBeforeDestroy();
    // A device that failed to close is still held. It goes here, while the slots and events its
    // callbacks use still exist.
    FDevice.Release();
}

int TVDAudioIn::GetDeviceCount() const
{
    return int(FStreams->inputNames().size());
}

QString TVDAudioIn::GetDeviceName(int index) const
{
    return NameAt(FStreams->inputNames(), index);
}

bool TVDAudioIn::DoOpen()
{
    if (FStreams->inputNames().isEmpty()) {
        SetErrorOnce(VDERR_AUDIO_NO_DRIVER);
        VDTrace(QStringLiteral("[VDAudioIn] TVDAudioIn.DoOpen Error=VDERR_AUDIO_NO_DRIVER"));
        DoClose();
        return false;
    }
    if (CaptureCount < 1 || CaptureSize < 1) {
        SetErrorOnce(VDERR_SIZE_MUST_BE_OVER_ZERO);
        VDTraceFmt("[VDAudioIn] TVDAudioIn.DoOpen Error=VDERR_SIZE_MUST_BE_OVER_ZERO %d %d", CaptureCount, CaptureSize);
        DoClose();
        return false;
    }
    {
        // The slots must be in place before the device opens, as its callbacks index into them.
        QMutexLocker guard(&FHeaderLock);
        FSlots.assign(size_t(CaptureCount), TSlot{});
        for (TSlot &slot : FSlots)
            slot.Buffer = QByteArray(std::max(CaptureSize, 0), '\0');
        FWaveHdrHeadIdx = FWaveHdrTailIdx = 0;
        FQueuedCount = FQueuedBytes = 0;
    }
    FWaveInDataEvent.ResetEvent();
    // A closed signal left from an earlier session would end the wait in CloseDevice before this
    // device has closed.
    FClosedEvent.ResetEvent();
    platform::CaptureEvents events;
    events.recorded = [this](int tag, const QByteArray &pcm) {
        BlockRecorded(tag, pcm);
    };
    events.closed = [this] {
        FClosedEvent.SetEvent();
    };
    // The device records from here on; blocks are queued after it started.
    std::unique_ptr<platform::CaptureStream> device =
        FStreams->openCapture(AudioFormat.ToPcm(), DeviceID, std::move(events));
    if (!device) {
        SetErrorOnce(VDERR_ERROR_IN_WAVEINOPEN);
        VDTraceFmt("[VDAudioIn] TVDAudioIn.DoOpen Error=VDERR_ERROR_IN_WAVEINOPEN %d", DeviceID);
        DoClose();
        return false;
    }
    FDevice.Attach(std::move(device));
    bool queued;
    {
        const auto step = FDevice.Step();
        queued = step && QueueAllBlocks(*step);
    }
    if (!queued) {
        DoClose();
        return false;
    }
    return true;
}

TVDAudioIn::THeader TVDAudioIn::StateOf(int index)
{
    QMutexLocker guard(&FHeaderLock);
    return FSlots[size_t(index)].State;
}

void TVDAudioIn::BlockRecorded(int tag, const QByteArray &pcm)
{
    // The tag is the slot index that CaptureOneBlock gave to addBlock.
    if (tag < 0 || tag >= int(FSlots.size()))
        return;
    TSlot &slot = FSlots[size_t(tag)]; // queued: only the device touches it until marked recorded
    // Data beyond the slot's buffer is cut off; a shorter block keeps its own length, which DoRead
    // returns.
    slot.Recorded = int(std::min<qsizetype>(pcm.size(), slot.Buffer.size()));
    std::memcpy(slot.Buffer.data(), pcm.constData(), size_t(slot.Recorded));
    // The event runs before the block is marked recorded, so no reader can take the slot and queue
    // it again while the handler still reads the buffer.
    if (IsOpen() && OnCaptureOK)
        OnCaptureOK(this, slot.Buffer.constData(), slot.Recorded);
    {
        QMutexLocker guard(&FHeaderLock);
        slot.State = hdRecorded;
    }
    // Set after the state, so that a woken reader finds the block recorded.
    FWaveInDataEvent.SetEvent();
}

bool TVDAudioIn::CaptureOneBlock(platform::CaptureStream &device)
{
    {
        QMutexLocker guard(&FHeaderLock);
        TSlot &slot = FSlots[size_t(FWaveHdrHeadIdx)];
        // Fewer than CaptureCount blocks are queued, so the head block is back from the device.
        if (slot.State != hdFree) {
            SetErrorOnce(VDERR_AUDIO_INVALID_FLAG);
            VDTraceFmt("[VDAudioIn] TVDAudioIn.CaptureOneBlock Error=VDERR_AUDIO_INVALID_FLAG %d", FWaveHdrHeadIdx);
            return false;
        }
        slot.Recorded = 0;
        slot.State = hdQueued; // before the device may report it recorded
    }
    // Called without FHeaderLock, because BlockRecorded takes that lock to report a block.
    if (!device.addBlock(FWaveHdrHeadIdx, CaptureSize)) {
        SetErrorOnce(VDERR_ERROR_IN_WAVEINADDBUFFER);
        VDTraceFmt("[VDAudioIn] TVDAudioIn.CaptureOneBlock Error=VDERR_ERROR_IN_WAVEINADDBUFFER %d",
                   VDERR_ERROR_IN_WAVEINADDBUFFER);
        QMutexLocker guard(&FHeaderLock);
        // The head has not moved, so the freed slot is the one a later attempt queues.
        FSlots[size_t(FWaveHdrHeadIdx)].State = hdFree;
        return false;
    }
    QMutexLocker guard(&FHeaderLock);
    // With every slot queued again, a signal left from a block already read is dropped. Otherwise
    // it would wake a later DoRead before its block is recorded, and that read would fail as if
    // the device had closed.
    if (++FQueuedCount >= CaptureCount)
        FWaveInDataEvent.ResetEvent();
    FQueuedBytes += CaptureSize;
    // With three blocks the head runs 0, 1, 2, 0.
    FWaveHdrHeadIdx = (FWaveHdrHeadIdx + 1) % CaptureCount;
    return true;
}

bool TVDAudioIn::QueueAllBlocks(platform::CaptureStream &device)
{
    // Queues all slots at open, but normally just the one freed slot after a read, since recorded
    // blocks not yet read still count as queued.
    while (FQueuedCount < CaptureCount)
        if (!CaptureOneBlock(device))
            return false;
    return true;
}

int TVDAudioIn::DoRead(void *buffer, int length)
{
    if (buffer && length < CaptureSize) {
        SetErrorOnce(VDERR_NOT_ENOUGH_LENGTH);
        VDTraceFmt("[VDAudioIn] TVDAudioIn.DoRead Error=VDERR_NOT_ENOUGH_LENGTH Len=%d FCaptureSize=%d", length,
                   CaptureSize);
        return -1;
    }
    // Remembers the session this read began in, so that a close and reopen during the wait ends
    // the read instead of letting it take a block of the new session.
    const quint64 session = FDevice.Current();
    // Runs at most twice: look at the tail block, wait once if it is not recorded, then look
    // again.
    for (bool waited = false;; waited = true) {
        {
            const auto device = FDevice.Step(session);
            if (!device || !IsOpen()) {
                SetErrorOnce(VDERR_NOT_OPENED_STATE);
                return -1;
            }
            if (StateOf(FWaveHdrTailIdx) == hdRecorded) {
                const int recorded = TakeRecordedBlock(buffer);
                return QueueAllBlocks(*device) ? recorded : -1;
            }
            // The wait was signalled but the tail block is still not recorded; a close wakes the
            // reader in this way.
            if (waited) {
                SetErrorOnce(VDERR_NOT_OPENED_STATE);
                VDTrace(QStringLiteral(
                    "[VDAudioIn] TVDAudioIn.DoRead Error=VDERR_NOT_OPENED_STATE(may be PreClose is called)"));
                VDTraceFmt("[VDAudioIn] FWaveHdrHeadIdx(%d) FWaveHdrTailIdx(%d) dwFlags(0x%x)", FWaveHdrHeadIdx,
                           FWaveHdrTailIdx, unsigned(StateOf(FWaveHdrTailIdx)));
                return -1;
            }
        }
        // The step above has ended by now, so a close can go ahead while the reader waits.
        const TVDEvent::TWaitResult result = FWaveInDataEvent.WaitFor(BlockWaitMs());
        if (result != TVDEvent::wrSignaled) {
            WaitFailed(result, "[VDAudioIn] TVDAudioIn.DoRead");
            return -1;
        }
    }
}

int TVDAudioIn::TakeRecordedBlock(void *buffer)
{
    QMutexLocker guard(&FHeaderLock);
    TSlot &slot = FSlots[size_t(FWaveHdrTailIdx)];
    // Read before the slot is reset below; it is both the number of bytes copied and the result.
    const int recorded = slot.Recorded;
    if (buffer)
        std::memcpy(buffer, slot.Buffer.constData(), size_t(recorded));
    --FQueuedCount;
    FQueuedBytes -= recorded;
    slot.State = hdFree;
    slot.Recorded = 0;
    FWaveHdrTailIdx = (FWaveHdrTailIdx + 1) % CaptureCount;
    return recorded;
}

int TVDAudioIn::DoWrite(const void *, int)
{
    SetErrorOnce(VDERR_NOT_SUPPORTED);
    return -1;
}

void TVDAudioIn::GetQueueState(int &count, int &bytes)
{
    QMutexLocker guard(&FHeaderLock);
    // Counts the blocks with the device and those recorded but not yet read.
    count = FQueuedCount;
    bytes = FQueuedBytes;
}

// Runs once the device is gone: no callback or step reaches the slots any more.
void TVDAudioIn::ReleaseSlots()
{
    QMutexLocker guard(&FHeaderLock);
    FSlots.clear();
    FQueuedCount = FQueuedBytes = 0;
    FWaveHdrHeadIdx = FWaveHdrTailIdx = 0;
}

bool TVDAudioIn::DoClose()
{
    static const TDeviceClose names{
        VDERR_ERROR_IN_WAVEINRESET, "[VDAudioIn] TVDAudioIn.DoClose Error=VDERR_ERROR_IN_WAVEINRESET",
        VDERR_ERROR_IN_WAVEINCLOSE, "[VDAudioIn] TVDAudioIn.DoClose Error=VDERR_ERROR_IN_WAVEINCLOSE",
        "[VDAudioIn] TVDAudioIn.DoClose"};
    // After a failed close the device is still held and may still call back, so the slots have to
    // stay.
    if (!CloseSession(FDevice, FWaveInDataEvent, FClosedEvent, names))
        return false;
    ReleaseSlots();
    return true;
}

int TVDAudioIn::GetVolume()
{
    QMutexLocker guard(&FObjectLock);
    // Reads the capture line of the streams, not the opened device, so it also works while closed.
    return VolumeToLevel(MixerGetVolume(platform::AudioDirection::Capture));
}

void TVDAudioIn::SetVolume(int level)
{
    QMutexLocker guard(&FObjectLock);
    MixerSetVolume(platform::AudioDirection::Capture, LevelToVolume(level));
}
