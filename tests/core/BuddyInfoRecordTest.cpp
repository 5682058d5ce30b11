/*
 * Pins the byte layout of the buddy, status and group records by comparing Bytes with bytes
 * written out by hand. A field moved by mistake would still pass a test that sets and reads it, so
 * the offsets are spelled out here. Text fields take 256 bytes, a length byte followed by up to
 * 255 bytes of text, and numbers are stored low byte first. Further tests cover loading, the
 * cutting of long texts and the blocks copied between records.
 */
#include "core/BuddyInfoRecord.h"
#include "core/GroupInfoRecord.h"

#include <gtest/gtest.h>

// Builds the expected bytes of one text field. The text may have at most 255 bytes, since its
// length must fit in one byte; replacing as many zeros as the text is long keeps the total at 256.
static QByteArray Field(const QByteArray &text)
{
    QByteArray field(256, '\0');
    field[0] = char(text.size());
    field.replace(1, text.size(), text);
    return field;
}

TEST(BuddyInfoRecord, WritesFieldsAtTheirOffsets)
{
    TBuddyInfo buddy;
    buddy.SetTreeItem(0x04030201);
    buddy.SetKind(3);
    buddy.SetUID("org.kim");
    buddy.SetExtraText("1");
    buddy.SetInGroup(1);
    buddy.SetMsgLevel1vsN(2);
    buddy.SetLastLineTime(1.5);
    buddy.SetInfoOpen(1);
    const QByteArray bytes = buddy.Bytes();
    ASSERT_EQ(bytes.size(), 12600);
    // The number 0x04030201 appears as 01 02 03 04, followed by the kind 3 at offset 4.
    EXPECT_EQ(bytes.left(5), QByteArray::fromHex("0102030403"));
    EXPECT_EQ(bytes.mid(773, 256), Field("org.kim"));
    // The literal is split because "\x011" would be read as a single hex escape.
    EXPECT_EQ(bytes.mid(3850, 2), QByteArray("\x01"
                                             "1"));
    EXPECT_EQ(bytes.mid(4106, 3), QByteArray::fromHex("000001")); // padding, then InGroup
    EXPECT_EQ(bytes.mid(9492, 4), QByteArray::fromHex("02000000"));
    // 1.5 is 0x3FF8000000000000 as a double, so its two non-zero bytes come last. Offset 12584 is
    // a multiple of 8, as the alignment of a double requires.
    EXPECT_EQ(bytes.mid(12584, 8), QByteArray::fromHex("000000000000f83f"));
    EXPECT_EQ(bytes.mid(12592, 8), QByteArray::fromHex("0100000000000000"));
}

TEST(BuddyInfoRecord, ReadsHandWrittenBytesAndRefusesOtherSizes)
{
    QByteArray bytes(12600, '\0');
    bytes[4] = 1;
    bytes.replace(1029, 256, Field("Hong"));
    bytes.replace(2310, 256, Field("ONL"));
    bytes[3078] = 3;
    bytes.replace(9488, 4, QByteArray::fromHex("02000000"));
    TBuddyInfo buddy;
    ASSERT_TRUE(buddy.LoadBytes(bytes));
    EXPECT_EQ(buddy.Kind(), 1);
    EXPECT_EQ(buddy.Name(), "Hong");
    EXPECT_EQ(buddy.StatusCode(), "ONL");
    EXPECT_EQ(buddy.RelationState(), 3);
    EXPECT_EQ(buddy.MsgLevel1vs1(), 2);
    // One byte too few is refused, and the record keeps what it had loaded before.
    EXPECT_FALSE(buddy.LoadBytes(bytes.left(12599)));
    EXPECT_EQ(buddy.Name(), "Hong");
}

TEST(BuddyInfoRecord, CutsLongTextsWithoutSplittingACharacter)
{
    TBuddyInfo buddy;
    // This is one byte more than a field holds. Cutting at 255 would leave half of the last
    // character, so 254 bytes, or 127 characters, must remain.
    const QByteArray hangul = Cp949::fromUnicode(QString(128, QChar(0xD64D))); // 256 bytes
    buddy.SetName(hangul);
    EXPECT_EQ(buddy.Name().size(), 254);
    EXPECT_EQ(Cp949::toUnicode(buddy.Name()), QString(127, QChar(0xD64D)));
    buddy.SetName("ab"); // a shorter text leaves nothing of the longer one behind
    EXPECT_EQ(buddy.Bytes().mid(1029, 256), Field("ab"));
    // Single-byte characters can use all 255 bytes.
    buddy.SetNameEn(QByteArray(300, 'x'));
    EXPECT_EQ(buddy.NameEn(), QByteArray(255, 'x'));
}

TEST(BuddyInfoRecord, ProfileAndPictureBlocksCoverTheirFieldsOnly)
{
    TBuddyInfo from, to;
    from.SetInGroup(1);
    from.SetDeptName("D");
    from.SetDlgLevel1vsN(2);
    from.SetPicture("p.jpg");
    from.SetBlog("b");
    // Checked and the name lie outside both blocks, so neither may change in the target.
    from.SetChecked(1);
    to.SetName("keep");
    ASSERT_TRUE(to.SetProfileBlock(from.ProfileBlock()));
    ASSERT_TRUE(to.SetPictureBlock(from.PictureBlock()));
    EXPECT_EQ(to.DeptName(), "D");
    EXPECT_EQ(to.DlgLevel1vsN(), 2);
    EXPECT_EQ(to.Picture(), "p.jpg");
    EXPECT_EQ(to.Blog(), "b");
    EXPECT_EQ(to.Checked(), 0);
    EXPECT_EQ(to.Name(), "keep");
    EXPECT_FALSE(to.SetProfileBlock(QByteArray(100, 'x')));
}

TEST(BuddyStatusRecord, LayoutMatchesHandWrittenBytes)
{
    TBuddyStatus status;
    status.SetId("kim");
    status.SetStatusCode("AWY");
    status.SetRelationState(3);
    status.SetBlockFlag("N");
    status.SetStatusFlag(7);
    status.SetStatusNumber(9);
    // There is no padding here: the single bytes directly follow the text fields, which gives 4 *
    // 256 + 3 = 1027 bytes.
    QByteArray expected =
        Field("kim") + Field("AWY") + Field("") + QByteArray(1, 3) + Field("N") + QByteArray::fromHex("0709");
    EXPECT_EQ(status.Bytes(), expected);
}

TEST(GroupInfoRecord, LayoutMatchesHandWrittenBytes)
{
    TGroupInfo group;
    group.SetKind(3);
    group.SetGroupID("U1");
    group.SetPathCodes("A");
    group.SetOnlineCount(5);
    group.SetChildCount(-1);
    group.SetCopyFlag(1);
    group.SetDlgLevel1vsN(2);
    const QByteArray bytes = group.Bytes();
    ASSERT_EQ(bytes.size(), 4144);
    EXPECT_EQ(bytes[4], 3);
    EXPECT_EQ(bytes.mid(261, 256), Field("U1"));
    EXPECT_EQ(bytes.mid(3333, 256), Field("A"));
    // The path codes end at 3589, so three padding bytes bring the online count 5 to offset 3592,
    // a multiple of 4. The child count -1 follows as four ff bytes.
    EXPECT_EQ(bytes.mid(3589, 11), QByteArray::fromHex("00000005000000ffffffff"));
    EXPECT_EQ(bytes.mid(4116, 4), QByteArray::fromHex("01000000"));
    EXPECT_EQ(bytes.mid(4132, 12), QByteArray::fromHex("020000000000000000000000"));
}
