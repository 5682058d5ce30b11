/*
 * Sets up a voice and a video path to one partner, sorts the partner's packed commands between
 * them, and carries the camera pictures both ways. ConnectPeer starts both paths as the calling
 * side, while ReceiveCommand feeds each path the partner's commands. Once the video path connects,
 * camera frames are encoded and sent one at a time, and received bytes are rebuilt into packets,
 * decoded and kept as the partner's picture. State changes are announced through Changed, and
 * Close is final because closed_ is never cleared.
 */
#include "transfer/VChatCall.h"

#include "transfer/CommandPacking.h"

namespace {

const QByteArray VideoCommand = "SCREEN_P2P_COMMAND";
const QByteArray VoiceCommand = "VOICE_P2P_COMMAND";
const QByteArray NoCamCommand = "NOCAM";
const QByteArray StopCamCommand = "STOPCAM";
const QByteArray PictureTag = "VODI";
const QByteArray ReadyTag = "VODN";

} // namespace

const char *const TVChatCall::NoCameraText = "카메라 없음";

TVChatCall::TVChatCall(const QByteArray &sessionCode, const QString &displayName, const TVChatCallSetup &setup,
                       TVChatDevices devices, QObject *parent)
    : QObject(parent), sessionCode_(sessionCode), displayName_(displayName), devices_(devices),
      status_(QStringLiteral("상대방과 연결 중입니다.")), partnerNote_(QString::fromUtf8(NoCameraText)),
      ownNote_(QString::fromUtf8(NoCameraText))
{
    const auto prepare = [&](TUDPP2PSocket &channel, quint16 port) {
        channel.SrcAddress = setup.OwnAddress;
        channel.SrcPort = port;
        channel.RouterAddress = setup.RouterAddress;
        channel.RouterPort = setup.RouterPort;
        channel.BindAddress = setup.BindAddress;
        channel.SetTiming(setup.Timing);
    };
    prepare(video_, VideoPort);
    video_.PacketSize = VideoPacketSize;
    // The video members have no lock and belong to the owner's thread, so this path must not run
    // on a thread of its own. Voice data does arrive on another thread, which is why the voice
    // handlers lock.
    video_.UseThread = false;
    video_.UseDataSync = true;
    prepare(voice_, VoicePort);
    voice_.PacketSize = VoicePacketSize;
    voice_.UseThread = true;
    voice_.UseDataSync = false;

    // The path's own set-up commands travel as three fields: which path, command, data.
    // ReceiveCommand on the other side reads them in this order.
    video_.OnSendCommand = [this](TUDPP2PSocket &, const QString &command, const QString &data) {
        SendFields({VideoCommand, command.toUtf8(), data.toUtf8()});
    };
    voice_.OnSendCommand = [this](TUDPP2PSocket &, const QString &command, const QString &data) {
        SendFields({VoiceCommand, command.toUtf8(), data.toUtf8()});
    };
    video_.OnConnect = [this](TUDPP2PSocket &) { OnVideoConnect(); };
    video_.OnCannot = [this](TUDPP2PSocket &) {
        SetStatus(QStringLiteral("%1 님과 연결되지않아 화상채팅을 시작할 수 없습니다.").arg(displayName_));
        ScreenClick();
    };
    // With capturing_ cleared, OnCameraFrame returns at once; the camera stream itself stays open
    // until it is reset elsewhere.
    video_.OnDisconnect = [this](TUDPP2PSocket &) {
        capturing_ = false;
        emit Changed();
    };
    video_.OnData = [this](const platform::ThostAbout &, const QByteArray &data) { receiveProtocol_.Feed(data); };
    receiveProtocol_.OnAVPacket = [this](const QByteArray &tag, const QByteArray &data) { OnVideoPacket(tag, data); };
    sendProtocol_.PacketSize = 10240;

    voice_.OnConnect = [this](TUDPP2PSocket &) { OnVoiceConnect(); };
    voice_.OnCannot = [this](TUDPP2PSocket &) {
        SetStatus(QStringLiteral("%1 님과 연결되지않아 음성채팅을 시작할 수 없습니다.").arg(displayName_));
    };
    // StopDecodeThread locks voiceMutex_ and joins, so this handler must not run with that mutex
    // held or on the decode thread.
    voice_.OnDisconnect = [this](TUDPP2PSocket &) {
        microphoneActive_ = false;
        speakerActive_ = false;
        StopDecodeThread();
        emit Changed();
    };
    voice_.OnData = [this](const platform::ThostAbout &, const QByteArray &data) { OnVoiceData(data); };

    // Ultra-wideband voice, noise suppression on the way out, enhancement on the way in.
    speexEncoder_.EncodeMode = TSpeexMode::smUWB;
    speexEncoder_.EncodeDenoise = true;
    speexEncoder_.EncodeAGC = false;
    speexEncoder_.EncodeAGCLevel = 19660;
    speexDecoder_.SetDecodeMode(TSpeexMode::smUWB);
    speexDecoder_.DecodeENH = true;
    speexEncoder_.OpenEncoder();
    speexDecoder_.OpenDecoder();

    for (TXviDCodec *codec : {&videoEncoder_, &videoDecoder_}) {
        codec->EncodeWidth = 320;
        codec->EncodeHeight = 240;
        codec->EncodeKeyInterval = 15;
    }
    videoDecoder_.OnDecodeFrame = [this](const QImage &picture) {
        partnerPicture_ = picture;
        ++partnerFrames_;
        emit Changed();
    };
}

TVChatCall::~TVChatCall()
{
    // Joins the decode thread if it still runs; a std::thread destroyed while joinable would end
    // the program. After an earlier Close this returns at once.
    Close();
}

void TVChatCall::SendFields(const QList<QByteArray> &fields)
{
    if (OnSendCommand)
        OnSendCommand(PackCommandFields(fields));
}

void TVChatCall::SetStatus(const QString &text)
{
    status_ = text;
    emit Changed();
}

void TVChatCall::ConnectPeer()
{
    if (closed_)
        return;
    SetStatus(QStringLiteral("상대방과 연결 중입니다."));
    // ScreenClick is a toggle: from a clear screenTag_ it marks the view as on and sets the
    // waiting note. It does not open the camera, which waits for OnVideoConnect.
    ScreenClick();
    for (TUDPP2PSocket *channel : {&voice_, &video_}) {
        // A path that is already connected is stopped first, so that the new start does not build
        // on the old connection.
        if (channel->Connected())
            channel->SetActive(false);
        channel->IsSender = true;
        channel->SetActive(true);
    }
    senderWaiting_ = false;
}

void TVChatCall::ReceiveCommand(const QByteArray &packed)
{
    if (closed_)
        return;
    QList<QByteArray> fields;
    if (UnpackCommandFields(packed, fields) < 1)
        return;
    // NOCAM and STOPCAM carry a single field; padding to three keeps the indexing below within the
    // list.
    while (fields.size() < 3)
        fields.append(QByteArray());
    // Taken after the padding, because append may move the elements and leave an earlier reference
    // dangling.
    const QByteArray &kind = fields[0];
    if (kind == VideoCommand) {
        video_.ReceiveCommand(QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2]));
    } else if (kind == VoiceCommand) {
        voice_.ReceiveCommand(QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2]));
    } else if (kind == NoCamCommand) {
        // The note doubles as state: while it holds this text, OnVideoPacket does not switch the
        // partner's video on.
        partnerNote_ = QString::fromUtf8(NoCameraText);
        partnerVideoShown_ = false;
        emit Changed();
    } else if (kind == StopCamCommand) {
        // Here the note is left alone, so the next picture packet can show the video again.
        partnerVideoShown_ = false;
        emit Changed();
    }
}

void TVChatCall::ScreenClick()
{
    if (screenTag_) {
        screenTag_ = false;
        StopCamera();
    } else {
        screenTag_ = true;
        // partnerNoteTag_ is never cleared, so the waiting note is set at most once in a call.
        if (!partnerNoteTag_) {
            partnerNote_ = QStringLiteral("대기중");
            partnerNoteTag_ = true;
        }
    }
    emit Changed();
}

void TVChatCall::OnVideoConnect()
{
    // Drops a packet left half received by an earlier connection, which would otherwise be joined
    // to the new bytes.
    receiveProtocol_.Reset();
    SetStatus(video_.ConnectionMode() == 2 ? QStringLiteral("화상 채팅 : 중계서버에 접속됨.")
                                           : QStringLiteral("화상 채팅 : 직접 연결됨."));
    partnerNote_.clear();
    ownNote_.clear();
    SetStatus(QStringLiteral("화상채팅 시작"));
    StartCamera();
}

void TVChatCall::SetCameraOn(bool on)
{
    if (closed_)
        return;
    if (on) {
        StartCamera();
        return;
    }
    // StopCamera releases the device but leaves the switch state, so it is cleared here.
    cameraTag_ = false;
    StopCamera();
    ownPreviewShown_ = false;
    SendFields({StopCamCommand});
    emit Changed();
}

void TVChatCall::StartCamera()
{
    cameraTag_ = true;
    // Lets the first frame go out without waiting for an answer to a frame sent before the
    // restart.
    senderWaiting_ = false;
    const bool codecs = videoEncoder_.OpenEncoder() && videoDecoder_.OpenDecoder();
    videoDecoder_.ClearDecodeBuffer();
    // The old stream is released before the same device is opened again. If a codec fails or no
    // camera opens, camera_ stays null and the partner gets NOCAM.
    camera_.reset();
    if (codecs && devices_.Cameras && !devices_.Cameras->names().isEmpty())
        camera_ = devices_.Cameras->open(0, [this](const QImage &picture) { OnCameraFrame(picture); });
    if (camera_) {
        ownNote_.clear();
        capturing_ = true;
    } else {
        SendFields({NoCamCommand});
        ownNote_ = QString::fromUtf8(NoCameraText);
        ownPreviewShown_ = false;
    }
    emit Changed();
}

void TVChatCall::StopCamera()
{
    camera_.reset();
    ownPreviewShown_ = false;
    partnerPicture_ = QImage();
    emit Changed();
}

void TVChatCall::OnCameraFrame(const QImage &picture)
{
    if (!capturing_ || closed_)
        return;
    ownPreviewShown_ = true;
    ownPicture_ = picture;
    emit Changed();
    // The preview is already updated, so this holds back only sending. Without a ready packet, a
    // frame 300 ms after the last one is skipped and one after 500 ms may pass; a ready packet
    // clears the wait earlier.
    if (senderWaiting_ && lastFrameSent_.isValid() && lastFrameSent_.elapsed() < VideoWaitMs)
        return;
    // One frame at a time: the next waits until every piece of this one is acknowledged.
    if (!videoEncoder_.EncoderOpen() || video_.SendPending())
        return;
    if (videoEncoder_.EncodeFrame(picture, encoded_) <= 0)
        return;
    // Set before the connection check, so frames are also encoded at the limited rate while the
    // path is down.
    senderWaiting_ = true;
    lastFrameSent_.start();
    sendProtocol_.ClearSend();
    sendProtocol_.AddPacket(PictureTag, encoded_);
    if (!video_.Connected())
        return;
    // The pieces wait in the path's queue for their acknowledgements, in order.
    const QByteArray &stream = sendProtocol_.SendStream();
    // The last piece may be shorter: a stream of 2500 bytes goes out as 1024, 1024 and 452.
    for (qsizetype at = 0; at < stream.size(); at += VideoPiece)
        video_.SendData(stream.mid(at, VideoPiece));
}

void TVChatCall::OnVideoPacket(const QByteArray &tag, const QByteArray &data)
{
    if (tag != PictureTag) {
        senderWaiting_ = false; // "VODN": the partner is ready for the next picture
        return;
    }
    if (partnerNote_ != QString::fromUtf8(NoCameraText)) {
        if (!partnerVideoShown_)
            partnerNote_.clear();
        partnerVideoShown_ = true;
    }
    if (videoDecoder_.DecoderOpen()) {
        // Each packet is decoded from its own bytes; leftovers of the last one must not run into
        // it.
        videoDecoder_.ClearDecodeBuffer();
        videoDecoder_.DecodeAppend(data);
    }
    // The ready packet is left out while own pieces are still queued. The partner then goes on
    // after its VideoWaitMs timeout.
    if (!video_.SendPending())
        video_.SendData(TAVProtocol::Frame(ReadyTag, QByteArray()));
    emit Changed();
}

void TVChatCall::Close()
{
    if (closed_)
        return;
    // Set first, so that camera frames and commands arriving during the shutdown are ignored.
    closed_ = true;
    microphoneActive_ = false;
    capturing_ = false;
    speakerActive_ = false;
    // Both paths stop, so the partner hears the stop on each.
    for (TUDPP2PSocket *channel : {&voice_, &video_})
        channel->SetActive(false);
    camera_.reset();
    // Must come before the Speex codecs close, since the decode thread and the capture callback
    // use them until this has stopped both.
    StopAudio();
    speexEncoder_.CloseEncoder();
    speexDecoder_.CloseDecoder();
    videoEncoder_.CloseEncoder();
    videoDecoder_.CloseDecoder();
    emit Changed();
}
