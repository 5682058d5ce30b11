#pragma once
// Accepted buddies for pictures and views: a person as id, group, Korean name, presence and sex.

#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/UserInfo.h"

#include <QString>
#include <initializer_list>
#include <memory>

struct DemoPerson
{
    const char *uid, *group, *name, *status, *sex;
};

inline void AddDemoBuddies(TUserInfo &user, std::initializer_list<DemoPerson> people)
{
    for (const DemoPerson &p : people) {
        auto buddy = std::make_unique<TBuddyInfo>();
        buddy->SetUID(p.uid);
        buddy->SetKind(1);
        buddy->SetGroupID(p.group);
        buddy->SetName(Cp949::fromUnicode(QString::fromUtf8(p.name)));
        buddy->SetStatusCode(p.status);
        buddy->SetSex(p.sex);
        buddy->SetRelationState(3);
        user.BuddyList().AddBuddy(buddy, true);
    }
}
