/*
 * Checks the text layer of the protocol: escaping, splitting lines into fields, presence codes,
 * small flag and id helpers, and conversion to code page 949. The quick decoders and the
 * view-based splitters are compared with slower, plainer ways of getting the same result, so both
 * must agree on odd input too. The remaining tests are tables of input and expected output,
 * weighted towards empty, unknown and out-of-range values.
 */
#include "core/Cp949.h"
#include "core/uConstant.h"
#include "core/uType.h"

#include <gtest/gtest.h>

TEST(ProtocolText, EscapingTable)
{
    // Each row is checked in both directions. CR LF is escaped as one unit, %21, while a lone CR
    // gives %13 and a lone LF %10. The percent sign is escaped too, so a literal %10 travels as
    // %2510 and does not come back as a line feed.
    struct Case
    {
        QByteArray plain, escaped;
    } cases[] = {
        {"a b=c%d\r\ne\rf\ng", "a%20b%61c%25d%21e%13f%10g"},
        {"plain-text_123", "plain-text_123"},
        {"%41", "%2541"},
        {"100%10", "100%2510"},
        {"", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(EncodeDOP(c.plain), c.escaped) << c.plain.constData();
        EXPECT_EQ(DecodeDOP(c.escaped), c.plain) << c.escaped.constData();
    }
    // Other senders may write CR LF as %22; unknown escapes stay as they are.
    EXPECT_EQ(DecodeDOP("x%22y"), "x\r\ny");
    // A percent sign that was itself decoded must not start a new escape with the digits after it.
    EXPECT_EQ(DecodeDOP("%2510"), "%10");
    EXPECT_EQ(DecodeDOP("%41%"), "%41%");
}

TEST(ProtocolText, OnePassDecodingEqualsTheSevenReplacementsOnEveryShortText)
{
    // The decoding as the protocol defines it: seven left-to-right replacements in this order.
    const auto sevenPasses = [](QByteArray s) {
        static const std::pair<QByteArray, QByteArray> passes[] = {
            {"%10", "\n"}, {"%13", "\r"}, {"%22", "\r\n"}, {"%21", "\r\n"}, {"%61", "="}, {"%20", " "}, {"%25", "%"},
        };
        // The order matters: %25 comes last, since turning it into a percent sign earlier would
        // let %2510 become %10 and then a line feed.
        for (const auto &[find, replace] : passes)
            s.replace(find, replace);
        return s;
    };
    // These are the percent sign, the digits used by the seven escapes, and x for an ordinary
    // character.
    const char alphabet[] = {'%', '1', '0', '3', '2', '6', '5', 'x'};
    QByteArray text;
    qint64 checked = 0;
    for (int length = 0; length <= 7; ++length) {
        std::vector<int> digits(size_t(length), 0);
        text.resize(length);
        for (;;) {
            for (int i = 0; i < length; ++i)
                text[i] = alphabet[digits[size_t(i)]];
            const QByteArray expected = sevenPasses(text);
            // Both decoders must match the reference; the test stops at the first difference
            // instead of reporting thousands.
            if (DecodeDOP(text) != expected || DecodeDOPFrom(text) != expected) {
                ADD_FAILURE() << text.constData();
                return;
            }
            ++checked;
            // Counts up like an odometer in base 8: a position that reaches 8 returns to 0 and
            // carries to the left. A carry past the first position means that this length is done.
            // For length 0 the index starts at -1, so the empty text is tried once.
            int i = length - 1;
            while (i >= 0 && ++digits[size_t(i)] == 8)
                digits[size_t(i--)] = 0;
            if (i < 0)
                break;
        }
    }
    // The sum 1 + 8 + 64 and so on up to 8 to the power of 7 is 2396745, which proves that the
    // loop skipped nothing.
    EXPECT_EQ(checked, 2396745); // every text of length 0 to 7
    // A field without "%" comes back as the same bytes, not a copy.
    const QByteArray plain = "no-escapes-here";
    EXPECT_EQ(DecodeDOP(plain).constData(), plain.constData());
}

TEST(ProtocolText, SplitKeepsEmptySegmentsAndAppends)
{
    // Empty text still gives one empty field, and a trailing delimiter adds one, but an empty
    // delimiter gives no fields at all. Delimiters may be longer than one byte and are
    // case-sensitive.
    struct Case
    {
        QByteArray text, delimiter;
        QByteArrayList expected;
    } cases[] = {
        {"HLO NORM", " ", {"HLO", "NORM"}},
        {"a|b|", "|", {"a", "b", ""}},
        {"a||b", "|", {"a", "", "b"}},
        {"", " ", {""}},
        {"a::b::c", "::", {"a", "b", "c"}},
        {"aXb", "x", {"aXb"}},
        {"abc", "", {}},
    };
    for (const auto &c : cases) {
        QByteArrayList list;
        SplitToList(c.text, c.delimiter, list);
        EXPECT_EQ(list, c.expected) << c.text.constData();
        std::vector<QByteArrayView> views;
        SplitToViews(c.text, c.delimiter, views);
        QByteArrayList fromViews;
        for (QByteArrayView view : views)
            fromViews.append(view.toByteArray());
        EXPECT_EQ(fromViews, c.expected) << c.text.constData();
    }
    // Split and unescaped in one pass: the same fields as splitting and decoding each.
    for (const QByteArray line : {"LGN 10 a%20b %25%2510 x%41 %", "", " %61 ", "%21%22%13%10%6"}) {
        // Splitting has to come before decoding: a%20b is one field, but decoded first it would
        // contain a space and fall apart into two.
        QByteArrayList expected;
        SplitToList(line, " ", expected);
        for (QByteArray &field : expected)
            field = DecodeDOP(field);
        std::vector<QByteArrayView> views;
        // Views do not own their bytes, so scratch stays in scope until they have been copied into
        // fields.
        QByteArray scratch;
        SplitDecodedViews(line, ' ', views, scratch);
        QByteArrayList fields;
        for (QByteArrayView view : views)
            fields.append(view.toByteArray());
        EXPECT_EQ(fields, expected) << line.constData();
    }
    QByteArrayList list{"x", "y"};
    SplitToList("HLO NORM", " ", list);
    EXPECT_EQ(list.size(), 4);
}

TEST(ProtocolText, PresenceTable)
{
    // Index 8 still has its own code, while 9 and -1 fall back to OFF. An unknown code gets index
    // 0 but is normalized to ONL. NCN is also normalized to ONL, yet it does not count as online
    // as it stands.
    EXPECT_EQ(StatusCodeOf(9), "OFF");
    EXPECT_EQ(StatusCodeOf(-1), "OFF");
    EXPECT_EQ(StatusCodeOf(8), "PHO");
    EXPECT_EQ(StatusIndexOf("xyz"), 0);
    EXPECT_EQ(StatusIndexOf("met"), 7);
    EXPECT_EQ(NormalizeStatus("xyz"), "ONL");
    EXPECT_EQ(NormalizeStatus("bsy"), "BSY");
    EXPECT_EQ(NormalizeStatus("NCN"), "ONL");
    EXPECT_FALSE(IsOnlineStatus("off"));
    EXPECT_FALSE(IsOnlineStatus("NCN"));
    EXPECT_TRUE(IsOnlineStatus("pho"));
    EXPECT_TRUE(IsAwayStatus("aaw"));
    EXPECT_TRUE(IsAwayStatus("AWY"));
    EXPECT_FALSE(IsAwayStatus("MOM"));
    EXPECT_EQ(StatusNames[3], StatusNames[4]);
    EXPECT_EQ(StatusNames[0], QStringLiteral("오프라인"));
    EXPECT_EQ(ServiceNames[6], QStringLiteral("원격제어"));
}

TEST(ProtocolText, FlagsListsAndIds)
{
    EXPECT_FALSE(YNToBool("n"));
    EXPECT_FALSE(YNToBool(""));
    EXPECT_TRUE(YNToBool("0"));
    EXPECT_TRUE(YNToBool("y"));
    // Whole items are compared, so b is not found inside ab, and an empty list holds one empty
    // item.
    EXPECT_FALSE(IsInCommaList("ab,cd", "b"));
    EXPECT_TRUE(IsInCommaList("ab,cd", "cd"));
    EXPECT_TRUE(IsInCommaList("", ""));
    EXPECT_FALSE(IsInCommaList("AB", "ab"));
    EXPECT_TRUE(IsAdminID("~admin"));
    EXPECT_FALSE(IsAdminID(""));

    QByteArray prefix, name;
    EXPECT_TRUE(SplitIDPrefix("a.b.c", prefix, name));
    EXPECT_EQ(prefix, "a");
    EXPECT_EQ(name, "b.c");
    // The split is made at the first dot. Without a dot the prefix left over from the call above
    // must be cleared, and the whole id becomes the name.
    EXPECT_FALSE(SplitIDPrefix("abc", prefix, name));
    EXPECT_EQ(prefix, "");
    EXPECT_EQ(name, "abc");
    EXPECT_EQ(StripIDPrefix("abc"), "abc");
    EXPECT_EQ(IDPrefixOf("abc"), "");
    EXPECT_EQ(IDPrefixOf("org.kim"), "org");
}

TEST(CodePage949, ConvertsAndCutsOnCharacterBoundaries)
{
    // "가" is B0 A1 in code page 949, "한" is C7 D1.
    EXPECT_EQ(Cp949::fromUnicode(QStringLiteral("가a한")), QByteArray("\xB0\xA1"
                                                                      "a\xC7\xD1"));
    EXPECT_EQ(Cp949::toUnicode("\xB0\xA1"
                               "a\xC7\xD1"),
              QStringLiteral("가a한"));
    // The emoji is not in the code page and takes two UTF-16 units, hence two question marks. A
    // lead byte without its second byte decodes to U+FFFD.
    EXPECT_EQ(Cp949::fromUnicode(QStringLiteral("😀x")), "??x");
    EXPECT_EQ(Cp949::toUnicode("a\xB0"), QStringLiteral("a\uFFFD"));

    const QByteArray text("a\xB0\xA1\xC7\xD1");
    struct Case
    {
        int max;
        QByteArray expected;
    } cases[] = {{0, ""}, {1, "a"}, {2, "a"}, {3, "a\xB0\xA1"}, {4, "a\xB0\xA1"}, {5, text}, {9, text}, {-3, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(Cp949::cut(text, c.max), c.expected) << c.max;
    // Three characters need 6 bytes, so a limit of 5 keeps two of them, 4 bytes.
    EXPECT_EQ(Cp949::fromUnicode(QStringLiteral("가나다"), 5), QByteArray("\xB0\xA1\xB3\xAA"));
}
