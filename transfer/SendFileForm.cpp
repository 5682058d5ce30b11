// The send-file window: its controls, the class-wide list, the receiver and the files to send.
#include "transfer/SendFileForm.h"

#include "core/AppInfo.h"
#include "core/BuddyInfoList.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "core/NodeDragObject.h"
#include "core/RegInfo.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "protocol/MainWindowServices.h"
#include "transfer/EncryptThread.h"
#include "transfer/SendFile1NLink.h"
#include "transfer/SendFileMemo.h"
#include "transfer/SendFilePanel.h"
#include "transfer/SendWindowDrops.h"
#include "transfer/TransferFileTree.h"
#include "transfer/TransferMeter.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Holds plain pointers to the windows in creation order: each constructor appends itself and each
// destructor takes itself out, so a closed window stays listed until it is destroyed. The list is
// a local static and is built on the first call, whatever file that comes from. It owns nothing;
// deleting a window is left to others.
std::vector<TFrm_SendFile *> &List()
{
    static std::vector<TFrm_SendFile *> list;
    return list;
}

} // namespace

// The base takes over Context, so the body reads FContext and not the moved parameter.
// BuildControls has to run before SetFormInit and UpdateSendButton, since both use the file list
// and the buttons it creates.
TFrm_SendFile::TFrm_SendFile(QWidget *AOwner, const QByteArray &SessionCode, TTransferWindowContext Context)
    : TFileTransferForm(AOwner, std::move(Context), QStringLiteral("#555555"))
    , FSessionCode(SessionCode)
{
    List().push_back(this);
    BuildControls();
    // This window is already the last entry, so the one opened before it stands at size minus 2.
    // For a third window the size is 3 and index 1 is the second window. The first window has none
    // to follow and passes null.
    PlaceCascaded(ClientWidth, ClientHeight, List().size() >= 2 ? List()[List().size() - 2] : nullptr);
    FEncrypt = false;
    // A starting value: MImg_SendClick draws a new password for every send that gets past its
    // checks, unless a one-to-many owner has linked itself.
    FPassword = TCommonClass::RandomCode(20);
    // The context's data folder wins over the application's. No separator is added before "temp",
    // so the folder has to end with one.
    FTempFolder = (FContext.DataDir.isEmpty() ? AppInfo.DataDir : FContext.DataDir) + QStringLiteral("temp/ft/send");
    setAcceptDrops(true);
    ShowStatus(QStringLiteral("드래그앤드롭으로 편리하게 추가하세요"));
    SetFormInit();
    UpdateSendButton();
}

// The encryption thread and the controller both hold callbacks that capture this window, so they
// are destroyed here by hand, while the members and controls those callbacks use still exist.
TFrm_SendFile::~TFrm_SendFile()
{
    FEncryptThread.reset();
    FController.reset();
    auto &list = List();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TFrm_SendFile::BuildControls()
{
    setObjectName(QStringLiteral("Frm_SendFile"));
    SetCaptionText(QStringLiteral("파일 보내기"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);

    TV_Buddy = new QTreeWidget(this);
    TV_Buddy->setObjectName(QStringLiteral("TV_Buddy"));
    TV_Buddy->setHeaderHidden(true);
    TV_Buddy->setFixedHeight(26);
    TV_Buddy->setContextMenuPolicy(Qt::CustomContextMenu);
    TV_Buddy->setAcceptDrops(true);
    // Qt delivers the drag events of an item view to its viewport, so the filter sits there and
    // eventFilter compares against the viewport, not the tree.
    TV_Buddy->viewport()->installEventFilter(this);
    root->addWidget(TV_Buddy);

    auto panel = TSendFilePanel::Build(this, root, FContext, FEncrypt);
    VST_File = panel.VST_File;
    // The window becomes the owner of the file list; the other results of the panel are kept as
    // plain pointers.
    FFiles = std::move(panel.Files);
    Lbl_FileInfo = panel.Lbl_FileInfo;
    MImg_AddFile = panel.MImg_AddFile;
    MImg_DeleteFile = panel.MImg_DeleteFile;
    MREdt_Contents = panel.MREdt_Contents;
    Chk_Encrypt = panel.Chk_Encrypt;

    FMeter->LayOut(root);
    // Speed counts only while a transfer thread exists and the send has not completed, which
    // leaves out the time spent on the file session and the connection.
    FMeter->Measuring = [this] {
        return FController && FController->Thread() && !FCompleted;
    };
    // Passes the meter's figures on to the owner's row. A window without a link, or with the
    // initial row of -1, keeps them to itself.
    FMeter->OnSpeed = [this](int speed, const QString &times) {
        if (FLink && FRow >= 0) {
            FLink->SendFileSpeed(FRow, speed);
            FLink->SendFileTime(FRow, times);
        }
    };

    // Stays hidden until MImg_SendClick or the Waiting status shows it; the Transferring status
    // hides it again.
    Pnl_Waiting->hide();
    root->addWidget(Pnl_Waiting);
    root->addWidget(Lbl_ContentsInfo);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    MImg_Send = Button(this, "MImg_Send", QStringLiteral("전송"));
    MImg_Close = Button(this, "MImg_Close", QStringLiteral("닫기"));
    bottom->addWidget(MImg_Send);
    bottom->addWidget(MImg_Close);
    root->addLayout(bottom);

    Tm_CheckConnectTimeOut = new QTimer(this);
    Tm_CheckConnectTimeOut->setObjectName(QStringLiteral("Tm_CheckConnectTimeOut"));
    Tm_CheckConnectTimeOut->setInterval(FileTransferController::ConnectTimeoutMs);

    connect(MImg_Send, &QPushButton::clicked, this, &TFrm_SendFile::MImg_SendClick);
    connect(MImg_Close, &QPushButton::clicked, this, &QWidget::close);
    connect(MImg_AddFile, &QPushButton::clicked, this, &TFrm_SendFile::MImg_AddFileClick);
    connect(MImg_DeleteFile, &QPushButton::clicked, this, &TFrm_SendFile::MImg_DeleteFileClick);
    // The menu belongs to the window's one receiver, whatever spot was clicked, and does not open
    // without a receiver or a main window. Message and user information can be chosen at any
    // status; conversation, file sending and remote control need the receiver online.
    connect(TV_Buddy, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (FReceivers.empty() || !FContext.Main)
            return;
        // A copy, because menu.exec runs its own event loop and the receiver's record can change
        // meanwhile. The actions then work on the user the menu was opened for.
        const TArrBuddyInfo one{FReceivers.front()};
        const bool online = IsOnlineStatus(FReceivers.front().StatusCode());
        MainWindowServices *main = FContext.Main;
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("Pmu_Buddy"));
        auto item = [&](const char *name, const QString &text, bool enabled, std::function<void()> run) {
            QAction *action = menu.addAction(text);
            action->setObjectName(QLatin1String(name));
            action->setEnabled(enabled);
            connect(action, &QAction::triggered, this, run);
        };
        item("Mui_SendMsg", QStringLiteral("쪽지쓰기"), true, [=] { main->OpenSendMsgWindow(one, true); });
        item("Mui_Dialog", QStringLiteral("대화하기"), online, [=] { main->OpenDialogWindow(one); });
        item("Mui_SendFile", QStringLiteral("파일전송"), online, [=] { main->OpenSendFileWindow(one); });
        item("Mui_Remote", QStringLiteral("원격제어"), online, [=] { main->OpenRemoteControl(one); });
        item("Mui_Info", QStringLiteral("개인정보"), true,
             [=] { main->SendBIN(one.front().Kind(), QByteArray(), one.front().UID(), QByteArray()); });
        menu.exec(TV_Buddy->viewport()->mapToGlobal(at));
    });
}

// --- Class list ---

const std::vector<TFrm_SendFile *> &TFrm_SendFile::Forms()
{
    // This is the live list, not a copy: creating or destroying a window while walking it
    // invalidates the iterators. Callers that may close windows should collect them first, as
    // CloseByMSConnection does.
    return List();
}

int TFrm_SendFile::WindowCount()
{
    return int(List().size());
}

// A session counts from MakeFileSession until the offer is out (Invited), no message server was
// found, or the form is reset.
int TFrm_SendFile::ActiveSessionCount()
{
    return int(std::count_if(List().begin(), List().end(), [](TFrm_SendFile *f) { return f->FFileSessionOpen; }));
}

TFrm_SendFile *TFrm_SendFile::FindBySessionCode(const QByteArray &Code)
{
    // Windows that have no session yet hold an empty code, so an empty search would return one of
    // them by chance.
    if (Code.isEmpty())
        return nullptr;
    for (TFrm_SendFile *f : List())
        if (f->FSessionCode == Code)
            return f;
    return nullptr;
}

// Finds the window by the key that StartFileSession sends with its request, compared as UTF-8
// bytes. An empty key matches no window.
TFrm_SendFile *TFrm_SendFile::FindByKey(const QByteArray &WindowKey)
{
    if (WindowKey.isEmpty())
        return nullptr;
    for (TFrm_SendFile *f : List())
        if (f->Key.toUtf8() == WindowKey)
            return f;
    return nullptr;
}

// Closes the windows whose file session runs over the given message server connection. The result
// counts those that matched, including any that were gone or already closing when their turn came.
int TFrm_SendFile::CloseByMSConnection(const QString &Address, quint16 Port)
{
    // Matches are gathered before any is closed, because a close may destroy windows and so change
    // the list being walked. A QPointer turns null when its window is destroyed, which the second
    // loop checks.
    QList<QPointer<TFrm_SendFile>> closing;
    for (TFrm_SendFile *f : List())
        if (f->FFileSessionOpen && f->FMSAddress == Address && f->FMSPort == Port)
            closing << f;
    for (const QPointer<TFrm_SendFile> &f : std::as_const(closing)) {
        if (!f)
            continue;
        // With the address empty, closeEvent does not ask for this connection to be deleted again
        // and SetFormInit sends no EXF over it.
        f->FMSAddress.clear();
        if (!f->FClosing)
            f->close();
    }
    return int(closing.size());
}

// --- Receiver ---

QByteArray TFrm_SendFile::ReceiverId() const
{
    return FReceivers.empty() ? QByteArray() : FReceivers.front().UID();
}

// Returns the number of receivers, or -1 when another user already holds the single place. With A
// in the window, adding A again returns 1 and leaves the stored record as it was, while adding B
// shows the notice and returns -1. A record without an id is ignored. The tree and caption are not
// redrawn; RefreshReceivers does that.
int TFrm_SendFile::AddReceiver(const TBuddyInfo &Buddy)
{
    if (Buddy.UID().isEmpty())
        return int(FReceivers.size());
    if (!FReceivers.empty()) {
        if (FReceivers.front().UID() == Buddy.UID())
            return int(FReceivers.size());
        if (FContext.Inform)
            FContext.Inform(this, QStringLiteral("1") + QStringLiteral("명만 전송 가능합니다."));
        return -1;
    }
    FReceivers.push_back(Buddy);
    UpdateSendButton();
    return int(FReceivers.size());
}

void TFrm_SendFile::RefreshReceivers()
{
    // Tree, caption and title are rebuilt from FReceivers, so this has to be called after a change
    // of receiver, name or status. Names are held as CP949 bytes and converted for display; icons
    // need the main window.
    TV_Buddy->clear();
    for (const TBuddyInfo &b : FReceivers) {
        auto *item = new QTreeWidgetItem(TV_Buddy, {Cp949::toUnicode(b.Name())});
        if (FContext.Main)
            item->setIcon(0, FContext.Main->StatusImage(FContext.Main->GetStatusImageIndex(b)));
    }
    if (FReceivers.empty())
        SetCaptionText(QStringLiteral("파일 보내기"));
    else if (FReceivers.size() == 1)
        SetCaptionText(QStringLiteral("파일 보내기 - ") + Cp949::toUnicode(FReceivers.front().Name()));
    else
        SetCaptionText(QStringLiteral("파일 보내기 - ") + Cp949::toUnicode(FReceivers.front().Name()) +
                       QStringLiteral(" 외 ") + QString::number(FReceivers.size() - 1) + QStringLiteral("명"));
    setWindowTitle(FReceivers.empty() ? QStringLiteral("파일 보내기")
                                      : QStringLiteral("파일 보내기 - ") + Cp949::toUnicode(FReceivers.front().Name()));
}

// Takes a receiver from a dragged chain of users and groups. A receiver already present is not
// replaced, and false is returned. True means the chain was walked, even when nobody in it could
// be added.
bool TFrm_SendFile::DropBuddies(const TNodeDragObject *Chain)
{
    if (!FReceivers.empty())
        return false;
    // Applies to users dragged singly: one without an id or with relation state 0 is passed over
    // silently and the walk goes on.
    auto confirmed = [](const TBuddyInfo &b) {
        return !b.UID().isEmpty() && b.RelationState() != 0;
    };
    for (const TNodeDragObject *node = Chain; node; node = node->Next()) {
        if (const TBuddyInfo *b = node->Buddy()) {
            // AddReceiver has already shown its notice when it returns -1, so the walk just ends.
            if (confirmed(*b) && AddReceiver(*b) == -1)
                break;
        } else if (const TGroupInfo *g = node->Group()) {
            const std::vector<const TBuddyInfo *> members = DroppedGroupMembers(*g);
            if (members.empty()) {
                FContext.Inform(this, QStringLiteral("그룹 내 파일전송이 가능한 사용자가 존재하지 않습니다."));
                break;
            }
            // A group is taken whole or not at all. With no receiver yet there is room for 1 - 0 =
            // 1, so a group of two is refused; after a user earlier in the chain was taken the
            // room is 1 - 1 = 0, and even a group of one is refused.
            if (int(members.size()) > 1 - int(FReceivers.size())) {
                FContext.Inform(this, QStringLiteral("한번에 파일 전송이 가능한 사용자 수는 ") + QStringLiteral("1") +
                                          QStringLiteral("명입니다."));
                break;
            }
            for (const TBuddyInfo *b : members)
                if (AddReceiver(*b) == -1)
                    break;
        }
    }
    RefreshReceivers();
    return true;
}

// --- Files ---

void TFrm_SendFile::AddFiles(const QStringList &Paths)
{
    // The inputs are locked while the list grows. The SetBusy(false) afterwards unlocks them
    // whatever their state was before, so this is for a window with no send under way; the buttons
    // and dragEnterEvent see to that.
    SetBusy(true);
    FFiles->AddFiles(Paths);
    SetBusy(false);
    UpdateSendButton();
    UpdateFileInfo();
}

void TFrm_SendFile::UpdateFileInfo()
{
    Lbl_FileInfo->setText(FFiles->InfoText());
}

// For an idle window. SetBusy applies the same two conditions but also knows of a send under way.
void TFrm_SendFile::UpdateSendButton()
{
    MImg_Send->setEnabled(VST_File->Count() > 0 && !FReceivers.empty());
}

void TFrm_SendFile::MImg_AddFileClick()
{
    const QStringList files =
        QFileDialog::getOpenFileNames(this, QString(), QString(), QStringLiteral("모든 파일 (*.*)"));
    if (!files.isEmpty())
        AddFiles(files);
}

void TFrm_SendFile::MImg_DeleteFileClick()
{
    // The Delete key comes here too, past the disabled delete button, so the add button's state is
    // used to tell that a send is running.
    if (!MImg_AddFile->isEnabled())
        return;
    FFiles->DeleteSelected();
    UpdateSendButton();
    UpdateFileInfo();
}

void TFrm_SendFile::ShowStored(const QString &Memo, const QStringList &Paths)
{
    // Without a memo the box keeps its placeholder.
    MREdt_Contents->SetMemo(Memo);
    // Each file is the one at the path it was sent from; a file no longer there is named, and a
    // bare name (a row of an earlier version) stands for no file at all, never for one of that
    // name in the program's working folder.
    QStringList there, gone;
    for (const QString &path : Paths)
        (QDir::isAbsolutePath(path) && QFileInfo::exists(path) ? there : gone) << path;
    // The files that still exist are listed before the box about the missing ones opens.
    AddFiles(there);
    if (!gone.isEmpty())
        FContext.Inform(this, GoneFilesText(gone));
}

// Names at most ten files and gives the rest as a number: for 12 missing files ten paths are
// listed and the last line counts 2 more. With exactly ten there is no such line.
QString TFrm_SendFile::GoneFilesText(const QStringList &Gone)
{
    constexpr int Listed = 10;
    QString text = QStringLiteral("보냈던 파일 중 %1개가 없어 목록에 넣지 않았습니다.\r\n").arg(Gone.size());
    for (int i = 0; i < Gone.size() && i < Listed; ++i)
        text += QStringLiteral("\r\n") + Gone[i];
    if (Gone.size() > Listed)
        text += QStringLiteral("\r\n외 %1개").arg(Gone.size() - Listed);
    return text;
}

QString TFrm_SendFile::MemoText() const
{
    return MREdt_Contents->MemoText();
}

// --- Events ---

bool TFrm_SendFile::eventFilter(QObject *watched, QEvent *e)
{
    // A handled drag ends here, so the tree does not process it itself. Whether there is still
    // room for a receiver is passed along with the event.
    if (watched == TV_Buddy->viewport() &&
        HandleReceiverDrag(e, FReceivers.empty(), [this](const TNodeDragObject *chain) { DropBuddies(chain); }))
        return true;
    return TFileTransferForm::eventFilter(watched, e);
}

void TFrm_SendFile::dragEnterEvent(QDragEnterEvent *e)
{
    // The add button is disabled during a send, so files dragged in then are not accepted. Qt
    // sends a drop only after an accepted drag, which is why dropEvent does not check again.
    if (e->mimeData()->hasUrls() && MImg_AddFile->isEnabled())
        e->acceptProposedAction();
}

void TFrm_SendFile::dropEvent(QDropEvent *e)
{
    const QStringList paths = DroppedLocalFiles(e->mimeData());
    if (!paths.isEmpty())
        AddFiles(paths);
    e->acceptProposedAction();
}

void TFrm_SendFile::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && !FClosing) {
        close();
        return;
    }
    // Delete removes files only while the list has the focus; elsewhere the key keeps its usual
    // meaning.
    if (e->key() == Qt::Key_Delete && VST_File->hasFocus()) {
        MImg_DeleteFileClick();
        return;
    }
    TFileTransferForm::keyPressEvent(e);
}

// The order matters. FClosing comes first, so that what the controller still reports shows and
// stores nothing more. The message server connection and the history row need the address and the
// session code, and SetFormInit clears both, so it runs after them.
void TFrm_SendFile::closeEvent(QCloseEvent *e)
{
    FClosing = true;
    ShrinkFromScope();
    TRegInfo::SetFormPosition(*this);
    if (FContext.Main && !FMSAddress.isEmpty() && FFileSessionOpen)
        FContext.Main->DeleteMSByAddress(FMSAddress, FMSPort);
    // A send closed before its end keeps its row, from which it can be sent again.
    if (!FCompleted)
        SaveHistory(FFailed ? QStringLiteral("F") : QStringLiteral("C"));
    SetFormInit();
    // A standalone window's encrypted copies go with it; hidden windows use their owner's.
    if (FEncrypt && !FLink)
        for (const QString &path : FFiles->NameList())
            QFile::remove(EncryptedCopyPath(FTempFolder, path));
    TFileTransferForm::closeEvent(e);
}

// --- Presence ---

void TFrm_SendFile::ChangeMyStatus()
{
    // Going offline oneself closes the window through closeEvent, which stores the unfinished send
    // and tells the receiver.
    if (UserInfo && !IsOnlineStatus(UserInfo->StatusCode) && !FClosing)
        close();
}

void TFrm_SendFile::ChangeLoginState()
{
    if (!UserInfo || UserInfo->LoginState == 2)
        return;
    // Looked at once the logout is through: a sign-out closes the window meanwhile, a lost
    // connection keeps it.
    QTimer::singleShot(0, this, &TFrm_SendFile::EndOfferOfLostSession);
}

void TFrm_SendFile::EndOfferOfLostSession()
{
    // An offer or a set-up still under way went with the lost session: nobody can take it any
    // more, even one whose relay connection waits for the answer. A transfer already moving data
    // goes on or ends with its own connection.
    if (!UserInfo || UserInfo->LoginState == 2 || !FController || FCompleted || FClosing || FDataMoved)
        return;
    using S = FileTransferController::Status;
    // These four courses have nothing left to end: either no offer was started or its end has been
    // dealt with already.
    const S course = FController->CurrentStatus();
    if (course == S::Idle || course == S::Completed || course == S::Error || course == S::Cancelled)
        return;
    // Ends the course, the row and the history; the text, the image and the unlocked inputs follow
    // here, so that the send can be repeated after the next login.
    EndUntakenOffer();
    NotifyMessage(QStringLiteral("[재전송 가능] 연결이 끊어져 파일 전송에 실패했습니다."), true);
    FMeter->SetStateImage(8);
    SetBusy(false);
}

void TFrm_SendFile::ChangeBuddyStatus(TBuddyStatus &Status)
{
    if (!FController || FCompleted || FClosing || FReceivers.empty())
        return;
    TBuddyInfo &b = FReceivers.front();
    if (b.UID() != Status.Id())
        return;
    // An offer not taken yet (no data moved) is followed too: its receiver's window may be gone.
    if (!FController->Thread() && FSessionCode.isEmpty())
        return;
    // Read before the new status code overwrites the old one, since the branches below depend on
    // the change and not on the new state alone.
    const bool wasOnline = IsOnlineStatus(b.StatusCode());
    b.SetStatusCode(Status.StatusCode());
    b.SetStatusMessage(Status.Message());
    b.SetRelationState(Status.RelationState());
    b.SetBlockFlag(Status.BlockFlag());
    b.SetStatusFlag(Status.StatusFlag());
    b.SetStatusNumber(Status.StatusNumber());
    const bool online = IsOnlineStatus(b.StatusCode());
    if (wasOnline && !online) {
        if (!FDataMoved)
            EndUntakenOffer();
        NotifyMessage(QStringLiteral("[실패] 상대방이 오프라인이 되었습니다."), true);
        FMeter->SetStateImage(8);
        // The inputs stay locked while the receiver is away; the branch for the return online
        // unlocks them.
        SetBusy(true);
        // Nothing more is taken by a receiver gone offline: the send under way ends now and is
        // stored, not when the wait for his answers runs out.
        TFileTransferThread *thread = FController ? FController->Thread() : nullptr;
        if (thread && thread->isRunning()) {
            // Set before the thread is told to stop, so that the Error this leads to finds the
            // flag and leaves the offline text in place.
            FReceiverGone = true;
            thread->SetState(TFileTransferThread::stStopped);
        }
    } else if (!wasOnline && online) {
        ClearStickyError();
        NotifyMessage(QStringLiteral("[재전송 가능] 상대방이 온라인이 되었습니다."), true);
        FMeter->SetStateImage(15);
        SetBusy(false);
    } else {
        // A change that does not cross between online and offline, for example from one online
        // state to another, only needs a new icon.
        RefreshReceivers();
    }
}

void TFrm_SendFile::ChangeBuddyDisplay()
{
    RefreshReceivers();
}

void TFrm_SendFile::ChangeBuddyInfo(const QString &Id, const QByteArray &Detail)
{
    // The stored id is CP949 bytes and the incoming one is text, so it is converted before
    // comparing. The block is stored without redrawing.
    if (!FReceivers.empty() && Cp949::toUnicode(FReceivers.front().UID()) == Id)
        FReceivers.front().SetProfileBlock(Detail);
}

void TFrm_SendFile::ChangeBuddyPicture(const QString &Id, const QByteArray &Picture)
{
    if (!FReceivers.empty() && Cp949::toUnicode(FReceivers.front().UID()) == Id)
        FReceivers.front().SetPictureBlock(Picture);
}
