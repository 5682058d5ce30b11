#pragma once
// Setting up a transfer between two messengers, without widgets: the send and receive windows
// drive a controller each. The controllers meet through relayed commands of the session server
// (LAU, MSI, IPI, CSP, CGS, RGS; kind "3", the transfer's session code), hold the file session
// on a message server (MKF, SMF, SLF, EXF / ERF, RMF, RLF), find one TCP connection (one side
// listens on the local file-transfer server, the other connects; else both join the relay
// server on port 6950) and run a transfer thread over it.
//
// Commands are acted on only when they come from the session's peer. Every step that waits for
// the peer or a server has a time-out that ends in the error status.

#include "protocol/FileTransferInfo.h"
#include "transfer/FileTransferThread.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <vector>

class MainWindowServices;
class QTcpSocket;
class QTimer;
class TCheckIdTCPConnectThread;
class TRelayJoin;

class FileTransferController : public QObject
{
public:
    enum class Status {
        Idle,
        FileSession,
        Invited,
        Connecting,
        Relay,
        Waiting,
        Transferring,
        Completed,
        Error,
        Cancelled
    };
    static constexpr int ConnectTimeoutMs = 2000;
    static constexpr int DefaultStepTimeoutMs = 60000;
    static constexpr int PageEntries = 100;
    // Why a course ended in the error status; the windows show their own text for each.
    enum class Failure {
        None,
        NoAnswer,
        NoMessageServer,
        NoFileList,
        PeerWindowNotFound,
        NoRelayServer,
        RelayJoinFailed,
        PeerRelayFailed,
        TransferStopped
    };

    ~FileTransferController() override;

    bool IsSendSide() const { return FSendSide; }
    QByteArray SessionCode() const { return FSessionCode; }
    QByteArray PeerId() const { return FPeerId; }
    Status CurrentStatus() const { return FStatus; }
    QString ErrorText() const { return FErrorText; }
    Failure FailureReason() const { return FFailure; }
    QString MSAddress() const { return FMSAddress; }
    // Whether a relay carries the transfer (set once the relay was joined).
    bool ViaRelay() const { return !FRelayAddress.isEmpty(); }
    QList<TFileTransferInfo> Entries() const { return FEntries; }
    TFileTransferThread *Thread() const { return FThread.get(); }

    // How long a step may wait for its answer (tests shorten it).
    void SetStepTimeoutMs(int ms);

    // The window follows the course and the thread: the status after each change, the thread
    // once made (to set its events), and the thread's window messages.
    std::function<void(Status)> OnStatus;
    std::function<void(TFileTransferThread *)> OnThreadCreated;
    std::function<void(quint32 msg, qintptr wParam, qintptr lParam, const QVariant &payload)> OnThreadMessage;

    // Relayed commands from senderId; ignored unless senderId is the session's peer.
    // A LAU 3 may carry why the peer's transfer ended (empty for a cancel by hand).
    void ReceiveLAU(const QByteArray &senderId, const QByteArray &code, const QByteArray &reason = QByteArray());
    // The reason the peer's LAU 3 carried.
    QByteArray PeerEndReason() const { return FPeerEndReason; }
    void ReceiveIPI(const QByteArray &senderId, const QByteArray &code, const QByteArray &addresses,
                    const QByteArray &extraAddress, const QByteArray &port);
    void ReceiveCSP(const QByteArray &senderId, const QByteArray &code);
    void ReceiveCGS(const QByteArray &senderId, const QByteArray &code, const QByteArray &relayAddress,
                    const QByteArray &relayNumber);
    // A connection the local file-transfer server accepted from the peer (CSP 0 matched it);
    // false when this controller has already started or ended (the caller keeps it).
    bool StartAsServer(QTcpSocket *connection);
    // The peer's CSP 0 matched no accepted connection here.
    virtual void ConnectionNotAccepted() = 0;

    // The window closes or resets: a transfer not completed is cancelled towards the peer.
    void Cancel();
    // LAU 3 to the peer, unless this course already sent it (it gave up on a step, or Cancel):
    // the peer is told once.
    void TellPeerCancelled(const QByteArray &reason = QByteArray());

protected:
    FileTransferController(MainWindowServices &main, bool sendSide, QObject *parent);
    bool event(QEvent *e) override;

    void SetStatus(Status status);
    void Fail(Failure reason, const QString &text);
    bool Ended() const;
    bool FromPeer(const QByteArray &senderId) const;
    // A step now waits for its answer (restarts the time-out); Settled stops it.
    void Expect();
    void Settled();

    // The listening side: IPI 2 with the port of the local server, or IPI 4 (false).
    bool Listen();
    void TryDirectConnect(const QByteArray &addresses, const QByteArray &extraAddress, int port);
    // The own direct connects failed (or the timer fired first).
    virtual void DirectConnectFailed() = 0;
    virtual void OnIPI(const QByteArray &code) = 0;
    virtual void OnCSP(const QByteArray &code) = 0;
    virtual void OnCGS(const QByteArray &code, const QByteArray &relayAddress, qint32 relayNumber,
                       bool numberValid) = 0;
    // Joins the relay; done gets the number, or fails the course with CGS 21.
    void JoinRelay(const QString &address, std::function<void(qint32 number)> done);
    // Stops a running thread to switch paths, and waits for it.
    void StopThreadForRelay();
    void CreateThread(std::unique_ptr<TPeerStream> stream, bool relay, bool isClient, qint32 peerRelayNo);
    virtual std::unique_ptr<TFileTransferThread> MakeThread(std::unique_ptr<TPeerStream> stream, bool relay,
                                                            bool isClient) = 0;
    virtual void ThreadReady() = 0;
    void SendIPI(const QByteArray &code, const QByteArray &addresses, const QByteArray &extraAddress,
                 const QByteArray &port);
    void SendCSP(const QByteArray &code, const QByteArray &address, const QByteArray &port);
    void SendCGS(const QByteArray &code, const QByteArray &address, const QByteArray &number);
    QByteArray OwnAddresses() const;
    QByteArray ExtraAddress() const;

    MainWindowServices &FMain;
    const bool FSendSide;
    QByteArray FSessionCode;
    QByteArray FPeerId;
    QString FMSAddress;
    QList<TFileTransferInfo> FEntries;
    std::unique_ptr<TFileTransferThread> FThread;
    QPointer<QTcpSocket> FDataClient;
    QString FRelayAddress;
    qint32 FMyRelayNo = 0;
    qint32 FPeerRelayNo = 0;
    std::unique_ptr<TPeerStream> FRelayStream;

private:
    void ProbeSucceeded(TCheckIdTCPConnectThread *probe);
    void ConnectOwnClient(const QString &host, quint16 port);

    Status FStatus = Status::Idle;
    QString FErrorText;
    Failure FFailure = Failure::None;
    QTimer *FStepTimer;
    QTimer *FConnectTimer;
    bool FTriedDirect = false;
    bool FPeerTold = false;
    QByteArray FPeerEndReason;
    QByteArray FPeerAddresses, FPeerExtra;
    int FPeerPort = 0;
    std::vector<std::unique_ptr<TCheckIdTCPConnectThread>> FProbes;
    TRelayJoin *FRelayJoin = nullptr;
};

// The sending side.
class FileSendController final : public FileTransferController
{
public:
    FileSendController(MainWindowServices &main, const QByteArray &receiverId, QObject *parent = nullptr);

    // Lists files and folders (a folder with everything below it).
    void AddPaths(const QStringList &paths);
    // The entries as a window listed them (in the order they are sent).
    void SetEntries(const QList<TFileTransferInfo> &entries);
    // Opens the file session on that message server and carries on by itself.
    void Start(const QString &msAddress, const QByteArray &windowKey, const QString &memo, quint8 encryptType,
               const QByteArray &password);
    // Where the encrypted copies of an encrypted send wait (EncryptedCopyPath); before Start.
    void SetTempFolder(const QString &folder) { FTempFolder = folder; }
    // A memo box that still showed its placeholder sends an empty memo (SMF) all the same.
    void SetSendEmptyMemo(bool on) { FSendEmptyMemo = on; }

    // The file session's answers, routed by window key or session code.
    void ReceiveMKF(const QByteArray &sessionCode);
    void ReceiveSMF();
    void ReceiveSLF(qint64 nextIndex);
    // The session server's relay answer.
    void ReceiveRGS(const QByteArray &code, const QByteArray &address);
    void ConnectionNotAccepted() override;

    // The entries as they go into the file session's pages.
    static QByteArray ListPageLine(const QByteArray &session, const QList<TFileTransferInfo> &entries, int from);

private:
    void SendListPage(int from);
    void StartRelay();
    void BecomeListener();
    void DirectConnectFailed() override;
    void OnIPI(const QByteArray &code) override;
    void OnCSP(const QByteArray &code) override;
    void OnCGS(const QByteArray &code, const QByteArray &relayAddress, qint32 relayNumber, bool numberValid) override;
    std::unique_ptr<TFileTransferThread> MakeThread(std::unique_ptr<TPeerStream> stream, bool relay,
                                                    bool isClient) override;
    void ThreadReady() override;
    void AddEntry(const QString &path, qint64 parent);

    QString FMemo;
    quint8 FEncryptType = 0;
    QByteArray FPassword;
    QString FTempFolder;
    bool FSendEmptyMemo = false;
    bool FLeftSession = false;
    bool FRelayAsked = false;
};

// The receiving side.
class FileRecvController final : public FileTransferController
{
public:
    FileRecvController(MainWindowServices &main, const QByteArray &sessionCode, const QByteArray &senderId,
                       QObject *parent = nullptr);

    // MSI 1 named the file session's message server.
    void EnterFileSession(const QString &msAddress);
    void ReceiveERF(const QByteArray &unused, const QByteArray &encryptType, const QByteArray &password);
    void ReceiveRMF(const QByteArray &memo);
    // One entry of a list page (rowCount 0: a page without entries).
    void ReceiveRLF(const QByteArray &code, const TFileTransferInfo &row, qint64 nextIndex, int rowCount, int rowIndex);
    QString Memo() const { return FMemo; }
    bool ListComplete() const { return FListComplete; }
    quint8 EncryptType() const { return FEncryptType; }
    const TFileRecvTransferThread *RecvThread() const { return static_cast<const TFileRecvTransferThread *>(Thread()); }
    // The whole list arrived (before the connection course starts).
    std::function<void()> OnListComplete;

    // The person chose the target folder: the transfer may start.
    void SetTargetFolder(const QString &folder, bool resume, bool renameOnConflict, const QString &tempFolder);
    void ConnectionNotAccepted() override {}

    // The full target path of every entry under folder, by its chain of parents; an entry whose
    // name is not one safe file name, whose parent is unknown, or whose index an entry before it
    // has, gets an empty path.
    static QList<TFileTransferInfo> TargetPaths(const QList<TFileTransferInfo> &entries, const QString &folder);
    static bool IsSafeName(const QString &name);
    // The bytes a transfer into folder still writes: with resume, a file found there at its
    // listed size is skipped and a shorter one continued from its end, as the receiving thread
    // does; an entry without a safe target writes nothing.
    static qint64 BytesToCome(const QList<TFileTransferInfo> &entries, const QString &folder, bool resume);

private:
    void DirectConnectFailed() override;
    void OnIPI(const QByteArray &code) override;
    void OnCSP(const QByteArray &code) override;
    void OnCGS(const QByteArray &code, const QByteArray &relayAddress, qint32 relayNumber, bool numberValid) override;
    std::unique_ptr<TFileTransferThread> MakeThread(std::unique_ptr<TPeerStream> stream, bool relay,
                                                    bool isClient) override;
    void ThreadReady() override;
    void StartThreadWhenReady();

    quint8 FEncryptType = 0;
    QByteArray FPassword;
    QString FMemo;
    bool FListComplete = false;
    bool FFolderChosen = false;
    bool FResume = false;
    bool FRenameOnConflict = true;
    QString FFolder, FTempFolder;
};
