#pragma once
// The buddy tree and the organisation tree as an item model over the user's group and buddy
// lists. A node names its record by ids (never by pointer): a record that the lists have freed
// simply stops resolving. Each record keeps the handle of the node that shows it in TreeItem;
// handles are unique across all trees, so a handle of another tree never resolves here.
//
// Every structural change ends with one recursive re-sort; views are told of each inserted and
// removed row and of the new order, so expansion and selection survive updates. Main thread only.

#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"
#include "core/TreeChecks.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QMultiHash>
#include <QSet>
#include <memory>
#include <vector>

class TUserInfo;

class TBuddyTreeModel : public QAbstractItemModel, public TMarkTree
{
    Q_OBJECT
public:
    // Node states: what a node shows.
    enum TNodeState {
        NodeGroup = 1,
        NodeBuddy = 2,
        NodeOnline = 3,
        NodeOffline = 4,
        NodeDistGroup = 6,
        NodeDistMember = 7,
        NodeTeamUnit = 8,
        NodeTeamMember = 9,
    };
    enum TRole {
        StateRole = Qt::UserRole + 1,
        ImageIndexRole,
        MessengerIdRole,
        GroupIdRole,
        KindRole,
        HandleRole,
    };
    static constexpr int ImageCount = 16;

    // user supplies the lists, the view settings, the login state and the own id.
    TBuddyTreeModel(TUserInfo &user, const QString &objectName, QObject *parent = nullptr);
    ~TBuddyTreeModel() override;

    // --- QAbstractItemModel ---
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // --- Buddy tree ---
    void RebuildBuddyTree(bool Refresh);
    // Adds the records of one kind under the nodes of their groups in this tree; kind 3 only
    // those of OrgCode. No sort.
    void AddBuddyNodes(int Kind, const QByteArray &OrgCode, bool OnlineOnly);
    // Null unless the tree is arranged by groups.
    QModelIndex AddGroupNode(TGroupInfo &Group, bool Refresh);
    void DeleteGroupNode(const TGroupInfo &Group, bool Refresh);
    void AddBuddyNode(TBuddyInfo &Buddy, bool Refresh);
    void DeleteBuddyNode(const TBuddyInfo &Buddy, bool Refresh);
    // Buddy holds the person's new status already; moves the person's nodes between their groups
    // and the ONLINE and OFFLINE nodes, and in the online-only organisation tree (team, may be
    // null) removes or adds the member.
    void UpdateBuddyStatusNodes(const TBuddyInfo &Buddy, bool Refresh, TBuddyTreeModel *team = nullptr);
    // The text or icon of a person's nodes changed; no structural change.
    void BuddyChanged(const QByteArray &messengerId);
    // The text of a record changed (group rename, nickname, block); the deferred refresh redraws.
    void RequestTreeRefresh() { emit refreshRequested(); }

    // --- Organisation tree, online-only mode ---
    void RebuildTeamTreeOnline(const QByteArray &CurTeamCode, bool Refresh);
    // The organisation's units and members in one reset; all members unless OnlineOnly. The
    // nodes are built with their records at hand, each level sorted once (BuddyTreeTeamBuild.cpp).
    void RebuildTeamTree(const QByteArray &CurTeamCode, bool OnlineOnly, bool Refresh);
    void AddTeamBuddyNodes(int Kind, const QByteArray &OrgCode, bool OnlineOnly);
    void AddTeamMemberNode(TBuddyInfo &Member, bool Refresh);

    // Presence picture in the image list; the flag bytes callers keep passing after the
    // relation state do not change it.
    static int GetStatusImageIndex(const QByteArray &StatusCode, const QByteArray &BlockFlag,
                                   const QByteArray &MessengerID, const QByteArray &Sex, int RelationState,
                                   const QByteArray &ownUserId);
    int GetStatusImageIndex(const TBuddyInfo &buddy) const;
    // The 16 pictures of the list, group images 0..5 and presence icons 6..15.
    static const QIcon &ImageOf(int imageIndex);
    // A picture of the program's own PNG files as an icon.
    static QIcon PngIcon(const QString &path);

    // Re-sorts every level, after a change of names or settings that the order depends on.
    void SortAll();
    // The sort rule between two nodes of one parent: below 0 puts a first.
    int TV_BuddyCompare(const QModelIndex &a, const QModelIndex &b) const;

    // Lookups for the menus and for tests.
    QModelIndex IndexOfHandle(quint32 handle) const;
    QModelIndex OnlineIndex() const;
    QModelIndex OfflineIndex() const;
    const QAbstractItemModel &MarkModel() const override { return *this; }
    TBuddyInfo *BuddyAt(const QModelIndex &index) const override;
    TGroupInfo *GroupAt(const QModelIndex &index) const override;
    int StateAt(const QModelIndex &index) const override;
    int NodeCount() const { return int(FNodes.size()); }
    // Every node of the person, in no particular order.
    QModelIndexList IndexesOfPerson(const QByteArray &messengerId) const;

signals:
    // The Refresh argument asked for a coalesced repaint.
    void refreshRequested();

private:
    struct TNode;
    class TUpdate;

    TNode *NewNode(TNode *parent, int state, int image, int kind, const QByteArray &groupId, const QByteArray &uid);
    // A node with a fresh handle for parent, not yet among its children nor in the lookups.
    std::unique_ptr<TNode> MakeNode(TNode *parent, int state, int image, int kind, const QByteArray &groupId,
                                    const QByteArray &uid) const;
    void Register(TNode *node);
    TNode *AddGroupUnder(TNode *parent, TGroupInfo &group, int state, int image);
    TNode *AddBuddyUnder(TNode *parent, TBuddyInfo &buddy, int state);
    void RemoveNode(TNode *node);
    // Moves a person's node under another parent to show record there, at its sorted place.
    void MoveNode(TNode *node, TNode *parent, TBuddyInfo &record);
    // Where node belongs among parent's children: its sorted place while the level is in order,
    // else the end (the level is then sorted at the end of the batch).
    int PlaceAmong(TNode *parent, const TNode *node);
    // The parent that shows a buddy by its presence while pseudo-groups show; null if none.
    TNode *PresenceParent(const TBuddyInfo &buddy) const;
    // Tells views a node's text or icon changed: at once for the first node of a parent in an
    // event-loop turn, the rest of that parent in one notice at the end of the turn.
    void NotifyChanged(TNode *node);
    void FlushChanged();
    void Repoint(TNode *node, TBuddyInfo &buddy);
    void ForgetSubtree(TNode *node);
    const QMultiHash<QByteArray, TNode *> &ByPerson() const;
    // The record that names node in TreeItem stops naming it.
    void ReleaseRecord(const TNode *node) const;
    void ClearNodes();
    void AddOnOffBuddyNodes();
    // Re-points pseudo-group children that show a record of (kind, groupId[, messengerId]) to
    // another record of the person, or removes them.
    void RepointPseudoChildren(int kind, const QSet<QByteArray> &groupIds, const QByteArray *messengerId);
    // Another record of the person of that kind outside the given groups, or null.
    TBuddyInfo *OtherRecordOf(const QByteArray &messengerId, int kind, const QSet<QByteArray> &groupIds) const;
    // Every record of the person of that kind, in list order.
    std::vector<TBuddyInfo *> RecordsOf(const QByteArray &messengerId, int kind) const;
    void TeamMemberChanged(const TBuddyInfo &Buddy, bool offline);
    bool HasChildOfPerson(const TNode *parent, const QByteArray &messengerId) const;
    bool PseudoGroupsShown() const;
    TNode *NodeOfHandle(quint32 handle) const;
    TNode *NodeOf(const QModelIndex &index) const;
    QModelIndex IndexOf(const TNode *node) const;
    TBuddyInfo *Buddy(const TNode *node) const;
    TGroupInfo *Group(const TNode *node) const;
    // A node with the record it shows, looked up once for a whole sort.
    struct TSortItem
    {
        const TNode *Node;
        const TBuddyInfo *Buddy;
        const TGroupInfo *Group;
    };
    TSortItem SortItemOf(const TNode *node) const;
    static int Compare(const TSortItem &a, const TSortItem &b);
    int Compare(const TNode *a, const TNode *b) const;
    // Puts node's children in the stable order of items (one per child, with its record).
    static void SortLevel(TNode *node, std::vector<TSortItem> &items);
    static bool InOrder(const std::vector<TSortItem> &items);
    void SortTree();
    // The organisation's nodes under the emptied root, every level in order.
    void BuildTeamNodes(const QByteArray &orgCode, bool onlineOnly);
    void Finish(bool Refresh);

    TUserInfo &FUser;
    std::unique_ptr<TNode> FRoot;
    QHash<quint32, TNode *> FNodes;
    // The person nodes by messenger id; the organisation rebuild leaves it to be filled a little
    // later or at the first lookup, whichever comes first: read it through ByPerson().
    mutable QMultiHash<QByteArray, TNode *> FByPerson;
    mutable bool FPersonsIndexed = true;
    TNode *FOnline = nullptr;
    TNode *FOffline = nullptr;
    bool FResetting = false; // inside a reset: no row notices
    int FDepth = 0;          // open update batches
    // Levels that gained or re-pointed a node since the last sort (parent handles, 0 the top);
    // the others are still in order. FSortAll after a rebuild or a change of the sort keys.
    QSet<quint32> FDirty;
    bool FSortAll = false;
    // Change notices of this event-loop turn: parents told already, nodes still to tell.
    QSet<quint32> FNotifiedParents;
    QHash<quint32, QSet<quint32>> FPendingChanges;
    bool FFlushQueued = false;
};
