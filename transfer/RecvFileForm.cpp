// The receive-file window: its controls, the class-wide list, the sender, the file list of the
// session and the receive button with its free-space check.
#include "transfer/RecvFileForm.h"

#include "core/AppInfo.h"
#include "core/BuddyInfoList.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "core/RegInfo.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "history/HistoryRecords.h"
#include "history/StoredFilePath.h"
#include "protocol/CSocket_CT_MS.h"
#include "protocol/MainWindowServices.h"
#include "transfer/TransferFileTree.h"
#include "transfer/TransferMeter.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QtNumeric>
#include <limits>

namespace {

// A function-local static is built on first use, so there is no start-up order to mind. Windows
// append themselves in the constructor and erase themselves in the destructor, which keeps the
// list in order of creation. The pointers are not owned.
std::vector<TFrm_RecvFile *> &List()
{
    static std::vector<TFrm_RecvFile *> list;
    return list;
}

} // namespace

TFrm_RecvFile::TFrm_RecvFile(QWidget *AOwner, const QByteArray &SessionCode, TTransferWindowContext Context)
    : TFileTransferForm(AOwner, std::move(Context), QStringLiteral("#4E5A66"))
    , FSessionCode(SessionCode)
{
    List().push_back(this);
    BuildControls();
    // This window is already the last element, so the one opened before it sits at size() - 2: for
    // the third window size() is 3 and index 1 is the second. A lone window has none before it and
    // passes nullptr.
    PlaceCascaded(ClientWidth, ClientHeight, List().size() >= 2 ? List()[List().size() - 2] : nullptr);
    // A data folder given in the context wins over the application's. The text is joined without a
    // separator, so either folder must already end with one.
    FTempFolder = (FContext.DataDir.isEmpty() ? AppInfo.DataDir : FContext.DataDir) + QStringLiteral("temp/ft/recv");
    SetBusy(true);
}

TFrm_RecvFile::~TFrm_RecvFile()
{
    // The controller's callbacks capture this window, so it goes first, while the widgets and
    // fields they use still exist.
    FController.reset();
    auto &list = List();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Pnl_Waiting, Lbl_ContentsInfo and FMeter are only placed or set up here, not created, so they
// must exist before this runs. The order of the root->add... and LayOut calls is the order of the
// rows from top to bottom.
void TFrm_RecvFile::BuildControls()
{
    setObjectName(QStringLiteral("Frm_RecvFile"));
    SetCaptionText(QStringLiteral("파일 받기"));
    setWindowTitle(QStringLiteral("파일 받기"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    auto *senderRow = new QHBoxLayout;
    senderRow->addWidget(new QLabel(QStringLiteral("보낸 사람"), this));
    Pnl_SendID = new QLabel(this);
    Pnl_SendID->setObjectName(QStringLiteral("Pnl_SendID"));
    senderRow->addWidget(Pnl_SendID, 1);
    root->addLayout(senderRow);
    MREdt_Contents = new QTextEdit(this);
    MREdt_Contents->setObjectName(QStringLiteral("MREdt_Contents"));
    MREdt_Contents->setReadOnly(true);
    MREdt_Contents->setFixedHeight(48);
    MREdt_Contents->setContextMenuPolicy(Qt::CustomContextMenu);
    MREdt_Contents->hide();
    connect(MREdt_Contents, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (FContext.Main)
            FContext.Main->PopupEditMenu(MREdt_Contents, false, MREdt_Contents->mapToGlobal(at));
    });
    root->addWidget(MREdt_Contents);
    VST_File = new TTransferFileTree(this, QStringLiteral("파일경로"));
    VST_File->IconFor = [this](bool folder, const QString &name) {
        return FContext.Main ? FContext.Main->FileTypeIcon(folder, name) : QIcon();
    };
    root->addWidget(VST_File, 1);
    Lbl_FileInfo = new QLabel(QStringLiteral("파일: 0개, 0KB"), this);
    Lbl_FileInfo->setObjectName(QStringLiteral("Lbl_FileInfo"));
    root->addWidget(Lbl_FileInfo);
    Chk_Append = new QCheckBox(QStringLiteral("이어받기"), this);
    Chk_Append->setObjectName(QStringLiteral("Chk_Append"));
    Chb_FileFormClose = new QCheckBox(QStringLiteral("파일 다운로드 후 자동으로 창을 닫습니다."), this);
    Chb_FileFormClose->setObjectName(QStringLiteral("Chb_FileFormClose"));
    Chb_FileFormClose->setChecked(UserInfo && UserInfo->FileFormClose);
    // clicked is emitted for the person's own clicks and not for setChecked, so filling the box
    // from UserInfo above never writes back to it.
    connect(Chb_FileFormClose, &QCheckBox::clicked, this, [](bool on) {
        if (UserInfo)
            UserInfo->FileFormClose = on;
    });
    auto *checks = new QHBoxLayout;
    checks->addWidget(Chk_Append);
    checks->addWidget(Chb_FileFormClose, 1);
    root->addLayout(checks);
    FMeter->LayOut(root);
    // Evaluated at each call rather than once: the controller and its thread appear after the
    // controls are built, and the controller is gone again after closing or in the history view.
    FMeter->Measuring = [this] {
        return FController && FController->Thread() && !FCompleted;
    };
    root->addWidget(Pnl_Waiting);
    Lbl_ContentsInfo->setText(QStringLiteral("파일 수신"));
    root->addWidget(Lbl_ContentsInfo);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    MImg_Recv = Button(this, "MImg_Recv", QStringLiteral("받기"));
    MImg_OpenFolder = Button(this, "MImg_OpenFolder", QStringLiteral("폴더 열기"));
    MImg_OpenFolder->hide();
    MImg_Close = Button(this, "MImg_Close", QStringLiteral("닫기"));
    bottom->addWidget(MImg_Recv);
    bottom->addWidget(MImg_OpenFolder);
    bottom->addWidget(MImg_Close);
    root->addLayout(bottom);
    Tm_Close = new QTimer(this);
    Tm_Close->setObjectName(QStringLiteral("Tm_Close"));
    Tm_Close->setSingleShot(true);
    // The timer goes through close(), as the close button does, so closeEvent runs its whole
    // teardown either way.
    connect(Tm_Close, &QTimer::timeout, this, &QWidget::close);
    connect(MImg_Recv, &QPushButton::clicked, this, &TFrm_RecvFile::MImg_RecvClick);
    connect(MImg_OpenFolder, &QPushButton::clicked, this, &TFrm_RecvFile::MImg_OpenFolderClick);
    connect(MImg_Close, &QPushButton::clicked, this, &QWidget::close);
}

// --- Class list ---

const std::vector<TFrm_RecvFile *> &TFrm_RecvFile::Forms()
{
    return List();
}

int TFrm_RecvFile::WindowCount()
{
    return int(List().size());
}

// Counts the windows still talking to the message server about their file list: an address is
// known, the list is not complete and the status is FileSession. A window without a controller,
// such as one showing history, does not count.
int TFrm_RecvFile::ActiveSessionCount()
{
    return int(std::count_if(List().begin(), List().end(), [](TFrm_RecvFile *f) {
        return f->FController && !f->FController->MSAddress().isEmpty() && !f->FController->ListComplete() &&
               f->FController->CurrentStatus() == FileTransferController::Status::FileSession;
    }));
}

// An empty code finds nothing, even though a window may itself have been made with an empty code;
// without that test such a window would be returned as a match.
TFrm_RecvFile *TFrm_RecvFile::FindBySessionCode(const QByteArray &Code)
{
    if (Code.isEmpty())
        return nullptr;
    for (TFrm_RecvFile *f : List())
        if (f->FSessionCode == Code)
            return f;
    return nullptr;
}

// Closes the windows whose file list was still coming over the connection to Address; the port is
// ignored. The result counts the windows that matched, including one that was already closing or
// vanished before its turn.
int TFrm_RecvFile::CloseByMSConnection(const QString &Address, quint16)
{
    // Collected before closing, since a close may destroy windows and so change List() during the
    // loop. QPointer turns null for a window destroyed meanwhile.
    QList<QPointer<TFrm_RecvFile>> closing;
    for (TFrm_RecvFile *f : List())
        if (f->FController && !f->FController->ListComplete() && f->FController->MSAddress() == Address)
            closing << f;
    for (const QPointer<TFrm_RecvFile> &f : std::as_const(closing))
        if (f && !f->FClosing)
            f->close();
    return int(closing.size());
}

// --- Sender and file list ---

QByteArray TFrm_RecvFile::SenderId() const
{
    return FSender.empty() ? QByteArray() : FSender.front().UID();
}

void TFrm_RecvFile::CaptionFromSender()
{
    if (FSender.empty())
        return;
    QString caption;
    TBuddyInfoList::GetTreeCaption(&FSender.front(), false, caption);
    if (caption.isEmpty())
        caption = Cp949::toUnicode(FSender.front().Name());
    Pnl_SendID->setText(QStringLiteral(" %1").arg(caption));
    SetCaptionText(QStringLiteral("파일 받기 - ") + caption);
    setWindowTitle(QStringLiteral("파일 받기 - ") + caption);
}

// Stores the sender, preferring the record in the person's own buddy list to the one passed in,
// and then builds the controller. Without a main window or session code only the captions are set.
// The result is 0 on each path, so it does not tell whether a controller was made.
int TFrm_RecvFile::SetSender(const TBuddyInfo &Buddy)
{
    TBuddyInfo sender = Buddy;
    if (UserInfo)
        if (const TBuddyInfo *known = UserInfo->BuddyList().FindBuddy(Buddy.UID(), "-1", KindSet({1, 2, 3})))
            sender = *known;
    FSender = {sender};
    CaptionFromSender();
    if (!FContext.Main || FSessionCode.isEmpty())
        return 0;
    // Assigning here destroys an earlier controller. The callbacks hold a plain this, which is why
    // both closeEvent and the destructor reset the controller.
    FController = std::make_unique<FileRecvController>(*FContext.Main, FSessionCode, Buddy.UID(), this);
    FController->SetStepTimeoutMs(FContext.StepTimeoutMs);
    FController->OnStatus = [this](FileTransferController::Status s) {
        ControllerStatus(s);
    };
    FController->OnListComplete = [this] {
        ShowStatus(QStringLiteral("파일 정보를 보여줍니다."));
        ShowFileList(FController->Entries());
    };
    FController->OnThreadCreated = [this](TFileTransferThread *t) {
        WatchThread(t);
    };
    FController->OnThreadMessage = [this](quint32 msg, qintptr wParam, qintptr lParam, const QVariant &payload) {
        ThreadMessage(msg, wParam, lParam, payload);
    };
    return 0;
}

void TFrm_RecvFile::ShowFileList(const QList<TFileTransferInfo> &Entries)
{
    SetBusy(true);
    FEntries = Entries;
    VST_File->ClearNodes();
    FTotalSize = 0;
    // Maps an entry's own Index to its row number. A parent is found only if it was listed before
    // its child: a folder "a" with Index 7, then "b.txt" with ParentIndex 7, gives the path
    // "a/b.txt"; in the other order "b.txt" stands at the top.
    QHash<qint64, int> nodeOfIndex;
    for (TFileTransferInfo &entry : FEntries) {
        const QString name = Cp949::toUnicode(entry.FileName);
        // An entry whose parent is unknown stands at the top: the rows keep the entries' order,
        // and the transfer skips it.
        const int parent = entry.ParentIndex >= 0 ? nodeOfIndex.value(entry.ParentIndex, -1) : -1;
        // Set before AddNode, because children read their parent's path from the node's Info.
        entry.Path = parent >= 0 ? VST_File->Node(parent).Info.Path + QLatin1Char('/') + name : name;
        const int node = VST_File->AddNode(entry, name, parent);
        // With a repeated Index the first entry keeps it, so later children hang under that first
        // row.
        if (!nodeOfIndex.contains(entry.Index))
            nodeOfIndex.insert(entry.Index, node);
        // Summed without overflow and without negative sizes, so that no listing slips under the
        // drive check: a total beyond any drive is refused there.
        if (entry.Type != "D" && entry.Size > 0 && qAddOverflow(FTotalSize, entry.Size, &FTotalSize))
            FTotalSize = std::numeric_limits<qint64>::max();
    }
    VST_File->sortItems(0, Qt::AscendingOrder);
    VST_File->expandAll();
    Lbl_FileInfo->setText(
        QStringLiteral("파일: %1개, Total Size : %2").arg(VST_File->Count()).arg(TCommonClass::SizeToText(FTotalSize)));
}

// Turns the window into a view of a stored transfer. With the controller gone StartReceive returns
// false, and FHistoryView keeps closeEvent from telling the sender of a cancellation.
void TFrm_RecvFile::ShowStored(const QString &Memo, const QList<TFileTransferInfo> &Files)
{
    FHistoryView = true;
    FController.reset();
    Chk_Append->hide();
    FMeter->Pnl_Scope->hide();
    Pnl_Waiting->hide();
    FMemo = Memo;
    MREdt_Contents->setPlainText(Memo);
    MREdt_Contents->setVisible(!Memo.trimmed().isEmpty());
    // Each entry is stored with where it arrived: the list names it as it is there, and the
    // folder button shows the first file still there. Nothing is received again from here.
    QList<TFileTransferInfo> shown = Files;
    for (TFileTransferInfo &entry : shown) {
        const QString &path = entry.Path;
        // Taken before ShowFileList, which replaces each Path in its own copy with one built from
        // the names. A relative path is passed over, as it would be looked up in the working
        // directory.
        if (FFirstPath.isEmpty() && entry.Type != "D" && QDir::isAbsolutePath(path) && QFileInfo::exists(path))
            FFirstPath = path;
        entry.FileName = Cp949::fromUnicode(StoredFilePath::Name(path));
    }
    ShowFileList(shown);
    SetBusy(false);
    MImg_Recv->hide();
    MImg_OpenFolder->setVisible(!FFirstPath.isEmpty());
}

// Shows the names files really got on the disk, which may differ from the listed ones. Entries are
// matched by Index, leaving folders out, and only the row's text changes: the node's Info keeps
// the listed name.
void TFrm_RecvFile::NameAsArrived()
{
    const TFileRecvTransferThread *thread = FController ? FController->RecvThread() : nullptr;
    if (!thread)
        return;
    for (const TFileTransferInfo &arrived : thread->ArrivedFiles()) {
        if (arrived.Type == "D" || arrived.Path.isEmpty())
            continue;
        const QString name = QFileInfo(arrived.Path).fileName();
        for (int i = 0; i < VST_File->Count(); ++i) {
            TTransferFileTree::TNode &node = VST_File->Node(i);
            if (node.Info.Index != arrived.Index || node.Info.Type == "D")
                continue;
            if (node.Item->text(0) != name)
                node.Item->setText(0, name);
            break;
        }
    }
}

// Only the receive button and the resume box are affected; closing and opening the folder stay
// possible during a transfer.
void TFrm_RecvFile::SetBusy(bool Busy)
{
    MImg_Recv->setEnabled(!Busy);
    Chk_Append->setEnabled(!Busy);
}

// --- Receive button ---

void TFrm_RecvFile::MImg_RecvClick()
{
    if (VST_File->Count() == 0) {
        FContext.Inform(this, QStringLiteral("파일 정보가 존재하지 않습니다."));
        return;
    }
    const QString folder = UserInfo ? UserInfo->FileFolder : QString();
    // The saved folder is used without asking only when the person made it the default and it
    // still exists; otherwise the chooser opens.
    if (UserInfo && UserInfo->FileFolderDefault && !folder.isEmpty() && QDir(folder).exists()) {
        StartReceive(folder);
        return;
    }
    // Created first so that the chooser has an existing folder to start from.
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    const QString chosen =
        FContext.ChooseFolder
            ? FContext.ChooseFolder(this, QStringLiteral("받은 파일을 저장할 폴더를 선택하세요."), folder)
            : QString();
    // A cancelled choice and a context without a chooser both give an empty text, and nothing is
    // started.
    if (!chosen.isEmpty())
        StartReceive(chosen);
    raise();
}

// Checks the space and hands the folder to the controller, which needs its thread to exist
// already. A false result leaves the receive button as it was, so another folder can be tried;
// true means the receive was started, not that it finished.
bool TFrm_RecvFile::StartReceive(const QString &Folder)
{
    if (!FController || !FController->Thread())
        return false;
    QDir().mkpath(Folder);
    // Used only in the log text; the space itself is asked for the full folder path.
    const QString root = TCommonClass::ExtractRootPath(QDir(Folder).absolutePath()).toUpper();
    qint64 total = 0, free = 0;
    const bool known = FContext.DiskSpace && FContext.DiskSpace(QDir(Folder).absolutePath(), total, free);
    const QString drive = QStringLiteral("Drive: %1, Total: %2, Free: %3").arg(root).arg(total).arg(free);
    if (!known) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("GetDriveSize Failed - ") + drive);
        FContext.Inform(this, QStringLiteral("해당 드라이브의 용량을 구하지 못했습니다. 다시 선택해주세요."));
        FMeter->StopAll();
        return false;
    }
    QString sizes = drive + QStringLiteral(", FAttachFileSizeTotal: ") + QString::number(FTotalSize);
    // Resuming writes only what is still missing of the files already there.
    const bool resume = Chk_Append->isChecked() && FController->EncryptType() == 0;
    // With a total of 1000 bytes and 500 free, a plain receive is refused, but a resume with 400
    // bytes still to come passes. When EncryptType is not 0 the full total is required even with
    // the box checked.
    const qint64 needed =
        resume ? FileRecvController::BytesToCome(FController->Entries(), QDir(Folder).absolutePath(), true)
               : FTotalSize;
    if (resume)
        sizes += QStringLiteral(", ToReceive: ") + QString::number(needed);
    // Exactly enough space passes.
    if (free < needed) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("DriveSize Insufficiency - ") + sizes);
        FContext.Inform(this, QStringLiteral("해당 드라이브의 용량이 부족합니다. 다시 선택해주세요."));
        FMeter->StopAll();
        return false;
    }
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("GetDriveSize - ") + sizes);
    FTargetFolder = QDir(Folder).absolutePath();
    // Disabled before the controller gets the folder, so a second click cannot start the same
    // receive again.
    SetBusy(true);
    VST_File->ShowProgressColumn(true);
    FController->SetTargetFolder(FTargetFolder, Chk_Append->isChecked(), true, FTempFolder);
    return true;
}

void TFrm_RecvFile::MImg_OpenFolderClick()
{
    OpenExplorer();
}

// Prefers a particular file, then the folder this receive was given, then the person's saved
// folder.
void TFrm_RecvFile::OpenExplorer()
{
    if (!FContext.ShowInExplorer)
        return;
    if (!FFirstPath.isEmpty())
        FContext.ShowInExplorer(FFirstPath);
    else if (!FTargetFolder.isEmpty())
        FContext.ShowInExplorer(FTargetFolder);
    else if (UserInfo)
        FContext.ShowInExplorer(UserInfo->FileFolder);
}

// --- Closing and presence ---

void TFrm_RecvFile::keyPressEvent(QKeyEvent *e)
{
    // While a close is under way Escape goes to the base class instead of closing again.
    if (e->key() == Qt::Key_Escape && !FClosing) {
        close();
        return;
    }
    TFileTransferForm::keyPressEvent(e);
}

void TFrm_RecvFile::closeEvent(QCloseEvent *e)
{
    // Set before anything else: Escape, ChangeMyStatus, ChangeBuddyStatus and CloseByMSConnection
    // test it and leave a closing window alone.
    FClosing = true;
    ShrinkFromScope();
    TRegInfo::SetFormPosition(*this);
    if (FController && FContext.Main) {
        // Only a session whose list is still incomplete is dropped here, the same condition by
        // which CloseByMSConnection picks its windows.
        if (!FController->MSAddress().isEmpty() && !FController->ListComplete())
            FContext.Main->DeleteMSByAddress(FController->MSAddress(), TCSocket_CT_MS::DefaultPort);
        // A transfer that did not complete is cancelled at the sender, even after the sender ended
        // it; once, though: not again after this side gave up on a step.
        if (!FCompleted && !FHistoryView && !SenderId().isEmpty())
            FController->TellPeerCancelled();
    }
    // Runs while the controller still exists; the reset comes after it.
    EndTransferOnClose();
    FController.reset();
    TFileTransferForm::closeEvent(e);
}

void TFrm_RecvFile::ChangeMyStatus()
{
    // Going offline oneself closes the window, whether or not its transfer completed.
    if (UserInfo && !IsOnlineStatus(UserInfo->StatusCode) && !FClosing)
        close();
}

void TFrm_RecvFile::ChangeBuddyStatus(TBuddyStatus &Status)
{
    if (FClosing || FSender.empty() || FSender.front().UID() != Status.Id())
        return;
    TBuddyInfo &b = FSender.front();
    // Tests the status kept so far, before the new one is copied in. Once the kept status is
    // offline later notices are ignored, so the failure below is reported only on the change from
    // online to offline.
    if (!IsOnlineStatus(b.StatusCode()))
        return;
    b.SetStatusCode(Status.StatusCode());
    b.SetStatusMessage(Status.Message());
    b.SetRelationState(Status.RelationState());
    b.SetBlockFlag(Status.BlockFlag());
    b.SetStatusFlag(Status.StatusFlag());
    b.SetStatusNumber(Status.StatusNumber());
    if (!IsOnlineStatus(b.StatusCode()) && !FCompleted && !FHistoryView) {
        SetBusy(true);
        Fail(QStringLiteral("[실패] 상대방이 오프라인이 되었습니다."));
        // Nothing more comes from a sender gone offline: the transfer under way ends now and is
        // stored, not when the wait for his records runs out.
        TFileTransferThread *thread = FController ? FController->Thread() : nullptr;
        if (thread && thread->isRunning()) {
            // Set before the stop is requested, so the flag is already in place when the thread
            // ends.
            FSenderOffline = true;
            thread->SetState(TFileTransferThread::stStopped);
        }
    }
}

void TFrm_RecvFile::ChangeBuddyDisplay()
{
    // Uses the copy kept in FSender, without a new search of the buddy list; with no sender the
    // captions stay as they are.
    CaptionFromSender();
}
