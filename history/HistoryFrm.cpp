// The message box's life cycle, skin pictures, answer buttons, keys and list sync.
#include "history/uHistoryFrm.h"

#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/MButtonImage.h"
#include "core/RegInfo.h"
#include "core/SkinInfo.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "history/DialogTranscript.h"
#include "history/HistoryBackupServices.h"
#include "history/HistoryBoxLoader.h"
#include "history/HistoryListDelegate.h"
#include "history/HistoryPictures.h"
#include "history/HistoryServices.h"
#include "history/HistoryText.h"
#include "history/MessageBoxServices.h"
#include "history/NoteListModel.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

const QString TFrm_History::Caption = QStringLiteral("통합 메시지함");

namespace {

// Each pair is a control's object name and its picture resource. ChangeSkin looks the control up
// under pnl_MenuTop by this string and uses the result without a null check, so a name here must
// match a button that exists.
const char *const ButtonPictures[][2] = {
    {"MImg_SendMsg", "BMP_BTN_HISTORY_MSG"},         {"MImg_Dialog", "BMP_BTN_HISTORY_DIALOG"},
    {"MImg_Reply", "BMP_BTN_HISTORY_REPLY"},         {"MImg_Transper", "BMP_BTN_HISTORY_TRANSPER"},
    {"MImg_Retry", "BMP_BTN_HISTORY_RETRY"},         {"MImg_Save", "BMP_BTN_HISTORY_SAVE"},
    {"MImg_Delete", "BMP_BTN_HISTORY_DELETE"},       {"MImg_Protect", "BMP_BTN_HISTORY_PROTECT"},
    {"MImg_Important", "BMP_BTN_HISTORY_IMPORTANT"}, {"MImg_Print", "BMP_BTN_HISTORY_PRINT"},
    {"MImg_Refresh", "BMP_BTN_HISTORY_REFRESH"},     {"MImg_Download", "BMP_BTN_HISTORY_DOWNLOAD"},
    {"MImg_Upload", "BMP_BTN_HISTORY_UPLOAD"},
};

// The first row of that session (with onlyUnread its first unread row, which is read from then
// on) gets the cancel option.
void MarkCancelled(NoteListModel &model, bool boxShown, bool onlyUnread, const QString &sessionCode)
{
    if (!boxShown)
        return;
    // A received note's key may name its sender: another sender's note of the code stays.
    const QByteArray key = Cp949::fromUnicode(sessionCode);
    for (int row = 0; row < model.Count(); ++row) {
        TMsgHistory &note = model.At(row);
        // With onlyUnread a matching row that is already read is passed over and the search goes
        // on: if the first row of the session is read and the second unread, the second is marked.
        if (!HistoryText::NoteKeyNames(key, note.SenderID, note.SessionCode) || (onlyUnread && !note.UnRead))
            continue;
        note.FuncOption = HistoryText::SetCancelFuncOption(QString::fromLatin1(note.FuncOption)).toLatin1();
        if (onlyUnread)
            note.UnRead = false;
        // The record was changed in place through the reference, so the model has to be told
        // before the view shows it.
        model.RowChanged(row);
        return;
    }
}

} // namespace

TFrm_History::TFrm_History(QWidget *MainForm, int ViewPage, TUserInfo &user, HistoryServices &store,
                           std::shared_ptr<MessageBoxServices> services, std::function<QString()> readerPath)
    : TListFormBase(MainForm, true, false, true, false, true, 0)
    , FUser(user)
    , FStore(store)
    , FServices(std::move(services))
    , FReaderPath(std::move(readerPath))
    , FViewPage(ViewPage)
{
    // Qt deletes the window once a close is accepted, so a pointer to it must not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    SetCaptionText(Caption);
    setWindowTitle(Caption);
    setFont(QFont(QStringLiteral("굴림"), 9));
    setMinimumSize(803, 619);
    // Must exist before FormCreate, whose ResetView calls Cancel on it.
    FLoader = new HistoryBoxLoader(this);
    connect(FLoader, &HistoryBoxLoader::Loaded, this,
            [this](const std::shared_ptr<LoadedBox> &loaded) { ApplyLoad(*loaded); });
    // The reader connects while the window is built, so the first load starts with its statement.
    if (FReaderPath)
        FLoader->Prepare(FReaderPath());
    // The order is fixed: the actions are connected to controls that BuildControls made,
    // FormCreate fills those controls, and ChangeSkin dresses the buttons last.
    BuildControls();
    ConnectActions();
    FormCreate();
    ChangeSkin();
}

TFrm_History::~TFrm_History()
{
    // Workers end before what they report to goes away.
    StopWorker();
    FUploadThread.reset();
    FDownloadThread.reset();
    // The loader's thread ends before the models it would fill go away.
    delete FLoader;
    // The loader is a child of the window, so Qt would otherwise delete it only in the base
    // destructor, after this class's own members are gone. Deleting it by hand also takes it off
    // the child list, so it is not deleted twice.
    FLoader = nullptr;
}

bool TFrm_History::SkinCurrent() const
{
    // Without a catalogue the program's own pictures are the current skin.
    const TSkinInfo *skins = FUser.SkinInfo();
    // A catalogue without a current skin gives false; ChangeSkin then leaves the button pictures
    // as they are.
    return !skins || skins->Current();
}

void TFrm_History::FormCreate()
{
    FNoteModel->SetStatusColumn(false);
    FClosing = false;
    TRegInfo::GetFormPosition(*this, 803, 801);
    FAttachRefs.clear();
    Pnl_Regist->hide();
    // The window's own copies: the previews and answers look people up in them.
    FGroupList = TGroupInfoList::CreateCopy(FUser.GroupList());
    // The buddy copy is made with the copied groups, so the group copy has to come first.
    FBuddyList = TBuddyInfoList::CreateCopy(FUser.BuddyList(), FGroupList.get());
    PC_Main->setCurrentIndex(0);
    PC_Top->setCurrentIndex(0);
    PC_Contents->setCurrentIndex(0);
    ResetView();
    Lbl_3->setText(QStringLiteral("쪽지에 첨부된 파일은 보호와 상관없이 %1일이 지나면 서버에서 자동 삭제됩니다. "
                                  "파일은 다운받은 후 따로 보관하시기 바랍니다.")
                       .arg(FUser.MaxAttachDay));
    TV_StorageMenu->expandAll();
    FTreeReady = true;
    QTreeWidgetItem *received = nullptr;
    QTreeWidgetItem *instruction = nullptr;
    for (QTreeWidgetItemIterator it(TV_StorageMenu); *it; ++it) {
        // The tree items carry their box code in UserRole, the same numbers that FBoxCode is
        // compared with.
        const int state = (*it)->data(0, Qt::UserRole).toInt();
        if (state == 102)
            received = *it;
        if (state == 106)
            instruction = *it;
    }
    TV_StorageMenu->setCurrentItem(received);
    // The instruction box cannot be chosen.
    delete instruction;
    MImg_Important->show();
}

void TFrm_History::InitView(const QString &, const QString &, const QString &)
{
    FBID.clear();
    ResetView();
}

// Brings the window back to the state before a box is loaded: lists and previews empty, sort
// orders at their defaults, descending. It returns with the waiting panel raised and Tm_Waiting
// running; nothing here takes them down again.
void TFrm_History::ResetView()
{
    Pnl_Waiting->show();
    Pnl_Waiting->raise();
    Tm_Waiting->start();
    // Zero means that no row is remembered; DeleteRecvMsgItem compares FLastMsgItem with the
    // model's Identity of a row.
    FLastMsgItem = FLastDialogItem = FLastFileItem = FLastNotifyItem = 0;
    FAttachRefs.clear();
    FMsgSortColumn = 5;
    FDialogSortColumn = 2;
    FFileSortColumn = 4;
    FNotifySortColumn = 4;
    FMsgSortDesc = FDialogSortDesc = FFileSortDesc = FNotifySortDesc = true;
    // A load still running belongs to the view being reset.
    FLoader->Cancel();
    // The lists are emptied after the Cancel, so no page of the dropped load can be added to them
    // afterwards.
    ClearMsgList();
    ClearDialogList();
    ClearFileList();
    ClearNotifyList();
    UpdateActionButtons();
    ClearMsgView();
    ClearDialogView();
    ClearFileView();
    ClearNotifyView();
    Pnl_ContentsMain->hide();
    Pnl_RecvIDMore->hide();
    Pnl_MemberMore->hide();
    FSearching = false;
    ResetPeriod();
}

void TFrm_History::ChangeSkin()
{
    // The base class changes its own skin first, even when the buttons below are left alone.
    TListFormBase::ChangeSkin();
    if (!pnl_MenuTop || !SkinCurrent())
        return;
    const TSkinInfo *skins = FUser.SkinInfo();
    for (const auto &[control, resource] : ButtonPictures) {
        auto *button = pnl_MenuTop->findChild<TMButtonImage *>(QLatin1String(control));
        // The skin's picture wins; when the skin has no module or no such picture the null pixmap
        // is replaced by the program's own strip.
        QPixmap picture = skins && skins->Module() ? skins->LoadPicture(QLatin1String(resource)) : QPixmap();
        if (picture.isNull())
            picture = HistoryPictures::ButtonStrip(QLatin1String(resource));
        button->SetMouseEffect(false);
        button->SetPicture(picture);
        button->SetMouseEffect(true);
    }
    // The current skin's selection colours: 5 fill, 4 focus frame, 6 text.
    if (const TSkinDllInfoEx *current = skins ? skins->Current() : nullptr) {
        for (QTreeView *list : {LV_List_MSG, LV_List_Dialog, LV_List_File, LV_List_Notify}) {
            auto *delegate = qobject_cast<HistoryListDelegate *>(list->itemDelegate());
            if (!delegate)
                continue;
            delegate->SelectFill = current->Color(5);
            delegate->FocusFrame = current->Color(4);
            delegate->SelectedText = current->Color(6);
            list->viewport()->update();
        }
    }
    PlaceToolButtons();
    // The loop above gave each button its enabled picture and turned its mouse effect on, so the
    // disabled states have to be laid over it again.
    UpdateActionButtons();
    UpdateTransferButtons();
}

// Takes the picture named resource, or resource plus _DISABLE for a disabled button, from the skin
// and otherwise from the program's own strips. The frames of a strip lie one above the other: a
// disabled strip 72 pixels high is cut to its top 24, so no other frame is left to show.
void TFrm_History::SetButtonEnabled(TMButtonImage *button, const char *resource, bool enabled)
{
    QString name = QLatin1String(resource);
    if (!enabled)
        name += QStringLiteral("_DISABLE");
    const TSkinInfo *skins = FUser.SkinInfo();
    QPixmap picture = skins && skins->Module() ? skins->LoadPicture(name) : QPixmap();
    if (picture.isNull())
        picture = HistoryPictures::ButtonStrip(name);
    button->SetMouseEffect(false);
    // A disabled button shows the first frame of its strip and follows no mouse.
    button->SetPicture(enabled ? picture : picture.copy(0, 0, picture.width(), picture.height() / 3));
    button->SetMouseEffect(enabled);
    button->setEnabled(enabled);
}

// Turns the four buttons on first and then switches off those that do not fit the first selected
// row. An early return therefore leaves all four on: no current skin, nothing selected, or a box
// without a branch here.
void TFrm_History::UpdateActionButtons()
{
    if (!MImg_Reply)
        return;
    SetButtonEnabled(MImg_Reply, "BMP_BTN_HISTORY_REPLY", true);
    SetButtonEnabled(MImg_Transper, "BMP_BTN_HISTORY_TRANSPER", true);
    SetButtonEnabled(MImg_Retry, "BMP_BTN_HISTORY_RETRY", true);
    SetButtonEnabled(MImg_Save, "BMP_BTN_HISTORY_SAVE", true);
    if (!SkinCurrent())
        return;
    auto firstSelected = [](QTreeView *list) {
        // Qt does not promise selectedRows in row order, so the smallest is searched for: 7, 3, 5
        // gives 3, and an empty selection gives -1.
        const QModelIndexList rows =
            list->selectionModel() ? list->selectionModel()->selectedRows() : QModelIndexList();
        int first = -1;
        for (const QModelIndex &index : rows)
            if (first < 0 || index.row() < first)
                first = index.row();
        return first;
    };
    if (FBoxCode >= 101 && FBoxCode <= 107) {
        const int row = firstSelected(LV_List_MSG);
        if (row < 0 || row >= FNoteModel->Count())
            return;
        // The note's Kind decides and not the box code, so a box that holds both sent and received
        // notes gets the right buttons for each.
        const bool sent = FNoteModel->At(row).Kind == "1";
        SetButtonEnabled(MImg_Reply, "BMP_BTN_HISTORY_REPLY", !sent);
        SetButtonEnabled(MImg_Transper, "BMP_BTN_HISTORY_TRANSPER", !sent);
        SetButtonEnabled(MImg_Retry, "BMP_BTN_HISTORY_RETRY", sent);
    } else if (FBoxCode == 201) {
        if (firstSelected(LV_List_Dialog) < 0)
            return;
        // Save stays on for a dialog; for a file, below, it goes off as well.
        SetButtonEnabled(MImg_Reply, "BMP_BTN_HISTORY_REPLY", false);
        SetButtonEnabled(MImg_Transper, "BMP_BTN_HISTORY_TRANSPER", false);
        SetButtonEnabled(MImg_Retry, "BMP_BTN_HISTORY_RETRY", false);
    } else if (FBoxCode == 301 || FBoxCode == 302) {
        if (firstSelected(LV_List_File) < 0)
            return;
        SetButtonEnabled(MImg_Reply, "BMP_BTN_HISTORY_REPLY", false);
        SetButtonEnabled(MImg_Transper, "BMP_BTN_HISTORY_TRANSPER", false);
        SetButtonEnabled(MImg_Retry, "BMP_BTN_HISTORY_RETRY", false);
        SetButtonEnabled(MImg_Save, "BMP_BTN_HISTORY_SAVE", false);
    }
}

void TFrm_History::Btn_AllViewClick()
{
    LV_Buddy->clearSelection();
    FBID.clear();
    FViewPage = PC_Top->currentIndex();
}

// The numbers are the list pages in the order that eventFilter uses: 0 notes, 1 dialogs, 2 files.
// The notification box matches no branch, so nothing is selected there.
void TFrm_History::Mui_SelectAllClick()
{
    if (FBoxCode >= 101 && FBoxCode <= 107)
        SelectAll(0);
    else if (FBoxCode == 201)
        SelectAll(1);
    else if (FBoxCode == 301 || FBoxCode == 302)
        SelectAll(2);
}

void TFrm_History::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TListFormBase::keyPressEvent(event);
}

void TFrm_History::closeEvent(QCloseEvent *event)
{
    FormClose();
    TListFormBase::closeEvent(event);
}

void TFrm_History::FormClose()
{
    // A second call does nothing, so the transfers are not waited for and the position is not
    // stored twice.
    if (FClosing)
        return;
    // A transfer ends (and reports its end) before the window goes.
    WaitForTransfers();
    FClosing = true;
    // The timers stop before the lists are emptied, so neither fires for a row that is gone.
    Tm_ViewList->stop();
    Tm_ViewDialog->stop();
    FLoader->Cancel();
    ClearFileView();
    TRegInfo::SetFormPosition(*this);
    ClearMsgList();
    ClearDialogList();
    ClearFileList();
}

// Returning true keeps an event from the watched widget, which is done only for those fully dealt
// with here. The resize of the menu panel is not held back, so the panel still handles it itself.
bool TFrm_History::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pnl_MenuTop && event->type() == QEvent::Resize)
        PlaceToolButtons();
    if (watched == Lbl_AllView && event->type() == QEvent::MouseButtonRelease) {
        Btn_AllViewClick();
        return true;
    }
    if (watched == Edit_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Qt reports the main key as Key_Return and the one on the keypad as Key_Enter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            MImg_SearchClick();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        // The position in this list is the page number passed to ListKeyDown, so the order must
        // stay.
        const QList<QTreeView *> lists{LV_List_MSG, LV_List_Dialog, LV_List_File, LV_List_Notify};
        // Keys typed into the search field come here too: only a list is one of the lists.
        const int page = int(lists.indexOf(qobject_cast<QTreeView *>(watched)));
        if (page >= 0) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Control is tested as one bit, so Ctrl+Shift+A counts too, while a plain A goes on to
            // the list.
            if (key->key() == Qt::Key_Delete || (key->key() == Qt::Key_A && key->modifiers() & Qt::ControlModifier)) {
                ListKeyDown(page, key);
                return true;
            }
        }
    }
    return TListFormBase::eventFilter(watched, event);
}

// Changes only the row on screen and writes nothing to the store. A note that is not in the list
// is passed over silently, as in the other updates by sender, unique code and session code below.
void TFrm_History::MarkRecvMsgRead(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode)
{
    const int row = FNoteModel->FindReceived(SenderID, UniqueCode, SessionCode);
    if (row < 0)
        return;
    FNoteModel->At(row).UnRead = false;
    FNoteModel->RowChanged(row);
}

void TFrm_History::DeleteRecvMsgItem(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode)
{
    const int row = FNoteModel->FindReceived(SenderID, UniqueCode, SessionCode);
    if (row < 0)
        return;
    ClearMsgView();
    // The identity is read before the removal, because afterwards the same row number names
    // another note or none.
    if (FLastMsgItem == FNoteModel->Identity(row))
        FLastMsgItem = 0;
    FNoteModel->RemoveRecord(row);
}

void TFrm_History::SetRecvMsgProtect(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                                     bool Protect)
{
    const int row = FNoteModel->FindReceived(SenderID, UniqueCode, SessionCode);
    if (row < 0)
        return;
    FNoteModel->At(row).Protect = Protect;
    FNoteModel->RowChanged(row);
}

void TFrm_History::MarkSendMsgCancel(const QString &SessionCode)
{
    // Box 103 lists the sent notes; its row gets the option whether or not it counts as unread.
    MarkCancelled(*FNoteModel, FBoxCode == 103, false, SessionCode);
}

void TFrm_History::MarkRecvMsgCancel(const QString &SessionCode)
{
    // Only an unread received note is changed: one that was read before the cancel arrived keeps
    // its option.
    MarkCancelled(*FNoteModel, FBoxCode == 102, true, SessionCode);
}

void TFrm_History::MarkNotifyRead(const QString &Code, const QString &NotifyType)
{
    // Code and type are looked up together, since the model tells its notifications apart by both.
    const int row = FNotifyModel->Find(Code, NotifyType);
    if (row < 0)
        return;
    FNotifyModel->At(row).UnRead = false;
    FNotifyModel->RowChanged(row);
}
