/*
 * Ko turns the UTF-8 literals of the tests into the CP949 bytes that records store. MakeBuddy and
 * MakeGroup return records the caller owns, and PairedLists passes them on to its two lists. The
 * buddy list points to the group list, so changes to buddies show in the group counters that
 * Online reads.
 */
#pragma once
// Small builders for buddy and group records, shared by the model tests.

#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"

#include <memory>

inline QByteArray Ko(const char *utf8)
{
    return Cp949::fromUnicode(QString::fromUtf8(utf8));
}

// The defaults describe a confirmed, unblocked person who is not online, so a test names just what
// differs.
inline std::unique_ptr<TBuddyInfo> MakeBuddy(const QByteArray &uid, int kind, const QByteArray &groupId,
                                             const QByteArray &name = "n", const QByteArray &status = "NCN",
                                             quint8 relation = 3)
{
    auto buddy = std::make_unique<TBuddyInfo>();
    buddy->SetUID(uid);
    buddy->SetKind(kind);
    buddy->SetGroupID(groupId);
    buddy->SetName(name);
    buddy->SetStatusCode(status);
    buddy->SetRelationState(relation);
    buddy->SetBlockFlag("N");
    buddy->SetBlockedFlag("N");
    return buddy;
}

inline std::unique_ptr<TGroupInfo> MakeGroup(const QByteArray &id, int kind, const QByteArray &name,
                                             const QByteArray &parent = {}, const QByteArray &orgCode = {})
{
    auto group = std::make_unique<TGroupInfo>();
    group->SetGroupID(id);
    group->SetKind(kind);
    group->SetName(name);
    group->SetParentID(parent);
    group->SetOrgCode(orgCode);
    return group;
}

// A group list paired with a buddy list, as every view holds them.
struct PairedLists
{
    // Must stay declared before the buddy list: members are destroyed in reverse order, so the
    // groups outlive the list that points to them.
    TGroupInfoList groups;
    TBuddyInfoList buddies{&groups};

    void AddGroup(const QByteArray &id, int kind, const QByteArray &name, const QByteArray &parent = {})
    {
        auto group = MakeGroup(id, kind, name, parent);
        groups.AddGroup(group, true);
    }
    int Add(std::unique_ptr<TBuddyInfo> buddy, bool checkDuplicate = true)
    {
        // A refused record stays in the parameter and is freed on return. Tests that need it
        // afterwards call AddBuddy themselves.
        return buddies.AddBuddy(buddy, checkDuplicate);
    }
    int Online(const QByteArray &groupId, int kind)
    {
        const TGroupInfo *group = groups.FindGroup(groupId, kind);
        // -1 tells a missing group from one with nobody online.
        return group ? group->OnlineCount() : -1;
    }
};
