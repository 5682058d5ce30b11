/*
 * Fills a buddy record from the segments of one answer line. Each Make function states where one
 * kind of answer keeps its items, and Build follows the layout it is given: it decodes a segment,
 * converts it from UTF-8 to the local code page and hands it to the matching setter. Flags and
 * levels are compared or parsed as UTF-8 instead. An answer with other positions needs another
 * layout, not another builder.
 */
#include "protocol/BuddyAnswerRecord.h"

#include "core/Cp949.h"
#include "core/uType.h"

#include <array>

namespace {

using TextSetter = void (TBuddyInfo::*)(const QByteArray &);

// The order is that of the segments, because Build adds the index to Layout.Contact. With BIF,
// Contact is 15, so SetEmail gets segment 15 and SetBlog segment 25, right before InGroup at 26.
// Moving an entry would put values into the wrong fields.
const std::array<TextSetter, 11> ContactSetters = {
    &TBuddyInfo::SetEmail,    &TBuddyInfo::SetPhone,    &TBuddyInfo::SetPhoneInner, &TBuddyInfo::SetHomePhone,
    &TBuddyInfo::SetMobile,   &TBuddyInfo::SetFax,      &TBuddyInfo::SetSex,        &TBuddyInfo::SetBirthSun,
    &TBuddyInfo::SetBirthDay, &TBuddyInfo::SetHomePage, &TBuddyInfo::SetBlog,
};

// Also in segment order, counted from Layout.Profile. With BIF that is 27, so SetEmpCode reads 27
// and SetTitleName 44, and SortOrder follows at 45. Unlike the contacts, this block has no count
// in the layout: an answer with a profile has to carry all 18.
const std::array<TextSetter, 18> ProfileSetters = {
    &TBuddyInfo::SetEmpCode,      &TBuddyInfo::SetDeptCode,  &TBuddyInfo::SetDeptName,  &TBuddyInfo::SetDeptNameEn,
    &TBuddyInfo::SetDeptFullName, &TBuddyInfo::SetDeptPath,  &TBuddyInfo::SetOrgCode,   &TBuddyInfo::SetOrgName,
    &TBuddyInfo::SetOrgOrder,     &TBuddyInfo::SetPosCode,   &TBuddyInfo::SetPosName,   &TBuddyInfo::SetPosNameEn,
    &TBuddyInfo::SetPosOrder,     &TBuddyInfo::SetGradeCode, &TBuddyInfo::SetGradeName, &TBuddyInfo::SetGradeNameEn,
    &TBuddyInfo::SetGradeOrder,   &TBuddyInfo::SetTitleName,
};

QByteArray Local(const QByteArray &utf8)
{
    return Cp949::fromUnicode(QString::fromUtf8(utf8));
}

// Segment 9 serves both UserKind and RealID here, and UID comes from segment 4, ahead of the other
// items.
TBuddyAnswerLayout MakeBIF()
{
    TBuddyAnswerLayout l;
    l.BlockFlag = 7, l.BlockedFlag = 8, l.UserKind = 9, l.RealID = 9, l.UID = 4, l.Name = 10, l.NameEn = 11;
    l.StatusMessage = 12, l.Picture = 13, l.ExtraText = 14, l.Contact = 15, l.InGroup = 26, l.Profile = 27;
    l.SortOrder = 45, l.Levels = 46, l.FixedInfoOpen = 1;
    return l;
}

// The one layout that reads the relation state from the line. Segment 12 fills both NameEn and
// NickName.
TBuddyAnswerLayout MakeBAD()
{
    TBuddyAnswerLayout l;
    l.GroupID = 3, l.RelationState = 4, l.BlockFlag = 5, l.BlockedFlag = 6, l.RequestText = 7, l.UserKind = 8;
    l.RealID = 9, l.UID = 10, l.Name = 11, l.NameEn = 12, l.NickName = 12, l.StatusMessage = 13, l.Picture = 15;
    l.ExtraText = 16, l.Contact = 17, l.InGroup = 28, l.ListSortOrder = 29, l.Profile = 30, l.SortOrder = 48;
    l.Levels = 49;
    return l;
}

TBuddyAnswerLayout MakeSBY()
{
    TBuddyAnswerLayout l;
    l.FixedRelationState = 3, l.BlockFlag = 7, l.BlockedFlag = 8, l.UserKind = 9, l.RealID = 10, l.UID = 11;
    l.Name = 12, l.NameEn = 13, l.StatusMessage = 14, l.Picture = 15, l.ExtraText = 16, l.Contact = 17;
    l.InGroup = 28, l.Profile = 29, l.SortOrder = 47, l.Levels = 48, l.FixedInfoOpen = 1;
    return l;
}

TBuddyAnswerLayout MakeRefList()
{
    TBuddyAnswerLayout l;
    l.FixedRelationState = 3, l.BlockFlag = 5, l.BlockedFlag = 6, l.UserKind = 7, l.RealID = 8, l.UID = 9;
    l.Name = 10, l.NameEn = 11, l.StatusMessage = 12, l.Picture = 13, l.ExtraText = 14, l.Contact = 15;
    l.InGroup = 26, l.Profile = 27, l.SortOrder = 45, l.Levels = 46;
    return l;
}

TBuddyAnswerLayout MakeSBN()
{
    TBuddyAnswerLayout l;
    l.FixedRelationState = 3, l.BlockFlag = 7, l.BlockedFlag = 8, l.UserKind = 9, l.RealID = 10, l.UID = 11;
    l.Name = 12, l.NameEn = 13, l.StatusMessage = 14, l.Picture = 15, l.ExtraText = 16, l.Contact = 17;
    l.ContactCount = 10; // no blog in this answer; segment 27 is the status code
    l.StatusCode = 27, l.InGroup = 28, l.Profile = 29, l.SortOrder = 47, l.Levels = 48, l.InfoOpenFlag = 52;
    return l;
}

TBuddyAnswerLayout MakeBIN()
{
    TBuddyAnswerLayout l;
    l.BlockFlag = 7, l.BlockedFlag = 8, l.UserKind = 9, l.RealID = 9, l.UID = 4, l.Name = 10, l.NameEn = 11;
    l.StatusMessage = 12, l.Picture = 13, l.ExtraText = 14, l.Contact = 15, l.InGroup = 26, l.Profile = 27;
    l.SortOrder = 45, l.Levels = 46, l.InfoOpenFlag = 51;
    return l;
}

} // namespace

namespace BuddyAnswer {

// These are filled by function calls at start-up, so the initialiser of a static object in another
// source file must not rely on them being ready.
const TBuddyAnswerLayout BIF = MakeBIF();
const TBuddyAnswerLayout BAD = MakeBAD();
const TBuddyAnswerLayout SBY = MakeSBY();
const TBuddyAnswerLayout RefList = MakeRefList();
const TBuddyAnswerLayout SBN = MakeSBN();
const TBuddyAnswerLayout BIN = MakeBIN();

// A position of -1 gives an empty text without touching Segments, so callers may pass an item the
// layout lacks.
QByteArray Field(const TLineSegments &Segments, int At)
{
    return At < 0 ? QByteArray() : Segments.Decoded(At);
}

qint32 Level(const QByteArray &Utf8)
{
    bool ok = false;
    const int value = QString::fromUtf8(Utf8).toInt(&ok);
    return ok && value == 2 ? 2 : 1;
}

TBuddyInfo Build(const TLineSegments &Segments, const TBuddyAnswerLayout &Layout, const QString &OwnerID)
{
    auto field = [&Segments](int at) {
        return Field(Segments, at);
    };
    // A missing item leaves the field as TBuddyInfo created it, while a segment that is present
    // but empty still reaches its setter.
    auto set = [&](TBuddyInfo &b, TextSetter setter, int at) {
        if (at >= 0)
            (b.*setter)(Local(field(at)));
    };
    TBuddyInfo b;
    b.SetKind(1);
    b.SetOwnerID(Cp949::fromUnicode(OwnerID));
    // "NCN" stands in only when the layout has no status segment; with SBN, an empty segment 27 is
    // passed on as it is.
    b.SetStatusCode(Layout.StatusCode >= 0 ? Local(field(Layout.StatusCode)) : QByteArray("NCN"));
    if (Layout.RelationState >= 0) {
        bool ok = false;
        const int relation = QString::fromUtf8(field(Layout.RelationState)).toInt(&ok);
        // Text that is no number gives 0; FixedRelationState is not used as a fallback here.
        b.SetRelationState(ok ? quint8(relation) : 0);
    } else {
        b.SetRelationState(Layout.FixedRelationState);
    }
    set(b, &TBuddyInfo::SetGroupID, Layout.GroupID);
    set(b, &TBuddyInfo::SetBlockFlag, Layout.BlockFlag);
    set(b, &TBuddyInfo::SetBlockedFlag, Layout.BlockedFlag);
    set(b, &TBuddyInfo::SetRequestText, Layout.RequestText);
    set(b, &TBuddyInfo::SetUserKind, Layout.UserKind);
    set(b, &TBuddyInfo::SetRealID, Layout.RealID);
    set(b, &TBuddyInfo::SetUID, Layout.UID);
    set(b, &TBuddyInfo::SetName, Layout.Name);
    set(b, &TBuddyInfo::SetNameEn, Layout.NameEn);
    set(b, &TBuddyInfo::SetNickName, Layout.NickName);
    set(b, &TBuddyInfo::SetStatusMessage, Layout.StatusMessage);
    set(b, &TBuddyInfo::SetPicture, Layout.Picture);
    set(b, &TBuddyInfo::SetExtraText, Layout.ExtraText);
    set(b, &TBuddyInfo::SetListSortOrder, Layout.ListSortOrder);
    set(b, &TBuddyInfo::SetSortOrder, Layout.SortOrder);
    // SBN's count of 10 ends the run at segment 26, before SetBlog would take the status code in
    // 27. The second bound keeps a larger count inside the table.
    if (Layout.Contact >= 0)
        for (int i = 0; i < Layout.ContactCount && i < int(ContactSetters.size()); ++i)
            set(b, ContactSetters[i], Layout.Contact + i);
    if (Layout.Profile >= 0)
        for (int i = 0; i < int(ProfileSetters.size()); ++i)
            set(b, ProfileSetters[i], Layout.Profile + i);
    // Only an exact "Y" counts; "y" or an empty segment gives 0.
    if (Layout.InGroup >= 0)
        b.SetInGroup(field(Layout.InGroup) == "Y" ? 1 : 0);
    // Four neighbouring segments in a fixed order: with SBN, Levels is 48 and the values come from
    // 48 to 51, just before InfoOpenFlag at 52.
    if (Layout.Levels >= 0) {
        b.SetMsgLevel1vs1(Level(field(Layout.Levels)));
        b.SetMsgLevel1vsN(Level(field(Layout.Levels + 1)));
        b.SetDlgLevel1vs1(Level(field(Layout.Levels + 2)));
        b.SetDlgLevel1vsN(Level(field(Layout.Levels + 3)));
    }
    // The default is the reverse of InGroup's: an empty or unknown value counts as open, and only
    // an exact "N" gives 0.
    if (Layout.InfoOpenFlag >= 0)
        b.SetInfoOpen(field(Layout.InfoOpenFlag) == "N" ? 0 : 1);
    else
        b.SetInfoOpen(Layout.FixedInfoOpen);
    return b;
}

} // namespace BuddyAnswer
