// The organisation tree: its build over the user's lists, the user's own unit, the check marks
// (the shared rules of the person trees) and the double-click on a member.
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "client/TeamChart.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/LogThread.h"
#include "core/TreeChecks.h"
#include "core/UserInfo.h"

#include <QLabel>
#include <QPointer>

namespace {

using M = TBuddyTreeModel;

// Accepts three person states, while GetSelectedTeamBuddies asks for NodeTeamMember alone.
bool IsMember(int state)
{
    return state == M::NodeBuddy || state == M::NodeDistMember || state == M::NodeTeamMember;
}

// Every node below parent, depth first in tree order.
template<class F> void Walk(const M &model, const QModelIndex &parent, F &&visit)
{
    // The visitor must not add or remove rows during the walk. It is handed down by reference, so
    // what it captures is shared by all levels.
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex child = model.index(row, 0, parent);
        visit(child);
        Walk(model, child, visit);
    }
}

} // namespace

// Fills the tree for FCurTeamCode, which the model takes as code page 949 bytes and SendBSN as
// UTF-8. The waiting panel gives way to the tree only after the rebuild.
void TTeamChart::BuildTeamTree(bool Refresh)
{
    if (!FModel)
        return;
    FModel->RebuildTeamTree(Cp949::fromUnicode(FCurTeamCode), false, false);
    FPnl_Waiting_Team->hide();
    FTV_Team->show();
    // Hooks are optional and tested before use. The refresh is asked for only while the page index
    // is below 2: 1 asks, 2 does not.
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

// Sorts the second tree in place and selects its first node, without expanding it as BuildTeamTree
// does.
void TTeamChart::SortTeamTree2(bool Refresh)
{
    if (!FModel2)
        return;
    FModel2->SortAll();
    if (Refresh && FHooks.CenterPageIndex && FHooks.CenterPageIndex() < 2 && FHooks.RequestTreeRefresh)
        FHooks.RequestTreeRefresh();
    const QModelIndex first = FModel2->index(0, 0);
    if (first.isValid() && (FModel2->GroupAt(first) || FModel2->BuddyAt(first)))
        FTV_Team2->setCurrentIndex(first);
}

void TTeamChart::GetFocusMyTeam()
{
    if (!UserInfo || !FModel)
        return;
    try {
        // DeptCode may list several units separated by commas; the first counts, so "A10,B20"
        // looks for A10.
        const QByteArray unit = Cp949::fromUnicode(UserInfo->DeptCode.section(QLatin1Char(','), 0, 0));
        if (unit.isEmpty())
            return;
        QModelIndex found;
        Walk(*FModel, {}, [&](const QModelIndex &node) {
            // Walk cannot be stopped early, so the validity test keeps the first match in tree
            // order and ignores later ones.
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
    if (FModel)
        TreeChecks::ClearTreeChecks(*FModel);
}

// Needs a model: unlike ClearTreeChecks, it dereferences FModel untested. TV_TeamDblClick tests it
// before coming here.
void TTeamChart::SyncGroupCheck(const QModelIndex &node)
{
    TreeChecks::SyncGroupCheck(*FModel, node);
}

void TTeamChart::ToggleBuddyCheck(const QModelIndex &node)
{
    TreeChecks::ToggleBuddyCheck(*FModel, node);
}

void TTeamChart::ToggleMark(const QModelIndex &node)
{
    TreeChecks::ClickCheckBox(*FModel, node);
    // Repaints the whole viewport, since one click can change marks on other rows too.
    FTV_Team->viewport()->update();
}

TArrBuddyInfo TTeamChart::GetSelectedTeamBuddies() const
{
    return FModel ? TreeChecks::MarkedPersons(*FModel, {M::NodeTeamMember}) : TArrBuddyInfo();
}

// Counts checked person nodes rather than distinct persons: someone shown checked under two units
// counts twice.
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

// Does nothing without a current node or a hook; otherwise the hook gets the node's state along
// with its person.
void TTeamChart::ShowSelectedUserInfo()
{
    const QModelIndex node = SelectedNode();
    if (node.isValid() && FHooks.ShowSelectedUserInfo)
        FHooks.ShowSelectedUserInfo(FModel->StateAt(node), FModel->BuddyAt(node));
}

void TTeamChart::TV_TeamDblClick(const QModelIndex &node)
{
    if (!node.isValid() || !FModel || FModel->StateAt(node) != M::NodeTeamMember)
        return;
    // RunDefaultAction reads the current node, not an argument, so the clicked node must become
    // current first.
    FTV_Team->setCurrentIndex(node);
    // A marked member leaves the whole marked set alone. An unmarked one replaces it: with A and B
    // marked, a double-click on C leaves C marked.
    if (!TreeChecks::IsMarked(*FModel, node)) {
        ClearTreeChecks();
        TreeChecks::SetMarked(*FModel, node, true);
        SyncGroupCheck(node);
        FTV_Team->viewport()->update();
    }
    // The hook may keep the function and run it later, so it holds a guarded pointer and does
    // nothing once the chart is gone.
    if (FHooks.RunDefaultService)
        FHooks.RunDefaultService([chart = QPointer<TTeamChart>(this)] {
            if (chart)
                chart->RunDefaultAction();
        });
}

void TTeamChart::RunDefaultAction()
{
    const int state = FModel ? FModel->StateAt(SelectedNode()) : 0;
    if ((state != M::NodeTeamUnit && state != M::NodeTeamMember) || !UserInfo)
        return;
    // Values other than 1, 2 and 3 start nothing.
    switch (UserInfo->DefaultService5) {
    case 1:
        MemberAction(TMemberAction::Note);
        break;
    case 2:
        MemberAction(TMemberAction::Chat);
        break;
    case 3:
        MemberAction(TMemberAction::MiniChat);
        break;
    default:
        break;
    }
}

// Gives an invalid index when there is no view or no current node.
QModelIndex TTeamChart::SelectedNode() const
{
    return FTV_Team ? FTV_Team->currentIndex() : QModelIndex();
}
