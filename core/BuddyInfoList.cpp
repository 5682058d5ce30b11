/*
 * Keeps person records in one owning vector, with three indexes of raw pointers into it: by person
 * and kind, by group and kind, and by group, person and kind together. AddBuddy indexes a record
 * and, on request, brings it into line with the person's other copies. Setters and status changes
 * reach the copies through ForEachCopy, and deletions go through DeleteWhere, which unindexes
 * records before destroying them. The paired group list's online counters move with synchronised
 * additions, full deletions and counted status changes, so a status code written straight into a
 * record leaves them behind.
 */
#include "core/BuddyInfoList.h"

#include "core/GroupInfoList.h"
#include "core/UserInfo.h"
#include "core/uType.h"

#include <QSet>
#include <exception>

// Converted to CP949 so that CountMembers can compare it byte for byte with record UIDs. Empty
// when nobody is logged in.
static QByteArray LoggedInUserId()
{
    return UserInfo ? Cp949::fromUnicode(UserInfo->UserID) : QByteArray();
}

// Must build the same key as FindBuddy and Resolve do from loose values, or their lookups miss the
// record.
static QByteArray GroupKey(const TBuddyInfo &buddy)
{
    return GroupMemberKey(buddy.GroupIDView(), buddy.UIDView(), buddy.Kind());
}

// With neither a list passed in nor a logged-in user FGroups stays null, so each use of it needs a
// check.
TBuddyInfoList::TBuddyInfoList(TGroupInfoList *groups)
    : FGroups(groups ? groups : (UserInfo ? &UserInfo->GroupList() : nullptr))
{
    if (FGroups)
        FGroups->SetBuddies(this);
}

// Another list may have been paired with the same group list since; the back pointer is cleared
// only while it still names this one.
TBuddyInfoList::~TBuddyInfoList()
{
    if (FGroups && FGroups->Buddies() == this)
        FGroups->SetBuddies(nullptr);
}

// Copies the records by value in source order, so the copy's indexes list them in the same order.
// A null groups falls back to the logged-in user's group list, as in the constructor, and points
// that list at the copy.
std::unique_ptr<TBuddyInfoList> TBuddyInfoList::CreateCopy(const TBuddyInfoList &source, TGroupInfoList *groups)
{
    auto copy = std::make_unique<TBuddyInfoList>(groups);
    copy->FItems.reserve(source.FItems.size());
    for (const auto &buddy : source.FItems) {
        auto duplicate = std::make_unique<TBuddyInfo>(*buddy);
        // Tree item, shown and checked marks belong to the view of the source list, so the
        // duplicate starts without them.
        duplicate->SetTreeItem(0);
        duplicate->SetShown(0);
        duplicate->SetChecked(0);
        // The index stores the record's address, which stays the same when the unique_ptr moves
        // into FItems.
        copy->Index(duplicate.get());
        copy->FItems.push_back(std::move(duplicate));
    }
    copy->FOrgPrefixes = source.FOrgPrefixes;
    return copy;
}

void TBuddyInfoList::Clear()
{
    // The indexes go first because they point into the records that FItems.clear() destroys.
    FIdIndex.clear();
    FGroupIdIndex.Clear();
    FMembers.clear();
    FOrgPrefixes.clear();
    FItems.clear();
    // The user's lists are cleared at logout: the texts only they shared can go now.
    RecordStorage::PurgeSharedTexts();
}

// Enters the record in all three indexes. UID, GroupID and Kind must be final by now, since
// Unindex rebuilds the keys from them.
void TBuddyInfoList::Index(TBuddyInfo *buddy)
{
    FIdIndex[KindKey(buddy->UID(), buddy->Kind())].push_back(buddy);
    FGroupIdIndex.AddConnectReplace(GroupKey(*buddy), buddy);
    FMembers[KindKey(buddy->GroupID(), buddy->Kind())].push_back(buddy);
}

// Takes one record out of a key's vector and leaves the order of the rest. A missing key is
// ignored, and a vector that becomes empty is dropped with its key, so emptied groups and persons
// leave no entries behind.
static void EraseFrom(QHash<QByteArray, std::vector<TBuddyInfo *>> &index, const QByteArray &key,
                      const TBuddyInfo *buddy)
{
    auto it = index.find(key);
    if (it == index.end())
        return;
    std::erase(it.value(), buddy);
    if (it.value().empty())
        index.erase(it);
}

// Reads the keys from the record itself, so it must run while the record is alive and its UID,
// GroupID and Kind are as they were in Index.
void TBuddyInfoList::Unindex(TBuddyInfo *buddy)
{
    EraseFrom(FIdIndex, KindKey(buddy->UID(), buddy->Kind()), buddy);
    FGroupIdIndex.DeleteConnect(GroupKey(*buddy), buddy);
    EraseFrom(FMembers, KindKey(buddy->GroupID(), buddy->Kind()), buddy);
}

// Runs action on the person's records, kind by kind in the order given and by insertion within a
// kind, and returns how many it reached: two of kind 1 and one of kind 2 give 3 for {1, 2, 3}. The
// action runs while the index vector is being walked, so it must not add or remove records or
// change their UID, Kind or GroupID.
template<class F>
int TBuddyInfoList::ForEachCopy(const QByteArray &id, std::initializer_list<int> kinds, F &&action) const
{
    if (id.isEmpty())
        return 0;
    int touched = 0;
    for (int kind : kinds) {
        const auto it = FIdIndex.constFind(KindKey(id, kind));
        if (it == FIdIndex.cend())
            continue;
        for (TBuddyInfo *buddy : it.value()) {
            action(*buddy);
            ++touched;
        }
    }
    return touched;
}

// A duplicate is judged by group, UID and kind together, so the same person may be added again
// under another group or kind. Without checkDuplicate the record goes in unchecked and
// SyncNewBuddy is skipped: neither the other copies nor the online counters change.
int TBuddyInfoList::AddBuddy(std::unique_ptr<TBuddyInfo> &buddy, bool checkDuplicate)
{
    if (!buddy || buddy->UID().isEmpty())
        return -1;
    // The reference stays valid after the move below, because only the pointer changes hands and
    // not the record.
    TBuddyInfo &record = *buddy;
    const bool duplicate = checkDuplicate && FGroupIdIndex.Find(GroupKey(record));
    int result = -1;
    if (!duplicate) {
        record.SetTreeItem(0);
        Index(buddy.get());
        if (record.Kind() == 1)
            FOrgPrefixes.append(IDPrefixOf(record.UID()));
        FItems.push_back(std::move(buddy));
        result = int(FItems.size());
    }
    // From here on the steps also run for a duplicate, which stays with the caller but still
    // passes its picture name on to the listed copies in SyncNewBuddy.
    record.SetShown(0);
    record.SetChecked(0);
    if (record.NickNameView().isEmpty())
        record.SetNickNameToName();
    // Reset before the sync, which may then bring in the flag of an existing copy.
    record.SetStatusFlag(0);
    if (checkDuplicate)
        SyncNewBuddy(record, duplicate);
    return result;
}

// Carries over what the copies of one person share. Without withRelation the relation state is
// left to the caller, which sets it to 3 itself.
static void CopyPresence(const TBuddyInfo &from, TBuddyInfo &to, bool withRelation)
{
    to.SetStatusCode(from.StatusCode());
    to.SetStatusMessage(from.StatusMessage());
    to.SetNickName(from.NickName());
    to.SetFloating(from.Floating());
    if (withRelation)
        to.SetRelationState(from.RelationState());
    to.SetBlockFlag(from.BlockFlag());
    to.SetBlockedFlag(from.BlockedFlag());
    to.SetStatusFlag(from.StatusFlag());
    to.SetStatusNumber(from.StatusNumber());
}

// Brings a new record and the person's existing copies into line. A kind 1 record takes over the
// state of an earlier kind 1 copy; a kind 2 or 3 record takes it from the kind 1 copy. Once a
// person is present both as kind 1 and as kind 2 or 3, the relation state of the listed copies
// becomes 3.
void TBuddyInfoList::SyncNewBuddy(TBuddyInfo &buddy, bool duplicate)
{
    const int kind = buddy.Kind();
    // Other kinds share nothing with their copies; a directory adds tens of thousands of them.
    if (kind < 1 || kind > 3)
        return;
    const QByteArray id = buddy.UID();
    // The group "-1" matches any group. A new kind 1 record is already indexed, so this search can
    // return the record itself, hence the address check below.
    const TBuddyInfo *firstBuddy = FindBuddy(id, "-1", KindSet({1}));
    if (kind == 1) {
        if (firstBuddy && firstBuddy != &buddy)
            CopyPresence(*firstBuddy, buddy, true);
        if (FindBuddy(id, "-1", KindSet({2, 3})))
            ForEachCopy(id, {1, 2, 3}, [](TBuddyInfo &copy) { copy.SetRelationState(3); });
    } else if (kind == 2 || kind == 3) {
        if (firstBuddy) {
            CopyPresence(*firstBuddy, buddy, false);
            ForEachCopy(id, {1, 2, 3}, [&](TBuddyInfo &copy) {
                copy.SetRelationState(3);
                if (&copy != &buddy)
                    copy.CopyProfileAndPicture(buddy);
            });
            // A duplicate was never indexed, so the loop above does not reach it and its state is
            // set here.
            buddy.SetRelationState(3);
        }
    } else {
        return;
    }
    // Counted after the presence copy, because the status may have just come from there: a kind 2
    // record that arrives offline while its kind 1 copy is online counts as online. A duplicate
    // does not enter the list and is not counted.
    if (!duplicate && IsOnlineStatus(buddy.StatusCode()) && FGroups)
        FGroups->ChangeOnlineCount(kind, buddy.GroupID(), true);
    SetBuddyPictureName(id, buddy.Picture());
}

// Removes the matching records and returns the remaining count. fullDelete also lowers the online
// counters and marks the person's copies of kinds 1 to 3 as blocked or not; blockText matters only
// as empty ("N") or not empty ("Y").
template<class Match> int TBuddyInfoList::DeleteWhere(const QByteArray &blockText, bool fullDelete, Match &&match)
{
    // Records are collected first and destroyed together at the end, so indexes into FItems stay
    // valid during the loop and the vector is compacted once, not once per record.
    QSet<const TBuddyInfo *> gone;
    for (auto i = qsizetype(FItems.size()) - 1; i >= 0; --i) {
        TBuddyInfo *buddy = FItems[i].get();
        if (!match(*buddy))
            continue;
        if (fullDelete) {
            if (IsOnlineStatus(buddy->StatusCode()) && FGroups)
                FGroups->ChangeOnlineCount(buddy->Kind(), buddy->GroupID(), false);
            const QByteArray flag = blockText.isEmpty() ? "N" : "Y";
            // Reaches copies in other groups too, so those that survive the deletion carry the new
            // flag.
            ForEachCopy(buddy->UID(), {1, 2, 3}, [&](TBuddyInfo &copy) { copy.SetBlockFlag(flag); });
        }
        Unindex(buddy);
        gone.insert(buddy);
    }
    if (!gone.isEmpty())
        std::erase_if(FItems, [&](const auto &buddy) { return gone.contains(buddy.get()); });
    return Count();
}

// The group "-1" removes the person from all groups for the given kinds. An empty id deletes
// nothing and returns the unchanged count.
int TBuddyInfoList::DeleteBuddy(const QByteArray &blockText, const QByteArray &id, const QByteArray &groupId,
                                TKinds kinds)
{
    if (id.isEmpty())
        return Count();
    const bool anyGroup = groupId == "-1";
    return DeleteWhere(blockText, true, [&](const TBuddyInfo &b) {
        return InKinds(kinds, b.Kind()) && b.UID() == id && (anyGroup || b.GroupID() == groupId);
    });
}

// The group id is compared literally: "-1" is no wildcard here, and members of sub-groups stay.
int TBuddyInfoList::DeleteGroupBuddies(const QByteArray &blockText, const QByteArray &groupId, TKinds kinds)
{
    return DeleteWhere(blockText, true,
                       [&](const TBuddyInfo &b) { return InKinds(kinds, b.Kind()) && b.GroupID() == groupId; });
}

// Not a full delete: online counters and block flags keep their values.
void TBuddyInfoList::DeleteKind3Buddies()
{
    DeleteWhere(QByteArray(), false, [](const TBuddyInfo &b) { return b.Kind() == 3; });
}

// Leaves counters and block flags alone like DeleteKind3Buddies, and returns 0 whatever was
// removed, not the count.
int TBuddyInfoList::DeleteOrgBuddies(const QByteArray &orgCode, int kind)
{
    DeleteWhere(QByteArray(), false, [&](const TBuddyInfo &b) { return b.Kind() == kind && b.OrgCode() == orgCode; });
    return 0;
}

// Tries kinds 1, 2 and 3 in that order, so a person held as both 1 and 3 is returned as 1 when
// both are asked for. Other kinds are not searched. With group "-1" the earliest added copy of the
// kind wins.
TBuddyInfo *TBuddyInfoList::FindBuddy(const QByteArray &id, const QByteArray &groupId, TKinds kinds) const
{
    if (id.isEmpty())
        return nullptr;
    for (int kind : {1, 2, 3}) {
        if (!InKinds(kinds, kind))
            continue;
        if (groupId == "-1") {
            const auto it = FIdIndex.constFind(KindKey(id, kind));
            if (it != FIdIndex.cend() && !it.value().empty())
                return it.value().front();
        } else if (TBuddyInfo *buddy = FGroupIdIndex.Find(GroupMemberKey(groupId, id, kind))) {
            return buddy;
        }
    }
    return nullptr;
}

// Looks for another record of the same person, told apart by address, through kinds 0 to 7 in
// ascending order. orgCode counts only when kinds is exactly {3}; with {1, 3}, for instance, it is
// ignored.
TBuddyInfo *TBuddyInfoList::FindOtherRecord(const QByteArray &orgCode, const TBuddyInfo *buddy, TKinds kinds) const
{
    if (!buddy || buddy->UID().isEmpty())
        return nullptr;
    const bool orgOnly = kinds == KindSet({3});
    for (int kind = 0; kind < 8; ++kind) {
        if (!InKinds(kinds, kind))
            continue;
        const auto it = FIdIndex.constFind(KindKey(buddy->UID(), kind));
        if (it == FIdIndex.cend())
            continue;
        for (TBuddyInfo *other : it.value())
            if (other != buddy && (!orgOnly || other->OrgCode() == orgCode))
                return other;
    }
    return nullptr;
}

// Answers from the UID prefixes that AddBuddy gathers for kind 1, not from the OrgCode of the
// records. Case is ignored.
bool TBuddyInfoList::HasOrgCode(const QByteArray &orgCode) const
{
    const QByteArray wanted = orgCode.toLower();
    for (const QByteArray &prefix : FOrgPrefixes)
        if (prefix.toLower() == wanted)
            return true;
    return false;
}

TBuddyRef TBuddyInfoList::RefOf(const TBuddyInfo &buddy)
{
    return {buddy.UID(), buddy.GroupID(), buddy.Kind()};
}

// The vector is a copy, so later index changes do not disturb a loop over it, but its pointers
// dangle once their records are deleted.
std::vector<TBuddyInfo *> TBuddyInfoList::CopiesOf(const QByteArray &id, int kind) const
{
    if (id.isEmpty())
        return {};
    return FIdIndex.value(KindKey(id, kind));
}

// Looks up by key rather than by address, so a ref taken before a record was removed finds a
// record added later with the same UID, group and kind.
TBuddyInfo *TBuddyInfoList::Resolve(const TBuddyRef &ref) const
{
    if (ref.UID.isEmpty())
        return nullptr;
    return FGroupIdIndex.Find(GroupMemberKey(ref.GroupID, ref.UID, ref.Kind));
}

// Writes a new status to the person's copies of kinds 1, 2, 3 and 7 and moves a group's counter
// only when a copy crosses between online and offline. Result is set afresh for each copy, so the
// last one visited decides it, and the record pointers likewise keep the last match. An unknown id
// leaves Result at -1 and the pointers null.
TBuddyStatusChange TBuddyInfoList::ApplyStatus(const QByteArray &id, bool messageGiven, const QByteArray &status,
                                               const QByteArray &message, quint8 flag, bool count)
{
    TBuddyStatusChange change;
    try {
        // Working copies, because the loop may replace them with "OFF" and no text; copies visited
        // before that keep the status passed in.
        QByteArray code = status;
        QByteArray text = message;
        ForEachCopy(id, {1, 2, 3, 7}, [&](TBuddyInfo &buddy) {
            // Once one copy hides the person, every later copy hides it too.
            if (YNToBool(buddy.BlockedFlag()) || buddy.RelationState() < 3) {
                code = "OFF";
                text.clear();
            }
            change.Result = 0;
            // Read before SetStatusCode overwrites the old code, or no change would ever be seen.
            const bool wasOnline = IsOnlineStatus(buddy.StatusCode());
            const bool isOnline = IsOnlineStatus(code);
            if (wasOnline != isOnline) {
                if (count && FGroups)
                    FGroups->ChangeOnlineCount(buddy.Kind(), buddy.GroupID(), isOnline);
                change.Result = isOnline ? 1 : 2;
            }
            buddy.SetStatusCode(code);
            if (messageGiven)
                buddy.SetStatusMessage(text);
            // The flag argument goes into StatusNumber; StatusFlag is not touched here.
            buddy.SetStatusNumber(flag);
            change.AnyRecord = &buddy;
            switch (buddy.Kind()) {
            case 1:
            // Kinds 1 and 7 share BuddyRecord; kind 7 is visited last, so it replaces a kind 1
            // record found earlier.
            case 7:
                change.BuddyRecord = &buddy;
                break;
            case 2:
                change.Kind2Record = &buddy;
                break;
            case 3:
                change.MemberRecord = &buddy;
                break;
            }
        });
    } catch (const std::exception &e) {
        // An exception ends the walk: copies already visited keep the new status, and the caller
        // gets the results so far.
        LogModelInfo("TBuddyInfoList", "ChangeBuddyStatus", e.what());
    }
    return change;
}

TBuddyStatusChange TBuddyInfoList::ChangeBuddyStatus(const QByteArray &id, bool messageGiven, const QByteArray &status,
                                                     const QByteArray &message, quint8 flag)
{
    return ApplyStatus(id, messageGiven, status, message, flag, true);
}

TBuddyStatusChange TBuddyInfoList::ChangeBuddyStatusNoCount(const QByteArray &id, bool messageGiven,
                                                            const QByteArray &status, const QByteArray &message,
                                                            quint8 flag)
{
    return ApplyStatus(id, messageGiven, status, message, flag, false);
}

// Gives each entry the status passed in, not the record's own code; the other fields come from the
// record. A person with two records in the organisation gets two entries.
int TBuddyInfoList::GetStatusArrayOfOrg(const QByteArray &orgCode, const QByteArray &status, TArrBuddyStatus &arr) const
{
    arr.clear();
    for (const auto &buddy : FItems) {
        if (buddy->UID().isEmpty() || buddy->OrgCode() != orgCode)
            continue;
        TBuddyStatus &entry = arr.emplace_back();
        entry.SetId(buddy->UID());
        entry.SetStatusCode(status);
        entry.SetMessage(buddy->StatusMessage());
        entry.SetRelationState(buddy->RelationState());
        entry.SetBlockFlag(buddy->BlockFlag());
        entry.SetStatusFlag(buddy->StatusFlag());
        entry.SetStatusNumber(buddy->StatusNumber());
    }
    return int(arr.size());
}

// Like the setters below, returns the number of records changed, 0 for an unknown or empty id.
// Kind 7 copies are not reached, unlike in ApplyStatus.
int TBuddyInfoList::SetBuddyExtraState(const QByteArray &id, quint8 value)
{
    return ForEachCopy(id, {1, 2, 3}, [&](TBuddyInfo &b) { b.SetFloating(value); });
}

int TBuddyInfoList::SetBuddyNick(const QByteArray &id, const QByteArray &nick)
{
    return ForEachCopy(id, {1, 2, 3}, [&](TBuddyInfo &b) { b.SetNickName(nick); });
}

// This flag is the one CountMembers checks for skipBlocked.
int TBuddyInfoList::SetBuddyBlockFlag(const QByteArray &id, const QByteArray &flag)
{
    return ForEachCopy(id, {1, 2, 3}, [&](TBuddyInfo &b) { b.SetBlockFlag(flag); });
}

// This flag makes ApplyStatus store "OFF" for the person. Setting it does not alter the current
// status; it takes effect at the next status change.
int TBuddyInfoList::SetBuddyBlockedByFlag(const QByteArray &id, const QByteArray &flag)
{
    return ForEachCopy(id, {1, 2, 3}, [&](TBuddyInfo &b) { b.SetBlockedFlag(flag); });
}

// A state below 3 makes later status changes store "OFF"; the present status code stays as it is.
int TBuddyInfoList::SetBuddyRelationState(const QByteArray &id, quint8 state)
{
    return ForEachCopy(id, {1, 2, 3}, [&](TBuddyInfo &b) { b.SetRelationState(state); });
}

int TBuddyInfoList::SetBuddyPictureName(const QByteArray &id, const QByteArray &picture)
{
    return ForEachCopy(id, {1, 2, 3}, [&](TBuddyInfo &b) { b.SetPicture(picture); });
}

// A block of the wrong size is refused whole, and the 0 returned then looks the same as an unknown
// id.
int TBuddyInfoList::SetBuddyDetail(const QByteArray &id, const QByteArray &profileBlock)
{
    if (profileBlock.size() != TBuddyInfo::ProfileBlockSize)
        return 0;
    return ForEachCopy(id, {1, 2, 3}, [&](TBuddyInfo &b) { b.SetProfileBlock(profileBlock); });
}

int TBuddyInfoList::SetBuddyPicture(const QByteArray &id, const QByteArray &pictureBlock)
{
    if (pictureBlock.size() != TBuddyInfo::PictureBlockSize)
        return 0;
    return ForEachCopy(id, {1, 2, 3}, [&](TBuddyInfo &b) { b.SetPictureBlock(pictureBlock); });
}

// Shared counter behind the CountGroup and CountBuddies methods. Walks the groups in the given
// order and sets lastId to the UID of the last record counted, or empty if there is none; with a
// count of 1 that names the single match. A group listed twice is counted twice.
int TBuddyInfoList::CountMembers(int kind, const QByteArrayList &groupIds, bool withIdOnly, bool onlineOnly,
                                 bool excludeSelf, bool skipUnconfirmed, bool skipBlocked, QByteArray &lastId) const
{
    lastId.clear();
    const QByteArray self = excludeSelf ? LoggedInUserId() : QByteArray();
    int count = 0;
    const TBuddyInfo *last = nullptr;
    for (const QByteArray &groupId : groupIds) {
        const auto it = FMembers.constFind(KindKey(groupId, kind));
        if (it == FMembers.cend())
            continue;
        for (const TBuddyInfo *buddy : it.value()) {
            const QByteArrayView uid = buddy->UIDView();
            if (withIdOnly && uid.isEmpty())
                continue;
            if (excludeSelf && uid == self)
                continue;
            const quint8 relation = buddy->RelationState();
            // Relation states other than 0 and 3 are passed over, for kind 1 only: states 0, 1 and
            // 3 in a group count as 2 records.
            if (skipUnconfirmed && kind == 1 && relation != 0 && relation != 3)
                continue;
            // fromRawData wraps the stored bytes without copying them, which is enough because the
            // array lives only for this call.
            if (onlineOnly && !IsOnlineStatus(QByteArray::fromRawData(buddy->StatusCodeView().data(),
                                                                      buddy->StatusCodeView().size())))
                continue;
            if (skipBlocked && YNToBool(buddy->BlockFlag()))
                continue;
            ++count;
            last = buddy;
        }
    }
    if (last)
        lastId = last->UID();
    return count;
}

// Puts the group itself first and its sub-groups after it, so lastId comes from a sub-group if one
// has a counted record. Without a group list only the group itself is returned.
static QByteArrayList WithSubGroups(const TGroupInfoList *groups, const QByteArray &groupId, int kind, bool deep)
{
    QByteArrayList ids{groupId};
    if (deep && groups)
        ids += groups->SubGroupIds(groupId, kind);
    return ids;
}

std::vector<TBuddyInfo *> TBuddyInfoList::MembersOf(const QByteArray &groupId, int kind) const
{
    return FMembers.value(KindKey(groupId, kind));
}

// Leaves out unconfirmed kind 1 records but counts blocked ones.
int TBuddyInfoList::CountGroupBuddies(int kind, const QByteArray &groupId, bool withIdOnly, bool onlineOnly,
                                      bool excludeSelf, QByteArray &lastId) const
{
    return CountMembers(kind, {groupId}, withIdOnly, onlineOnly, excludeSelf, true, false, lastId);
}

int TBuddyInfoList::CountGroupBuddiesDeep(int kind, const QByteArray &groupId, bool withIdOnly, bool onlineOnly,
                                          bool excludeSelf, QByteArray &lastId) const
{
    return CountMembers(kind, WithSubGroups(FGroups, groupId, kind, true), withIdOnly, onlineOnly, excludeSelf, true,
                        false, lastId);
}

int TBuddyInfoList::CountGroupBuddiesUnblocked(int kind, const QByteArray &groupId, bool withIdOnly, bool onlineOnly,
                                               QByteArray &lastId) const
{
    return CountMembers(kind, {groupId}, withIdOnly, onlineOnly, false, true, true, lastId);
}

// Unlike CountGroupBuddies, counts kind 1 records whatever their relation state, so the two can
// differ for the same group.
int TBuddyInfoList::CountBuddiesOfGroup(const TGroupInfo &group, bool withIdOnly, bool onlineOnly, bool excludeSelf,
                                        bool deep, QByteArray &lastId) const
{
    return CountMembers(group.Kind(), WithSubGroups(FGroups, group.GroupID(), group.Kind(), deep), withIdOnly,
                        onlineOnly, excludeSelf, false, false, lastId);
}

// Differs from CountBuddiesOfGroup only in skipping records whose BlockFlag is set.
int TBuddyInfoList::CountGroupRecBuddiesUnblocked(const TGroupInfo &group, bool withIdOnly, bool onlineOnly,
                                                  bool excludeSelf, bool deep, QByteArray &lastId) const
{
    return CountMembers(group.Kind(), WithSubGroups(FGroups, group.GroupID(), group.Kind(), deep), withIdOnly,
                        onlineOnly, excludeSelf, false, true, lastId);
}

// Entries without a UID count as empty slots, here and in the two methods below, so the online and
// offline counts add up to this one.
int TBuddyInfoList::CountArrBuddyInfo(const TArrBuddyInfo &arr)
{
    return int(std::count_if(arr.begin(), arr.end(), [](const TBuddyInfo &b) { return !b.UID().isEmpty(); }));
}

int TBuddyInfoList::CountOnlineArrBuddyInfo(const TArrBuddyInfo &arr)
{
    return int(std::count_if(arr.begin(), arr.end(),
                             [](const TBuddyInfo &b) { return !b.UID().isEmpty() && IsOnlineStatus(b.StatusCode()); }));
}

int TBuddyInfoList::CountOfflineArrBuddyInfo(const TArrBuddyInfo &arr)
{
    return int(std::count_if(arr.begin(), arr.end(), [](const TBuddyInfo &b) {
        return !b.UID().isEmpty() && !IsOnlineStatus(b.StatusCode());
    }));
}
