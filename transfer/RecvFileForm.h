#pragma once
// TFrm_RecvFile: the window in which a user receives the files and folders another user sends.
// Opened by the invitation, it enters the sender's file session, shows the memo and the file
// tree, lets its FileRecvController find the connection, and starts the transfer once the user
// chose the target folder (after a free-space check). It also shows a received transfer of the
// history, without a transfer.

#include "core/BuddyInfoRecord.h"
#include "transfer/FileTransferForm.h"
#include "transfer/FileTransferSetup.h"

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextEdit;
class TTransferFileTree;
class TTransferMeter;

class TFrm_RecvFile : public TFileTransferForm
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 400;
    static constexpr int ClientHeight = 300;
    // The box about skipped entries names at most this many.
    static constexpr int SkippedListed = 5;

    TFrm_RecvFile(QWidget *AOwner, const QByteArray &SessionCode, TTransferWindowContext Context);
    ~TFrm_RecvFile() override;

    static const std::vector<TFrm_RecvFile *> &Forms();
    static int WindowCount();
    static int ActiveSessionCount();
    static TFrm_RecvFile *FindBySessionCode(const QByteArray &Code);
    static int CloseByMSConnection(const QString &Address, quint16 Port);

    int SetSender(const TBuddyInfo &Buddy);
    // A received transfer of the history, shown as finished: the files named as they arrived,
    // the folder button for the first one still there, and no 받기.
    void ShowStored(const QString &Memo, const QList<TFileTransferInfo> &Files);

    // The file session and the connection course, as the main window routes them.
    void EnterFileSession(const QString &Address);
    void ReceiveERF(const QByteArray &Field, const QByteArray &EncryptType, const QByteArray &Password);
    void ReceiveRMF(const QByteArray &Memo);
    void ReceiveRLF(const QByteArray &Code, const TFileTransferInfo &Entry, qint64 Next, int Count, int Position);
    void TryDirectConnect(const QByteArray &Addresses, const QByteArray &Extra, int Port);
    void PeerCannotListen();
    void PeerConnectFailed();
    void PeerRejectedConnection();
    void PeerWindowNotFound();
    void StartReceiveAsClient();
    bool StartReceiveAsServer(QTcpSocket *Connection);
    void ConnectRelayServer(const QByteArray &Address, const QByteArray &Number);
    void StartReceiveByRelay(const QByteArray &Address, const QByteArray &Number);
    void NoRelayServer();
    void PeerRelayConnectFailed();
    void SenderCancelled();
    // Starts the transfer into Folder once the drive has room; false when it did not start.
    bool StartReceive(const QString &Folder);

    QByteArray SessionCode() const { return FSessionCode; }
    QByteArray SenderId() const;
    FileRecvController *Controller() const { return FController.get(); }
    bool Completed() const { return FCompleted; }
    QString TargetFolder() const { return FTargetFolder; }
    qint64 TotalSize() const { return FTotalSize; }
    TTransferFileTree *Tree() const { return VST_File; }
    void SetBusy(bool Busy);

    // Controls.
    QLabel *Pnl_SendID, *Lbl_FileInfo;
    QTextEdit *MREdt_Contents;
    TTransferFileTree *VST_File;
    QCheckBox *Chk_Append, *Chb_FileFormClose;
    QPushButton *MImg_Recv, *MImg_OpenFolder, *MImg_Close;
    QTimer *Tm_Close;

    void ChangeMyStatus() override;
    void ChangeBuddyStatus(TBuddyStatus &Status) override;
    void ChangeBuddyDisplay() override;

public slots:
    void MImg_RecvClick();
    void MImg_OpenFolderClick();

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void BuildControls();
    void ShowFileList(const QList<TFileTransferInfo> &Entries);
    void Fail(const QString &Text);
    void ControllerStatus(FileTransferController::Status Status);
    void ThreadMessage(quint32 Msg, qintptr WParam, qintptr LParam, const QVariant &Payload);
    void TransferStarted();
    void OnTransferProgress(const TTransferProgress &Progress) override;
    void OnTransferFileState(int State, int Index) override;
    void OnTransferDisconnected() override;
    // Once per transfer: the window's end of it and its history row.
    void HandleFileTransferThreadCompletion(int State);
    // A transfer left while it runs (or before its end was handled) ends as stopped: what it
    // wrote is in the history all the same.
    void EndTransferOnClose();
    // What the person reads when the transfer ended without completing: why (the system's
    // reason when a file could not be written) and which file was left cut short.
    QString FailureText() const;
    // Note: what the row says beside the memo (the entries that did not arrive).
    void SaveHistory(const QString &State, const QString &Note = QString());
    // The entries the thread skipped, each with why.
    QStringList SkippedEntries() const;
    // Whether this side's disk refused what came (a write failed, or an entry could not be made).
    bool CouldNotStore(const QStringList &Skipped) const;
    static QString SkippedBoxText(const QStringList &Skipped);
    static QString SkippedNote(const QStringList &Skipped);
    void OpenExplorer();
    void CaptionFromSender();
    // The rows of the files that arrived take the names they have where they arrived (beside a
    // file of the person's, the next free one).
    void NameAsArrived();

    QByteArray FSessionCode;
    std::vector<TBuddyInfo> FSender;
    std::unique_ptr<FileRecvController> FController;
    QList<TFileTransferInfo> FEntries;
    qint64 FTotalSize = 0;
    QString FMemo;
    QString FTempFolder;
    QString FTargetFolder;
    // The first file's listed path and where it is: the folder button shows that file.
    QString FFirstListed, FFirstPath;
    bool FCompleted = false, FClosing = false, FCancelled = false, FTransferEnded = false;
    bool FDisconnected = false;
    bool FSenderOffline = false; // the sender went offline before the end
    bool FHistoryView = false;
};
