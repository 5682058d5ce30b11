#pragma once
// The groups of one view: the user's buddy groups and the organisation units, indexed by id,
// by organisation and name, and by parent and name, with the three built-in groups, online
// counters, child counts, new-group names, ordering and buddy additions waiting for a group.

#include "core/BuddyInfoManage.h"
#include "core/GroupInfoRecord.h"

#include <QByteArrayList>
#include <functional>
#include <memory>
#include <vector>

class TBuddyInfoList;
using TGroupInfoManage = TInfoManage<TGroupInfo>;

// Sends the add-buddy command for a waiting request; a result of 0 or less is a failure.
using TSendBuddyAdd =
    std::function<int(const QByteArray &buddyId, const QByteArray &groupId, const QByteArray &extra, int flag)>;

class TGroupInfoList
{
public:
    static const QByteArray OnlineGroupID, OfflineGroupID, MailboxGroupID;

    TGroupInfoList();
    ~TGroupInfoList();
    TGroupInfoList(const TGroupInfoList &) = delete;
    TGroupInfoList &operator=(const TGroupInfoList &) = delete;
    // A list holding a copy of every Source group with CopyFlag set; tree marks are cleared.
    static std::unique_ptr<TGroupInfoList> CreateCopy(const TGroupInfoList &source);

    TBuddyInfoList *Buddies() const { return FBuddies; }
    void SetBuddies(TBuddyInfoList *buddies) { FBuddies = buddies; }

    void Clear();
    // Takes the group and returns the new count, or -1 (nothing taken) for a null group, an
    // empty GroupID or, with checkDuplicate, an id already present for that kind.
    int AddGroup(std::unique_ptr<TGroupInfo> &group, bool checkDuplicate);
    // Deletes the group (or every group of the kind for "-1"), its sub-groups and their
    // buddies; returns the number of groups left.
    int DeleteGroup(const QByteArray &groupId, int kind);
    int DeleteOrgGroups(const QByteArray &orgCode, int kind);

    TGroupInfo *FindGroup(const QByteArray &groupId, int kind) const;
    TGroupInfo *GetGroupById(const QByteArray &groupId, int kind) const;
    TGroupInfo *FindGroupByName(const QByteArray &orgCode, const QByteArray &name, int kind) const;
    void FindGroupsByName(const QByteArray &orgCode, const QByteArray &text, std::vector<TGroupInfo *> *result,
                          TKinds kinds) const;
    bool GroupNameExists(const QByteArray &parentId, const QByteArray &name, int kind) const;
    int CountGroupsOfKind(int kind) const;
    int CountSubGroups(const QByteArray &parentId, int kind) const;
    TGroupInfo *GetParentGroup(const TGroupInfo *group) const;
    bool IsSubGroup(const QByteArray &groupId, const QByteArray &ancestorId, int kind) const;
    // Ids of every group of the kind below groupId, each once, whatever loops the data holds.
    QByteArrayList SubGroupIds(const QByteArray &groupId, int kind) const;
    void GetNewGroupName(const QByteArray *baseName, int kind, QByteArray &name) const;
    void GetNewSubGroupName(const QByteArray &parentId, const QByteArray *baseName, int kind, QByteArray &name) const;

    void AddGroupRequest(const QByteArray &key, const QByteArray &buddyId, const QByteArray &extra);
    void DeleteGroupRequest(const QByteArray &key);
    void DoGroupRequest(const QByteArray &key, const QByteArray &newGroupId, const TSendBuddyAdd &sendBAD) const;
    int RequestCount() const { return int(FRequests.size()); }

    static void GetGroupName(const TGroupInfo *group, QByteArray &name);
    void ChangeOnlineCount(int kind, const QByteArray &groupId, bool increment);
    static int CompareGroup(int kindA, int kindB, const TGroupInfo &a, const TGroupInfo &b);
    static int CompareTeamGroup(const TGroupInfo &a, const TGroupInfo &b);

    int Count() const { return int(FItems.size()); }
    TGroupInfo *Item(int index) const { return FItems[index].get(); }
    TGroupInfo &OnlineGroup() { return FOnlineGroup; }
    TGroupInfo &OfflineGroup() { return FOfflineGroup; }
    TGroupInfo &MailboxGroup() { return FMailboxGroup; }

private:
    struct TGroupRequest
    {
        QByteArray Key, BuddyId, Extra;
    };

    void Index(TGroupInfo *group);
    void Unindex(TGroupInfo *group);
    void AdjustParentChildCount(const TGroupInfo &group, int delta);
    // Deletes the groups of the kind with that id ("-1": all), children not included.
    void DeleteMatching(const QByteArray &groupId, int kind);

    TBuddyInfoList *FBuddies = nullptr;
    std::vector<std::unique_ptr<TGroupInfo>> FItems;
    TGroupInfoManage FIdIndex{"TGroupInfoManage", 5003};
    TGroupInfoManage FOrgNameIndex{"TGroupInfoManage", 5003};
    TGroupInfoManage FParentNameIndex{"TGroupInfoManage", 5003};
    // «<ParentID>_<kind>» to the children in list order, so sub-groups are reached without a scan.
    QHash<QByteArray, std::vector<TGroupInfo *>> FChildren;
    std::vector<TGroupRequest> FRequests;
    TGroupInfo FOnlineGroup, FOfflineGroup, FMailboxGroup;
};

QByteArray KindKey(const QByteArray &id, int kind);
// «<group>_<id>_<kind>»: one person inside one group.
QByteArray GroupMemberKey(QByteArrayView groupId, QByteArrayView uid, int kind);
