/*
 * Keeps the check marks of a tree of persons and groups consistent, and gathers the marked
 * persons. A click first sets the node's own mark, then recomputes the groups above it and, for a
 * group, copies its mark to everything below. The marks sit in the records the tree hands out, so
 * no state is held here. Which record is used depends on the node's state; a node without one
 * counts as unmarked.
 */
#include "core/TreeChecks.h"

#include <algorithm>

namespace {

bool IsPersonState(int state)
{
    return state == 2 || state == 7 || state == 9;
}

// Visits each node before its descendants, rows in order. The parent itself is not visited, so a
// caller that wants it included handles it separately; an invalid parent covers the whole tree.
template<class Visit> void Walk(const TMarkTree &tree, const QModelIndex &parent, Visit &&visit)
{
    for (int row = 0; row < tree.MarkModel().rowCount(parent); ++row) {
        const QModelIndex child = tree.MarkModel().index(row, 0, parent);
        visit(child);
        Walk(tree, child, visit);
    }
}

} // namespace

namespace TreeChecks {

bool IsMarked(const TMarkTree &tree, const QModelIndex &node)
{
    if (IsPersonState(tree.StateAt(node))) {
        const TBuddyInfo *b = tree.BuddyAt(node);
        return b && b->Checked() != 0;
    }
    // A group that SyncGroupCheck left partly marked has TreeMark 0, so it counts as not marked
    // here.
    const TGroupInfo *g = tree.GroupAt(node);
    return g && g->TreeMark() != 0;
}

void SetMarked(TMarkTree &tree, const QModelIndex &node, bool marked)
{
    if (IsPersonState(tree.StateAt(node))) {
        if (TBuddyInfo *b = tree.BuddyAt(node))
            b->SetChecked(marked ? 1 : 0);
    } else if (TGroupInfo *g = tree.GroupAt(node)) {
        g->SetTreeMark(marked ? 1 : 0);
        g->SetTreeMark2(0);
    }
}

void ClearTreeChecks(TMarkTree &tree)
{
    Walk(tree, QModelIndex(), [&](const QModelIndex &node) {
        if (IsPersonState(tree.StateAt(node))) {
            if (TBuddyInfo *b = tree.BuddyAt(node))
                b->SetChecked(0);
        } else if (TGroupInfo *g = tree.GroupAt(node)) {
            g->SetTreeMark(0);
            g->SetTreeMark2(0);
        }
    });
}

void SyncGroupCheck(TMarkTree &tree, const QModelIndex &node)
{
    for (QModelIndex parent = node.parent(); parent.isValid(); parent = parent.parent()) {
        TGroupInfo *group = IsPersonState(tree.StateAt(parent)) ? nullptr : tree.GroupAt(parent);
        if (!group)
            return;
        int marked = 0;
        bool partChild = false;
        const int children = tree.MarkModel().rowCount(parent);
        for (int row = 0; row < children; ++row) {
            const QModelIndex child = tree.MarkModel().index(row, 0, parent);
            if (IsMarked(tree, child))
                ++marked;
            // IsMarked is false for a partly marked child group, so TreeMark2 is read as well;
            // otherwise a group whose only child is partly marked would come out unmarked.
            if (const TGroupInfo *g = IsPersonState(tree.StateAt(child)) ? nullptr : tree.GroupAt(child))
                partChild = partChild || g->TreeMark2() != 0;
        }
        // With three children, two marked give mark 0 and part 1, three give 1 and 0, none gives 0
        // and 0. A partly marked child group decides the result whatever the count.
        quint8 mark = 0, part = 0;
        if (partChild)
            part = 1;
        else if (marked > 0 && marked == children)
            mark = 1;
        else if (marked > 0)
            part = 1;
        // Groups further up depend on this one only through these two values, so if neither
        // changes the climb can end.
        if (group->TreeMark() == mark && group->TreeMark2() == part)
            return;
        group->SetTreeMark(mark);
        group->SetTreeMark2(part);
    }
}

void ToggleBuddyCheck(TMarkTree &tree, const QModelIndex &node)
{
    if (IsPersonState(tree.StateAt(node)))
        return;
    const TGroupInfo *group = tree.GroupAt(node);
    if (!group)
        return;
    const bool marked = group->TreeMark() != 0;
    // Walk leaves out the starting group, so its own partial mark is cleared here.
    SetMarked(tree, node, marked);
    Walk(tree, node, [&](const QModelIndex &child) { SetMarked(tree, child, marked); });
}

void ClickCheckBox(TMarkTree &tree, const QModelIndex &node)
{
    if (IsPersonState(tree.StateAt(node))) {
        SetMarked(tree, node, !IsMarked(tree, node));
        SyncGroupCheck(tree, node);
        return;
    }
    const TGroupInfo *group = tree.GroupAt(node);
    if (!group)
        return;
    // As TreeMark and TreeMark2, 0,1 and 0,0 become 1,0, while 1,0 becomes 0,0. This comes first
    // because both calls below read the new mark from the record.
    SetMarked(tree, node, group->TreeMark2() != 0 || group->TreeMark() == 0);
    SyncGroupCheck(tree, node);
    ToggleBuddyCheck(tree, node);
}

// An empty list of states yields an empty result, and a marked person shown at two nodes is
// returned twice.
TArrBuddyInfo MarkedPersons(const TMarkTree &tree, std::initializer_list<int> states)
{
    TArrBuddyInfo marked;
    Walk(tree, QModelIndex(), [&](const QModelIndex &node) {
        if (std::find(states.begin(), states.end(), tree.StateAt(node)) == states.end())
            return;
        if (const TBuddyInfo *b = tree.BuddyAt(node); b && b->Checked())
            marked.push_back(*b);
    });
    return marked;
}

} // namespace TreeChecks
