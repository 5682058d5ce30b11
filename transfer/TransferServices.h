#pragma once
// What the file-transfer windows offer to the layers below them.

#include "core/BuddyInfoRecord.h"
#include "protocol/FileTransferInfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTcpSocket;
class QWidget;

// The steps of a transfer's connection course that a send-file or receive-file window is told
// of; each window acts on those of its side.
enum class TFileStep {
    ReceiverCancelled,         // send side: the receiver cancelled
    SenderCancelled,           // receive side: the sender cancelled
    WaitForConnection,         // send side: open the local file server and offer its port
    PeerCannotListen,          // receive side
    PeerConnectFailed,         // the peer's direct connects failed: the relay path
    PeerConnectionNotAccepted, // send side: the relay path
    PeerRejectedConnection,    // receive side: the relay path
    StartAsClient,             // the peer accepted our own client connection
    PeerWindowNotFound,
    PeerRelayConnectFailed,
    NoRelayServer, // receive side
    // send side: the receiver's transfer ended by itself (LAU 3 with its reason)
    ReceiverCouldNotStore, // its disk took nothing
    ReceiverFailed,        // anything else
};

// Why a receiver ended a transfer that it did not cancel by hand: LAU 3 carries it in its first
// text field, which a cancel by hand (and an earlier version) leaves empty.
inline const QByteArray PeerEndCouldNotStore = "STORE";
inline const QByteArray PeerEndFailed = "FAIL";
inline TFileStep ReceiverEndStep(const QByteArray &reason)
{
    if (reason == PeerEndCouldNotStore)
        return TFileStep::ReceiverCouldNotStore;
    if (reason == PeerEndFailed)
        return TFileStep::ReceiverFailed;
    return TFileStep::ReceiverCancelled;
}

class TransferServices
{
public:
    virtual ~TransferServices() = default;

    // Windows are handed around as their widgets; a window may close itself during any call, so
    // callers hold it in a QPointer.

    // Open send-file windows, the hidden ones of one-to-many sends included.
    virtual int SendFileWindowCount() = 0;
    // A new hidden send-file window for one receiver; sessionCode may be empty.
    virtual QWidget *CreateSendFile(QWidget *owner, const QByteArray &sessionCode) = 0;
    // 1 after adding the one receiver; unchanged for a record without id; -1 with the window's
    // message when it already has its receiver.
    virtual int SendFileAddReceiver(QWidget *window, const TBuddyInfo &buddy) = 0;
    virtual void SendFileRefreshReceivers(QWidget *window) = 0;
    // A new hidden one-to-many send window.
    virtual QWidget *CreateSendFile1N(QWidget *owner) = 0;
    // The receiver count; unchanged for a record without id or a repeat; -1 with the window's
    // message for an 11th receiver (with checkLimit).
    virtual int SendFile1NAddReceiver(QWidget *window, const TBuddyInfo &buddy, bool checkLimit) = 0;
    virtual void SendFile1NRefreshReceivers(QWidget *window) = 0;
    // Lists the files and folders in a one-to-many send window.
    virtual void SendFile1NAddFiles(QWidget *window, const QStringList &paths) = 0;
    // A new hidden receive-file window for that session, and its sender.
    virtual QWidget *CreateRecvFile(QWidget *owner, const QByteArray &sessionCode) = 0;
    virtual void RecvFileSetSender(QWidget *window, const TBuddyInfo &buddy) = 0;
    // A transfer again from its stored row. The send-file window's memo editor is cleared and
    // gets the memo, then the files are added in order. The receive-file window shows the stored
    // file records and memo as a finished transfer: no resume box, progress graph or waiting
    // panel, and not busy.
    virtual void SendFileShowStored(QWidget *window, const QString &memo, const QStringList &paths) = 0;
    virtual void RecvFileShowStored(QWidget *window, const QString &memo, const QList<TFileTransferInfo> &files) = 0;
    // Shows a transfer window in front, or without taking the focus (nothing while locked).
    virtual void ShowForeground(QWidget *window) = 0;
    virtual void ShowNoActivate(QWidget *window) = 0;

    // The open send-file window of that transfer session; null for an empty code or none.
    virtual QWidget *SendFileFindBySessionCode(const QByteArray &code) = 0;
    // The same for receive-file windows.
    virtual QWidget *RecvFileFindBySessionCode(const QByteArray &code) = 0;
    // The send-file window registered under that window key, or null.
    virtual QWidget *SendFileFindByKey(const QByteArray &key) = 0;
    // The message server of a send-file window's session.
    virtual QString SendFileMSAddress(QWidget *window) = 0;
    // The other person of a send-file or receive-file window: only that person's commands reach it.
    virtual QByteArray FileWindowPeerId(QWidget *window) = 0;

    // The connection course.
    virtual void FileStep(QWidget *window, TFileStep step) = 0;
    // Try the peer's addresses (one attempt of 2000 ms each).
    virtual void TryDirectConnect(QWidget *window, const QByteArray &addresses, const QByteArray &outsideAddress,
                                  int port) = 0;
    // Start the transfer over a connection the local file server accepted; false when the
    // window has already started or was cancelled. The window takes the connection.
    virtual bool StartAsServer(QWidget *window, QTcpSocket *connection) = 0;
    // The relay steps: the send side connects the relay the server named (RGS) and starts on
    // it; the receive side connects the relay the sender is on, then receives.
    virtual void SendFileConnectRelayServer(QWidget *window, const QByteArray &code, const QByteArray &address) = 0;
    virtual void StartSendByRelay(QWidget *window, const QByteArray &address, const QByteArray &number) = 0;
    virtual void RecvFileConnectRelayServer(QWidget *window, const QByteArray &address, const QByteArray &number) = 0;
    virtual void StartReceiveByRelay(QWidget *window, const QByteArray &address, const QByteArray &number) = 0;

    // The message-server file session: code "10" opens it there (MKF), else the failure is
    // reported; the receive side enters it (ERF); then the session's answers.
    virtual void MakeFileSession(QWidget *window, quint8 kind, const QByteArray &code, const QString &msAddress) = 0;
    virtual void EnterFileSession(QWidget *window, const QString &msAddress) = 0;
    virtual void ReceiveMKF(QWidget *window, const QByteArray &sessionCode) = 0;
    virtual void ReceiveSMF(QWidget *window) = 0;
    virtual void ReceiveSLF(QWidget *window, qint64 nextIndex) = 0;
    virtual void ReceiveERF(QWidget *window, const QByteArray &value1, const QByteArray &value2,
                            const QByteArray &value3) = 0;
    virtual void ReceiveRMF(QWidget *window, const QByteArray &memo) = 0;
    virtual void ReceiveRLF(QWidget *window, const QByteArray &code, const TFileTransferInfo &row, qint64 nextIndex,
                            int rowCount, int rowIndex) = 0;

    // Send-file and receive-file windows that hold a message-server session.
    virtual int SendFileActiveSessionCount() = 0;
    virtual int RecvFileActiveSessionCount() = 0;
    // Close the send-file / receive-file windows whose session runs on that message server; how many.
    virtual int SendFileCloseByMSConnection(const QString &address, quint16 port) = 0;
    virtual int RecvFileCloseByMSConnection(const QString &address, quint16 port) = 0;
};
