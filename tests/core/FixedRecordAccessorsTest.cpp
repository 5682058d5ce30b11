// Every accessor of the three fixed records against the exact block: what a setter writes is
// found at its offset in Bytes(), and LoadBytes() of that block gives every value back. The
// records keep their texts compactly, so these tables guard the layout the peers rely on.
#include "core/BuddyInfoRecord.h"
#include "core/GroupInfoRecord.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <span>

namespace {

// One text field of record R as data: its offset in the block plus pointers to its accessors, so
// one loop can test a whole table. At that offset lies a 256-byte slot, a length byte and up to
// 255 bytes of text.
template<class R> struct TextField
{
    int Offset;
    QByteArray (R::*Get)() const;
    void (R::*Set)(const QByteArray &);
};

// N must match the accessor's type exactly, since member pointers do not convert between number
// types; hence a separate table for each width and signedness.
template<class R, class N> struct NumberField
{
    int Offset;
    N (R::*Get)() const;
    void (R::*Set)(N);
};

// Each slot is 256 bytes, so a step of more than 256 marks something in between: UserKind ends at
// 1541 + 256 = 1797, where the byte Shown lies, and ListSortOrder follows at 1798. An entry with a
// wrong offset makes the raw-byte comparison in CheckRoundTrip fail.
const TextField<TBuddyInfo> BuddyInfoTexts[] = {
    {5, &TBuddyInfo::OwnerID, &TBuddyInfo::SetOwnerID},
    {261, &TBuddyInfo::GroupID, &TBuddyInfo::SetGroupID},
    {517, &TBuddyInfo::RealID, &TBuddyInfo::SetRealID},
    {773, &TBuddyInfo::UID, &TBuddyInfo::SetUID},
    {1029, &TBuddyInfo::Name, &TBuddyInfo::SetName},
    {1285, &TBuddyInfo::NameEn, &TBuddyInfo::SetNameEn},
    {1541, &TBuddyInfo::UserKind, &TBuddyInfo::SetUserKind},
    {1798, &TBuddyInfo::ListSortOrder, &TBuddyInfo::SetListSortOrder},
    {2054, &TBuddyInfo::PeerText, &TBuddyInfo::SetPeerText},
    {2310, &TBuddyInfo::StatusCode, &TBuddyInfo::SetStatusCode},
    {2566, &TBuddyInfo::StatusMessage, &TBuddyInfo::SetStatusMessage},
    {2822, &TBuddyInfo::NickName, &TBuddyInfo::SetNickName},
    {3079, &TBuddyInfo::BlockFlag, &TBuddyInfo::SetBlockFlag},
    {3335, &TBuddyInfo::BlockedFlag, &TBuddyInfo::SetBlockedFlag},
    {3593, &TBuddyInfo::RequestText, &TBuddyInfo::SetRequestText},
    {3850, &TBuddyInfo::ExtraText, &TBuddyInfo::SetExtraText},
    {4109, &TBuddyInfo::EmpCode, &TBuddyInfo::SetEmpCode},
    {4365, &TBuddyInfo::DeptCode, &TBuddyInfo::SetDeptCode},
    {4621, &TBuddyInfo::DeptName, &TBuddyInfo::SetDeptName},
    {4877, &TBuddyInfo::DeptNameEn, &TBuddyInfo::SetDeptNameEn},
    {5133, &TBuddyInfo::DeptNameCh, &TBuddyInfo::SetDeptNameCh},
    {5389, &TBuddyInfo::DeptNameJa, &TBuddyInfo::SetDeptNameJa},
    {5645, &TBuddyInfo::DeptFullName, &TBuddyInfo::SetDeptFullName},
    {5901, &TBuddyInfo::DeptPath, &TBuddyInfo::SetDeptPath},
    {6157, &TBuddyInfo::OrgCode, &TBuddyInfo::SetOrgCode},
    {6413, &TBuddyInfo::OrgName, &TBuddyInfo::SetOrgName},
    {6669, &TBuddyInfo::OrgOrder, &TBuddyInfo::SetOrgOrder},
    {6925, &TBuddyInfo::PosCode, &TBuddyInfo::SetPosCode},
    {7181, &TBuddyInfo::PosName, &TBuddyInfo::SetPosName},
    {7437, &TBuddyInfo::PosNameEn, &TBuddyInfo::SetPosNameEn},
    {7693, &TBuddyInfo::PosOrder, &TBuddyInfo::SetPosOrder},
    {7949, &TBuddyInfo::GradeCode, &TBuddyInfo::SetGradeCode},
    {8205, &TBuddyInfo::GradeName, &TBuddyInfo::SetGradeName},
    {8461, &TBuddyInfo::GradeNameEn, &TBuddyInfo::SetGradeNameEn},
    {8717, &TBuddyInfo::GradeOrder, &TBuddyInfo::SetGradeOrder},
    {8973, &TBuddyInfo::TitleName, &TBuddyInfo::SetTitleName},
    {9229, &TBuddyInfo::SortOrder, &TBuddyInfo::SetSortOrder},
    {9504, &TBuddyInfo::Picture, &TBuddyInfo::SetPicture},
    {9760, &TBuddyInfo::Email, &TBuddyInfo::SetEmail},
    {10016, &TBuddyInfo::Phone, &TBuddyInfo::SetPhone},
    {10272, &TBuddyInfo::PhoneInner, &TBuddyInfo::SetPhoneInner},
    {10528, &TBuddyInfo::HomePhone, &TBuddyInfo::SetHomePhone},
    {10784, &TBuddyInfo::Mobile, &TBuddyInfo::SetMobile},
    {11040, &TBuddyInfo::Fax, &TBuddyInfo::SetFax},
    {11296, &TBuddyInfo::Sex, &TBuddyInfo::SetSex},
    {11552, &TBuddyInfo::BirthSun, &TBuddyInfo::SetBirthSun},
    {11808, &TBuddyInfo::BirthDay, &TBuddyInfo::SetBirthDay},
    {12064, &TBuddyInfo::HomePage, &TBuddyInfo::SetHomePage},
    {12320, &TBuddyInfo::Blog, &TBuddyInfo::SetBlog},
};

const NumberField<TBuddyInfo, quint8> BuddyInfoByteFields[] = {
    {4, &TBuddyInfo::Kind, &TBuddyInfo::SetKind},
    {1797, &TBuddyInfo::Shown, &TBuddyInfo::SetShown},
    {3078, &TBuddyInfo::RelationState, &TBuddyInfo::SetRelationState},
    {3591, &TBuddyInfo::Floating, &TBuddyInfo::SetFloating},
    {3592, &TBuddyInfo::StatusFlag, &TBuddyInfo::SetStatusFlag},
    {3849, &TBuddyInfo::StatusNumber, &TBuddyInfo::SetStatusNumber},
    {4108, &TBuddyInfo::InGroup, &TBuddyInfo::SetInGroup},
    {12576, &TBuddyInfo::Checked, &TBuddyInfo::SetChecked},
    {12592, &TBuddyInfo::InfoOpen, &TBuddyInfo::SetInfoOpen},
};

// SortOrder ends at 9229 + 256 = 9485, and the first of these starts at 9488, the next multiple of
// 4. The four fill 9488 to 9503, right up to Picture at 9504.
const NumberField<TBuddyInfo, qint32> BuddyInfoIntFields[] = {
    {9488, &TBuddyInfo::MsgLevel1vs1, &TBuddyInfo::SetMsgLevel1vs1},
    {9492, &TBuddyInfo::MsgLevel1vsN, &TBuddyInfo::SetMsgLevel1vsN},
    {9496, &TBuddyInfo::DlgLevel1vs1, &TBuddyInfo::SetDlgLevel1vs1},
    {9500, &TBuddyInfo::DlgLevel1vsN, &TBuddyInfo::SetDlgLevel1vsN},
};

const NumberField<TBuddyInfo, quint32> BuddyInfoUintFields[] = {
    {0, &TBuddyInfo::TreeItem, &TBuddyInfo::SetTreeItem},
};

const TextField<TGroupInfo> GroupInfoTexts[] = {
    {5, &TGroupInfo::OwnerID, &TGroupInfo::SetOwnerID},
    {261, &TGroupInfo::GroupID, &TGroupInfo::SetGroupID},
    {517, &TGroupInfo::Name, &TGroupInfo::SetName},
    {773, &TGroupInfo::NameEn, &TGroupInfo::SetNameEn},
    {1029, &TGroupInfo::NameCh, &TGroupInfo::SetNameCh},
    {1285, &TGroupInfo::NameJa, &TGroupInfo::SetNameJa},
    {1541, &TGroupInfo::ParentID, &TGroupInfo::SetParentID},
    {1797, &TGroupInfo::OrgCode, &TGroupInfo::SetOrgCode},
    {2053, &TGroupInfo::OrgName, &TGroupInfo::SetOrgName},
    {2309, &TGroupInfo::OrgOrder, &TGroupInfo::SetOrgOrder},
    {2565, &TGroupInfo::SortOrder, &TGroupInfo::SetSortOrder},
    {2821, &TGroupInfo::Level, &TGroupInfo::SetLevel},
    {3077, &TGroupInfo::Depth, &TGroupInfo::SetDepth},
    {3333, &TGroupInfo::PathCodes, &TGroupInfo::SetPathCodes},
    {3602, &TGroupInfo::GroupKind, &TGroupInfo::SetGroupKind},
    {3858, &TGroupInfo::SortKey, &TGroupInfo::SetSortKey},
};

const NumberField<TGroupInfo, quint8> GroupInfoByteFields[] = {
    {4, &TGroupInfo::Kind, &TGroupInfo::SetKind},
    {3600, &TGroupInfo::Expanded, &TGroupInfo::SetExpanded},
    {3601, &TGroupInfo::TreeFlag, &TGroupInfo::SetTreeFlag},
    {4114, &TGroupInfo::TreeMark, &TGroupInfo::SetTreeMark},
    {4115, &TGroupInfo::TreeMark2, &TGroupInfo::SetTreeMark2},
    {4116, &TGroupInfo::CopyFlag, &TGroupInfo::SetCopyFlag},
};

const NumberField<TGroupInfo, qint32> GroupInfoIntFields[] = {
    {3592, &TGroupInfo::OnlineCount, &TGroupInfo::SetOnlineCount},
    {3596, &TGroupInfo::ChildCount, &TGroupInfo::SetChildCount},
    {4120, &TGroupInfo::MsgLevel1vs1, &TGroupInfo::SetMsgLevel1vs1},
    {4124, &TGroupInfo::MsgLevel1vsN, &TGroupInfo::SetMsgLevel1vsN},
    {4128, &TGroupInfo::DlgLevel1vs1, &TGroupInfo::SetDlgLevel1vs1},
    {4132, &TGroupInfo::DlgLevel1vsN, &TGroupInfo::SetDlgLevel1vsN},
};

const NumberField<TGroupInfo, quint32> GroupInfoUintFields[] = {
    {0, &TGroupInfo::TreeItem, &TGroupInfo::SetTreeItem},
};

// Unlike the other two records this one has no leading number: Id starts at 0, an even offset, so
// TextFor gives it a long text.
const TextField<TBuddyStatus> BuddyStatusTexts[] = {
    {0, &TBuddyStatus::Id, &TBuddyStatus::SetId},
    {256, &TBuddyStatus::StatusCode, &TBuddyStatus::SetStatusCode},
    {512, &TBuddyStatus::Message, &TBuddyStatus::SetMessage},
    {769, &TBuddyStatus::BlockFlag, &TBuddyStatus::SetBlockFlag},
};

const NumberField<TBuddyStatus, quint8> BuddyStatusByteFields[] = {
    {768, &TBuddyStatus::RelationState, &TBuddyStatus::SetRelationState},
    {1025, &TBuddyStatus::StatusFlag, &TBuddyStatus::SetStatusFlag},
    {1026, &TBuddyStatus::StatusNumber, &TBuddyStatus::SetStatusNumber},
};

// Builds the expected slot: length byte, text, zeros to the end, so "ab" becomes 2, 'a', 'b' and
// 253 zeros. The text must not exceed 255 bytes, or the length would not fit its byte and
// replace() would grow the array.
QByteArray Field(const QByteArray &text)
{
    QByteArray field(256, '\0');
    field[0] = char(text.size());
    field.replace(1, text.size(), text);
    return field;
}

// Short texts stay inside the record, long ones go to the heap: both kinds in every table.
QByteArray TextFor(int offset)
{
    // The offset is part of the text, so no two fields share a value and a text landing in the
    // wrong slot is noticed: 5 gives "s5", 256 gives "long text at 256".
    return offset % 2 ? "s" + QByteArray::number(offset) : "long text at " + QByteArray::number(offset);
}

// Gives each offset a non-zero value, so a setter that does nothing cannot pass. Bytes range from
// 1 to 251 (4 gives 5, 1797 gives 41); wider types get a negative number, -7 for 0 and -9488007
// for 9488, which for quint32 wraps to a large value with the top bit set.
template<class N> N NumberFor(int offset)
{
    if constexpr (sizeof(N) == 1)
        return N(offset % 251 + 1);
    else
        return N(-offset * 1000 - 7);
}

template<class R, class N> void SetNumbers(R &record, std::span<const NumberField<R, N>> fields)
{
    for (const auto &f : fields)
        (record.*f.Set)(NumberFor<N>(f.Offset));
}

// Compares both the getter and the raw little-endian bytes. The getter alone would miss a getter
// and setter that agree on the same wrong offset.
template<class R, class N>
void CheckNumbers(const R &record, const QByteArray &bytes, std::span<const NumberField<R, N>> fields)
{
    for (const auto &f : fields) {
        SCOPED_TRACE(f.Offset);
        EXPECT_EQ((record.*f.Get)(), NumberFor<N>(f.Offset));
        EXPECT_EQ(qFromLittleEndian<N>(bytes.constData() + f.Offset), NumberFor<N>(f.Offset));
    }
}

// Fills a record through its setters, serialises it, loads the block into a second record and
// checks both against the tables. The number tables come as a pack, one per number type, and the
// fold expressions run the helpers over each.
template<class R, class... Numbers>
void CheckRoundTrip(std::span<const TextField<R>> texts, std::span<const NumberField<R, Numbers>>... numbers)
{
    EXPECT_EQ(R().Bytes(), QByteArray(R::Size, '\0'));
    R record;
    for (const auto &f : texts)
        (record.*f.Set)(TextFor(f.Offset));
    (SetNumbers<R, Numbers>(record, numbers), ...);
    const QByteArray bytes = record.Bytes();
    // Fatal, because CheckNumbers reads at fixed offsets through a bare pointer and a shorter
    // block would be read past its end.
    ASSERT_EQ(bytes.size(), R::Size);

    R loaded;
    ASSERT_TRUE(loaded.LoadBytes(bytes));
    EXPECT_EQ(loaded.Bytes(), bytes);
    // The first proves the setters, the second proves LoadBytes(); the expected bytes are the same
    // for both.
    for (const R *r : {&record, &loaded}) {
        for (const auto &f : texts) {
            SCOPED_TRACE(f.Offset);
            EXPECT_EQ((r->*f.Get)(), TextFor(f.Offset));
            EXPECT_EQ(bytes.mid(f.Offset, 256), Field(TextFor(f.Offset)));
        }
        (CheckNumbers<R, Numbers>(*r, bytes, numbers), ...);
    }
    // Emptying every text gives back a block with zeros in every text field.
    for (const auto &f : texts)
        (loaded.*f.Set)({});
    for (const auto &f : texts)
        EXPECT_EQ(loaded.Bytes().mid(f.Offset, 256), QByteArray(256, '\0'));
}

TEST(FixedRecordAccessors, EveryFieldRoundTripsThroughTheExactBlock)
{
    // The types are spelled out because a std::span parameter is not deduced from an array; their
    // order must match that of the number tables.
    CheckRoundTrip<TBuddyInfo, quint8, qint32, quint32>(BuddyInfoTexts, BuddyInfoByteFields, BuddyInfoIntFields,
                                                        BuddyInfoUintFields);
    CheckRoundTrip<TGroupInfo, quint8, qint32, quint32>(GroupInfoTexts, GroupInfoByteFields, GroupInfoIntFields,
                                                        GroupInfoUintFields);
    CheckRoundTrip<TBuddyStatus, quint8>(BuddyStatusTexts, BuddyStatusByteFields);
}

TEST(FixedRecordAccessors, TextsAreCutAt255BytesAndNeverInsideAKoreanCharacter)
{
    struct Case
    {
        QByteArray Given;
        QByteArray Stored;
    };
    const QByteArray hangul = Cp949::fromUnicode(QStringLiteral("홍")); // two bytes
    // 255 is the largest length one byte can hold. 128 characters are 256 bytes, and a cut at 255
    // would leave half of the last one, so 254 bytes stay; with the leading "a" the same cut falls
    // between two characters and all 255 are kept.
    const Case cases[] = {
        {QByteArray(255, 'a'), QByteArray(255, 'a')},
        {QByteArray(256, 'b'), QByteArray(255, 'b')},
        {"a" + hangul.repeated(127), "a" + hangul.repeated(127)}, // exactly 255 bytes
        {hangul.repeated(128), hangul.repeated(127)},             // 255 would split a character
        {"a" + hangul.repeated(128), "a" + hangul.repeated(127)},
    };
    for (const Case &c : cases) {
        TBuddyInfo buddy;
        buddy.SetDeptName(c.Given);
        EXPECT_EQ(buddy.DeptName(), c.Stored);
        // Also shows that nothing is left behind the kept text, such as the first half of the
        // dropped character.
        EXPECT_EQ(buddy.Bytes().mid(TBuddyInfo::Off_DeptName, 256), Field(c.Stored));
    }
}

TEST(FixedRecordAccessors, LoadedBytesComeBackExactlyEvenAfterATextsEnd)
{
    // Another program may leave old bytes after a shorter text, or set padding: a record handed
    // on whole must carry them unchanged until the field is set again.
    QByteArray bytes(12600, '\0');
    // Name's slot at 1029 holds its length, then "ab" at 1030 and 1031, so the bytes set at +5 and
    // +255 lie behind the text. The last byte of a slot with a 200-byte text is treated the same
    // way below.
    bytes.replace(1029, 256, Field("ab"));
    bytes[1029 + 5] = 'z';
    bytes[1029 + 255] = 'y';
    bytes[4106] = 0x55; // padding
    bytes.replace(2310, 256, Field(QByteArray(200, 'c')));
    bytes[2310 + 255] = 'q';
    TBuddyInfo buddy;
    ASSERT_TRUE(buddy.LoadBytes(bytes));
    EXPECT_EQ(buddy.Name(), "ab");
    EXPECT_EQ(buddy.StatusCode(), QByteArray(200, 'c'));
    EXPECT_EQ(buddy.Bytes(), bytes);
    const TBuddyInfo copy = buddy;
    EXPECT_EQ(copy.Bytes(), bytes);
    // Setting the very same text must still clear the leftovers, so a setter may not return early
    // on an equal value. Padding outside the slot keeps its 0x55.
    buddy.SetName("ab");
    EXPECT_EQ(buddy.Bytes().mid(1029, 256), Field("ab"));
    EXPECT_EQ(buddy.Bytes()[4106], 0x55);
}

TEST(FixedRecordAccessors, CopiesShareTextsButChangeApart)
{
    const QByteArray unit = "Department of long unit names";
    TBuddyInfo a;
    a.SetDeptName(unit);
    a.SetName("a person with a long name");
    a.SetNickNameToName();
    a.SetPicture("picture-of-a.jpg");
    TBuddyInfo b = a;
    TBuddyInfo c;
    // The same text set separately, not copied from a; changing it to "other" must leave a and b
    // alone.
    c.SetDeptName(unit);
    b.SetName("b");
    c.SetDeptName("other");
    EXPECT_EQ(a.Name(), "a person with a long name");
    EXPECT_EQ(a.NickName(), "a person with a long name");
    EXPECT_EQ(a.DeptName(), unit);
    EXPECT_EQ(b.DeptName(), unit);
    TBuddyInfo d;
    d.SetInGroup(1);
    d.CopyProfileAndPicture(a);
    EXPECT_EQ(d.DeptName(), unit);
    EXPECT_EQ(d.InGroup(), 0);
    EXPECT_EQ(d.Picture(), "picture-of-a.jpg");
    // With a reset, b and d must still hold the profile texts by themselves. b's name was changed
    // and d's profile block is equal all the same, so Name lies outside that block.
    a = TBuddyInfo();
    EXPECT_EQ(d.Bytes().mid(TBuddyInfo::ProfileBlockOffset, TBuddyInfo::ProfileBlockSize), b.ProfileBlock());
}

} // namespace
