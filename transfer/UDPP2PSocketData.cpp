// Datagrams of the path: the handshake probes, the router's answer, data frames with their
// acknowledgements and resends, and keep-alives.

#include "transfer/UDPP2PSocket.h"

#include "core/LogThread.h"

#include <QMetaObject>
#include <QTimer>
#include <thread>

namespace {

QByteArray CodeBytes(int code)
{
    return QByteArray::number(code).rightJustified(4, '0');
}

} // namespace

QByteArray TUDPP2PSocket::AddressBytes(const QString &dotted)
{
    QByteArray bytes(4, '\0');
    const QStringList octets = dotted.split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < octets.size(); ++i) {
        bool ok = false;
        const int value = octets[i].toInt(&ok);
        bytes[i] = ok ? char(value) : '\0';
    }
    return bytes;
}

QByteArray TUDPP2PSocket::WordBytes(quint16 value)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char(value >> 8);
    bytes[1] = char(value & 0xFF);
    return bytes;
}

void TUDPP2PSocket::SendDatagram(int code, const QByteArray &payload, const Endpoint &to)
{
    const QByteArray datagram = CodeBytes(code) + payload;
    try {
        for (int attempt = 0; attempt < timing_.SendTries; ++attempt) {
            if (socket_->SendText(to.Address, to.Port, datagram) >= 0)
                return;
            if (platform::TNullUDPSocket::LastError() != platform::SocketErrors::WouldBlock)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } catch (...) {
        // A send never takes the path down.
    }
}

void TUDPP2PSocket::OnSocketReceive()
{
    platform::ThostAbout from;
    const QByteArray datagram = socket_->ReceiveText(from);
    if (from.Location == QStringLiteral("error receiving") || datagram.size() < 4)
        return;
    const QByteArray code = datagram.left(4);
    // Data frames stay on the polling thread; everything else belongs to the owner's thread.
    if (socket_->ThreadEvent && code != "3002" && code != "3003") {
        QMetaObject::invokeMethod(
            this, [this, datagram, from] { HandleDatagram(datagram, from); }, Qt::QueuedConnection);
        return;
    }
    HandleDatagram(datagram, from);
}

void TUDPP2PSocket::HandleDatagram(const QByteArray &datagram, const platform::ThostAbout &from)
{
    try {
        if (datagram.size() < 4)
            return;
        bool ok = false;
        const int code = datagram.left(4).toInt(&ok);
        if (!ok)
            return;
        const QByteArray payload = datagram.mid(4);
        const Endpoint sender{from.IPText, from.Port};
        // Once connected only the peer (the router in relay mode) is heard.
        if (connected_.load() && sender != Peer()) {
            Ignore(code, sender, "not from the peer of the path");
            return;
        }
        switch (code) {
        case Dg_Data:
        case Dg_Relayed:
            HandleDataFrame(payload, from);
            break;
        case Dg_Ack:
        case Dg_RelayedAck:
            HandleAck();
            break;
        case Dg_KeepAlive:
            break;
        default:
            HandleSetupDatagram(code, payload, sender);
            break;
        }
    } catch (...) {
        // Whatever a datagram holds, it never takes the path down.
    }
}

void TUDPP2PSocket::Ignore(int code, const Endpoint &from, const char *why)
{
    // A flood of strangers' datagrams leaves a few lines, not one each.
    constexpr int LoggedPerPath = 20;
    if (ignored_.fetch_add(1) < LoggedPerPath)
        TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("TUDPP2PSocket > datagram %1 from %2:%3 ignored: %4")
                                                     .arg(code)
                                                     .arg(from.Address)
                                                     .arg(from.Port)
                                                     .arg(QLatin1String(why)));
}

bool TUDPP2PSocket::FromPublicPeer(const Endpoint &from)
{
    std::lock_guard lock(stateMutex_);
    return peerPublicKnown_ && from == peerPublic_;
}

// A set-up datagram counts only in a state that waits for it and from where the partner can be:
// the endpoint it announced in its offer or answer, or the public endpoint it told through the
// router. Replies come only from the endpoint that was probed, and only the router tells this
// side its public endpoint.
bool TUDPP2PSocket::SetupExpected(int code, const Endpoint &from)
{
    if (!settingUp_ || connected_.load())
        return false;
    switch (code) {
    case Dg_ProbeAnswerer:
        return !IsSender && from == announced_;
    case Dg_ProbeInitiator:
        return IsSender && from == announced_;
    case Dg_AnswererReply:
        return IsSender && stage_ == Dg_ProbeAnswerer && from == announced_;
    case Dg_InitiatorReply:
        return !IsSender && stage_ == Dg_ProbeInitiator && from == announced_;
    case Dg_PublicReplyA:
        return !IsSender && FromPublicPeer(from);
    case Dg_PublicReplyB:
        return IsSender && FromPublicPeer(from);
    case Dg_PublicProbeA:
    case Dg_PublicProbeB:
        // Probes of the public endpoints come once this side told its own. The partner's may
        // not be known yet (it learns it from the router after probing): then the first
        // endpoint that probes is the only one heard until the partner's is told.
        if ((code == Dg_PublicProbeA) != IsSender || !ownPublicKnown_)
            return false;
        if (peerPublicKnown_)
            return FromPublicPeer(from);
        if (prober_.Address.isEmpty())
            prober_ = from;
        return from == prober_;
    case Dg_Router:
        return stage_ == Dg_Router && from == Router();
    default:
        return false;
    }
}

void TUDPP2PSocket::HandleSetupDatagram(int code, const QByteArray &payload, const Endpoint &from)
{
    if (code == Dg_Router && payload.size() < 6)
        return; // a request, or a short answer: the handshake timer decides
    if (!SetupExpected(code, from)) {
        Ignore(code, from, settingUp_ ? "not expected from there now" : "no path is being set up");
        return;
    }
    switch (code) {
    case Dg_ProbeAnswerer:
    case Dg_ProbeInitiator:
    case Dg_PublicProbeB: {
        SetPeer(from);
        const int reply = code == Dg_ProbeAnswerer    ? Dg_AnswererReply
                          : code == Dg_ProbeInitiator ? Dg_InitiatorReply
                                                      : Dg_PublicReplyB;
        SendDatagram(reply, {}, from);
        break;
    }
    case Dg_PublicProbeA:
        SetPeer(from);
        SendDatagram(Dg_PublicReplyA, {}, from);
        break;
    case Dg_AnswererReply:
        handshakeTimer_->stop();
        Signal(Cmd_AnswererReached);
        EnterConnected(0);
        break;
    case Dg_InitiatorReply:
        handshakeTimer_->stop();
        Signal(Cmd_InitiatorReached);
        EnterConnected(0);
        break;
    case Dg_PublicReplyA:
    case Dg_PublicReplyB:
        SetPeer(from);
        handshakeTimer_->stop();
        Signal(code == Dg_PublicReplyA ? Cmd_PublicReachedA : Cmd_PublicReachedB);
        EnterConnected(1);
        break;
    case Dg_Router: {
        const quint32 ip = quint32(quint8(payload[0])) | quint32(quint8(payload[1])) << 8 |
                           quint32(quint8(payload[2])) << 16 | quint32(quint8(payload[3])) << 24;
        ownPublic_ = {platform::DottedAddress(ip), quint16(quint8(payload[4]) * 256 + quint8(payload[5]))};
        handshakeTimer_->stop();
        ownPublicKnown_ = true;
        Signal(IsSender ? Cmd_InitiatorPublic : Cmd_AnswererPublic,
               {ownPublic_.Address, QString::number(ownPublic_.Port)});
        break;
    }
    default:
        break;
    }
}

void TUDPP2PSocket::HandleDataFrame(const QByteArray &payload, const platform::ThostAbout &from)
{
    if (payload.size() < 4)
        return;
    const int sequence = quint8(payload[0]) * 256 + quint8(payload[1]);
    const int length = quint8(payload[2]) * 256 + quint8(payload[3]);
    if (sequence == 0 || length > payload.size() - 4)
        return;
    Endpoint peer, peerPublic;
    bool duplicate = false;
    {
        std::lock_guard lock(stateMutex_);
        // Before the path is up a frame is taken only from the endpoint the set-up settled on.
        if (Endpoint{from.IPText, from.Port} != peer_)
            return;
        peer = peer_;
        peerPublic = peerPublic_;
        duplicate = sequence == lastReceivedSequence_;
        lastReceivedSequence_ = sequence;
    }
    if (UseDataSync) {
        if (mode_.load() == 2)
            SendDatagram(Dg_RelayedAck, AddressBytes(peerPublic.Address) + WordBytes(peerPublic.Port), peer);
        else
            SendDatagram(Dg_Ack, {}, peer);
    }
    if (!duplicate && OnData)
        OnData(from, payload.mid(4, length));
}

void TUDPP2PSocket::SendData(const QByteArray &data)
{
    if (!socket_->IsOpen())
        return;
    if (UseDataSync && !ready_) {
        queued_.append(data); // sent in order once the frame in flight is acknowledged
        return;
    }
    sendSequence_ = sendSequence_ >= 9999 ? 1 : sendSequence_ + 1;
    pending_ = data;
    if (UseDataSync) {
        ready_ = false;
        resends_ = 0;
        resendTimer_->start(timing_.ResendMs);
    }
    SendFrame();
}

void TUDPP2PSocket::SendFrame()
{
    const QByteArray frame = WordBytes(quint16(sendSequence_)) + WordBytes(quint16(pending_.size())) + pending_;
    Endpoint peer, peerPublic;
    {
        std::lock_guard lock(stateMutex_);
        peer = peer_;
        peerPublic = peerPublic_;
    }
    if (mode_.load() == 2)
        SendDatagram(Dg_Relayed, AddressBytes(peerPublic.Address) + WordBytes(peerPublic.Port) + frame, peer);
    else
        SendDatagram(Dg_Data, frame, peer);
}

void TUDPP2PSocket::HandleAck()
{
    if (ready_)
        return;
    resendTimer_->stop();
    pending_.clear();
    ready_ = true;
    if (!queued_.isEmpty())
        SendData(queued_.takeFirst());
}

void TUDPP2PSocket::OnResendTimer()
{
    if (ready_) {
        resendTimer_->stop();
        return;
    }
    if (++resends_ > timing_.MaxResends) {
        Stop(); // the peer is gone: the path is closed and the peer told
        return;
    }
    SendFrame();
}

void TUDPP2PSocket::OnKeepAliveTimer()
{
    if (connected_.load())
        SendDatagram(Dg_KeepAlive, {}, Peer());
}
