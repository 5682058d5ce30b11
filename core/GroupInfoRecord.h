/*
 * Describes a group as one block of 4144 bytes in which each field has a fixed offset. The layout
 * struct gives the record size and the start of each text, the class names the fields at those
 * offsets, and the assertions at the end check the two against a full table of spans. Moving or
 * resizing a field therefore means changing the text list, the field line and the table together.
 */
#pragma once
// The fixed group record: a buddy group (kind 1), an organisation unit (kind 3) or one of the
// built-in ONLINE (4), OFFLINE (5) and MAILBOX (6) groups.

#include "core/BuddyInfoRecord.h"

struct TGroupInfoLayout
{
    static constexpr int Size = 4144;
    // Each text takes 256 bytes, so neighbouring starts differ by 256, as in 5, 261, 517. The jump
    // from 3333 to 3602 leaves room for the counters and flags in between. Keep the offsets rising
    // and equal to those of the text fields below.
    static constexpr std::array<int, 16> Texts = {5,    261,  517,  773,  1029, 1285, 1541, 1797,
                                                  2053, 2309, 2565, 2821, 3077, 3333, 3602, 3858};
    // Owner, parent, organisation, level and kind texts repeat across units.
    static constexpr quint64 SharedTexts = TextMask(Texts, {5, 1541, 1797, 2053, 2309, 2821, 3077, 3333, 3602});
};
static_assert(Ascending(TGroupInfoLayout::Texts));

class TGroupInfo : public TFixedRecord<TGroupInfoLayout>
{
public:
    // The integers start at multiples of 4, which leaves unnamed gaps: PathCodes ends at 3589 and
    // OnlineCount starts at 3592, CopyFlag ends at 4117 and MsgLevel1vs1 starts at 4120.
    ORLIN_UINT_FIELD(TreeItem, 0)
    ORLIN_BYTE_FIELD(Kind, 4)
    ORLIN_TEXT_FIELD(OwnerID, 5)
    ORLIN_TEXT_FIELD(GroupID, 261)
    ORLIN_TEXT_FIELD(Name, 517)
    ORLIN_TEXT_FIELD(NameEn, 773)
    ORLIN_TEXT_FIELD(NameCh, 1029)
    ORLIN_TEXT_FIELD(NameJa, 1285)
    ORLIN_TEXT_FIELD(ParentID, 1541)
    ORLIN_TEXT_FIELD(OrgCode, 1797)
    ORLIN_TEXT_FIELD(OrgName, 2053)
    ORLIN_TEXT_FIELD(OrgOrder, 2309)
    ORLIN_TEXT_FIELD(SortOrder, 2565)
    ORLIN_TEXT_FIELD(Level, 2821)
    ORLIN_TEXT_FIELD(Depth, 3077)
    ORLIN_TEXT_FIELD(PathCodes, 3333)
    ORLIN_INT_FIELD(OnlineCount, 3592)
    ORLIN_INT_FIELD(ChildCount, 3596)
    ORLIN_BYTE_FIELD(Expanded, 3600)
    ORLIN_BYTE_FIELD(TreeFlag, 3601)
    ORLIN_TEXT_FIELD(GroupKind, 3602)
    ORLIN_TEXT_FIELD(SortKey, 3858)
    ORLIN_BYTE_FIELD(TreeMark, 4114)
    ORLIN_BYTE_FIELD(TreeMark2, 4115)
    ORLIN_BYTE_FIELD(CopyFlag, 4116)
    ORLIN_INT_FIELD(MsgLevel1vs1, 4120)
    ORLIN_INT_FIELD(MsgLevel1vsN, 4124)
    ORLIN_INT_FIELD(DlgLevel1vs1, 4128)
    ORLIN_INT_FIELD(DlgLevel1vsN, 4132)
    static constexpr int Off_Reserved = 4136;
};

static_assert(TGroupInfo::Size == 4144);
// Each pair is an offset and a length, with the two gaps listed as well, so every span begins
// where the one before it ends. The last one runs from 4136 for 8 bytes and closes the record at
// 4144.
static_assert(TilesRecord(
    {
        {TGroupInfo::Off_TreeItem, 4},
        {TGroupInfo::Off_Kind, 1},
        {TGroupInfo::Off_OwnerID, 256},
        {TGroupInfo::Off_GroupID, 256},
        {TGroupInfo::Off_Name, 256},
        {TGroupInfo::Off_NameEn, 256},
        {TGroupInfo::Off_NameCh, 256},
        {TGroupInfo::Off_NameJa, 256},
        {TGroupInfo::Off_ParentID, 256},
        {TGroupInfo::Off_OrgCode, 256},
        {TGroupInfo::Off_OrgName, 256},
        {TGroupInfo::Off_OrgOrder, 256},
        {TGroupInfo::Off_SortOrder, 256},
        {TGroupInfo::Off_Level, 256},
        {TGroupInfo::Off_Depth, 256},
        {TGroupInfo::Off_PathCodes, 256},
        {3589, 3},
        {TGroupInfo::Off_OnlineCount, 4},
        {TGroupInfo::Off_ChildCount, 4},
        {TGroupInfo::Off_Expanded, 1},
        {TGroupInfo::Off_TreeFlag, 1},
        {TGroupInfo::Off_GroupKind, 256},
        {TGroupInfo::Off_SortKey, 256},
        {TGroupInfo::Off_TreeMark, 1},
        {TGroupInfo::Off_TreeMark2, 1},
        {TGroupInfo::Off_CopyFlag, 1},
        {4117, 3},
        {TGroupInfo::Off_MsgLevel1vs1, 4},
        {TGroupInfo::Off_MsgLevel1vsN, 4},
        {TGroupInfo::Off_DlgLevel1vs1, 4},
        {TGroupInfo::Off_DlgLevel1vsN, 4},
        {TGroupInfo::Off_Reserved, 8},
    },
    TGroupInfo::Size));

using TArrGroupInfo = std::vector<TGroupInfo>;
