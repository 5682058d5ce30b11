/*
 * Runs the part of a peer transfer that the sending and receiving side share: a thread loop that
 * collects fixed-size records, handles keep-alives and resend requests itself, and hands every
 * other record to the subclass. Each turn of run goes through BeforeRead, ReadNextRecord and
 * ProcessPacketData until one of them or a stop ends it. Records leave through WriteRecord, which
 * remembers the last one for a resend. FState leaves stRunning once, and that change shuts the
 * connection down and tells the owner. Callbacks are queued onto the owner's thread with copied
 * values.
 */
#include "transfer/FileTransferThread.h"

#include "core/LogThread.h"
#include "platform/BlockingStream.h"
#include "transfer/DmFileEncrypt.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QTcpSocket>

// --- TSocketPeerStream ---

namespace {

// A result without a case of its own becomes Error, so callers only have to tell a time-out, after
// which reading may go on, from an ending.
TPeerStream::Result Map(platform::BlockingStream::Result r)
{
    switch (r) {
    case platform::BlockingStream::Result::Ok:
        return TPeerStream::Result::Ok;
    case platform::BlockingStream::Result::Timeout:
        return TPeerStream::Result::Timeout;
    case platform::BlockingStream::Result::Closed:
        return TPeerStream::Result::Closed;
    default:
        return TPeerStream::Result::Error;
    }
}

} // namespace

TSocketPeerStream::TSocketPeerStream(std::unique_ptr<platform::BlockingStream> stream)
    : FStream(std::move(stream))
{
    // Room for several records each way.
    FStream->SetBufferSizes(4 * 1024 * 1024);
}

TSocketPeerStream::~TSocketPeerStream() = default;

std::unique_ptr<TPeerStream> TSocketPeerStream::FromSocket(QTcpSocket *socket)
{
    std::unique_ptr<platform::BlockingStream> stream(platform::BlockingStream::FromSocket(socket));
    if (!stream)
        return nullptr;
    return std::make_unique<TSocketPeerStream>(std::move(stream));
}

TPeerStream::Result TSocketPeerStream::ReadSome(char *buffer, qint64 max, int timeoutMs, qint64 &got)
{
    return Map(FStream->ReadSome(buffer, max, timeoutMs, got));
}

TPeerStream::Result TSocketPeerStream::WriteAll(const char *data, qint64 n, int timeoutMs)
{
    return Map(FStream->WriteAll(data, n, timeoutMs));
}

void TSocketPeerStream::Shutdown()
{
    FStream->Shutdown();
}

QString TSocketPeerStream::ErrorText() const
{
    return FStream->LastErrorText();
}

// --- TFileTransferThread ---

TFileTransferThread::TFileTransferThread(QObject *owner, const QList<TFileTransferInfo> &files, bool isRelay,
                                         bool isClient, std::unique_ptr<TPeerStream> connection, quint8 side)
    : FOwner(owner)
    , FFileList(files)
    , FIsRelay(isRelay)
    , FIsClient(isClient)
    , FSide(side)
    , FConnection(std::move(connection))
    , FTextRecord(isRelay)
    , FReadRecord(isRelay)
{}

TFileTransferThread::~TFileTransferThread()
{
    // The shutdown comes before wait because it makes a blocked read return; otherwise the
    // destructor could sit here for up to a whole ping interval.
    if (FConnection)
        FConnection->Shutdown();
    requestInterruption();
    wait();
}

void TFileTransferThread::SetEncryptInfo(quint8 encryptType, const QString &password, const QString &tempFolder)
{
    FEncryptType = encryptType;
    FPassword = password;
    FTempFolder = tempFolder;
}

void TFileTransferThread::SetRelayNumbers(qint32 myRelayNo, qint32 peerRelayNo)
{
    FMyRelayNo = myRelayNo;
    FPeerRelayNo = peerRelayNo;
}

void TFileTransferThread::SetTimeouts(int pingIntervalMs, int idleLimitMs, int peerWorkLimitMs)
{
    FPingIntervalMs = pingIntervalMs;
    FIdleLimitMs = idleLimitMs;
    FPeerWorkLimitMs = peerWorkLimitMs;
}

const TDmFileEncrypt *TFileTransferThread::Encrypt() const
{
    return FEncrypt ? FEncrypt : DmFileEncrypt;
}

int TFileTransferThread::State() const
{
    return FState.load();
}

void TFileTransferThread::SetState(int newState)
{
    {
        // Test and store share one lock, so of two threads ending the transfer at once only the
        // first succeeds. After stDone, the closing SetState(stStopped) in run changes nothing and
        // posts nothing.
        QMutexLocker locker(&FLock);
        if (FState.load() == newState || FState.load() != stRunning)
            return;
        FState.store(newState);
    }
    // Whoever opened the connection, a stop must end a read the thread is blocked in.
    if (FConnection)
        FConnection->Shutdown();
    Post(WM_FILETRANSFER_STATE, newState, QVariant());
}

void TFileTransferThread::Post(quint32 msg, qintptr wParam, const QVariant &payload)
{
    platform::PostMessage(FOwner.data(), msg, wParam, FSide, payload);
}

void TFileTransferThread::PostLog(const QString &kind, const QString &text)
{
    // The log line names the side, the owner's copy does not: for a relayed sender, "Disconnected"
    // is logged as "TFileSendTransferThread.Event - (GW) Disconnected", while the owner gets the
    // kind and "(GW) Disconnected".
    const QString line = QStringLiteral("%1.%2 - %3")
                             .arg(FSide == SideSend ? QStringLiteral("TFileSendTransferThread")
                                                    : QStringLiteral("TFileRecvTransferThread"),
                                  kind == QLatin1String("ERROR") ? QStringLiteral("Error") : QStringLiteral("Event"),
                                  LogPrefix() + text);
    TLogThread::Log(kind, line);
    Post(WM_FILETRANSFER_LOG, 0, QStringList{kind, LogPrefix() + text});
}

void TFileTransferThread::Fail(const QString &text)
{
    // Posted ahead of the state, so the reason is already on its way to the owner when the stop
    // follows.
    PostLog(QStringLiteral("ERROR"), text);
    SetState(stStopped);
}

void TFileTransferThread::DoProgress(qint64 position, qint64 transferSize)
{
    if (!OnProgress || !FOwner)
        return;
    TTransferProgress snapshot{FCurrentIndex, FBlockSize, FResumeOffset, position, transferSize};
    // The handler is copied along with the snapshot: the queued call uses nothing of this object
    // and may still run after the thread has moved on or is gone.
    auto handler = OnProgress;
    QMetaObject::invokeMethod(
        FOwner.data(), [handler, snapshot] { handler(snapshot); }, Qt::QueuedConnection);
}

void TFileTransferThread::DoFileState(int fileState)
{
    FFileState = fileState;
    // The entry keeps the state as well, which is how Files() can report it after the end. An
    // index outside the list only skips this step.
    if (FCurrentIndex >= 0 && FCurrentIndex < FFileList.size())
        FFileList[FCurrentIndex].FileState = fileState;
    if (!OnFileState || !FOwner)
        return;
    auto handler = OnFileState;
    const int index = FCurrentIndex;
    QMetaObject::invokeMethod(
        FOwner.data(), [handler, fileState, index] { handler(fileState, index); }, Qt::QueuedConnection);
}

bool TFileTransferThread::WriteRecord(TPeerRecord &record)
{
    if (isInterruptionRequested() || !FConnection || State() != stRunning)
        return false;
    // Kept as a pointer, not a copy: the record must outlive this call, because ResendLast writes
    // from the same object.
    FLastWritten = &record;
    const TPeerStream::Result r = FConnection->WriteAll(record.Bytes().constData(), record.Size(), WriteTimeoutMs);
    if (r == TPeerStream::Result::Ok) {
        // The peer cannot answer before it has this record.
        if (record.Command() != "PNG")
            FSilence.restart();
        return true;
    }
    // Once the state has changed, a failed write is the expected result of the shutdown in
    // SetState and is not logged as an error.
    if (State() == stRunning)
        PostLog(QStringLiteral("ERROR"),
                QStringLiteral("SendPacketData - ") +
                    (r == TPeerStream::Result::Timeout ? QStringLiteral("write time-out") : FConnection->ErrorText()));
    return false;
}

bool TFileTransferThread::SendPacketData(const char *command, qint32 index, const QByteArray &text)
{
    FTextRecord.SetHeader(FPeerRelayNo, command, index);
    FTextRecord.SetText(text);
    return WriteRecord(FTextRecord);
}

bool TFileTransferThread::ResendLast()
{
    // A request that comes before anything was written counts as served.
    return FLastWritten ? WriteRecord(*FLastWritten) : true;
}

bool TFileTransferThread::ReadNextRecord()
{
    const int size = FReadRecord.Size();
    char *buffer = FReadRecord.Bytes().data();
    qint64 filled = 0;
    // A record may arrive in several pieces. A time-out keeps what is already in the buffer, so a
    // ping sent in the middle of a record loses nothing. With the default times and no peer work,
    // a waiting side pings after about 15, 30 and 45 s and gives up at about 60 s.
    while (filled < size) {
        if (isInterruptionRequested() || State() != stRunning)
            return false;
        qint64 got = 0;
        const TPeerStream::Result r = FConnection->ReadSome(buffer + filled, size - filled, FPingIntervalMs, got);
        if (r == TPeerStream::Result::Ok) {
            filled += got;
            continue;
        }
        if (r != TPeerStream::Result::Timeout) {
            // Only an ending that this side did not cause is reported as a disconnect.
            if (State() == stRunning) {
                PostLog(QStringLiteral("EVENT"), QStringLiteral("Disconnected"));
                ReportDisconnected();
            }
            return false;
        }
        if (AwaitsPeer() && FSilence.elapsed() >= SilenceLimitMs()) {
            // The connection is given up: the owner learns it before the end of the transfer.
            ReportDisconnected();
            Fail(QStringLiteral("Read time-out: no record for %1 s").arg(FSilence.elapsed() / 1000));
            return false;
        }
        // A waiting side tells the peer (and a relay) that it is still there.
        FPingOutstanding = true;
        SendPacketData("PNG", 0, QByteArray());
    }
    return true;
}

void TFileTransferThread::ReportDisconnected()
{
    if (OnDisconnected && FOwner)
        QMetaObject::invokeMethod(FOwner.data(), OnDisconnected, Qt::QueuedConnection);
}

qint64 TFileTransferThread::SilenceLimitMs() const
{
    // The work comes from the peer's listing: bounded before it is scaled, so that no size
    // overflows the sum.
    const qint64 maxWork = qint64(FPeerWorkLimitMs) * PeerWorkBytesPerSecond / 1000;
    const qint64 work = qBound<qint64>(0, PeerWorkBytes(), maxWork);
    return FIdleLimitMs + work * 1000 / PeerWorkBytesPerSecond;
}

void TFileTransferThread::run()
{
    // Started before the first read, since the elapsed time of a timer that never started means
    // nothing.
    FSilence.start();
    while (!isInterruptionRequested() && State() == stRunning && FConnection) {
        if (!BeforeRead())
            break;
        if (!ReadNextRecord())
            break;
        // Only the peer's records end a silence: a relay answers keep-alives by itself.
        if (FReadRecord.Command() != "PNG")
            FSilence.restart();
        if (FReadRecord.Command() == "PNG") {
            // A relay answers a keep-alive with one; answering the answer would never end.
            if (FIsRelay && !FPingOutstanding)
                SendPacketData("PNG", 0, QByteArray());
            // An arriving PNG settles this side's open ping, so over a relay the next unasked one
            // is answered again.
            FPingOutstanding = false;
            continue;
        }
        if (FReadRecord.Command() == "RSD") {
            ResendLast();
            continue;
        }
        ProcessPacketData(FReadRecord);
    }
    // The loop ended without a state (the peer went away): the transfer did not complete.
    SetState(stStopped);
}
