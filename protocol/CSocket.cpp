/*
 * Drives one server connection from the main form's side: it opens the socket, limits the time for
 * connecting and logging in, retries, and reports failure through callbacks. Each attempt passes
 * through Reopen, which clears the progress flags and starts the connect limit; SetConnectSuccess
 * swaps that for the login limit, and SetLoginSuccess ends the timing. Incoming bytes go from the
 * socket to a receive thread kept in the socket's data pointer, outgoing frames to a send thread
 * that holds pointers to the socket. Both threads must therefore let go of the socket before it is
 * deleted. Results for the user interface are posted to the main form as messages.
 */
#include "protocol/CSocket.h"

#include "core/uType.h"
#include "platform/Messages.h"
#include "protocol/BasPacket.h"
#include "protocol/BotPacket.h"
#include "protocol/CPacketThread.h"
#include "protocol/DatPacketInfo.h"
#include "protocol/Logger.h"
#include "protocol/SendPacketThread.h"
#include "protocol/uMsgPacketInfo.h"

#include <QTimer>
#include <mutex>

namespace {

// Guards both frames below. They are empty until InitPrebuiltFrames has run, and readers get their
// own copy under the lock.
std::mutex prebuiltLock;
QByteArray pngFrame;
QByteArray vrfFrame;

// The timer comes back stopped and belongs to owner. It repeats, as QTimer does by default, so a
// handler that must run once has to stop its timer itself; only the ping is left repeating.
QTimer *MakeTimer(QObject *owner, int intervalMs)
{
    auto *timer = new QTimer(owner);
    timer->setInterval(intervalMs);
    return timer;
}

} // namespace

// Both frames are built before the lock is taken, so a reader waits for two assignments at most
// and sees each frame either old or new, not half written.
void TCSocket::InitPrebuiltFrames(const QByteArray &IdentificationText)
{
    // Built once, so their random key index stays the same for the whole run.
    const QByteArray png = TBasPacketSend("PNG\r\n", 0).Frame;
    const QByteArray vrf = TBasPacketSend("VRF " + EncodeDOP(IdentificationText) + "\r\n", 0).Frame;
    std::lock_guard guard(prebuiltLock);
    pngFrame = png;
    vrfFrame = vrf;
}

QByteArray TCSocket::PngFrame()
{
    std::lock_guard guard(prebuiltLock);
    return pngFrame;
}

QByteArray TCSocket::VrfFrame()
{
    std::lock_guard guard(prebuiltLock);
    return vrfFrame;
}

TCSocket::TCSocket(QObject *MainForm, int ConnectLimitMs, int LoginLimitMs, const QString &Name)
    : mainForm_(MainForm)
    , name_(Name)
    , log_(DefaultLogFn())
    , sendThread_(std::make_unique<TSendPacketThread>(true, Name))
    , clientSocket_(new platform::ClientSocket(this))
    , tmReconnect_(MakeTimer(this, ReconnectMs))
    , tmRetry_(MakeTimer(this, RetryMs))
    , tmConnectLimit_(MakeTimer(this, ConnectLimitMs))
    , tmLoginLimit_(MakeTimer(this, LoginLimitMs))
    , tmPing_(MakeTimer(this, 60000))
{
    sendThread_->SetTrafficLogger(&TLogger::Instance());
    clientSocket_->setKeepAlive(ServerKeepAlive);
    // The report names the socket it is about. It counts only if that is still this connection's
    // socket and the connection is active; otherwise there is nothing left to close.
    sendThread_->OnStreamBroken = [this](platform::StreamSocket *socket) {
        if (socket != &clientSocket_->socket() || !clientSocket_->active())
            return;
        Log(QStringLiteral("ERROR"),
            ClassName() + QStringLiteral(".SendText > unsent text dropped, connection closed"));
        clientSocket_->close();
    };
    using platform::ClientSocket;
    using platform::StreamSocket;
    clientSocket_->OnConnect = [this](ClientSocket &s, StreamSocket &w) {
        OnCSocketConnect(s, w);
    };
    clientSocket_->OnConnecting = [this](ClientSocket &s, StreamSocket &w) {
        OnCSocketConnecting(s, w);
    };
    clientSocket_->OnDisconnect = [this](ClientSocket &s, StreamSocket &w) {
        OnCSocketDisconnect(s, w);
    };
    clientSocket_->OnError = [this](ClientSocket &s, StreamSocket &w, ClientSocket::ErrorEvent e, int &code) {
        OnCSocketError(s, w, e, code);
    };
    clientSocket_->OnLookup = [this](ClientSocket &s, StreamSocket &w) {
        OnCSocketLookup(s, w);
    };
    clientSocket_->OnRead = [this](ClientSocket &s, StreamSocket &w) {
        OnCSocketRead(s, w);
    };
    clientSocket_->OnWrite = [this](ClientSocket &s, StreamSocket &w) {
        OnCSocketWrite(s, w);
    };
    connect(tmReconnect_, &QTimer::timeout, this, [this] { OnReconnectTimer(); });
    connect(tmRetry_, &QTimer::timeout, this, [this] { OnRetryTimer(); });
    connect(tmConnectLimit_, &QTimer::timeout, this, [this] { ConnectLimit(); });
    connect(tmLoginLimit_, &QTimer::timeout, this, [this] { LoginSuccessLimit(); });
    connect(tmPing_, &QTimer::timeout, this, [this] { OnPingTimer(); });
}

TCSocket::~TCSocket()
{
    // The send thread goes first: its queue points at the socket object.
    sendThread_->CloseSocket(nullptr);
    sendThread_->Stop();
    // Must come before the client socket is deleted, because the only pointer to the receive
    // thread is kept in that socket's data.
    StopRecvThread(clientSocket_->socket());
    // No handler may run into this half-destroyed object.
    clientSocket_->OnConnect = clientSocket_->OnConnecting = clientSocket_->OnDisconnect = nullptr;
    clientSocket_->OnLookup = clientSocket_->OnRead = clientSocket_->OnWrite = nullptr;
    clientSocket_->OnError = nullptr;
    delete clientSocket_;
    clientSocket_ = nullptr;
}

// Taken from the meta object, so log lines carry the name of the derived class when it declares
// Q_OBJECT. During construction and destruction of this base it is the base's own name.
QString TCSocket::ClassName() const
{
    return QString::fromLatin1(metaObject()->className());
}

// The copy for this object comes first, since the move leaves log unusable. A receive thread gets
// its log function in AttachRecvThread, so one already attached keeps the former function.
void TCSocket::SetLog(LogFn log)
{
    log_ = log;
    sendThread_->SetLog(std::move(log));
}

// QTimer applies a new interval to a running timer by starting its wait again, so a pending
// reconnect or retry is counted from this call.
void TCSocket::SetTimerIntervals(int ReconnectIntervalMs, int RetryIntervalMs)
{
    tmReconnect_->setInterval(ReconnectIntervalMs);
    tmRetry_->setInterval(RetryIntervalMs);
}

QString TCSocket::Address() const
{
    return clientSocket_->address();
}

void TCSocket::SetAddress(const QString &Address)
{
    clientSocket_->setAddress(Address);
}

quint16 TCSocket::Port() const
{
    return clientSocket_->port();
}

void TCSocket::SetPort(quint16 Port)
{
    clientSocket_->setPort(Port);
}

// Null while no thread is attached. StopRecvThread clears the pointer before it ends the thread,
// so callers also see null during the shutdown.
TCPacketThread *TCSocket::RecvThread() const
{
    return qobject_cast<TCPacketThread *>(clientSocket_->socket().data());
}

// Handles bytes already waiting without needing a read event. While reading is paused they are
// left alone, or the receive thread's backlog limit would be bypassed.
void TCSocket::ReadWhatArrived()
{
    if (clientSocket_->active() && clientSocket_->socket().isConnected() && !clientSocket_->readPaused() &&
        clientSocket_->bytesWaiting() > 0)
        OnCSocketRead(*clientSocket_, clientSocket_->socket());
}

// Data can be held in two places: still in the socket, or pushed to the receive thread and not yet
// handled. Both must be empty for false on a live connection; a closed one always gives false.
bool TCSocket::HoldsUnread() const
{
    if (!clientSocket_->active() || !clientSocket_->socket().isConnected())
        return false;
    const TCPacketThread *thread = RecvThread();
    return clientSocket_->bytesWaiting() > 0 || (thread && !thread->HandedOver());
}

// The ping timer is not among these: it runs across reconnects and is switched only by
// SetPingTime.
void TCSocket::StopConnectionTimers(bool includeReconnect)
{
    if (includeReconnect)
        tmReconnect_->stop();
    tmRetry_->stop();
    tmConnectLimit_->stop();
    tmLoginLimit_->stop();
}

void TCSocket::Reopen()
{
    // Clearing the flags is what lets the next SetConnectSuccess(true) get past its equality test.
    // They are written directly because the setter starts the login timer on a change in either
    // direction.
    connectSuccess_ = loginSuccess_ = writable_ = false;
    clientSocket_->close();
    clientSocket_->open();
    tmConnectLimit_->start();
    tmLoginLimit_->stop();
}

void TCSocket::ConnectByAddress(const QString &Address, quint16 Port)
{
    TLogger::Instance().Write(QStringLiteral("Main"),
                              QStringLiteral("%1.Address: %2:%3").arg(ClassName(), Address).arg(Port).toUtf8(), 1);
    Log(QStringLiteral("EVENT"), ClassName() + QStringLiteral(".ConnectByAddress - ") + Address);
    StopConnectionTimers(true);
    // A new address starts with the full number of retries; ReConnect is the path that counts up
    // instead.
    attemptCount_ = 0;
    connectSuccess_ = loginSuccess_ = writable_ = false;
    clientSocket_->close();
    clientSocket_->setAddress(Address);
    clientSocket_->setPort(Port);
    Reopen();
}

void TCSocket::Connect()
{
    Log(QStringLiteral("EVENT"), ClassName() + QStringLiteral(".ConnectByAddress - ") + Address());
    StopConnectionTimers(false);
    attemptCount_ = 0;
    Reopen();
}

void TCSocket::ReConnect()
{
    Log(QStringLiteral("EVENT"), ClassName() + QStringLiteral(".ReConnect - ") + Address());
    StopConnectionTimers(true);
    ++attemptCount_;
    Reopen();
}

void TCSocket::Disconnect()
{
    if (!clientSocket_->active())
        return;
    Log(QStringLiteral("EVENT"), ClassName() + QStringLiteral(".Disconnect"));
    StopConnectionTimers(true);
    attemptCount_ = 0;
    connectSuccess_ = loginSuccess_ = writable_ = false;
    // An invalid time makes the next ping tick record a fresh one.
    lastPingTime_ = QDateTime();
    clientSocket_->close();
    TryCount = 0;
}

// Acts only on a change, so repeating the same value does not restart the login limit. A change
// ends the connect stage with its timers and starts the time allowed for logging in.
void TCSocket::SetConnectSuccess(bool Value)
{
    if (connectSuccess_ == Value)
        return;
    connectSuccess_ = Value;
    tmReconnect_->stop();
    tmRetry_->stop();
    tmConnectLimit_->stop();
    tmLoginLimit_->start();
}

void TCSocket::SetLoginSuccess(bool Value)
{
    if (loginSuccess_ == Value)
        return;
    loginSuccess_ = Value;
    StopConnectionTimers(true);
}

void TCSocket::OnReconnectTimer()
{
    // Connect leaves this timer alone, so without the stop the repeating timer would reopen the
    // connection at each interval.
    tmReconnect_->stop();
    Connect();
}

void TCSocket::OnRetryTimer()
{
    tmRetry_->stop();
    ReConnect();
}

void TCSocket::ConnectLimit()
{
    Log(QStringLiteral("EVENT"), ClassName() + QStringLiteral(".ConnectLimit - ") + QString::number(attemptCount_));
    StopConnectionTimers(true);
    // The first attempt runs with count 0 and each ReConnect adds one. If MaxAttempts were 3, the
    // limits reached at counts 0, 1 and 2 would each start a retry and the one at 3 would give up,
    // after four openings in all. During the wait the socket is left as it is; Reopen closes it.
    if (attemptCount_ < MaxAttempts) {
        tmRetry_->start();
        return;
    }
    attemptCount_ = 0;
    connectSuccess_ = loginSuccess_ = writable_ = false;
    clientSocket_->close();
    // Called last, when timers, count and flags are already reset, so the callback can start a new
    // connection without this method undoing it.
    if (OnConnectFail)
        OnConnectFail(this);
}

// Unlike the connect limit this one does not retry: a server that was reached but gave no login in
// time ends the connection at once.
void TCSocket::LoginSuccessLimit()
{
    Log(QStringLiteral("EVENT"), ClassName() + QStringLiteral(".LoginSuccessLimit"));
    StopConnectionTimers(true);
    attemptCount_ = 0;
    connectSuccess_ = loginSuccess_ = writable_ = false;
    clientSocket_->close();
    if (OnLoginFail)
        OnLoginFail(this);
}

void TCSocket::OnCSocketConnect(platform::ClientSocket &, platform::StreamSocket &Socket)
{
    Log(QStringLiteral("EVENT"), ClassName() + QStringLiteral(".OnCSocketConnect - ") + Socket.remoteAddress());
}

void TCSocket::OnCSocketConnecting(platform::ClientSocket &, platform::StreamSocket &Socket)
{
    Log(QStringLiteral("EVENT"), ClassName() + QStringLiteral(".OnCSocketConnecting - ") + Socket.remoteAddress());
}

// Both threads are detached from the socket before a reconnect is scheduled. Texts the receive
// thread has not parsed by then are dropped with it.
void TCSocket::OnCSocketDisconnect(platform::ClientSocket &, platform::StreamSocket &Socket)
{
    StopRecvThread(Socket);
    Log(QStringLiteral("EVENT"), ClassName() + QStringLiteral(".OnCSocketDisconnect - "));
    sendThread_->CloseSocket(nullptr);
    if (AutoReconnect)
        tmReconnect_->start();
}

void TCSocket::OnCSocketError(platform::ClientSocket &, platform::StreamSocket &Socket,
                              platform::ClientSocket::ErrorEvent, int &ErrorCode)
{
    Log(QStringLiteral("EVENT"), ClassName() + QStringLiteral(".OnCSocketError (") + QString::number(ErrorCode) +
                                     QStringLiteral(") - ") + clientSocket_->address());
    ErrorCode = 0; // handled: the connect cycle decides about retries
    clientSocket_->close();
    Q_UNUSED(Socket);
}

void TCSocket::OnCSocketLookup(platform::ClientSocket &, platform::StreamSocket &) {}

// Takes nothing from the socket here; ReadIntoRecvThread does the transfer and needs a traffic
// kind from its caller.
void TCSocket::OnCSocketRead(platform::ClientSocket &, platform::StreamSocket &) {}

void TCSocket::OnCSocketWrite(platform::ClientSocket &, platform::StreamSocket &Socket)
{
    Log(QStringLiteral("EVENT"), ClassName() + QStringLiteral(".OnCSocketWrite - ") + Socket.remoteAddress());
    // SendGreetingOnce sends only while this flag is false, so the greeting has to be sent before
    // this line runs.
    writable_ = true;
}

void TCSocket::SetPingTime(int IntervalMs, bool Enabled)
{
    tmPing_->setInterval(IntervalMs);
    if (Enabled)
        tmPing_->start();
    else
        tmPing_->stop();
}

void TCSocket::OnPingTimer()
{
    // Only the first tick after a reset records the time; later ticks keep it, so it marks the
    // start of the ping series rather than the latest ping.
    if (!lastPingTime_.isValid())
        lastPingTime_ = QDateTime::currentDateTime();
    SendText(PngFrame());
}

// An open socket is not enough: without an attached receive thread nothing is sent, which covers
// the time before AttachRecvThread and after StopRecvThread.
bool TCSocket::CanSend() const
{
    platform::StreamSocket &socket = clientSocket_->socket();
    return clientSocket_->active() && socket.isConnected() && RecvThread() != nullptr;
}

// The result 0 means the connection was ready to send. An exception while queueing is logged under
// the operation's name and gives 0 as well.
int TCSocket::Queue(const QByteArray &frame, const char *operation)
{
    try {
        auto packet = std::make_unique<TSendPacket>();
        // A plain pointer without ownership; CloseSocket on the send thread has to come before the
        // socket object goes.
        packet->Socket = &clientSocket_->socket();
        packet->Text = frame;
        sendThread_->Push(std::move(packet));
    } catch (const std::exception &e) {
        Log(QStringLiteral("ERROR"), ClassName() + QLatin1Char('.') + QLatin1String(operation) + QStringLiteral(" > ") +
                                         QString::fromUtf8(e.what()));
    }
    return 0;
}

int TCSocket::SendText(const QByteArray &Text)
{
    if (!CanSend())
        return -1;
    return Queue(Text, "SendText");
}

int TCSocket::SendTextByBas(const QByteArray &Text, qint32 CipherType)
{
    if (!CanSend())
        return -1;
    return Queue(TBasPacketSend(Text, CipherType).Frame, "SendTextByBas");
}

// Wraps twice: the text becomes a BAS frame using CipherType, and that whole frame becomes the
// content of an ICP frame built with 0. A blank ToID, spaces included, gives -1 unless
// AllowEmptyTo is set.
int TCSocket::SendTextByBASByICP(const QByteArray &FromID, const QByteArray &ToID, const QByteArray &Text,
                                 qint32 CipherType, bool AllowEmptyTo)
{
    if (!AllowEmptyTo && ToID.trimmed().isEmpty())
        return -1;
    if (!CanSend())
        return -1;
    const QByteArray inner = TBasPacketSend(Text, CipherType).Frame;
    return Queue(TIcpPacketSend(FromID, ToID, inner, 0).Frame, "SendTextByBASByICP");
}

// The last number tells the receiver whether a text is attached: an empty Text is posted as 0 with
// a null QVariant, others as 1 with the string.
void TCSocket::PostResultMessage(int Code, const QString &Text) const
{
    platform::PostMessage(mainForm_, WM_SOCKET_RESULT, Code, Text.isEmpty() ? 0 : 1,
                          Text.isEmpty() ? QVariant() : QVariant(Text));
}

// Here the TSocketCommand is attached even when Command is empty; the 0 or 1 only tells whether it
// has content. Connection travels as a plain pointer, so the message does not keep it alive.
void TCSocket::PostSocketCommand(TCSocket *Connection, const QString &Command) const
{
    platform::PostMessage(mainForm_, WM_SOCKET_COMMAND, reinterpret_cast<qintptr>(Connection),
                          Command.isEmpty() ? 0 : 1, QVariant::fromValue(TSocketCommand{Connection, Command}));
}

void TCSocket::PostInfoMessage(const QString &Caption, const QString &Text) const
{
    platform::PostMessage(mainForm_, WM_SOCKET_INFO, 1, 1, QVariant::fromValue(TSocketInfo{Caption, Text}));
}

// The message shares ownership of the data, so it stays valid after the caller has returned.
void TCSocket::PostMsgPacket(std::shared_ptr<TMsgPacketData> Data, const QVariant &Source) const
{
    platform::PostMessage(mainForm_, WM_RECV_MSG_PACKET, 1, 1,
                          QVariant::fromValue(TRecvMsgPacket{std::move(Data), Source}));
}

void TCSocket::PostDatPacket(std::shared_ptr<TDatPacketData> Data) const
{
    platform::PostMessage(mainForm_, WM_RECV_DAT_PACKET, 1, 0, QVariant::fromValue(std::move(Data)));
}

void TCSocket::PostBotPacket(std::shared_ptr<TBotPacketRecv> Packet) const
{
    platform::PostMessage(mainForm_, WM_RECV_BOT_PACKET, 1, 0, QVariant::fromValue(std::move(Packet)));
}

// A null Thread closes the connection, since nothing could parse its bytes. Otherwise the socket's
// data takes over the thread, which StopRecvThread later frees. Log and drain callback are set
// before StartIdle, because from then on the thread may use them.
void TCSocket::AttachRecvThread(platform::StreamSocket &Socket, TCPacketThread *Thread)
{
    if (!Thread) {
        clientSocket_->close();
        return;
    }
    Thread->SetLog(log_);
    // Reading resumes on the main thread once the receive thread has caught up.
    // The thread is ended before this object goes, and a queued call dies with its context.
    Thread->SetOnBacklogDrained([this] {
        QMetaObject::invokeMethod(
            this, [this] { clientSocket_->setReadPaused(false); }, Qt::QueuedConnection);
    });
    Socket.setData(Thread);
    Thread->StartIdle();
}

void TCSocket::StopRecvThread(platform::StreamSocket &Socket)
{
    auto *thread = qobject_cast<TCPacketThread *>(Socket.data());
    if (!thread)
        return;
    // Cleared before Shutdown, so that a nested call finds no thread and returns instead of ending
    // and freeing it a second time.
    Socket.setData(nullptr);
    thread->Shutdown();
    // Ended from inside one of its own handler steps: the step is still on the stack.
    if (thread->InMainStep())
        thread->deleteLater();
    else
        delete thread;
}

void TCSocket::ReadIntoRecvThread(platform::StreamSocket &Socket, const QString &TrafficKind)
{
    // The bytes are taken from the socket before the checks, so what arrives for a closing thread
    // is discarded.
    QByteArray text = Socket.receiveText();
    TCPacketThread *thread = qobject_cast<TCPacketThread *>(Socket.data());
    if (!thread) {
        clientSocket_->close();
        return;
    }
    if (thread->Closing() || text.isEmpty())
        return;
    // Set before the push, because the push may start the thread and its first frames must already
    // find the copy in place.
    thread->SetTrafficCopy(&TLogger::Instance(), TrafficKind);
    // With 3 MiB waiting, a text of 2 MiB makes 5 MiB: it is accepted, but lies above the 4 MiB
    // mark, so the answer is Full and reading pauses until the thread is down to 1 MiB. With 15
    // MiB waiting the same text would pass the 16 MiB cap and be refused as Overflow.
    switch (thread->PushRecvText(std::move(text))) {
    case TCPacketThread::Backlog::Room:
        break;
    case TCPacketThread::Backlog::Full:
        clientSocket_->setReadPaused(true); // TCP holds the rest at the server until the thread catches up
        break;
    case TCPacketThread::Backlog::Overflow:
        // The stream cannot go on without the refused bytes: end it, so reconnection applies.
        Log(QStringLiteral("ERROR"), ClassName() + QStringLiteral(".ReadIntoRecvThread > receive backlog full"));
        clientSocket_->close();
        break;
    }
}

// The once rests on writable_, which OnCSocketWrite sets and Reopen clears, so each new connection
// can greet again. This method does not set the flag itself.
void TCSocket::SendGreetingOnce()
{
    if (!RecvThread() || writable_)
        return;
    SendTextByBas("HLO " + EncodeDOP("NORM") + "   \r\n", 0);
}
