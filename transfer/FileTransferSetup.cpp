// The course both controllers share: peer checks, time-outs, the listening side, the direct
// connect tests and the own data client, the relay join, and the transfer thread.
#include "transfer/FileTransferSetup.h"

#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "protocol/MainWindowServices.h"
#include "transfer/CheckConnectThread.h"
#include "transfer/RelayJoin.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace {
// Brings two messengers from their first commands to a running transfer thread. An IPI 2 from the
// peer starts one probe per address; the first to connect names the host and port for a fresh data
// client, whose own addresses and port go to the peer in CSP 0. An accepted connection, or a
// stream won through the relay, ends up in CreateThread, and the thread's window messages come
// back through event(). Completed, Error and Cancelled are the end states that Ended() tests, and
// the incoming commands check it before they act. Status handlers may destroy the controller, so
// code that runs after SetStatus must allow for that.
const QByteArray FileKind = "3";
}

FileTransferController::FileTransferController(MainWindowServices &main, bool sendSide, QObject *parent)
    : QObject(parent)
    , FMain(main)
    , FSendSide(sendSide)
    , FStepTimer(new QTimer(this))
    , FConnectTimer(new QTimer(this))
{
    FStepTimer->setSingleShot(true);
    FStepTimer->setInterval(DefaultStepTimeoutMs);
    connect(FStepTimer, &QTimer::timeout, this, [this] {
        // A side that gives up tells the peer, as a close does: a window that opens late would
        // otherwise wait for ever.
        if (Ended())
            return;
        // Goes out before Fail, because Fail ends in the window's status handler, after which this
        // object may no longer exist.
        TellPeerCancelled();
        Fail(Failure::NoAnswer, QStringLiteral("The peer or the server did not answer"));
    });
    FConnectTimer->setSingleShot(true);
    FConnectTimer->setInterval(ConnectTimeoutMs);
    connect(FConnectTimer, &QTimer::timeout, this, [this] {
        // With the list empty, a success that still arrives from one of these probes finds no
        // match in ProbeSucceeded and is dropped.
        FProbes.clear();
        DirectConnectFailed();
    });
}

FileTransferController::~FileTransferController()
{
    // The thread, the probes and the client go while the members their callbacks use still exist.
    // Left to QObject's clean-up of children, the client would outlive those members. FDataClient
    // is null when the client has gone already, and deleting null does nothing.
    FThread.reset();
    FProbes.clear();
    delete FDataClient.data();
}

void FileTransferController::SetStepTimeoutMs(int ms)
{
    // A step that is already waiting starts its wait anew with this interval.
    FStepTimer->setInterval(ms);
}

void FileTransferController::SetStatus(Status status)
{
    if (FStatus == status)
        return;
    // Stored before the callback, so a handler that asks CurrentStatus() gets the new value. End
    // states are not protected here: ReceiveLAU relies on that to turn Error into Cancelled.
    FStatus = status;
    if (OnStatus)
        OnStatus(status);
}

bool FileTransferController::Ended() const
{
    return FStatus == Status::Completed || FStatus == Status::Error || FStatus == Status::Cancelled;
}

void FileTransferController::Fail(Failure reason, const QString &text)
{
    // The first failure wins: a later one changes neither the reason nor the text. Both are stored
    // before SetStatus, so the status handler can read them.
    if (Ended())
        return;
    FFailure = reason;
    FStepTimer->stop();
    FConnectTimer->stop();
    FErrorText = text;
    TLogThread::Log(QStringLiteral("ERROR"),
                    QStringLiteral("%1.Fail - %2 - %3")
                        .arg(FSendSide ? QStringLiteral("FileSendController") : QStringLiteral("FileRecvController"),
                             QString::fromUtf8(FSessionCode), text));
    if (FThread)
        FThread->SetState(TFileTransferThread::stStopped);
    SetStatus(Status::Error);
}

bool FileTransferController::FromPeer(const QByteArray &senderId) const
{
    // Before a peer is set FPeerId is empty, and without the first test a command with an empty
    // sender would pass as the peer's.
    return !FPeerId.isEmpty() && senderId == FPeerId;
}

void FileTransferController::Expect()
{
    // Starting a running timer restarts it, so waits do not add up: with the default 60000 ms, a
    // call at 0 s and another at 50 s time out at 110 s.
    if (!Ended())
        FStepTimer->start();
}

void FileTransferController::Settled()
{
    FStepTimer->stop();
}

QByteArray FileTransferController::OwnAddresses() const
{
    return FMain.LocalIPText().toUtf8();
}

QByteArray FileTransferController::ExtraAddress() const
{
    return UserInfo ? UserInfo->PublicIP.toUtf8() : QByteArray();
}

void FileTransferController::SendIPI(const QByteArray &code, const QByteArray &addresses,
                                     const QByteArray &extraAddress, const QByteArray &port)
{
    FMain.SendIPI(code, FPeerId, FileKind, QByteArray(), FSessionCode, addresses, extraAddress, port, FSendSide);
}

void FileTransferController::SendCSP(const QByteArray &code, const QByteArray &address, const QByteArray &port)
{
    FMain.SendCSP(code, FPeerId, FileKind, QByteArray(), FSessionCode, address, port, FSendSide);
}

void FileTransferController::SendCGS(const QByteArray &code, const QByteArray &address, const QByteArray &number)
{
    FMain.SendCGS(code, FPeerId, FileKind, QByteArray(), FSessionCode, address, number, FSendSide);
}

void FileTransferController::ReceiveLAU(const QByteArray &senderId, const QByteArray &code, const QByteArray &reason)
{
    if (!FromPeer(senderId) || code != "3")
        return;
    // Only Error with TransferStopped may still become Cancelled; any other end state stays as it
    // is. FailureReason() keeps TransferStopped after the change.
    if (Ended()) {
        // A receiver who cancelled, or whose disk refused, closes its data connection before its
        // word arrives through the servers: the word, come later, names why the transfer stopped.
        if (FStatus == Status::Error && FFailure == Failure::TransferStopped) {
            FPeerEndReason = reason;
            SetStatus(Status::Cancelled);
        }
        return;
    }
    FPeerEndReason = reason;
    FStepTimer->stop();
    if (FThread)
        FThread->SetState(TFileTransferThread::stStopped);
    SetStatus(Status::Cancelled);
}

void FileTransferController::Cancel()
{
    if (Ended())
        return;
    TellPeerCancelled();
    FStepTimer->stop();
    if (FThread)
        FThread->SetState(TFileTransferThread::stStopped);
    SetStatus(Status::Cancelled);
}

void FileTransferController::TellPeerCancelled(const QByteArray &reason)
{
    // Without a peer or a session code nothing is sent and FPeerTold stays false, so a later call
    // can still tell the peer.
    if (FPeerTold || FPeerId.isEmpty() || FSessionCode.isEmpty())
        return;
    FPeerTold = true;
    FMain.SendLAU("3", FPeerId, FileKind, QByteArray(), FSessionCode, reason, QByteArray());
}

void FileTransferController::ReceiveIPI(const QByteArray &senderId, const QByteArray &code, const QByteArray &addresses,
                                        const QByteArray &extraAddress, const QByteArray &port)
{
    if (!FromPeer(senderId) || Ended())
        return;
    if (code == "2") {
        OnIPI(code);
        // Text that is not a number gives port 0, which TryDirectConnect treats as having no host
        // to try.
        TryDirectConnect(addresses, extraAddress, port.toInt());
    } else if (code == "3") {
        Fail(Failure::PeerWindowNotFound, QStringLiteral("The peer has no window of this transfer"));
    } else {
        OnIPI(code);
    }
}

void FileTransferController::ReceiveCSP(const QByteArray &senderId, const QByteArray &code)
{
    if (!FromPeer(senderId) || Ended())
        return;
    if (code == "3")
        Fail(Failure::PeerWindowNotFound, QStringLiteral("The peer has no window of this transfer"));
    else
        OnCSP(code);
}

void FileTransferController::ReceiveCGS(const QByteArray &senderId, const QByteArray &code,
                                        const QByteArray &relayAddress, const QByteArray &relayNumber)
{
    if (!FromPeer(senderId) || Ended())
        return;
    qint32 number = 0;
    const bool valid = TRelayJoin::ParseNumberLine(relayNumber, number);
    OnCGS(code, relayAddress, number, valid);
}

bool FileTransferController::Listen()
{
    const quint16 port = FMain.ActiveInIdTCPServer_TransferFile();
    // Port 0 means there is no local server to connect to. The status and the step timer stay
    // untouched, so a caller that gets false must carry the course on itself.
    if (port == 0) {
        SendIPI("4", QByteArray(), QByteArray(), "0");
        return false;
    }
    SetStatus(Status::Waiting);
    SendIPI("2", OwnAddresses(), ExtraAddress(), QByteArray::number(port));
    Expect();
    return true;
}

void FileTransferController::TryDirectConnect(const QByteArray &addresses, const QByteArray &extraAddress, int port)
{
    // The direct way is tried once in a controller's life: FTriedDirect is never reset, so a
    // repeated IPI 2 starts no second round of probes.
    if (FTriedDirect || FThread)
        return;
    FTriedDirect = true;
    FPeerAddresses = addresses;
    FPeerExtra = extraAddress;
    FPeerPort = port;
    SetStatus(Status::Connecting);
    // From here the connect timer limits the wait instead of the step timer.
    Settled();
    // Line breaks and commas both separate addresses: "a\r\nb,c" with the extra address "d" gives
    // four probes, with Index 0 to 3.
    QStringList hosts =
        QString::fromUtf8(addresses).split(QRegularExpression(QStringLiteral("[\\r\\n,]+")), Qt::SkipEmptyParts);
    if (!extraAddress.trimmed().isEmpty())
        hosts << QString::fromUtf8(extraAddress).trimmed();
    // A port out of range leaves no probes, but the connect timer still runs, so the failure
    // arrives 2000 ms later by the usual way and not from inside this call.
    if (port <= 0 || port > 65535)
        hosts.clear();
    for (const QString &host : std::as_const(hosts)) {
        auto probe = std::make_unique<TCheckIdTCPConnectThread>(this, ConnectTimeoutMs, quint16(port), host.trimmed());
        probe->Index = int(FProbes.size());
        probe->OnConnectSuccess = [this](TCheckIdTCPConnectThread *p) {
            ProbeSucceeded(p);
        };
        probe->start();
        FProbes.push_back(std::move(probe));
    }
    FConnectTimer->start();
}

void FileTransferController::ProbeSucceeded(TCheckIdTCPConnectThread *probe)
{
    // Only the first probe that connects counts, and only one this course still holds.
    if (!FConnectTimer->isActive() || Ended() ||
        std::none_of(FProbes.begin(), FProbes.end(), [probe](const auto &p) { return p.get() == probe; }))
        return;
    // Stopping the timer also shuts out the other probes, since the test above needs it active.
    // The probes stay in FProbes because the winner is still inside its own callback.
    FConnectTimer->stop();
    const QString host = probe->Host();
    const quint16 port = probe->Port();
    for (auto &p : FProbes)
        if (p.get() != probe)
            p->Cancel();
    ConnectOwnClient(host, port);
}

void FileTransferController::ConnectOwnClient(const QString &host, quint16 port)
{
    auto *client = new QTcpSocket(this);
    FDataClient = client;
    auto *timeout = new QTimer(client);
    timeout->setSingleShot(true);
    // A failure is reported from inside the socket's own notification, and what follows may end
    // the data client: the client is let go first and the course goes on at the next turn.
    auto giveUp = [this, client] {
        // Disconnected first, so that nothing abort() emits comes back to this controller. The
        // queued call is dropped if the controller is destroyed before it runs.
        client->disconnect(this);
        client->abort();
        client->deleteLater();
        if (FDataClient == client)
            FDataClient = nullptr;
        QMetaObject::invokeMethod(
            this, [this] { DirectConnectFailed(); }, Qt::QueuedConnection);
    };
    connect(timeout, &QTimer::timeout, client, giveUp);
    connect(client, &QTcpSocket::connected, this, [this, client, timeout] {
        timeout->stop();
        client->disconnect(this);
        // Where this side connects from: the peer finds the connection by these.
        const QByteArray from = OwnAddresses().replace("\r\n", ",") + ',' + ExtraAddress();
        SendCSP("0", from, QByteArray::number(client->localPort()));
        Expect();
    });
    connect(client, &QTcpSocket::errorOccurred, this, [timeout, giveUp] {
        // The running timer marks the attempt as undecided. Once it has stopped, by connecting or
        // by timing out, an error no longer counts, so giveUp runs at most once.
        if (!timeout->isActive())
            return;
        timeout->stop();
        giveUp();
    });
    // This limit comes on top of the probes' own, so the direct way can take up to about 4000 ms
    // before it fails.
    timeout->start(ConnectTimeoutMs);
    client->connectToHost(host, port);
}

bool FileTransferController::StartAsServer(QTcpSocket *connection)
{
    if (FThread || Ended() || !connection)
        return false;
    auto stream = TSocketPeerStream::FromSocket(connection);
    if (!stream)
        return false;
    CreateThread(std::move(stream), false, false, 0);
    return true;
}

void FileTransferController::JoinRelay(const QString &address, std::function<void(qint32)> done)
{
    // Set before the join has succeeded, so ViaRelay() is true while it runs and also after it
    // fails.
    FRelayAddress = address;
    const QByteArray ownId = UserInfo ? UserInfo->UserID.toUtf8() : QByteArray();
    delete FRelayJoin;
    FRelayJoin = new TRelayJoin(
        address, ownId,
        [this, done](QTcpSocket *socket, qint32 number) {
            // This runs from inside the join object, which therefore must not be deleted on the
            // spot.
            FRelayJoin->deleteLater();
            FRelayJoin = nullptr;
            FRelayStream = socket ? TSocketPeerStream::FromSocket(socket) : nullptr;
            if (!FRelayStream) {
                SendCGS("21", QByteArray(), QByteArray());
                Fail(Failure::RelayJoinFailed, QStringLiteral("Cannot join the relay server ") + FRelayAddress);
                return;
            }
            // The number and the stream are both in place before done runs, so it can build on
            // either.
            FMyRelayNo = number;
            done(number);
        },
        this);
    SetStatus(Status::Relay);
    FRelayJoin->Start();
}

void FileTransferController::StopThreadForRelay()
{
    if (FThread) {
        // event() changes the status for stDone and stStopped only, so this stop does not fail the
        // course. wait() blocks the caller until the thread has finished, and only then is it
        // destroyed.
        FThread->SetState(TFileTransferThread::stToRelay);
        FThread->wait();
        FThread.reset();
    }
    // This may run inside a notification of the data client: it goes at the next turn.
    if (QTcpSocket *client = FDataClient.data()) {
        client->disconnect(this);
        client->abort();
        client->deleteLater();
        FDataClient = nullptr;
    }
}

void FileTransferController::CreateThread(std::unique_ptr<TPeerStream> stream, bool relay, bool isClient,
                                          qint32 peerRelayNo)
{
    Settled();
    FThread = MakeThread(std::move(stream), relay, isClient);
    // The thread has its relay numbers, and the window has set its events, before ThreadReady()
    // lets the subclass go on.
    FThread->SetRelayNumbers(FMyRelayNo, peerRelayNo);
    if (OnThreadCreated)
        OnThreadCreated(FThread.get());
    ThreadReady();
}

bool FileTransferController::event(QEvent *e)
{
    if (e->type() != platform::WindowMessageEvent::type())
        return QObject::event(e);
    const auto *m = static_cast<platform::WindowMessageEvent *>(e);
    // The window may end this course from its status handler.
    const QPointer<FileTransferController> self(this);
    if (m->Msg == TFileTransferThread::WM_FILETRANSFER_STATE && FThread) {
        if (m->WParam == TFileTransferThread::stDone) {
            // The status changes before the message is passed on below, so the window's message
            // handler already sees the end state. A stop that follows Cancel or Fail finds the
            // course ended and reports no second failure.
            SetStatus(Status::Completed);
        } else if (m->WParam == TFileTransferThread::stStopped && !Ended()) {
            Fail(Failure::TransferStopped, QStringLiteral("The transfer stopped"));
        }
    }
    if (self && OnThreadMessage)
        OnThreadMessage(m->Msg, m->WParam, m->LParam, m->Payload);
    return true;
}
