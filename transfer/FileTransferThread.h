#pragma once
// The data path of a transfer between two messengers: one thread on each side of one TCP
// connection (direct, or through a relay server), exchanging fixed records (PeerRecords.h).
//
// The receiving thread drives: it asks for each entry (RQF), tells the sender where to start a
// file (RDF, resume), and acknowledges every data block (RVF). The sending thread answers with a
// status letter (RSF), the size (SZF), the CRC text (SCF) and the data blocks (SDF). One data
// record is in flight at a time; to keep the line busy the receiver acknowledges a block once
// it is in memory and writes it while the next one travels, and the sender reads its next block
// ahead while it waits. CRCs are computed in the same pass as the data: the sender's SCF goes out
// when the last block of a file has been read, before that block.
//
// The threads never touch the owner's objects: their progress and file-state events reach the
// owner as queued calls carrying a snapshot, and their window messages as posted events. A stop
// (SetState) shuts the connection down, which ends a read the thread is blocked in, whoever
// opened the connection.

#include "platform/Messages.h"
#include "protocol/FileTransferInfo.h"
#include "transfer/BlockWriter.h"
#include "transfer/PeerRecords.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

class QFile;
class TDmFileEncrypt;
namespace platform {
class BlockingStream;
}

// The connection a transfer thread works on.
class TPeerStream
{
public:
    enum class Result { Ok, Timeout, Closed, Error };
    virtual ~TPeerStream() = default;
    // What has arrived, at most max bytes, waiting up to timeoutMs for the first one.
    virtual Result ReadSome(char *buffer, qint64 max, int timeoutMs, qint64 &got) = 0;
    virtual Result WriteAll(const char *data, qint64 n, int timeoutMs) = 0;
    // Any thread: ends the connection; blocked calls return.
    virtual void Shutdown() = 0;
    virtual QString ErrorText() const { return QString(); }
};

// A TCP connection handed over by a main-thread socket.
class TSocketPeerStream final : public TPeerStream
{
public:
    explicit TSocketPeerStream(std::unique_ptr<platform::BlockingStream> stream);
    ~TSocketPeerStream() override;
    // Null when the socket is not connected (the socket is deleted either way).
    static std::unique_ptr<TPeerStream> FromSocket(class QTcpSocket *socket);
    Result ReadSome(char *buffer, qint64 max, int timeoutMs, qint64 &got) override;
    Result WriteAll(const char *data, qint64 n, int timeoutMs) override;
    void Shutdown() override;
    QString ErrorText() const override;

private:
    std::unique_ptr<platform::BlockingStream> FStream;
};

// What the owner reads after a data block.
struct TTransferProgress
{
    int CurrentIndex = 0;
    int BlockSize = 0;
    qint64 ResumeOffset = 0;
    qint64 Position = 0;     // bytes of the current file done
    qint64 TransferSize = 0; // bytes of the current file that travel
};

class TFileTransferThread : public QThread
{
public:
    static constexpr quint32 WM_FILETRANSFER_STATE = 0x96A9;     // wParam state, lParam side
    static constexpr quint32 WM_FILETRANSFER_FILEPATH = 0x96AA;  // payload QStringList{listed, actual}
    static constexpr quint32 WM_FILETRANSFER_CRCFAIL = 0x96AB;   // payload text, lParam side
    static constexpr quint32 WM_FILETRANSFER_CRYPTFAIL = 0x96AC; // payload text, lParam side
    static constexpr quint32 WM_FILETRANSFER_LOG = 0x96B2;       // payload QStringList{kind, text}

    enum : int { stRunning = 0, stStopped = 1, stDone = 2, stToRelay = 3 };
    enum : int {
        fsNone = 0,
        fsDecrypting = 1,
        fsDecryptFailed = 2,
        fsDecrypted = 3,
        fsCrcCheck = 4,
        fsCrcFailed = 5,
        fsCrcOk = 6,
        // The receiver wrote nothing for the entry: its name was refused or its target could
        // not be made.
        fsSkipped = 7
    };
    enum : quint8 { SideSend = 0, SideRecv = 1 };

    // A side that waits sends PNG this often; a peer that owes an answer and sends no record for
    // IdleLimitMs ends the transfer.
    static constexpr int PingIntervalMs = 15000;
    static constexpr int IdleLimitMs = 60000;
    static constexpr int WriteTimeoutMs = 60000;
    // Work a side knows the peer does on its own files before it answers (summing a CRC,
    // deciphering) sends nothing over the connection, and older peers never say they are busy:
    // the limit grows by that work at this pace, slow enough for a sluggish disk.
    static constexpr qint64 PeerWorkBytesPerSecond = 4 * 1024 * 1024;
    // However large the listed work, it lends a silent peer at most this long beyond the idle
    // limit: a real disk sums a file many times faster than the pace above.
    static constexpr int PeerWorkLimitMs = 60 * 60 * 1000;

    ~TFileTransferThread() override;

    // Before start.
    void SetEncryptInfo(quint8 encryptType, const QString &password, const QString &tempFolder);
    void SetRelayNumbers(qint32 myRelayNo, qint32 peerRelayNo);
    void SetTimeouts(int pingIntervalMs, int idleLimitMs, int peerWorkLimitMs = PeerWorkLimitMs);
    // The module that decrypts: the program's instance unless set.
    void SetEncryptModule(const TDmFileEncrypt *module) { FEncrypt = module; }

    // Any thread. Leaves the running state once: the connection is shut down (ending any read)
    // and WM_FILETRANSFER_STATE is posted.
    void SetState(int newState);
    int State() const;
    bool IsRelay() const { return FIsRelay; }
    quint8 Side() const { return FSide; }
    // The entries with what the thread learnt (TransferSize, CRC, FileState); read it once the
    // thread has finished.
    QList<TFileTransferInfo> Files() const { return FFileList; }

    // Called on the owner's thread, queued, with a snapshot.
    std::function<void(const TTransferProgress &)> OnProgress;
    std::function<void(int fileState, int index)> OnFileState;
    std::function<void()> OnDisconnected;

protected:
    TFileTransferThread(QObject *owner, const QList<TFileTransferInfo> &files, bool isRelay, bool isClient,
                        std::unique_ptr<TPeerStream> connection, quint8 side);

    void run() override;
    // One turn before each read; false ends the loop.
    virtual bool BeforeRead() = 0;
    virtual void ProcessPacketData(const TPeerRecord &record) = 0;
    // True while this side waits for the peer's answer (a silent peer then ends the transfer).
    virtual bool AwaitsPeer() const = 0;
    // Bytes the peer may go through on its own before its next record.
    virtual qint64 PeerWorkBytes() const { return 0; }

    // Writes record (header set by the caller); false when the connection failed.
    bool WriteRecord(TPeerRecord &record);
    bool SendPacketData(const char *command, qint32 index, const QByteArray &text);
    bool ResendLast();
    void PostLog(const QString &kind, const QString &text);
    void Post(quint32 msg, qintptr wParam, const QVariant &payload);
    void DoProgress(qint64 position, qint64 transferSize);
    void DoFileState(int fileState);
    // Ends the transfer as failed, with an error line.
    void Fail(const QString &text);
    // The owner stopped the transfer, or is destroying the thread: long work of this side ends.
    bool StopRequested() const { return isInterruptionRequested() || State() != stRunning; }
    QString LogPrefix() const { return FIsRelay ? QStringLiteral("(GW) ") : QString(); }
    const TDmFileEncrypt *Encrypt() const;

    QPointer<QObject> FOwner;
    QList<TFileTransferInfo> FFileList;
    const bool FIsRelay;
    const bool FIsClient;
    const quint8 FSide;
    std::unique_ptr<TPeerStream> FConnection;
    int FCurrentIndex = 0;
    int FBlockSize = 0;
    qint64 FResumeOffset = 0;
    qint32 FMyRelayNo = 0;
    qint32 FPeerRelayNo = 0;
    quint8 FEncryptType = 0;
    QString FPassword;
    QString FTempFolder;
    QString FSrcPath, FDestPath;
    int FFileState = fsNone;
    TPeerRecord FTextRecord;
    TPeerRecord *FLastWritten = nullptr;

private:
    // Collects the next record; false when the loop must end.
    bool ReadNextRecord();
    qint64 SilenceLimitMs() const;
    void ReportDisconnected();

    mutable QMutex FLock;
    std::atomic<int> FState{stRunning};
    int FPingIntervalMs = PingIntervalMs;
    int FIdleLimitMs = IdleLimitMs;
    int FPeerWorkLimitMs = PeerWorkLimitMs;
    bool FPingOutstanding = false;
    // Since the peer's last record other than PNG, or this side's last record that asks for an
    // answer: time this side spends on its own work is not the peer's silence.
    QElapsedTimer FSilence;
    TPeerRecord FReadRecord;
    const TDmFileEncrypt *FEncrypt = nullptr;
};

class TFileSendTransferThread final : public TFileTransferThread
{
public:
    TFileSendTransferThread(QObject *owner, const QList<TFileTransferInfo> &files, bool isRelay, bool isClient,
                            std::unique_ptr<TPeerStream> connection);
    ~TFileSendTransferThread() override;

protected:
    bool BeforeRead() override;
    void ProcessPacketData(const TPeerRecord &record) override;
    // Also once the last block went, until the receiver asks for more or ends: a receiver that
    // leaves without FSF over a relay that keeps this side's connection open is silence.
    bool AwaitsPeer() const override { return FStream != nullptr || FAwaitingNext; }
    // After the last block the receiver deciphers and checks an enciphered file, or finishes
    // summing the part it already had, before it asks for more.
    qint64 PeerWorkBytes() const override
    {
        return FAwaitingNext ? (FEncryptType != 0 ? 2 * FFileSize : FResumeOffset) : 0;
    }

private:
    void AnswerRQF(qint32 index);
    void StartFile(qint32 index, const QByteArray &offsetText);
    // Sends the block read ahead and reads the next one.
    void SendNextBlock();
    bool ReadAhead();
    // SCF with the CRC summed while reading (and of the part the receiver had).
    void SendCrc();
    void CloseFile();

    std::unique_ptr<QFile> FStream;
    qint64 FFileSize = 0;
    qint64 FSentTo = 0;
    bool FAheadReady = false;
    TPeerRecord FBlocks[2];
    int FAhead = 0; // which of FBlocks holds the block read ahead
    int FAheadBytes = 0;
    TCrc32 FCrc;
    TPrefixCrc FPrefixCrc;
    bool FCrcSent = false;
    bool FAwaitingNext = false;
};

class TFileRecvTransferThread final : public TFileTransferThread
{
public:
    TFileRecvTransferThread(QObject *owner, const QList<TFileTransferInfo> &files, bool isRelay, bool isClient,
                            std::unique_ptr<TPeerStream> connection);
    ~TFileRecvTransferThread() override;

    // Before start, or until the first request went out.
    void SetRenameOnConflict(bool value);
    void SetResume(bool resume, const QString &resumeFolder);
    // The entries with their target paths, before start.
    void SetTargets(const QList<TFileTransferInfo> &files);
    // Any file's CRC did not match, or a decryption failed.
    bool HadFailures() const { return FFailures > 0; }
    // Entries this side wrote nothing for (file state fsSkipped).
    int SkippedCount() const { return FSkipped; }
    // The entries that are there now (made, written, or found complete) with the folders above
    // them, in list order, each with the path it has (a file received beside one of the
    // person's under the name it took there). Any thread, at any time: a window that closes
    // lists what arrived without waiting for the file under way.
    QList<TFileTransferInfo> ArrivedFiles() const;

    // A file arrives in its part (see ReceivePart.h) and takes its own name only once it is whole
    // and its CRC matched: what a stopped or failed receive leaves never passes for the file, and
    // no file this program did not write is cut or renamed. The part of a file listed at path
    // with size bytes, as a resume looks for it (by the listed name, also when the file was
    // received under another one beside a file of the person's):
    static QString PartPath(const QString &path, qint64 size);
    // Where a resumed receive of a file listed at path with size bytes goes on: the part an
    // earlier receive left, else the end of a file under the name itself that is not longer
    // (earlier versions wrote there). That file counts as the start only once the whole passed
    // the sender's CRC; until then what is added to it is taken off again, and a file that was not
    // the start stays as it was while the one sent arrives whole beside it.
    struct TResumePoint
    {
        QString Path; // empty: nothing to continue, the file comes whole
        qint64 Offset = 0;
        bool InPlace = false; // Path is the file under the name, continued where it ends
    };
    static TResumePoint ResumePoint(const QString &path, qint64 size)
    {
        return ResumePoint(path, size, PartPath(path, size));
    }
    // The same with the part at partPath.
    static TResumePoint ResumePoint(const QString &path, qint64 size, const QString &partPath);

    // A file this transfer was writing when it stopped: it stays as it is (the part, see
    // PartPath), so that a resumed transfer continues it.
    struct TCutFile
    {
        QString Path;       // empty: no file was left cut short
        QString Target;     // the name it takes once whole
        qint64 Present = 0; // bytes it holds
        qint64 Size = 0;    // bytes it should hold
    };
    // Once the thread has finished: the system's reason when writing a received file failed
    // (empty otherwise), and the file left cut short.
    QString WriteError() const;
    TCutFile CutFile() const;

    // The receiving side's handling of one record, for tests that drive it without a thread.
    void HandleRecord(const TPeerRecord &record) { ProcessPacketData(record); }

protected:
    void run() override;
    bool BeforeRead() override;
    void ProcessPacketData(const TPeerRecord &record) override;
    // Running, this side only ever waits for the sender's answer to what it asked: the first
    // request goes out before the first read, and every file, folder or end asks for the next.
    bool AwaitsPeer() const override { return true; }
    qint64 PeerWorkBytes() const override;

private:
    bool CheckIndex(const TPeerRecord &record, bool mustBeCurrent);
    void AnswerRSF(qint32 index, const QByteArray &letter);
    void WriteBlock(const TPeerRecord &record);
    void FinishFile(qint32 index);
    bool OpenTarget(qint32 index, bool createEmptyOnly);
    // The part of target for content identified by key, held in FClaimed; false (logged, with
    // FDestPath naming it) when none can be opened.
    bool ClaimPart(const QString &target, const QByteArray &key);
    // An empty part claimed for nothing goes; one that holds bytes stays for a resume.
    void ReleaseClaim();
    // Asks for the file from offset (empty data for none) and makes ready for its blocks.
    void AskFile(qint32 index, qint64 offset, bool sendOffset);
    // Opens the file under the name to go on at its end, its length noted first where it is
    // shorter than listedSize; false (logged) when it cannot.
    bool OpenInPlace(const QString &path, qint64 listedSize);
    // A file continued under its name that did not pass its check, or was left before, is
    // brought back to what it held; false when it cannot be.
    bool RollBackInPlace();
    // Whether the file's CRC, summed so far, is the sender's.
    bool CrcMatches(qint32 index, const QString &actualText) const;
    // The end of a file continued under its name: it arrived, or it gets back what it held and
    // the file comes again whole. False when the transfer ended.
    bool FinishInPlace(qint32 index);
    // Whether the file at path holds the first bytes of part (and nothing else).
    bool IsStartOf(const QString &path, const QString &part);
    // The checked part takes the file's name; false (the transfer failed) when it cannot.
    bool CommitPart(const QString &part);
    bool CheckCrc(qint32 index, const QString &path, bool useRunning);
    void RequestNext(qint32 index);
    // Nothing is written for the entry; the transfer goes on with the next one.
    void Skip(qint32 index, const QString &why);
    void MarkArrived(qint32 index);
    // Ends the transfer: the file under way could not be written, for reason.
    void WriteFailed(const QString &reason);
    // What arrived cannot count as done: a file failed its check, or every entry was skipped.
    bool Unusable() const { return FFailures > 0 || (FSkipped > 0 && FWritten == 0); }

    bool FRenameOnConflict = true;
    bool FFirstRequest = true;
    bool FResume = false;
    QString FResumeFolder;
    std::unique_ptr<QFile> FStream;
    qint64 FPosition = 0;
    qint64 FAskedOffset = 0;
    std::unique_ptr<QFile> FClaimed; // the part a resume goes on writing, until the first block
    std::unique_ptr<QFile> FInPlace; // the file under the name a resume goes on writing
    QString FInPlacePath;
    qint64 FInPlaceLength = -1; // what it held before; -1: none is being written
    TCrc32 FCrc;
    TPrefixCrc FPrefixCrc; // of the part a resumed file already had
    TBlockWriter FWriter;
    int FFailures = 0;
    int FSkipped = 0;
    int FWritten = 0; // entries made or found complete
    mutable QMutex FArrivedLock;
    QList<TFileTransferInfo> FTargets;            // the list as set before start
    QHash<qsizetype, TFileTransferInfo> FArrived; // by position: which of them, as they arrived
    QString FWriteError;
    TCutFile FCutFile;
    bool FEnded = false;
    bool FInFile = false;   // from RDF until the file's last block
    bool FDataSeen = false; // of the current file
    bool FCrcSeen = false;
};
