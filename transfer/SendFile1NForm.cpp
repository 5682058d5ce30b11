// The one-to-many send window: its controls, the receivers and the files to send.
#include "transfer/SendFile1NForm.h"

#include "core/AppInfo.h"
#include "core/BuddyInfoList.h"
#include "core/CommonClass.h"
#include "core/NodeDragObject.h"
#include "core/RegInfo.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "protocol/MainWindowServices.h"
#include "transfer/EncryptThread.h"
#include "transfer/FileTransferForm.h"
#include "transfer/SendFile1NGrid.h"
#include "transfer/SendFileForm.h"
#include "transfer/SendFileList.h"
#include "transfer/SendFileMemo.h"
#include "transfer/SendFilePanel.h"
#include "transfer/SendWindowDrops.h"
#include "transfer/TransferFileTree.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Built on the first call and shared by the constructor, the destructor and Forms(). The pointers
// in it own nothing.
std::vector<TFrm_SendFile1N *> &List()
{
    static std::vector<TFrm_SendFile1N *> list;
    return list;
}

} // namespace

// BuildControls has to run before SetInputsEnabled, which uses the controls it creates. The window
// enters List() here and leaves it in the destructor.
TFrm_SendFile1N::TFrm_SendFile1N(QWidget *AOwner, TTransferWindowContext Context)
    : TListFormBase(AOwner, false, false, true, true, true, 0)
    , FContext(std::move(Context))
{
    List().push_back(this);
    // Closing deletes the window, so a callback that may outlive it has to hold a QPointer, as the
    // one in MImg_AddUserClick does.
    setAttribute(Qt::WA_DeleteOnClose);
    BuildControls();
    TRegInfo::GetFormPosition(*this, ClientWidth, ClientHeight);
    // One password and one folder serve the whole window: StartHiddenSend hands both to each
    // hidden window, so the files are encrypted once and a resend can use the same copies.
    FPassword = TCommonClass::RandomCode(20);
    // The parts are joined without a separator, so the data folder has to end with one. closeEvent
    // removes this folder with everything in it, so nothing else may be kept there.
    FTempFolder =
        (FContext.DataDir.isEmpty() ? AppInfo.DataDir : FContext.DataDir) + QStringLiteral("temp/ft/send/") + Key;
    setAcceptDrops(true);
    SetInputsEnabled(true);
}

TFrm_SendFile1N::~TFrm_SendFile1N()
{
    // The thread's callback captures this window, so the thread goes while the members still
    // exist. After a normal close closeEvent has already dropped it and this does nothing.
    FEncryptThread.reset();
    // The hidden windows are children of this one: they must not report to it any more.
    for (const QPointer<TFrm_SendFile> &w : FRowWindow)
        if (w)
            w->SetOneToMany(nullptr, -1);
    auto &list = List();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<TFrm_SendFile1N *> &TFrm_SendFile1N::Forms()
{
    return List();
}

void TFrm_SendFile1N::BuildControls()
{
    setObjectName(QStringLiteral("Frm_SendFile1N"));
    SetCaptionText(QStringLiteral("파일 보내기"));
    setWindowTitle(QStringLiteral("파일 보내기"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);

    Pnl_RcvUser = new QWidget(this);
    Pnl_RcvUser->setObjectName(QStringLiteral("Pnl_RcvUser"));
    auto *receivers = new QHBoxLayout(Pnl_RcvUser);
    receivers->setContentsMargins(0, 0, 0, 0);
    EditRcvUser = new QLineEdit(Pnl_RcvUser);
    EditRcvUser->setObjectName(QStringLiteral("EditRcvUser"));
    EditRcvUser->setReadOnly(true);
    EditRcvUser->setAcceptDrops(true);
    // Drag events of the edit pass through this window's eventFilter first, which lets buddies be
    // dropped on a read-only field.
    EditRcvUser->installEventFilter(this);
    MImg_AddUser = TFileTransferForm::Button(Pnl_RcvUser, "MImg_AddUser", QStringLiteral("추가"));
    receivers->addWidget(EditRcvUser, 1);
    receivers->addWidget(MImg_AddUser);
    root->addWidget(Pnl_RcvUser);

    Pnl_Grid = new QWidget(this);
    Pnl_Grid->setObjectName(QStringLiteral("Pnl_Grid"));
    auto *grid = new QVBoxLayout(Pnl_Grid);
    grid->setContentsMargins(0, 0, 0, 0);
    Grid_RecvList = new TSendFile1NGrid(Pnl_Grid);
    grid->addWidget(Grid_RecvList);
    // The grid takes no room until StartSends fills it and gives the panel its fitting height.
    // closeEvent subtracts that height again before the form position is stored.
    Pnl_Grid->setFixedHeight(0);
    Pnl_Grid->hide();
    root->addWidget(Pnl_Grid);

    // The panel's controls are handed over as plain pointers, while the file list is moved: from
    // here on FFiles owns it.
    auto panel = TSendFilePanel::Build(this, root, FContext, FEncrypt);
    VST_File = panel.VST_File;
    FFiles = std::move(panel.Files);
    Lbl_FileInfo = panel.Lbl_FileInfo;
    MImg_AddFile = panel.MImg_AddFile;
    MImg_DeleteFile = panel.MImg_DeleteFile;
    MREdt_Contents = panel.MREdt_Contents;
    Chk_Encrypt = panel.Chk_Encrypt;

    Pnl_Encrypt = new QLabel(QStringLiteral("암호화 중입니다."), this);
    Pnl_Encrypt->setObjectName(QStringLiteral("Pnl_Encrypt"));
    Pnl_Encrypt->setAlignment(Qt::AlignCenter);
    Pnl_Encrypt->hide();
    root->addWidget(Pnl_Encrypt);
    Lbl_ContentsInfo = new QLabel(this);
    Lbl_ContentsInfo->setObjectName(QStringLiteral("Lbl_ContentsInfo"));
    Lbl_ContentsInfo->setWordWrap(true);
    Lbl_ContentsInfo->hide();
    root->addWidget(Lbl_ContentsInfo);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    MImg_Send = TFileTransferForm::Button(this, "MImg_Send", QStringLiteral("전송"));
    MImg_Close = TFileTransferForm::Button(this, "MImg_Close", QStringLiteral("닫기"));
    bottom->addWidget(MImg_Send);
    bottom->addWidget(MImg_Close);
    root->addLayout(bottom);

    // SendFileStatus starts this once all rows are completed, so the finished grid stays visible
    // for a second (1000 ms) before the window closes. closeEvent stops it if the user is quicker.
    Timer_Close = new QTimer(this);
    Timer_Close->setObjectName(QStringLiteral("Timer_Close"));
    Timer_Close->setInterval(1000);
    Timer_Close->setSingleShot(true);
    connect(Timer_Close, &QTimer::timeout, this, &QWidget::close);

    connect(MImg_Send, &QPushButton::clicked, this, &TFrm_SendFile1N::MImg_SendClick);
    connect(MImg_Close, &QPushButton::clicked, this, [this] {
        if (!FClosing)
            close();
    });
    connect(MImg_AddUser, &QPushButton::clicked, this, &TFrm_SendFile1N::MImg_AddUserClick);
    connect(MImg_AddFile, &QPushButton::clicked, this, &TFrm_SendFile1N::MImg_AddFileClick);
    connect(MImg_DeleteFile, &QPushButton::clicked, this, &TFrm_SendFile1N::MImg_DeleteFileClick);
    connect(Grid_RecvList, &TSendFile1NGrid::RowButtonClicked, this, &TFrm_SendFile1N::Grid_RecvListButtonClick);
}

// MImg_Close is left out so that the window can still be closed during a send. The enabled state
// of the buttons also locks the other ways in: eventFilter asks MImg_AddUser, dragEnterEvent asks
// MImg_AddFile and the Delete key ends up asking MImg_DeleteFile.
void TFrm_SendFile1N::SetInputsEnabled(bool Enabled)
{
    MREdt_Contents->setReadOnly(!Enabled);
    MImg_Send->setEnabled(Enabled);
    MImg_AddUser->setEnabled(Enabled);
    MImg_AddFile->setEnabled(Enabled);
    MImg_DeleteFile->setEnabled(Enabled);
    Chk_Encrypt->setEnabled(Enabled);
}

// --- Receivers ---

namespace {

// A relation the user may send to: confirmed, or a record built here, or no buddy record at all.
bool Confirmed(const TBuddyInfo &b)
{
    // Only records of kind 1 are judged by their relation: kind 1 with state 2 is refused, while
    // another kind with state 2 passes.
    return b.RelationState() == 3 || b.RelationState() == 0 || b.Kind() != 1;
}

bool IsUser(const TBuddyInfo &b)
{
    // UserInfo may be null; then no record counts as the user's own.
    return UserInfo && QString::fromUtf8(b.UID()) == UserInfo->UserID;
}

} // namespace

int TFrm_SendFile1N::AddReceiver(const TBuddyInfo &Buddy, bool CheckLimit)
{
    const int count = int(FReceivers.size());
    if (Buddy.UID().isEmpty())
        return count;
    // Duplicates are looked for before the limit is tested. With ten listed, a repeated id returns
    // 10 and a new one returns -1, so callers can take -1 as the sign to stop adding.
    for (const TBuddyInfo &b : FReceivers)
        if (b.UID() == Buddy.UID())
            return count;
    if (CheckLimit && count >= MaxReceivers) {
        raise();
        if (FContext.Inform)
            FContext.Inform(this, QString::number(MaxReceivers) + QStringLiteral("명만 전송 가능합니다."));
        return -1;
    }
    FReceivers.push_back(Buddy);
    return count + 1;
}

// AddReceiver changes only FReceivers, so whoever adds or clears receivers calls this afterwards
// to rebuild the text.
void TFrm_SendFile1N::RefreshReceivers()
{
    QStringList captions;
    for (const TBuddyInfo &b : FReceivers) {
        QString caption;
        TBuddyInfoList::GetUniqueCaption(&b, caption);
        captions << caption;
    }
    EditRcvUser->setText(captions.join(QStringLiteral(", ")));
}

QWidget *TFrm_SendFile1N::OnSelectBuddies(const TArrBuddyInfo &Buddies)
{
    // The picker is opened with the current receivers, so its answer is the complete new list and
    // not an addition.
    FReceivers.clear();
    // Stopping at the first -1 keeps the limit message to a single box, however many more were
    // picked.
    for (const TBuddyInfo &b : Buddies)
        if (!b.UID().isEmpty() && Confirmed(b) && AddReceiver(b, true) == -1)
            break;
    RefreshReceivers();
    return this;
}

void TFrm_SendFile1N::MImg_AddUserClick()
{
    if (!FContext.PickReceivers)
        return;
    // The picker may answer after this window is gone. The QPointer is null by then and the answer
    // is dropped.
    QPointer<TFrm_SendFile1N> self = this;
    FContext.PickReceivers(
        this, QStringLiteral("파일 전송 (사용자 추가)"), MaxReceivers, PickerWidth, FReceivers,
        [self](const TArrBuddyInfo &picked) -> QWidget * { return self ? self->OnSelectBuddies(picked) : nullptr; });
}

void TFrm_SendFile1N::DropBuddies(const TNodeDragObject *Chain)
{
    auto listed = [this](const TBuddyInfo &b) {
        return std::any_of(FReceivers.begin(), FReceivers.end(),
                           [&](const TBuddyInfo &r) { return r.UID() == b.UID(); });
    };
    bool full = false;
    for (const TNodeDragObject *node = Chain; node && !full; node = node->Next()) {
        if (const TBuddyInfo *b = node->Buddy()) {
            full = Confirmed(*b) && AddReceiver(*b, true) == -1;
        } else if (const TGroupInfo *g = node->Group()) {
            const std::vector<const TBuddyInfo *> members = DroppedGroupMembers(*g);
            // The group is measured against the free places before the filter below runs: with 7
            // listed, 3 places are left and a group of 4 is refused whole, even if one of the 4 is
            // already listed. Nodes added earlier in the chain stay, later ones are not looked at.
            if (int(members.size()) > MaxReceivers - int(FReceivers.size())) {
                if (FContext.Inform)
                    FContext.Inform(this, QStringLiteral("동시에 파일 전송이 가능한 사용자 수는 ") +
                                              QString::number(MaxReceivers) + QStringLiteral("명입니다."));
                break;
            }
            for (const TBuddyInfo *m : members) {
                // Members of a group are passed over silently when they are the user, already
                // listed, not confirmed or not online; a buddy dropped singly is tested only for
                // being confirmed.
                if (IsUser(*m) || !Confirmed(*m) || listed(*m) || !IsOnlineStatus(m->StatusCode()))
                    continue;
                if (AddReceiver(*m, true) == -1) {
                    full = true;
                    break;
                }
            }
        }
    }
    RefreshReceivers();
}

// --- Files ---

void TFrm_SendFile1N::AddFiles(const QStringList &Paths)
{
    FFiles->AddFiles(Paths);
    UpdateFileInfo();
}

QStringList TFrm_SendFile1N::NameList() const
{
    return FFiles->NameList();
}

qint64 TFrm_SendFile1N::TotalSize() const
{
    return FFiles->TotalSize();
}

// The label does not follow the list by itself, so each change of FFiles is followed by this call.
void TFrm_SendFile1N::UpdateFileInfo()
{
    Lbl_FileInfo->setText(FFiles->InfoText());
}

void TFrm_SendFile1N::MImg_AddFileClick()
{
    const QStringList files =
        QFileDialog::getOpenFileNames(this, QString(), QString(), QStringLiteral("모든 파일 (*.*)"));
    if (!files.isEmpty())
        AddFiles(files);
}

void TFrm_SendFile1N::MImg_DeleteFileClick()
{
    // keyPressEvent calls this without going through the button, so the disabled state has to be
    // tested here to keep the file list fixed during a send.
    if (!MImg_DeleteFile->isEnabled())
        return;
    FFiles->DeleteSelected();
    UpdateFileInfo();
}

// --- Events ---

bool TFrm_SendFile1N::eventFilter(QObject *watched, QEvent *e)
{
    // Returning true ends the event here, before the edit sees it. Drops are allowed only while
    // receivers may still be changed and fewer than ten are listed.
    if (watched == EditRcvUser &&
        HandleReceiverDrag(e, MImg_AddUser->isEnabled() && int(FReceivers.size()) < MaxReceivers,
                           [this](const TNodeDragObject *chain) { DropBuddies(chain); }))
        return true;
    return TListFormBase::eventFilter(watched, e);
}

void TFrm_SendFile1N::dragEnterEvent(QDragEnterEvent *e)
{
    if (e->mimeData()->hasUrls() && MImg_AddFile->isEnabled())
        e->acceptProposedAction();
}

void TFrm_SendFile1N::dropEvent(QDropEvent *e)
{
    const QStringList paths = DroppedLocalFiles(e->mimeData());
    if (!paths.isEmpty())
        AddFiles(paths);
    e->acceptProposedAction();
}

void TFrm_SendFile1N::resizeEvent(QResizeEvent *e)
{
    TListFormBase::resizeEvent(e);
    TFileTransferForm::FitBelowCaption(*this);
}

void TFrm_SendFile1N::keyPressEvent(QKeyEvent *e)
{
    // The key deletes files only while the tree has the focus; otherwise it goes on to the base
    // class.
    if (e->key() == Qt::Key_Delete && VST_File->hasFocus()) {
        MImg_DeleteFileClick();
        return;
    }
    TListFormBase::keyPressEvent(e);
}
