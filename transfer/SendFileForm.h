#pragma once
// TFrm_SendFile: the window in which the user sends files and folders to one other user. It
// lists what goes, holds the receiver and a memo, and on "전송" drives a FileSendController
// through the file session, the connection and the transfer, showing progress, speed and times.
// A failed or cancelled send can be sent again from the same window. The one-to-many window
// drives hidden instances, one per receiver, through TSendFile1NLink and WM_SF_RESEND/CANCEL.

#include "core/BuddyInfoRecord.h"
#include "transfer/FileTransferForm.h"
#include "transfer/FileTransferSetup.h"
#include "transfer/SendFileList.h"

#include <QPointer>
#include <QStringList>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class TEncryptThread;
class TNodeDragObject;
class TSendFile1NLink;
class TSendFileMemo;
class TTransferFileTree;
class TTransferMeter;

class TFrm_SendFile : public TFileTransferForm
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 400;
    static constexpr int ClientHeight = 293;
    static constexpr int MaxNames = TSendFileList::MaxNames;
    static constexpr quint32 WM_SF_RESEND = 0x0BD1;
    static constexpr quint32 WM_SF_CANCEL = 0x0BD2;

    TFrm_SendFile(QWidget *AOwner, const QByteArray &SessionCode, TTransferWindowContext Context);
    ~TFrm_SendFile() override;

    // The open send windows, hidden ones included.
    static const std::vector<TFrm_SendFile *> &Forms();
    static int WindowCount();
    static int ActiveSessionCount();
    static TFrm_SendFile *FindBySessionCode(const QByteArray &Code);
    static TFrm_SendFile *FindByKey(const QByteArray &WindowKey);
    static int CloseByMSConnection(const QString &Address, quint16 Port);

    int AddReceiver(const TBuddyInfo &Buddy);
    void RefreshReceivers();
    void AddFiles(const QStringList &Paths);
    // A send from a stored row: the memo, then the files at the stored paths; those no longer
    // there are named in a box.
    void ShowStored(const QString &Memo, const QStringList &Paths);

    // The file session and the connection course, as the main window routes them.
    void MakeFileSession(quint8 Kind, const QByteArray &Code, const QString &Address);
    void ReceiveMKF(const QByteArray &SessionCode);
    void ReceiveSMF();
    void ReceiveSLF(qint64 Next);
    void TryDirectConnect(const QByteArray &Addresses, const QByteArray &Extra, int Port);
    void WaitForConnection();
    void PeerConnectFailed();
    void PeerConnectionNotAccepted();
    bool StartSendAsServer(QTcpSocket *Connection);
    void StartSendAsClient();
    void PeerWindowNotFound();
    void ConnectRelayServer(const QByteArray &Code, const QByteArray &Address);
    void StartSendByRelay(const QByteArray &Address, const QByteArray &Number);
    void PeerRelayConnectFailed();
    // The receiver ended the transfer: by hand (no reason) or by itself (its reason).
    void ReceiverCancelled(const QByteArray &Reason = QByteArray());

    // The one-to-many window's settings for a hidden window.
    void SetOneToMany(TSendFile1NLink *Link, int Row);
    void SetPassword(const QString &Password) { FPassword = Password; }
    void SetEncrypt(bool Encrypt);
    void SetTempFolder(const QString &Folder) { FTempFolder = Folder; }

    QByteArray SessionCode() const { return FSessionCode; }
    QString MSAddress() const { return FMSAddress; }
    QByteArray ReceiverId() const;
    bool FileSessionOpen() const { return FFileSessionOpen; }
    bool Completed() const { return FCompleted; }
    FileSendController *Controller() const { return FController.get(); }
    QStringList NameList() const { return FFiles->NameList(); }
    qint64 TotalSize() const { return FFiles->TotalSize(); }
    QString Password() const { return FPassword; }
    QString TempFolder() const { return FTempFolder; }
    // The memo as it goes: empty while the placeholder shows.
    QString MemoText() const;

    // Controls.
    TTransferFileTree *VST_File;
    QTreeWidget *TV_Buddy;
    TSendFileMemo *MREdt_Contents;
    QLabel *Lbl_FileInfo;
    QCheckBox *Chk_Encrypt;
    QPushButton *MImg_Send, *MImg_Close, *MImg_AddFile, *MImg_DeleteFile;
    QTimer *Tm_CheckConnectTimeOut;

    // TFormBase hooks.
    void ChangeLoginState() override;
    void ChangeMyStatus() override;
    void ChangeBuddyStatus(TBuddyStatus &Status) override;
    void ChangeBuddyDisplay() override;
    void ChangeBuddyInfo(const QString &Id, const QByteArray &Detail) override;
    void ChangeBuddyPicture(const QString &Id, const QByteArray &Picture) override;

public slots:
    void MImg_SendClick();
    void MImg_AddFileClick();
    void MImg_DeleteFileClick();

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // The box's text naming the stored files that are gone.
    static QString GoneFilesText(const QStringList &Gone);
    void BuildControls();
    void SetFormInit();
    void SetBusy(bool Busy);
    void UpdateSendButton();
    void UpdateFileInfo();
    bool CheckBannedWords();
    void StartFileSession();
    void MakeController();
    void ControllerStatus(FileTransferController::Status Status);
    void ThreadMessage(quint32 Msg, qintptr WParam, const QVariant &Payload);
    void TransferStarted();
    void OnTransferProgress(const TTransferProgress &Progress) override;
    void OnTransferFileState(int State, int Index) override;
    void OnTransferDisconnected() override;
    void HandleFileTransferThreadCompletion(int State);
    void HandleFileTransferEncryptFileFail(const QString &Reason);
    void SaveHistory(const QString &State);
    void Report(int Status);
    // The course ended without completing: the text, the row's end (once per send) and the
    // history row (once per session).
    void EndFailed(const QString &Text, int RowStatus);
    // An offer the receiver can no longer take (it went offline before taking it) ends: the
    // course, the row's end and the history row.
    void EndUntakenOffer();
    void EndOfferOfLostSession();
    bool DropBuddies(const TNodeDragObject *Chain);

    std::vector<TBuddyInfo> FReceivers;
    std::unique_ptr<TSendFileList> FFiles;
    std::vector<int> FSendOrder; // nodes of the send in display order
    QByteArray FSessionCode;
    QString FMSAddress;
    quint16 FMSPort = 0;
    bool FFileSessionOpen = false;
    std::unique_ptr<FileSendController> FController;
    QPointer<TFileTransferThread> FThreadSeen;
    bool FEncrypt = false;
    QString FPassword;
    QString FTempFolder;
    std::unique_ptr<TEncryptThread> FEncryptThread;
    bool FCompleted = false, FClosing = false, FCancelled = false, FInFormInit = false, FSelfCancel = false;
    bool FConnected = false;
    qint64 FResumeOffset = 0;
    TSendFile1NLink *FLink = nullptr;
    int FRow = -1;
    bool FCancelledByOwner = false;
    // This send's end reached its row; its history row is stored; it failed (not cancelled).
    bool FEndReported = false, FHistorySaved = false, FFailed = false;
    // Data of this send moved: the receiver took the offer.
    bool FDataMoved = false;
    bool FReceiverGone = false; // the send was stopped as its receiver went offline
};
