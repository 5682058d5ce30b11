/*
 * Reduces what is dragged onto a chat window to the people who can be invited. AcceptsDrag gives
 * the quick answer for a drag, Collect resolves the chain into distinct persons, and Judge turns
 * their number into an outcome. The first two share Eligible as the test of a person.
 */
#include "conversations/ChatInvite.h"

#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"
#include "core/NodeDragObject.h"
#include "core/uType.h"

#include <QSet>

namespace chatinvite {

bool IsGroupNode(int stateIndex)
{
    return stateIndex == 1 || stateIndex == 6 || stateIndex == 8;
}

bool IsUserNode(int stateIndex)
{
    return stateIndex == 2 || stateIndex == 7 || stateIndex == 9;
}

bool Eligible(const TBuddyInfo &buddy, const TIsMember &isMember)
{
    if (buddy.UID().isEmpty())
        return false;
    // The relation is checked for kind 1 alone; records of another kind pass whatever their
    // RelationState.
    if (buddy.Kind() == 1 && buddy.RelationState() != 0 && buddy.RelationState() != 3)
        return false;
    if (YNToBool(buddy.BlockFlag()) || !IsOnlineStatus(buddy.StatusCode()))
        return false;
    // An empty isMember counts nobody as a member; calling it without this test would throw.
    return !(isMember && isMember(buddy));
}

bool AcceptsDrag(const TNodeDragObject *chain, const TIsMember &isMember)
{
    if (!chain)
        return false;
    // A chain of two or more nodes is not examined here; Collect drops the ineligible ones.
    if (chain->Next())
        return true;
    if (IsGroupNode(chain->StateIndex))
        return chain->Group() != nullptr;
    if (IsUserNode(chain->StateIndex))
        return chain->Buddy() && Eligible(*chain->Buddy(), isMember);
    return false;
}

TArrBuddyInfo Collect(const TNodeDragObject *chain, const TBuddyInfoList &buddies, const QByteArray &ownId,
                      const TIsMember &isMember)
{
    TArrBuddyInfo collected;
    // Keyed by UID, since a person can come from a group and again from his own node.
    QSet<QByteArray> taken;
    auto take = [&](const TBuddyInfo &b) {
        if (!taken.contains(b.UID())) {
            taken.insert(b.UID());
            collected.push_back(b);
        }
    };
    // Without a group list only direct members count, as sub-groups cannot be looked up.
    const TGroupInfoList *groups = buddies.Groups();
    for (const TNodeDragObject *node = chain; node; node = node->Next()) {
        if (const TGroupInfo *group = IsGroupNode(node->StateIndex) ? node->Group() : nullptr) {
            for (int i = 0; i < buddies.Count(); ++i) {
                const TBuddyInfo &b = *buddies.Item(i);
                if (b.UID() == ownId || b.Kind() != group->Kind())
                    continue;
                const bool inside = b.GroupID() == group->GroupID() ||
                                    (groups && groups->IsSubGroup(b.GroupID(), group->GroupID(), group->Kind()));
                if (inside && Eligible(b, isMember))
                    take(b);
            }
        } else if (const TBuddyInfo *b = IsUserNode(node->StateIndex) ? node->Buddy() : nullptr) {
            if (Eligible(*b, isMember))
                take(*b);
        }
    }
    return collected;
}

DropOutcome Judge(const TArrBuddyInfo &collected, int freePlaces, const QByteArray &ownId)
{
    if (collected.empty())
        return DropOutcome::Nothing;
    if (int(collected.size()) > freePlaces)
        return DropOutcome::TooMany;
    // Group nodes skip the user, so this case comes from his own person node. Places are checked
    // first: with none free, 1 > 0 already gives TooMany.
    if (collected.size() == 1 && collected.front().UID() == ownId)
        return DropOutcome::OnlySelf;
    return DropOutcome::Invite;
}

} // namespace chatinvite
