/*
 * Uploads a queue of files to the file server over one TCP connection, from a worker thread that
 * owns the socket. run connects, sends the login record and takes one entry at a time: UploadOne
 * makes an enciphered copy if asked, and Send writes a header record and the content, then waits
 * for the server's answer. Failures while sending or reading travel as exceptions up to a Report.
 * FState, guarded by FLock, leaves stRunning once; the blocking loops poll it, so another thread
 * can stop an upload without touching the socket. Callbacks run directly on the worker thread,
 * while window messages are posted to the owner.
 */
#include "transfer/FileUpDownThread.h"

#include "core/Cp949.h"
#include "core/LogThread.h"
#include "transfer/DmFileEncrypt.h"
#include "transfer/FileUpDownRecord.h"
#include "transfer/TransferQueue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QUuid>

#include <stdexcept>

namespace {

constexpr quint8 UploadKind = 0;
// Blocking calls wait in slices this long, so a cancel from the owner's thread closes the socket
// within one slice.
constexpr int SliceMs = 20;

// The text is held as UTF-8 and read back with fromStdString, so messages and paths outside ASCII
// survive the trip through what().
struct UploadError : std::runtime_error
{
    explicit UploadError(const QString &message)
        : std::runtime_error(message.toStdString())
    {}
};

const QString ClosedByServer = QStringLiteral("Connection closed by the server");
const QString ClosedByCancel = QStringLiteral("Connection closed");

} // namespace

TFileUpDownThread::TFileUpDownThread(QObject *owner, const QString &account, const QString &password,
                                     const QString &host, int port, quint8 kind)
    : FOwner(owner)
    , FAccount(account)
    , FPassword(password)
    , FHost(host)
    , FPort(port)
    , FKind(kind)
{}

TFileUpDownThread::~TFileUpDownThread()
{
    requestInterruption();
    {
        // Set directly instead of through SetState, which would also post WM_FILEUPDOWN_STATE. The
        // closing SetState in run then finds the state changed and posts nothing either.
        QMutexLocker lock(&FLock);
        if (FState == stRunning)
            FState = stStopped; // the worker closes its socket at its next slice; nobody listens now
    }
    wait();
}

void TFileUpDownThread::AddFile(const QString &remoteName, const QString &localPath)
{
    // Entries may join while the worker runs, because it asks for the count again before each
    // file. Once it has found the queue used up it is done, and a later entry stays unsent.
    QMutexLocker lock(&FLock);
    FQueue.append(TransferQueue::MakeEntry(remoteName, localPath));
}

int TFileUpDownThread::GetFileCount() const
{
    QMutexLocker lock(&FLock);
    return int(FQueue.size());
}

QString TFileUpDownThread::QueueEntry(int index) const
{
    QMutexLocker lock(&FLock);
    // An index outside the queue gives an empty string.
    return FQueue.value(index);
}

int TFileUpDownThread::State() const
{
    QMutexLocker lock(&FLock);
    return FState;
}

void TFileUpDownThread::SetState(int value)
{
    {
        // The first end wins: after stDone, the stStopped that run sets last has no effect. The
        // message is posted only after the lock is released.
        QMutexLocker lock(&FLock);
        if (FState == value || FState != stRunning)
            return;
        FState = value;
    }
    Post(WM_FILEUPDOWN_STATE, value);
}

void TFileUpDownThread::Post(quint32 msg, qintptr wParam, const QVariant &payload)
{
    platform::PostMessage(FOwner.data(), msg, wParam, FKind, payload);
}

void TFileUpDownThread::Report(const QString &message)
{
    // Reporting changes neither FState nor FFailed; whether the upload goes on is up to the
    // caller.
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFileUpDownUploadThread.Execute - ") + message);
    if (OnException)
        OnException(this, message, 0);
}

bool TFileUpDownThread::SocketOpen() const
{
    return FSocket && FSocket->state() == QAbstractSocket::ConnectedState;
}

void TFileUpDownThread::CloseSocket()
{
    if (!FSocket)
        return;
    // Read before the abort, which ends the connected state. A second call, as run makes after a
    // cancel, therefore does not repeat OnDisconnect.
    const bool wasOpen = SocketOpen();
    FSocket->abort();
    if (wasOpen && OnDisconnect)
        OnDisconnect(this);
}

bool TFileUpDownThread::Connect()
{
    FSocket->abort();
    FSocket->connectToHost(FHost, quint16(FPort));
    QElapsedTimer timer;
    timer.start();
    while (!FSocket->waitForConnected(SliceMs)) {
        if (FSocket->state() == QAbstractSocket::UnconnectedState || State() != stRunning ||
            timer.elapsed() > StreamTimeoutMs) {
            // A cancel is named as such even if the socket holds an error too; the time-out text
            // is left for a socket with no error of its own.
            const QString error = State() != stRunning ? ClosedByCancel
                                  : FSocket->error() != QAbstractSocket::UnknownSocketError
                                      ? FSocket->errorString()
                                      : QStringLiteral("Socket timeout");
            if (OnError)
                OnError(this, int(FSocket->error()));
            FSocket->abort();
            Report(error);
            return false;
        }
    }
    if (OnConnect)
        OnConnect(this);
    return true;
}

void TFileUpDownThread::SendAll(const QByteArray &bytes)
{
    if (!SocketOpen())
        throw UploadError(ClosedByServer);
    // write only puts the bytes in the socket's buffer. The loop below waits until that is empty,
    // so a large file never piles up in memory beyond the piece being sent.
    if (FSocket->write(bytes) != bytes.size())
        throw UploadError(FSocket->errorString());
    QElapsedTimer idle;
    idle.start();
    while (FSocket->bytesToWrite() > 0) {
        const qint64 before = FSocket->bytesToWrite();
        FSocket->waitForBytesWritten(SliceMs);
        if (State() != stRunning) {
            // Closed before the throw, so that UploadOne finds no connection and sets FFailed
            // instead of going on to the next file.
            CloseSocket();
            throw UploadError(ClosedByCancel);
        }
        if (!SocketOpen())
            throw UploadError(ClosedByServer);
        // The limit applies to time without progress: a slow line that keeps taking bytes is not
        // cut off, however long the file takes.
        if (FSocket->bytesToWrite() < before)
            idle.restart();
        else if (idle.elapsed() > StreamTimeoutMs)
            throw UploadError(QStringLiteral("Socket timeout"));
    }
}

QByteArray TFileUpDownThread::ReadRecord(qint64 sent)
{
    QByteArray record;
    QElapsedTimer turn, waiting;
    turn.start();
    waiting.start();
    while (record.size() < TFileUpDownRecord::Bytes) {
        // Looked at before the state and the connection, so an answer that arrived just before the
        // server closed is still read.
        if (FSocket->bytesAvailable() > 0) {
            record += FSocket->read(TFileUpDownRecord::Bytes - record.size());
            continue;
        }
        if (State() != stRunning) {
            CloseSocket();
            throw UploadError(ClosedByCancel);
        }
        if (!SocketOpen())
            throw UploadError(ClosedByServer);
        // This timer runs from the start of the call, and a partly received record does not
        // restart it. Closing the socket keeps a late answer from being taken for that of the next
        // file.
        if (waiting.elapsed() >= FAnswerTimeoutMs) {
            CloseSocket();
            throw UploadError(QStringLiteral("Socket timeout: no answer from the file server"));
        }
        // The count does not change while waiting, but the regular step lets ProgressStep notice
        // an interruption request.
        if (turn.elapsed() >= AnswerWaitMs) {
            ProgressStep(sent);
            turn.restart();
        }
        FSocket->waitForReadyRead(SliceMs);
    }
    return record;
}

void TFileUpDownThread::ProgressStep(qint64 sent)
{
    // Turns an interruption request into a state change, which the loops in SendAll and ReadRecord
    // act on by closing the socket and throwing.
    if (isInterruptionRequested()) {
        SetState(stStopped);
        return;
    }
    if (OnProgress)
        OnProgress(this, sent);
}

TFileUpDownUploadThread::TFileUpDownUploadThread(QObject *owner, const QString &account, const QString &password,
                                                 const QString &host, int port)
    : TFileUpDownThread(owner, account, password, host, port, UploadKind)
    , Encrypt(DmFileEncrypt)
{}

TFileUpDownUploadThread::~TFileUpDownUploadThread() = default;

void TFileUpDownUploadThread::SetEncryptInfo(quint8 type, const QString &password, const QString &tempFolder)
{
    // The worker reads these fields without a lock, so they have to be set before start.
    FEncryptType = type;
    FEncryptPassword = password;
    FTempFolder = tempFolder;
}

void TFileUpDownUploadThread::run()
{
    // Created inside run so that the socket belongs to the worker thread, where its blocking calls
    // are made. FSocket is cleared again before this local goes out of scope.
    QTcpSocket socket;
    FSocket = &socket;
    if (Connect()) {
        try {
            TFileUpDownRecord login;
            login.Command = TFileUpDownRecord::CommandLogin;
            login.Text30 = Cp949::fromUnicode(FAccount);
            login.Text100 = Cp949::fromUnicode(FPassword);
            SendAll(login.ToBytes());
        } catch (const std::exception &e) {
            Report(QString::fromStdString(e.what()));
        }
        for (;;) {
            if (State() != stRunning)
                break;
            if (isInterruptionRequested()) {
                Report(QStringLiteral("Upload terminated"));
                break;
            }
            // Tested before the count, or a last entry that set FFailed would end in stDone.
            if (FFailed)
                break;
            if (FIndex >= GetFileCount()) {
                SetState(stDone);
                break;
            }
            if (!SocketOpen()) { // closed between two files
                Report(ClosedByServer);
                break;
            }
            QThread::msleep(FileGapMs);
            UploadOne();
        }
    }
    CloseSocket();
    FSocket = nullptr;
    SetState(stStopped); // every end that is not "all done" is a stop
}

void TFileUpDownUploadThread::UploadOne()
{
    QString remoteName, localPath;
    TransferQueue::SplitEntry(QueueEntry(FIndex), remoteName, localPath);
    // Advanced before the attempt, so each entry is tried once whatever comes of it.
    ++FIndex;
    // A missing file ends the whole run, not just this entry, because FFailed stops the loop in
    // run.
    if (!QFileInfo(localPath).isFile()) {
        Report(QStringLiteral("Not Exists File : ") + localPath);
        FFailed = true;
        return;
    }
    // The folder keeps its backslash: "attach\a.txt" has it at 6 and splits into "attach\" and
    // "a.txt". Without a backslash the position is -1, which leaves the folder empty and the whole
    // name as the file.
    const qsizetype slash = remoteName.lastIndexOf(QLatin1Char('\\'));
    const QString remoteFolder = remoteName.left(slash + 1);
    const QString remoteFile = remoteName.mid(slash + 1);

    QString uploadPath = localPath;
    if (FEncryptType != 0) {
        // A name of its own: two uploads of one remote name must not share a copy.
        uploadPath = QDir(FTempFolder).filePath(QUuid::createUuid().toString(QUuid::Id128) +
                                                TDmFileEncrypt::GetFileExtByEncryptType(FEncryptType));
        Post(WM_FILEUPDOWN_ENCRYPT, 1);
        // Preset to failure, so that without a module the code takes the error path with the text
        // below.
        bool failed = true;
        QString result = QStringLiteral("No encryption module");
        if (Encrypt)
            Encrypt->EncryptFile(FEncryptType, FEncryptPassword, localPath, uploadPath, failed, result);
        if (failed) {
            TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFileUpDownUploadThread.Encrypt - ") + result);
            Post(WM_FILEUPDOWN_ENCRYPT, 2);
            Post(WM_FILEUPDOWN_ERROR, 0, result);
            FFailed = true;
            return;
        }
        Post(WM_FILEUPDOWN_ENCRYPT, 3);
        Post(WM_FILEUPDOWN_ENCRYPT, 0);
    }
    try {
        Send(uploadPath, remoteFolder, remoteFile);
    } catch (const std::exception &e) {
        Report(QString::fromStdString(e.what()));
        // Without a connection the rest cannot go; with one the next file still may.
        if (!SocketOpen())
            FFailed = true;
    }
    // Reached after a failed send too, since the catch does not return. The test matters: without
    // encryption uploadPath is the user's own file, which must not be removed.
    if (FEncryptType != 0)
        QFile::remove(uploadPath);
}

void TFileUpDownUploadThread::Send(const QString &uploadPath, const QString &remoteFolder, const QString &remoteFile)
{
    QFile file(uploadPath);
    if (!file.open(QIODevice::ReadOnly))
        throw UploadError(file.errorString() + QStringLiteral(" : ") + uploadPath);
    const qint64 size = file.size();

    TFileUpDownRecord header;
    header.Command = TFileUpDownRecord::CommandUpload;
    header.Text30 = Cp949::fromUnicode(remoteFolder);
    header.Text100 = Cp949::fromUnicode(remoteFile);
    header.Size = quint64(size);
    SendAll(header.ToBytes());

    if (OnUploadBegin)
        OnUploadBegin(this, size);
    qint64 sent = 0;
    // The body runs once even for an empty file: nothing is sent after the header, but progress is
    // still reported with 0.
    do {
        const QByteArray piece = file.read(PieceBytes);
        // Nothing read before the announced size is reached means the file failed or became
        // shorter; without the throw the loop would never end.
        if (piece.isEmpty() && sent < size)
            throw UploadError(file.errorString() + QStringLiteral(" : ") + uploadPath);
        if (!piece.isEmpty())
            SendAll(piece);
        sent += piece.size();
        ProgressStep(sent);
    } while (sent < size);

    for (;;) {
        // Records with another command are dropped, and each new call starts the answer time-out
        // afresh.
        const QByteArray answer = ReadRecord(sent);
        if (TFileUpDownRecord::FromBytes(answer).Command != TFileUpDownRecord::CommandUploaded)
            continue; // not the answer to this upload
        if (OnUploadEnd)
            OnUploadEnd(this);
        if (OnAnswer)
            OnAnswer(this, answer);
        return;
    }
}
