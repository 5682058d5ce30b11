// The organisation tree: its build over the user's lists, the user's own unit, the check marks
// and the drawing of units and members.
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "client/TeamChart.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"

#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

using M = TBuddyTreeModel;

bool IsMember(int state)
{
    return state == M::NodeBuddy || state == M::NodeDistMember || state == M::NodeTeamMember;
}

// Every node below parent, depth first in tree order.
template<class F> void Walk(const M &model, const QModelIndex &parent, F &&visit)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex child = model.index(row, 0, parent);
        visit(child);
        Walk(model, child, visit);
    }
}

bool Marked(const M &model, const QModelIndex &node)
{
    if (IsMember(model.StateAt(node))) {
        const TBuddyInfo *buddy = model.BuddyAt(node);
        return buddy && buddy->Checked();
    }
    const TGroupInfo *group = model.GroupAt(node);
    return group && group->TreeMark();
}

bool PartMarked(const M &model, const QModelIndex &node)
{
    const TGroupInfo *group = IsMember(model.StateAt(node)) ? nullptr : model.GroupAt(node);
    return group && group->TreeMark2();
}

// The Part's colours are Windows values 0x00BBGGRR.
QColor WinColour(quint32 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace

// Units and members with the chart's colours and their check boxes; the check box is the first
// 16 pixels of the row.
class TTeamTreeDelegate : public QStyledItemDelegate
{
public:
    static constexpr int BoxWidth = 16;
    explicit TTeamTreeDelegate(QObject *parent)
        : QStyledItemDelegate(parent)
    {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        return {size.width() + BoxWidth + 4, qMax(size.height(), 20)};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *model = qobject_cast<const M *>(index.model());
        if (!model)
            return;
        const int state = model->StateAt(index);
        const bool member = IsMember(state);
        const TBuddyInfo *buddy = member ? model->BuddyAt(index) : nullptr;
        const TGroupInfo *group = member ? nullptr : model->GroupAt(index);
        if (!buddy && !group)
            return; // nodes without data are not drawn
        painter->save();
        const QRect row = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const bool focused = option.state & QStyle::State_HasFocus;
        if (selected)
            painter->fillRect(row.adjusted(1, 1, -1, -1), WinColour(focused ? 0xC1FFC1 : 0xEEFFEE));

        // Check box: 7 clear, 8 marked, 9 partly marked.
        const QRect box(row.left() + 2, row.top() + (row.height() - 12) / 2, 12, 12);
        painter->setPen(WinColour(0x808080));
        painter->setBrush(Qt::white);
        painter->drawRect(box);
        if (PartMarked(*model, index)) {
            painter->fillRect(box.adjusted(3, 3, -2, -2), WinColour(0x8B5A2B));
        } else if (Marked(*model, index)) {
            QPen tick(WinColour(0x2B8B2B), 2);
            painter->setPen(tick);
            painter->drawPolyline(
                QPolygon({box.topLeft() + QPoint(2, 6), box.topLeft() + QPoint(5, 9), box.topLeft() + QPoint(10, 3)}));
        }
        int left = box.right() + 4;
        const QIcon icon = M::ImageOf(model->data(index, M::ImageIndexRole).toInt());
        icon.paint(painter, QRect(left, row.top() + (row.height() - 16) / 2, 16, 16));
        left += 20;

        QColor colour;
        if (group)
            colour = WinColour(0x2F2F2F);
        else if (!buddy->UIDView().isEmpty())
            colour = WinColour(0x1F1F1F);
        else
            colour = WinColour(0x666666);
        if (buddy && index.model()->objectName() == QLatin1String("TV_Team") && buddy->Shown())
            colour = WinColour(0x0080FF); // drop target
        const QRect text(left, row.top(), row.right() - left - 5, row.height());
        // Members with their full caption and status message, units by their name.
        QString full;
        if (buddy) {
            TBuddyInfoList::GetMemberCaptionFull(buddy, nullptr, true, full);
        } else {
            QByteArray name;
            TGroupInfoList::GetGroupName(group, name);
            full = Cp949::toUnicode(name);
        }
        const QString caption = painter->fontMetrics().elidedText(full, Qt::ElideRight, text.width());
        painter->setPen(colour);
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, caption);
        painter->restore();
    }
};

void TTeamChart::BuildTeamTree(bool Refresh)
{
    if (!FModel)
        return;
    FModel->RebuildTeamTree(Cp949::fromUnicode(FCurTeamCode), false, false);
    FPnl_Waiting_Team->hide();
    FTV_Team->show();
    if (Refresh && FHooks.CenterPageIndex && FHooks.CenterPageIndex() < 2 && FHooks.RequestTreeRefresh)
        FHooks.RequestTreeRefresh();
    const QModelIndex first = FModel->index(0, 0);
    if (first.isValid() && (FModel->GroupAt(first) || FModel->BuddyAt(first))) {
        FTV_Team->expand(first);
        FTV_Team->setCurrentIndex(first);
    }
    if (FHooks.SendBSN)
        FHooks.SendBSN(QByteArray(), QByteArrayLiteral("1"), FCurTeamCode.toUtf8());
}

void TTeamChart::SortTeamTree2(bool Refresh)
{
    if (!FModel2)
        return;
    FModel2->SortAll();
    if (Refresh && FHooks.CenterPageIndex && FHooks.CenterPageIndex() < 2 && FHooks.RequestTreeRefresh)
        FHooks.RequestTreeRefresh();
}

void TTeamChart::GetFocusMyTeam()
{
    if (!UserInfo || !FModel)
        return;
    try {
        const QByteArray unit = Cp949::fromUnicode(UserInfo->DeptCode.section(QLatin1Char(','), 0, 0));
        if (unit.isEmpty())
            return;
        QModelIndex found;
        Walk(*FModel, {}, [&](const QModelIndex &node) {
            if (!found.isValid() && FModel->StateAt(node) == M::NodeTeamUnit)
                if (const TGroupInfo *group = FModel->GroupAt(node); group && group->GroupID() == unit)
                    found = node;
        });
        if (found.isValid()) {
            FTV_Team->setCurrentIndex(found);
            FTV_Team->expand(found);
            FTV_Team->scrollTo(found);
        }
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_Main_Orlin.GetFocusMyTeam > ") + e.what());
    }
}

void TTeamChart::ClearTreeChecks()
{
    if (!FModel)
        return;
    Walk(*FModel, {}, [this](const QModelIndex &node) {
        if (IsMember(FModel->StateAt(node))) {
            if (TBuddyInfo *buddy = FModel->BuddyAt(node))
                buddy->SetChecked(0);
        } else if (TGroupInfo *group = FModel->GroupAt(node)) {
            group->SetTreeMark(0);
            group->SetTreeMark2(0);
        }
    });
}

void TTeamChart::SyncGroupCheck(const QModelIndex &node)
{
    QModelIndex parent = node.parent();
    while (parent.isValid() && !IsMember(FModel->StateAt(parent))) {
        TGroupInfo *group = FModel->GroupAt(parent);
        if (!group)
            return;
        int marked = 0;
        bool part = false;
        const int children = FModel->rowCount(parent);
        for (int row = 0; row < children; ++row) {
            const QModelIndex child = FModel->index(row, 0, parent);
            if (PartMarked(*FModel, child))
                part = true;
            else if (Marked(*FModel, child))
                ++marked;
        }
        const quint8 full = !part && marked > 0 && marked == children ? 1 : 0;
        const quint8 partly = part || (marked > 0 && marked < children) ? 1 : 0;
        if (group->TreeMark() == full && group->TreeMark2() == partly)
            return;
        group->SetTreeMark(full);
        group->SetTreeMark2(partly);
        parent = parent.parent();
    }
}

void TTeamChart::ToggleBuddyCheck(const QModelIndex &node)
{
    const TGroupInfo *group = IsMember(FModel->StateAt(node)) ? nullptr : FModel->GroupAt(node);
    if (!group)
        return;
    const quint8 value = group->TreeMark();
    Walk(*FModel, node, [&](const QModelIndex &below) {
        if (IsMember(FModel->StateAt(below))) {
            if (TBuddyInfo *buddy = FModel->BuddyAt(below))
                buddy->SetChecked(value);
        } else if (TGroupInfo *sub = FModel->GroupAt(below)) {
            sub->SetTreeMark2(0);
            sub->SetTreeMark(value);
        }
    });
}

void TTeamChart::ToggleMark(const QModelIndex &node)
{
    if (IsMember(FModel->StateAt(node))) {
        if (TBuddyInfo *buddy = FModel->BuddyAt(node))
            buddy->SetChecked(buddy->Checked() ? 0 : 1);
    } else if (TGroupInfo *group = FModel->GroupAt(node)) {
        group->SetTreeMark(group->TreeMark() && !group->TreeMark2() ? 0 : 1);
        group->SetTreeMark2(0);
        ToggleBuddyCheck(node);
    } else {
        return;
    }
    SyncGroupCheck(node);
    FTV_Team->viewport()->update();
}

TArrBuddyInfo TTeamChart::GetSelectedTeamBuddies() const
{
    TArrBuddyInfo result;
    if (!FModel)
        return result;
    Walk(*FModel, {}, [&](const QModelIndex &node) {
        if (FModel->StateAt(node) == M::NodeTeamMember)
            if (const TBuddyInfo *buddy = FModel->BuddyAt(node); buddy && buddy->Checked())
                result.push_back(*buddy);
    });
    return result;
}

int TTeamChart::CountMarkedMembers() const
{
    int count = 0;
    if (FModel)
        Walk(*FModel, {}, [&](const QModelIndex &node) {
            if (IsMember(FModel->StateAt(node)))
                if (const TBuddyInfo *buddy = FModel->BuddyAt(node); buddy && buddy->Checked())
                    ++count;
        });
    return count;
}

void TTeamChart::ShowSelectedUserInfo()
{
    const QModelIndex node = SelectedNode();
    if (node.isValid() && FHooks.ShowSelectedUserInfo)
        FHooks.ShowSelectedUserInfo(FModel->StateAt(node), FModel->BuddyAt(node));
}

QModelIndex TTeamChart::SelectedNode() const
{
    return FTV_Team ? FTV_Team->currentIndex() : QModelIndex();
}

QStyledItemDelegate *MakeTeamTreeDelegate(QObject *parent)
{
    return new TTeamTreeDelegate(parent);
}
