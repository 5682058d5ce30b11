#pragma once
// TFrm_SendFile1N: sends one set of files and folders, with one memo, to up to ten people. After
// an optional encryption of its files it drives one hidden send-file window per receiver and
// follows each in a row of its grid, from which a send can be cancelled or sent again.

#include "core/BuddyInfoRecord.h"
#include "core/uListFormBase.h"
#include "transfer/SendFile1NLink.h"
#include "transfer/TransferWindowContext.h"

#include <QPointer>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TEncryptThread;
class TFrm_SendFile;
class TNodeDragObject;
class TSendFile1NGrid;
class TSendFileList;
class TSendFileMemo;
class TTransferFileTree;

class TFrm_SendFile1N final : public TListFormBase, public TSendFile1NLink
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 400;
    static constexpr int ClientHeight = 293;
    static constexpr int MaxReceivers = 10;
    static constexpr int PickerWidth = 608;

    TFrm_SendFile1N(QWidget *AOwner, TTransferWindowContext Context);
    ~TFrm_SendFile1N() override;

    static const std::vector<TFrm_SendFile1N *> &Forms();

    // The receiver count; unchanged for a record without id or one already listed; with
    // CheckLimit -1 and the box when ten are listed.
    int AddReceiver(const TBuddyInfo &Buddy, bool CheckLimit);
    void RefreshReceivers();
    void AddFiles(const QStringList &Paths);
    // The picker's answer: replaces the receivers.
    QWidget *OnSelectBuddies(const TArrBuddyInfo &Buddies);

    const std::vector<TBuddyInfo> &Receivers() const { return FReceivers; }
    QStringList NameList() const;
    qint64 TotalSize() const;
    QString Password() const { return FPassword; }
    QString TempFolder() const { return FTempFolder; }
    bool Encrypting() const { return FEncryptThread != nullptr; }
    // The hidden send window of a grid row, or null.
    TFrm_SendFile *RowWindow(int Row) const;
    TSendFile1NGrid *Grid() const { return Grid_RecvList; }

    // What the hidden windows report.
    void SendFileProgress(int row, int percent) override;
    void SendFileSpeed(int row, int speed) override;
    void SendFileTime(int row, const QString &times) override;
    void SendFileStatus(int row, int status) override;

    // Controls.
    QWidget *Pnl_RcvUser;
    QLineEdit *EditRcvUser;
    QPushButton *MImg_AddUser;
    TTransferFileTree *VST_File;
    QLabel *Lbl_FileInfo;
    QPushButton *MImg_AddFile, *MImg_DeleteFile;
    TSendFileMemo *MREdt_Contents;
    QCheckBox *Chk_Encrypt;
    QLabel *Pnl_Encrypt;
    QWidget *Pnl_Grid;
    TSendFile1NGrid *Grid_RecvList;
    QLabel *Lbl_ContentsInfo;
    QPushButton *MImg_Send, *MImg_Close;
    QTimer *Timer_Close;

public slots:
    void MImg_SendClick();
    void MImg_AddUserClick();
    void MImg_AddFileClick();
    void MImg_DeleteFileClick();
    void Grid_RecvListButtonClick(int Row);

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void BuildControls();
    void SetInputsEnabled(bool Enabled);
    void UpdateFileInfo();
    void EncryptionDone(bool Ok);
    void StartSends();
    // A hidden send window for the receiver of that row, its send button pressed.
    TFrm_SendFile *StartHiddenSend(const TBuddyInfo &Receiver, int Row);
    void DropBuddies(const TNodeDragObject *Chain);
    int ReceiverOfRow(int Row) const;

    TTransferWindowContext FContext;
    std::vector<TBuddyInfo> FReceivers;
    std::unique_ptr<TSendFileList> FFiles;
    QString FPassword;
    QString FTempFolder;
    std::unique_ptr<TEncryptThread> FEncryptThread;
    bool FEncrypt = false;
    bool FClosing = false;
    // The receiver of each grid row and its hidden window.
    std::vector<int> FRowReceiver;
    std::vector<QPointer<TFrm_SendFile>> FRowWindow;
};
