#pragma once
// The people of one view: the user's buddies, organisation members and school-group members.
// The list owns its records, keeps them in insertion order, finds every copy of a person
// through its indexes, keeps the copies of one person consistent and maintains the online
// counters of the paired group list. Captions, ordering and name searches (BuddyCaption.cpp)
// are operations of the same class. Main thread only.
//
// Records in a list change their UID, Kind and GroupID only by leaving the list: the indexes
// are keyed by them.

#include "core/BuddyInfoManage.h"
#include "core/BuddyInfoRecord.h"

#include <QByteArrayList>
#include <QString>
#include <memory>
#include <vector>

class TGroupInfoList;
class TGroupInfo;
using TBuddyInfoManage = TInfoManage<TBuddyInfo>;

// Names one record of a list without pointing into it; resolves to null once it is gone.
struct TBuddyRef
{
    QByteArray UID;
    QByteArray GroupID;
    int Kind = 0;
};

// Results of a presence change.
struct TBuddyStatusChange
{
    int Result = -1; // -1 unknown id, 0 no change of online state, 1 came online, 2 went offline
    TBuddyInfo *AnyRecord = nullptr;
    TBuddyInfo *BuddyRecord = nullptr;
    TBuddyInfo *Kind2Record = nullptr;
    TBuddyInfo *MemberRecord = nullptr;
};

class TBuddyInfoList
{
public:
    // groups null: the logged-in user's group list. The group list is pointed back at this list.
    explicit TBuddyInfoList(TGroupInfoList *groups);
    ~TBuddyInfoList();
    TBuddyInfoList(const TBuddyInfoList &) = delete;
    TBuddyInfoList &operator=(const TBuddyInfoList &) = delete;
    static std::unique_ptr<TBuddyInfoList> CreateCopy(const TBuddyInfoList &source, TGroupInfoList *groups);

    TGroupInfoList *Groups() const { return FGroups; }
    int Count() const { return int(FItems.size()); }
    TBuddyInfo *Item(int index) const { return FItems[index].get(); }

    void Clear();
    // Takes the record and returns the new count; -1 leaves it with the caller (null record,
    // no UID, or with checkDuplicate a person already in that group for that kind).
    int AddBuddy(std::unique_ptr<TBuddyInfo> &buddy, bool checkDuplicate);
    int DeleteBuddy(const QByteArray &blockText, const QByteArray &id, const QByteArray &groupId, TKinds kinds);
    int DeleteGroupBuddies(const QByteArray &blockText, const QByteArray &groupId, TKinds kinds);
    void DeleteKind3Buddies();
    int DeleteOrgBuddies(const QByteArray &orgCode, int kind);

    TBuddyInfo *FindBuddy(const QByteArray &id, const QByteArray &groupId, TKinds kinds) const;
    TBuddyInfo *FindOtherRecord(const QByteArray &orgCode, const TBuddyInfo *buddy, TKinds kinds) const;
    bool HasOrgCode(const QByteArray &orgCode) const;
    // Every record of the person of that kind, in list order, through the id index.
    std::vector<TBuddyInfo *> CopiesOf(const QByteArray &id, int kind) const;
    // The records of one group of that kind (not its sub-groups), in list order, without a scan.
    std::vector<TBuddyInfo *> MembersOf(const QByteArray &groupId, int kind) const;
    static TBuddyRef RefOf(const TBuddyInfo &buddy);
    TBuddyInfo *Resolve(const TBuddyRef &ref) const;

    TBuddyStatusChange ChangeBuddyStatus(const QByteArray &id, bool messageGiven, const QByteArray &status,
                                         const QByteArray &message, quint8 flag);
    // The same without touching the online counters, while the lists are still loading.
    TBuddyStatusChange ChangeBuddyStatusNoCount(const QByteArray &id, bool messageGiven, const QByteArray &status,
                                                const QByteArray &message, quint8 flag);
    int GetStatusArrayOfOrg(const QByteArray &orgCode, const QByteArray &status, TArrBuddyStatus &arr) const;

    int SetBuddyExtraState(const QByteArray &id, quint8 value);
    int SetBuddyNick(const QByteArray &id, const QByteArray &nick);
    int SetBuddyBlockFlag(const QByteArray &id, const QByteArray &flag);
    int SetBuddyBlockedByFlag(const QByteArray &id, const QByteArray &flag);
    int SetBuddyRelationState(const QByteArray &id, quint8 state);
    int SetBuddyPictureName(const QByteArray &id, const QByteArray &picture);
    int SetBuddyDetail(const QByteArray &id, const QByteArray &profileBlock);
    int SetBuddyPicture(const QByteArray &id, const QByteArray &pictureBlock);

    int CountGroupBuddies(int kind, const QByteArray &groupId, bool withIdOnly, bool onlineOnly, bool excludeSelf,
                          QByteArray &lastId) const;
    int CountGroupBuddiesDeep(int kind, const QByteArray &groupId, bool withIdOnly, bool onlineOnly, bool excludeSelf,
                              QByteArray &lastId) const;
    int CountGroupBuddiesUnblocked(int kind, const QByteArray &groupId, bool withIdOnly, bool onlineOnly,
                                   QByteArray &lastId) const;
    int CountBuddiesOfGroup(const TGroupInfo &group, bool withIdOnly, bool onlineOnly, bool excludeSelf, bool deep,
                            QByteArray &lastId) const;
    int CountGroupRecBuddiesUnblocked(const TGroupInfo &group, bool withIdOnly, bool onlineOnly, bool excludeSelf,
                                      bool deep, QByteArray &lastId) const;
    static int CountArrBuddyInfo(const TArrBuddyInfo &arr);
    static int CountOnlineArrBuddyInfo(const TArrBuddyInfo &arr);
    static int CountOfflineArrBuddyInfo(const TArrBuddyInfo &arr);

    // Captions, ordering and searches (BuddyCaption.cpp). Captions read the logged-in user's
    // display options; a null record gives an empty caption.
    int SearchByName(std::vector<TBuddyInfo *> &result, const QByteArray &orgCode, const QByteArray &text,
                     TKinds kinds) const;
    int SearchByInitials(std::vector<TBuddyInfo *> &result, const QByteArray &orgCode, const QByteArray &text,
                         TKinds kinds) const;
    static void WordSearch(const QByteArray &name, int length, QByteArray &initials);
    int SameNameLevel(const QByteArray &orgCode, const QByteArray &name, TKinds kinds) const;
    TBuddyInfo *FindBuddyByNameAndGrade(const QByteArray &orgCode, const QByteArray &name, const QByteArray &groupName,
                                        const QByteArray &grade, TKinds kinds) const;
    static void MakeBuddyInfo(const QByteArray &orgCode, const QByteArray &orgName, const QByteArray &orgOrder,
                              const QByteArray &realId, const QByteArray &uid, const QByteArray &name,
                              const QByteArray &nameEn, const QByteArray &userKind, TBuddyInfo &buddy);
    static int CompareBuddy(const TBuddyInfo &a, const TBuddyInfo &b);
    static int CompareBuddyEx(const TBuddyInfo &a, const TBuddyInfo &b, bool byOrg, bool ownOrgFirst, bool byName);
    static void GetTreeCaption(const TBuddyInfo *buddy, bool withMessage, QString &caption);
    static void GetMemberCaptionFull(const TBuddyInfo *buddy, const QByteArray *name, bool withMessage,
                                     QString &caption);
    static void GetCaptionWithDept(const TBuddyInfo *buddy, QString &caption);
    static void GetMemberCaption(const TBuddyInfo *buddy, QString &caption);
    static void GetNameWithOrg(const TBuddyInfo *buddy, QString &caption);
    static void GetNameWithGrade(const TBuddyInfo *buddy, QString &caption);
    static void GetEmptyCaption(const TBuddyInfo *buddy, QString &caption);
    static void GetUniqueCaption(const TBuddyInfo *buddy, QString &caption);
    static void GetTeamCaption(const TBuddyInfo *buddy, bool withMessage, QString &caption);
    // orgName and orgOrder are the organisation's name and sort text as the main window knows
    // them (empty when the organisation is not listed).
    static void GetDisplayNameById(const QByteArray &qualifiedId, const QByteArray &name, const QByteArray &orgName,
                                   const QByteArray &orgOrder, QString &caption);

private:
    template<class F> int ForEachCopy(const QByteArray &id, std::initializer_list<int> kinds, F &&action) const;
    TBuddyStatusChange ApplyStatus(const QByteArray &id, bool messageGiven, const QByteArray &status,
                                   const QByteArray &message, quint8 flag, bool count);
    void Index(TBuddyInfo *buddy);
    void Unindex(TBuddyInfo *buddy);
    void SyncNewBuddy(TBuddyInfo &buddy, bool duplicate);
    template<class Match> int DeleteWhere(const QByteArray &blockText, bool fullDelete, Match &&match);
    int CountMembers(int kind, const QByteArrayList &groupIds, bool withIdOnly, bool onlineOnly, bool excludeSelf,
                     bool skipUnconfirmed, bool skipBlocked, QByteArray &lastId) const;

    TGroupInfoList *FGroups = nullptr;
    std::vector<std::unique_ptr<TBuddyInfo>> FItems;
    // «<UID>_<kind>» to every copy of the person of that kind, in insertion order: a person in
    // any number of groups gets every update.
    QHash<QByteArray, std::vector<TBuddyInfo *>> FIdIndex;
    TBuddyInfoManage FGroupIdIndex{"TBuddyInfoManage", 20011};
    // «<GroupID>_<kind>» to the records of that group, so counting needs no scan.
    QHash<QByteArray, std::vector<TBuddyInfo *>> FMembers;
    QByteArrayList FOrgPrefixes;
};
