// The storage tree, the display and loading of a box, sorting and the list keys.
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/DisplayText.h"
#include "core/MButtonImage.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "history/DialogFileModels.h"
#include "history/FontFollower.h"
#include "history/HistoryBoxLoader.h"
#include "history/HistoryServices.h"
#include "history/NoteListModel.h"
#include "history/uHistoryFrm.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>

namespace {

// One row per storage box. The two texts stay UTF-8 bytes until ShowBox turns them into label
// captions.
struct BoxText
{
    int box;
    const char *allView;
    const char *bid;
    // Index of the sheet in PC_Top, so it has to follow the order in which BuildLists adds the
    // sheets: notes 0, dialogs 1, files 2, notifications 3.
    int page;
};

// The codes are the ones the storage tree keeps in its nodes. The hundreds digit groups the boxes
// of one list, and a code such as 200 is only a heading, so it has no row here.
const BoxText Boxes[] = {
    {101, "모든 쪽지함", "쪽지함 전체(기간내) 송수신 쪽지 목록입니다.", 0},
    {102, "받은 쪽지함", "쪽지함 전체(기간내) 받은 쪽지 목록입니다.", 0},
    {103, "보낸 쪽지함", "쪽지함 전체(기간내) 보낸 쪽지 목록입니다.", 0},
    {104, "읽지 않은 쪽지함", "쪽지함 전체(기간내) 읽지 않은 쪽지 목록입니다.", 0},
    {105, "보호된 쪽지함", "쪽지함 전체(기간내) 보호된 쪽지 목록입니다.", 0},
    {106, "지시사항 쪽지함", "쪽지함 전체(기간내) 지시사항 쪽지 목록입니다.", 0},
    {107, "중요 쪽지함", "쪽지함 전체(기간내) 중요 쪽지 목록입니다.", 0},
    {201, "대화함", "대화함 전체(기간내) 대화 목록입니다.", 1},
    {301, "파일 수신함", "파일 수신함 전체(기간내) 목록입니다.", 2},
    {302, "파일 전송함", "파일 전송함 전체(기간내) 목록입니다.", 2},
    {401, "알림함", "알림함 전체(기간내) 목록입니다.", 3},
};

// Returns null for a code without a row, and ShowBox then leaves the window as it was.
const BoxText *FindBox(int box)
{
    for (const BoxText &b : Boxes)
        if (b.box == box)
            return &b;
    return nullptr;
}

bool IsNoteBox(int box)
{
    return box >= 101 && box <= 107;
}

// The widest date the lists show, as metrics draw it: the display form of a morning and of an
// evening time.
int WidestDate(const QFontMetrics &metrics)
{
    int widest = 0;
    // Both hours have two digits on a 12-hour clock as well as on a 24-hour one, since 22 becomes
    // 10, so neither sample comes out a digit short.
    for (const int hour : {10, 22})
        widest = std::max(widest, WidestDigitsAdvance(metrics, DisplayText::DateTime(QDateTime(QDate(2026, 12, 28),
                                                                                               QTime(hour, 58, 58)))));
    return widest;
}

void ApplyWidths(QTreeView *view, const HistoryListModel *model)
{
    // Rows cut their texts this far short of the column's edge, and show a text whole only where
    // it leaves room for "..." too; a date is never cut.
    constexpr int DateMargin = 10 + 4;
    // Measured as the rows are drawn: in the list's font, on the surface the rows are painted on.
    const QFontMetrics metrics(view->font(), view->viewport());
    const int dateWidth = WidestDate(metrics) + metrics.horizontalAdvance(QStringLiteral("...")) + DateMargin;
    // A date column takes the larger of the model's width and the measured one: with 120 in the
    // model and 150 measured it gets 150. Other columns keep the model's width whatever the font.
    for (int i = 0; i < model->Widths().size(); ++i)
        view->header()->resizeSection(i, model->IsDateColumn(i) ? std::max(model->Widths()[i], dateWidth)
                                                                : model->Widths()[i]);
}

} // namespace

// Builds the four lists with their models. The position of a list here is the page number that
// SortList, ColumnClick, ListSelectionChanged and SelectAll work with, so a new list must take the
// same place in all of them.
void TFrm_History::BuildLists()
{
    auto page = [this](const char *name, const QString &title) {
        auto *sheet = new QWidget(PC_Top);
        sheet->setObjectName(QLatin1String(name));
        sheet->setWindowTitle(title);
        PC_Top->addWidget(sheet);
        return sheet;
    };
    // Captions of people by id: "관리자" for administrator ids, else the display name, else "-".
    HistoryDisplayName displayName = [](const QByteArray &id, const QByteArray &name) {
        // Administrator ids are settled first, so neither the buddy list nor the stored name can
        // give them another caption.
        if (IsAdminID(id))
            return QStringLiteral("관리자");
        QString caption;
        TBuddyInfoList::GetDisplayNameById(id, name, QByteArray(), QByteArray(), caption);
        // An id the buddy list has no name for falls back to the name stored with the record,
        // decoded from code page 949.
        if (caption.isEmpty())
            caption = Cp949::toUnicode(name);
        return caption.isEmpty() ? QStringLiteral("-") : caption;
    };
    LV_List_MSG = MakeList(QStringLiteral("LV_List_MSG"), page("TS_MSG", QStringLiteral("쪽지함")));
    LV_List_Dialog = MakeList(QStringLiteral("LV_List_Dialog"), page("TS_Dialog", QStringLiteral("대화함")));
    LV_List_File = MakeList(QStringLiteral("LV_List_File"), page("TS_File", QStringLiteral("파일함")));
    LV_List_Notify = MakeList(QStringLiteral("LV_List_Notify"), page("TabSheet1", QStringLiteral("알림함")));
    FNoteModel = new NoteListModel(displayName, this);
    FDialogModel = new DialogListModel(this);
    FFileModel = new FileListModel(displayName, this);
    FNotifyModel = new NotifyListModel(this);
    const QList<QPair<QTreeView *, HistoryListModel *>> lists{{LV_List_MSG, FNoteModel},
                                                              {LV_List_Dialog, FDialogModel},
                                                              {LV_List_File, FFileModel},
                                                              {LV_List_Notify, FNotifyModel}};
    for (int i = 0; i < lists.size(); ++i) {
        QTreeView *view = lists[i].first;
        HistoryListModel *model = lists[i].second;
        // The model goes in before the connections below, because setModel gives the view a new
        // selection model and a connection to the old one would stay silent.
        view->setModel(model);
        new FontFollower(view, [view, model] { ApplyWidths(view, model); });
        // The index is captured by value, since the loop variable is gone when a click arrives.
        connect(view->header(), &QHeaderView::sectionClicked, this, [this, i](int column) { ColumnClick(i, column); });
        connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, i] { ListSelectionChanged(i); });
        // A new column shifts the ones behind it, so the widths are given out again by their new
        // positions.
        connect(model, &QAbstractItemModel::columnsInserted, view, [view, model] { ApplyWidths(view, model); });
    }
    connect(LV_List_File, &QTreeView::doubleClicked, this,
            [this](const QModelIndex &index) { FileRowDoubleClicked(index.row()); });
    // The mode can only be set on a section that exists, hence after setModel. Fixed stops
    // dragging by the user, while resizeSection in ApplyWidths still works.
    LV_List_File->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    LV_List_Notify->header()->setSectionResizeMode(0, QHeaderView::Fixed);
}

void TFrm_History::TV_StorageMenuChange()
{
    QTreeWidgetItem *node = TV_StorageMenu->currentItem();
    if (FClosing || !FTreeReady || !node)
        return;
    const int state = node->data(0, Qt::UserRole).toInt();
    // 201 % 100 is 1 and goes on, 200 % 100 is 0 and stops. A node without a code reads as 0 and
    // stops here too.
    if (state % 100 == 0)
        return; // a heading
    // Period and search state are reset before ShowBox, because ShowBox already builds a filter
    // from them.
    ResetPeriod();
    FSearching = false;
    Edit_search->clear();
    FBoxCode = state;
    ShowBox();
    // Can follow ShowBox because the search is off, so the filter did not read the menu. The load
    // timer fires only from the event loop, and so finds the menu filled.
    FillSearchMenu(FBoxCode);
}

// Switches the window to FBoxCode, empties its list and shows the waiting panel. The rows are not
// fetched here: Tm_ViewList starts the load, and ApplyLoad fills the list and hides the panel.
void TFrm_History::ShowBox()
{
    if (FClosing)
        return;
    const BoxText *box = FindBox(FBoxCode);
    if (!box)
        return;
    Lbl_BID->setText(QString::fromUtf8(box->bid));
    Lbl_AllView->setText(QString::fromUtf8(box->allView));
    PC_Main->setCurrentIndex(0);
    PC_Top->setCurrentIndex(box->page);
    ClearMsgView();
    if (IsNoteBox(FBoxCode)) {
        ClearMsgList();
    } else if (FBoxCode == 201) {
        ClearDialogView();
        ClearDialogList();
    } else if (FBoxCode == 301 || FBoxCode == 302) {
        ClearFileList();
    } else {
        // Only 401 is left at this point, as FindBox has turned away codes outside the table.
        ClearNotifyList();
    }
    // Nothing is selected in an emptied list.
    UpdateActionButtons();
    const bool period = FBoxCode != 104 && FBoxCode != 105 && FBoxCode != 107;
    for (QWidget *w : std::initializer_list<QWidget *>{DateTimePicker_Start, DateTimePicker_End, Lbl_Search, Lbl_Start,
                                                       MImg_PeriodSearch})
        w->setVisible(period);
    Pnl_Waiting->show();
    Pnl_Waiting->raise();
    Tm_Waiting->start();
    Pnl_ContentsMain->hide();
    // The reader compiles the box's statement while the window shows; the timer's load runs it.
    TNoteFilter filter;
    if (ListFilter(filter))
        FLoader->PrepareBox(LoadRequest(filter));
    // Starting a running timer begins its wait anew, so several quick box changes end in one load,
    // for the last box chosen.
    Tm_ViewList->start();
}

// The position of an entry is what ListFilter passes on as SearchKind, so reordering the entries
// changes what a search looks for. An unknown code leaves the menu untouched.
void TFrm_History::FillSearchMenu(int BoxCode)
{
    QStringList items;
    if (BoxCode >= 100 && BoxCode <= 107)
        items = {QStringLiteral("보낸 사람"), QStringLiteral("받는 사람"), QStringLiteral("제목"),
                 QStringLiteral("내용")};
    else if (BoxCode == 200 || BoxCode == 201)
        items = {QStringLiteral("대화 참여자"), QStringLiteral("내용")};
    else if (BoxCode >= 300 && BoxCode <= 302)
        items = {QStringLiteral("보낸 사람"), QStringLiteral("받는 사람"), QStringLiteral("첨부파일"),
                 QStringLiteral("메모")};
    else if (BoxCode == 400 || BoxCode == 401)
        items = {QStringLiteral("보낸 사람"), QStringLiteral("내용")};
    else
        return;
    Cbx_SearchMenu->clear();
    Cbx_SearchMenu->addItems(items);
    Cbx_SearchMenu->setCurrentIndex(0);
}

void TFrm_History::ResetPeriod()
{
    // Read once, so both ends come from the same day even around midnight. addMonths falls back to
    // the last day of a shorter month: 31 March gives 28 February, or 29 in a leap year.
    const QDate today = QDate::currentDate();
    DateTimePicker_Start->setDate(today.addMonths(-1));
    DateTimePicker_End->setDate(today);
}

void TFrm_History::MImg_SearchClick()
{
    // Stays set until another box is picked in the tree, so a refresh repeats the search with
    // whatever the search fields then hold.
    FSearching = true;
    ShowBox();
}

void TFrm_History::MImg_RefreshClick()
{
    ShowBox();
}

// Fills the filter from the window's fields. False means a search is on but no search kind is
// selected; callers then neither prepare nor load.
bool TFrm_History::ListFilter(TNoteFilter &filter) const
{
    // The ISO form is the stored "yyyy-MM-dd", without a format string to read.
    filter.StartDate = DateTimePicker_Start->date().toString(Qt::ISODate);
    // The day after the chosen end is passed: 10 March 2026 goes as "2026-03-11", which as text
    // sorts after every time on the 10th.
    filter.EndDate = DateTimePicker_End->date().addDays(1).toString(Qt::ISODate);
    filter.BuddyID = FBID;
    if (!FSearching)
        return true;
    if (Cbx_SearchMenu->currentIndex() < 0)
        return false; // the list keeps its rows
    filter.SearchWord = Edit_search->text();
    filter.SearchKind = Cbx_SearchMenu->currentIndex();
    return true;
}

// Shared by ShowBox and StartLoad, so the statement prepared ahead is described the same way as
// the one loaded. Generation is left for StartLoad to set.
BoxRequest TFrm_History::LoadRequest(const TNoteFilter &filter) const
{
    BoxRequest request;
    request.Box = FBoxCode;
    request.Path = FReaderPath ? FReaderPath() : QString();
    request.Filter = filter;
    request.FirstPage = FFirstPage;
    request.PageLimit = FPageLimit;
    return request;
}

void TFrm_History::Tm_ViewListTimer()
{
    // Makes the timer fire once per start, and keeps Loading from reporting a load that has
    // already been handed over.
    Tm_ViewList->stop();
    TNoteFilter filter;
    const bool query = ListFilter(filter);
    // The worker starts on the statement while the columns below are set up; its rows come
    // through the event loop, after them.
    if (query)
        StartLoad(filter);

    FNoteModel->SetStatusColumn(false);
    if (FBoxCode == 103)
        FNoteModel->SetStatusColumn(true);
    Mui_ReserveCancel->setVisible(false);
    // Undoes what box 103 or 302 may have hidden earlier, so the branch below starts from the same
    // layout for every box.
    LV_List_MSG->header()->showSection(1);
    LV_List_MSG->header()->resizeSection(1, 70);
    LV_List_File->header()->showSection(1);
    LV_List_File->header()->resizeSection(1, 70);
    Pnl_Sender->show();
    Panel32->show();
    if (FBoxCode == 103 || FBoxCode == 302) {
        if (FBoxCode == 103) {
            LV_List_MSG->header()->hideSection(1);
            Pnl_Sender->hide();
        } else {
            LV_List_File->header()->hideSection(1);
            Panel32->hide();
        }
        // With the sender hidden, the search menu moves from its first entry, the sender, to the
        // second, the recipient. Both menus have these two in the same places.
        if (Cbx_SearchMenu->currentIndex() == 0)
            Cbx_SearchMenu->setCurrentIndex(1);
    }
    // No load was started, so no ApplyLoad will come to take the waiting panel away.
    if (!query) {
        Pnl_Waiting->hide();
        Tm_Waiting->stop();
    }
    Pnl_ContentsMain->hide();
}

void TFrm_History::StartLoad(const TNoteFilter &filter)
{
    BoxRequest request = LoadRequest(filter);
    // Each load gets a new number, and ApplyLoad drops pages carrying another: once load 6 has
    // started, a late page of load 5 is ignored.
    request.Generation = ++FLoadGeneration;
    FLoader->Load(request); // the worker takes the time the statuses are read against
}

bool TFrm_History::Loading() const
{
    // The timer counts as well, because between ShowBox and its firing a load is due although the
    // loader may be idle.
    return FLoader->Busy() || Tm_ViewList->isActive();
}

void TFrm_History::ApplyLoad(const LoadedBox &loaded)
{
    if (FClosing || loaded.Generation != FLoadGeneration)
        return;
    // Lets the record lists be moved into the models instead of copied. Do not read those lists
    // from loaded afterwards; Generation and Final are still used below.
    auto &box = const_cast<LoadedBox &>(loaded);
    if (IsNoteBox(loaded.Box)) {
        // Pages come newest first, as the statement orders them: they are shown as they come,
        // and sorted once the last has come unless that order is the one chosen.
        if (loaded.Page == 0)
            FNoteModel->SetRecords(std::move(box.Notes), std::move(box.DateKeys));
        else
            FNoteModel->AppendRecords(std::move(box.Notes), std::move(box.DateKeys));
        // Column 5 descending is the order in which newest-first pages arrive, so sorting again
        // would change nothing. With any other choice the rows stay in arrival order until the
        // final page.
        if (loaded.Final && !(box.NewestFirst && FMsgSortColumn == 5 && FMsgSortDesc))
            SortList(0);
    } else if (loaded.Box == 201) {
        FDialogModel->SetRecords(std::move(box.Dialogs), std::move(box.DateKeys));
        SortList(1);
    } else if (loaded.Box == 301 || loaded.Box == 302) {
        FFileModel->SetRecords(std::move(box.Files), std::move(box.DateKeys));
        SortList(2);
    } else if (loaded.Box == 401) {
        FNotifyModel->SetRecords(std::move(box.Notifies), std::move(box.DateKeys));
        SortList(3);
    }
    // Set by the final page only, while the waiting panel below already goes with the first one.
    if (loaded.Final)
        FAppliedGeneration = loaded.Generation;
    Pnl_Waiting->hide();
    Tm_Waiting->stop();
    Pnl_ContentsMain->hide();
}

void TFrm_History::SortList(int page)
{
    switch (page) {
    case 0:
        FNoteModel->Sort(FMsgSortColumn, FMsgSortDesc);
        break;
    case 1:
        FDialogModel->Sort(FDialogSortColumn, FDialogSortDesc);
        break;
    case 2:
        FFileModel->Sort(FFileSortColumn, FFileSortDesc);
        break;
    case 3:
        FNotifyModel->Sort(FNotifySortColumn, FNotifySortDesc);
        break;
    }
}

void TFrm_History::ColumnClick(int page, int column)
{
    // Pointers, so that the choice is written to the members and outlives the click; ApplyLoad
    // sorts the next load by it.
    int *sortColumn[] = {&FMsgSortColumn, &FDialogSortColumn, &FFileSortColumn, &FNotifySortColumn};
    bool *descending[] = {&FMsgSortDesc, &FDialogSortDesc, &FFileSortDesc, &FNotifySortDesc};
    *sortColumn[page] = column;
    *descending[page] = !*descending[page];
    // The direction flips on every click, also when the column changes: from column 5 descending,
    // a click on column 2 sorts it ascending, and a second click descending.
    SortList(page);
}

void TFrm_History::ClearMsgList()
{
    FNoteModel->Clear();
    // Forgets the item last previewed, so that selecting the same note after a reload shows its
    // preview again.
    FLastMsgItem = 0;
}

void TFrm_History::ClearDialogList()
{
    FDialogModel->Clear();
    FLastDialogItem = 0;
}

void TFrm_History::ClearFileList()
{
    FFileModel->Clear();
    FLastFileItem = 0;
}

void TFrm_History::ClearNotifyList()
{
    FNotifyModel->Clear();
    FLastNotifyItem = 0;
}

// Updates the buttons on every change, but shows a preview only when exactly one row is selected
// and it is not the item shown last.
void TFrm_History::ListSelectionChanged(int page)
{
    QTreeView *lists[] = {LV_List_MSG, LV_List_Dialog, LV_List_File, LV_List_Notify};
    HistoryListModel *models[] = {FNoteModel, FDialogModel, FFileModel, FNotifyModel};
    quint64 *last[] = {&FLastMsgItem, &FLastDialogItem, &FLastFileItem, &FLastNotifyItem};
    if (page == 1) {
        FLastSpeaker.clear();
        FDialogSkip = 0;
    }
    UpdateActionButtons();
    const QModelIndexList rows = lists[page]->selectionModel()->selectedRows();
    if (rows.size() != 1)
        return;
    const int row = rows.first().row();
    // Compares identities and not row numbers, because sorting moves an item to another row.
    if (row >= models[page]->Count() || models[page]->Identity(row) == *last[page])
        return;
    *last[page] = models[page]->Identity(row);
    switch (page) {
    case 0:
        if (FNoteModel->At(row).Kind == "1")
            ShowSendMsgPreview(row);
        else
            ShowRecvMsgPreview(row);
        break;
    case 1:
        ShowDialogPreview(row);
        break;
    case 2:
        ShowFilePreview(row);
        break;
    case 3:
        ShowNotifyPreview(row);
        break;
    }
}

// Every key but A leads to deletion, and modifiers are not looked at, so the caller must pass on
// only the keys meant for these two actions.
void TFrm_History::ListKeyDown(int page, QKeyEvent *event)
{
    if (event->key() == Qt::Key_A)
        SelectAll(page);
    else
        MImg_DeleteClick();
}

void TFrm_History::SelectAll(int page)
{
    QTreeView *lists[] = {LV_List_MSG, LV_List_Dialog, LV_List_File, LV_List_Notify};
    // The selection change runs ListSelectionChanged: with several rows only the buttons follow,
    // while a list of one row also gets its preview.
    lists[page]->selectAll();
}
