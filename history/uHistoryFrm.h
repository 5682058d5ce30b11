#pragma once
// The message box "통합 메시지함": a storage tree of boxes on the left, the list of the chosen
// box with its period and search rows on the right, and under it the preview of the selected
// row. Boxes are loaded on a worker thread with a read-only connection of their own, so a box
// of hundreds of thousands of notes never stalls the window; a newer load supersedes an older
// one. At most one exists; HistoryServices::ShowHistoryForm opens it.
//
// The implementation is split by concern: HistoryFrmLayout.cpp (controls), HistoryFrmPages.cpp
// (preview pages), HistoryFrm.cpp (life cycle, skin, buttons, list sync), HistoryFrmBoxes.cpp
// (tree, boxes, loading, sorting), HistoryFrmNotePreview.cpp, HistoryFrmDialogPreview.cpp and
// HistoryFrmFiles.cpp (file and notification lists).

#include "core/BuddyInfoRecord.h"
#include "core/uListFormBase.h"
#include "history/MsgHistory.h"
#include "history/StoredNote.h"
#include "protocol/FileTransferInfo.h"

#include <QDateTime>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class DialogListModel;
class HistoryBackupServices;
class HistoryTransfer;
class QProgressBar;
class QTemporaryDir;
class QThread;
class QVBoxLayout;
class DialogTranscript;
class FileListModel;
class HistoryBoxLoader;
class HistoryServices;
class MessageBoxServices;
class NoteListModel;
class NotifyListModel;
class QAction;
class QNetworkAccessManager;
class QNetworkReply;
class QPrinter;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTextBrowser;
class QTimer;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TBuddyInfoList;
class TGroupInfoList;
class TMButtonImage;
class TUserInfo;
struct BoxRequest;
struct LoadedBox;
struct TNoteFilter;

class TFrm_History : public TListFormBase
{
    Q_OBJECT
public:
    static const QString Caption; // "통합 메시지함"

    // store: the history store; readerPath gives the file its lists are read from (empty while
    // no history is open). The window frees itself when closed.
    TFrm_History(QWidget *MainForm, int ViewPage, TUserInfo &user, HistoryServices &store,
                 std::shared_ptr<MessageBoxServices> services, std::function<QString()> readerPath);
    ~TFrm_History() override;

    void InitView(const QString &BuddyId, const QString &Name, const QString &Kind);
    void ResetView();
    void UpdateActionButtons();

    // List sync: act on the first row with these keys, whatever page is shown.
    void MarkRecvMsgRead(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode);
    void DeleteRecvMsgItem(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode);
    void SetRecvMsgProtect(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                           bool Protect);
    void MarkNotifyRead(const QString &Code, const QString &NotifyType);
    // A cancelled note: in the sent box the first row of the session, in the received box its
    // first unread row (then read) shows as cancelled; nothing in the other boxes.
    void MarkSendMsgCancel(const QString &SessionCode);
    void MarkRecvMsgCancel(const QString &SessionCode);

    int BoxCode() const { return FBoxCode; }
    // Whether a box load is running (tests and the benchmark wait for it).
    bool Loading() const;
    // The load generation last applied to the lists.
    int LoadedGeneration() const { return FAppliedGeneration; }
    // The records of a note box's first page and the most of any later one.
    void SetLoadPages(qsizetype first, qsizetype limit)
    {
        FFirstPage = first;
        FPageLimit = limit;
    }

    // Event handlers.
    void ChangeSkin() override;
    void Tm_ViewListTimer();
    void Tm_ViewDialogTimer();
    void MImg_SearchClick();
    void MImg_RefreshClick();
    void Btn_AllViewClick();
    void Mui_SelectAllClick();
    void Lbl_LinkURLClick();
    void TV_StorageMenuChange();
    void ShowBox();
    void FillSearchMenu(int BoxCode);
    void ResetPeriod();

    // The groupware notice page of a docno for a user id (its UTF-8 bytes in Base64), both
    // encoded for a query: space as "+", bytes other than letters, digits and *@._-$!'() as %hh.
    static QString GroupwareNoticeUrl(const QString &baseUrl, const QString &docno, const QString &userId);
    static QString GroupwareUrlEncode(const QByteArray &bytes);

    // Controls (objectName as the field name).
    QWidget *pnl_MenuTop = nullptr;
    TMButtonImage *MImg_SendMsg = nullptr, *MImg_Dialog = nullptr, *MImg_Reply = nullptr, *MImg_Transper = nullptr,
                  *MImg_Retry = nullptr, *MImg_Save = nullptr, *MImg_Delete = nullptr, *MImg_Protect = nullptr,
                  *MImg_Important = nullptr, *MImg_Print = nullptr, *MImg_Refresh = nullptr, *MImg_Upload = nullptr,
                  *MImg_Download = nullptr, *MImg_ReplyAll = nullptr, *MImg_WebMail = nullptr,
                  *MImg_PeriodSearch = nullptr, *MImg_Search = nullptr, *MImg_Reserved_Cancel = nullptr;
    QLabel *lblTopMenue = nullptr;
    QWidget *Pnl_User = nullptr;
    QLabel *Lbl_AllView = nullptr, *Lbl_BID = nullptr, *Lbl_3 = nullptr;
    QTreeWidget *TV_StorageMenu = nullptr;
    QTreeWidget *LV_Buddy = nullptr;
    QWidget *Btn_AllView = nullptr;
    QStackedWidget *PC_Main = nullptr, *PC_Top = nullptr, *PC_Contents = nullptr;
    QWidget *Pnl_Main = nullptr, *Pnl_TopMain = nullptr, *Pnl_ContentsMain = nullptr;
    QSplitter *Splitter_Contents = nullptr;
    QTreeView *LV_List_MSG = nullptr, *LV_List_Dialog = nullptr, *LV_List_File = nullptr, *LV_List_Notify = nullptr;
    QLabel *Lbl_Search = nullptr, *Lbl_Start = nullptr;
    QDateEdit *DateTimePicker_Start = nullptr, *DateTimePicker_End = nullptr;
    QComboBox *Cbx_SearchMenu = nullptr;
    QLineEdit *Edit_search = nullptr;
    QWidget *Pnl_Waiting = nullptr;
    QLabel *Img_Waiting = nullptr;
    QMenu *Pm_List = nullptr;
    QAction *Mui_Delete = nullptr, *Mui_ReserveCancel = nullptr, *Mui_SelectAll = nullptr, *Mui_SendCancel = nullptr;
    QTimer *Tm_ViewList = nullptr, *Tm_ViewDialog = nullptr, *Tm_Waiting = nullptr;

    // Preview pages.
    QWidget *Pnl_Sender = nullptr, *Pnl_RefRecvMsgID = nullptr, *Pnl_HrefRecvMsgID = nullptr,
            *Pnl_Attach_SendMSG = nullptr, *Pnl_Regist = nullptr, *Pnl_RecvIDMore = nullptr,
            *Pnl_RefRecvIDMore = nullptr, *Pnl_Attach_RecvMSG = nullptr, *Pnl_MemberMore = nullptr, *Panel32 = nullptr;
    QLabel *Lbl_Sender_SendMSG = nullptr, *Lbl_Recv_SendMSG = nullptr, *Lbl_RefRecv_SendMSG = nullptr,
           *Lbl_RefRecvBottom = nullptr, *Lbl_HrefRecv_SendMSG = nullptr, *Lbl_HrefRecvBottom = nullptr,
           *Lbl_Title_SendMSG = nullptr, *Lbl_SendDate_SendMSG = nullptr, *Lbl_ReservedDate_SendMSG = nullptr;
    QTreeWidget *LV_RecvConfirm = nullptr, *LV_RefRecvConfirm = nullptr, *LV_HrefRecvConfirm = nullptr,
                *Lv_AttachFile_SendMSG = nullptr, *Lv_AttachFile = nullptr, *VST_File = nullptr;
    QTextBrowser *MRedt_View_SendMSG = nullptr, *MRedt_View_RecvMSG = nullptr, *MRedt_View_Dialog = nullptr,
                 *REdt_Foo = nullptr, *MREdt_View_File = nullptr, *MRedt_View_Notify = nullptr;
    QLabel *Lbl_Sender_RecvMSG = nullptr, *Lbl_Recv_RecvMSG = nullptr, *Lbl_RefRecv_RecvMSG = nullptr,
           *Lbl_Title_RecvMSG = nullptr, *Lbl_SendDate_RecvMSG = nullptr, *Lbl_RecvDate_RecvMSG = nullptr;
    QLabel *Lbl_Member_Dialog = nullptr, *Lbl_StartDate_Dialog = nullptr, *Lbl_EndDate_Dialog = nullptr;
    QLabel *lbl_fileSendName = nullptr, *lbl_fileRecvName = nullptr, *lbl_FileDate = nullptr, *lbl_FileState = nullptr,
           *Lbl_FileInfo = nullptr;
    QLabel *Lbl_Notify_Kind = nullptr, *Lbl_Notify_Sender = nullptr, *Lbl_Notify_RecvDate = nullptr,
           *Lbl_LinkURL = nullptr, *Lbl_NoLinkURL = nullptr;

    // Attachments and answers (HistoryFrmAttach.cpp, HistoryFrmAnswers.cpp).
    TMButtonImage *MImg_RecvFile = nullptr, *MImg_OpenFolder = nullptr, *MImg_RecvFile_SendMSG = nullptr,
                  *MImg_OpenFolder_SendMSG = nullptr, *MImg_Regist = nullptr, *MImg_RecvIDMore = nullptr,
                  *MImg_RefRecvIDMore = nullptr, *MImg_MemberMore = nullptr;
    QMenu *Pmu_Regist = nullptr, *Mui_AddInGroup = nullptr;
    QAction *Mui_AddInNewGroup = nullptr;
    QTimer *Tm_CheckAttachStatus = nullptr;

    void MImg_RecvFileClick();
    void MImg_RecvFile_SendMSGClick();
    void Lv_AttachFileDblClick();
    void Lv_AttachFile_SendMSGDblClick();
    void MImg_OpenFolderClick();
    void MImg_OpenFolder_SendMSGClick();
    void StartAttachStatusCheck();
    void Tm_CheckAttachStatusTimer();
    void DownloadRecvAttachments(const QString &Folder);
    void DownloadSendAttachments(const QString &Folder);
    void OnDownloadFile(const QString &LocalFile, const QString &FinalFile);
    void MImg_ReplyClick();
    void MImg_TransperClick();
    void MImg_RetryClick();
    void LV_List_MSGDblClick();
    QWidget *OnForwardSelect(const TArrBuddyInfo &Buddies);
    void MImg_RegistClick();
    void Mui_AddInGroupClick();
    void OnAddToGroupSelect(const QString &GroupId);
    void Mui_AddInNewGroupClick();

    // Actions (HistoryFrmActions.cpp, HistoryFrmSave.cpp).
    void MImg_SendMsgClick();
    void MImg_DialogClick();
    void MImg_DeleteClick();
    void MImg_ProtectClick();
    void MImg_ImportantClick();
    void SelectRevCancelClick();
    void Pm_ListPopup();
    bool CanCancelSend() const;
    void Mui_SendMsgCancelClick();
    void MImg_MemberMoreClick();
    void MImg_RecvIDMoreClick();
    void MImg_RefRecvIDMoreClick();
    void LV_List_DialogDblClick();
    void MImg_SaveClick();
    void MImg_PrintClick();
    void RefreshList();
    void SetRecvMsgImportant(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                             bool Important);

    // Back-up and restore (HistoryFrmBackup.cpp).
    QWidget *Pnl_Bottom = nullptr;
    QProgressBar *Pb_FileProgress = nullptr;
    QLabel *Lbl_totalPercent = nullptr, *Pnl_FileProgress_Info = nullptr;
    TMButtonImage *MImg_FileCancel = nullptr;
    QTimer *Tm_FileUpload = nullptr, *Tm_DownLoadThread = nullptr;
    void MImg_UploadClick();
    void MImg_DownloadClick();
    void Tm_FileUploadTimer();
    void Tm_DownLoadThreadTimer();
    void MImg_FileCancelClick();
    void WMUploadState(qintptr WParam, qintptr LParam);
    void WMUploadStep(qintptr WParam, qintptr LParam);
    void WMUploadError(const QString &Reason, qintptr LParam);
    void WMDownloadState(qintptr WParam, qintptr LParam);
    void WMDownloadStep(qintptr WParam, qintptr LParam);
    void WMDownloadError(const QString &Reason, qintptr LParam);
    void OnUploadWorkBegin(qint64 Total);
    void OnUploadWork(qint64 Done);
    void OnUploadException(const QString &Message);
    void OnDownloadWorkBegin(qint64 Total);
    void OnDownloadWork(qint64 Done);
    void OnDownloadException(const QString &Message);
    // done ÷ total × 100 rounded to the nearest integer, halves to even; 0 for no total.
    static int FilePercent(qint64 done, qint64 total);
    // A back-up or restore of either direction is under way (its snapshot and check included).
    bool TransferRunning() const { return FUploadBusy || FDownloadBusy; }
    QString BackupFile() const { return FBackupFile; }

    // What the actions ask of the person and the machine; tests replace them.
    struct Machine
    {
        std::function<QString(QWidget *owner, const QString &title, const QString &start)> BrowseForFolder;
        // A save dialog: the path chosen (empty when cancelled) and the filter index chosen (1-based).
        std::function<QString(QWidget *owner, const QString &folder, const QString &name, const QString &filter,
                              int &filterIndex)>
            SaveFileName;
        std::function<void(const QString &folder)> OpenFolder;
        std::function<void(const QString &file)> ShowInExplorer;
        std::function<QDateTime()> Now;
        std::function<int()> PrinterCount;
        std::function<bool()> HasDefaultPrinter;
        std::function<bool(QPrinter &printer)> ExecPrintDialog;
    };
    Machine &Machines() { return FMachine; }

    NoteListModel *NoteModel() const { return FNoteModel; }
    DialogListModel *DialogModel() const { return FDialogModel; }
    FileListModel *FileModel() const { return FFileModel; }
    NotifyListModel *NotifyModel() const { return FNotifyModel; }

    // The state the answer actions read (filled by the note previews).
    const TStoredNote &SelectedNote() const { return FSelNote; }
    const QStringList &AttachRefs() const { return FAttachRefs; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // HistoryFrmLayout.cpp / HistoryFrmPages.cpp
    void BuildControls();
    void BuildToolBar();
    void BuildStorageTree();
    void BuildLists();
    void BuildRows(QWidget *parent);
    void BuildPreviewPages();
    QTreeView *MakeList(const QString &name, QWidget *page);
    void PlaceToolButtons();

    // HistoryFrmWiring.cpp
    void ConnectActions();

    // HistoryFrmBackup.cpp
    void BuildBackupPanel(QVBoxLayout *root);
    HistoryBackupServices *Backup() const;
    void UpdateTransferButtons();
    void ShowProgressPanel();
    void SetGauge(int value);
    void TransferError(const QString &caption, const QString &text);
    void StartSnapshot();
    void SnapshotDone(bool ok, const QString &reason);
    void StartUpload();
    void EndUpload(bool allDone);
    void VerifyDone(bool ok, const QString &reason);
    void EndDownload();
    void StopWorker();
    void WaitForTransfers();
    QString WorkFolder(const char *sub) const;
    QString FBackupFile;
    QString FSnapshotFile;
    QString FSnapshotFolder;                     // where the snapshot and its enciphered copy go
    std::shared_ptr<QTemporaryDir> FSnapshotDir; // that folder when the system's temporary folder holds it
    QString FFileServerHost;
    std::unique_ptr<HistoryTransfer> FUploadThread, FDownloadThread;
    qint64 FTransferTotal = 0;
    int FFilesBegun = 0;
    bool FUploadBusy = false, FDownloadBusy = false;
    bool FUploadFailed = false; // an upload error was reported: the end never fills the gauge
    bool FCancelled = false;    // errors after a cancel are the cancel's own
    std::unique_ptr<QThread> FBackupWorker; // the snapshot or the check of a restored file
    std::shared_ptr<std::atomic<bool>> FWorkerCancel;

    // HistoryFrm.cpp
    void FormCreate();
    void FormClose();
    void SetButtonEnabled(TMButtonImage *button, const char *resource, bool enabled);
    bool SkinCurrent() const;

    // HistoryFrmBoxes.cpp
    void StartLoad(const TNoteFilter &filter);
    // The filter of the list as the window's controls set it; false when a search has no kind.
    bool ListFilter(TNoteFilter &filter) const;
    BoxRequest LoadRequest(const TNoteFilter &filter) const;
    void ApplyLoad(const LoadedBox &loaded);
    void SortList(int page);
    void ColumnClick(int page, int column);
    void ClearMsgList();
    void ClearDialogList();
    void ClearFileList();
    void ClearNotifyList();
    void SetSentColumns(bool sentBox);
    void SetFileSenderColumn(bool hidden);
    void ListSelectionChanged(int page);
    void ListKeyDown(int page, QKeyEvent *event);
    void SelectAll(int page);

    // HistoryFrmNotePreview.cpp
    void ClearMsgView();
    void ShowSendMsgPreview(int row);
    void ShowRecvMsgPreview(int row);
    void FillReceipts(const TStoredRecipients &list, QTreeWidget *view, QLabel *label, QWidget *panel,
                      QLabel *bottomLine);
    void FillAttachments(QTreeWidget *view, QWidget *panel);
    void FillBody(QTextBrowser *edit);
    QString DisplayName(const QString &id, const QString &name) const;

    // HistoryFrmDialogPreview.cpp
    void ClearDialogView();
    void ShowDialogPreview(int row);
    int ReadDialogPage();

    // HistoryFrmFiles.cpp
    void ClearFileView();
    void ClearNotifyView();
    void ShowFilePreview(int row);
    void ShowNotifyPreview(int row);
    void ShowFileTree();
    void OpenFileByPath(const QString &path);
    void FileRowDoubleClicked(int row);
    void FileNodeDoubleClicked(QTreeWidgetItem *node);

    TUserInfo &FUser;
    HistoryServices &FStore;
    std::shared_ptr<MessageBoxServices> FServices;
    std::function<QString()> FReaderPath;
    HistoryBoxLoader *FLoader = nullptr;
    int FLoadGeneration = 0;
    int FAppliedGeneration = 0;
    qsizetype FFirstPage = 64, FPageLimit = 65536;

    NoteListModel *FNoteModel = nullptr;
    NotifyListModel *FNotifyModel = nullptr;
    DialogListModel *FDialogModel = nullptr;
    FileListModel *FFileModel = nullptr;

    int FBoxCode = 0;
    QString FBID;
    int FViewPage = 0;
    bool FSearching = false;
    bool FClosing = false;
    bool FTreeReady = false;
    int FMsgSortColumn = 5, FDialogSortColumn = 2, FFileSortColumn = 4, FNotifySortColumn = 4;
    bool FMsgSortDesc = true, FDialogSortDesc = true, FFileSortDesc = true, FNotifySortDesc = true;
    // The row of each list last previewed (-1 none); a row's record identity guards it.
    quint64 FLastMsgItem = 0, FLastDialogItem = 0, FLastFileItem = 0, FLastNotifyItem = 0;

    std::unique_ptr<TGroupInfoList> FGroupList;
    std::unique_ptr<TBuddyInfoList> FBuddyList;
    TStoredNote FSelNote;
    QStringList FAttachRefs;
    QString FLastSpeaker;
    int FDialogSkip = 0;
    QString FDialogSession;
    std::unique_ptr<DialogTranscript> FTranscript;
    bool FDialogLegacy = false;
    QList<TFileTransferInfo> FFileRecords; // the previewed transfer's entries
    int FWaitingFrame = 0;

    // HistoryFrmAttach.cpp
    void BuildAttachPane(QWidget *panel, bool sent);
    void RecvFileClick(bool sent);
    void StopAttachStatusCheck();
    void AttachStatusAnswered(int generation, QNetworkReply *reply);
    void DownloadAttachments(QTreeWidget *list, const QString &folder, const QString &tempFolder);
    void OpenAttachment(QTreeWidget *list, const QString &tempFolder);
    QString AttachTempFolder(bool sent) const;
    QString AttachUrl(int index) const;
    QString FDownloadFolder, FFirstDownloadFile;
    QNetworkAccessManager *FHttp = nullptr;
    QPointer<QNetworkReply> FStatusReply;
    int FStatusTag = 0;        // the next attachment row to check
    int FStatusGeneration = 0; // a new preview or a clearing drops every answer still coming

    // HistoryFrmAnswers.cpp
    int SelectedNoteRow() const;
    bool RefuseLegacy(const TMsgHistory &note, const QString &what);
    TArrBuddyInfo BuddiesOf(const QByteArray &ids, const QByteArray &names) const;
    void ResendNote(const TMsgHistory &note);
    void OpenReceivedNote(const TMsgHistory &note);

    // HistoryFrmActions.cpp
    QList<int> SelectedRows(QTreeView *list) const;
    // Whom the selected row's note or chat goes to: one person, or the blank-separated ids and
    // names of a note's recipients or a chat's people; none for a legacy or unaddressable row.
    struct TRowPeople
    {
        QString Ids, Names;
        bool Many = false;
    };
    std::optional<TRowPeople> SelectedRowPeople() const;
    void SendRMC(const QString &Text);
    void DeleteNotes(const QList<int> &rows);
    void DeleteOthers(int page, const QList<int> &rows);
    Machine FMachine;
};
