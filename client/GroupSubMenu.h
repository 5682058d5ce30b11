#pragma once
// The submenu of the user's groups that many windows offer (move, copy, add to a group, the
// group management items): distributed groups first, then each top-level buddy group followed
// by its sub-groups two levels deep. Names are shown as they are: an "&" stays an ampersand.

#include <QByteArrayList>
#include <functional>

class QMenu;
class TGroupInfo;
class TGroupInfoList;
class TBuddyInfoList;

namespace GroupSubMenu {

// Fills menu with the groups. excludeIds: messenger ids whose groups are disabled (unless
// noDisable); disableThirdLevel disables the groups two levels down. A click hands the group,
// looked up again by id and kind, to onClick. Without any group one disabled "없음".
void Build(QMenu &menu, const TGroupInfoList &groups, const TBuddyInfoList &buddies, const QByteArrayList &excludeIds,
           const std::function<void(const TGroupInfo &)> &onClick, bool noDistributed, bool noDisable,
           bool disableThirdLevel);

} // namespace GroupSubMenu
