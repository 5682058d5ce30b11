// The message box's controls: tool bar, storage tree, the four list pages, the period and
// search rows, the waiting panel and the list menu.
#include "core/MButtonImage.h"
#include "history/FontFollower.h"
#include "history/HistoryListDelegate.h"
#include "history/HistoryPictures.h"
#include "history/uHistoryFrm.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Hands back the pointer in its own type, so a control can be created, named and assigned in one
// expression. The names matter beyond lookup: the style sheets select #Pnl_Waiting and
// #pnl_MenuTop by them, and a renamed control would lose its background and border.
template<class W> W *Named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Pages are appended, so the order of the calls decides the index by which a page is later
// selected.
QWidget *Page(QStackedWidget *pages, const char *name, const QString &title)
{
    auto *page = Named(new QWidget(pages), name);
    page->setWindowTitle(title);
    pages->addWidget(page);
    return page;
}

// One row of the storage tree. BuildStorageTree stores state under Qt::UserRole and uses image as
// the key into IL_Storage.
struct TreeNode
{
    // UTF-8 text, turned into a QString with fromUtf8 when the tree is built.
    const char *text;
    int state;
    int image;
    bool heading;
};

// The order is the order on screen and also forms the groups: a row hangs under the nearest
// heading above it, so 101 to 107 belong to 100 and 401 to 400. The table has to begin with a
// heading, as a row before it would have no parent.
const TreeNode StorageNodes[] = {
    {"쪽지함", 100, 0, true},        {"전체 쪽지", 101, 1, false},      {"받은 쪽지함", 102, 2, false},
    {"보낸 쪽지함", 103, 3, false},  {"읽지 않은 쪽지", 104, 4, false}, {"보호된 쪽지", 105, 5, false},
    {"중요 쪽지함", 107, 13, false}, {"지시사항", 106, 12, false},      {"대화함", 200, 6, true},
    {"대화함", 201, 7, false},       {"파일함", 300, 8, true},          {"받은 파일함", 301, 9, false},
    {"보낸 파일함", 302, 10, false}, {"알림함", 400, 11, true},         {"알림함", 401, 12, false},
};

// Widens panel, the tree's panel, to show every name of tree whole on its line: indentation,
// picture, the style's margins and the name in its own font, inside the frame and beside a
// scroll bar.
void FitPanelToNames(QTreeWidget *tree, QWidget *panel)
{
    const QStyle *style = tree->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    int widest = 0;
    // The iterator also visits rows under a collapsed heading, so folding the tree does not change
    // the width.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        // Counts indentation steps: one for the root's own arrow if it is drawn, plus one for each
        // ancestor. A row under a heading thus has two in a decorated tree.
        int depth = tree->rootIsDecorated() ? 1 : 0;
        for (const QTreeWidgetItem *up = (*it)->parent(); up; up = up->parent())
            ++depth;
        // A heading's own font (bold) is drawn resolved onto the tree's.
        const QVariant own = (*it)->data(0, Qt::FontRole);
        const QFontMetrics metrics(own.isValid() ? own.value<QFont>().resolve(tree->font()) : tree->font(),
                                   tree->viewport());
        // Four margins cover both sides of the picture and of the text. With indentation 20, depth
        // 2, a 16-pixel picture, a name 80 wide and margin 3, the row needs 40 + 16 + 80 + 12 =
        // 148.
        widest = std::max(widest, depth * tree->indentation() + tree->iconSize().width() +
                                      metrics.horizontalAdvance((*it)->text(0)) + 4 * margin);
    }
    const int width = widest + 2 * tree->frameWidth() + style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
    // The limits move only when the names need it. A width of 180 leaves the panel free between
    // 180 and 300; a width of 340 raises both limits to 340, and the panel can no longer be
    // resized.
    panel->setMinimumWidth(std::max(100, width));
    panel->setMaximumWidth(std::max(300, width));
}

// Sizes a period field to show a whole date in its own font: the widest date of its form, the
// room its line edit keeps beside a text (a margin either side and the cursor), and what the
// style draws around the edit field (frame, calendar button) at this height.
void FitDateEdit(QDateEdit *edit)
{
    constexpr int LineEditRoom = 2 * 2 + 1;
    const QFontMetrics metrics(edit->font(), edit);
    // A month and a day of two digits give the text its full length, even in a format without
    // leading zeros.
    const int text = WidestDigitsAdvance(metrics, QDate(2026, 12, 28).toString(edit->displayFormat()));
    // With its calendar pop-up on, a QDateEdit is drawn as a combo box, so the style is asked
    // about that control.
    QStyleOptionComboBox option;
    option.initFrom(edit);
    option.editable = true;
    // The 1000 is only a trial width. What counts is the difference to the edit field inside it: a
    // field of 970 means the style takes 30, and a text 70 wide then needs 70 + 5 + 30 = 105.
    option.rect = QRect(0, 0, 1000, edit->sizeHint().height());
    const QRect field = edit->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, edit);
    edit->setMinimumWidth(text + LineEditRoom + option.rect.width() - field.width());
}

// Lays the period row and the search row side by side while the panel holds both at their
// least widths, and the search row under the period row once it does not: with a larger font the
// two no longer fit beside the storage tree at the box's least width, and squeezed into one line
// their controls would lie over each other.
class RowsSideBySide : public QObject
{
public:
    // The panel becomes both the parent and the watched object, so the filter lives as long as the
    // panel and nobody has to keep a pointer to it.
    RowsSideBySide(QWidget *panel, QBoxLayout *rows)
        : QObject(panel)
        , FRows(rows)
    {
        panel->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A LayoutRequest arrives when a child's least size changes, for instance with a larger
        // font. The panel's own width may stay the same then, so watching Resize alone would miss
        // it.
        if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            Arrange(static_cast<QWidget *>(watched)->width());
        // Only observes; the panel still handles the event itself.
        return false;
    }

private:
    // Adds up margins, gaps and least widths. With no side margins, a gap of 4 and rows needing
    // 300 and 240, the panel holds both from 544 on; at 543 they are stacked.
    void Arrange(int width)
    {
        const QMargins margins = FRows->contentsMargins();
        int needed = margins.left() + margins.right() + FRows->spacing() * (FRows->count() - 1);
        for (int i = 0; i < FRows->count(); ++i)
            needed += FRows->itemAt(i)->minimumSize().width();
        const bool beside = width >= needed;
        const auto direction = beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // Leaves the layout alone while its direction already fits, so a resize within one
        // arrangement changes nothing.
        if (FRows->direction() == direction)
            return;
        FRows->setDirection(direction);
        // Side by side the period row takes the room left over; one under the other, no height.
        FRows->setStretch(0, beside ? 1 : 0);
    }

    // Not owned here; it is the layout of the watched panel.
    QBoxLayout *FRows;
};

} // namespace

// Builds from the outside in, and the order counts: each helper needs the container made before
// it, and layouts and splitters place their parts in the order they are added.
void TFrm_History::BuildControls()
{
    auto *root = new QVBoxLayout(this);
    // Inside the skinned frame: caption band above, thin borders around.
    root->setContentsMargins(2, 25, 2, 2);
    root->setSpacing(0);
    // Creates pnl_MenuTop, which the next line puts into the layout.
    BuildToolBar();
    root->addWidget(pnl_MenuTop);

    Pnl_Main = Named(new QWidget(this), "Pnl_Main");
    auto *mainLayout = new QVBoxLayout(Pnl_Main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    PC_Main = Named(new QStackedWidget(Pnl_Main), "PC_Main");
    mainLayout->addWidget(PC_Main);
    QWidget *mainSheet = Page(PC_Main, "TS_Main", QStringLiteral("통합 메시지함"));
    auto *sheetLayout = new QHBoxLayout(mainSheet);
    sheetLayout->setContentsMargins(4, 4, 4, 0);
    auto *sides = Named(new QSplitter(Qt::Horizontal, mainSheet), "Splitter_User");
    sheetLayout->addWidget(sides);
    // The only part of root given a stretch here, so spare height goes to the lists and the
    // preview.
    root->addWidget(Pnl_Main, 1);

    // The tree panel enters the splitter before right is created, because a QSplitter takes in
    // child widgets as they appear. That makes the tree index 0 and right index 1, which the
    // stretch factor and the sizes below count on.
    BuildStorageTree();
    sides->addWidget(Pnl_User);
    auto *right = Named(new QWidget(sides), "Pnl_Right");
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(4, 0, 0, 0);
    rightLayout->setSpacing(4);
    Lbl_BID = Named(new QLabel(right), "Lbl_BID");
    Lbl_BID->setStyleSheet(QStringLiteral("color: rgb(78,90,102); padding: 4px 2px;"));
    rightLayout->addWidget(Lbl_BID);
    Splitter_Contents = Named(new QSplitter(Qt::Vertical, right), "Splitter_Contents");
    rightLayout->addWidget(Splitter_Contents, 1);
    sides->addWidget(right);
    // Extra width goes to the right side; the tree keeps its own.
    sides->setStretchFactor(1, 1);
    sides->setSizes({230, 560});

    Pnl_TopMain = Named(new QWidget(Splitter_Contents), "Pnl_TopMain");
    auto *topLayout = new QVBoxLayout(Pnl_TopMain);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(3);
    PC_Top = Named(new QStackedWidget(Pnl_TopMain), "PC_Top");
    topLayout->addWidget(PC_Top, 1);
    BuildLists();
    // Adds its rows to the layout of Pnl_TopMain, which must exist by now; coming after PC_Top,
    // they end up below the lists.
    BuildRows(Pnl_TopMain);
    Splitter_Contents->addWidget(Pnl_TopMain);

    Pnl_ContentsMain = Named(new QWidget(Splitter_Contents), "Pnl_ContentsMain");
    auto *contentsLayout = new QVBoxLayout(Pnl_ContentsMain);
    contentsLayout->setContentsMargins(0, 0, 0, 0);
    PC_Contents = Named(new QStackedWidget(Pnl_ContentsMain), "PC_Contents");
    contentsLayout->addWidget(PC_Contents);
    Splitter_Contents->addWidget(Pnl_ContentsMain);
    Splitter_Contents->setSizes({330, 340});
    BuildPreviewPages();

    BuildBackupPanel(root);

    Lbl_3 = Named(new QLabel(this), "Lbl_3");
    Lbl_3->setStyleSheet(QStringLiteral("color: rgb(78,90,102); padding: 4px 6px;"));
    Lbl_3->setWordWrap(true);
    root->addWidget(Lbl_3);

    // Child of right but in none of its layouts, so it can lie over the list and the preview. Its
    // size and position are therefore set by hand.
    Pnl_Waiting = Named(new QWidget(right), "Pnl_Waiting");
    Pnl_Waiting->setAutoFillBackground(true);
    Pnl_Waiting->setStyleSheet(
        QStringLiteral("#Pnl_Waiting { background: white; border: 1px solid rgb(150,190,220); }"));
    auto *waiting = new QHBoxLayout(Pnl_Waiting);
    Img_Waiting = Named(new QLabel(Pnl_Waiting), "Img_Waiting");
    Img_Waiting->setPixmap(HistoryPictures::WaitingFrame(0));
    waiting->addWidget(Img_Waiting);
    waiting->addWidget(new QLabel(QStringLiteral("불러오는 중입니다..."), Pnl_Waiting));
    Pnl_Waiting->resize(190, 48);
    Tm_Waiting = Named(new QTimer(this), "Tm_Waiting");
    Tm_Waiting->setInterval(90);
    connect(Tm_Waiting, &QTimer::timeout, this, [this] {
        // Runs through the frames 0 to 7 and starts over; at 90 ms a frame one round takes 720 ms.
        FWaitingFrame = (FWaitingFrame + 1) % 8;
        Img_Waiting->setPixmap(HistoryPictures::WaitingFrame(FWaitingFrame));
        // Centred again at every tick, so the panel follows a change of width: in a parent 560
        // wide it sits at (560 - 190) / 2 = 185.
        Pnl_Waiting->move((Pnl_Waiting->parentWidget()->width() - Pnl_Waiting->width()) / 2, 120);
    });
    Pnl_Waiting->installEventFilter(this);

    Pm_List = Named(new QMenu(this), "Pm_List");
    Mui_Delete = Named(Pm_List->addAction(QStringLiteral("선택삭제(&D)")), "Mui_Delete");
    Mui_ReserveCancel = Named(Pm_List->addAction(QStringLiteral("예약취소(&R)")), "Mui_ReserveCancel");
    Mui_SelectAll = Named(Pm_List->addAction(QStringLiteral("모두 선택(&A)")), "Mui_SelectAll");
    Pm_List->addSeparator();
    Mui_SendCancel = Named(Pm_List->addAction(QStringLiteral("발신 취소(&C)")), "Mui_SendCancel");
    connect(Mui_SelectAll, &QAction::triggered, this, &TFrm_History::Mui_SelectAllClick);

    Tm_ViewList = Named(new QTimer(this), "Tm_ViewList");
    Tm_ViewList->setInterval(50);
    Tm_ViewList->setSingleShot(true);
    connect(Tm_ViewList, &QTimer::timeout, this, &TFrm_History::Tm_ViewListTimer);
    Tm_ViewDialog = Named(new QTimer(this), "Tm_ViewDialog");
    Tm_ViewDialog->setInterval(10);
    // Fires once per start; Tm_ViewDialogTimer starts it again only after a page that had lines,
    // which ends the chain at the last one.
    Tm_ViewDialog->setSingleShot(true);
    connect(Tm_ViewDialog, &QTimer::timeout, this, &TFrm_History::Tm_ViewDialogTimer);
}

// Creates the buttons without placing them. The bar has no layout, so PlaceToolButtons sets the
// positions, and its list, not the order here, decides the sequence.
void TFrm_History::BuildToolBar()
{
    pnl_MenuTop = Named(new QWidget(this), "pnl_MenuTop");
    pnl_MenuTop->setFixedHeight(46);
    pnl_MenuTop->setAutoFillBackground(true);
    pnl_MenuTop->setStyleSheet(
        QStringLiteral("#pnl_MenuTop { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f7fbfe, stop:1 "
                       "#e3eef7); border-bottom: 1px solid #b9d0e2; }"));
    auto button = [this](const char *name) {
        auto *b = Named(new TMButtonImage(pnl_MenuTop), name);
        b->SetAutoSize(true);
        return b;
    };
    MImg_SendMsg = button("MImg_SendMsg");
    MImg_Dialog = button("MImg_Dialog");
    lblTopMenue = Named(new QLabel(QStringLiteral("|"), pnl_MenuTop), "lblTopMenue");
    lblTopMenue->setStyleSheet(QStringLiteral("color: #b9d0e2;"));
    // Without a layout the label has to take the size of its text itself; PlaceToolButtons uses
    // that size.
    lblTopMenue->adjustSize();
    MImg_Reply = button("MImg_Reply");
    MImg_Transper = button("MImg_Transper");
    MImg_Retry = button("MImg_Retry");
    MImg_Save = button("MImg_Save");
    MImg_Delete = button("MImg_Delete");
    MImg_Protect = button("MImg_Protect");
    MImg_Important = button("MImg_Important");
    MImg_Print = button("MImg_Print");
    MImg_Refresh = button("MImg_Refresh");
    MImg_Upload = button("MImg_Upload");
    MImg_Download = button("MImg_Download");
    MImg_ReplyAll = button("MImg_ReplyAll");
    MImg_ReplyAll->hide();
    MImg_WebMail = button("MImg_WebMail");
    MImg_WebMail->setToolTip(QStringLiteral("웹메일"));
    MImg_WebMail->hide();
    MImg_Important->hide(); // made visible at the end of the creation
    pnl_MenuTop->installEventFilter(this);
    connect(MImg_Refresh, &TMButtonImage::clicked, this, &TFrm_History::MImg_RefreshClick);
}

// Places each button from the right edge of the one before, so it has to run again when a button's
// size changes. A button at 15 that is 60 wide ends at pixel 74, and the next starts at 74 + 1 +
// 15 = 90. Hidden buttons in the list keep their place.
void TFrm_History::PlaceToolButtons()
{
    const int top = 2;
    MImg_SendMsg->move(15, top);
    QWidget *previous = MImg_SendMsg;
    for (QWidget *next :
         std::initializer_list<QWidget *>{MImg_Dialog, lblTopMenue, MImg_Reply, MImg_Transper, MImg_Retry, MImg_Save,
                                          MImg_Delete, MImg_Protect, MImg_Important, MImg_Print, MImg_Refresh}) {
        // The separator is centred in a height of 40: a label 16 high goes to 2 + 12 = 14.
        const int y = next == lblTopMenue ? top + (40 - next->height()) / 2 : top;
        next->move(previous->geometry().right() + 1 + 15, y);
        previous = next;
    }
    // The back-up buttons keep to the right edge, never over the row from the left: the bar is
    // at least as wide as both with their gaps.
    pnl_MenuTop->setMinimumWidth(previous->geometry().right() + 1 + 15 + MImg_Upload->width() + 15 +
                                 MImg_Download->width() + 15);
    // Read after the minimum is set, since setMinimumWidth enlarges a narrower bar at once.
    const int right = pnl_MenuTop->width();
    // Download comes first because Upload is placed from it. On a bar 800 wide with buttons of 60
    // they land at 725 and 650.
    MImg_Download->move(right - 15 - MImg_Download->width(), top);
    MImg_Upload->move(MImg_Download->x() - 15 - MImg_Upload->width(), top);
}

void TFrm_History::BuildStorageTree()
{
    Pnl_User = Named(new QWidget(this), "Pnl_User");
    auto *layout = new QVBoxLayout(Pnl_User);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    Lbl_AllView = Named(new QLabel(Pnl_User), "Lbl_AllView");
    Lbl_AllView->setCursor(Qt::PointingHandCursor);
    Lbl_AllView->setStyleSheet(QStringLiteral("font-weight: bold; color: rgb(52,84,122); padding: 4px 2px;"));
    // A QLabel has no clicked signal, so its events are passed to the form's filter.
    Lbl_AllView->installEventFilter(this);
    layout->addWidget(Lbl_AllView);
    TV_StorageMenu = Named(new QTreeWidget(Pnl_User), "TV_StorageMenu");
    TV_StorageMenu->setHeaderHidden(true);
    // No sideways scrolling is needed, as FitPanelToNames keeps the panel wide enough for the
    // longest name.
    TV_StorageMenu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TV_StorageMenu->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TV_StorageMenu->setIconSize(QSize(16, 16));
    QTreeWidgetItem *heading = nullptr;
    for (const TreeNode &node : StorageNodes) {
        auto *item = node.heading ? new QTreeWidgetItem(TV_StorageMenu) : new QTreeWidgetItem(heading);
        if (node.heading)
            heading = item;
        item->setText(0, QString::fromUtf8(node.text));
        item->setData(0, Qt::UserRole, node.state);
        item->setIcon(0, QIcon(HistoryPictures::IL_Storage().value(node.image)));
        if (node.heading) {
            // The item has no font of its own yet, so only the bold setting is fixed here; family
            // and size still come from the tree, as FitPanelToNames assumes when it measures.
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
        }
    }
    layout->addWidget(TV_StorageMenu, 1);
    // Stands after the loop because the names to be measured must already be in the tree.
    new FontFollower(TV_StorageMenu, [tree = TV_StorageMenu, panel = Pnl_User] { FitPanelToNames(tree, panel); });
    LV_Buddy = Named(new QTreeWidget(Pnl_User), "LV_Buddy");
    LV_Buddy->hide();
    layout->addWidget(LV_Buddy);
    auto *allView = Named(new QPushButton(QStringLiteral("모든 친구 쪽지 보기"), Pnl_User), "Btn_AllView");
    allView->hide();
    connect(allView, &QPushButton::clicked, this, &TFrm_History::Btn_AllViewClick);
    Btn_AllView = allView;
    layout->addWidget(allView);
    // Connected once the tree is filled, so building it does not call TV_StorageMenuChange.
    connect(TV_StorageMenu, &QTreeWidget::currentItemChanged, this, &TFrm_History::TV_StorageMenuChange);
    connect(TV_StorageMenu, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem *item) {
        // A click anywhere on a heading folds or unfolds it; rows without children are left alone.
        if (item && item->childCount() > 0)
            item->setExpanded(!item->isExpanded());
    });
}

QTreeView *TFrm_History::MakeList(const QString &name, QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *list = new QTreeView(page);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    // The view then measures one row and uses its height for the rest, so the delegate must give
    // equal heights to all rows.
    list->setUniformRowHeights(true);
    list->setItemsExpandable(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // A view does not own its delegate; the list as parent makes sure it is deleted with it.
    list->setItemDelegate(new HistoryListDelegate(list));
    list->header()->setSectionsClickable(true);
    list->header()->setStretchLastSection(false);
    list->header()->setSortIndicatorShown(false);
    list->installEventFilter(this);
    // For a scroll area the position is given relative to the viewport. Mapping it from the list
    // itself would shift the menu by the frame and the header.
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint &at) { Pm_List->popup(list->viewport()->mapToGlobal(at)); });
    layout->addWidget(list);
    return list;
}

void TFrm_History::BuildRows(QWidget *parent)
{
    auto *rows = Named(new QWidget(parent), "Pnl_Search");
    // The period row is added first and the search row second; RowsSideBySide changes the stretch
    // of index 0 and so depends on this order.
    auto *layout = new QBoxLayout(QBoxLayout::LeftToRight, rows);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(4);
    auto *period = new QHBoxLayout;
    period->setSpacing(4);
    Lbl_Search = Named(new QLabel(QStringLiteral("기간 검색"), rows), "Lbl_Search");
    DateTimePicker_Start = Named(new QDateEdit(rows), "DateTimePicker_Start");
    DateTimePicker_Start->setCalendarPopup(true);
    DateTimePicker_Start->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    Lbl_Start = Named(new QLabel(QStringLiteral("~"), rows), "Lbl_Start");
    DateTimePicker_End = Named(new QDateEdit(rows), "DateTimePicker_End");
    DateTimePicker_End->setCalendarPopup(true);
    DateTimePicker_End->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    MImg_PeriodSearch = Named(new TMButtonImage(rows), "MImg_PeriodSearch");
    MImg_PeriodSearch->SetAutoSize(true);
    MImg_PeriodSearch->SetPicture(HistoryPictures::ButtonStrip(QStringLiteral("BMP_BTN_SEARCH")));
    MImg_PeriodSearch->SetMouseEffect(true);
    // Fixes the size the button has once its picture is set, so the layout neither stretches nor
    // squeezes it.
    MImg_PeriodSearch->setFixedSize(MImg_PeriodSearch->size());
    for (QDateEdit *edit : {DateTimePicker_Start, DateTimePicker_End})
        new FontFollower(edit, [edit] { FitDateEdit(edit); });
    for (QWidget *w : std::initializer_list<QWidget *>{Lbl_Search, DateTimePicker_Start, Lbl_Start, DateTimePicker_End,
                                                       MImg_PeriodSearch})
        period->addWidget(w);
    // Takes up the spare width, which keeps the period controls together on the left.
    period->addStretch(1);
    layout->addLayout(period, 1);
    auto *search = new QHBoxLayout;
    search->setSpacing(4);
    Cbx_SearchMenu = Named(new QComboBox(rows), "Cbx_SearchMenu");
    Cbx_SearchMenu->setMinimumWidth(90);
    Edit_search = Named(new QLineEdit(rows), "Edit_search");
    Edit_search->setMinimumWidth(120);
    Edit_search->installEventFilter(this);
    MImg_Search = Named(new TMButtonImage(rows), "MImg_Search");
    MImg_Search->SetAutoSize(true);
    MImg_Search->SetPicture(HistoryPictures::ButtonStrip(QStringLiteral("BMP_BTN_SEARCH")));
    MImg_Search->SetMouseEffect(true);
    MImg_Search->setFixedSize(MImg_Search->size());
    search->addWidget(Cbx_SearchMenu);
    search->addWidget(Edit_search);
    search->addWidget(MImg_Search);
    layout->addLayout(search);
    new RowsSideBySide(rows, layout);
    connect(MImg_Search, &TMButtonImage::clicked, this, &TFrm_History::MImg_SearchClick);
    // Both buttons lead to the same handler, so period and text searches take one path.
    connect(MImg_PeriodSearch, &TMButtonImage::clicked, this, &TFrm_History::MImg_SearchClick);
    parent->layout()->addWidget(rows);
}
