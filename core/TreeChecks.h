#pragma once
// The multi-selection marks of the person trees. They live in the records: a person's Checked,
// a group's TreeMark (marked) and TreeMark2 (partly marked). Service commands act on the marked
// persons; a group's mark follows its children and the children follow a group that is marked.

#include "core/BuddyInfoRecord.h"
#include "core/GroupInfoRecord.h"

#include <QAbstractItemModel>

// A tree of person and group nodes whose records carry the marks: the main window's trees, the
// personal-group editor's and the organisation chart's. Node states as the trees number them:
// 2, 7 and 9 are persons, the others groups.
class TMarkTree
{
public:
    virtual ~TMarkTree() = default;
    virtual const QAbstractItemModel &MarkModel() const = 0;
    virtual int StateAt(const QModelIndex &index) const = 0;
    virtual TBuddyInfo *BuddyAt(const QModelIndex &index) const = 0;
    virtual TGroupInfo *GroupAt(const QModelIndex &index) const = 0;
};

namespace TreeChecks {

// Clears every mark of the tree.
void ClearTreeChecks(TMarkTree &tree);
// The parent of node becomes marked when all its direct children are marked, unmarked when none
// is, partly marked otherwise or when a child group is partly marked; upwards while it changes.
void SyncGroupCheck(TMarkTree &tree, const QModelIndex &node);
// Every node below a group (and the group itself) takes the group's mark.
void ToggleBuddyCheck(TMarkTree &tree, const QModelIndex &node);
// Copies of the marked persons of the given states, in node order.
TArrBuddyInfo MarkedPersons(const TMarkTree &tree, std::initializer_list<int> states);

// A click on a node's check box: a person's mark toggles; a partly marked group becomes marked,
// another group toggles, and its members follow; the parents follow in both cases.
void ClickCheckBox(TMarkTree &tree, const QModelIndex &node);

bool IsMarked(const TMarkTree &tree, const QModelIndex &node);
// Sets a node's own mark (a group's partial mark is cleared).
void SetMarked(TMarkTree &tree, const QModelIndex &node, bool marked);

} // namespace TreeChecks
