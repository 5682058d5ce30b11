/*
 * Shows the game and add-on catalogues as two trees and starts their entries through the plug-in
 * host. Each tab has a delay timer that leads to StartDownload; the answer goes to the host, and
 * FillPlugInTree rebuilds the tree from what the host then holds. The host owns the entries, while
 * nodes and menu items keep only service numbers and look the entry up again when used. A refresh
 * click takes the same path, held back by a guard timer. Both tabs share this code and differ by
 * their type, which is also their index in FTabs.
 */
#include "client/PlugInLists.h"

#include "client/NamedTimer.h"
#include "client/ServiceIniDownload.h"
#include "contacts/PlugInHostServices.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/IniFile.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "core/uType.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace {

constexpr int ServiceRole = Qt::UserRole;
constexpr int StateRole = Qt::UserRole + 1;
// Marks a node as a plug-in entry: the delegate paints nothing for other nodes, and EntryOf finds
// no entry for them.
constexpr int EntryState = 14;
constexpr int WebPort = 6935;

QString T(const char *text)
{
    return QString::fromUtf8(text);
}

void Log(const char *text)
{
    TLogThread::Log(QStringLiteral("ERROR"), QLatin1String(text));
}

// The trees draw their entries themselves: the name cut to the width, a tinted area under the
// selected one, the list's picture left of it.
class PlugInTreeDelegate : public QStyledItemDelegate
{
public:
    // The tree is the delegate's parent and deletes it, so the plain FTree pointer stays usable
    // for the delegate's life.
    PlugInTreeDelegate(QTreeWidget *tree, bool addOns)
        : QStyledItemDelegate(tree)
        , FTree(tree)
        , FAddOns(addOns)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.data(StateRole).toInt() != EntryState)
            return;
        painter->save();
        QFont font = option.font;
        font.setBold(FAddOns);
        painter->setFont(font);
        const QFontMetrics metrics(font);
        const QRect row = option.rect;
        const int left = row.left() + 20; // room for the picture
        // The name gets the viewport width less the picture's room and 20 pixels at the right: in
        // a viewport 200 wide with the row at 0, left is 20 and the name is cut to 160.
        const QString caption = metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                   FTree->viewport()->width() - left - 20);
        const QRect text(left, row.top(), metrics.horizontalAdvance(caption) + 5, row.height());
        const QColor focusedColour(0xC1, 0xFF, 0xC1), unfocusedColour(0xEE, 0xFF, 0xEE);
        QColor pen(0x2F, 0x2F, 0x2F);
        if (option.state & QStyle::State_Selected) {
            pen = Qt::black;
            if (FTree->hasFocus()) {
                // With the focus, the game tree fills the whole area and then a smaller one over
                // it, which leaves a one-pixel darker frame; the add-on tree gets only the inner
                // fill.
                if (!FAddOns)
                    painter->fillRect(text, focusedColour);
                painter->fillRect(text.adjusted(1, 1, -1, -1), unfocusedColour);
            } else {
                painter->fillRect(text, unfocusedColour);
            }
        }
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        // Centres the 16-pixel picture in the row: a row 20 high puts it 2 pixels below the top.
        icon.paint(painter, QRect(left - 18, row.top() + (row.height() - 16) / 2, 16, 16));
        painter->setPen(pen);
        painter->drawText(text.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, caption);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // At least 20 pixels high, so the 16-pixel picture fits even with a small font.
        return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(0, 20));
    }

private:
    QTreeWidget *FTree;
    bool FAddOns;
};

QIcon EntryPicture()
{
    // IL_Plus holds one picture: a small puzzle-coloured square.
    QPixmap picture(16, 16);
    // A new pixmap has undefined contents, so it is cleared before the rounded square is drawn.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x4C, 0x9A, 0x52));
    painter.setPen(QColor(0x2F, 0x6B, 0x34));
    painter.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 3, 3);
    painter.setPen(Qt::white);
    painter.drawLine(QPointF(8, 5), QPointF(8, 11));
    painter.drawLine(QPointF(5, 8), QPointF(11, 8));
    return QIcon(picture);
}

} // namespace

TPlugInLists::TPlugInLists(QWidget *gamePage, QWidget *addOnPage, Hooks hooks, QObject *parent)
    : QObject(parent)
    , FHooks(std::move(hooks))
    , FPicture(EntryPicture())
{
    // BuildTab takes these by position: tree, waiting label, refresh button, pop-up menu, download
    // timer, guard timer. Both arrays must keep that order.
    const char *gameNames[6] = {"TV_Game",  "Pnl_Waiting_Game", "MImg_Refresh_Game",
                                "Pmu_Game", "Tm_GetGameIni",    "Tm_Refresh_GameList"};
    const char *addOnNames[6] = {"TV_Plus",  "Pnl_Waiting_Plus", "MImg_Refresh_Plus",
                                 "Pmu_Plus", "Tm_GetPlusIni",    "Tm_Refresh_Plus"};
    // The types are set before BuildTab runs, because it reads tab.Type for the delegate, the name
    // of the run action and the signal handlers.
    FTabs[GameType].Type = GameType;
    FTabs[GameType].LogName = "Game";
    FTabs[AddOnType].Type = AddOnType;
    FTabs[AddOnType].LogName = "Plus";
    BuildTab(FTabs[GameType], gamePage, gameNames, T("게임"));
    BuildTab(FTabs[AddOnType], addOnPage, addOnNames, T("부가기능"));
}

TPlugInLists::~TPlugInLists() = default;

// Builds one tab's widgets and timers and connects them. The widgets are children of the page, the
// timers children of this object. Nothing is downloaded yet: both timers are created stopped.
void TPlugInLists::BuildTab(Tab &tab, QWidget *page, const char *names[6], const QString &caption)
{
    tab.Page = page;
    page->setWindowTitle(caption);
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Qt::white);
    page->setPalette(palette);
    auto *layout = qobject_cast<QVBoxLayout *>(page->layout());
    if (!layout)
        layout = new QVBoxLayout(page);

    auto *bar = new QWidget(page);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 4, 6, 2);
    auto *title = new QLabel(caption, bar);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setStyleSheet(QStringLiteral("color: #2f2f2f"));
    auto *refresh = new QPushButton(T("새로 고침"), bar);
    refresh->setObjectName(QLatin1String(names[2]));
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setFlat(true);
    refresh->setStyleSheet(QStringLiteral("QPushButton { color: #1c689b; border: none; padding: 2px 4px; }"
                                          "QPushButton:hover { text-decoration: underline; }"));
    barLayout->addWidget(title);
    barLayout->addStretch(1);
    barLayout->addWidget(refresh);
    layout->addWidget(bar);

    tab.Tree = new QTreeWidget(page);
    tab.Tree->setObjectName(QLatin1String(names[0]));
    tab.Tree->setHeaderHidden(true);
    tab.Tree->setRootIsDecorated(false);
    tab.Tree->setIndentation(0);
    tab.Tree->setFrameShape(QFrame::NoFrame);
    // Without this policy the tree does not emit customContextMenuRequested, and the pop-up below
    // would never open.
    tab.Tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tab.Tree->setItemDelegate(new PlugInTreeDelegate(tab.Tree, tab.Type == AddOnType));
    tab.Tree->setSortingEnabled(false);
    layout->addWidget(tab.Tree, 1);

    auto *waiting = new QLabel(T("목록을 받고 있습니다..."), page);
    waiting->setObjectName(QLatin1String(names[1]));
    waiting->setAlignment(Qt::AlignCenter);
    waiting->hide();
    tab.Waiting = waiting;
    layout->addWidget(waiting);

    tab.Popup = new QMenu(page);
    tab.Popup->setObjectName(QLatin1String(names[3]));
    QAction *run = tab.Popup->addAction(T("실행(&R)"));
    run->setObjectName(QLatin1String(tab.Type == GameType ? "Mui_Game_Run" : "Mui_Plus_Run"));

    tab.Get = NamedTimer(this, names[4], StartDelayMs);
    tab.Get->setSingleShot(true);
    tab.Guard = NamedTimer(this, names[5], RefreshGuardMs);
    tab.Guard->setSingleShot(true);

    // The handlers capture the type and find the tab in FTabs when they run, so they hold no
    // reference to this function's parameter.
    const quint8 type = tab.Type;
    connect(tab.Get, &QTimer::timeout, this, [this, type] { StartDownload(FTabs[type]); });
    connect(refresh, &QPushButton::clicked, this, [this, type] { RefreshClick(FTabs[type]); });
    connect(run, &QAction::triggered, this, [this, type] { RunSelectedPlugIn(FTabs[type].Tree); });
    QTreeWidget *tree = tab.Tree;
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this, tree](QTreeWidgetItem *node) {
        if (!EntryOf(node))
            return;
        // RunSelectedPlugIn works from the current, selected node, so the double-clicked node is
        // made current first.
        tree->setCurrentItem(node);
        RunSelectedPlugIn(tree);
    });
    QMenu *popup = tab.Popup;
    connect(tree, &QTreeWidget::customContextMenuRequested, this, [this, tree, popup](const QPoint &at) {
        // itemAt gives null on empty space, which EntryOf accepts, so a right click there opens no
        // menu.
        QTreeWidgetItem *node = tree->itemAt(at);
        if (!EntryOf(node))
            return;
        tree->setCurrentItem(node);
        // The requested position is relative to the viewport, not to the tree's frame, so it is
        // mapped from there.
        popup->popup(tree->viewport()->mapToGlobal(at));
    });
}

void TPlugInLists::StartDownloads()
{
    for (Tab &tab : FTabs)
        tab.Get->start();
}

// A download still waiting for its timer is cancelled and the tab lets go of its downloader. The
// tree's nodes and the refresh guard are left as they are.
void TPlugInLists::Logout()
{
    for (Tab &tab : FTabs) {
        tab.Get->stop();
        tab.Tag = 0;
        tab.Http.reset();
    }
}

void TPlugInLists::Tm_GetGameIniTimer()
{
    StartDownload(FTabs[GameType]);
}

void TPlugInLists::Tm_GetPlusIniTimer()
{
    StartDownload(FTabs[AddOnType]);
}

void TPlugInLists::StartDownload(Tab &tab)
{
    // The slot can also be called directly, through Tm_GetGameIniTimer or Tm_GetPlusIniTimer;
    // stopping the timer keeps a pending tick from starting a second download.
    tab.Get->stop();
    // The entries live in the plug-in host: without one there is nowhere to keep them.
    if (!FHooks.MakeDownloader || !FHooks.Host || !FHooks.Host())
        return;
    // Replaces the downloader of the previous request, so a tab holds at most one.
    tab.Http = FHooks.MakeDownloader();
    const quint8 type = tab.Type;
    // Connected before Get is called, so an answer given at once would still be received.
    connect(tab.Http.get(), &IniDownloader::Done, this,
            [this, type](const QByteArray &body) { DownloadDone(FTabs[type], body); });
    connect(tab.Http.get(), &IniDownloader::Error, this, [this, type] { DownloadFailed(FTabs[type]); });
    // Both tabs ask for the same plugin.ini; the type passed to LoadWebInfo is what separates
    // games from add-ons.
    tab.Http->Get((FHooks.BaseUrl ? FHooks.BaseUrl() : QString()) + QStringLiteral("plugin.ini"), WebPort);
}

void TPlugInLists::HTTPGet_PluginGameIniDone(const QByteArray &body)
{
    DownloadDone(FTabs[GameType], body);
}

void TPlugInLists::HTTPGet_PluginGameIniError()
{
    DownloadFailed(FTabs[GameType]);
}

void TPlugInLists::HTTPGet_PluginPlusIniDone(const QByteArray &body)
{
    DownloadDone(FTabs[AddOnType], body);
}

void TPlugInLists::HTTPGet_PluginPlusIniError()
{
    DownloadFailed(FTabs[AddOnType]);
}

void TPlugInLists::DownloadDone(Tab &tab, const QByteArray &body)
{
    PlugInHostServices *host = FHooks.Host ? FHooks.Host() : nullptr;
    // The downloader stops at the reader's limit; an empty answer is no catalogue.
    const bool readable = !body.isEmpty() && body.size() <= IniFile::MaxFileSize;
    if (host) {
        // The old entries of this type go before the new ones are loaded, so a plug-in dropped
        // from the catalogue does not linger. An unreadable answer is passed on as null. A nonzero
        // result is logged for both tabs, but only the add-on tab posts a message to the user.
        host->ClearWebInfo(tab.Type);
        if (host->LoadWebInfo(tab.Type, readable ? &body : nullptr) != 0) {
            Log(tab.Type == GameType ? "Fail GetGameIni" : "Fail GetPlusIni");
            if (tab.Type == AddOnType && FHooks.PostMessage)
                FHooks.PostMessage(
                    T("부가기능 정보를 제대로 받아오지 못했습니다. 상황이 지속되면 관리자에게 연락바랍니다."));
        }
    }
    tab.Waiting->hide();
    // Rebuilt after a failed load as well, so the tree shows exactly what the host holds now and
    // no nodes of cleared entries.
    FillPlugInTree(tab.Tree, tab.Type);
}

void TPlugInLists::DownloadFailed(Tab &tab)
{
    if (PlugInHostServices *host = FHooks.Host ? FHooks.Host() : nullptr)
        host->ClearWebInfo(tab.Type);
    Log(tab.Type == GameType ? "Error GetGameIni" : "Error GetPlusIni");
    if (tab.Type == AddOnType && FHooks.PostMessage)
        FHooks.PostMessage(T("부가기능 정보를 제대로 받아오지 못했습니다. 상황이 지속되면 관리자에게 연락바랍니다."));
    // The entries are gone: no node may be left to start one of them.
    tab.Tree->clear();
    // Asked for whatever page is showing, unlike in FillPlugInTree, which first checks the page.
    if (FHooks.RequestTreeRefresh)
        FHooks.RequestTreeRefresh();
    tab.Waiting->hide();
}

void TPlugInLists::MImg_Refresh_GameClick()
{
    RefreshClick(FTabs[GameType]);
}

void TPlugInLists::MImg_Refresh_PlusClick()
{
    RefreshClick(FTabs[AddOnType]);
}

void TPlugInLists::RefreshClick(Tab &tab)
{
    // A refused click returns before the guard is started, so repeated clicks do not lengthen the
    // wait; it runs from the last accepted click.
    if (tab.Guard->isActive()) {
        if (FHooks.ShowMessage)
            FHooks.ShowMessage(T("새로고침을 할 수 있는 간격은 5초입니다."));
        return;
    }
    tab.Guard->start();
    tab.Tag = 1;
    // The label stays up until DownloadDone or DownloadFailed hides it. The download itself begins
    // only when the delay timer fires.
    tab.Waiting->show();
    tab.Get->start();
}

bool TPlugInLists::ComesBefore(const TPlugInWebInfo &a, const TPlugInWebInfo &b)
{
    const auto order = [](const TPlugInWebInfo &info) {
        // An Order that yields no number counts as -1 and so comes before 0 and up. The comparison
        // is numeric: 10, 2 and one without a number sort as the one without, 2, 10. Equal orders
        // go by name.
        return IniFile::ToInt32(info.Order).value_or(-1);
    };
    const qint32 orderA = order(a), orderB = order(b);
    if (orderA != orderB)
        return orderA < orderB;
    return a.Name < b.Name;
}

void TPlugInLists::FillPlugInTree(QTreeWidget *view, quint8 type)
{
    PlugInHostServices *host = FHooks.Host ? FHooks.Host() : nullptr;
    // These pointers refer to the host's own entries and are used only within this call; what the
    // nodes keep is the service number. Without a host the tree ends up empty.
    std::vector<const TPlugInWebInfo *> entries =
        host ? host->WebInfosOfType(type) : std::vector<const TPlugInWebInfo *>();
    // Entries with the same order and name keep the sequence in which the host gave them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TPlugInWebInfo *a, const TPlugInWebInfo *b) { return ComesBefore(*a, *b); });
    // Painting is held until the nodes are in, so the emptied tree is not shown in between. It
    // must be turned on again below, or the tree would stay frozen.
    view->setUpdatesEnabled(false);
    view->clear();
    QList<QTreeWidgetItem *> nodes;
    for (const TPlugInWebInfo *entry : entries) {
        auto *node = new QTreeWidgetItem(QStringList{entry->Name});
        node->setData(0, ServiceRole, entry->ServiceNo);
        node->setData(0, StateRole, EntryState);
        node->setIcon(0, FPicture);
        nodes << node;
    }
    view->addTopLevelItems(nodes);
    view->setUpdatesEnabled(true);
    const int page = FHooks.CenterPageIndex ? FHooks.CenterPageIndex() : -1;
    // Only pages 4 and 5 ask for the refresh; without the hook the page counts as -1 and none is
    // requested.
    if ((page == 4 || page == 5) && FHooks.RequestTreeRefresh)
        FHooks.RequestTreeRefresh();
}

const TPlugInWebInfo *TPlugInLists::EntryOf(const QTreeWidgetItem *node) const
{
    if (!node || node->data(0, StateRole).toInt() != EntryState)
        return nullptr;
    PlugInHostServices *host = FHooks.Host ? FHooks.Host() : nullptr;
    // The entry is looked up anew at each call, so a node whose entry the host has since cleared
    // gives null instead of a stale pointer. Callers should use the result at once and not store
    // it.
    return host ? host->FindWebInfo(node->data(0, ServiceRole).toInt()) : nullptr;
}

void TPlugInLists::RunEntry(int serviceNo, const TArrBuddyInfo &partners)
{
    PlugInHostServices *host = FHooks.Host ? FHooks.Host() : nullptr;
    // Checked again here, since the number may come from a menu built before the catalogue was
    // reloaded; an unknown number starts nothing.
    const TPlugInWebInfo *entry = host ? host->FindWebInfo(serviceNo) : nullptr;
    if (entry)
        host->RunPlugIn(FHooks.MainForm, entry->ServiceNo, partners, {}, entry->Name, 0);
}

void TPlugInLists::RunSelectedPlugIn(QTreeWidget *tree)
{
    QTreeWidgetItem *node = tree ? tree->currentItem() : nullptr;
    // The current node can be unselected, so both are required: only a node the user sees
    // highlighted is started.
    if (const TPlugInWebInfo *entry = node && node->isSelected() ? EntryOf(node) : nullptr)
        RunEntry(entry->ServiceNo, {});
}

// Rebuilds the menu from the host's entries in the host's own order, not sorted by ComesBefore. In
// group mode entries marked ManToMan are left out. The menu must belong to this function alone, as
// every action found in it is removed.
void TPlugInLists::BuildRunGameMenu(QMenu *menu, quint8 type, bool groupMode)
{
    // The old first item goes last, so the menu is never empty while it is rebuilt.
    const QList<QAction *> old = menu->actions();
    for (qsizetype i = 1; i < old.size(); ++i) {
        menu->removeAction(old[i]);
        // removeAction only detaches the action. Deletion waits for the event loop, so an action
        // whose signal is still being handled is not destroyed under it.
        old[i]->deleteLater();
    }
    PlugInHostServices *host = FHooks.Host ? FHooks.Host() : nullptr;
    int added = 0;
    for (const TPlugInWebInfo *entry : host ? host->WebInfosOfType(type) : std::vector<const TPlugInWebInfo *>()) {
        if (groupMode && entry->ManToMan)
            continue;
        QAction *item = menu->addAction(entry->Name);
        item->setData(entry->ServiceNo);
        // The handler keeps the number and not the entry pointer, which a later download could
        // make invalid while the menu still exists.
        const int serviceNo = entry->ServiceNo;
        connect(item, &QAction::triggered, this, [this, serviceNo] { RunGameClick(serviceNo); });
        ++added;
    }
    // If there are no entries, or group mode left them all out, a disabled item takes their place,
    // so the menu can still be opened.
    if (added == 0) {
        QAction *none = menu->addAction(T("없음"));
        none->setData(-1);
        none->setEnabled(false);
    }
    if (!old.isEmpty()) {
        menu->removeAction(old[0]);
        old[0]->deleteLater();
    }
}

void TPlugInLists::RunGameClick(int serviceNo)
{
    PlugInHostServices *host = FHooks.Host ? FHooks.Host() : nullptr;
    const TPlugInWebInfo *entry = host ? host->FindWebInfo(serviceNo) : nullptr;
    if (!entry || !UserInfo)
        return;
    const QString name = entry->Name;
    const auto refuse = [this, &name](const char *before) {
        if (FHooks.ShowMessage)
            FHooks.ShowMessage(T(before) + name + T("(을)를 할 수 없습니다."));
    };
    // The user's own status is checked first, so an offline user is refused even when no partner
    // is selected.
    if (!IsOnlineStatus(UserInfo->StatusCode))
        return refuse("오프라인 상태에서는 ");
    // A selected buddy counts as partner only while page 0 is showing; on other pages, or with
    // nobody selected, the plug-in starts without a partner.
    const TBuddyInfo *buddy = FHooks.CenterPageIndex && FHooks.CenterPageIndex() == 0 && FHooks.SelectedBuddy
                                  ? FHooks.SelectedBuddy()
                                  : nullptr;
    if (!buddy)
        return RunEntry(serviceNo, {});
    // The user's ID is converted to CP949 bytes to match the form of UID; comparing different
    // encodings could miss an ID with Korean letters.
    if (buddy->UID() == Cp949::fromUnicode(UserInfo->UserID))
        return refuse("자기 자신에게는 ");
    if (!IsOnlineStatus(buddy->StatusCode()))
        return refuse("오프라인 상태의 멤버와는 ");
    // The list takes its own copy of the buddy, so the start does not depend on the pointer into
    // the buddy data.
    RunEntry(serviceNo, {*buddy});
}
