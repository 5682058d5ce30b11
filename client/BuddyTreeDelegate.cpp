/*
 * Draws the nodes of the buddy and organisation trees and decides what a click on a row's image or
 * check box does. Install hooks the delegate into a tree: its click handler and paint both take
 * the check box position from CheckBoxRect, so the clickable area follows the drawn box. Painting
 * reads the node's state first, then either a person or a group record from the model, and the
 * state decides which of the two must exist. Marks, drop flags and names stay in the model's
 * records; the delegate itself keeps only the model reference and its callbacks.
 */
#include "client/BuddyTreeDelegate.h"

#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "core/BuddyInfoList.h"
#include "core/DisplayText.h"
#include "core/GroupInfoRecord.h"
#include "core/TreeChecks.h"

#include <QPainter>

namespace {

using M = TBuddyTreeModel;

// Decides which record paint asks for and whether the check box stands first in the row, so a new
// person state has to be added here as well.
bool PersonNode(int state)
{
    return state == M::NodeBuddy || state == M::NodeDistMember || state == M::NodeTeamMember;
}

} // namespace

TBuddyTreeDelegate::TBuddyTreeDelegate(TBuddyTreeModel &model, QObject *parent)
    : QStyledItemDelegate(parent)
    , FModel(model)
{}

// The tree does not take ownership of the delegate set here, and the click handler captures this,
// so the delegate must live as long as the tree can call it.
void TBuddyTreeDelegate::Install(TBuddyTreeView &tree)
{
    tree.CheckBoxClick = [this, view = &tree](const QModelIndex &node, const QPoint &point, bool toggle) {
        QStyleOptionViewItem option;
        // Only the rectangle is filled in, because CheckBoxRect and GroupImageRect read nothing
        // else from the option.
        option.rect = view->visualRect(node);
        if (GroupImageRect(option, node).contains(point)) {
            // With toggle false the handler is a pure hit test: it still returns true over the
            // image or box but changes nothing.
            if (toggle)
                view->setExpanded(node, !view->isExpanded(node));
            return true;
        }
        if (!CheckBoxRect(option, node).contains(point))
            return false;
        if (toggle) {
            TreeChecks::ClickCheckBox(FModel, node);
            // The whole viewport is repainted, not just the clicked row, so other rows whose marks
            // changed along with it are redrawn too.
            view->viewport()->update();
        }
        return true;
    };
    tree.setItemDelegate(this);
    tree.setIndentation(Indent);
    QPalette palette = tree.palette();
    palette.setColor(QPalette::Highlight, Qt::transparent);
    palette.setColor(QPalette::HighlightedText, QColor(31, 31, 31));
    tree.setPalette(palette);
}

QString TBuddyTreeDelegate::Caption(const QModelIndex &index) const
{
    const QString name = index.data(Qt::DisplayRole).toString();
    const int state = FModel.StateAt(index);
    const int children = FModel.rowCount(index);
    switch (state) {
    case M::NodeGroup:
    case M::NodeDistGroup: {
        // The persons drawn directly under the group; sub-groups have no record of a person.
        std::vector<const TBuddyInfo *> members;
        for (int row = 0; row < children; ++row)
            members.push_back(FModel.BuddyAt(FModel.index(row, 0, index)));
        return DisplayText::GroupCaption(name, members);
    }
    case M::NodeOnline:
    case M::NodeOffline:
        // A pseudo-group with 3 rows reads "name (3)"; an empty one shows the bare name.
        return children > 0 ? QStringLiteral("%1 (%2)").arg(name).arg(children) : name;
    case M::NodeTeamMember: {
        // The chart shows a member's full caption with the status message.
        QString caption;
        TBuddyInfoList::GetMemberCaptionFull(FModel.BuddyAt(index), nullptr, true, caption);
        return caption;
    }
    default:
        return name;
    }
}

QRect TBuddyTreeDelegate::CheckBoxRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Groups: image, then box; persons: box, then presence icon.
    const int x = option.rect.left() + (PersonNode(FModel.StateAt(index)) ? 2 : 2 + ImageWidth);
    // The box is 13 pixels square and centred on the row: with top 0 and height 20 the centre is
    // 9, so it covers y 3 to 15.
    return QRect(x, option.rect.center().y() - 6, 13, 13);
}

// The area spans the full row height, so a click above or below the icon still counts. For persons
// the empty rectangle contains no point, and the click handler moves on to the check box.
QRect TBuddyTreeDelegate::GroupImageRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int state = FModel.StateAt(index);
    const bool groupLike =
        state == M::NodeGroup || state == M::NodeOnline || state == M::NodeOffline || state == M::NodeDistGroup;
    if (!groupLike)
        return {};
    return QRect(option.rect.left() + 2, option.rect.top(), ImageWidth, option.rect.height());
}

void TBuddyTreeDelegate::DrawCheckBox(QPainter &painter, const QRect &box, int image)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QColor(120, 120, 120));
    painter.setBrush(Qt::white);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so both are
    // reduced by 1 to keep the frame inside the 13 pixels.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    if (image == 8) {
        QPen tick(QColor(31, 120, 40), 2);
        painter.setPen(tick);
        // Smoothing is turned on only for the slanted tick; the frame above is drawn without it to
        // stay sharp.
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.drawPolyline(
            QPolygon({box.topLeft() + QPoint(3, 6), box.topLeft() + QPoint(5, 9), box.topLeft() + QPoint(10, 3)}));
    } else if (image == 9) {
        painter.fillRect(box.adjusted(3, 3, -3, -3), QColor(31, 120, 40));
    }
    painter.restore();
}

void TBuddyTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int state = FModel.StateAt(index);
    const bool person = PersonNode(state);
    const TBuddyInfo *buddy = person ? FModel.BuddyAt(index) : nullptr;
    const TGroupInfo *group = person ? nullptr : FModel.GroupAt(index);
    // Past this point a person node has a buddy and any other node has a group, which the
    // unchecked dereferences below rely on.
    if (!buddy && !group)
        return;
    painter->save();
    const QRect row = option.rect;
    int x = row.left() + 2;
    const int iconTop = row.center().y() - ImageWidth / 2;
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    int box = 7;
    if (person) {
        box = buddy->Checked() ? 8 : 7;
        DrawCheckBox(*painter, CheckBoxRect(option, index), box);
        // Both layouts end at the same caption offset. With the row at 0, a person has the box at
        // 2, the icon at 18 and text at 36; a group has the image at 2, the box at 18 and text at
        // 36.
        x += ImageWidth;
        icon.paint(painter, QRect(x, iconTop, ImageWidth, ImageWidth));
        x += ImageWidth + 2;
    } else {
        icon.paint(painter, QRect(x, iconTop, ImageWidth, ImageWidth));
        if (state == M::NodeGroup && group->ChildCount() > 0) {
            // The sub-group mark: a second, smaller folder behind the first.
            painter->setPen(QColor(28, 104, 155));
            painter->drawRect(QRect(x + 9, iconTop + 9, 6, 5));
        }
        x += ImageWidth;
        // The partial mark is tested first, so it wins when both marks are set on a group.
        box = group->TreeMark2() ? 9 : (group->TreeMark() ? 8 : 7);
        DrawCheckBox(*painter, CheckBoxRect(option, index), box);
        x += ImageWidth + 2;
    }
    const QString caption = option.fontMetrics.elidedText(Caption(index), Qt::ElideRight, row.right() - x - 20);
    // The rectangle is measured from the already shortened caption, so the selection colour covers
    // only the text and not the rest of the row.
    const QRect text(x, row.top(), option.fontMetrics.horizontalAdvance(caption) + 5, row.height());
    if (option.state & QStyle::State_Selected) {
        const bool focused = option.state & QStyle::State_HasFocus;
        painter->fillRect(text.adjusted(1, 1, -1, -1), focused ? QColor(193, 255, 193) : QColor(238, 255, 238));
    }
    QColor colour = person ? QColor(31, 31, 31) : QColor(47, 47, 47);
    if (state == M::NodeDistGroup)
        colour = QColor(28, 104, 155);
    const bool dropColour = !(DropColourOff && DropColourOff());
    if (state == M::NodeTeamMember)
        // Members without a messenger id are greyed.
        colour = buddy->UIDView().isEmpty() ? QColor(102, 102, 102) : QColor(31, 31, 31);
    // The drop target (an organisation member may also carry the mark in its record).
    const bool target = person ? (PersonLit && PersonLit(*buddy)) || (state == M::NodeTeamMember && buddy->Shown())
                               : group->TreeFlag() != 0;
    // Comes after the other colour choices, so a lit target overrides the group, unit and greyed
    // member colours.
    if (target && dropColour)
        colour = QColor(255, 128, 0);
    painter->setPen(colour);
    painter->drawText(text.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, caption);
    painter->restore();
}

QSize TBuddyTreeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Keeps rows at least 20 pixels high, leaving room for the 16-pixel icon even with a small
    // font.
    size.setHeight(qMax(size.height(), ImageWidth + 4));
    return size;
}
