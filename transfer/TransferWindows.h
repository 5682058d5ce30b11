/*
 * Implements the TransferServices interface for file transfers on top of one shared
 * TTransferWindowContext. The owner builds the object first and wires it afterwards: the main
 * window goes in through SetMainWindow and the way to reach the history through SetHistorySource.
 * From then on callers work through the interface, getting windows back as plain QWidget pointers
 * from the create and find calls and passing them in again as the handle for later steps. No
 * concrete window class therefore shows in this header, and code that includes it depends only on
 * the interface and the context.
 */
#pragma once
// The file-transfer windows as the main window and the protocol handlers reach them: one object
// that creates send-file and receive-file windows, finds them by session code or window key and
// hands each call to the window it names, the one-to-many send windows included.

#include "transfer/TransferServices.h"
#include "transfer/TransferWindowContext.h"

// The three members that are not overrides are wiring for the owner; code that holds only a
// TransferServices pointer cannot reach them.
class TTransferWindows final : public TransferServices
{
public:
    TTransferWindows();

    // The main window is made after this object: it is handed over once it exists.
    void SetMainWindow(MainWindowServices *main);
    // Stores a function rather than a pointer, so the history need not exist yet when this is
    // called. Whatever the function captures has to stay alive as long as it can still be called.
    // A second call replaces the earlier source.
    void SetHistorySource(std::function<HistoryServices *()> history) { FContext.History = std::move(history); }
    // Hands out a reference to the member itself, not a copy: changes made through it act on this
    // object, and it must not be kept beyond this object's life.
    TTransferWindowContext &Context() { return FContext; }

    int SendFileWindowCount() override;
    QWidget *CreateSendFile(QWidget *owner, const QByteArray &sessionCode) override;
    int SendFileAddReceiver(QWidget *window, const TBuddyInfo &buddy) override;
    void SendFileRefreshReceivers(QWidget *window) override;
    // Unlike CreateSendFile and CreateRecvFile, this takes no session code, so the caller needs
    // none when it opens a one-to-many window.
    QWidget *CreateSendFile1N(QWidget *owner) override;
    int SendFile1NAddReceiver(QWidget *window, const TBuddyInfo &buddy, bool checkLimit) override;
    void SendFile1NRefreshReceivers(QWidget *window) override;
    void SendFile1NAddFiles(QWidget *window, const QStringList &paths) override;
    QWidget *CreateRecvFile(QWidget *owner, const QByteArray &sessionCode) override;
    void RecvFileSetSender(QWidget *window, const TBuddyInfo &buddy) override;
    void SendFileShowStored(QWidget *window, const QString &memo, const QStringList &paths) override;
    void RecvFileShowStored(QWidget *window, const QString &memo, const QList<TFileTransferInfo> &files) override;
    void ShowForeground(QWidget *window) override;
    void ShowNoActivate(QWidget *window) override;
    QWidget *SendFileFindBySessionCode(const QByteArray &code) override;
    QWidget *RecvFileFindBySessionCode(const QByteArray &code) override;
    QWidget *SendFileFindByKey(const QByteArray &key) override;
    QString SendFileMSAddress(QWidget *window) override;
    QByteArray FileWindowPeerId(QWidget *window) override;
    void FileStep(QWidget *window, TFileStep step) override;
    void TryDirectConnect(QWidget *window, const QByteArray &addresses, const QByteArray &outsideAddress,
                          int port) override;
    bool StartAsServer(QWidget *window, QTcpSocket *connection) override;
    void SendFileConnectRelayServer(QWidget *window, const QByteArray &code, const QByteArray &address) override;
    void StartSendByRelay(QWidget *window, const QByteArray &address, const QByteArray &number) override;
    void RecvFileConnectRelayServer(QWidget *window, const QByteArray &address, const QByteArray &number) override;
    void StartReceiveByRelay(QWidget *window, const QByteArray &address, const QByteArray &number) override;
    void MakeFileSession(QWidget *window, quint8 kind, const QByteArray &code, const QString &msAddress) override;
    void EnterFileSession(QWidget *window, const QString &msAddress) override;
    void ReceiveMKF(QWidget *window, const QByteArray &sessionCode) override;
    void ReceiveSMF(QWidget *window) override;
    void ReceiveSLF(QWidget *window, qint64 nextIndex) override;
    void ReceiveERF(QWidget *window, const QByteArray &value1, const QByteArray &value2,
                    const QByteArray &value3) override;
    void ReceiveRMF(QWidget *window, const QByteArray &memo) override;
    void ReceiveRLF(QWidget *window, const QByteArray &code, const TFileTransferInfo &row, qint64 nextIndex,
                    int rowCount, int rowIndex) override;
    int SendFileActiveSessionCount() override;
    int RecvFileActiveSessionCount() override;
    // This call and the next name a connection by address and port instead of a window, so the
    // caller need not know which window used it.
    int SendFileCloseByMSConnection(const QString &address, quint16 port) override;
    int RecvFileCloseByMSConnection(const QString &address, quint16 port) override;

private:
    // Held by value, so it is built and destroyed together with this object.
    TTransferWindowContext FContext;
};
