// Set-up of the path: the signalling table, the handshake timer and the connected state.

#include "transfer/UDPP2PSocket.h"

#include "core/LogThread.h"

#include <QTimer>

namespace {
// Signal joins fields with this and ReceiveCommand splits on it, so a field must not contain a TAB
// itself or the fields after it shift.
const QString Tab = QStringLiteral("\t");
// Exclusive bound of the port search: 65519 is the last port tried, and a SrcPort of 65520 or more
// fails without a single attempt.
constexpr int LastPort = 65520;
} // namespace

TUDPP2PSocket::TUDPP2PSocket(QObject *parent)
    : QObject(parent)
    , socket_(new platform::TNullUDPSocket(this))
    , handshakeTimer_(new QTimer(this))
    , keepAliveTimer_(new QTimer(this))
    , resendTimer_(new QTimer(this))
{
    // Each handshake stage waits once; ArmHandshake starts the timer again for the next stage. The
    // other two timers repeat until stopped.
    handshakeTimer_->setSingleShot(true);
    connect(handshakeTimer_, &QTimer::timeout, this, &TUDPP2PSocket::OnHandshakeTimer);
    connect(keepAliveTimer_, &QTimer::timeout, this, &TUDPP2PSocket::OnKeepAliveTimer);
    connect(resendTimer_, &QTimer::timeout, this, &TUDPP2PSocket::OnResendTimer);
    socket_->OnReceive = [this](platform::TNullUDPSocket &) {
        OnSocketReceive();
    };
    socket_->OnError = [this](const QString &text, int code) {
        OnSocketError(text, code);
    };
}

TUDPP2PSocket::~TUDPP2PSocket()
{
    // The polling thread ends before anything it may touch goes.
    socket_->Close();
}

void TUDPP2PSocket::OnSocketError(const QString &text, int code)
{
    // BindLocalPort expects ports that are taken, so errors during its search are only remembered
    // and it reports the last one itself.
    if (binding_.load()) {
        lastBindError_ = text; // one line for a whole failed search, not one per port
        return;
    }
    if (errorHandler_)
        errorHandler_(text, code);
    else
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TUDPP2PSocket > %1 (%2)").arg(text).arg(code));
}

TUDPP2PSocket::Endpoint TUDPP2PSocket::Peer() const
{
    // Returns a copy under the lock because the polling thread compares and sends to the peer
    // while the owner's thread may change it.
    std::lock_guard lock(stateMutex_);
    return peer_;
}

void TUDPP2PSocket::SetPeer(const Endpoint &peer)
{
    std::lock_guard lock(stateMutex_);
    peer_ = peer;
}

// Text that is no number or lies outside 0 to 65535 gives 0: "-1" and "70000" both do. A refusal
// must therefore be recognised from the raw text, as Cmd_Answer does.
quint16 TUDPP2PSocket::PortField(const QString &text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok && port >= 0 && port <= 0xFFFF ? quint16(port) : 0;
}

void TUDPP2PSocket::SetActive(bool active)
{
    // Passing true during a set-up starts it afresh, since only a connected path blocks Start.
    // Passing false on an idle object does nothing and sends no command.
    if (active && !connected_.load())
        Start();
    else if (!active && (connected_.load() || settingUp_))
        Stop();
}

void TUDPP2PSocket::Start()
{
    IsSender = true;
    handshakeTimer_->stop();
    // Knowledge left from an earlier attempt would let the last handshake stage choose the relay
    // with outdated endpoints.
    ownPublicKnown_ = peerPublicKnown_ = false;
    announced_ = prober_ = {};
    ignored_.store(0);
    // Set before the offer goes out, because Cmd_Answer is dropped unless a set-up is under way.
    settingUp_ = true;
    // The bind comes first since the offer carries the port actually bound. On failure nothing has
    // been sent, so the peer needs no command.
    if (!BindLocalPort()) {
        Cannot();
        return;
    }
    Signal(Cmd_Offer, {SrcAddress, QString::number(SrcPort), UseDataSync ? QStringLiteral("-1") : QStringLiteral("0")});
}

void TUDPP2PSocket::Stop()
{
    // Read before Shutdown clears it. A cancelled set-up raises no OnDisconnect here, yet the peer
    // is told in both cases.
    const bool wasConnected = connected_.load();
    Shutdown();
    if (wasConnected && OnDisconnect)
        OnDisconnect(*this);
    Signal(IsSender ? Cmd_InitiatorStop : Cmd_AnswererStop);
}

// Raises no event and sends nothing; the callers decide that. Frames still queued or
// unacknowledged are dropped, and ready_ goes back to true so that SendPending no longer reports a
// wait.
void TUDPP2PSocket::Shutdown()
{
    handshakeTimer_->stop();
    keepAliveTimer_->stop();
    resendTimer_->stop();
    socket_->Close();
    connected_.store(false);
    settingUp_ = false;
    queued_.clear();
    pending_.clear();
    ready_ = true;
}

void TUDPP2PSocket::Cannot()
{
    // The state is cleared before the event, so the handler finds an idle object.
    Shutdown();
    if (OnCannot)
        OnCannot(*this);
}

bool TUDPP2PSocket::BindLocalPort()
{
    // Copied at each bind, so changes to these public fields take effect with the next set-up.
    socket_->PacketSize = PacketSize;
    socket_->ThreadEvent = UseThread;
    socket_->BindAddress = BindAddress;
    binding_.store(true);
    lastBindError_.clear();
    bool bound = false;
    for (int port = SrcPort; port < LastPort && !bound; ++port) {
        socket_->Port = quint32(port);
        bound = socket_->Open();
    }
    // Must be cleared before the summary below, or OnSocketError would swallow that as well.
    binding_.store(false);
    if (!bound) {
        SrcPort = 0;
        OnSocketError(QStringLiteral("no local port could be bound: ") + lastBindError_, 0);
        return false;
    }
    SrcPort = socket_->BoundPort();
    return true;
}

void TUDPP2PSocket::Signal(int code, const QStringList &fields)
{
    if (OnSendCommand)
        OnSendCommand(*this, QStringLiteral("%1").arg(code, 4, 10, QLatin1Char('0')), fields.join(Tab));
}

bool TUDPP2PSocket::ReceiveCommand(const QString &Command, const QString &Data)
{
    // The owner sees the command before it is acted on, even one whose code is not a number.
    if (OnRecvCommand)
        OnRecvCommand(*this, Command, Data);
    bool ok = false;
    const int code = Command.toInt(&ok);
    if (!ok)
        return false;
    QStringList fields = Data.split(Tab);
    if (fields.size() > 1 && fields.last().isEmpty())
        fields.removeLast(); // a trailing TAB adds no field
    // Cmd_Offer reads fields[2], so three entries must exist. "a TAB b TAB" splits into three,
    // loses the empty last one and is padded to three again.
    while (fields.size() < 3)
        fields.append(QString()); // absent fields read as empty
    HandleCommand(code, fields);
    return false;
}

void TUDPP2PSocket::HandleCommand(int code, const QStringList &fields)
{
    switch (code) {
    case Cmd_Offer: {
        // An incoming offer makes this side the answerer and drops any path or set-up it had,
        // without an event; the socket must be closed before the new bind.
        IsSender = false;
        Shutdown();
        ownPublicKnown_ = peerPublicKnown_ = false;
        announced_ = {fields[0], PortField(fields[1])};
        prober_ = {};
        ignored_.store(0);
        SetPeer(announced_);
        // Both sides must agree: the sender holds back frames until an acknowledgement comes, and
        // the receiver sends one only with this set.
        UseDataSync = fields[2] == QStringLiteral("-1");
        settingUp_ = true;
        const bool bound = BindLocalPort();
        // Answered even without a port: "-1" lets the initiator give up at once.
        Signal(Cmd_Answer, {SrcAddress, bound ? QString::number(SrcPort) : QStringLiteral("-1")});
        if (!bound)
            Cannot();
        break;
    }
    case Cmd_Answer:
        if (!settingUp_)
            break;
        announced_ = {fields[0], PortField(fields[1])};
        SetPeer(announced_);
        if (fields[1].trimmed() == QStringLiteral("-1")) {
            Cannot(); // the answerer has no port: no path can follow
            break;
        }
        ArmHandshake(Dg_ProbeAnswerer);
        SendDatagram(Dg_ProbeAnswerer, {}, Peer());
        break;
    case Cmd_AnswererReached:
        handshakeTimer_->stop();
        EnterConnected(0);
        break;
    case Cmd_ProbeInitiator:
        ArmHandshake(Dg_ProbeInitiator);
        SendDatagram(Dg_ProbeInitiator, {}, Peer());
        break;
    case Cmd_InitiatorReached:
        EnterConnected(0);
        break;
    case Cmd_AskRouterA:
    case Cmd_AskRouterB:
        AskRouter();
        break;
    case Cmd_InitiatorPublic:
    case Cmd_AnswererPublic: {
        const Endpoint pub{fields[0], PortField(fields[1])};
        {
            // Both change under one lock so the polling thread sees them together. peerPublic_ is
            // kept apart because relaying points peer_ at the router while relayed frames still
            // carry the public endpoint.
            std::lock_guard lock(stateMutex_);
            peerPublic_ = pub;
            peer_ = pub;
        }
        peerPublicKnown_ = true;
        const int probe = code == Cmd_InitiatorPublic ? Dg_PublicProbeA : Dg_PublicProbeB;
        ArmHandshake(probe);
        SendDatagram(probe, {}, pub);
        break;
    }
    case Cmd_NoRouterAnswer:
        Signal(Cmd_Cannot);
        Cannot();
        break;
    case Cmd_PublicReachedA:
    case Cmd_PublicReachedB:
        EnterConnected(1);
        break;
    case Cmd_Relay:
        EnterConnected(2);
        break;
    case Cmd_Cannot:
        // Keeps OnCannot from firing again on a side that has already given up.
        if (settingUp_ || connected_.load())
            Cannot();
        break;
    case Cmd_InitiatorStop:
    case Cmd_AnswererStop:
        if (connected_.load()) {
            // Unlike Stop, this sends no command back, since the peer has already stopped.
            Shutdown();
            if (OnDisconnect)
                OnDisconnect(*this);
        } else if (settingUp_) {
            Cannot(); // the peer gave up the set-up
        }
        break;
    default:
        break;
    }
}

void TUDPP2PSocket::ArmHandshake(int stage)
{
    // Besides steering OnHandshakeTimer, the stage tells SetupExpected which replies and router
    // answers may count.
    stage_ = stage;
    handshakeTimer_->start(timing_.HandshakeMs);
}

void TUDPP2PSocket::AskRouter()
{
    ArmHandshake(Dg_Router);
    SendDatagram(Dg_Router, {}, Router());
}

// Each silent stage hands over to the next: direct probe, reverse probe, router query, public
// probes, then relay. Most steps go through a command because the other peer has to act next.
void TUDPP2PSocket::OnHandshakeTimer()
{
    switch (stage_) {
    case Dg_ProbeAnswerer:
        if (!connected_.load())
            Signal(Cmd_ProbeInitiator);
        break;
    case Dg_ProbeInitiator:
        if (!connected_.load())
            Signal(Cmd_AskRouterA);
        break;
    case Dg_PublicProbeA:
        AskRouter();
        break;
    case Dg_Router:
        // An initiator without a router answer lets the answerer try; if that one gets none
        // either, the set-up ends.
        Signal(IsSender ? Cmd_AskRouterB : Cmd_NoRouterAnswer);
        break;
    case Dg_PublicProbeB:
        // Relaying needs both public endpoints; the command goes out first so the peer changes to
        // the router too.
        if (ownPublicKnown_ && peerPublicKnown_) {
            Signal(Cmd_Relay);
            EnterConnected(2);
        } else {
            Signal(Cmd_Cannot);
            Cannot();
        }
        break;
    default:
        break;
    }
}

// Mode 0 is the direct path, 1 the public endpoints and 2 the router, which then becomes the peer
// that is sent to and heard.
void TUDPP2PSocket::EnterConnected(int mode)
{
    {
        std::lock_guard lock(stateMutex_);
        if (mode == 2)
            peer_ = Router();
        // Frames numbered 0 are dropped, so the first frame of a new path, number 1, can never
        // pass for a duplicate.
        lastReceivedSequence_ = 0;
        mode_.store(mode);
    }
    ready_ = true;
    pending_.clear();
    queued_.clear();
    sendSequence_ = 0;
    resends_ = 0;
    resendTimer_->stop();
    keepAliveTimer_->setInterval(KeepAliveInterval);
    if (KeepAlive)
        keepAliveTimer_->start();
    settingUp_ = false;
    // Set before OnConnect, so the handler sees a connected path with fresh counters and may send
    // at once.
    connected_.store(true);
    if (OnConnect)
        OnConnect(*this);
}
