// Packing of call control messages against bytes written out by hand, and unpacking of the odd
// texts a peer may send.

#include "transfer/CommandPacking.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Compares packed field lists with literal bytes, then unpacks both well-formed and irregular
// texts. The format is a count byte, the separator 02 09, and each field followed by that
// separator. The tests also fix when the output list is replaced and when it is left untouched.
QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

TEST(CommandPacking, PacksToTheBytesOfTheFormat)
{
    struct Case
    {
        QList<QByteArray> Fields;
        QByteArray Packed;
    };
    // A 02 inside a field is doubled, so x 02 y becomes 78 02 02 79, while a tab alone stays a
    // plain 09. An empty field shows as two separators in a row.
    const Case cases[] = {
        {{}, hex("000209")},
        {{"A", "B"}, hex("0202094102094202 09")},
        {{QByteArray("x\x02y", 3)}, hex("01020978020279 0209")},
        {{"a\tb", ""}, hex("02020961 0962 0209 0209")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PackCommandFields(c.Fields).toHex(' '), c.Packed.toHex(' '));
        // Starts non-empty to show that unpacking replaces the list instead of appending to it.
        QList<QByteArray> back{"left over"};
        EXPECT_EQ(UnpackCommandFields(c.Packed, back), c.Fields.size());
        EXPECT_EQ(back, c.Fields);
    }
}

TEST(CommandPacking, UnpacksWhatPeersMaySend)
{
    struct Case
    {
        const char *What;
        QByteArray Text;
        int Start;
        int Count;
        QList<QByteArray> Fields;
    };
    // The count byte decides the size of the result: surplus fields are dropped and absent ones
    // come out empty. Start counts from 1, so 3 skips the two ff bytes.
    const Case cases[] = {
        {"extra separators beyond the count", hex("01 0209 41 0209 42 0209 43 0209"), 1, 1, {"A"}},
        {"fewer fields than the count", hex("03 0209 41 0209"), 1, 3, {"A", "", ""}},
        {"bytes before the first field", hex("01 4142 0209 43 0209"), 1, 1, {"C"}},
        {"escape before another byte", hex("01 0209 41 0243 0209"), 1, 1, {"AC"}},
        {"no end marker", hex("02 0209 41 0209 42"), 1, 2, {"A", "B"}},
        {"from a later position", hex("ffff 01 0209 41 0209"), 3, 1, {"A"}},
        {"a lone count byte", hex("02"), 1, 2, {"", ""}},
    };
    for (const Case &c : cases) {
        QList<QByteArray> fields;
        EXPECT_EQ(UnpackCommandFields(c.Text, fields, c.Start), c.Count) << c.What;
        EXPECT_EQ(fields, c.Fields) << c.What;
    }
}

TEST(CommandPacking, ShortTextsLeaveTheFieldsAlone)
{
    QList<QByteArray> fields{"kept"};
    EXPECT_EQ(UnpackCommandFields(QByteArray(), fields), 0);
    // Position 4 lies behind the three bytes. The list stays as it was, whereas a packed empty
    // list, which also returns 0, clears it.
    EXPECT_EQ(UnpackCommandFields(hex("010209"), fields, 4), 0);
    EXPECT_EQ(fields, QList<QByteArray>{"kept"});
}

TEST(CommandPacking, RefusesMoreFieldsThanTheCountByteHolds)
{
    QList<QByteArray> fields;
    EXPECT_EQ(UnpackCommandFields(PackCommandFields(QList<QByteArray>(255, "f")), fields), 255);
    EXPECT_EQ(fields, QList<QByteArray>(255, "f"));
    // 256 does not fit into one byte and would wrap to 0.
    EXPECT_THROW(PackCommandFields(QList<QByteArray>(256, "f")), std::length_error);
}

} // namespace
