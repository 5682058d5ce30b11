/*
 * Builds the message-box page and loads its lists. A page button stores a page and a kind, then
 * the search step empties that page's model, shows the waiting panel and starts the timer; the
 * timer handler runs the query for the kind and hands the rows to the model. The page picks the
 * list and model while the kind picks the query, so the two must always be set as a matching pair.
 * ResetMsgBox has to run before the first load, because the query period comes from the dates it
 * sets.
 */
#include "client/MessageBoxTab.h"

#include "client/MainTabPictures.h"
#include "client/MessageBoxDelegate.h"
#include "client/MessageBoxTabHost.h"
#include "core/MButtonImage.h"
#include "history/HistoryServices.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

const QString TMessageBoxTab::DeleteQuestion = QString::fromUtf8("삭제하시겠습니까?");
const QString TMessageBoxTab::ProtectedNoteQuestion = QString::fromUtf8("보호된 쪽지입니다. 삭제하시겠습니까?");
const QString TMessageBoxTab::ImportantNoteQuestion = QString::fromUtf8("중요 쪽지입니다. 삭제하시겠습니까?");
const QString TMessageBoxTab::ProtectedDialogQuestion = QString::fromUtf8("보호된 대화입니다. 삭제하시겠습니까?");
const QString TMessageBoxTab::ProtectedNotifyQuestion = QString::fromUtf8("보호된 알림입니다. 삭제하시겠습니까?");
const QString TMessageBoxTab::OlderFormatNotice =
    QString::fromUtf8("이 메시지는 메시지함에서만 내용을 확인할 수 있습니다.");
const QString TMessageBoxTab::CancelledNotice = QString::fromUtf8("발신 취소된 메세지입니다.");
const QString TMessageBoxTab::CancelOneQuestion = QString::fromUtf8("발신 취소하시겠습니까?");
const QString TMessageBoxTab::CancelManyQuestion =
    QString::fromUtf8("선택된 항목이 하나 이상입니다. 모두 발신 취소하시겠습니까?");

namespace {

// One entry for each page button, at the index equal to its kind. Hint is UTF-8 text used twice:
// as the button's tooltip and as the caption above the list once that kind is loaded.
struct PageButtonInfo
{
    const char *Name;
    const char *Hint;
    const char *Picture;
    int Page;
    int Kind;
};

// By FMsgBoxKind.
const PageButtonInfo PageButtons[6] = {
    {"MImg_MSGbox_RecvMsg", "받은쪽지", "BMP_BTN_MAIN_HISTORY_RECVMSG", 0, 0},
    {"MImg_MSGbox_SendMsg", "보낸쪽지", "BMP_BTN_MAIN_HISTORY_SENDMSG", 0, 1},
    {"MImg_MSGbox_Dialog", "대화", "BMP_BTN_MAIN_HISTORY_DIALOG", 1, 2},
    {"MImg_MSGbox_RecvFile", "받은파일", "BMP_BTN_MAIN_HISTORY_RECVFILE", 2, 3},
    {"MImg_MSGbox_SendFile", "보낸파일", "BMP_BTN_MAIN_HISTORY_SENDFILE", 2, 4},
    {"MImg_MSGbox_Notify", "알림", "BMP_BTN_MAIN_HISTORY_NOTIFY", 3, 5},
};

// Also undoes the pressed state: MImg_MsgBox_SearchClick switches the mouse effect off for the
// pressed button, and this switches it on again.
void NormalLook(TMButtonImage *button, const char *picture)
{
    button->SetMouseEffect(false);
    button->SetPicture(MainTabPictures::Strip(QString::fromLatin1(picture)));
    button->SetMouseEffect(true);
    button->SetMouseEffectType(TMButtonImage::mtAuto);
    button->SetAutoSize(true);
    button->setFixedSize(button->Picture().size()); // layouts go by the fixed size
    button->setCursor(Qt::PointingHandCursor);
}

TMButtonImage *ToolButton(QWidget *parent, const char *name, const char *hint, QStyle::StandardPixmap icon)
{
    auto *button = new TMButtonImage(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromUtf8(hint));
    // A three-frame strip of the style's icon: normal, hover, pressed.
    const QPixmap glyph = parent->style()->standardIcon(icon).pixmap(16, 16);
    // Three frames of 20 by 20 pixels, one below the other. The 16-pixel icon sits 2 pixels in
    // from each edge, so the pressed frame (state 2) has its background at y = 40 and its icon at
    // y = 42.
    QPixmap strip(20, 60);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    for (int state = 0; state < 3; ++state) {
        if (state > 0)
            p.fillRect(QRect(0, state * 20, 20, 20), state == 1 ? QColor(232, 242, 253) : QColor(205, 225, 250));
        p.drawPixmap(2, state * 20 + 2, glyph);
    }
    // The painter must let go of the pixmap before the strip is handed to the button.
    p.end();
    button->SetPicture(strip);
    button->SetMouseEffect(true);
    button->SetAutoSize(true);
    button->setFixedSize(button->Picture().size());
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The host is kept by reference and must outlive this widget.
TMessageBoxTab::TMessageBoxTab(MessageBoxTabHost &host, QWidget *parent)
    : QWidget(parent)
    , FHost(host)
{
    setObjectName(QStringLiteral("Pnl_MsgBox"));
    BuildControls();
    BuildMenus();
}

// The controls are children of this widget, so Qt deletes them with it.
TMessageBoxTab::~TMessageBoxTab() = default;

void TMessageBoxTab::BuildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("Pnl_MsgBoxTop"));
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(1);
    using Click = void (TMessageBoxTab::*)();
    // Same order as PageButtons, because one index picks both the button's data and its handler.
    static const Click clicks[6] = {
        &TMessageBoxTab::MImg_MSGbox_RecvMsg_Click,  &TMessageBoxTab::MImg_MSGbox_SendMsg_Click,
        &TMessageBoxTab::MImg_MSGbox_Dialog_Click,   &TMessageBoxTab::MImg_MSGbox_RecvFile_Click,
        &TMessageBoxTab::MImg_MSGbox_SendFile_Click, &TMessageBoxTab::MImg_MSGbox_NotifyClick};
    for (int i = 0; i < 6; ++i) {
        auto *button = new TMButtonImage(top);
        button->setObjectName(QString::fromLatin1(PageButtons[i].Name));
        button->setToolTip(QString::fromUtf8(PageButtons[i].Hint));
        NormalLook(button, PageButtons[i].Picture);
        connect(button, &TMButtonImage::clicked, this, clicks[i]);
        // Hover of every page button: the pressed one goes back to pressed when the mouse leaves.
        connect(button, &TMButtonImage::MouseEnter, button,
                [button] { button->SetMouseEffectType(TMButtonImage::mtMouseOver); });
        // Entering sets mtMouseOver, so finding it unchanged means no click came in between and
        // the button returns to mtDefault. A click while hovering makes the search step set
        // mtMouseDown, which is then kept.
        connect(button, &TMButtonImage::MouseLeave, button, [button] {
            button->SetMouseEffectType(button->MouseEffectType() == TMButtonImage::mtMouseOver
                                           ? TMButtonImage::mtDefault
                                           : TMButtonImage::mtMouseDown);
        });
        FPageButtons[size_t(i)] = button;
        row->addWidget(button);
    }
    row->addSpacing(6);
    FLbl_MsgBoxInfo = new QLabel(QString::fromUtf8("받은쪽지"), top);
    FLbl_MsgBoxInfo->setObjectName(QStringLiteral("Lbl_MsgBoxInfo"));
    QFont bold = FLbl_MsgBoxInfo->font();
    bold.setBold(true);
    FLbl_MsgBoxInfo->setFont(bold);
    // The stretch lets the caption take the spare width and pushes the two tool buttons to the
    // right edge.
    row->addWidget(FLbl_MsgBoxInfo, 1);
    TMButtonImage *refresh = ToolButton(top, "MImg_MSGbox_Reflesh", "새로고침", QStyle::SP_BrowserReload);
    connect(refresh, &TMButtonImage::clicked, this, &TMessageBoxTab::MImg_MSGbox_RefleshClick);
    row->addWidget(refresh);
    TMButtonImage *remove = ToolButton(top, "MBImg_DeleteItem", "삭제", QStyle::SP_TrashIcon);
    connect(remove, &TMButtonImage::clicked, this, &TMessageBoxTab::MImg_MsgBox_DeleteSelectedClick);
    row->addWidget(remove);
    layout->addWidget(top);

    FPnl_Waiting_MsgBox = new QLabel(QString::fromUtf8("잠시만 기다려 주십시오..."), this);
    FPnl_Waiting_MsgBox->setObjectName(QStringLiteral("Pnl_Waiting_MsgBox"));
    static_cast<QLabel *>(FPnl_Waiting_MsgBox)->setAlignment(Qt::AlignCenter);
    FPnl_Waiting_MsgBox->setStyleSheet(QStringLiteral("background:#fffbe0;border:1px solid #c3ccd1;padding:3px"));
    FPnl_Waiting_MsgBox->hide();
    layout->addWidget(FPnl_Waiting_MsgBox);

    FPC_Top = new QStackedWidget(this);
    FPC_Top->setObjectName(QStringLiteral("PC_Top"));
    // The order of these calls matters: each one appends a page to the stack, and the stack index
    // must equal the page value later given to setCurrentIndex.
    BuildList(PageNotes, "TS_MSG", "LV_List_MSG", TMsgBoxListKind::Notes);
    BuildList(PageDialogs, "TS_Dialog", "LV_List_Dialog", TMsgBoxListKind::Dialogs);
    BuildList(PageFiles, "TS_File", "LV_List_File", TMsgBoxListKind::Files);
    BuildList(PageNotify, "TS_Notify", "LV_List_Notify", TMsgBoxListKind::Notify);
    layout->addWidget(FPC_Top, 1);

    // The period pickers only carry the dates.
    for (const char *name : {"DateTimePicker_MsgBox_Start", "DateTimePicker_MsgBox_End"}) {
        // ResetMsgBox finds the pickers by object name and uses the result without a null check,
        // so the names must stay the same in both places.
        auto *picker = new QDateEdit(this);
        picker->setObjectName(QString::fromLatin1(name));
        picker->hide();
    }

    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("Tm_MsgBox_ViewList"));
    // The timer repeats by default; its handler stops it first thing, so each start gives one
    // load.
    FTimer->setInterval(10);
    connect(FTimer, &QTimer::timeout, this, &TMessageBoxTab::Tm_MsgBox_ViewListTimer);
}

QListView *TMessageBoxTab::BuildList(int page, const char *pageName, const char *listName, TMsgBoxListKind kind)
{
    auto *holder = new QWidget(FPC_Top);
    holder->setObjectName(QString::fromLatin1(pageName));
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *list = new QListView(holder);
    list->setObjectName(QString::fromLatin1(listName));
    // The model and the delegate are both children of the list and go with it; the delegate works
    // on a reference to this model.
    auto *model = new TMsgBoxListModel(kind, list);
    list->setModel(model);
    list->setItemDelegate(new TMsgBoxDelegate(
        *model, [this](const QByteArray &id, const QByteArray &name) { return FHost.DisplayName(id, name); }, list));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view takes one row's size for all rows, so the delegate must give each row the same
    // height.
    list->setUniformItemSizes(true);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The right-click menu is opened in eventFilter, so the view's own context menu handling stays
    // off.
    list->setContextMenuPolicy(Qt::NoContextMenu);
    // Key presses arrive at the list itself but mouse presses at its viewport, so the filter is
    // needed on both.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    using Click = void (TMessageBoxTab::*)();
    // Indexed by page, so the order must follow the page values. The handlers take no argument;
    // the clicked index is dropped.
    static const Click doubleClicks[4] = {&TMessageBoxTab::LV_List_MSGDblClick, &TMessageBoxTab::LV_List_DialogDblClick,
                                          &TMessageBoxTab::LV_List_FileDblClick,
                                          &TMessageBoxTab::LV_List_NotifyDblClick};
    connect(list, &QAbstractItemView::doubleClicked, this, doubleClicks[page]);
    layout->addWidget(list);
    FPC_Top->addWidget(holder);
    FLists[size_t(page)] = list;
    FModels[size_t(page)] = model;
    return list;
}

// Handles Delete, Ctrl+A and the right button for the four lists. Returning true ends the event
// here; whatever is not handled goes on to the base class.
bool TMessageBoxTab::eventFilter(QObject *watched, QEvent *event)
{
    for (QListView *list : FLists) {
        if (!list)
            continue; // still being built
        if (watched == list && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Delete) {
                MImg_MsgBox_DeleteSelectedClick();
                return true;
            }
            if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
                list->selectAll();
                return true;
            }
        }
        if (watched == list->viewport() && event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            // The row under the mouse joins the selection first, as a list view does.
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            const QModelIndex index = list->indexAt(at);
            // A row that is already selected is left alone, so a right-click inside a multiple
            // selection keeps it for the menu's commands. A click below the last row gives an
            // invalid index and leaves the selection as it is.
            if (index.isValid() && !list->selectionModel()->isSelected(index))
                list->setCurrentIndex(index);
            // With no menu for the current kind nothing opens, but the press is still consumed
            // below.
            if (QMenu *menu = PopupMenu()) {
                // The handler has to run before popup(), so that the menu appears already adjusted
                // to the selection.
                if (menu->objectName() == QLatin1String("Pmu_MainBoxSendMsg"))
                    Pmu_MainBoxSendMsgPopup();
                menu->popup(list->viewport()->mapToGlobal(at));
            }
            // Keeps the view from processing the press itself and changing the selection under the
            // open menu.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Prepares the period but starts no load: the waiting panel stays up until a search has run its
// timer. The file and notification models keep their rows here and are emptied when their page is
// next searched.
void TMessageBoxTab::ResetMsgBox(const QDate &today)
{
    FPnl_Waiting_MsgBox->show();
    FModels[PageNotes]->Clear();
    FModels[PageDialogs]->Clear();
    // addMonths falls back to the last day of a shorter month, so 31 March gives the last day of
    // February.
    FStart = today.addMonths(-1);
    FEnd = today;
    findChild<QDateEdit *>(QStringLiteral("DateTimePicker_MsgBox_Start"))->setDate(FStart);
    findChild<QDateEdit *>(QStringLiteral("DateTimePicker_MsgBox_End"))->setDate(FEnd);
}

// Only stores the values, unchecked; the search and timer steps test their ranges before using
// them as an index. Nothing on screen changes until MImg_MsgBox_SearchClick runs.
void TMessageBoxTab::SetPageAndKind(int page, int kind)
{
    FPage = page;
    FKind = kind;
}

// A mismatched pair would show an empty list: dialogs put into the notes model, for example, are
// not counted by its rowCount.
void TMessageBoxTab::ShowPage(int page, int kind)
{
    SetPageAndKind(page, kind);
    MImg_MsgBox_SearchClick();
}

void TMessageBoxTab::MImg_MSGbox_RecvMsg_Click()
{
    ShowPage(PageNotes, KindRecvMsg);
}
void TMessageBoxTab::MImg_MSGbox_SendMsg_Click()
{
    ShowPage(PageNotes, KindSendMsg);
}
void TMessageBoxTab::MImg_MSGbox_Dialog_Click()
{
    ShowPage(PageDialogs, KindDialog);
}
void TMessageBoxTab::MImg_MSGbox_RecvFile_Click()
{
    ShowPage(PageFiles, KindRecvFile);
}
void TMessageBoxTab::MImg_MSGbox_SendFile_Click()
{
    ShowPage(PageFiles, KindSendFile);
}
void TMessageBoxTab::MImg_MSGbox_NotifyClick()
{
    ShowPage(PageNotify, KindNotify);
}
void TMessageBoxTab::MImg_MSGbox_RefleshClick()
{
    MImg_MsgBox_SearchClick();
}

// Shows the current page and schedules its load; the page buttons and refresh all end up here.
void TMessageBoxTab::MImg_MsgBox_SearchClick()
{
    // All six are reset because the previously pressed button is not remembered.
    for (int i = 0; i < 6; ++i)
        NormalLook(FPageButtons[size_t(i)], PageButtons[i].Picture);
    // An unknown page leaves the buttons in their normal look and loads nothing.
    if (FPage < 0 || FPage > 3)
        return;
    FPC_Top->setCurrentIndex(FPage);
    // Received and sent notes share one model, as do the two file kinds, so the old rows must go
    // before the new kind is announced.
    FModels[size_t(FPage)]->Clear();
    if (FKind >= 0 && FKind < 6) {
        TMButtonImage *pressed = FPageButtons[size_t(FKind)];
        pressed->SetMouseEffectType(TMButtonImage::mtMouseDown);
        // With the effect off the button stays pressed until NormalLook turns it on again.
        pressed->SetMouseEffect(false);
    }
    FPnl_Waiting_MsgBox->show();
    // Starting a running timer restarts it, so quick clicks on several buttons end in a single
    // load for the last page and kind.
    FTimer->start();
}

// Runs the query for the current kind and fills the model of the current page. The query runs
// synchronously, so the window does not respond until it returns.
void TMessageBoxTab::Tm_MsgBox_ViewListTimer()
{
    FTimer->stop();
    TNoteFilter filter;
    filter.StartDate = FStart.toString(QStringLiteral("yyyy-MM-dd"));
    // The filter gets the day after FEnd: a period ending on 31 March is passed with 1 April as
    // its end.
    filter.EndDate = FEnd.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    if (FKind >= 0 && FKind < 6)
        FLbl_MsgBoxInfo->setText(QString::fromUtf8(PageButtons[FKind].Hint));
    // Without a history service the list stays empty, but the caption is still set and the waiting
    // panel still hidden.
    HistoryServices *history = FHost.History();
    TMsgBoxListModel *model = FPage >= 0 && FPage <= 3 ? FModels[size_t(FPage)] : nullptr;
    if (history && model) {
        // A failed query keeps the rows read before the error.
        switch (FKind) {
        case KindRecvMsg:
        case KindSendMsg: {
            QList<TMsgHistory> rows;
            if (FKind == KindRecvMsg)
                history->ListInRecvMSG_Main(filter, rows);
            else
                history->ListInSendMSG_Main(filter, rows);
            // The stable sort keeps notes with equal times in the order the query returned them.
            std::stable_sort(rows.begin(), rows.end(), [](const TMsgHistory &a, const TMsgHistory &b) {
                return MsgBoxRows::NewerFirst(a.Date, b.Date);
            });
            model->SetNotes(std::move(rows));
            break;
        }
        case KindDialog: {
            QList<TDialogHistory> rows;
            history->ListInDialog_Main(filter, rows);
            // Dialogs are ordered by their start time, not by their latest entry.
            std::stable_sort(rows.begin(), rows.end(), [](const TDialogHistory &a, const TDialogHistory &b) {
                return MsgBoxRows::NewerFirst(a.StartDate, b.StartDate);
            });
            model->SetDialogs(std::move(rows));
            break;
        }
        case KindRecvFile:
        case KindSendFile: {
            QList<TFileHistory> rows;
            if (FKind == KindRecvFile)
                history->ListInRecvFile(filter, rows);
            else
                history->ListInSendFile(filter, rows);
            // Files are not sorted here and appear in the order the query returned them.
            model->SetFiles(std::move(rows));
            break;
        }
        case KindNotify: {
            QList<TNotifyHistory> rows;
            // Notifications are read without the filter, so the period does not limit them, and
            // their order is also the query's own.
            history->ListInNotify_Main(rows);
            model->SetNotify(std::move(rows));
            break;
        }
        }
        FLists[size_t(FPage)]->viewport()->update();
    }
    // Stands outside the condition so that the panel also goes away when nothing could be loaded.
    FPnl_Waiting_MsgBox->hide();
}

// Returns each selected row once, in ascending order, so a caller can remove rows from the end
// without shifting those still to come. The page must be 0 to 3; it is not checked here.
QList<int> TMessageBoxTab::SelectedRows(int page) const
{
    QList<int> rows;
    for (const QModelIndex &index : FLists[size_t(page)]->selectionModel()->selectedIndexes())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// With rows 2, 4 and 5 selected and 4 current the result is 4. An empty selection gives -1 even if
// a row is current, so callers must test for -1 before using the row.
int TMessageBoxTab::SingleSelectedRow(int page) const
{
    const QList<int> rows = SelectedRows(page);
    if (rows.size() == 1)
        return rows.first();
    // Double-click on a row of a multiple selection acts on the current row.
    const QModelIndex current = FLists[size_t(page)]->currentIndex();
    return rows.isEmpty() || !current.isValid() ? -1 : current.row();
}
