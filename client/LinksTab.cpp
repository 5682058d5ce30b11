/*
 * Shows the links of one kind at a time, web sites ("U") or programs ("F"), and lets the person
 * open, add, delete, import and export them. The rows carry only the keys, name and path of a
 * link; before a link is acted on, EntryAt looks it up again in the host's TLinkInfo, so a stale
 * row yields null instead of old data. Adding and deleting send requests through the host and
 * leave the model alone; rows change through ShowLinkList, AddLinkItem, RemoveLinkItem and
 * RefreshRows. FLinkKind decides which links are listed and which menu empty space gets.
 */
#include "client/LinksTab.h"

#include "client/LinkFavorites.h"
#include "client/LinksTabHost.h"
#include "client/MainTabPictures.h"
#include "client/ServicePackets.h"
#include "core/CommonClass.h"
#include "core/LogThread.h"
#include "core/MButtonImage.h"
#include "platform/Shell.h"
#include "protocol/LinkInfo.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int RowHeight = 22;
// Width of the compact lists' row pictures; the name starts after it.
constexpr int ListPictureWidth = 16;

void LogError(const QString &operation, const QString &message)
{
    TLogThread::Log(QStringLiteral("ERROR"),
                    QStringLiteral("TLinksTab.") + operation + QStringLiteral(" > ") + message);
}

// Image 5 of IL_Link: a web site.
QPixmap WebSitePicture()
{
    // Drawn once, on first use, because a QPixmap needs the running GUI application and cannot be
    // built during static initialisation.
    static const QPixmap picture = [] {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x20, 0x73, 0xCE), 1.2));
        p.setBrush(QColor(0xDD, 0xEB, 0xFA));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        p.drawLine(QPointF(3, 4.5), QPointF(13, 4.5));
        p.drawLine(QPointF(3, 11.5), QPointF(13, 11.5));
        return pixmap;
    }();
    return picture;
}

// The rows as LV_LinkDrawItem paints them.
class LinkDelegate : public QStyledItemDelegate
{
public:
    LinkDelegate(LinksTabHost &host, QObject *parent)
        : QStyledItemDelegate(parent)
        , FHost(host)
    {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), RowHeight};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A row without an entry id is no link and stays blank.
        if (!index.data(TLinksTab::EntryIdRole).isValid())
            return;
        p->save();
        QRect row = option.rect;
        if (option.state & QStyle::State_Selected) {
            row.setRight(row.right() - 5);
            if (option.state & QStyle::State_HasFocus) {
                // The darker fill followed by a lighter one inset by a pixel leaves a one-pixel
                // frame, which marks the selection while the list has the focus.
                p->fillRect(row, QColor(0xBD, 0xD1, 0xEA));
                p->fillRect(row.adjusted(1, 1, -1, -1), QColor(0xCD, 0xE1, 0xFA));
            } else {
                p->fillRect(row, QColor(0xCD, 0xE1, 0xFA));
            }
        }
        const QByteArray group = index.data(TLinksTab::GroupIdRole).toByteArray();
        const QRect iconRect(option.rect.left() + 5, option.rect.top() + (option.rect.height() - 16) / 2, 16, 16);
        // The tooltip text is the link's path, so the file icon can be found without looking the
        // link up. The group id, not the list's current kind, chooses between file icon and web
        // picture.
        if (group == "F")
            FHost.FileTypeIcon(index.data(Qt::ToolTipRole).toString()).paint(p, iconRect);
        else
            p->drawPixmap(iconRect, WebSitePicture());
        QFont font = option.font;
        font.setPointSize(9);
        p->setFont(font);
        p->setPen(QColor(0x20, 0x73, 0xCE));
        const int left = option.rect.left() + ListPictureWidth + 10;
        // The name starts 26 pixels into the row and 15 more are kept free, so a row 200 pixels
        // wide leaves 159 for the text before it is shortened.
        const QString name = TCommonClass::EllipsisText(index.data(Qt::DisplayRole).toString(), QFontMetrics(font),
                                                        option.rect.width() - 15 - (left - option.rect.left()));
        p->drawText(QRect(left, option.rect.top() + 2, option.rect.right() - left, option.rect.height() - 2),
                    Qt::AlignLeft | Qt::AlignVCenter, name);
        p->restore();
    }

private:
    LinksTabHost &FHost;
};

// LV_Link: keys and mouse reach the tab's handlers.
class LinkListView : public QListView
{
public:
    LinkListView(TLinksTab &tab, QWidget *parent)
        : QListView(parent)
        , FTab(tab)
    {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Delete) {
            // Delete is handled here and not passed on to QListView; other keys keep their normal
            // list behaviour.
            FTab.LV_LinkKeyDown(event->key());
            return;
        }
        QListView::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // The base class goes first so that the selection and current row are up to date when the
        // tab picks a menu.
        QListView::mousePressEvent(event);
        if (event->button() == Qt::RightButton)
            FTab.LV_LinkMouseDown(event->position().toPoint());
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // The position is passed in viewport coordinates, which is what indexAt expects in the
        // handler.
        if (event->button() == Qt::LeftButton)
            FTab.LV_LinkDblClick(event->position().toPoint());
    }

private:
    TLinksTab &FTab;
};

QToolButton *ToolButton(QWidget *parent, const char *name, const char *hint, QStyle::StandardPixmap icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(QString::fromUtf8(hint));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QAction *Item(QMenu *menu, const char *name, const char *caption)
{
    QAction *action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

// Builds the widgets and menus and marks the web site button as pressed, but loads no rows; the
// list stays empty until ShowLinkList or AddLinkItem runs. Child widgets, the model and the timer
// are owned by the tab through their Qt parent, so there is nothing to delete by hand.
TLinksTab::TLinksTab(LinksTabHost &host, QWidget *parent)
    : QWidget(parent)
    , FHost(host)
    , FBtn_URLLink(new TMButtonImage(this))
    , FBtn_ProgramLink(new TMButtonImage(this))
    , FLbl_LinkInfo(new QLabel(QString::fromUtf8("웹사이트"), this))
    , FPnl_Waiting_Link(new QLabel(QString::fromUtf8("잠시만 기다려 주십시오..."), this))
    , FLV_Link(new LinkListView(*this, this))
    , FModel(new QStandardItemModel(this))
    , FTm_Refresh_Link(new QTimer(this))
{
    setObjectName(QStringLiteral("Pnl_Link"));
    FBtn_URLLink->setObjectName(QStringLiteral("Btn_URLLink"));
    FBtn_URLLink->setToolTip(QString::fromUtf8("웹사이트"));
    FBtn_ProgramLink->setObjectName(QStringLiteral("Btn_ProgramLink"));
    FBtn_ProgramLink->setToolTip(QString::fromUtf8("프로그램"));
    connect(FBtn_URLLink, &TMButtonImage::clicked, this, &TLinksTab::Btn_URLLinkClick);
    connect(FBtn_ProgramLink, &TMButtonImage::clicked, this, &TLinksTab::Btn_ProgramLinkClick);
    FLbl_LinkInfo->setObjectName(QStringLiteral("Lbl_LinkInfo"));
    FLbl_LinkInfo->setStyleSheet(QStringLiteral("color: #2073CE; font-weight: bold;"));

    QToolButton *refresh = ToolButton(this, "MImg_Refresh_Link", "새로고침", QStyle::SP_BrowserReload);
    QToolButton *remove = ToolButton(this, "MImg_Delete_Link", "삭제", QStyle::SP_TrashIcon);
    QToolButton *addGroup = ToolButton(this, "MImg_LinkGroupAdd", "새 폴더 만들기", QStyle::SP_FileDialogNewFolder);
    QToolButton *addUrl = ToolButton(this, "MImg_LinkUrlAdd", "새 주소 만들기", QStyle::SP_FileIcon);
    connect(refresh, &QToolButton::clicked, this, &TLinksTab::MImg_Refresh_LinkClick);
    connect(remove, &QToolButton::clicked, this, &TLinksTab::Mui_LinkUrl_DeleteClick);
    connect(addGroup, &QToolButton::clicked, this, [this] { FHost.ShowAddLinkGroup(2); });
    addUrl->hide(); // its click does nothing

    auto *kinds = new QHBoxLayout;
    kinds->setContentsMargins(4, 4, 4, 2);
    kinds->setSpacing(3);
    kinds->addWidget(FBtn_URLLink);
    kinds->addWidget(FBtn_ProgramLink);
    kinds->addStretch(1);
    auto *tools = new QHBoxLayout;
    tools->setContentsMargins(6, 2, 4, 2);
    tools->addWidget(FLbl_LinkInfo);
    tools->addStretch(1);
    for (QToolButton *button : {addGroup, addUrl, remove, refresh})
        tools->addWidget(button);

    FLV_Link->setObjectName(QStringLiteral("LV_Link"));
    FLV_Link->setModel(FModel);
    FLV_Link->setItemDelegate(new LinkDelegate(FHost, FLV_Link));
    FLV_Link->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FLV_Link->setSelectionBehavior(QAbstractItemView::SelectRows);
    FLV_Link->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FLV_Link->setUniformItemSizes(true);
    FLV_Link->setMouseTracking(true);
    FLV_Link->setStyleSheet(QStringLiteral("QListView { background: white; border: 1px solid #C8D3DE; }"));

    FPnl_Waiting_Link->setObjectName(QStringLiteral("Pnl_Waiting_Link"));
    // The member's declared type is wider than QLabel; the cast holds because the initialiser list
    // creates a QLabel. Change both together.
    static_cast<QLabel *>(FPnl_Waiting_Link)->setAlignment(Qt::AlignCenter);
    FPnl_Waiting_Link->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(kinds);
    layout->addLayout(tools);
    layout->addWidget(FPnl_Waiting_Link);
    layout->addWidget(FLV_Link, 1);

    FTm_Refresh_Link->setObjectName(QStringLiteral("Tm_Refresh_Link"));
    FTm_Refresh_Link->setInterval(RefreshGuardMs);
    // Nothing is connected to the timeout: the timer serves only as a flag, and RefreshRunning
    // reads whether it is still active. A repeating timer would never let another refresh through.
    FTm_Refresh_Link->setSingleShot(true);
    BuildMenus();
    SetKindButtons(FBtn_URLLink);
}

// Creates the three context menus once. The object names are more than labels: the popup handlers
// find actions by name with findChild, which works because each action is a child of its menu. A
// renamed action would silently stop being enabled, disabled or hidden.
void TLinksTab::BuildMenus()
{
    FPmu_Link_Group = new QMenu(this);
    FPmu_Link_Group->setObjectName(QStringLiteral("Pmu_Link_Group"));
    connect(Item(FPmu_Link_Group, "Mui_LinkGroup_Add", "새 폴더 만들기(&N)..."), &QAction::triggered, this,
            [this] { FHost.ShowAddLinkGroup(2); });
    Item(FPmu_Link_Group, "Mui_LinkGroup_Replace", "폴더 이름 바꾸기(&R)...");
    Item(FPmu_Link_Group, "Mui_LinkGroup_Delete", "폴더 삭제(&D)");
    FPmu_Link_Group->addSeparator();
    connect(Item(FPmu_Link_Group, "Mui_LinkGroup_AddURL", "새 주소 만들기(&L)..."), &QAction::triggered, this,
            [this] { FHost.ShowAddLinkUrl("U", FLinkKind, 2); });
    FPmu_Link_Group->addSeparator();
    connect(Item(FPmu_Link_Group, "Mui_LinkUrl_importFavorites2", "즐겨찾기 가져오기"), &QAction::triggered, this,
            &TLinksTab::Mui_LinkUrl_importFavoritesClick);
    connect(Item(FPmu_Link_Group, "Mui_LinkUrl_ExportFavorites2", "즐겨찾기 내보내기"), &QAction::triggered, this,
            &TLinksTab::Mui_LinkUrl_ExportFavoritesClick);

    FPmu_Link_Url = new QMenu(this);
    FPmu_Link_Url->setObjectName(QStringLiteral("Pmu_Link_Url"));
    connect(Item(FPmu_Link_Url, "Mui_LinkUrl_Add", "새 주소 만들기(&N)..."), &QAction::triggered, this,
            [this] { FHost.ShowAddLinkUrl("U", "U", 2); });
    // The selected entry is looked up when the action fires, not when the menu opens, since the
    // link may have been removed in between. With no entry left the action does nothing.
    connect(Item(FPmu_Link_Url, "Mui_LinkUrl_Replace", "주소 바꾸기(&R)..."), &QAction::triggered, this, [this] {
        if (const TLinkUrlData *link = SelectedEntry())
            FHost.ShowReplaceLinkUrl("U", link->Path, link->Name, link->UrlID, link->GroupID, 2);
    });
    connect(Item(FPmu_Link_Url, "Mui_LinkUrl_Delete", "주소 삭제(&D)"), &QAction::triggered, this,
            &TLinksTab::Mui_LinkUrl_DeleteClick);
    FPmu_Link_Url->addSeparator();
    connect(Item(FPmu_Link_Url, "Mui_LinkUrl_importFavorites", "즐겨찾기 가져오기"), &QAction::triggered, this,
            &TLinksTab::Mui_LinkUrl_importFavoritesClick);
    connect(Item(FPmu_Link_Url, "Mui_LinkUrl_ExportFavorites", "즐겨찾기 내보내기"), &QAction::triggered, this,
            &TLinksTab::Mui_LinkUrl_ExportFavoritesClick);
    FPmu_Link_Url->addSeparator();
    connect(Item(FPmu_Link_Url, "Mui_LinkUrl_View", "브라우저로 보기(&V)"), &QAction::triggered, this,
            &TLinksTab::Mui_LinkUrl_ViewClick);
    connect(FPmu_Link_Url, &QMenu::aboutToShow, this, &TLinksTab::Pmu_Link_UrlPopup);

    FPmu_Link_Program = new QMenu(this);
    FPmu_Link_Program->setObjectName(QStringLiteral("Pmu_Link_Program"));
    connect(Item(FPmu_Link_Program, "SM_Reg_Ptogram", "새 프로그램 등록하기"), &QAction::triggered, this,
            [this] { FHost.ShowAddLinkUrl("F", "F", 2); });
    QAction *separator = FPmu_Link_Program->addSeparator();
    // The separator is named so that Pmu_Link_ProgramPopup can hide it together with the actions
    // below it.
    separator->setObjectName(QStringLiteral("N_ProgramSeparator"));
    connect(Item(FPmu_Link_Program, "SM_ReplaceName", "이름 변경하기"), &QAction::triggered, this, [this] {
        if (const TLinkUrlData *link = SelectedEntry())
            FHost.ShowReplaceLinkUrl("F", link->Path, link->Name, link->UrlID, link->GroupID, 2);
    });
    // Passes true so that the question speaks of a program whatever kind the tab is showing.
    connect(Item(FPmu_Link_Program, "SM_Reg_Delete", "프로그램 삭제하기"), &QAction::triggered, this,
            [this] { DeleteSelected(true); });
    connect(Item(FPmu_Link_Program, "SM_Excute", "프로그램 실행하기"), &QAction::triggered, this,
            &TLinksTab::SM_ExcuteClick);
    connect(FPmu_Link_Program, &QMenu::aboutToShow, this, &TLinksTab::Pmu_Link_ProgramPopup);
}

// Puts both buttons back to their normal look first, then fixes the pressed one in its down state.
// Calling it again with the other button therefore needs no knowledge of which one was pressed
// before.
void TLinksTab::SetKindButtons(TMButtonImage *pressed)
{
    const std::pair<TMButtonImage *, const char *> buttons[] = {{FBtn_URLLink, "BMP_BTN_MAIN_LINK_URL"},
                                                                {FBtn_ProgramLink, "BMP_BTN_MAIN_LINK_PROGRAM"}};
    for (const auto &[button, picture] : buttons) {
        button->SetMouseEffect(false);
        button->SetPicture(MainTabPictures::Strip(QLatin1String(picture)));
        button->SetMouseEffect(true);
        button->SetMouseEffectType(TMButtonImage::mtAuto);
        button->SetAutoSize(true);
        // The size is read from the picture, so this must follow SetPicture.
        button->setFixedSize(button->Picture().size());
        button->setCursor(Qt::PointingHandCursor);
    }
    // Must stay after the loop, which has just set both buttons to mtAuto and would undo the
    // pressed look.
    pressed->SetMouseEffectType(TMButtonImage::mtMouseDown);
    pressed->SetMouseEffect(false);
}

void TLinksTab::Btn_URLLinkClick()
{
    ShowKind("U");
    SetKindButtons(FBtn_URLLink);
}

void TLinksTab::Btn_ProgramLinkClick()
{
    ShowKind("F");
    SetKindButtons(FBtn_ProgramLink);
}

// Switches the tab to another kind. FLinkKind has to be set before ShowLinkList, which filters by
// it. The waiting label shown here is hidden again at the end of ShowLinkList.
void TLinksTab::ShowKind(const QByteArray &kind)
{
    FLinkKind = kind;
    FLbl_LinkInfo->setText(kind == "U" ? QString::fromUtf8("웹사이트") : QString::fromUtf8("프로그램"));
    FModel->clear();
    FPnl_Waiting_Link->show();
    ShowLinkList();
}

// Rebuilds the rows from the host's link store, folder by folder, so links appear grouped in
// folder order. Without a store the list is simply left empty, and the waiting label is hidden in
// either case.
void TLinksTab::ShowLinkList()
{
    FModel->clear();
    if (TLinkInfo *links = FHost.Links()) {
        // Every folder of the kind, in list order: the organisation's and the user's own.
        for (const auto &group : links->LinkGroups()) {
            if (group->GroupExtra != FLinkKind)
                continue;
            // Group ids are matched together with the link type, because an organisation folder
            // and a user's folder may share an id. A link with group "U" and type 2 is thus not
            // listed under a type 1 folder "U".
            for (const auto &url : links->LinkUrls())
                if (url->GroupID == group->GroupID && url->LinkType == group->LinkType)
                    AddLinkListItem(*url);
        }
    }
    FPnl_Waiting_Link->hide();
}

// Copies the link's three keys into the row and keeps no pointer to it, so the row can outlive the
// link. LinkTypeRole, GroupIdRole and EntryIdRole are what EntryAt needs to find it again; a row
// lacking one of them would be dropped by RefreshRows.
void TLinksTab::AddLinkListItem(const TLinkUrlData &link)
{
    auto *item = new QStandardItem(QString::fromUtf8(link.Name));
    item->setData(link.LinkType, LinkTypeRole);
    item->setData(link.GroupID, GroupIdRole);
    item->setData(link.UrlID, EntryIdRole);
    // Link type 1 is the organisation's. This state is what later keeps such a row from being
    // deleted or changed through the web link menu.
    item->setData(link.LinkType == 1 ? StateOrganisation : StateEditable, StateRole);
    item->setData(QString::fromUtf8(link.Path), Qt::ToolTipRole);
    item->setEditable(false);
    FModel->appendRow(item);
}

// Appends a row for one link without rebuilding the list. The link should already be in the host's
// store when refresh is true: RefreshRows removes rows whose link it cannot find there, and that
// would include the new one.
void TLinksTab::AddLinkItem(const TLinkUrlData &link, bool refresh)
{
    TLinkInfo *links = FHost.Links();
    const TLinkGroupData *group = links ? links->GetLinkGroup(link.GroupID, link.LinkType) : nullptr;
    if (group && group->GroupID == FLinkKind)
        AddLinkListItem(link);
    // Skipped while the links page is hidden, so the names and paths of the other rows are not
    // brought up to date then.
    if (refresh && FHost.LinksPageShown())
        RefreshRows();
}

void TLinksTab::RemoveLinkItem(const TLinkUrlData &link, bool refresh)
{
    for (int row = 0; row < FModel->rowCount(); ++row) {
        if (FModel->item(row)->data(EntryIdRole).toByteArray() == link.UrlID) {
            FModel->removeRow(row);
            // Stops at the first match; removing a row shifts the ones below it, so going on with
            // the same counter would skip one.
            break;
        }
    }
    if (refresh && FHost.LinksPageShown())
        RefreshRows();
}

// Brings the existing rows in line with the store: vanished links lose their row, the others get
// their current name and path. It adds no rows, so new links need AddLinkItem or ShowLinkList.
void TLinksTab::RefreshRows()
{
    ++FRefreshCount;
    // Runs from the bottom up because removal shifts only the rows below. Taking out row 3 leaves
    // rows 0 to 2, still to be visited, where they were.
    for (int row = FModel->rowCount() - 1; row >= 0; --row) {
        const TLinkUrlData *link = EntryAt(row);
        if (!link) {
            FModel->removeRow(row);
            continue;
        }
        QStandardItem *item = FModel->item(row);
        item->setText(QString::fromUtf8(link->Name));
        item->setData(QString::fromUtf8(link->Path), Qt::ToolTipRole);
    }
    FLV_Link->viewport()->update();
}

// Empties the view and takes back the SheetTag and waiting label that a refresh sets. The link
// store and a running refresh guard are left as they are.
void TLinksTab::ClearList()
{
    FModel->clear();
    SheetTag = 0;
    FPnl_Waiting_Link->hide();
}

// Resolves a row to its link by a fresh lookup with all three keys. The result is null when there
// is no store, no such row or no matching link, so callers have to test it.
TLinkUrlData *TLinksTab::EntryAt(int row) const
{
    TLinkInfo *links = FHost.Links();
    QStandardItem *item = FModel->item(row);
    if (!links || !item)
        return nullptr;
    return links->GetLinkUrl(item->data(EntryIdRole).toByteArray(), item->data(GroupIdRole).toByteArray(),
                             quint8(item->data(LinkTypeRole).toInt()));
}

bool TLinksTab::RefreshRunning() const
{
    return FTm_Refresh_Link->isActive();
}

// Drops the known links and asks the host for them again. Nothing is refilled here: the list stays
// empty, with the waiting label visible, until a later call such as ShowLinkList.
void TLinksTab::MImg_Refresh_LinkClick()
{
    if (RefreshRunning()) {
        FHost.ShowNotice(QString::fromUtf8("새로고침을 할 수 있는 간격은 5초입니다."));
        return;
    }
    // Started before the request goes out, so a second click while the guard runs gets the notice
    // and neither clears the store nor sends again.
    FTm_Refresh_Link->start();
    SheetTag = 1;
    FPnl_Waiting_Link->show();
    if (TLinkInfo *links = FHost.Links()) {
        links->Clear();
        links->ResetLinkGroup();
    }
    FModel->clear();
    // The model is already empty, so this only counts the refresh and repaints the view.
    RefreshRows();
    FHost.SendLGL(100, 1);
}

// With several rows selected this is the first one the selection model reports, which need not be
// the topmost. Actions built on it handle one link; only DeleteSelected goes through the whole
// selection.
TLinkUrlData *TLinksTab::SelectedEntry() const
{
    const QModelIndexList selected = FLV_Link->selectionModel()->selectedRows();
    return selected.isEmpty() ? nullptr : EntryAt(selected.first().row());
}

// Picks the context menu for a position in the list and returns it. A row with a live link gets
// the menu of that link's own kind; empty space or a stale row gets the program menu or the folder
// menu, depending on the kind shown.
QMenu *TLinksTab::LV_LinkMouseDown(const QPoint &position, bool execMenu)
{
    const QModelIndex index = FLV_Link->indexAt(position);
    QMenu *menu = nullptr;
    if (index.isValid() && EntryAt(index.row())) {
        // A click on an unselected row selects just that row, so the menu acts on what was
        // clicked. A click inside a multiple selection keeps it, so that several links can be
        // deleted at once.
        if (!FLV_Link->selectionModel()->isSelected(index))
            FLV_Link->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        menu = EntryAt(index.row())->UrlExtra == "F" ? FPmu_Link_Program : FPmu_Link_Url;
    } else {
        menu = FLinkKind == "F" ? FPmu_Link_Program : FPmu_Link_Group;
    }
    if (execMenu)
        menu->popup(FLV_Link->viewport()->mapToGlobal(position));
    else
        emit menu->aboutToShow();
    // Both ways above emit aboutToShow, so a caller that passes execMenu as false also gets a menu
    // whose actions are already enabled and hidden to suit the selection.
    return menu;
}

// Enables add, replace and delete only when the first selected row is one of the user's own. On an
// organisation link, or with no live entry, all three are greyed while viewing, import and export
// stay available.
void TLinksTab::Pmu_Link_UrlPopup()
{
    const QModelIndexList selected = FLV_Link->selectionModel()->selectedRows();
    const int state =
        selected.isEmpty() || !EntryAt(selected.first().row()) ? 0 : selected.first().data(StateRole).toInt();
    for (const char *name : {"Mui_LinkUrl_Add", "Mui_LinkUrl_Replace", "Mui_LinkUrl_Delete"})
        if (auto *action = FPmu_Link_Url->findChild<QAction *>(QLatin1String(name)))
            action->setEnabled(state == StateEditable);
}

// Without a live entry only the action for registering a program remains visible. For renaming,
// the entry test comes first in the condition and guards the dereference after it.
void TLinksTab::Pmu_Link_ProgramPopup()
{
    const bool entry = SelectedEntry() != nullptr;
    for (const char *name : {"N_ProgramSeparator", "SM_ReplaceName", "SM_Reg_Delete", "SM_Excute"})
        if (auto *action = FPmu_Link_Program->findChild<QAction *>(QLatin1String(name)))
            action->setVisible(entry);
    // The organisation's programs keep their names.
    if (auto *rename = FPmu_Link_Program->findChild<QAction *>(QStringLiteral("SM_ReplaceName")))
        rename->setEnabled(entry && SelectedEntry()->LinkType != 1);
}

void TLinksTab::LV_LinkKeyDown(int key)
{
    if (key == Qt::Key_Delete)
        Mui_LinkUrl_DeleteClick();
}

void TLinksTab::LV_LinkDblClick(const QPoint &position)
{
    const QModelIndex index = FLV_Link->indexAt(position);
    if (!index.isValid())
        return;
    // Narrows the selection to the clicked row, because both handlers below work on SelectedEntry
    // and not on the position.
    FLV_Link->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    const TLinkUrlData *link = EntryAt(index.row());
    // A null link falls through to the web handler, which looks the entry up again and then does
    // nothing.
    if (link && link->UrlExtra == "F")
        SM_ExcuteClick();
    else
        Mui_LinkUrl_ViewClick();
}

void TLinksTab::Mui_LinkUrl_DeleteClick()
{
    DeleteSelected(false);
}

// Asks once for the whole selection, then sends one delete request per editable row. The rows
// themselves stay until RemoveLinkItem or a rebuild takes them away. programMenu affects only the
// wording of the question.
void TLinksTab::DeleteSelected(bool programMenu)
{
    if (!FLV_Link->selectionModel()->hasSelection())
        return;
    const bool programs = programMenu || FLinkKind != "U";
    if (!FHost.AskQuestion(programs ? QString::fromUtf8("해당 프로그램을 삭제하시겠습니까?")
                                    : QString::fromUtf8("해당 주소를 삭제하시겠습니까?")))
        return;
    for (int row = FModel->rowCount() - 1; row >= 0; --row) {
        // Organisation rows are passed over without a message. With rows 0, 2 and 3 selected and
        // row 2 the organisation's, requests go out for 3 and then 0.
        if (!FLV_Link->selectionModel()->isRowSelected(row) ||
            FModel->item(row)->data(StateRole).toInt() != StateEditable)
            continue;
        if (const TLinkUrlData *link = EntryAt(row))
            FHost.SendLUD(link->LinkType, link->UrlID, link->UrlExtra, link->GroupID);
    }
}

void TLinksTab::Mui_LinkUrl_ViewClick()
{
    if (const TLinkUrlData *link = SelectedEntry())
        OpenEntry(*link);
}

void TLinksTab::OpenEntry(const TLinkUrlData &link)
{
    // An empty result means the path was not accepted as a web link, and no page is opened.
    const QString url = WebLinkOnly(QString::fromUtf8(link.Path), QStringLiteral("Mui_LinkUrl_ViewClick"));
    if (!url.isEmpty())
        FHost.OpenWebPage(url);
}

void TLinksTab::SM_ExcuteClick()
{
    if (const TLinkUrlData *link = SelectedEntry())
        RunProgramLink(*link);
}

// Starts a program link or opens a document link. Organisation entries (type 1) go through path
// checks and a question first; after that both types share the same existence test and launch. The
// stored path is trimmed, so stray blanks around it do no harm.
void TLinksTab::RunProgramLink(const TLinkUrlData &link)
{
    const QString path = QString::fromUtf8(link.Path).trimmed();
    const QString missing = QString::fromUtf8("프로그램이 존재하지 않습니다. 다시한번 위치를 확인 하십시오.");
    if (link.LinkType == 1) {
        // The organisation's entries come from the server: only a local absolute path, and only
        // after the person has seen it.
        if (!QDir::isAbsolutePath(path) || path.startsWith(QLatin1String("//"))) {
            LogError(QStringLiteral("RunProgramLink"), QStringLiteral("refused a program path that is not local"));
            FHost.ShowNotice(missing);
            return;
        }
        // Tested before the question, so the person is not asked to approve a file that does not
        // exist.
        if (!QFileInfo(path).isFile()) {
            FHost.ShowNotice(missing);
            return;
        }
        if (!FHost.AskQuestion(QString::fromUtf8("기관에서 등록한 프로그램을 실행합니다.\r\n") + path +
                               QString::fromUtf8("\r\n실행하시겠습니까?")))
            return;
    }
    const QFileInfo file(path);
    // Covers the user's own entries, which skip the block above, and an organisation file that
    // disappeared while the question was open. Folders are turned away as well.
    if (path.isEmpty() || !file.exists() || file.isDir()) {
        FHost.ShowNotice(missing);
        return;
    }
    // Executable kinds are started directly, with an empty argument list; other files go to
    // OpenFile. A failed start is only logged and brings up no message box.
    const bool started = platform::isExecutableKind(path) ? FHost.StartProgram(file.absoluteFilePath(), {})
                                                          : FHost.OpenFile(file.absoluteFilePath());
    if (!started)
        LogError(QStringLiteral("RunProgramLink"), QStringLiteral("the program did not start"));
}

// Offers one file to the server as a link of the user's own (type 2). A shortcut file becomes a
// web link to the address inside it, while another file becomes a program link to its absolute
// path. A name already used by a link of that kind is skipped, so an existing entry is not
// replaced.
void TLinksTab::ImportLinkFile(const QString &fileName)
{
    TLinkInfo *links = FHost.Links();
    if (!links)
        return;
    const QFileInfo file(fileName);
    const QString name = LinkFavorites::LinkNameOfFile(fileName);
    // Upper-casing the suffix lets "News.Url" count as a shortcut; its link is then called "News".
    if (QLatin1Char('.') + file.suffix().toUpper() == QLatin1String(".URL")) {
        if (links->ExistLinkUrlName(name.toUtf8(), "U", 2) || !file.isFile())
            return;
        const QString url = LinkFavorites::ReadShortcutUrl(fileName);
        // A shortcut without a readable address is dropped quietly.
        if (!url.isEmpty())
            FHost.SendLUA(2, name.toUtf8(), url.toUtf8(), "U", "U");
        return;
    }
    if (links->ExistLinkUrlName(name.toUtf8(), "F", 2) || !file.exists())
        return;
    FHost.SendLUA(2, name.toUtf8(), file.absoluteFilePath().toUtf8(), "F", "F");
}

// Imports shortcut files from the folder and its subfolders. Since only the suffix "url" in any
// letter case gets through, ImportLinkFile takes its web link branch here and no programs are
// registered. The System filter also lists broken links and device files, which the isFile test
// drops.
void TLinksTab::ImportFavoritesFolder(const QString &folder)
{
    // Links to folders are not followed: a loop cannot hold the walk.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().suffix().toUpper() == QLatin1String("URL") && it.fileInfo().isFile())
            ImportLinkFile(path);
    }
}

// Writes the user's own web links as shortcut files into a subfolder, which is created if needed,
// and returns how many writes succeeded. One failing link does not stop the rest. A return of 0
// may also mean that there is no store or that the subfolder could not be made; failures stays
// untouched then.
int TLinksTab::ExportFavorites(const QString &folder, QStringList *failures)
{
    TLinkInfo *links = FHost.Links();
    const QString target = QDir(folder).filePath(QStringLiteral("Kesto"));
    if (!links || !QDir().mkpath(target))
        return 0;
    int written = 0;
    for (const auto &url : links->LinkUrls()) {
        // Only links of type 2 directly in group "U" are exported; organisation links and those in
        // other folders are left out.
        if (url->GroupID != "U" || url->LinkType != 2)
            continue;
        const QString fileName = LinkFavorites::ShortcutFileName(QString::fromUtf8(url->Name));
        // A name that gives no usable file name is logged but not added to failures, so the
        // person's notice lists only files that could not be written.
        if (fileName.isEmpty()) {
            LogError(QStringLiteral("ExportFavorites"), QStringLiteral("skipped a link whose name is no file name"));
            continue;
        }
        QString error;
        if (LinkFavorites::WriteShortcut(target, fileName, QString::fromUtf8(url->Path), &error)) {
            ++written;
            continue;
        }
        LogError(QStringLiteral("ExportFavorites"),
                 QStringLiteral("could not write ") + fileName + QStringLiteral(": ") + error);
        if (failures)
            failures->append(fileName + QStringLiteral(" (") + error + QLatin1Char(')'));
    }
    return written;
}

// Does nothing, and shows no message, unless FavoritesFolder is set and is an existing folder.
void TLinksTab::Mui_LinkUrl_importFavoritesClick()
{
    if (!FavoritesFolder.isEmpty() && QFileInfo(FavoritesFolder).isDir())
        ImportFavoritesFolder(FavoritesFolder);
}

void TLinksTab::Mui_LinkUrl_ExportFavoritesClick()
{
    // The consent is needed because WriteShortcut replaces a file of the same name.
    if (!FHost.AskQuestion(QString::fromUtf8("같은 이름의 즐겨찾기가 존재 하는 경우 새롭게 대체 됩니다.\r\n즐겨찾기를 "
                                             "저장 하시겠습니까?")))
        return;
    if (FavoritesFolder.isEmpty() || !QFileInfo(FavoritesFolder).isDir())
        return;
    QStringList failures;
    ExportFavorites(FavoritesFolder, &failures);
    // Only failed writes are reported; a complete export ends without a message.
    if (!failures.isEmpty())
        FHost.ShowNotice(QString::fromUtf8("즐겨찾기를 저장하지 못했습니다.\r\n") +
                         failures.join(QStringLiteral("\r\n")));
}
