// The voice half of a call: capture blocks cut into frames, encoded and sent; received pieces
// queued in the ring buffer and played by the decode thread, with silence when it starves.

#include "transfer/VChatCall.h"

#include <QMetaObject>
#include <chrono>
#include <cmath>

namespace {

quint16 PositionLevel(int position)
{
    // Maps a slider position to a 16-bit level, clamping first: 0 gives 0, 5 gives 32768 (32767.5
    // rounded up), 10 gives 65535, and 12 counts as 10.
    return quint16(std::lround(std::clamp(position, 0, 10) / 10.0 * 65535));
}

} // namespace

void TVChatCall::OnVoiceConnect()
{
    {
        // The polling thread uses the same fields in OnVoiceData. The lock ends before StartAudio,
        // which takes this non-recursive mutex again.
        std::lock_guard lock(voiceMutex_);
        ring_.Clear();
        receivedPieces_ = 0;
        dropping_ = false;
    }
    SetStatus(voice_.ConnectionMode() == 2 ? QStringLiteral("음성 채팅 : 중계서버에 접속됨.")
                                           : QStringLiteral("음성 채팅 : 직접 연결됨."));
    StartAudio();
}

void TVChatCall::StartAudio()
{
    if (!devices_.Audio)
        return;
    devices_.Audio->setLineVolume(platform::AudioDirection::Capture, PositionLevel(microphonePosition_));
    ClosePlayback();
    if (!OpenPlayback())
        SetStatus(QStringLiteral("스피커장치를 사용할 수 없습니다."));
    speakerActive_ = playback_ != nullptr;
    CloseCapture();
    if (!OpenCapture())
        SetStatus(QStringLiteral("마이크 장치를 사용할 수 없습니다."));
    microphoneActive_ = capture_ != nullptr;
    quint32 leftRight = 0;
    {
        std::lock_guard lock(voiceMutex_);
        // The low 16 bits hold the left channel. A level of 32768 comes back as position 5, so the
        // rounding agrees with PositionLevel.
        if (playback_ && playback_->volume(leftRight))
            speakerPosition_ = int(std::lround((leftRight & 0xFFFF) / 65535.0 * 10));
    }
    emit Changed();
}

void TVChatCall::StopAudio()
{
    microphoneActive_ = false;
    speakerActive_ = false;
    {
        // Released before the calls below, because StopDecodeThread and ClosePlayback lock the
        // same mutex.
        std::lock_guard lock(voiceMutex_);
        ring_.Clear();
        receivedPieces_ = 0;
    }
    StopDecodeThread();
    ClosePlayback();
    CloseCapture();
    emit Changed();
}

bool TVChatCall::OpenPlayback()
{
    platform::PlaybackEvents events;
    // Counts down as the device finishes a block, while DecodeLoop counts up for each block
    // written. The difference steers both dropping and silence.
    events.played = [this](int) { --playbackQueued_; };
    events.closed = [] {};
    auto stream = devices_.Audio ? devices_.Audio->openPlayback(speexDecoder_.PlaybackFormat(), 0, std::move(events))
                                 : nullptr;
    std::lock_guard lock(voiceMutex_);
    // Callers open only when no stream is held, so the count starts afresh with the new one. The
    // device is opened before the lock is taken, which keeps the voice threads from waiting for
    // it.
    playbackQueued_ = 0;
    playback_ = std::move(stream);
    return playback_ != nullptr;
}

void TVChatCall::ClosePlayback()
{
    std::unique_ptr<platform::PlaybackStream> stream;
    {
        std::lock_guard lock(voiceMutex_);
        // With playback_ null under the lock, the decode thread stops writing and OnVoiceData
        // discards pieces; the device calls then run without holding up either thread.
        stream = std::move(playback_);
    }
    if (stream) {
        stream->reset();
        stream->close();
    }
}

bool TVChatCall::OpenCapture()
{
    platform::CaptureEvents events;
    events.recorded = [this](int tag, const QByteArray &pcm) { OnCaptured(tag, pcm); };
    events.closed = [] {};
    auto stream = devices_.Audio ? devices_.Audio->openCapture(speexEncoder_.CaptureFormat(), 0, std::move(events))
                                 : nullptr;
    if (!stream)
        return false;
    // Samples are 16 bits, hence the factor 2. With Speex's ultra-wideband frame of 640 samples, a
    // block is 640 * 2 * 5 = 6400 bytes.
    const int blockBytes = speexEncoder_.FrameSize() * 2 * CaptureFrames;
    // Held until all blocks are queued, so a callback for the first block waits in OnCaptured and
    // then finds capture_ set.
    std::lock_guard lock(captureMutex_);
    capture_ = std::move(stream);
    for (int tag = 0; tag < CaptureBlocksQueued; ++tag)
        capture_->addBlock(tag, blockBytes);
    return true;
}

void TVChatCall::CloseCapture()
{
    std::unique_ptr<platform::CaptureStream> stream;
    {
        std::lock_guard lock(captureMutex_);
        // Once capture_ is null, OnCaptured no longer queues its block again, so the stream can
        // run dry.
        stream = std::move(capture_);
    }
    if (stream) {
        stream->reset();
        stream->close();
    }
    // Destroying the stream outside the lock lets a capture callback waiting for it finish.
}

// The capture device's thread: whole frames are encoded here and sent from the owner's thread.
void TVChatCall::OnCaptured(int tag, const QByteArray &pcm)
{
    const int frameBytes = speexEncoder_.FrameSize() * 2;
    QList<QByteArray> frames;
    if (!pcm.isEmpty() && voice_.Connected()) {
        // The callback refers to the local list, so it has to be removed again before this method
        // returns.
        speexEncoder_.OnEncodeData = [&frames](const void *data, int size) {
            if (data && size > 0)
                frames.append(QByteArray(static_cast<const char *>(data), size));
        };
        for (qsizetype at = 0; at + frameBytes <= pcm.size(); at += frameBytes) // a partial frame is dropped
            speexEncoder_.EncodeFrame(pcm.constData() + at, frameBytes);
        speexEncoder_.OnEncodeData = nullptr;
    }
    // The frames are copied into the queued call, as the local list is gone when it runs. With
    // this object as context, Qt drops the call if the object is destroyed first.
    if (!frames.isEmpty())
        QMetaObject::invokeMethod(this, [this, frames] { SendVoiceFrames(frames); }, Qt::QueuedConnection);
    // The block goes back to the device even if the path is down, which keeps capture running
    // until the connection returns. An empty block is not queued again.
    std::lock_guard lock(captureMutex_);
    if (capture_ && !pcm.isEmpty())
        capture_->addBlock(tag, frameBytes * CaptureFrames);
}

void TVChatCall::SendVoiceFrames(const QList<QByteArray> &frames)
{
    // Checked for each frame, since the microphone or the path may have stopped while the call was
    // queued.
    for (const QByteArray &frame : frames)
        if (microphoneActive_ && voice_.Connected())
            voice_.SendData(frame);
}

// The voice path's polling thread.
void TVChatCall::OnVoiceData(const QByteArray &data)
{
    std::lock_guard lock(voiceMutex_);
    if (data.isEmpty() || !playback_)
        return;
    // Cuts the data into 110-byte pieces: 250 bytes give two, and the last 30 are ignored.
    for (qsizetype at = 0; at + VoicePiece <= data.size(); at += VoicePiece) {
        ++receivedPieces_;
        // If the queue first exceeds the limit at piece 40, dropPoint_ becomes 65. Pieces 40 to 64
        // are still played, 65 is dropped, and piece 66 can start a new round if the queue is
        // still too long.
        if (playbackQueued_ > PlaybackQueueLimit && !dropping_) {
            dropping_ = true;
            dropPoint_ = receivedPieces_ + DropDistance;
        }
        if (dropping_ && receivedPieces_ % dropPoint_ == 0) {
            dropping_ = false;
            ++droppedPieces_;
            continue; // one piece less keeps the playback delay bounded
        }
        ring_.Push(data.constData() + at, VoicePiece);
        if (ring_.Count() >= DecodeStartBlocks && !decodeThread_.joinable())
            StartDecodeThread();
    }
}

// Each thread has its own stop flag, so one started while another is being stopped runs on.
void TVChatCall::StartDecodeThread()
{
    // Called with voiceMutex_ held, so it must not lock it. The lambda shares ownership of the
    // flag, which therefore outlives a later change of decodeStop_.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    decodeStop_ = stop;
    decodeThread_ = std::thread([this, stop] { DecodeLoop(*stop); });
}

void TVChatCall::StopDecodeThread()
{
    std::thread thread;
    {
        std::lock_guard lock(voiceMutex_);
        if (decodeStop_)
            *decodeStop_ = true;
        // Moved out under the lock but joined without it: DecodeLoop needs voiceMutex_ on each
        // pass, so joining while holding it could deadlock. Afterwards decodeThread_ is not
        // joinable and OnVoiceData may start a new one.
        thread = std::move(decodeThread_);
    }
    if (thread.joinable())
        thread.join();
}

void TVChatCall::DecodeLoop(const std::atomic<bool> &stop)
{
    const int frameBytes = speexDecoder_.DecodeFrameSize() * 2;
    const QByteArray silence(frameBytes, '\0');
    char block[VoicePiece];
    // Reads playback_ without locking, because it relies on being called from DecodeFrame while
    // the loop below holds voiceMutex_.
    speexDecoder_.OnDecodeData = [this, frameBytes](const void *samples, int) {
        if (playback_ && playback_->write(0, QByteArray(static_cast<const char *>(samples), frameBytes)))
            ++playbackQueued_;
    };
    while (!stop) {
        // Sleeps outside the lock, giving the polling thread its turn at the ring buffer.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        try {
            std::lock_guard lock(voiceMutex_);
            int length = VoicePiece;
            if (ring_.Pop(block, length)) {
                speexDecoder_.DecodeFrame(block, VoicePiece);
            } else if (playback_ && playbackQueued_ <= StarvedQueue) {
                // Adds one silent frame per pass: from a queue of 1 it rises to 2, then 3, and
                // then this branch rests.
                if (playback_->write(0, silence))
                    ++playbackQueued_;
            }
        } catch (...) {
            // A bad piece costs one frame, never the thread.
        }
    }
}

void TVChatCall::ToggleSpeaker()
{
    if (closed_)
        return;
    bool open;
    {
        // Locked in short steps, because OpenPlayback and ClosePlayback take voiceMutex_
        // themselves. The decode thread keeps running through the switch and empties the ring even
        // without a stream.
        std::lock_guard lock(voiceMutex_);
        open = playback_ != nullptr;
    }
    if (open) {
        ClosePlayback();
    } else if (!OpenPlayback()) {
        SetStatus(QStringLiteral("스피커 장치를 사용할 수 없습니다."));
    }
    {
        std::lock_guard lock(voiceMutex_);
        speakerActive_ = playback_ != nullptr;
    }
    emit Changed();
}

void TVChatCall::ToggleMicrophone()
{
    if (closed_)
        return;
    bool open;
    {
        std::lock_guard lock(captureMutex_);
        open = capture_ != nullptr;
    }
    if (open) {
        CloseCapture();
    } else if (!OpenCapture()) {
        SetStatus(QStringLiteral("마이크 장치를 사용할 수 없습니다."));
    }
    {
        std::lock_guard lock(captureMutex_);
        // Follows the stream actually held, so a failed open leaves the microphone off. Clearing
        // it also discards frames still waiting in SendVoiceFrames.
        microphoneActive_ = capture_ != nullptr;
    }
    emit Changed();
}

void TVChatCall::SetSpeakerPosition(int position)
{
    speakerPosition_ = std::clamp(position, 0, 10);
    const quint32 level = PositionLevel(speakerPosition_);
    std::lock_guard lock(voiceMutex_);
    // The level goes into both halves, left low and right high: position 5 gives 0x80008000.
    // Without a stream only the position is kept.
    if (playback_)
        playback_->setVolume(level | level << 16);
}

void TVChatCall::SetMicrophonePosition(int position)
{
    microphonePosition_ = std::clamp(position, 0, 10);
    if (devices_.Audio)
        devices_.Audio->setLineVolume(platform::AudioDirection::Capture, PositionLevel(microphonePosition_));
}
