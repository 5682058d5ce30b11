// The fields of a command line: split at single spaces as views into the text, unescaped on
// demand, and still valid in a copy once the text the line came from is gone.

#include "protocol/LineSegments.h"

#include "core/uType.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

TEST(LineSegments, SplitsTheLineRangeAtEverySpace)
{
    const struct
    {
        const char *line;
        QByteArrayList fields;
    } cases[] = {
        {"PNG", {"PNG"}},
        {"BIN 10 org.m1", {"BIN", "10", "org.m1"}},
        {"LGN 10  x", {"LGN", "10", "", "x"}}, // an empty field between two spaces
        {"NFS ", {"NFS", ""}},
        {"", {""}},
    };
    for (const auto &c : cases) {
        // The line sits inside a longer text, as one line of a frame's body.
        const QByteArray text = QByteArray("XX\r\n") + c.line + "\r\nYY";
        const TLineSegments segments = TLineSegments::Split(text, 4, 4 + qsizetype(qstrlen(c.line)));
        EXPECT_EQ(segments.toList(), c.fields) << c.line;
        EXPECT_EQ(segments.size(), c.fields.size()) << c.line;
    }
}

// The receive threads split each line into an object that may have held another line.
TEST(LineSegments, ALineSplitIntoAUsedObjectLeavesNothingOfTheOld)
{
    TLineSegments segments;
    segments.Assign("TXI %20 b c d e f g h i j", 0, 25);
    ASSERT_TRUE(segments.Escaped(1));
    segments.Assign("PNG x", 0, 5);
    EXPECT_EQ(segments.toList(), QByteArrayList({"PNG", "x"}));
    EXPECT_FALSE(segments.Escaped(1));
    EXPECT_EQ(segments.Decoded(1), "x");
    segments.Assign("NFS %25", 0, 7);
    EXPECT_EQ(segments.Decoded(1), "%");
    EXPECT_EQ(segments.size(), 2);
}

TEST(LineSegments, FieldsAreUnescapedAsTextOrBytesAndMissingOnesAreEmpty)
{
    const QByteArray text = "TXI 10 %20%25%2A " + QStringLiteral("홍길동").toUtf8() + " %7C";
    const TLineSegments s = TLineSegments::Split(text, 0, text.size());
    ASSERT_EQ(s.size(), 5);
    EXPECT_EQ(s.Decoded(2), DecodeDOPFrom("%20%25%2A"));
    EXPECT_EQ(s.Text(3), QStringLiteral("홍길동"));
    EXPECT_EQ(s.Text(4), QString::fromUtf8(DecodeDOPFrom("%7C")));
    EXPECT_EQ(s.at(2), "%20%25%2A"); // the field itself stays escaped
    EXPECT_TRUE(s.value(5).isEmpty());
    EXPECT_TRUE(s.value(-1).isEmpty());
    EXPECT_TRUE(s.Decoded(9).isEmpty());
    EXPECT_TRUE(s.Text(9).isEmpty());
}

// Escaped fields are unescaped together into one text of the line's own that Decoded shares: each
// kept field must read as its own NUL-ended bytes, stay valid after the segments are gone, and a
// change to one must reach neither the others nor the segments.
TEST(LineSegments, KeptUnescapedFieldsAreIndependentTexts)
{
    const struct
    {
        QByteArray line;
        std::vector<bool> escaped;
    } cases[] = {
        {"MEM %20a%22b plain %25%25 %", {false, true, false, true, true}},
        {"%61 x%zz %2", {true, true, true}}, // a "%" that starts no escape stays as it is
        {"PNG 10 x", {false, false, false}},
    };
    for (const auto &c : cases) {
        QByteArrayList expected;
        SplitToList(c.line, " ", expected);
        QByteArrayList kept;
        {
            const TLineSegments segments = TLineSegments::Split(c.line + "\r\n", 0, c.line.size());
            ASSERT_EQ(segments.size(), qsizetype(c.escaped.size())) << c.line.constData();
            for (qsizetype i = 0; i < segments.size(); ++i) {
                EXPECT_EQ(segments.Escaped(i), c.escaped[size_t(i)]) << c.line.constData() << " " << i;
                EXPECT_EQ(segments.DecodedView(i), DecodeDOP(expected.at(i))) << c.line.constData() << " " << i;
                kept.append(segments.Decoded(i));
            }
            EXPECT_FALSE(segments.Escaped(-1));
            EXPECT_FALSE(segments.Escaped(segments.size()));
            for (QByteArray &field : kept)
                EXPECT_EQ(field.constData()[field.size()], '\0') << field.constData();
            kept.first().append("tail");
            kept.first()[0] = '#';
            EXPECT_EQ(segments.Decoded(0), DecodeDOP(expected.at(0))); // the segments are untouched
        }
        for (qsizetype i = 1; i < kept.size(); ++i)
            EXPECT_EQ(kept.at(i), DecodeDOP(expected.at(i))) << c.line.constData() << " " << i;
        EXPECT_EQ(kept.first(), "#" + DecodeDOP(expected.first()).mid(1) + "tail");
    }
}

// A handler that defers its work keeps a copy of the segments: the fields must stay readable
// after the text, the receive thread's segments and a borrowed source have all gone.
TEST(LineSegments, ACopyOutlivesTheTextItCameFrom)
{
    std::optional<TLineSegments> kept;
    {
        auto text = std::make_unique<QByteArray>("MEM 10 alice %20bob\r\n");
        const TLineSegments original = TLineSegments::Split(*text, 0, text->size() - 2);
        kept = original;
        text.reset();
    }
    EXPECT_EQ(kept->toList(), (QByteArrayList{"MEM", "10", "alice", "%20bob"}));

    char borrowed[] = "SBY 10 carol";
    std::optional<TLineSegments> fromBorrowed =
        TLineSegments::Split(QByteArray::fromRawData(borrowed, qsizetype(sizeof borrowed - 1)), 0, 12);
    borrowed[7] = 'X'; // the source is reused: the fields keep their own bytes
    EXPECT_EQ(fromBorrowed->at(2), "carol");

    const TLineSegments handMade(QByteArrayList{"CSN", "", "dave"});
    TLineSegments moved = handMade;
    TLineSegments target = std::move(moved);
    EXPECT_EQ(target.toList(), (QByteArrayList{"CSN", "", "dave"}));
}

} // namespace
