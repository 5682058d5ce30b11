// Building the trees and following the session server's answers node by node.

#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeNode.h"

#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "core/uType.h"

std::vector<TBuddyInfo *> TBuddyTreeModel::RecordsOf(const QByteArray &messengerId, int kind) const
{
    return FUser.BuddyList().CopiesOf(messengerId, kind);
}

// Only kind 1 records get a place here. With BuddyAlign 1 that is FOnline or FOffline by status;
// with BuddyAlign 0 and BuddyView 1 it is the record's own group while online and FOffline
// otherwise. Other settings give null, which the callers take as no place.
TBuddyTreeModel::TNode *TBuddyTreeModel::PresenceParent(const TBuddyInfo &buddy) const
{
    if (buddy.Kind() != 1)
        return nullptr;
    const bool online = IsOnlineStatus(buddy.StatusCode());
    if (FUser.BuddyAlign == 1)
        return online ? FOnline : FOffline;
    if (FUser.BuddyAlign != 0 || FUser.BuddyView != 1)
        return nullptr;
    // The group is looked up before the status matters, so a record whose group has no node gets
    // null even when it is offline.
    const TGroupInfo *group = FUser.GroupList().FindGroup(buddy.GroupID(), buddy.Kind());
    TNode *groupNode = group ? NodeOfHandle(group->TreeItem()) : nullptr;
    if (!groupNode)
        return nullptr;
    return online ? groupNode : FOffline;
}

// Gives the first record outside the given groups, or null when all the person's records lie
// inside them.
TBuddyInfo *TBuddyTreeModel::OtherRecordOf(const QByteArray &messengerId, int kind,
                                           const QSet<QByteArray> &groupIds) const
{
    for (TBuddyInfo *buddy : RecordsOf(messengerId, kind))
        if (!groupIds.contains(buddy->GroupID()))
            return buddy;
    return nullptr;
}

// A pseudo-group shows a person once, however many records the person has, so its node is bound to
// just one of them. When that record's group is in groupIds, the node is switched to a record
// elsewhere or, with none left, removed. A null messengerId means everyone.
void TBuddyTreeModel::RepointPseudoChildren(int kind, const QSet<QByteArray> &groupIds, const QByteArray *messengerId)
{
    for (TNode *pseudo : {FOffline, FUser.BuddyAlign == 1 ? FOnline : nullptr}) {
        if (!pseudo)
            continue;
        // Runs backwards because RemoveNode shortens the list being walked; the lower rows still
        // to be visited keep their places.
        for (int i = int(pseudo->Children.size()) - 1; i >= 0; --i) {
            TNode *child = pseudo->Children[i].get();
            if (!child->IsPerson() || child->Kind != kind || !groupIds.contains(child->GroupID))
                continue;
            if (messengerId && child->UID != *messengerId)
                continue;
            if (TBuddyInfo *other = OtherRecordOf(child->UID, 1, groupIds))
                Repoint(child, *other);
            else
                RemoveNode(child);
        }
    }
}

// The order counts: groups come first because persons find their parent through the handle in the
// group's record, and the pseudo-groups come last with their own pass over the list.
void TBuddyTreeModel::RebuildBuddyTree(bool Refresh)
{
    beginResetModel();
    FResetting = true;
    try {
        // Lives inside the try, so when it is the outermost batch the sort is done before
        // endResetModel, and also before the catch block if something throws.
        TUpdate update(*this);
        ClearNodes();
        TGroupInfoList &groups = FUser.GroupList();
        if (FUser.BuddyAlign == 0) {
            for (int i = 0; i < groups.Count(); ++i) {
                TGroupInfo *group = groups.Item(i);
                if (group->Kind() != 1)
                    continue;
                // Stays null for a group without a parent id or whose parent is not among the kind
                // 1 groups.
                TNode *parent = nullptr;
                if (!group->ParentID().isEmpty())
                    if (const TGroupInfo *up = groups.GetGroupById(group->ParentID(), 1))
                        parent = NodeOfHandle(up->TreeItem());
                AddGroupUnder(parent, *group, NodeGroup, 0);
            }
            // With BuddyView 1 the groups take online persons only; the offline ones are left to
            // the FOffline node below.
            AddBuddyNodes(1, {}, FUser.BuddyView == 1);
        }
        if (FUser.BuddyAlign == 1)
            FOnline = AddGroupUnder(nullptr, groups.OnlineGroup(), NodeOnline, 0);
        // FOnline has to be set before this pass, because AddOnOffBuddyNodes chooses between the
        // two nodes and skips a person whose node is null.
        if (PseudoGroupsShown()) {
            FOffline = AddGroupUnder(nullptr, groups.OfflineGroup(), NodeOffline, 0);
            AddOnOffBuddyNodes();
        }
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_Main_Orlin.RebuildBuddyTree > ") + e.what());
    }
    FResetting = false;
    endResetModel();
    Finish(Refresh);
}

void TBuddyTreeModel::AddOnOffBuddyNodes()
{
    const TBuddyInfoList &list = FUser.BuddyList();
    for (int i = 0; i < list.Count(); ++i) {
        TBuddyInfo *buddy = list.Item(i);
        if (buddy->Kind() != 1)
            continue;
        TNode *parent = IsOnlineStatus(buddy->StatusCode()) ? FOnline : FOffline;
        // Someone listed in two groups has two records but gets one node here, bound to whichever
        // record comes first.
        if (parent && !HasChildOfPerson(parent, buddy->UID()))
            AddBuddyUnder(parent, *buddy, NodeBuddy);
    }
}

// The group nodes must exist already; a record without one is skipped. There is no check for
// duplicates, so a person in two groups gets a node in each. OrgCode counts for kind 3 only.
void TBuddyTreeModel::AddBuddyNodes(int Kind, const QByteArray &OrgCode, bool OnlineOnly)
{
    const TBuddyInfoList &list = FUser.BuddyList();
    const TGroupInfoList &groups = FUser.GroupList();
    for (int i = 0; i < list.Count(); ++i) {
        TBuddyInfo *buddy = list.Item(i);
        if (buddy->Kind() != Kind || (Kind == 3 && buddy->OrgCodeView() != OrgCode))
            continue;
        const TGroupInfo *group = groups.FindGroup(buddy->GroupID(), Kind);
        TNode *parent = group ? NodeOfHandle(group->TreeItem()) : nullptr;
        if (!parent || (OnlineOnly && !IsOnlineStatus(buddy->StatusCode())))
            continue;
        AddBuddyUnder(parent, *buddy, PersonState(Kind));
    }
}

void TBuddyTreeModel::AddTeamBuddyNodes(int Kind, const QByteArray &OrgCode, bool OnlineOnly)
{
    // Holds back the sort until all the members are in, instead of one sort per added node.
    TUpdate update(*this);
    AddBuddyNodes(Kind, OrgCode, OnlineOnly);
}

QModelIndex TBuddyTreeModel::AddGroupNode(TGroupInfo &Group, bool Refresh)
{
    // Groups have nodes of their own only with BuddyAlign 0; in other arrangements the caller gets
    // an invalid index.
    if (FUser.BuddyAlign != 0)
        return {};
    TNode *node = nullptr;
    {
        TUpdate update(*this);
        if (Group.Kind() == 2) {
            node = AddGroupUnder(nullptr, Group, NodeDistGroup, Group.SortKey() == "1" ? 2 : 4);
        } else {
            TNode *parent = nullptr;
            if (!Group.ParentID().isEmpty())
                if (const TGroupInfo *up = FUser.GroupList().GetGroupById(Group.ParentID(), 1))
                    parent = NodeOfHandle(up->TreeItem());
            node = AddGroupUnder(parent, Group, NodeGroup, 0);
        }
    }
    Finish(Refresh);
    // Taken after the batch has closed, since its sort may have moved the new node to another row.
    return IndexOf(node);
}

// Call it while the group and its sub-groups are still in the list, because SubGroupIds reads them
// from there.
void TBuddyTreeModel::DeleteGroupNode(const TGroupInfo &Group, bool Refresh)
{
    {
        TUpdate update(*this);
        TNode *node = NodeOfHandle(Group.TreeItem());
        // The handle alone is not enough: the node must still be a group-like one with the same id
        // and kind before it is removed.
        if (node && !node->IsPerson() && node->GroupID == Group.GroupID() && node->Kind == Group.Kind())
            RemoveNode(node);
        if (PseudoGroupsShown()) {
            // The list deletes the sub-groups' members too: no node may keep showing them.
            QSet<QByteArray> gone{Group.GroupID()};
            for (const QByteArray &id : FUser.GroupList().SubGroupIds(Group.GroupID(), Group.Kind()))
                gone.insert(id);
            // With group G and its sub-group S going, a person with records in S and H is switched
            // to H, while one known only in G and S disappears. Passing G alone could bind a node
            // to a record in S that is about to go.
            RepointPseudoChildren(Group.Kind(), gone, nullptr);
        }
    }
    Finish(Refresh);
}

void TBuddyTreeModel::AddBuddyNode(TBuddyInfo &Buddy, bool Refresh)
{
    {
        TUpdate update(*this);
        TNode *parent = nullptr;
        // In this plain arrangement each record of kind 1 or 2 gets a node in its own group. Here
        // parent stays null, so the add further down is skipped.
        if (FUser.BuddyAlign == 0 && FUser.BuddyView == 0) {
            const TGroupInfo *group = FUser.GroupList().FindGroup(Buddy.GroupID(), Buddy.Kind());
            TNode *groupNode = group ? NodeOfHandle(group->TreeItem()) : nullptr;
            if (groupNode && (Buddy.Kind() == 1 || Buddy.Kind() == 2)) {
                AddBuddyUnder(groupNode, Buddy, PersonState(Buddy.Kind()));
                TLogThread::Log(QStringLiteral("EVENT"),
                                QStringLiteral("PBI^.BuddyInfoBasic.Status -") + QString::fromUtf8(Buddy.StatusCode()));
            }
        } else {
            parent = PresenceParent(Buddy);
        }
        // A second record of someone already shown under this parent adds nothing.
        if (parent && !HasChildOfPerson(parent, Buddy.UID()))
            AddBuddyUnder(parent, Buddy, NodeBuddy);
    }
    Finish(Refresh);
}

void TBuddyTreeModel::DeleteBuddyNode(const TBuddyInfo &Buddy, bool Refresh)
{
    {
        TUpdate update(*this);
        TNode *node = NodeOfHandle(Buddy.TreeItem());
        // A pseudo-group's node may have been bound to another record of the person, so the node
        // has to match this record in person, group and kind.
        const bool shows = node && node->IsPerson() && node->UID == Buddy.UID() && node->GroupID == Buddy.GroupID() &&
                           node->Kind == Buddy.Kind();
        // A node under FOffline is left alone when BuddyView is not 0: it may stand for the
        // person's other records, and RepointPseudoChildren decides below whether it stays.
        if (FUser.BuddyAlign == 0 && shows && (FUser.BuddyView == 0 || node->Parent != FOffline))
            RemoveNode(node);
        if (PseudoGroupsShown()) {
            const QByteArray uid = Buddy.UID();
            RepointPseudoChildren(Buddy.Kind(), {Buddy.GroupID()}, &uid);
        }
    }
    Finish(Refresh);
}

void TBuddyTreeModel::BuddyChanged(const QByteArray &messengerId)
{
    // The nodes are copied out first, so the lookup is no longer being walked when the
    // notifications go out.
    std::vector<TNode *> nodes;
    const auto &persons = ByPerson();
    for (auto it = persons.constFind(messengerId); it != persons.cend() && it.key() == messengerId; ++it)
        nodes.push_back(it.value());
    for (TNode *node : nodes) {
        NotifyChanged(node);
        // The group's caption counts this person's presence.
        if (!node->Parent->IsPerson())
            NotifyChanged(node->Parent);
    }
}

// Buddy and the person's other records must carry the new status already, since both the choice of
// leaving nodes and PresenceParent read it from them.
void TBuddyTreeModel::UpdateBuddyStatusNodes(const TBuddyInfo &Buddy, bool Refresh, TBuddyTreeModel *team)
{
    const QByteArray uid = Buddy.UID();
    const bool offline = !IsOnlineStatus(Buddy.StatusCode());
    {
        TUpdate update(*this);
        // Collected first, so that no node is moved or removed while the lookup is being walked.
        std::vector<TNode *> leaving;
        const auto &persons = ByPerson();
        for (auto it = persons.constFind(uid); it != persons.cend() && it.key() == uid; ++it) {
            TNode *node = it.value();
            if (FUser.LoginState != 2)
                break;
            if (node->State != NodeBuddy || !Group(node->Parent))
                continue;
            const int parentState = node->Parent->State;
            const bool byGroupsApart = FUser.BuddyAlign == 0 && FUser.BuddyView == 1;
            // Going offline takes a node out of its group (BuddyAlign 0, BuddyView 1) or out of
            // the online node (BuddyAlign 1); coming online takes it out of the offline node in
            // both. With BuddyAlign 0 and BuddyView 0 nothing leaves.
            const bool leave = offline ? ((byGroupsApart && parentState == NodeGroup) ||
                                          (FUser.BuddyAlign == 1 && parentState == NodeOnline))
                                       : (parentState == NodeOffline && (byGroupsApart || FUser.BuddyAlign == 1));
            if (leave)
                leaving.push_back(node);
        }
        // The nodes that leave go to the new places of the person's records, one place per
        // parent; a node that finds no place is removed, a place left over gets a new node.
        if (!leaving.empty()) {
            // Take a person in groups A and B with BuddyAlign 0 and BuddyView 1. Going offline,
            // both nodes leave: the first moves to FOffline, the second record finds the person
            // there already, and the second node is removed. Coming back, the one node moves to A
            // and B gets a new one.
            size_t moved = 0;
            for (TBuddyInfo *record : RecordsOf(uid, Buddy.Kind())) {
                TNode *parent = PresenceParent(*record);
                if (!parent || HasChildOfPerson(parent, uid))
                    continue;
                if (moved < leaving.size())
                    MoveNode(leaving[moved++], parent, *record);
                else
                    AddBuddyUnder(parent, *record, NodeBuddy);
            }
            for (; moved < leaving.size(); ++moved)
                RemoveNode(leaving[moved]);
        }
    }
    // Comes after the batch so that the nodes are notified in their new places, along with those
    // that did not move.
    BuddyChanged(uid);
    // With BuddyViewOption4 at 1 the team tree holds online members only, so a status change can
    // add or remove nodes there; otherwise a repaint is enough.
    if (team && FUser.BuddyViewOption4 == 1)
        team->TeamMemberChanged(Buddy, offline);
    else if (team)
        team->BuddyChanged(uid);
    Finish(Refresh);
}

// Going offline removes the member's nodes from the units, but only while LoginState is 2. The
// closing BuddyChanged also reaches nodes added just before it.
void TBuddyTreeModel::TeamMemberChanged(const TBuddyInfo &Buddy, bool offline)
{
    const QByteArray uid = Buddy.UID();
    {
        TUpdate update(*this);
        std::vector<TNode *> leaving;
        const auto &persons = ByPerson();
        for (auto it = persons.constFind(uid); it != persons.cend() && it.key() == uid; ++it)
            if (FUser.LoginState == 2 && offline && it.value()->State == NodeTeamMember &&
                it.value()->Parent->State == NodeTeamUnit)
                leaving.push_back(it.value());
        for (TNode *node : leaving)
            RemoveNode(node);
    }
    // Only a change to plain online brings a member back; busy or away do not.
    if (Buddy.StatusCodeView() == "ONL")
        for (TBuddyInfo *member : RecordsOf(uid, 3))
            AddTeamMemberNode(*member, true);
    BuddyChanged(uid);
}

// Adds nothing when the unit has no node, when the tree is limited to online members and this one
// is offline, or when the unit already shows the person, so repeated calls make no duplicates.
void TBuddyTreeModel::AddTeamMemberNode(TBuddyInfo &Member, bool Refresh)
{
    {
        TUpdate update(*this);
        const TGroupInfo *unit = FUser.GroupList().FindGroup(Member.GroupID(), Member.Kind());
        TNode *unitNode = unit ? NodeOfHandle(unit->TreeItem()) : nullptr;
        const bool onlineOnly = FUser.BuddyViewOption4 == 1;
        if (unitNode && !(onlineOnly && !IsOnlineStatus(Member.StatusCode())) &&
            !HasChildOfPerson(unitNode, Member.UID()))
            AddBuddyUnder(unitNode, Member, NodeTeamMember);
    }
    Finish(Refresh);
}
