#include "contacts/MarkTreeWidget.h"

#include "core/Cp949.h"

#include <QMouseEvent>
#include <QStyledItemDelegate>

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
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        if (const TBuddyInfo *b = FTree->BuddyOf(item)) {
            option->checkState = b->Checked() ? Qt::Checked : Qt::Unchecked;
            if (FTree->IconOf) {
                option->icon = FTree->IconOf(*b);
                option->features |= QStyleOptionViewItem::HasDecoration;
            }
        } else if (const TGroupInfo *g = FTree->GroupOf(item)) {
            option->checkState = g->TreeMark2() ? Qt::PartiallyChecked : g->TreeMark() ? Qt::Checked : Qt::Unchecked;
        }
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
    setItemDelegate(new TMarkDelegate(this));
    setUniformRowHeights(true);
}

QTreeWidgetItem *TMarkTreeWidget::AddGroupItem(QTreeWidgetItem *parent, TGroupInfo &group, int state)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, Cp949::toUnicode(group.Name()));
    item->setData(0, StateRole, state);
    item->setData(0, RecordRole, QVariant::fromValue(quintptr(&group)));
    return item;
}

QTreeWidgetItem *TMarkTreeWidget::AddPersonItem(QTreeWidgetItem *parent, TBuddyInfo &buddy, int state)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, Cp949::toUnicode(buddy.Name()));
    item->setData(0, StateRole, state);
    item->setData(0, RecordRole, QVariant::fromValue(quintptr(&buddy)));
    return item;
}

int TMarkTreeWidget::StateOf(const QTreeWidgetItem *item) const
{
    return item ? item->data(0, StateRole).toInt() : 0;
}

TBuddyInfo *TMarkTreeWidget::BuddyOf(const QTreeWidgetItem *item) const
{
    return item && IsPersonState(StateOf(item)) ? reinterpret_cast<TBuddyInfo *>(item->data(0, RecordRole).value<quintptr>())
                                                : nullptr;
}

TGroupInfo *TMarkTreeWidget::GroupOf(const QTreeWidgetItem *item) const
{
    return item && !IsPersonState(StateOf(item))
               ? reinterpret_cast<TGroupInfo *>(item->data(0, RecordRole).value<quintptr>())
               : nullptr;
}

QList<QTreeWidgetItem *> TMarkTreeWidget::AllItems() const
{
    QList<QTreeWidgetItem *> items;
    for (QTreeWidgetItemIterator it(const_cast<TMarkTreeWidget *>(this)); *it; ++it)
        items.append(*it);
    return items;
}

void TMarkTreeWidget::ClickTickBox(QTreeWidgetItem *item)
{
    if (!item)
        return;
    TreeChecks::ClickCheckBox(*this, indexFromItem(item));
    if (TreeChecks::IsMarked(*this, indexFromItem(item)))
        setCurrentItem(item);
    viewport()->update();
    emit marksChanged();
}

void TMarkTreeWidget::ClearMarks()
{
    TreeChecks::ClearTreeChecks(*this);
    viewport()->update();
}

void TMarkTreeWidget::mousePressEvent(QMouseEvent *event)
{
    FPressed = true;
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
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
    const bool pressed = std::exchange(FPressed, false);
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    if (pressed && item && event->button() == Qt::LeftButton &&
        event->position().x() < visualItemRect(item).left() + TickWidth) {
        ClickTickBox(item);
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}
