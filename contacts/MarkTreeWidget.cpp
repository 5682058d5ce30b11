/*
 * Shows groups and persons as tree nodes that point to records owned elsewhere. The Add methods
 * store a state number and the record's address in each item; the state later decides which type
 * the address is cast back to. The delegate reads marks, pictures and captions from the records at
 * each paint, so a changed record needs a repaint and no item update. The mouse handlers separate
 * tick box clicks from selection and send the ticks through TreeChecks, which works on the tree
 * through the TMarkTree interface.
 */
#include "contacts/MarkTreeWidget.h"

#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"

#include <QMouseEvent>
#include <QHash>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// Draws each node from its record: tick box, picture and caption.
class TMarkDelegate : public QStyledItemDelegate
{
public:
    explicit TMarkDelegate(TMarkTreeWidget *tree)
        : QStyledItemDelegate(tree)
        , FTree(tree)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        QTreeWidgetItem *item = FTree->ItemAt(index);
        // The items hold no check state of their own, so the base class would draw no box; the
        // flag asks for one on each node.
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        if (const TBuddyInfo *b = FTree->BuddyOf(item)) {
            option->checkState = b->Checked() ? Qt::Checked : Qt::Unchecked;
            if (FTree->IconOf) {
                option->icon = FTree->IconOf(*b);
                option->features |= QStyleOptionViewItem::HasDecoration;
            }
        } else if (const TGroupInfo *g = FTree->GroupOf(item)) {
            // The second mark wins: a group with both marks set is drawn as partly checked, not as
            // checked.
            option->checkState = g->TreeMark2() ? Qt::PartiallyChecked : g->TreeMark() ? Qt::Checked : Qt::Unchecked;
        }
        // An owner's CaptionOf is called even for a null item, so it has to cope with one.
        option->text = FTree->CaptionOf ? FTree->CaptionOf(item) : item ? item->text(0) : QString();
        option->textElideMode = Qt::ElideRight;
    }

private:
    TMarkTreeWidget *FTree;
};

} // namespace

TMarkTreeWidget::TMarkTreeWidget(QWidget *parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    // A view does not take ownership of its delegate; the tree as its parent deletes it.
    setItemDelegate(new TMarkDelegate(this));
    // The view measures one row and uses that height for all, which keeps large trees fast.
    // Pictures and captions must therefore not need rows of different heights.
    setUniformRowHeights(true);
}

// The address of the record is stored, so the record must neither move nor be freed while the item
// exists. The state must not be a person state: with 9, BuddyOf would read this group as a
// TBuddyInfo. A null parent puts the node at the top level.
QTreeWidgetItem *TMarkTreeWidget::AddGroupItem(QTreeWidgetItem *parent, TGroupInfo &group, int state)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, Cp949::toUnicode(group.Name()));
    item->setData(0, StateRole, state);
    item->setData(0, RecordRole, QVariant::fromValue(quintptr(&group)));
    return item;
}

// The mirror case: state must be 2, 7 or 9, or GroupOf would take the person for a group.
QTreeWidgetItem *TMarkTreeWidget::AddPersonItem(QTreeWidgetItem *parent, TBuddyInfo &buddy, int state)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, Cp949::toUnicode(buddy.Name()));
    item->setData(0, StateRole, state);
    item->setData(0, RecordRole, QVariant::fromValue(quintptr(&buddy)));
    return item;
}

// Gives 0 for a null item or one without a state, and 0 counts as a group state.
int TMarkTreeWidget::StateOf(const QTreeWidgetItem *item) const
{
    return item ? item->data(0, StateRole).toInt() : 0;
}

TBuddyInfo *TMarkTreeWidget::BuddyOf(const QTreeWidgetItem *item) const
{
    return item && IsPersonState(StateOf(item)) ? reinterpret_cast<TBuddyInfo *>(item->data(0, RecordRole).value<quintptr>())
                                                : nullptr;
}

// An item without a stored record gives null, as its missing value reads as address 0.
TGroupInfo *TMarkTreeWidget::GroupOf(const QTreeWidgetItem *item) const
{
    return item && !IsPersonState(StateOf(item))
               ? reinterpret_cast<TGroupInfo *>(item->data(0, RecordRole).value<quintptr>())
               : nullptr;
}

QList<QTreeWidgetItem *> TMarkTreeWidget::AllItems() const
{
    QList<QTreeWidgetItem *> items;
    // The iterator wants a non-const tree, hence the cast; the loop itself changes nothing.
    // Collapsed nodes are included.
    for (QTreeWidgetItemIterator it(const_cast<TMarkTreeWidget *>(this)); *it; ++it)
        items.append(*it);
    return items;
}

void TMarkTreeWidget::BuildOrganisation(TGroupInfoList &groups, TBuddyInfoList &buddies, const QByteArray &orgCode)
{
    clear();
    // Items are made with updates off: a chart of tens of thousands of members builds in one go.
    setUpdatesEnabled(false);
    // Finds a unit's node by its GroupID, for child units and then for members. If an id occurs
    // twice, the later node replaces the earlier one and gets the members.
    QHash<QByteArray, QTreeWidgetItem *> units;
    for (int i = 0; i < groups.Count(); ++i) {
        TGroupInfo *g = groups.Item(i);
        if (g->Kind() != 3 || g->OrgCode() != orgCode)
            continue;
        // An unknown parent gives null and so a top-level node. With A before its child B, B lands
        // under A; with B first, both end up at the top, as B is not moved later.
        units.insert(g->GroupID(), AddGroupItem(units.value(g->ParentID()), *g, StateUnit));
    }
    for (int i = 0; i < buddies.Count(); ++i) {
        TBuddyInfo *b = buddies.Item(i);
        // Members whose unit has no node are left out of the chart.
        if (b->Kind() == 3 && b->OrgCode() == orgCode)
            if (QTreeWidgetItem *unit = units.value(b->GroupID()))
                AddPersonItem(unit, *b, StateMember);
    }
    SortOrganisation();
    setUpdatesEnabled(true);
}

void TMarkTreeWidget::SortOrganisation()
{
    SortNodes(
        [](const TBuddyInfo &a, const TBuddyInfo &b) { return TBuddyInfoList::CompareBuddyEx(a, b, false, false, false) < 0; },
        [](const TGroupInfo &a, const TGroupInfo &b) { return TGroupInfoList::CompareTeamGroup(a, b) < 0; });
}

void TMarkTreeWidget::SortNodes(const std::function<bool(const TBuddyInfo &, const TBuddyInfo &)> &personLess,
                                const std::function<bool(const TGroupInfo &, const TGroupInfo &)> &groupLess)
{
    // Must stay a strict ordering, as std::stable_sort relies on it. Nodes without a record come
    // last, and two of them count as equal.
    auto less = [&](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        const TBuddyInfo *ba = BuddyOf(a), *bb = BuddyOf(b);
        if (bool(ba) != bool(bb))
            return bool(ba); // persons before groups
        if (ba)
            return personLess(*ba, *bb);
        const TGroupInfo *ga = GroupOf(a), *gb = GroupOf(b);
        if (!ga || !gb)
            return bool(ga);
        return groupLess(*ga, *gb);
    };
    std::function<void(QTreeWidgetItem *)> sortUnder = [&](QTreeWidgetItem *parent) {
        // The children are taken out, sorted and put back, which loses their expanded and selected
        // state; sort before restoring either. Equal nodes keep their order.
        QList<QTreeWidgetItem *> children = parent->takeChildren();
        std::stable_sort(children.begin(), children.end(), less);
        parent->addChildren(children);
        for (QTreeWidgetItem *child : children)
            if (child->childCount() > 0)
                sortUnder(child);
    };
    sortUnder(invisibleRootItem());
}

void TMarkTreeWidget::ClickTickBox(QTreeWidgetItem *item)
{
    if (!item)
        return;
    TreeChecks::ClickCheckBox(*this, indexFromItem(item));
    // Checked after the click: a node that is now marked becomes the current one, while unmarking
    // leaves the current node alone.
    if (TreeChecks::IsMarked(*this, indexFromItem(item)))
        setCurrentItem(item);
    // The marks changed in the records, which the view can't notice, so it has to be told to
    // repaint.
    viewport()->update();
    emit marksChanged();
}

// Does not emit marksChanged, so a caller that shows a count must refresh it itself.
void TMarkTreeWidget::ClearMarks()
{
    TreeChecks::ClearTreeChecks(*this);
    viewport()->update();
}

void TMarkTreeWidget::mousePressEvent(QMouseEvent *event)
{
    FPressed = true;
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    // With a node's left edge at 40 and a width of 18, x up to 57 counts as the tick box and 58 as
    // the caption. The release handler uses the same test, so change both together.
    const bool onTick = item && event->position().x() < visualItemRect(item).left() + TickWidth;
    // A press on a tick box leaves the selection alone; outside any node it clears it.
    if (onTick)
        return;
    if (!item) {
        clearSelection();
        setCurrentItem(nullptr);
    }
    QTreeWidget::mousePressEvent(event);
}

void TMarkTreeWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Read and reset in one step, so each release uses up the press before it, whichever branch
    // follows.
    const bool pressed = std::exchange(FPressed, false);
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    if (pressed && item && event->button() == Qt::LeftButton &&
        event->position().x() < visualItemRect(item).left() + TickWidth) {
        // The tick happens on release, for the node under the pointer at that moment. The base
        // class is skipped, as it did not see the press on a tick box either.
        ClickTickBox(item);
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}
