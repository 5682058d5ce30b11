/*
 * Owns the groups in a vector and mirrors them in three lookup indexes and a parent-to-children
 * map that hold plain pointers to the same objects. A group comes in through AddGroup, which
 * stores it before indexing it, and goes out by being unindexed before it is erased, so no index
 * entry outlives its group. Index keys are rebuilt from the group's id, parent, organisation, name
 * and kind, so those fields must be the same at removal as they were at indexing. The three
 * built-in groups are plain members outside the vector, so counts and searches over the list do
 * not see them. Buddy additions waiting for a group sit in a separate queue that is sent and
 * deleted by key.
 */
#include "core/GroupInfoList.h"

#include "core/BuddyInfoList.h"

#include <QSet>
#include <algorithm>

// These ids are built at run time during static initialisation, so a TGroupInfoList that is itself
// a global in another source file could be constructed before them.
const QByteArray TGroupInfoList::OnlineGroupID = QByteArray(20, '@') + "ONLINE";
const QByteArray TGroupInfoList::OfflineGroupID = QByteArray(20, '@') + "OFFLINE";
const QByteArray TGroupInfoList::MailboxGroupID = QByteArray(20, '@') + "MAILBOX";

// Keys are built on every lookup: one allocation each.
static void AppendKind(QByteArray &key, int kind)
{
    // One digit is appended directly, without the temporary array that number() makes. The text is
    // the same either way: 7 gives "7" and 12 gives "12".
    if (kind >= 0 && kind < 10)
        key.append(char('0' + kind));
    else
        key.append(QByteArray::number(kind));
}

QByteArray KindKey(const QByteArray &id, int kind)
{
    QByteArray key;
    // Room for the underscore and a kind of up to three characters; a longer one just makes the
    // array grow. Id "A1" with kind 3 gives "A1_3".
    key.reserve(id.size() + 4);
    key.append(id).append('_');
    AppendKind(key, kind);
    return key;
}

QByteArray GroupMemberKey(QByteArrayView groupId, QByteArrayView uid, int kind)
{
    QByteArray key;
    key.reserve(groupId.size() + uid.size() + 5);
    key.append(groupId).append('_').append(uid).append('_');
    AppendKind(key, kind);
    return key;
}

static QByteArray NameKey(const QByteArray &prefix, const QByteArray &name, int kind)
{
    return prefix + '_' + name + '_' + QByteArray::number(kind);
}

// Names are held as code page 949 bytes, the form DefaultGroupName also produces, so names can be
// compared byte by byte.
static void InitBuiltIn(TGroupInfo &group, int kind, const QByteArray &id, const QString &name)
{
    group.SetKind(kind);
    group.SetGroupID(id);
    group.SetName(Cp949::fromUnicode(name));
}

TGroupInfoList::TGroupInfoList()
{
    InitBuiltIn(FOnlineGroup, 4, OnlineGroupID, QStringLiteral("온라인 사용자"));
    InitBuiltIn(FOfflineGroup, 5, OfflineGroupID, QStringLiteral("오프라인 사용자"));
    InitBuiltIn(FMailboxGroup, 6, MailboxGroupID, QStringLiteral("받은 편지함으로 이동"));
}

TGroupInfoList::~TGroupInfoList()
{
    Clear();
}

static void ClearCopyMarks(TGroupInfo &group)
{
    group.SetTreeItem(0);
    group.SetExpanded(0);
    group.SetTreeFlag(0);
    group.SetTreeMark(0);
}

// The copy gets its own group objects but neither the waiting requests nor the buddy list. Until
// SetBuddies is called on it, deleting groups from the copy removes no buddies.
std::unique_ptr<TGroupInfoList> TGroupInfoList::CreateCopy(const TGroupInfoList &source)
{
    auto copy = std::make_unique<TGroupInfoList>();
    for (const auto &group : source.FItems) {
        if (!group->CopyFlag())
            continue;
        auto duplicate = std::make_unique<TGroupInfo>(*group);
        ClearCopyMarks(*duplicate);
        // Moving the unique_ptr on the next line hands over ownership but leaves the object where
        // it is, so the pointer indexed here stays valid.
        copy->Index(duplicate.get());
        copy->FItems.push_back(std::move(duplicate));
    }
    copy->FOnlineGroup = source.FOnlineGroup;
    copy->FOfflineGroup = source.FOfflineGroup;
    copy->FMailboxGroup = source.FMailboxGroup;
    for (TGroupInfo *builtIn : {&copy->FOnlineGroup, &copy->FOfflineGroup, &copy->FMailboxGroup})
        ClearCopyMarks(*builtIn);
    return copy;
}

void TGroupInfoList::Clear()
{
    // The indexes and the child map are emptied before FItems frees the groups they point to. The
    // built-in groups and the buddy list pointer are kept.
    FIdIndex.Clear();
    FOrgNameIndex.Clear();
    FParentNameIndex.Clear();
    FChildren.clear();
    FItems.clear();
    FRequests.clear();
}

void TGroupInfoList::Index(TGroupInfo *group)
{
    const int kind = group->Kind();
    FIdIndex.AddConnectReplace(KindKey(group->GroupID(), kind), group);
    FOrgNameIndex.AddConnectReplace(NameKey(group->OrgCode(), group->Name(), kind), group);
    FParentNameIndex.AddConnectReplace(NameKey(group->ParentID(), group->Name(), kind), group);
    // Top-level groups are not entered in the child map, so asking for the sub-groups of an empty
    // id finds none.
    if (!group->ParentID().isEmpty())
        FChildren[KindKey(group->ParentID(), kind)].push_back(group);
}

void TGroupInfoList::Unindex(TGroupInfo *group)
{
    const int kind = group->Kind();
    FIdIndex.DeleteConnect(KindKey(group->GroupID(), kind), group);
    FOrgNameIndex.DeleteConnect(NameKey(group->OrgCode(), group->Name(), kind), group);
    FParentNameIndex.DeleteConnect(NameKey(group->ParentID(), group->Name(), kind), group);
    if (!group->ParentID().isEmpty()) {
        const QByteArray key = KindKey(group->ParentID(), kind);
        auto it = FChildren.find(key);
        if (it != FChildren.end()) {
            // Only this pointer is taken out, which keeps the siblings in their order. An entry
            // left without children is dropped, so the map holds no empty lists.
            std::erase(it.value(), group);
            if (it.value().empty())
                FChildren.erase(it);
        }
    }
}

// Only groups of kind 1 keep a child count. The parent is looked up in the id index, so it must
// already be listed when a child is added for that child to be counted.
void TGroupInfoList::AdjustParentChildCount(const TGroupInfo &group, int delta)
{
    if (group.Kind() != 1 || group.ParentID().isEmpty())
        return;
    if (TGroupInfo *parent = FindGroup(group.ParentID(), 1))
        parent->SetChildCount(parent->ChildCount() + delta);
}

// The pointer is passed by reference so that a refused group stays with the caller. A group
// refused as a duplicate still has its tree marks reset and its CopyFlag set.
int TGroupInfoList::AddGroup(std::unique_ptr<TGroupInfo> &group, bool checkDuplicate)
{
    if (!group || group->GroupID().isEmpty())
        return -1;
    int result = -1;
    if (!checkDuplicate || !FindGroup(group->GroupID(), group->Kind())) {
        // The move below leaves the caller's pointer null, so the address is saved first for
        // indexing.
        TGroupInfo *added = group.get();
        FItems.push_back(std::move(group));
        // The result is the size after adding, so the new group sits at index result - 1: the
        // fourth group returns 4 and is Item(3).
        result = int(FItems.size());
        Index(added);
        AdjustParentChildCount(*added, 1);
        added->SetTreeFlag(0);
        added->SetTreeMark(0);
        added->SetTreeMark2(0);
        added->SetCopyFlag(1);
        return result;
    }
    group->SetTreeFlag(0);
    group->SetTreeMark(0);
    group->SetTreeMark2(0);
    group->SetCopyFlag(1);
    return result;
}

void TGroupInfoList::DeleteMatching(const QByteArray &groupId, int kind)
{
    const bool any = groupId == "-1";
    // Walking from the end lets erase shift only entries that were already visited, so none is
    // skipped.
    for (auto i = qsizetype(FItems.size()) - 1; i >= 0; --i) {
        TGroupInfo *group = FItems[i].get();
        if (group->Kind() != kind || (!any && group->GroupID() != groupId))
            continue;
        // Each group's own id: removing by the requested id would leave the buddies of every
        // group behind when all groups of a kind go.
        if (FBuddies)
            FBuddies->DeleteGroupBuddies(QByteArray(), group->GroupID(), KindSet({kind}));
        // Both calls read the group's fields, so they come before the erase that frees it.
        // Unindexing also keeps a later round from finding a freed parent when the counts are
        // adjusted.
        AdjustParentChildCount(*group, -1);
        Unindex(group);
        FItems.erase(FItems.begin() + i);
    }
}

int TGroupInfoList::DeleteGroup(const QByteArray &groupId, int kind)
{
    if (groupId != "-1") {
        // The ids are collected before anything is deleted, because each deletion changes the
        // child map they come from. They come level by level, so going backwards removes the
        // deepest first: if G holds A and B, and A holds C, the order is C, B, A and then G.
        const QByteArrayList below = SubGroupIds(groupId, kind);
        for (auto it = below.crbegin(); it != below.crend(); ++it)
            DeleteMatching(*it, kind);
    }
    DeleteMatching(groupId, kind);
    return Count();
}

// Works on the organisation's own groups only: buddies, sub-groups found by parent id and child
// counts are not touched, and the result is 0 however many groups went.
int TGroupInfoList::DeleteOrgGroups(const QByteArray &orgCode, int kind)
{
    for (auto i = qsizetype(FItems.size()) - 1; i >= 0; --i) {
        TGroupInfo *group = FItems[i].get();
        if (group->Kind() == kind && group->OrgCode() == orgCode) {
            Unindex(group);
            FItems.erase(FItems.begin() + i);
        }
    }
    return 0;
}

// The pointer stays valid while the list grows, because the vector moves only the owning pointers.
// It ends when the group is deleted or the list is cleared.
TGroupInfo *TGroupInfoList::FindGroup(const QByteArray &groupId, int kind) const
{
    return FIdIndex.Find(KindKey(groupId, kind));
}

TGroupInfo *TGroupInfoList::GetGroupById(const QByteArray &groupId, int kind) const
{
    return groupId.isEmpty() ? nullptr : FindGroup(groupId, kind);
}

TGroupInfo *TGroupInfoList::FindGroupByName(const QByteArray &orgCode, const QByteArray &name, int kind) const
{
    return FOrgNameIndex.Find(NameKey(orgCode, name, kind));
}

void TGroupInfoList::FindGroupsByName(const QByteArray &orgCode, const QByteArray &text,
                                      std::vector<TGroupInfo *> *result, TKinds kinds) const
{
    // Matches are appended to what the vector already holds; nothing is cleared first.
    if (!result)
        return;
    // The organisation restricts the search only when kind 3 is asked for alone. With kinds 1 and
    // 3 together, orgCode is ignored.
    const bool orgOnly = kinds == KindSet({3});
    for (const auto &group : FItems) {
        if (!InKinds(kinds, group->Kind()) || (orgOnly && group->OrgCode() != orgCode))
            continue;
        if (group->Name().contains(text))
            result->push_back(group.get());
    }
}

bool TGroupInfoList::GroupNameExists(const QByteArray &parentId, const QByteArray &name, int kind) const
{
    return FParentNameIndex.Find(NameKey(parentId, name, kind)) != nullptr;
}

int TGroupInfoList::CountGroupsOfKind(int kind) const
{
    return int(std::count_if(FItems.begin(), FItems.end(), [&](const auto &g) { return g->Kind() == kind; }));
}

// Counts direct children only; SubGroupIds reaches the deeper levels.
int TGroupInfoList::CountSubGroups(const QByteArray &parentId, int kind) const
{
    const auto it = FChildren.constFind(KindKey(parentId, kind));
    return it == FChildren.cend() ? 0 : int(it.value().size());
}

TGroupInfo *TGroupInfoList::GetParentGroup(const TGroupInfo *group) const
{
    if (!group || group->Kind() != 3)
        return nullptr;
    return GetGroupById(group->ParentID(), 3);
}

// Climbs from the group through its parent ids. With C under B and B under A, the first step reads
// B and the second reads A, so C counts as below A. The ancestor itself need not be listed, since
// only ids are compared, and a group is not below itself.
bool TGroupInfoList::IsSubGroup(const QByteArray &groupId, const QByteArray &ancestorId, int kind) const
{
    if (groupId.isEmpty() || groupId == ancestorId)
        return false;
    // Server data may hold a parent loop; a chain longer than the list cannot be a tree path.
    QByteArray current = groupId;
    for (std::size_t steps = 0; steps <= FItems.size(); ++steps) {
        const TGroupInfo *group = FindGroup(current, kind);
        if (!group)
            return false;
        const QByteArray parent = group->ParentID();
        if (parent.isEmpty())
            return false;
        if (parent == ancestorId)
            return true;
        current = parent;
    }
    return false;
}

QByteArrayList TGroupInfoList::SubGroupIds(const QByteArray &groupId, int kind) const
{
    QByteArrayList ids;
    if (groupId.isEmpty())
        return ids;
    QSet<QByteArray> seen{groupId};
    // The result doubles as the work queue: -1 stands for groupId itself, then each id found is
    // expanded in turn until no new ones appear.
    for (qsizetype next = -1; next < ids.size(); ++next) {
        // This may refer into ids, which can move when it grows, so it is used only for the key,
        // before the loop below appends.
        const QByteArray &parent = next < 0 ? groupId : ids[next];
        const auto it = FChildren.constFind(KindKey(parent, kind));
        if (it == FChildren.cend())
            continue;
        for (const TGroupInfo *child : it.value()) {
            const QByteArray id = child->GroupID();
            if (!seen.contains(id)) {
                seen.insert(id);
                ids.append(id);
            }
        }
    }
    return ids;
}

static QByteArray DefaultGroupName()
{
    return Cp949::fromUnicode(QStringLiteral("새 그룹"));
}

void TGroupInfoList::GetNewGroupName(const QByteArray *baseName, int kind, QByteArray &name) const
{
    // Copied before name is written, so the caller may pass the same array as baseName and name.
    const QByteArray base = baseName ? *baseName : DefaultGroupName();
    name = base;
    // Tries the plain name first, then numbers from 1: with "Team" and "Team 1" taken, the result
    // is "Team 2". Only groups without an organisation code are checked.
    for (int n = 1; FindGroupByName(QByteArray(), name, kind); ++n)
        name = base + ' ' + QByteArray::number(n);
}

void TGroupInfoList::GetNewSubGroupName(const QByteArray &parentId, const QByteArray *baseName, int kind,
                                        QByteArray &name) const
{
    const QByteArray base = baseName ? *baseName : DefaultGroupName();
    name = base;
    // Here a name has to be free only among the groups with the same parent, so two parents may
    // each have a "Team 1".
    for (int n = 1; GroupNameExists(parentId, name, kind); ++n)
        name = base + ' ' + QByteArray::number(n);
}

// Requests are stored with cut texts, so lookups cut their key the same way; otherwise a key of
// 300 bytes would never match its stored form.
static QByteArray Cut255(const QByteArray &text)
{
    return Cp949::cut(text, 255);
}

void TGroupInfoList::AddGroupRequest(const QByteArray &key, const QByteArray &buddyId, const QByteArray &extra)
{
    if (!buddyId.isEmpty())
        FRequests.push_back({Cut255(key), Cut255(buddyId), Cut255(extra)});
}

void TGroupInfoList::DeleteGroupRequest(const QByteArray &key)
{
    const QByteArray stored = Cut255(key);
    std::erase_if(FRequests, [&](const TGroupRequest &r) { return r.Key == stored; });
}

void TGroupInfoList::DoGroupRequest(const QByteArray &key, const QByteArray &newGroupId,
                                    const TSendBuddyAdd &sendBAD) const
{
    if (!sendBAD)
        return;
    const QByteArray stored = Cut255(key);
    // Requests go out in the order they were added, and the first failure ends the run. They stay
    // queued afterwards, until DeleteGroupRequest is called. The callback must not add or delete
    // requests, because this loop is walking them.
    for (const TGroupRequest &request : FRequests) {
        if (request.Key == stored && sendBAD(request.BuddyId, newGroupId, request.Extra, 1) <= 0)
            return;
    }
}

void TGroupInfoList::GetGroupName(const TGroupInfo *group, QByteArray &name)
{
    name = group ? group->Name() : QByteArray();
}

void TGroupInfoList::ChangeOnlineCount(int kind, const QByteArray &groupId, bool increment)
{
    TGroupInfo *group = FindGroup(groupId, kind);
    if (!group)
        return;
    const int count = group->OnlineCount() + (increment ? 1 : -1);
    // The count stops at 0, so a surplus decrement does not make it negative.
    group->SetOnlineCount(std::max(0, count));
}

static int Order(const QByteArray &a, const QByteArray &b)
{
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Sorts kind 6 first, then 3, and puts 4 last; the other kinds mix by name in between. Each test
// relies on the ones above it: once 6 and 3 are dealt with, a 4 on either side settles the order.
// Within kind 6 the SortKey decides before the name.
int TGroupInfoList::CompareGroup(int kindA, int kindB, const TGroupInfo &a, const TGroupInfo &b)
{
    if (kindA == kindB) {
        if (kindA == 6 && a.SortKey() != b.SortKey())
            return Order(a.SortKey(), b.SortKey());
        return Order(a.Name(), b.Name());
    }
    if (kindA == 6)
        return -1;
    if (kindB == 6)
        return 1;
    if (kindA == 3)
        return -1;
    if (kindB == 3 || kindA == 4)
        return 1;
    if (kindB == 4)
        return -1;
    return Order(a.Name(), b.Name());
}

int TGroupInfoList::CompareTeamGroup(const TGroupInfo &a, const TGroupInfo &b)
{
    // The order text is compared as bytes, not as a number, so "10" comes before "9". Equal texts
    // fall through to the id and then to the name.
    if (const int c = Order(a.SortOrder(), b.SortOrder()))
        return c;
    if (const int c = Order(a.GroupID(), b.GroupID()))
        return c;
    return Order(a.Name(), b.Name());
}
