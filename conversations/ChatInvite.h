#pragma once
// Who a chat window may invite when buddies are dragged onto it from a buddy or organisation
// tree. A dragged group brings its members and those of its sub-groups; each person must be
// eligible: a messenger id, an accepted buddy (relation 0 or 3) when a buddy, not blocked,
// online and not yet in the chat. The window turns the result into an invitation or a line.

#include "core/BuddyInfoRecord.h"

#include <QByteArray>
#include <functional>

class TBuddyInfoList;
class TNodeDragObject;

namespace chatinvite {

using TIsMember = std::function<bool(const TBuddyInfo &)>;

bool IsGroupNode(int stateIndex); // 1, 6, 8
bool IsUserNode(int stateIndex);  // 2, 7, 9
bool Eligible(const TBuddyInfo &buddy, const TIsMember &isMember);

// Whether a drag over the window is taken (the invite button enabled and a free place are the
// window's part): several nodes as they are, one group, one eligible person.
bool AcceptsDrag(const TNodeDragObject *chain, const TIsMember &isMember);

// Everyone the chain of dragged nodes brings, each person once, in drag and list order. A group
// brings every eligible record of buddies of its kind in it or below it, the user excepted; a
// person node brings that person when eligible.
TArrBuddyInfo Collect(const TNodeDragObject *chain, const TBuddyInfoList &buddies, const QByteArray &ownId,
                      const TIsMember &isMember);

enum class DropOutcome {
    Nothing, // nobody eligible
    TooMany, // more people than free places: nobody is invited
    OnlySelf,
    Invite,
};
DropOutcome Judge(const TArrBuddyInfo &collected, int freePlaces, const QByteArray &ownId);

} // namespace chatinvite
