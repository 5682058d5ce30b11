/*
 * Shows a buddy tree and offers keys, clicks and drops to hooks the owner may set; with a hook
 * unset, QTreeView handles the event itself. Whether a group is open is kept in its record, which
 * lets the view restore it after a model reset. A separate single-shot timer repaints the views of
 * the current page, and the settings class stores each changed option in the user record before it
 * rebuilds or redraws the trees that read it.
 */
#include "client/BuddyTreeView.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

#include "client/BuddyTreeModel.h"
#include "core/NodeDragObject.h"
#include "core/UserInfo.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>

TBuddyTreeView::TBuddyTreeView(const QString &objectName, QWidget *parent)
    : QTreeView(parent)
{
    setObjectName(objectName);
    setHeaderHidden(true);
    // Lets Qt measure one row for all of them, which matters in a large tree; the rows must
    // therefore really be equally high.
    setUniformRowHeights(true);
    setIconSize(QSize(16, 18));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // These fire for setExpanded calls from code too, so ApplyExpanded comes back through
    // SetExpandedFlag, which finds the flag already right and does nothing.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) { SetExpandedFlag(index, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) { SetExpandedFlag(index, false); });
}

void TBuddyTreeView::setModel(QAbstractItemModel *model)
{
    QTreeView::setModel(model);
    // A model of another type leaves FModel null; the view then works as a plain tree and keeps no
    // open or closed state.
    FModel = qobject_cast<TBuddyTreeModel *>(model);
    if (!FModel)
        return;
    connect(FModel, &QAbstractItemModel::rowsInserted, this, &TBuddyTreeView::ApplyExpanded);
    // A reset makes the view forget what was open. This is connected after the base class's own
    // slots, so it runs once they have dealt with the reset.
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] { ApplyExpanded({}, 0, FModel->rowCount() - 1); });
    // Covers rows that were there before the model was set. An empty model gives a last row of -1
    // and the loop does not run.
    ApplyExpanded({}, 0, FModel->rowCount() - 1);
}

// A group node comes up open when its record was left open.
void TBuddyTreeView::ApplyExpanded(const QModelIndex &parent, int first, int last)
{
    // Goes down into closed groups as well, so an inner group is already open when its parent is
    // opened later. Nothing is ever closed here.
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = FModel->index(row, 0, parent);
        if (const TGroupInfo *group = FModel->GroupAt(index)) {
            if (group->Expanded())
                setExpanded(index, true);
            if (FModel->rowCount(index) > 0)
                ApplyExpanded(index, 0, FModel->rowCount(index) - 1);
        }
    }
}

void TBuddyTreeView::SetExpandedFlag(const QModelIndex &index, bool expanded)
{
    if (!FModel)
        return;
    if (TGroupInfo *group = FModel->GroupAt(index); group && bool(group->Expanded()) != expanded) {
        group->SetExpanded(expanded ? 1 : 0);
        // The decoration may depend on the open state, so only that role is reported as changed.
        emit FModel->dataChanged(index, index, {Qt::DecorationRole});
    }
}

void TBuddyTreeView::keyPressEvent(QKeyEvent *event)
{
    // A hook that returns true has used up the key: the tree does not move its selection and no
    // refresh is asked for.
    if (NodeKey && currentIndex().isValid() && NodeKey(event->key(), currentIndex())) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
    emit refreshWanted();
}

void TBuddyTreeView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex node = indexAt(event->position().toPoint());
    // When the hook takes the click, the base class never sees it, so the selection stays as it
    // was.
    if (CheckBoxClick && node.isValid() &&
        CheckBoxClick(node, event->position().toPoint(), event->button() == Qt::LeftButton)) {
        event->accept();
        return;
    }
    // Kept in viewport coordinates for startDrag, which needs the point of the press rather than
    // where the pointer is once the drag begins.
    if (event->button() == Qt::LeftButton)
        FPressPoint = event->position().toPoint();
    QTreeView::mousePressEvent(event);
}

// Web links are left out, and null data or data without links gives an empty list: one file and
// one web link yield one path.
QStringList TBuddyTreeView::LocalFiles(const QMimeData *data)
{
    QStringList files;
    if (data && data->hasUrls())
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    return files;
}

void TBuddyTreeView::startDrag(Qt::DropActions)
{
    const QModelIndexList nodes = selectedIndexes();
    // The hook may refuse by returning null, and then no drag starts.
    QMimeData *data = DragData && !nodes.isEmpty() ? DragData(nodes, FPressPoint) : nullptr;
    if (!data)
        return;
    auto *drag = new QDrag(this);
    if (TNodeDragObject *first =
            qobject_cast<TNodeDragMimeData *>(data) ? qobject_cast<TNodeDragMimeData *>(data)->First() : nullptr;
        first && first->HasDragImage()) {
        drag->setPixmap(first->GetDragImages());
        // Keeps the picture under the pointer as it was grabbed: a press at (40, 50) on a row
        // starting at (20, 44) gives (20, 6).
        drag->setHotSpot(FPressPoint - visualRect(nodes.first()).topLeft());
    }
    drag->setMimeData(data);
    // Returns only when the drag is over, so DragEnded runs after a drop and after a cancelled
    // drag alike.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    if (DragEnded)
        DragEnded();
}

// Qt sends no move events to a widget that refused the enter event, so everything is accepted here
// and the exact place is judged in dragMoveEvent.
void TBuddyTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    if (FilesEntered && !LocalFiles(event->mimeData()).isEmpty()) {
        FilesEntered();
        event->acceptProposedAction();
    } else if (DropAt) {
        event->acceptProposedAction();
    } else {
        QTreeView::dragEnterEvent(event);
    }
}

void TBuddyTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (FilesOver && !LocalFiles(event->mimeData()).isEmpty()) {
        // Files may land anywhere: off a person the picker asks who gets them.
        FilesOver(point);
        event->acceptProposedAction();
        return;
    }
    if (!DropAt)
        return QTreeView::dragMoveEvent(event);
    const bool copy = event->modifiers() & Qt::ControlModifier;
    // The false asks only whether a drop would be taken at this point; dropEvent passes true to
    // carry it out.
    if (DropAt(event->mimeData(), point, false, copy))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TBuddyTreeView::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (DragLeft)
        DragLeft();
    QTreeView::dragLeaveEvent(event);
}

void TBuddyTreeView::dropEvent(QDropEvent *event)
{
    const QPoint point = event->position().toPoint();
    // Files go before DropAt, in the same order as in dragMoveEvent; without a FilesDropped hook
    // they are offered to DropAt like other data.
    if (const QStringList files = LocalFiles(event->mimeData()); FilesDropped && !files.isEmpty()) {
        FilesDropped(files, point);
        event->acceptProposedAction();
        return;
    }
    if (!DropAt)
        return QTreeView::dropEvent(event);
    const bool copy = event->modifiers() & Qt::ControlModifier;
    if (DropAt(event->mimeData(), point, true, copy))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Qt delivers the second press of a double click here and not to mousePressEvent, so the check box
// has to be tested again.
void TBuddyTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second click on a check box toggles it again and runs no default action.
    const QModelIndex node = indexAt(event->position().toPoint());
    if (CheckBoxClick && node.isValid() &&
        CheckBoxClick(node, event->position().toPoint(), event->button() == Qt::LeftButton)) {
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void TBuddyTreeView::wheelEvent(QWheelEvent *event)
{
    QTreeView::wheelEvent(event);
    // Also sent when the tree is at its end and the wheel scrolls nothing, a case scrollContentsBy
    // does not report.
    emit refreshWanted();
}

void TBuddyTreeView::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    emit refreshWanted();
}

// --- Deferred repaint ---

TMainTreeviewRefresh::TMainTreeviewRefresh(std::function<int()> currentPage, QObject *parent)
    : QObject(parent)
    , FCurrentPage(std::move(currentPage))
    , FTimer(new QTimer(this))
{
    FTimer->setObjectName(QStringLiteral("Tm_MainTreeviewRefresh"));
    FTimer->setSingleShot(true);
    FTimer->setInterval(IntervalMs);
    connect(FTimer, &QTimer::timeout, this, &TMainTreeviewRefresh::Tm_MainTreeviewRefreshTimer);
}

// Replaces the page's earlier list. The views are not owned and must stay alive while listed, as
// the timer uses the pointers; null entries are skipped.
void TMainTreeviewRefresh::SetPageViews(int page, std::vector<QAbstractItemView *> views)
{
    FViews[page] = std::move(views);
}

void TMainTreeviewRefresh::RequestTreeRefresh()
{
    // Restarting coalesces a burst of requests into one repaint.
    FTimer->start();
}

void TMainTreeviewRefresh::RefreshIfTreeShown()
{
    // Only pages below 2 ask for a repaint here; without a page callback nothing is asked.
    if (FCurrentPage && FCurrentPage() < 2)
        RequestTreeRefresh();
}

void TMainTreeviewRefresh::Tm_MainTreeviewRefreshTimer()
{
    FTimer->stop();
    // The page is read when the timer fires, so after a quick page change the page now shown is
    // repainted, not the one that asked.
    const auto it = FViews.find(FCurrentPage ? FCurrentPage() : -1);
    if (it == FViews.end())
        return;
    ++FRepaints;
    for (QAbstractItemView *view : it->second)
        if (view)
            view->viewport()->update();
}

// --- View settings ---

TBuddyTreeOptions::TBuddyTreeOptions(TUserInfo &user, TBuddyTreeModel &buddies, TBuddyTreeModel *team, THooks hooks)
    : FUser(user)
    , FBuddies(buddies)
    , FTeam(team)
    , FHooks(std::move(hooks))
{}

// An unchanged value costs no rebuild. The new one is stored first because RebuildBuddyTree reads
// it from the user record.
void TBuddyTreeOptions::SetBuddyAlign(int value)
{
    if (FUser.BuddyAlign == value)
        return;
    FUser.BuddyAlign = quint8(value);
    if (FUser.LoginState == 2 && FHooks.EnableGroupItems)
        FHooks.EnableGroupItems(value == 0);
    FBuddies.RebuildBuddyTree(true);
    if (FHooks.ScrollToTop)
        FHooks.ScrollToTop();
}

void TBuddyTreeOptions::SetBuddyView(int value)
{
    if (FUser.BuddyView == value)
        return;
    FUser.BuddyView = quint8(value);
    FBuddies.RebuildBuddyTree(true);
    if (FHooks.ScrollToTop)
        FHooks.ScrollToTop();
}

void TBuddyTreeOptions::SetBuddyStyle(int value)
{
    if (FUser.BuddyStyle == value)
        return;
    FUser.BuddyStyle = quint8(value);
    // The record keeps all eight bits, but the hook gets the lower seven: 0x81 is passed as 1.
    if (FHooks.CheckStyleItem)
        FHooks.CheckStyleItem(value & 0x7F);
    Redraw();
}

void TBuddyTreeOptions::SetBuddyStyleStatus(bool value)
{
    if (FUser.ShowBuddyStatus == value)
        return;
    FUser.ShowBuddyStatus = value;
    if (FHooks.CheckStyleStatusItem)
        FHooks.CheckStyleStatusItem(value);
    Redraw();
}

void TBuddyTreeOptions::SetBuddyViewOption3(int value)
{
    if (FUser.BuddyViewOption3 == value)
        return;
    FUser.BuddyViewOption3 = quint8(value);
    Redraw();
}

void TBuddyTreeOptions::SetBuddyViewOption4(int value, const QByteArray &curTeamCode)
{
    if (FUser.BuddyViewOption4 == value)
        return;
    FUser.BuddyViewOption4 = quint8(value);
    // Only the value 1 with a team tree at hand rebuilds directly; everything else, including 1
    // without a team tree, goes to the hook.
    if (value == 1 && FTeam)
        FTeam->RebuildTeamTreeOnline(curTeamCode, true);
    else if (FHooks.BuildTeamTree)
        FHooks.BuildTeamTree();
}

// Captions and order depend on the settings: re-sort and repaint both trees.
void TBuddyTreeOptions::Redraw()
{
    for (TBuddyTreeModel *model : {&FBuddies, FTeam})
        if (model) {
            // The order is settled first, then the layout signals make the attached views lay out
            // and paint the rows again.
            model->SortAll();
            emit model->layoutAboutToBeChanged();
            emit model->layoutChanged();
        }
    if (FHooks.BroadcastDisplay)
        FHooks.BroadcastDisplay();
}
