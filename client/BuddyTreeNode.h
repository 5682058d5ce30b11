#pragma once
// The node of the tree model and its update batch; shared by the model's source files only.

#include "client/BuddyTreeModel.h"

struct TBuddyTreeModel::TNode
{
    quint32 Handle = 0;
    int State = 0;
    int Image = 0;
    // Group-like nodes: the group (pseudo-groups: kind 4 or 5). Person nodes: the record.
    int Kind = 0;
    QByteArray GroupID;
    QByteArray UID;
    TNode *Parent = nullptr;
    int Row = 0;
    std::vector<std::unique_ptr<TNode>> Children;

    bool IsPerson() const { return State == NodeBuddy || State == NodeDistMember || State == NodeTeamMember; }
};

// One batch of structural changes; the outermost one ends with the re-sort, even on an error.
class TBuddyTreeModel::TUpdate
{
public:
    explicit TUpdate(TBuddyTreeModel &model)
        : FModel(model)
    {
        ++FModel.FDepth;
    }
    ~TUpdate()
    {
        if (--FModel.FDepth == 0)
            FModel.SortTree();
    }
    TUpdate(const TUpdate &) = delete;
    TUpdate &operator=(const TUpdate &) = delete;

private:
    TBuddyTreeModel &FModel;
};

inline int PersonState(int kind)
{
    switch (kind) {
    case 1:
        return TBuddyTreeModel::NodeBuddy;
    case 2:
        return TBuddyTreeModel::NodeDistMember;
    default:
        return TBuddyTreeModel::NodeTeamMember;
    }
}
