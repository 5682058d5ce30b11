/*
 * Backs a Qt tree of groups and people: it owns the nodes, answers the view's questions from them
 * and keeps every level sorted. A node carries only ids, so captions and pictures are read from
 * the user's lists each time they are asked for. Nodes enter through NewNode, change parent in
 * MoveNode and leave through RemoveNode, each of which announces its rows unless a reset is
 * running. PlaceAmong puts a node straight at its sorted place while the level is in order;
 * otherwise the level is marked and SortTree has to run afterwards. FNodes (by handle) and
 * FByPerson (by messenger id) hold raw pointers into the tree and must change together with it.
 */
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeNode.h"

#include "core/Cp949.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "core/uType.h"

#include <QImage>
#include <QPixmap>
#include <QSet>
#include <algorithm>
#include <array>

// Q_INIT_RESOURCE declares an external function, so it has to stand in a function outside any
// namespace. It makes sure the pictures are registered even when they are linked in from a static
// library.
static void InitTreeResources()
{
    Q_INIT_RESOURCE(tree);
}

// Handles are shared by all trees so that a record's handle names a node of one tree only.
static quint32 NextHandle()
{
    static quint32 last = 0;
    // Skips 0 when the counter wraps, because 0 in a record's TreeItem means no node and 0 in
    // FDirty means the root.
    if (++last == 0)
        ++last;
    return last;
}

TBuddyTreeModel::TBuddyTreeModel(TUserInfo &user, const QString &objectName, QObject *parent)
    : QAbstractItemModel(parent)
    , FUser(user)
    , FRoot(std::make_unique<TNode>())
{
    setObjectName(objectName);
}

TBuddyTreeModel::~TBuddyTreeModel() = default;

// --- Item model ---

TBuddyTreeModel::TNode *TBuddyTreeModel::NodeOf(const QModelIndex &index) const
{
    // An invalid index stands for the root, as Qt asks for the top level that way. Callers that
    // want a real node must test isValid first, as BuddyAt, GroupAt and StateAt do.
    return index.isValid() ? static_cast<TNode *>(index.internalPointer()) : FRoot.get();
}

// Takes the row from the node itself instead of searching the parent, so every insertion, removal,
// move or sort must renumber Row before an index is built from it. The root and null both give the
// invalid index.
QModelIndex TBuddyTreeModel::IndexOf(const TNode *node) const
{
    if (!node || node == FRoot.get())
        return {};
    return createIndex(node->Row, 0, const_cast<TNode *>(node));
}

QModelIndex TBuddyTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const TNode *node = NodeOf(parent);
    if (column != 0 || row < 0 || row >= int(node->Children.size()))
        return {};
    return createIndex(row, 0, node->Children[row].get());
}

QModelIndex TBuddyTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    return IndexOf(NodeOf(child)->Parent);
}

int TBuddyTreeModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children, the usual rule for Qt tree models.
    if (parent.column() > 0)
        return 0;
    return int(NodeOf(parent)->Children.size());
}

int TBuddyTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

Qt::ItemFlags TBuddyTreeModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant TBuddyTreeModel::data(const QModelIndex &index, int role) const
{
    const TNode *node = index.isValid() ? NodeOf(index) : nullptr;
    if (!node)
        return {};
    // These roles come from the node itself, so they still answer after the lists have freed its
    // record; the roles further down then return an empty value.
    switch (role) {
    case StateRole:
        return node->State;
    case MessengerIdRole:
        return node->UID;
    case GroupIdRole:
        return node->GroupID;
    case KindRole:
        return node->Kind;
    case HandleRole:
        return node->Handle;
    default:
        break;
    }
    if (node->IsPerson()) {
        const TBuddyInfo *buddy = Buddy(node);
        if (!buddy)
            return {};
        switch (role) {
        case Qt::DisplayRole: {
            QString caption;
            if (node->State == NodeTeamMember)
                TBuddyInfoList::GetTeamCaption(buddy, FUser.ShowBuddyStatus, caption);
            else
                TBuddyInfoList::GetTreeCaption(buddy, FUser.ShowBuddyStatus, caption);
            return caption;
        }
        case ImageIndexRole:
            return GetStatusImageIndex(*buddy);
        case Qt::DecorationRole:
            return ImageOf(GetStatusImageIndex(*buddy));
        case Qt::ToolTipRole: {
            // A status code that is not recognised shows the name at index 0 instead of reading
            // outside the table.
            const int index = StatusIndexOf(buddy->StatusCode());
            return StatusNames[index < 0 || index >= StatusCount ? 0 : index];
        }
        default:
            return {};
        }
    }
    const TGroupInfo *group = Group(node);
    if (!group)
        return {};
    // The picture of an open group directly follows that of the closed one: a node with Image 2
    // shows picture 3 while its group is expanded.
    const int image = node->Image + (group->Expanded() ? 1 : 0);
    switch (role) {
    case Qt::DisplayRole:
        return Cp949::toUnicode(group->Name());
    case ImageIndexRole:
        return image;
    case Qt::DecorationRole:
        return ImageOf(image);
    default:
        return {};
    }
}

// --- Records behind nodes ---

TBuddyInfo *TBuddyTreeModel::Buddy(const TNode *node) const
{
    if (!node || !node->IsPerson())
        return nullptr;
    // Messenger id, group and kind together pick the record, since one person can have a record in
    // several groups. This is why MoveNode and Repoint must rewrite GroupID and Kind when a node
    // changes its record.
    return FUser.BuddyList().Resolve(TBuddyRef{node->UID, node->GroupID, node->Kind});
}

TGroupInfo *TBuddyTreeModel::Group(const TNode *node) const
{
    if (!node || node == FRoot.get() || node->IsPerson())
        return nullptr;
    // The online and offline groups are found by the node's state; their ids are not looked up in
    // the group list.
    if (node->State == NodeOnline)
        return &FUser.GroupList().OnlineGroup();
    if (node->State == NodeOffline)
        return &FUser.GroupList().OfflineGroup();
    return FUser.GroupList().FindGroup(node->GroupID, node->Kind);
}

TBuddyInfo *TBuddyTreeModel::BuddyAt(const QModelIndex &index) const
{
    return index.isValid() ? Buddy(NodeOf(index)) : nullptr;
}

TGroupInfo *TBuddyTreeModel::GroupAt(const QModelIndex &index) const
{
    return index.isValid() ? Group(NodeOf(index)) : nullptr;
}

int TBuddyTreeModel::StateAt(const QModelIndex &index) const
{
    return index.isValid() ? NodeOf(index)->State : 0;
}

TBuddyTreeModel::TNode *TBuddyTreeModel::NodeOfHandle(quint32 handle) const
{
    return handle ? FNodes.value(handle, nullptr) : nullptr;
}

QModelIndex TBuddyTreeModel::IndexOfHandle(quint32 handle) const
{
    return IndexOf(NodeOfHandle(handle));
}

QModelIndex TBuddyTreeModel::OnlineIndex() const
{
    return IndexOf(FOnline);
}

QModelIndex TBuddyTreeModel::OfflineIndex() const
{
    return IndexOf(FOffline);
}

QModelIndexList TBuddyTreeModel::IndexesOfPerson(const QByteArray &messengerId) const
{
    QModelIndexList result;
    const auto &persons = ByPerson();
    // QMultiHash keeps equal keys next to each other, so the walk starts at the first match and
    // ends as soon as the key changes.
    for (auto it = persons.constFind(messengerId); it != persons.cend() && it.key() == messengerId; ++it)
        result.append(IndexOf(it.value()));
    return result;
}

bool TBuddyTreeModel::PseudoGroupsShown() const
{
    return FUser.BuddyAlign == 1 || (FUser.BuddyAlign == 0 && FUser.BuddyView == 1);
}

// Goes through the person's nodes, usually a handful, rather than through the children of a
// possibly large group.
bool TBuddyTreeModel::HasChildOfPerson(const TNode *parent, const QByteArray &messengerId) const
{
    const auto &persons = ByPerson();
    for (auto it = persons.constFind(messengerId); it != persons.cend() && it.key() == messengerId; ++it)
        if (it.value()->Parent == parent)
            return true;
    return false;
}

// --- Node creation and removal ---

std::unique_ptr<TBuddyTreeModel::TNode> TBuddyTreeModel::MakeNode(TNode *parent, int state, int image, int kind,
                                                                  const QByteArray &groupId,
                                                                  const QByteArray &uid) const
{
    auto node = std::make_unique<TNode>();
    node->Handle = NextHandle();
    node->State = state;
    node->Image = image;
    node->Kind = kind;
    node->GroupID = groupId;
    node->UID = uid;
    node->Parent = parent ? parent : FRoot.get();
    return node;
}

// While the person index is not built, the node is left out of it: the walk in ByPerson will find
// it, and adding it here as well would list it twice.
void TBuddyTreeModel::Register(TNode *node)
{
    FNodes.insert(node->Handle, node);
    if (FPersonsIndexed && node->IsPerson())
        FByPerson.insert(node->UID, node);
}

// Fills the index on the first lookup after it was left unbuilt, with an explicit stack instead of
// recursion. It does not clear FByPerson first, so whoever resets FPersonsIndexed to false must
// leave the hash empty.
const QMultiHash<QByteArray, TBuddyTreeModel::TNode *> &TBuddyTreeModel::ByPerson() const
{
    if (FPersonsIndexed)
        return FByPerson;
    FByPerson.reserve(FNodes.size());
    std::vector<const TNode *> pending{FRoot.get()};
    while (!pending.empty()) {
        const TNode *node = pending.back();
        pending.pop_back();
        for (const auto &child : node->Children) {
            if (child->IsPerson())
                FByPerson.insert(child->UID, child.get());
            if (!child->Children.empty())
                pending.push_back(child.get());
        }
    }
    FPersonsIndexed = true;
    return FByPerson;
}

// The record must already be in the user's lists, because PlaceAmong resolves it by the ids given
// here to find the row. A null parent means the root.
TBuddyTreeModel::TNode *TBuddyTreeModel::NewNode(TNode *parent, int state, int image, int kind,
                                                 const QByteArray &groupId, const QByteArray &uid)
{
    std::unique_ptr<TNode> node = MakeNode(parent, state, image, kind, groupId, uid);
    parent = node->Parent;
    TNode *raw = node.get();
    raw->Row = PlaceAmong(parent, raw);
    if (!FResetting)
        beginInsertRows(IndexOf(parent), raw->Row, raw->Row);
    parent->Children.insert(parent->Children.begin() + raw->Row, std::move(node));
    // The siblings pushed down are renumbered, and the node registered, before endInsertRows,
    // since views react to that call by asking for indexes and data.
    for (int i = raw->Row + 1; i < int(parent->Children.size()); ++i)
        parent->Children[i]->Row = i;
    Register(raw);
    if (!FResetting)
        endInsertRows();
    return raw;
}

int TBuddyTreeModel::PlaceAmong(TNode *parent, const TNode *node)
{
    auto &children = parent->Children;
    // A binary search needs a sorted level. If this one is not, or a reset is running, the node
    // goes to the end and the level is marked for SortTree.
    if (FResetting || FSortAll || FDirty.contains(parent->Handle)) {
        FDirty.insert(parent->Handle);
        return int(children.size());
    }
    // After the last sibling that does not sort after it, as the stable sort would place it.
    const TSortItem placed = SortItemOf(node);
    // Finds the first child that sorts after the node. With siblings A, C, C, E a new C gets row
    // 3, behind its equals and before E.
    const auto at = std::partition_point(children.begin(), children.end(), [&](const auto &child) {
        return Compare(placed, SortItemOf(child.get())) >= 0;
    });
    return int(at - children.begin());
}

// The node object and its handle survive the move, so selection and expansion stay with it and
// neither lookup needs a change. A node already under parent is left as it is, ids included.
void TBuddyTreeModel::MoveNode(TNode *node, TNode *parent, TBuddyInfo &record)
{
    TNode *from = node->Parent;
    if (from == parent)
        return;
    // The ids must be switched before PlaceAmong, which sorts the node by the record they resolve
    // to.
    node->GroupID = record.GroupID();
    node->Kind = record.Kind();
    const int row = node->Row;
    const int destination = PlaceAmong(parent, node);
    // The destination counts rows as they are before the move. It needs no correction for the row
    // taken out, because the two parents are known to differ here.
    if (!FResetting)
        beginMoveRows(IndexOf(from), row, row, IndexOf(parent), destination);
    std::unique_ptr<TNode> owned = std::move(from->Children[row]);
    from->Children.erase(from->Children.begin() + row);
    for (int i = row; i < int(from->Children.size()); ++i)
        from->Children[i]->Row = i;
    parent->Children.insert(parent->Children.begin() + destination, std::move(owned));
    for (int i = destination; i < int(parent->Children.size()); ++i)
        parent->Children[i]->Row = i;
    node->Parent = parent;
    record.SetTreeItem(node->Handle);
    if (!FResetting)
        endMoveRows();
}

// Keeps a burst of changes from causing one repaint each. If rows 2, 5 and 9 of a parent change in
// that order, row 2 is announced at once and a single notice for rows 5 to 9 follows from
// FlushChanged. During a reset nothing is sent, as views reread everything afterwards.
void TBuddyTreeModel::NotifyChanged(TNode *node)
{
    if (FResetting || !node || !node->Parent)
        return;
    const quint32 parent = node->Parent->Handle;
    if (!FNotifiedParents.contains(parent)) {
        FNotifiedParents.insert(parent);
        const QModelIndex index = IndexOf(node);
        emit dataChanged(index, index);
    } else {
        FPendingChanges[parent].insert(node->Handle);
    }
    // The flush is queued even when nothing is pending, because it also empties FNotifiedParents;
    // otherwise the next change under this parent would not go out at once.
    if (!FFlushQueued) {
        FFlushQueued = true;
        QMetaObject::invokeMethod(this, &TBuddyTreeModel::FlushChanged, Qt::QueuedConnection);
    }
}

void TBuddyTreeModel::FlushChanged()
{
    // The state is reset and the pending set taken out before anything is emitted, so a slot that
    // calls NotifyChanged starts a new round and does not alter the hash being walked.
    FFlushQueued = false;
    FNotifiedParents.clear();
    const auto pending = std::exchange(FPendingChanges, {});
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        // One notice per parent for the rows between the first and the last that changed.
        const TNode *parent = nullptr;
        int first = -1, last = -1;
        for (quint32 handle : it.value()) {
            const TNode *node = NodeOfHandle(handle);
            // Handles are kept instead of pointers because a node may be gone by now. One that has
            // moved to another parent is skipped too, as its row no longer counts in this level.
            if (!node || (node->Parent && node->Parent->Handle != it.key()))
                continue;
            parent = node->Parent;
            first = first < 0 ? node->Row : std::min(first, node->Row);
            last = std::max(last, node->Row);
        }
        if (parent)
            emit dataChanged(index(first, 0, IndexOf(parent)), index(last, 0, IndexOf(parent)));
    }
}

TBuddyTreeModel::TNode *TBuddyTreeModel::AddGroupUnder(TNode *parent, TGroupInfo &group, int state, int image)
{
    TNode *node = NewNode(parent, state, image, group.Kind(), group.GroupID(), {});
    group.SetTreeItem(node->Handle);
    return node;
}

// The record's TreeItem names the node created last; when a record is shown by several nodes, the
// earlier ones are reached through ByPerson.
TBuddyTreeModel::TNode *TBuddyTreeModel::AddBuddyUnder(TNode *parent, TBuddyInfo &buddy, int state)
{
    TNode *node = NewNode(parent, state, 0, buddy.Kind(), buddy.GroupID(), buddy.UID());
    buddy.SetTreeItem(node->Handle);
    return node;
}

// Takes a node and all its descendants out of the lookups and detaches their records, but frees
// nothing. It must run while the nodes are still alive, that is before the parent's child list
// drops them.
void TBuddyTreeModel::ForgetSubtree(TNode *node)
{
    for (const auto &child : node->Children)
        ForgetSubtree(child.get());
    FNodes.remove(node->Handle);
    // Removes just this pair, so the person's other nodes stay in the index.
    if (FPersonsIndexed && node->IsPerson())
        FByPerson.remove(node->UID, node);
    ReleaseRecord(node);
    if (node == FOnline)
        FOnline = nullptr;
    if (node == FOffline)
        FOffline = nullptr;
}

// Node and its whole subtree are destroyed by the erase, so callers must not use the pointer
// afterwards. The level needs no new sort, since taking a row out keeps the rest in order.
void TBuddyTreeModel::RemoveNode(TNode *node)
{
    if (!node || node == FRoot.get())
        return;
    TNode *parent = node->Parent;
    const int row = node->Row;
    if (!FResetting)
        beginRemoveRows(IndexOf(parent), row, row);
    ForgetSubtree(node);
    parent->Children.erase(parent->Children.begin() + row);
    for (int i = row; i < int(parent->Children.size()); ++i)
        parent->Children[i]->Row = i;
    if (!FResetting)
        endRemoveRows();
}

void TBuddyTreeModel::Repoint(TNode *node, TBuddyInfo &buddy)
{
    node->GroupID = buddy.GroupID();
    node->Kind = buddy.Kind();
    buddy.SetTreeItem(node->Handle);
    // The new record may sort differently, but the node keeps its row for now; the mark makes
    // SortTree check this level.
    FDirty.insert(node->Parent->Handle);
    const QModelIndex index = IndexOf(node);
    emit dataChanged(index, index);
}

// Clears TreeItem only if it still names this node. If the record has meanwhile been given to node
// 15, removing its older node 12 must not wipe the 15.
void TBuddyTreeModel::ReleaseRecord(const TNode *node) const
{
    if (node->IsPerson()) {
        if (TBuddyInfo *buddy = Buddy(node); buddy && buddy->TreeItem() == node->Handle)
            buddy->SetTreeItem(0);
    } else if (TGroupInfo *group = Group(node); group && group->TreeItem() == node->Handle) {
        group->SetTreeItem(0);
    }
}

// Sends no row notices, so it belongs inside a model reset. Every TNode pointer and handle taken
// before is invalid afterwards.
void TBuddyTreeModel::ClearNodes()
{
    // The records that name a node of this tree stop naming it, found by their handles (not by
    // looking each node's record up); the lookups go whole below.
    if (!FNodes.isEmpty()) {
        const TBuddyInfoList &buddies = FUser.BuddyList();
        for (int i = 0; i < buddies.Count(); ++i)
            if (TBuddyInfo *buddy = buddies.Item(i); FNodes.contains(buddy->TreeItem()))
                buddy->SetTreeItem(0);
        TGroupInfoList &groups = FUser.GroupList();
        for (int i = 0; i < groups.Count(); ++i)
            if (TGroupInfo *group = groups.Item(i); FNodes.contains(group->TreeItem()))
                group->SetTreeItem(0);
        for (TGroupInfo *pseudo : {&groups.OnlineGroup(), &groups.OfflineGroup()})
            if (FNodes.contains(pseudo->TreeItem()))
                pseudo->SetTreeItem(0);
    }
    FRoot->Children.clear();
    FNodes.clear();
    FByPerson.clear();
    // An empty index is complete for an empty tree, so nodes registered from here on are added to
    // it directly.
    FPersonsIndexed = true;
    FOnline = FOffline = nullptr;
    FDirty.clear();
    // Makes PlaceAmong append while the tree is refilled, leaving one sort for the end.
    FSortAll = true;
    FPendingChanges.clear();
}

// --- Sorting ---

TBuddyTreeModel::TSortItem TBuddyTreeModel::SortItemOf(const TNode *node) const
{
    return node->IsPerson() ? TSortItem{node, Buddy(node), nullptr} : TSortItem{node, nullptr, Group(node)};
}

// Works on records looked up beforehand and returns a negative value when x comes first. The order
// of the tests matters: each later branch dereferences records that the first test has shown to
// exist.
int TBuddyTreeModel::Compare(const TSortItem &x, const TSortItem &y)
{
    const TNode *a = x.Node, *b = y.Node;
    const bool dataA = x.Buddy || x.Group;
    const bool dataB = y.Buddy || y.Group;
    // Nodes whose record no longer resolves go behind the others; two of them count as equal and
    // keep their order.
    if (!dataA || !dataB)
        return dataA == dataB ? 0 : (dataA ? -1 : 1);
    static constexpr auto groupLike = [](int s) {
        return s == NodeGroup || s == NodeOnline || s == NodeOffline || s == NodeDistGroup;
    };
    if (groupLike(a->State) && groupLike(b->State))
        return TGroupInfoList::CompareGroup(a->State, b->State, *x.Group, *y.Group);
    // Organisation members by their numeric order, then name.
    if (a->State == NodeTeamMember && b->State == NodeTeamMember)
        return TBuddyInfoList::CompareBuddyEx(*x.Buddy, *y.Buddy, false, false, false);
    if (a->State == b->State && a->IsPerson())
        return TBuddyInfoList::CompareBuddy(*x.Buddy, *y.Buddy);
    if (a->State == NodeTeamUnit && b->State == NodeTeamUnit)
        return TGroupInfoList::CompareTeamGroup(*x.Group, *y.Group);
    // Inside a group its people come before its sub-groups; other pairs keep their order.
    if (a->IsPerson() != b->IsPerson())
        return a->IsPerson() ? -1 : 1;
    return 0;
}

int TBuddyTreeModel::Compare(const TNode *a, const TNode *b) const
{
    return Compare(SortItemOf(a), SortItemOf(b));
}

int TBuddyTreeModel::TV_BuddyCompare(const QModelIndex &a, const QModelIndex &b) const
{
    return Compare(NodeOf(a), NodeOf(b));
}

// Comparing neighbours is enough, and equal ones pass, which matches the stable sort: a level
// accepted here would come out of SortLevel unchanged.
bool TBuddyTreeModel::InOrder(const std::vector<TSortItem> &items)
{
    for (size_t i = 1; i < items.size(); ++i)
        if (Compare(items[i - 1], items[i]) > 0)
            return false;
    return true;
}

// Items must hold each child exactly once, because a child missing from it would be destroyed when
// the new list replaces the old.
void TBuddyTreeModel::SortLevel(TNode *node, std::vector<TSortItem> &items)
{
    std::stable_sort(items.begin(), items.end(), [](const TSortItem &x, const TSortItem &y) { return Compare(x, y) < 0; });
    std::vector<std::unique_ptr<TNode>> children;
    children.reserve(items.size());
    // Row still holds the old position here and serves as the source index. For children A, B, C
    // sorted to C, A, B the entries 2, 0 and 1 are taken in turn; only then are the rows
    // renumbered.
    for (const TSortItem &item : items)
        children.push_back(std::move(node->Children[size_t(item.Node->Row)]));
    node->Children = std::move(children);
    for (int i = 0; i < int(node->Children.size()); ++i)
        node->Children[i]->Row = i;
}

void TBuddyTreeModel::SortAll()
{
    FSortAll = true;
    SortTree();
}

void TBuddyTreeModel::SortTree()
{
    // Only levels that changed can be out of order; nothing is announced when all are in order.
    std::vector<TNode *> levels;
    if (FSortAll) {
        std::vector<TNode *> pending{FRoot.get()};
        while (!pending.empty()) {
            TNode *node = pending.back();
            pending.pop_back();
            levels.push_back(node);
            for (const auto &child : node->Children)
                if (!child->Children.empty())
                    pending.push_back(child.get());
        }
    } else {
        // Handle 0 stands for the root, which is not in FNodes. Levels whose node was removed
        // since they were marked no longer resolve and drop out.
        for (quint32 handle : std::as_const(FDirty))
            if (TNode *node = handle ? NodeOfHandle(handle) : FRoot.get())
                levels.push_back(node);
    }
    // Cleared even if nothing turns out to need sorting: every marked level is then known to be in
    // order, and PlaceAmong can search it again.
    FSortAll = false;
    FDirty.clear();
    // Each child's record is looked up once per level, not once per comparison.
    std::vector<std::pair<TNode *, std::vector<TSortItem>>> unsorted;
    for (TNode *node : levels) {
        std::vector<TSortItem> items;
        items.reserve(node->Children.size());
        for (const auto &child : node->Children)
            items.push_back(SortItemOf(child.get()));
        if (!InOrder(items))
            unsorted.emplace_back(node, std::move(items));
    }
    if (unsorted.empty())
        return;
    if (!FResetting)
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read only after layoutAboutToBeChanged, because views and proxy models may create persistent
    // indexes in answer to that signal and these have to be carried over as well.
    const QModelIndexList before = FResetting ? QModelIndexList() : persistentIndexList();
    for (auto &[node, items] : unsorted)
        SortLevel(node, items);
    if (FResetting)
        return;
    QModelIndexList after;
    after.reserve(before.size());
    // The sort moves owning pointers, not the nodes, so the old indexes still point at live nodes,
    // and IndexOf gives each one its new row.
    for (const QModelIndex &index : before)
        after.append(IndexOf(NodeOf(index)));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TBuddyTreeModel::Finish(bool Refresh)
{
    if (Refresh)
        emit refreshRequested();
}

// --- Presence icon ---

int TBuddyTreeModel::GetStatusImageIndex(const QByteArray &StatusCode, const QByteArray &BlockFlag,
                                         const QByteArray &MessengerID, const QByteArray &Sex, int RelationState,
                                         const QByteArray &ownUserId)
{
    // Block and relation are tested before the status, so a blocked person, or one whose relation
    // state is not 3, gets picture 6 whatever the status. An empty flag or N in either case means
    // not blocked, and the user's own entry passes without the relation state.
    if (!BlockFlag.isEmpty() && BlockFlag.toUpper() != "N")
        return 6;
    if (RelationState != 3 && MessengerID != ownUserId)
        return 6;
    static constexpr std::array<int, StatusCount> male{6, 7, 9, 11, 11, 12, 13, 14, 15};
    static constexpr std::array<int, StatusCount> female{6, 8, 10, 11, 11, 12, 13, 14, 15};
    // Status index 1 gives picture 8 for sex F and 7 otherwise, index 2 gives 10 or 9; for the
    // other indexes both tables agree. An unknown code is treated as index 0, picture 6.
    int index = StatusIndexOf(StatusCode);
    if (index < 0 || index >= StatusCount)
        index = 0;
    return Sex.toUpper() == "F" ? female[index] : male[index];
}

int TBuddyTreeModel::GetStatusImageIndex(const TBuddyInfo &buddy) const
{
    return GetStatusImageIndex(buddy.StatusCode(), buddy.BlockFlag(), buddy.UID(), buddy.Sex(), buddy.RelationState(),
                               Cp949::fromUnicode(FUser.UserID));
}

QIcon TBuddyTreeModel::PngIcon(const QString &path)
{
    // Read as PNG by name: looking into the file for its format loads every image plug-in.
    return QIcon(QPixmap::fromImage(QImage(path, "PNG")));
}

const QIcon &TBuddyTreeModel::ImageOf(int imageIndex)
{
    // Loaded once, on the first call, which must come after the GUI application object exists
    // because pixmaps need it. The resources are registered first, or the paths would not open.
    static const std::array<QIcon, ImageCount> images = [] {
        InitTreeResources();
        std::array<QIcon, ImageCount> result;
        // The number is padded to two digits, so picture 7 is read from IL_Buddy_07.png.
        for (int i = 0; i < ImageCount; ++i)
            result[i] = PngIcon(QStringLiteral(":/tree/IL_Buddy_%1.png").arg(i, 2, 10, QLatin1Char('0')));
        return result;
    }();
    // An index outside the list falls back to picture 0.
    return images[imageIndex >= 0 && imageIndex < ImageCount ? imageIndex : 0];
}
