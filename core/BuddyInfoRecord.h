/*
 * Turns two layouts, each giving a size, the text offsets and which texts are shared, into record
 * classes with a getter and setter per field. The field macros hand their offset to TFixedRecord,
 * which resolves it at compile time to a text index or a place among the packed bytes. Static
 * checks tie layout, field list and block sizes together, so moving a field means changing all of
 * them. ApplyBuddyStatus carries a TBuddyStatus into a TBuddyInfo; profile and picture data move
 * between records as blocks or through CopyProfileAndPicture.
 */
#pragma once
// The fixed records of the buddy and group model: byte-exact blocks that windows, chat
// sessions and plug-ins exchange whole. Each record is a fixed-size little-endian byte block
// with typed accessors at fixed offsets; texts are one length byte and up to 255 bytes of
// code page 949, 256 bytes per field. In memory a record keeps only what is set
// (BuddyInfoStorage.h); Bytes() gives the block.

#include "core/BuddyInfoStorage.h"

#include <initializer_list>
#include <utility>
#include <vector>

// Record kinds 0..7 passed as one byte, one bit per kind.
using TKinds = quint8;
// Builds the mask that InKinds tests: {1, 3} gives 2 | 8 = 10. A kind must be 0 to 7; the cast to
// one byte would drop the bit of kind 8.
constexpr TKinds KindSet(std::initializer_list<int> kinds)
{
    TKinds set = 0;
    for (int kind : kinds)
        set |= TKinds(1u << kind);
    return set;
}
constexpr bool InKinds(TKinds kinds, int kind)
{
    // The range test comes before the shift, which is undefined for a negative count; kind -1 or 8
    // is simply in no set. In the set 10, kind 3 tests 10 & 8 and is found, kind 2 tests 10 & 4
    // and is not.
    return kind >= 0 && kind < 8 && (kinds & (1u << kind)) != 0;
}

// True when the (offset, width) pairs, padding included, tile the record from 0 to size.
constexpr bool TilesRecord(std::initializer_list<std::pair<int, int>> fields, int size)
{
    // The offset where the next field has to start, so a gap, an overlap or a wrong order fails at
    // the first pair out of place. {0, 4}, {4, 1}, {5, 256} move it to 4, 5 and 261.
    int at = 0;
    for (const auto &[offset, width] : fields) {
        if (offset != at)
            return false;
        at += width;
    }
    return at == size;
}

// Accessors of a 256-byte text. An offset missing from the layout's Texts does not compile. The
// getter copies; the View form does not, and its result ends with the next change of the record,
// since a text of up to seven bytes lies in the slot itself and slots move when another text is
// set or cleared. The setter cuts a value over 255 bytes with Cp949::cut, and an empty value drops
// the slot.
#define ORLIN_TEXT_FIELD(name, offset)                                                                                 \
    static constexpr int Off_##name = offset;                                                                          \
    QByteArray name() const                                                                                            \
    {                                                                                                                  \
        return this->template Text<offset>();                                                                          \
    }                                                                                                                  \
    QByteArrayView name##View() const                                                                                  \
    {                                                                                                                  \
        return this->template TextView<offset>();                                                                      \
    }                                                                                                                  \
    void Set##name(const QByteArray &value)                                                                            \
    {                                                                                                                  \
        this->template SetText<offset>(value);                                                                         \
    }
// Accessors of one packed byte. The check in Packed refuses only an offset where a text starts;
// one inside a text would map to a wrong place, which the TilesRecord checks below rule out.
#define ORLIN_BYTE_FIELD(name, offset)                                                                                 \
    static constexpr int Off_##name = offset;                                                                          \
    quint8 name() const                                                                                                \
    {                                                                                                                  \
        return this->template Byte<offset>();                                                                          \
    }                                                                                                                  \
    void Set##name(quint8 value)                                                                                       \
    {                                                                                                                  \
        this->template SetByte<offset>(value);                                                                         \
    }
// Four packed bytes, little-endian. PackedOffset takes off 256 for each text before the field:
// MsgLevel1vs1 at 9488 has 37 texts before it, so it sits at 9488 - 9472 = 16 in the packed array.
#define ORLIN_INT_FIELD(name, offset)                                                                                  \
    static constexpr int Off_##name = offset;                                                                          \
    qint32 name() const                                                                                                \
    {                                                                                                                  \
        return this->template Int32<offset>();                                                                         \
    }                                                                                                                  \
    void Set##name(qint32 value)                                                                                       \
    {                                                                                                                  \
        this->template SetInt32<offset>(value);                                                                        \
    }
// As ORLIN_INT_FIELD but unsigned, so a set top bit reads as a large value, not a negative one.
#define ORLIN_UINT_FIELD(name, offset)                                                                                 \
    static constexpr int Off_##name = offset;                                                                          \
    quint32 name() const                                                                                               \
    {                                                                                                                  \
        return this->template UInt32<offset>();                                                                        \
    }                                                                                                                  \
    void Set##name(quint32 value)                                                                                      \
    {                                                                                                                  \
        this->template SetUInt32<offset>(value);                                                                       \
    }

// The index of an offset in Texts is the bit of that text in the record's mask and sets the order
// of the slots: 5 is bit 0, 261 bit 1, 1541 bit 6. SharedTexts uses the same bits; TextMask skips
// an offset that is not in Texts without an error. Sharing matters only from eight bytes up,
// because a shorter text fits in the slot.
struct TBuddyInfoLayout
{
    static constexpr int Size = 12600;
    static constexpr std::array<int, 49> Texts = {
        5,    261,  517,  773,  1029, 1285,  1541,  1798,  2054,  2310,  2566,  2822,  3079,  3335,  3593, 3850, 4109,
        4365, 4621, 4877, 5133, 5389, 5645,  5901,  6157,  6413,  6669,  6925,  7181,  7437,  7693,  7949, 8205, 8461,
        8717, 8973, 9229, 9504, 9760, 10016, 10272, 10528, 10784, 11040, 11296, 11552, 11808, 12064, 12320};
    // Owner, group, flags, unit, organisation, position and grade texts repeat across members.
    static constexpr quint64 SharedTexts =
        TextMask(Texts, {5,    261,  1541, 2310, 3079, 3335, 3850, 4365, 4621, 4877, 5133, 5389, 5645,  5901,
                         6157, 6413, 6669, 6925, 7181, 7437, 7693, 7949, 8205, 8461, 8717, 8973, 11296, 11552});
};
// Ascending also asks for at least 256 bytes between starts, as from 5 to 261. ForSegments walks
// Texts once, front to back, and relies on fields that are in order and do not overlap.
static_assert(Ascending(TBuddyInfoLayout::Texts));

// One person: a buddy of the user (kind 1), an organisation member (kind 3) or a school-group
// member (kind 7).
class TBuddyInfo : public TFixedRecord<TBuddyInfoLayout>
{
public:
    // Fields stand in record order with their offset in the whole block. Bytes between them, such
    // as 4106 and 4107, have no accessor but are kept among the packed bytes and come back from
    // Bytes() as they were loaded.
    ORLIN_UINT_FIELD(TreeItem, 0)
    ORLIN_BYTE_FIELD(Kind, 4)
    ORLIN_TEXT_FIELD(OwnerID, 5)
    ORLIN_TEXT_FIELD(GroupID, 261)
    ORLIN_TEXT_FIELD(RealID, 517)
    ORLIN_TEXT_FIELD(UID, 773)
    ORLIN_TEXT_FIELD(Name, 1029)
    ORLIN_TEXT_FIELD(NameEn, 1285)
    ORLIN_TEXT_FIELD(UserKind, 1541)
    ORLIN_BYTE_FIELD(Shown, 1797)
    ORLIN_TEXT_FIELD(ListSortOrder, 1798)
    ORLIN_TEXT_FIELD(PeerText, 2054)
    ORLIN_TEXT_FIELD(StatusCode, 2310)
    ORLIN_TEXT_FIELD(StatusMessage, 2566)
    ORLIN_TEXT_FIELD(NickName, 2822)
    ORLIN_BYTE_FIELD(RelationState, 3078)
    ORLIN_TEXT_FIELD(BlockFlag, 3079)
    ORLIN_TEXT_FIELD(BlockedFlag, 3335)
    ORLIN_BYTE_FIELD(Floating, 3591)
    ORLIN_BYTE_FIELD(StatusFlag, 3592)
    ORLIN_TEXT_FIELD(RequestText, 3593)
    ORLIN_BYTE_FIELD(StatusNumber, 3849)
    ORLIN_TEXT_FIELD(ExtraText, 3850)
    ORLIN_BYTE_FIELD(InGroup, 4108)
    ORLIN_TEXT_FIELD(EmpCode, 4109)
    ORLIN_TEXT_FIELD(DeptCode, 4365)
    ORLIN_TEXT_FIELD(DeptName, 4621)
    ORLIN_TEXT_FIELD(DeptNameEn, 4877)
    ORLIN_TEXT_FIELD(DeptNameCh, 5133)
    ORLIN_TEXT_FIELD(DeptNameJa, 5389)
    ORLIN_TEXT_FIELD(DeptFullName, 5645)
    ORLIN_TEXT_FIELD(DeptPath, 5901)
    ORLIN_TEXT_FIELD(OrgCode, 6157)
    ORLIN_TEXT_FIELD(OrgName, 6413)
    ORLIN_TEXT_FIELD(OrgOrder, 6669)
    ORLIN_TEXT_FIELD(PosCode, 6925)
    ORLIN_TEXT_FIELD(PosName, 7181)
    ORLIN_TEXT_FIELD(PosNameEn, 7437)
    ORLIN_TEXT_FIELD(PosOrder, 7693)
    ORLIN_TEXT_FIELD(GradeCode, 7949)
    ORLIN_TEXT_FIELD(GradeName, 8205)
    ORLIN_TEXT_FIELD(GradeNameEn, 8461)
    ORLIN_TEXT_FIELD(GradeOrder, 8717)
    ORLIN_TEXT_FIELD(TitleName, 8973)
    ORLIN_TEXT_FIELD(SortOrder, 9229)
    ORLIN_INT_FIELD(MsgLevel1vs1, 9488)
    ORLIN_INT_FIELD(MsgLevel1vsN, 9492)
    ORLIN_INT_FIELD(DlgLevel1vs1, 9496)
    ORLIN_INT_FIELD(DlgLevel1vsN, 9500)
    ORLIN_TEXT_FIELD(Picture, 9504)
    ORLIN_TEXT_FIELD(Email, 9760)
    ORLIN_TEXT_FIELD(Phone, 10016)
    ORLIN_TEXT_FIELD(PhoneInner, 10272)
    ORLIN_TEXT_FIELD(HomePhone, 10528)
    ORLIN_TEXT_FIELD(Mobile, 10784)
    ORLIN_TEXT_FIELD(Fax, 11040)
    ORLIN_TEXT_FIELD(Sex, 11296)
    ORLIN_TEXT_FIELD(BirthSun, 11552)
    ORLIN_TEXT_FIELD(BirthDay, 11808)
    ORLIN_TEXT_FIELD(HomePage, 12064)
    ORLIN_TEXT_FIELD(Blog, 12320)
    ORLIN_BYTE_FIELD(Checked, 12576)
    ORLIN_BYTE_FIELD(InfoOpen, 12592)

    static constexpr int Off_LastLineTime = 12584;
    double LastLineTime() const { return Double<Off_LastLineTime>(); }
    void SetLastLineTime(double value) { SetDouble<Off_LastLineTime>(value); }
    // NickName := Name, the text kept once for both.
    void SetNickNameToName() { ShareText<Off_Name, Off_NickName>(); }

    // The profile block (InGroup .. DlgLevel1vsN) and the picture block (Picture .. Blog),
    // copied whole between the records of one person.
    static constexpr int ProfileBlockOffset = Off_InGroup, ProfileBlockSize = 5396;
    // The two blocks touch: 4108 + 5396 = 9504, where Picture starts, and twelve texts of 256
    // bytes make 3072, ending at 12576.
    static constexpr int PictureBlockOffset = Off_Picture, PictureBlockSize = 3072;
    QByteArray ProfileBlock() const { return Block(ProfileBlockOffset, ProfileBlockSize); }
    // Returns false and changes nothing when block is not exactly 5396 bytes. Otherwise the whole
    // range is overwritten: a text whose 256 bytes are zero in block is cleared here, not kept.
    bool SetProfileBlock(const QByteArray &block) { return SetBlock(ProfileBlockOffset, ProfileBlockSize, block); }
    QByteArray PictureBlock() const { return Block(PictureBlockOffset, PictureBlockSize); }
    bool SetPictureBlock(const QByteArray &block) { return SetBlock(PictureBlockOffset, PictureBlockSize, block); }
    // Both blocks of another record of the same person, in one call; texts are shared.
    void CopyProfileAndPicture(const TBuddyInfo &from)
    {
        // The fields before 4108, and Checked, LastLineTime and InfoOpen after the picture block,
        // stay this record's own, while InGroup is copied. A heap text gains a reference, and a
        // text unset in from is cleared here. Copying a record onto itself does nothing.
        CopyRange(from, ProfileBlockOffset, ProfileBlockSize);
        CopyRange(from, PictureBlockOffset, PictureBlockSize);
    }
};

// The 49 texts take 49 * 256 = 12544 of the 12600 bytes; the 56 left are numbers, flags and
// padding. A text added to the layout without a new Size fails here.
static_assert(TBuddyInfo::Size == 12600 && TBuddyInfo::PackedSize == 56);
// The profile block has to end right after the last four-byte level, so a literal size that no
// longer matches the fields stops the build.
static_assert(TBuddyInfo::ProfileBlockOffset + TBuddyInfo::ProfileBlockSize == TBuddyInfo::Off_DlgLevel1vsN + 4);
static_assert(TBuddyInfo::PictureBlockOffset + TBuddyInfo::PictureBlockSize == TBuddyInfo::Off_Blog + 256);
// Entries with a bare number are padding: SortOrder ends at 9485 and three bytes bring
// MsgLevel1vs1 to 9488, a multiple of 4; seven after Checked bring LastLineTime to 12584, a
// multiple of 8. A new field has to be entered here by hand, since the check sees only what is
// listed.
static_assert(TilesRecord(
    {
        {TBuddyInfo::Off_TreeItem, 4},
        {TBuddyInfo::Off_Kind, 1},
        {TBuddyInfo::Off_OwnerID, 256},
        {TBuddyInfo::Off_GroupID, 256},
        {TBuddyInfo::Off_RealID, 256},
        {TBuddyInfo::Off_UID, 256},
        {TBuddyInfo::Off_Name, 256},
        {TBuddyInfo::Off_NameEn, 256},
        {TBuddyInfo::Off_UserKind, 256},
        {TBuddyInfo::Off_Shown, 1},
        {TBuddyInfo::Off_ListSortOrder, 256},
        {TBuddyInfo::Off_PeerText, 256},
        {TBuddyInfo::Off_StatusCode, 256},
        {TBuddyInfo::Off_StatusMessage, 256},
        {TBuddyInfo::Off_NickName, 256},
        {TBuddyInfo::Off_RelationState, 1},
        {TBuddyInfo::Off_BlockFlag, 256},
        {TBuddyInfo::Off_BlockedFlag, 256},
        {TBuddyInfo::Off_Floating, 1},
        {TBuddyInfo::Off_StatusFlag, 1},
        {TBuddyInfo::Off_RequestText, 256},
        {TBuddyInfo::Off_StatusNumber, 1},
        {TBuddyInfo::Off_ExtraText, 256},
        {4106, 2},
        {TBuddyInfo::Off_InGroup, 1},
        {TBuddyInfo::Off_EmpCode, 256},
        {TBuddyInfo::Off_DeptCode, 256},
        {TBuddyInfo::Off_DeptName, 256},
        {TBuddyInfo::Off_DeptNameEn, 256},
        {TBuddyInfo::Off_DeptNameCh, 256},
        {TBuddyInfo::Off_DeptNameJa, 256},
        {TBuddyInfo::Off_DeptFullName, 256},
        {TBuddyInfo::Off_DeptPath, 256},
        {TBuddyInfo::Off_OrgCode, 256},
        {TBuddyInfo::Off_OrgName, 256},
        {TBuddyInfo::Off_OrgOrder, 256},
        {TBuddyInfo::Off_PosCode, 256},
        {TBuddyInfo::Off_PosName, 256},
        {TBuddyInfo::Off_PosNameEn, 256},
        {TBuddyInfo::Off_PosOrder, 256},
        {TBuddyInfo::Off_GradeCode, 256},
        {TBuddyInfo::Off_GradeName, 256},
        {TBuddyInfo::Off_GradeNameEn, 256},
        {TBuddyInfo::Off_GradeOrder, 256},
        {TBuddyInfo::Off_TitleName, 256},
        {TBuddyInfo::Off_SortOrder, 256},
        {9485, 3},
        {TBuddyInfo::Off_MsgLevel1vs1, 4},
        {TBuddyInfo::Off_MsgLevel1vsN, 4},
        {TBuddyInfo::Off_DlgLevel1vs1, 4},
        {TBuddyInfo::Off_DlgLevel1vsN, 4},
        {TBuddyInfo::Off_Picture, 256},
        {TBuddyInfo::Off_Email, 256},
        {TBuddyInfo::Off_Phone, 256},
        {TBuddyInfo::Off_PhoneInner, 256},
        {TBuddyInfo::Off_HomePhone, 256},
        {TBuddyInfo::Off_Mobile, 256},
        {TBuddyInfo::Off_Fax, 256},
        {TBuddyInfo::Off_Sex, 256},
        {TBuddyInfo::Off_BirthSun, 256},
        {TBuddyInfo::Off_BirthDay, 256},
        {TBuddyInfo::Off_HomePage, 256},
        {TBuddyInfo::Off_Blog, 256},
        {TBuddyInfo::Off_Checked, 1},
        {12577, 7},
        {TBuddyInfo::Off_LastLineTime, 8},
        {TBuddyInfo::Off_InfoOpen, 1},
        {12593, 7},
    },
    TBuddyInfo::Size));

// Three texts, a byte at 768, a text from the odd offset 769 and two more bytes, so only 3 bytes
// are packed. With SharedTexts at 0, a text over seven bytes that is set here gets a heap copy of
// its own and skips the shared table.
struct TBuddyStatusLayout
{
    static constexpr int Size = 1027;
    static constexpr std::array<int, 4> Texts = {0, 256, 512, 769};
    static constexpr quint64 SharedTexts = 0;
};

// One presence change, broadcast to every window and plug-in.
class TBuddyStatus : public TFixedRecord<TBuddyStatusLayout>
{
public:
    ORLIN_TEXT_FIELD(Id, 0)
    ORLIN_TEXT_FIELD(StatusCode, 256)
    ORLIN_TEXT_FIELD(Message, 512)
    ORLIN_BYTE_FIELD(RelationState, 768)
    ORLIN_TEXT_FIELD(BlockFlag, 769)
    ORLIN_BYTE_FIELD(StatusFlag, 1025)
    ORLIN_BYTE_FIELD(StatusNumber, 1026)
};

static_assert(TBuddyStatus::Size == 1027);
static_assert(TilesRecord({{TBuddyStatus::Off_Id, 256},
                           {TBuddyStatus::Off_StatusCode, 256},
                           {TBuddyStatus::Off_Message, 256},
                           {TBuddyStatus::Off_RelationState, 1},
                           {TBuddyStatus::Off_BlockFlag, 256},
                           {TBuddyStatus::Off_StatusFlag, 1},
                           {TBuddyStatus::Off_StatusNumber, 1}},
                          TBuddyStatus::Size));

// Copies a presence change (status, message, relation, block flag, the two state bytes) into a
// window's own copy of the person.
inline void ApplyBuddyStatus(const TBuddyStatus &status, TBuddyInfo &buddy)
{
    // The Id is not compared, so the caller has to pick the buddy it belongs to. Empty values are
    // written too: an empty message clears the old one. StatusCode and BlockFlag use the shared
    // table on this side when they are longer than seven bytes.
    buddy.SetStatusCode(status.StatusCode());
    buddy.SetStatusMessage(status.Message());
    buddy.SetRelationState(status.RelationState());
    buddy.SetBlockFlag(status.BlockFlag());
    buddy.SetStatusFlag(status.StatusFlag());
    buddy.SetStatusNumber(status.StatusNumber());
}

// Records of a call; laid end to end (Bytes() of each) where they cross to a plug-in or a peer.
using TArrBuddyInfo = std::vector<TBuddyInfo>;
using TArrBuddyStatus = std::vector<TBuddyStatus>;
