#pragma once
// The fixed records of the buddy and group model: byte-exact blocks that windows, chat
// sessions and plug-ins exchange whole. Each record is a fixed-size little-endian byte block
// with typed accessors at fixed offsets; texts are one length byte and up to 255 bytes of
// code page 949, 256 bytes per field.

#include "core/Cp949.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

// Record kinds 0..7 passed as one byte, one bit per kind.
using TKinds = quint8;
constexpr TKinds KindSet(std::initializer_list<int> kinds)
{
    TKinds set = 0;
    for (int kind : kinds)
        set |= TKinds(1u << kind);
    return set;
}
constexpr bool InKinds(TKinds kinds, int kind)
{
    return kind >= 0 && kind < 8 && (kinds & (1u << kind)) != 0;
}

// True when the (offset, width) pairs, padding included, tile the record from 0 to size.
constexpr bool TilesRecord(std::initializer_list<std::pair<int, int>> fields, int size)
{
    int at = 0;
    for (const auto &[offset, width] : fields) {
        if (offset != at)
            return false;
        at += width;
    }
    return at == size;
}

template<int N> class TFixedRecord
{
public:
    static constexpr int Size = N;
    static constexpr int TextBytes = 255;

    TFixedRecord() { FBytes.fill(0); }

    const char *Data() const { return FBytes.data(); }
    char *Data() { return FBytes.data(); }
    QByteArray Bytes() const { return QByteArray(FBytes.data(), N); }
    // Fills the record from exactly Size bytes; anything else leaves it unchanged.
    bool LoadBytes(const QByteArray &bytes)
    {
        if (bytes.size() != N)
            return false;
        std::memcpy(FBytes.data(), bytes.constData(), N);
        return true;
    }
    void Zero() { FBytes.fill(0); }

protected:
    // A view into the record: valid only while the record lives unchanged.
    QByteArrayView TextView(int offset) const
    {
        const int length = static_cast<unsigned char>(FBytes[offset]);
        return QByteArrayView(FBytes.data() + offset + 1, length);
    }
    QByteArray Text(int offset) const
    {
        // A length byte past 255 cannot occur in a 256-byte field; it is read as written.
        const int length = static_cast<unsigned char>(FBytes[offset]);
        return QByteArray(FBytes.data() + offset + 1, length);
    }
    void SetText(int offset, const QByteArray &value)
    {
        const QByteArray cut = Cp949::cut(value, TextBytes);
        FBytes[offset] = static_cast<char>(cut.size());
        std::memcpy(FBytes.data() + offset + 1, cut.constData(), cut.size());
        std::fill(FBytes.begin() + offset + 1 + cut.size(), FBytes.begin() + offset + 1 + TextBytes, '\0');
    }
    quint8 Byte(int offset) const { return static_cast<quint8>(FBytes[offset]); }
    void SetByte(int offset, quint8 value) { FBytes[offset] = static_cast<char>(value); }
    qint32 Int32(int offset) const { return qFromLittleEndian<qint32>(FBytes.data() + offset); }
    void SetInt32(int offset, qint32 value) { qToLittleEndian<qint32>(value, FBytes.data() + offset); }
    quint32 UInt32(int offset) const { return qFromLittleEndian<quint32>(FBytes.data() + offset); }
    void SetUInt32(int offset, quint32 value) { qToLittleEndian<quint32>(value, FBytes.data() + offset); }
    double Double(int offset) const
    {
        const quint64 bits = qFromLittleEndian<quint64>(FBytes.data() + offset);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    void SetDouble(int offset, double value)
    {
        quint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        qToLittleEndian<quint64>(bits, FBytes.data() + offset);
    }
    QByteArray Block(int offset, int length) const { return QByteArray(FBytes.data() + offset, length); }
    // A block of another length is refused: copying part of a profile would mix two people.
    bool SetBlock(int offset, int length, const QByteArray &block)
    {
        if (block.size() != length)
            return false;
        std::memcpy(FBytes.data() + offset, block.constData(), length);
        return true;
    }

private:
    std::array<char, N> FBytes;
};

#define ORLIN_TEXT_FIELD(name, offset)                                                                                 \
    static constexpr int Off_##name = offset;                                                                          \
    QByteArray name() const                                                                                            \
    {                                                                                                                  \
        return Text(offset);                                                                                           \
    }                                                                                                                  \
    QByteArrayView name##View() const                                                                                  \
    {                                                                                                                  \
        return TextView(offset);                                                                                       \
    }                                                                                                                  \
    void Set##name(const QByteArray &value)                                                                            \
    {                                                                                                                  \
        SetText(offset, value);                                                                                        \
    }
#define ORLIN_BYTE_FIELD(name, offset)                                                                                 \
    static constexpr int Off_##name = offset;                                                                          \
    quint8 name() const                                                                                                \
    {                                                                                                                  \
        return Byte(offset);                                                                                           \
    }                                                                                                                  \
    void Set##name(quint8 value)                                                                                       \
    {                                                                                                                  \
        SetByte(offset, value);                                                                                        \
    }
#define ORLIN_INT_FIELD(name, offset)                                                                                  \
    static constexpr int Off_##name = offset;                                                                          \
    qint32 name() const                                                                                                \
    {                                                                                                                  \
        return Int32(offset);                                                                                          \
    }                                                                                                                  \
    void Set##name(qint32 value)                                                                                       \
    {                                                                                                                  \
        SetInt32(offset, value);                                                                                       \
    }
#define ORLIN_UINT_FIELD(name, offset)                                                                                 \
    static constexpr int Off_##name = offset;                                                                          \
    quint32 name() const                                                                                               \
    {                                                                                                                  \
        return UInt32(offset);                                                                                         \
    }                                                                                                                  \
    void Set##name(quint32 value)                                                                                      \
    {                                                                                                                  \
        SetUInt32(offset, value);                                                                                      \
    }

// One person: a buddy of the user (kind 1), an organisation member (kind 3) or a school-group
// member (kind 7).
class TBuddyInfo : public TFixedRecord<12600>
{
public:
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
    double LastLineTime() const { return Double(Off_LastLineTime); }
    void SetLastLineTime(double value) { SetDouble(Off_LastLineTime, value); }

    // The profile block (InGroup .. DlgLevel1vsN) and the picture block (Picture .. Blog),
    // copied whole between the records of one person.
    static constexpr int ProfileBlockOffset = Off_InGroup, ProfileBlockSize = 5396;
    static constexpr int PictureBlockOffset = Off_Picture, PictureBlockSize = 3072;
    QByteArray ProfileBlock() const { return Block(ProfileBlockOffset, ProfileBlockSize); }
    bool SetProfileBlock(const QByteArray &block) { return SetBlock(ProfileBlockOffset, ProfileBlockSize, block); }
    QByteArray PictureBlock() const { return Block(PictureBlockOffset, PictureBlockSize); }
    bool SetPictureBlock(const QByteArray &block) { return SetBlock(PictureBlockOffset, PictureBlockSize, block); }
};

static_assert(sizeof(TBuddyInfo) == TBuddyInfo::Size && TBuddyInfo::Size == 12600);
static_assert(TBuddyInfo::ProfileBlockOffset + TBuddyInfo::ProfileBlockSize == TBuddyInfo::Off_DlgLevel1vsN + 4);
static_assert(TBuddyInfo::PictureBlockOffset + TBuddyInfo::PictureBlockSize == TBuddyInfo::Off_Blog + 256);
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

// One presence change, broadcast to every window and plug-in.
class TBuddyStatus : public TFixedRecord<1027>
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

static_assert(sizeof(TBuddyStatus) == TBuddyStatus::Size && TBuddyStatus::Size == 1027);
static_assert(TilesRecord({{TBuddyStatus::Off_Id, 256},
                           {TBuddyStatus::Off_StatusCode, 256},
                           {TBuddyStatus::Off_Message, 256},
                           {TBuddyStatus::Off_RelationState, 1},
                           {TBuddyStatus::Off_BlockFlag, 256},
                           {TBuddyStatus::Off_StatusFlag, 1},
                           {TBuddyStatus::Off_StatusNumber, 1}},
                          TBuddyStatus::Size));

// Records laid end to end, as windows and plug-ins receive them.
using TArrBuddyInfo = std::vector<TBuddyInfo>;
using TArrBuddyStatus = std::vector<TBuddyStatus>;
static_assert(sizeof(TBuddyInfo[2]) == 2 * 12600 && sizeof(TBuddyStatus[2]) == 2 * 1027);
