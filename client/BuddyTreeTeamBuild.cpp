// The organisation tree's rebuild: tens of thousands of members in one reset, in one main-thread
// turn. The nodes go straight to the end of their parents' children with their records at hand,
// each level is checked and sorted once with those records, and the lookups are sized up front;
// nothing searches a place per node or looks a record up again by its ids.

#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeNode.h"

#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "core/uType.h"

#include <QTimer>
#include <string_view>
#include <unordered_map>

namespace {
constexpr int PersonIndexDelayMs = 50;
}

void TBuddyTreeModel::RebuildTeamTreeOnline(const QByteArray &CurTeamCode, bool Refresh)
{
    RebuildTeamTree(CurTeamCode, true, Refresh);
}

void TBuddyTreeModel::RebuildTeamTree(const QByteArray &CurTeamCode, bool OnlineOnly, bool Refresh)
{
    beginResetModel();
    FResetting = true;
    try {
        ClearNodes();
        BuildTeamNodes(CurTeamCode, OnlineOnly);
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_Main_Orlin.RebuildTeamTreeOnline > ") + e.what());
    }
    // A build cut short is still put in order, the slow way.
    SortTree();
    FResetting = false;
    endResetModel();
    Finish(Refresh);
}

void TBuddyTreeModel::BuildTeamNodes(const QByteArray &orgCode, bool onlineOnly)
{
    const TGroupInfoList &groups = FUser.GroupList();
    const TBuddyInfoList &list = FUser.BuddyList();
    FNodes.reserve(groups.Count() + list.Count());
    // The person lookup is filled a little later, after the view has shown the tree, or by the
    // first update that needs it.
    FPersonsIndexed = false;
    QTimer::singleShot(PersonIndexDelayMs, this, [this] { ByPerson(); });
    // The children of every level with their records, in the order they were added.
    QHash<TNode *, std::vector<TSortItem>> levels;
    // A unit's node, once added: a unit listed before its parent stays at the top. The members
    // find theirs by the unit id the node keeps.
    QHash<const TGroupInfo *, TNode *> unitNodes;
    std::unordered_map<std::string_view, TNode *> unitById;
    unitNodes.reserve(groups.Count());
    unitById.reserve(size_t(groups.Count()));
    const auto append = [&](TNode *parent, std::unique_ptr<TNode> node, const TBuddyInfo *member,
                            const TGroupInfo *unit) {
        TNode *raw = node.get();
        raw->Row = int(parent->Children.size());
        parent->Children.push_back(std::move(node));
        Register(raw);
        levels[parent].push_back({raw, member, unit});
        return raw;
    };
    for (int i = 0; i < groups.Count(); ++i) {
        TGroupInfo *unit = groups.Item(i);
        if (unit->Kind() != 3 || unit->OrgCodeView() != orgCode)
            continue;
        TNode *parent = unitNodes.value(groups.GetParentGroup(unit), FRoot.get());
        TNode *node = append(parent, MakeNode(parent, NodeTeamUnit, 4, unit->Kind(), unit->GroupID(), {}), nullptr, unit);
        unit->SetTreeItem(node->Handle);
        unitNodes.insert(unit, node);
        unitById.try_emplace(std::string_view(node->GroupID.constData(), size_t(node->GroupID.size())), node);
    }
    for (int i = 0; i < list.Count(); ++i) {
        TBuddyInfo *member = list.Item(i);
        if (member->Kind() != 3 || member->OrgCodeView() != orgCode)
            continue;
        const QByteArrayView groupId = member->GroupIDView();
        const auto unitOf = unitById.find(std::string_view(groupId.data(), size_t(groupId.size())));
        TNode *parent = unitOf == unitById.end() ? nullptr : unitOf->second;
        if (!parent || (onlineOnly && !IsOnlineStatus(member->StatusCode())))
            continue;
        TNode *node = append(parent, MakeNode(parent, NodeTeamMember, 0, 3, parent->GroupID, member->UID()), member,
                             nullptr);
        member->SetTreeItem(node->Handle);
    }
    for (auto it = levels.begin(); it != levels.end(); ++it)
        if (!InOrder(it.value()))
            SortLevel(it.key(), it.value());
    FSortAll = false;
    FDirty.clear();
}
