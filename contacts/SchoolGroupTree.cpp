/*
 * Shows the school directory's own nodes in a QTreeView and turns mouse input into ticks,
 * selection, menus, drags and presence requests. The model stores raw node pointers in its
 * indexes, so nodes have to outlive whatever the view or the batcher still holds on them. Mouse
 * events are taken from the viewport by the adapter's event filter, which changes node state and
 * repaints. Nodes that are opened or clicked go to the batcher, which sends their members' ids in
 * one request once its timer runs out. Menu actions gather the ticked people first and clear the
 * ticks last.
 */
#include "contacts/SchoolGroupTree.h"

#include "contacts/ContactsServices.h"
#include "contacts/SchoolGroupData.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/NodeDragObject.h"
#include "core/UserInfo.h"
#include "protocol/MainWindowServices.h"

#include <QApplication>
#include <QDrag>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

namespace {

constexpr int NodeUnit = 8;
constexpr int NodeMember = 9;
// Status image for a member whose Record is still null. Nodes are shown before their records are
// made, so this is a normal state while a directory loads.
constexpr int NoRecordImage = 6;
const QColor TextColour(Qt::black);
const QColor FocusedFill(0xC1, 0xFF, 0xC1);
const QColor UnfocusedFill(0xEE, 0xFF, 0xEE);

// Where the tick box of a node's row lies: units show their folder first.
QRect CheckRect(const QRect &row, bool unit)
{
    // Must agree with the icon order in paint, or clicks miss the drawn box. For a row starting at
    // x = 20 a member's box covers 20 to 35 and a unit's 36 to 51. The full row height counts, so
    // a click just above or below the box still ticks.
    const int left = row.left() + (unit ? TSchoolGroupTreeView::IconWidth : 0);
    return QRect(left, row.top(), TSchoolGroupTreeView::IconWidth, row.height());
}

// Draws a row from left to right: folder for a unit, tick box, status image for a member, then the
// name. It reads the node directly instead of asking the model for roles.
class TSchoolGroupDelegate : public QStyledItemDelegate
{
public:
    TSchoolGroupDelegate(const TContactsContext &context, QObject *parent)
        : QStyledItemDelegate(parent)
        , FContext(context)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TSchoolGroupItem *item = TSchoolGroupModel::ItemOf(index);
        if (!item)
            return;
        painter->save();
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.state & QStyle::State_HasFocus ? FocusedFill : UnfocusedFill);
        const int w = TSchoolGroupTreeView::IconWidth;
        // Centres the icon square in the row: with a height of 20 and a width of 16 it starts 2
        // pixels down. From here the square moves right by one width after each icon drawn.
        QRect icon(option.rect.left(), option.rect.top() + (option.rect.height() - w) / 2, w, w);
        const QStyle *style = QApplication::style();
        if (item->IsGroup()) {
            const bool open = static_cast<const TSchoolGroupGroup *>(item)->Expanded;
            style->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon).paint(painter, icon);
            icon.translate(w, 0);
        }
        QStyleOptionButton check;
        check.rect = icon.adjusted(1, 1, -1, -1);
        // CheckState 1 is ticked and 2 is partly ticked; any other value draws an empty box.
        check.state = QStyle::State_Enabled | (item->CheckState == 1   ? QStyle::State_On
                                               : item->CheckState == 2 ? QStyle::State_NoChange
                                                                       : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter);
        icon.translate(w, 0);
        if (!item->IsGroup() && FContext.Main) {
            const TBuddyInfo *record = static_cast<const TSchoolGroupMember *>(item)->Record;
            FContext.Main->StatusImage(record ? FContext.Main->GetStatusImageIndex(*record) : NoRecordImage)
                .paint(painter, icon);
            icon.translate(w, 0);
        }
        // The name takes what the icons left over. With the square now at x = 32 and the row
        // ending at 199, the text starts at 34 and is 165 wide; a longer name is cut with an
        // ellipsis to that width.
        const QRect text(icon.left() + 2, option.rect.top(), option.rect.right() - icon.left() - 2,
                         option.rect.height());
        painter->setPen(TextColour);
        painter->setFont(option.font);
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          TCommonClass::EllipsisText(item->Text(), option.fontMetrics, text.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Keeps at least one pixel above and below the 16-pixel icons, so no row is lower than 18,
        // whatever the font.
        size.setHeight(qMax(size.height(), TSchoolGroupTreeView::IconWidth + 2));
        return size;
    }

private:
    TContactsContext FContext;
};

} // namespace

// --- The model ---

TSchoolGroupModel::TSchoolGroupModel(TSchoolGroupGroup &root, QObject *parent)
    : QAbstractItemModel(parent)
    , FRoot(root)
{
}

TSchoolGroupItem *TSchoolGroupModel::ItemOf(const QModelIndex &index)
{
    // The cast back from void* is valid only because index() and IndexOf() both store a
    // TSchoolGroupItem pointer. Storing a pointer to a derived type there would break it.
    return index.isValid() ? static_cast<TSchoolGroupItem *>(index.internalPointer()) : nullptr;
}

QModelIndex TSchoolGroupModel::IndexOf(const TSchoolGroupItem *item) const
{
    // The hidden root has no index of its own, so it maps to the invalid one, as null does. Row is
    // trusted to be the node's position in its parent's Children; if it were stale, the view would
    // address the wrong row.
    return item && item != &FRoot ? createIndex(item->Row, 0, const_cast<TSchoolGroupItem *>(item)) : QModelIndex();
}

TSchoolGroupModel::TNodes TSchoolGroupModel::Replace(TNodes nodes)
{
    // The swap happens inside the reset, so the view drops its old indexes before it looks at the
    // new nodes. The old ones stay alive in the returned vector, and the caller decides where they
    // are freed.
    beginResetModel();
    std::swap(FRoot.Children, nodes);
    // The new top-level nodes may come from another root, as a freshly read directory's do.
    // Without this, parent() would not recognise FRoot and would build an index for a foreign
    // root. Deeper nodes keep their parents.
    for (const auto &child : FRoot.Children)
        child->Parent = &FRoot;
    endResetModel();
    return nodes;
}

QModelIndex TSchoolGroupModel::index(int row, int column, const QModelIndex &parent) const
{
    // A member as parent fails the cast and so has no children; an invalid parent means the hidden
    // root.
    const auto *unit = parent.isValid() ? dynamic_cast<const TSchoolGroupGroup *>(ItemOf(parent)) : &FRoot;
    if (!unit || column != 0 || row < 0 || row >= int(unit->Children.size()))
        return {};
    return createIndex(row, 0, unit->Children[size_t(row)].get());
}

QModelIndex TSchoolGroupModel::parent(const QModelIndex &child) const
{
    const TSchoolGroupItem *item = ItemOf(child);
    return item ? IndexOf(item->Parent) : QModelIndex();
}

int TSchoolGroupModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(FRoot.Children.size());
    const TSchoolGroupItem *item = ItemOf(parent);
    return item && item->IsGroup() ? int(static_cast<const TSchoolGroupGroup *>(item)->Children.size()) : 0;
}

QVariant TSchoolGroupModel::data(const QModelIndex &index, int role) const
{
    const TSchoolGroupItem *item = ItemOf(index);
    if (!item)
        return {};
    // Names stay plain text: the view draws them as they are.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return item->Text();
    return {};
}

Qt::ItemFlags TSchoolGroupModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// --- The batcher ---

namespace SchoolGroup {

TRequestBSN::TRequestBSN(TSendBSN send, QObject *parent)
    : QObject(parent)
    , FSend(std::move(send))
    , FTimer(new QTimer(this))
{
    // The timer repeats by default, so OnTimer has to stop it for each batch to be sent once.
    FTimer->setInterval(IntervalMs);
    connect(FTimer, &QTimer::timeout, this, &TRequestBSN::OnTimer);
}

void TRequestBSN::AddNode(TSchoolGroupItem *node)
{
    if (!node || FQueued.contains(node))
        return;
    FQueued.insert(node);
    FNodes.push_back(node);
    // Starting a running timer begins its interval again, so each new node delays the batch: nodes
    // added at 0 and 60 ms go out at about 160 ms. A node already queued returns earlier and
    // delays nothing.
    FTimer->start();
}

// The queue holds bare pointers it does not own, so this has to run before queued nodes are freed.
void TRequestBSN::Clear()
{
    FTimer->stop();
    FNodes.clear();
    FQueued.clear();
}

QByteArray TRequestBSN::OwnDeptCode()
{
    // With no user the code is empty, and CollectIds then leaves out no department.
    return UserInfo ? Cp949::fromUnicode(UserInfo->DeptCode) : QByteArray();
}

void TRequestBSN::CollectIds(const TSchoolGroupItem &node, const QByteArray &ownDept, QByteArrayList &ids)
{
    if (!node.IsGroup()) {
        const TBuddyInfo *record = static_cast<const TSchoolGroupMember &>(node).Record;
        // The user's own department's presence arrives by itself.
        if (record && (ownDept.isEmpty() || record->DeptCode() != ownDept))
            ids.append(record->UID());
        return;
    }
    const auto &unit = static_cast<const TSchoolGroupGroup &>(node);
    // A collapsed unit ends the descent, whatever is open below it. An open unit holding two
    // members with records from other departments and one closed subunit gives two ids. Expanded
    // is read when the batch fires, so a unit closed again in the meantime adds nothing.
    if (unit.Expanded)
        for (const auto &child : unit.Children)
            CollectIds(*child, ownDept, ids);
}

void TRequestBSN::OnTimer()
{
    FTimer->stop();
    QByteArrayList ids;
    const QByteArray ownDept = OwnDeptCode();
    for (const TSchoolGroupItem *node : FNodes)
        CollectIds(*node, ownDept, ids);
    // The queue is emptied before sending, so nodes added during the send start a new batch
    // instead of being wiped. Members that still had no record are dropped, not kept for a later
    // batch.
    FNodes.clear();
    FQueued.clear();
    if (!ids.isEmpty() && FSend)
        FSend(ids.join(','));
}

} // namespace SchoolGroup

// --- The tree adapter ---

TSchoolGroupTreeView::TSchoolGroupTreeView(TSchoolGroupData &data, const TContactsContext &context,
                                           QTreeView *treeView)
    : QObject(nullptr)
    , FData(data)
    , FContext(context)
    , FTree(treeView)
    , FRoot(std::make_unique<TSchoolGroupGroup>())
    , FModel(new TSchoolGroupModel(*FRoot, this))
{
    FBatcher = new SchoolGroup::TRequestBSN(
        [this](const QByteArray &ids) {
            if (FContext.Main)
                FContext.Main->SendBSN(ids, "1", "1");
        },
        this);
    FTree->setModel(FModel);
    FTree->setItemDelegate(new TSchoolGroupDelegate(FContext, FTree));
    FTree->setHeaderHidden(true);
    FTree->setUniformRowHeights(true);
    FTree->setSelectionMode(QAbstractItemView::SingleSelection);
    // DoubleClick opens and closes units itself; if the view did so too, the two would cancel out.
    FTree->setExpandsOnDoubleClick(false);
    FTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FTree->setContextMenuPolicy(Qt::NoContextMenu);
    FViewport = FTree->viewport();
    // A scroll area receives its mouse events on the viewport, so a filter on the tree view itself
    // would not see them.
    FViewport->installEventFilter(this);
    // Copies the view's open state into the node, whether a click, a key or code caused the
    // change. The delegate's folder icon and CollectIds rely on Expanded, and a unit that opens is
    // queued for presence.
    auto follow = [this](const QModelIndex &index, bool open) {
        if (auto *unit = dynamic_cast<TSchoolGroupGroup *>(TSchoolGroupModel::ItemOf(index))) {
            unit->Expanded = open;
            if (open)
                FBatcher->AddNode(unit);
        }
    };
    connect(FTree, &QTreeView::expanded, this, [follow](const QModelIndex &index) { follow(index, true); });
    connect(FTree, &QTreeView::collapsed, this, [follow](const QModelIndex &index) { follow(index, false); });

    // These hooks capture this, so the destructor has to empty them before the adapter is gone.
    FData.OnGroupPopup = [this] { PreparePopup(false); };
    FData.OnMemberPopup = [this] { PreparePopup(true); };
    for (TSchoolGroupData::TMenuSlots *menuSlots : {&FData.GroupSlots, &FData.MemberSlots}) {
        menuSlots->Msg = [this] { OpenMsg(); };
        menuSlots->Dialog = [this] { OpenDialog(false); };
        // The file item opens the note composer with the people, as the directory always did.
        menuSlots->SendFile = [this] {
            if (const TArrBuddyInfo people = SchoolGroupChecks::CheckedRecords(FModel->Root());
                !people.empty() && FContext.Main)
                FContext.Main->OpenSendMsgWindow(people, false);
            FinishAction();
        };
        menuSlots->SMS = menuSlots->Email = menuSlots->RemoteControl = [this] { FinishAction(); };
        menuSlots->AddToNewGroup = [this] { AddToNewGroup(); };
    }
    FData.MemberSlots.UserInfo = [this] { ShowUserInfo(); };
    FData.MemberSlots.Floating = [this] { ToggleFloating(QCursor::pos()); };
}

TSchoolGroupTreeView::~TSchoolGroupTreeView()
{
    if (FViewport)
        FViewport->removeEventFilter(this);
    // FRoot is freed as a member before the QObject base deletes the model, so the view must let
    // go of the model here or it could reach freed nodes. Both pointers are null if the view was
    // destroyed first.
    if (FTree)
        FTree->setModel(nullptr);
    FData.OnGroupPopup = FData.OnMemberPopup = nullptr;
    FData.GroupSlots = FData.MemberSlots = {};
}

TSchoolGroupModel::TNodes TSchoolGroupTreeView::Rebuild(TSchoolGroupModel::TNodes nodes)
{
    // Has to come before Replace: the caller may free the returned nodes on another thread while
    // the batcher still points at them.
    FBatcher->Clear();
    return FModel->Replace(std::move(nodes));
}

TSchoolGroupItem *TSchoolGroupTreeView::Selected() const
{
    return TSchoolGroupModel::ItemOf(FTree->currentIndex());
}

void TSchoolGroupTreeView::Select(TSchoolGroupItem *node)
{
    // A null node leaves the tree with no current row. OnNodeSelected is not raised here; LeftDown
    // does that itself.
    FTree->setCurrentIndex(FModel->IndexOf(node));
}

void TSchoolGroupTreeView::Repaint()
{
    // Ticks are changed straight on the nodes without a dataChanged signal, so the whole viewport
    // is redrawn. One tick can also alter the boxes of other rows.
    FTree->viewport()->update();
}

void TSchoolGroupTreeView::LeftDown(const QPoint &point)
{
    const QModelIndex index = FTree->indexAt(point);
    TSchoolGroupItem *item = TSchoolGroupModel::ItemOf(index);
    if (!item)
        return;
    const QRect row = FTree->visualRect(index);
    // The visual rect begins after the indentation, so a smaller x lies in the branch area. A
    // click there neither selects nor ticks, and does nothing for a member.
    if (point.x() < row.left()) {
        // The expand glyph left of a unit's folder.
        if (item->IsGroup())
            FTree->setExpanded(index, !FTree->isExpanded(index));
        return;
    }
    if (CheckRect(row, item->IsGroup()).contains(point))
        SchoolGroupChecks::Toggle(*item);
    Select(item);
    FBatcher->AddNode(item);
    if (OnNodeSelected)
        OnNodeSelected(item);
    Repaint();
}

void TSchoolGroupTreeView::RightUp(const QPoint &point, const QPoint &globalPos)
{
    TSchoolGroupItem *item = TSchoolGroupModel::ItemOf(FTree->indexAt(point));
    if (!item)
        return;
    // With A and B ticked, a right click on A keeps both for the menu, while one on unticked C
    // leaves only C. A partly ticked unit keeps the other ticks and becomes fully ticked below.
    if (item->CheckState == 0)
        SchoolGroupChecks::ClearAll(FModel->Root());
    SchoolGroupChecks::SetState(*item, 1);
    Select(item);
    Repaint();
    (item->IsGroup() ? FData.Pmu_Group : FData.Pmu_Member)->popup(globalPos);
}

void TSchoolGroupTreeView::DoubleClick(const QPoint &point)
{
    const QModelIndex index = FTree->indexAt(point);
    TSchoolGroupItem *item = TSchoolGroupModel::ItemOf(index);
    if (!item)
        return;
    if (item->IsGroup()) {
        FTree->setExpanded(index, !FTree->isExpanded(index));
        return;
    }
    // Follows the same rule as RightUp: an unticked member replaces the ticked set, a ticked one
    // acts together with the rest.
    if (item->CheckState == 0) {
        SchoolGroupChecks::ClearAll(FModel->Root());
        SchoolGroupChecks::SetState(*item, 1);
    }
    Select(item);
    // RunService reads the ticks when it is called and FinishAction wipes them right after, so a
    // callback run later than this would find nobody ticked.
    if (FContext.Main)
        FContext.Main->RunDefaultService([this] { RunService(); });
    FinishAction();
}

void TSchoolGroupTreeView::RunService()
{
    const TSchoolGroupItem *selected = Selected();
    const TArrBuddyInfo people = SchoolGroupChecks::CheckedRecords(FModel->Root());
    // The selected node must be a member, yet the service goes to everybody ticked, not just to
    // that member.
    if (!selected || selected->IsGroup() || people.empty() || !FContext.Main || !UserInfo)
        return;
    switch (UserInfo->DefaultService5) {
    case 1:
        FContext.Main->OpenSendMsgWindow(people, true);
        break;
    case 2:
    case 3:
        // Value 2 opens the full dialog and 3 the mini one. When the result says NoteInstead, the
        // same people get the message window.
        if ((UserInfo->DefaultService5 == 2 ? FContext.Main->OpenDialogWindow(people)
                                             : FContext.Main->OpenMiniDialogWindow(people))
                .NoteInstead)
            FContext.Main->OpenSendMsgWindow(people, true);
        break;
    default:
        break;
    }
}

void TSchoolGroupTreeView::FinishAction()
{
    SchoolGroupChecks::ClearAll(FModel->Root());
    Repaint();
}

void TSchoolGroupTreeView::OpenMsg()
{
    if (const TArrBuddyInfo people = SchoolGroupChecks::CheckedRecords(FModel->Root());
        !people.empty() && FContext.Main)
        FContext.Main->OpenSendMsgWindow(people, true);
    FinishAction();
}

void TSchoolGroupTreeView::OpenDialog(bool mini)
{
    const TArrBuddyInfo people = SchoolGroupChecks::CheckedRecords(FModel->Root());
    if (!people.empty() && FContext.Main) {
        const TDialogOpened opened =
            mini ? FContext.Main->OpenMiniDialogWindow(people) : FContext.Main->OpenDialogWindow(people);
        if (opened.NoteInstead)
            FContext.Main->OpenSendMsgWindow(people, true);
    }
    FinishAction();
}

void TSchoolGroupTreeView::AddToGroup(const TGroupInfo &group)
{
    const TArrBuddyInfo people = SchoolGroupChecks::CheckedRecords(FModel->Root());
    // Over the limit nobody is added, not even the first 500: 500 people pass, 501 get only the
    // message. The ticks are cleared either way.
    if (people.size() > size_t(MaxAddToGroup))
        FContext.Message(FTree, QStringLiteral("개인그룹 사용자 추가는 한 번에 500명까지 가능합니다."));
    else if (FContext.Main)
        for (const TBuddyInfo &person : people)
            FContext.Main->SendBAD(person.UID(), group.GroupID(), "1", 0);
    FinishAction();
}

void TSchoolGroupTreeView::AddToNewGroup()
{
    const TArrBuddyInfo people = SchoolGroupChecks::CheckedRecords(FModel->Root());
    // Exactly 100 people are still accepted. Unlike AddToGroup, which sends one request per
    // person, this hands the whole list to one form.
    if (people.size() > size_t(MaxAddToNewGroup))
        FContext.Message(FTree, QStringLiteral("개인그룹 사용자 추가는 한 번에 100명까지 가능합니다."));
    else if (FContext.Contacts)
        FContext.Contacts->ShowAddGroupForm("1", people, QByteArray());
    FinishAction();
}

void TSchoolGroupTreeView::ShowUserInfo()
{
    // Acts on the selected node, not on the ticks. The id comes from the node itself, so it also
    // works before the record exists, with 7 as the kind.
    if (const auto *member = dynamic_cast<const TSchoolGroupMember *>(Selected()); member && FContext.Main)
        FContext.Main->SendBIN(member->Record ? member->Record->Kind() : 7, QByteArray(),
                               Cp949::fromUnicode(member->Id), QByteArray());
    FinishAction();
}

void TSchoolGroupTreeView::ToggleFloating(const QPoint &globalPos)
{
    if (const auto *member = dynamic_cast<const TSchoolGroupMember *>(Selected());
        member && member->Record && FContext.Contacts)
        FContext.Contacts->OpenFloating(*member->Record, globalPos, true);
    FinishAction();
}

void TSchoolGroupTreeView::PreparePopup(bool member)
{
    QMenu *addMenu = member ? FData.MemberAddMenu : FData.GroupAddMenu;
    // The submenu is filled anew at each opening; without clearing, the groups would pile up.
    addMenu->clear();
    if (FContext.Main)
        FContext.Main->BuildGroupSubMenu(
            addMenu, QByteArray(), [this](const TGroupInfo &group) { AddToGroup(group); }, true, true, false);
    if (!member)
        return;
    const auto *selected = dynamic_cast<const TSchoolGroupMember *>(Selected());
    // The item is looked up by its caption, which this method itself changes, so either caption
    // may be the current one. Both texts must match the menu's exactly or the item is not found.
    QAction *floating = FData.MemberItem(QStringLiteral("플로팅 하기(&F)"));
    if (!floating)
        floating = FData.MemberItem(QStringLiteral("플로팅 닫기(&F)"));
    if (floating)
        floating->setText(selected && selected->Record && selected->Record->Floating() ? QStringLiteral("플로팅 닫기(&F)")
                                                                                       : QStringLiteral("플로팅 하기(&F)"));
}

QMimeData *TSchoolGroupTreeView::DragData(const QPoint &pressPoint)
{
    const QModelIndex index = FTree->currentIndex();
    const auto *member = dynamic_cast<const TSchoolGroupMember *>(TSchoolGroupModel::ItemOf(index));
    // Units and members without a record cannot be dragged; null tells the event filter to start
    // no drag.
    if (!member || !member->Record)
        return nullptr;
    const QRect rect = FTree->visualRect(index);
    // The press point is passed relative to the row: a press at (50, 43) on a row whose corner is
    // (32, 36) gives (18, 7).
    auto chain = std::make_unique<TNodeDragObject>(FTree, FTree->font(), QPixmap(), member->Text(), NodeMember,
                                                   TNodeDragObject::TNodeData(member->Record), rect,
                                                   pressPoint - rect.topLeft(), true);
    return new TNodeDragMimeData(std::move(chain));
}

// Returning true keeps the event from the tree view, so its own selecting, expanding and dragging
// by mouse do not run and the handlers here replace them. Other events pass through.
bool TSchoolGroupTreeView::eventFilter(QObject *watched, QEvent *event)
{
    // Only mouse events are read: a tree being destroyed sends none, so FTree is whole here.
    if (watched != FViewport)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Other buttons are swallowed on press; the right one acts on release.
        if (mouse->button() != Qt::LeftButton)
            return true;
        FPressPoint = mouse->position().toPoint();
        FPressed = true;
        LeftDown(FPressPoint);
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Small movements during a click are not a drag. With a start distance of 10, a move by
        // (4, 5) counts 9 and is ignored, while (6, 5) counts 11 and starts one.
        if (!FPressed || !(mouse->buttons() & Qt::LeftButton) ||
            (mouse->position().toPoint() - FPressPoint).manhattanLength() < QApplication::startDragDistance())
            return true;
        // Cleared before exec, which runs its own event loop: further moves must not start a
        // second drag, and the release may never arrive here. If there was nothing to drag, the
        // next try needs a new press.
        FPressed = false;
        if (QMimeData *data = DragData(FPressPoint)) {
            auto *drag = new QDrag(FTree);
            // QDrag takes ownership of the data, so it is not deleted here.
            drag->setMimeData(data);
            drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        FPressed = false;
        if (mouse->button() == Qt::RightButton)
            RightUp(mouse->position().toPoint(), mouse->globalPosition().toPoint());
        return true;
    }
    // The second press of a double click arrives as this event, not as a press, so LeftDown runs
    // once and FPressed stays false.
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            DoubleClick(mouse->position().toPoint());
        return true;
    }
    default:
        return false;
    }
}
