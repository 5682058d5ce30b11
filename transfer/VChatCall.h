#pragma once
// One voice and video call with the other participant of a chat session, without widgets: two UDP
// paths (video and voice), the microphone encoded to Speex and the partner's voice decoded to the
// speaker through a ring buffer and a decode thread, the camera encoded to MPEG-4 frames and the
// partner's frames decoded to pictures. Set-up commands go out and come in as packed fields
// through the chat window that owns the call; the call window shows its state.

#include "platform/Audio.h"
#include "platform/Camera.h"
#include "transfer/AVProtocol.h"
#include "transfer/SpeexCodec.h"
#include "transfer/UDPP2PSocket.h"
#include "transfer/XviDCodec.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Where the paths start and meet.
struct TVChatCallSetup
{
    QString OwnAddress;    // announced to the peer: the first of the machine's local addresses
    QString RouterAddress; // the deployment's relay (site setting "CallRouter")
    quint16 RouterPort = 8522;
    QString BindAddress; // the local address the paths bind; empty: any
    TUDPP2PSocket::Timing Timing;
};

struct TVChatDevices
{
    platform::AudioStreams *Audio = nullptr;
    platform::Cameras *Cameras = nullptr;
};

class TVChatCall : public QObject
{
    Q_OBJECT
public:
    // Port values are raw, as the paths and their peers use them.
    static constexpr quint16 VideoPort = 8520;
    static constexpr quint16 VoicePort = 8521;
    static constexpr int VideoPacketSize = 8192;
    static constexpr int VoicePacketSize = 2048;
    static constexpr int VoicePiece = 110;         // one encoded Speex frame
    static constexpr int CaptureFrames = 5;        // frames in one capture block (100 ms)
    static constexpr int CaptureBlocksQueued = 4;
    static constexpr int PlaybackQueueLimit = 15;  // above it a piece is dropped
    static constexpr int DropDistance = 25;        // pieces after the queue first overflowed
    static constexpr int DecodeStartBlocks = 10;   // buffered before the decode thread starts
    static constexpr int StarvedQueue = 2;         // at most this many queued: play silence
    static constexpr int VideoPiece = 1024;
    static constexpr int VideoWaitMs = 500;        // a frame at most this often without "VODN"

    static const char *const NoCameraText;

    TVChatCall(const QByteArray &sessionCode, const QString &displayName, const TVChatCallSetup &setup,
               TVChatDevices devices, QObject *parent = nullptr);
    ~TVChatCall() override;

    // To the chat window: packed fields for the partner, and the request to end the call.
    std::function<void(const QByteArray &packed)> OnSendCommand;
    std::function<void()> OnCloseCall;

    QByteArray SessionCode() const { return sessionCode_; }
    QString DisplayName() const { return displayName_; }

    // The partner's addresses arrived: start both paths as the calling side.
    void ConnectPeer();
    // A packed command of the partner's call.
    void ReceiveCommand(const QByteArray &packed);
    // The video view switch; the camera switch; the speaker and microphone switches and levels.
    void ScreenClick();
    void SetCameraOn(bool on);
    void ToggleSpeaker();
    void ToggleMicrophone();
    void SetSpeakerPosition(int position);
    void SetMicrophonePosition(int position);
    // Ends the call: both paths stop (the partner is told), devices and codecs close.
    void Close();

    // What the window shows.
    QString Status() const { return status_; }
    QString PartnerNote() const { return partnerNote_; }
    QString OwnNote() const { return ownNote_; }
    bool PartnerVideoShown() const { return partnerVideoShown_; }
    bool OwnPreviewShown() const { return ownPreviewShown_; }
    QImage PartnerPicture() const { return partnerPicture_; }
    QImage OwnPicture() const { return ownPicture_; }
    bool CameraOn() const { return cameraTag_; }
    bool MicrophoneActive() const { return microphoneActive_; }
    bool SpeakerActive() const { return speakerActive_; }
    bool Capturing() const { return capturing_; }
    int SpeakerPosition() const { return speakerPosition_; }
    int MicrophonePosition() const { return microphonePosition_; }
    int PartnerFramesDecoded() const { return partnerFrames_; }
    int DroppedVoicePieces() const { return droppedPieces_; }

    TUDPP2PSocket &VideoChannel() { return video_; }
    TUDPP2PSocket &VoiceChannel() { return voice_; }

signals:
    void Changed();

private:
    void SendFields(const QList<QByteArray> &fields);
    void SetStatus(const QString &text);

    // Video (VChatCall.cpp).
    void OnVideoConnect();
    void OnVideoPacket(const QByteArray &tag, const QByteArray &data);
    void StartCamera();
    void StopCamera();
    void OnCameraFrame(const QImage &picture);

    // Voice (VChatCallVoice.cpp).
    void OnVoiceConnect();
    void OnVoiceData(const QByteArray &data);
    void OnCaptured(int tag, const QByteArray &pcm);
    void SendVoiceFrames(const QList<QByteArray> &frames);
    void StartAudio();
    void StopAudio();
    bool OpenPlayback();
    void ClosePlayback();
    bool OpenCapture();
    void CloseCapture();
    void StartDecodeThread();
    void StopDecodeThread();
    void DecodeLoop(const std::atomic<bool> &stop);

    const QByteArray sessionCode_;
    const QString displayName_;
    TVChatDevices devices_;
    bool closed_ = false;

    QString status_;
    QString partnerNote_;
    QString ownNote_;
    bool partnerNoteTag_ = false;
    bool screenTag_ = false;
    bool cameraTag_ = false;
    bool partnerVideoShown_ = false;
    bool ownPreviewShown_ = false;
    QImage partnerPicture_;
    QImage ownPicture_;
    int partnerFrames_ = 0;
    int speakerPosition_ = 5;
    int microphonePosition_ = 5;

    TUDPP2PSocket video_;
    TUDPP2PSocket voice_;

    // Video: owner's thread only.
    TXviDCodec videoEncoder_;
    TXviDCodec videoDecoder_;
    TAVProtocol sendProtocol_;
    TAVProtocol receiveProtocol_;
    std::unique_ptr<platform::CameraStream> camera_;
    bool capturing_ = false;
    bool senderWaiting_ = false;
    QElapsedTimer lastFrameSent_;
    QByteArray encoded_;

    // Voice. The encoder runs on the capture device's thread, the decoder on the decode thread;
    // voiceMutex_ guards the ring buffer, the drop state, the playback stream and the thread.
    TSpeexCodec speexEncoder_;
    TSpeexCodec speexDecoder_;
    std::atomic<bool> microphoneActive_{false};
    std::atomic<bool> speakerActive_{false};
    std::mutex voiceMutex_;
    TRingBuffer ring_{VoicePiece};
    int receivedPieces_ = 0;
    bool dropping_ = false;
    int dropPoint_ = 0;
    std::atomic<int> droppedPieces_{0};
    std::unique_ptr<platform::PlaybackStream> playback_;
    std::atomic<int> playbackQueued_{0};
    std::thread decodeThread_;
    std::shared_ptr<std::atomic<bool>> decodeStop_;
    std::mutex captureMutex_; // guards capture_ against the capture thread's re-queueing
    std::unique_ptr<platform::CaptureStream> capture_;
};
