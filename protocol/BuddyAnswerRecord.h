#pragma once
// Buddy records built from one user's answer line (buddy information, buddy added, searches,
// lists of users who hold or block me). Each answer places the same profile items at its own
// segment positions; a layout names them, and one builder fills the record.

#include "core/BuddyInfoRecord.h"
#include "protocol/LineSegments.h"

#include <QByteArray>
#include <QByteArrayList>

// The record behind the user-information and buddy-card windows.
struct TViewBuddyInfo
{
    TBuddyInfo Buddy;
    QByteArray ExtraText1;
    QByteArray ExtraText2;
};

// One search result; the search fields beyond the buddy record stay empty.
struct TSearchBuddyInfo
{
    TBuddyInfo Buddy;
    QByteArray ExtraText;
};

// Segment positions of the items of one answer; -1 where the answer has no such item.
struct TBuddyAnswerLayout
{
    int GroupID = -1;
    int RelationState = -1; // a number; when -1, FixedRelationState
    quint8 FixedRelationState = 0;
    int BlockFlag = -1;
    int BlockedFlag = -1;
    int RequestText = -1;
    int UserKind = -1;
    int RealID = -1;
    int UID = -1;
    int Name = -1;
    int NameEn = -1;
    int NickName = -1;
    int StatusCode = -1; // when -1 the record starts with "NCN"
    int StatusMessage = -1;
    int Picture = -1;
    int ExtraText = -1;
    int Contact = -1; // Email, Phone, PhoneInner, HomePhone, Mobile, Fax, Sex, BirthSun, BirthDay, HomePage, Blog
    int ContactCount = 11;
    int InGroup = -1; // 1 when "Y"
    int ListSortOrder = -1;
    int Profile = -1; // EmpCode .. TitleName, 18 items
    int SortOrder = -1;
    int Levels = -1;       // MsgLevel1vs1, MsgLevel1vsN, DlgLevel1vs1, DlgLevel1vsN
    int InfoOpenFlag = -1; // 1 unless this item is "N"; when -1, FixedInfoOpen
    quint8 FixedInfoOpen = 0;
};

namespace BuddyAnswer {
extern const TBuddyAnswerLayout BIF, BAD, SBY, RefList, SBN, BIN;

// Segments are still escaped; texts are stored in the local code page, cut at 255 bytes.
TBuddyInfo Build(const TLineSegments &Segments, const TBuddyAnswerLayout &Layout, const QString &OwnerID);
// Decoded segment as UTF-8 bytes.
QByteArray Field(const TLineSegments &Segments, int At);
// A level value: 1 when not a number; anything other than 1 or 2 becomes 1.
qint32 Level(const QByteArray &Utf8);
} // namespace BuddyAnswer
