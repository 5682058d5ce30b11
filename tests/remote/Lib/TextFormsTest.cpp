// Text forms of numbers and dates, and the UTF-8 codec the encodings share.

#include "RmtTestSupport.h"
#include "remote/Lib/RmtErrors.h"
#include "remote/Lib/RmtTextForms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace RmtText;

// Formatters and parsers are pinned by literal input and expected result, so a change in rounding,
// digit count or separators shows as a plain text difference. Number and date parsers report bad
// input by raising EConvertError, while the UTF-8 decoder answers malformed bytes with an empty
// string. Dates are day counts held as floating point and are compared within a tolerance, while
// texts, integers and scaled currency must match exactly. The tests share no state and can run in
// any order.
TEST(TextForms, FloatsWithFifteenDigitsAndTheExponentRule)
{
    // The exponent form starts below 0.0001 and at sixteen integer digits: 0.0001 stays plain and
    // 0.00001 becomes 1E-5, 123456789012345 stays plain and 1e15 becomes 1E15. Rounding happens at
    // the fifteenth digit, so 2/3 ends in 667.
    const std::vector<std::pair<double, QByteArray>> cases{
        {0, "0"},
        {0.1, "0.1"},
        {2, "2"},
        {-1.5, "-1.5"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {0.000015, "1.5E-5"},
        {123456789012345, "123456789012345"},
        {1e15, "1E15"},
        {-2.25e20, "-2.25E20"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::nan(""), "NAN"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(FormatFloatDot(value), text) << value;

    EXPECT_EQ(ParseFloatDot("1.5E-5"), 1.5e-5);
    EXPECT_EQ(ParseFloatDot("-2.5"), -2.5);
    // INF is written but not read back, so infinities do not survive a round trip through text.
    EXPECT_THROW(ParseFloatDot("INF"), EConvertError);
    EXPECT_THROW(ParseFloatDot("1,5"), EConvertError);
    EXPECT_THROW(ParseFloatDot("."), EConvertError);
}

TEST(TextForms, CurrencyWithUpToFourDecimals)
{
    // Scaled counts ten-thousandths, so 125000 is 12.5, and trailing zeros are dropped.
    EXPECT_EQ(FormatCurrencyDot(TRmtCurrency{125000}), "12.5");
    EXPECT_EQ(FormatCurrencyDot(TRmtCurrency{30000}), "3");
    EXPECT_EQ(FormatCurrencyDot(TRmtCurrency{-1}), "-0.0001");
    // The lowest 64-bit value has no positive counterpart, so a formatter that simply negated it
    // first would overflow.
    EXPECT_EQ(FormatCurrencyDot(TRmtCurrency{std::numeric_limits<std::int64_t>::min()}), "-922337203685477.5808");
    // 1.23456 scales to 12345.6 and rounds to 12346; digits past the fourth decimal are not cut
    // off.
    EXPECT_EQ(ParseCurrencyDot("1.23456").Scaled, 12346);
    EXPECT_EQ(ParseCurrencyDot("-0.0001").Scaled, -1);
    EXPECT_THROW(ParseCurrencyDot("1e30"), EConvertError);
}

TEST(TextForms, DateTimeTextsAndTheirFields)
{
    const TDateTime day = EncodeDate(2010, 3, 7);
    const TDateTime time = EncodeTime(13, 5, 9, 250);
    // Zero gives an empty text; otherwise a zero date part or a zero time part is left out.
    EXPECT_EQ(FormatDateTimeText(0), "");
    EXPECT_EQ(FormatDateTimeText(day), "2010-3-7");
    EXPECT_EQ(FormatDateTimeText(day + time), "2010-3-7 13:5:9.250");
    EXPECT_EQ(FormatDateTimeText(EncodeTime(9, 5, 0, 0)), "9:5:0.0");

    // The zone suffix is ignored: +09 and -05 give the same value. Before day 0 the time counts
    // away from zero, so noon on day -1 is -1.5.
    const std::vector<std::pair<QByteArray, TDateTime>> read{
        {"2010-3-7", day},
        {"2010-03-07T13:05:09.250+09", day + time},
        {"2010-03-07T13:05:09.250-05", day + time},
        {"20100307T13:05:09", day + EncodeTime(13, 5, 9, 0)},
        {"20100307", day},
        {"2010/3/7 13:5:9.250", day + time},
        {"13:5:9.0", EncodeTime(13, 5, 9, 0)},
        {"1899-12-29 12:0:0.0", -1.5},
        {"2010-3-7 13:5:9.250", day + time},
    };
    // 1e-9 of a day is about 0.09 ms, tight enough to catch an error of one millisecond.
    for (const auto &[text, value] : read)
        EXPECT_NEAR(ParseDateTimeText(text), value, 1e-9) << text.constData();
    // What the writer gives, the reader takes back.
    for (const TDateTime value : {day + time, -1.5, time, day, 2958465.5})
        EXPECT_NEAR(ParseDateTimeText(FormatDateTimeText(value)), value, 1e-9) << value;

    for (const QByteArray &bad : {QByteArray("2010-13-40"), QByteArray("2010-x-1"), QByteArray("25:00:00")}) {
        try {
            ParseDateTimeText(bad);
            ADD_FAILURE() << bad.constData();
        } catch (const EConvertError &e) {
            EXPECT_TRUE(e.Message().endsWith(QStringLiteral("\r\nInvalid date format."))) << e.Message().toStdString();
        }
    }
    try {
        ParseDateTimeText("2010-x-1");
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid DateTime format.\r\nInvalid date format."));
    }
}

TEST(TextForms, Utf8AsPeersWriteIt)
{
    EXPECT_EQ(Utf8EncodeText(QStringLiteral("\u00E9")), QByteArray("\xC3\xA9"));
    EXPECT_EQ(Utf8EncodeText(QStringLiteral("\uD55C")), QByteArray("\xED\x95\x9C"));
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    ASSERT_EQ(pair.size(), 2);
    // Each half of the surrogate pair is encoded by itself as three bytes: D83D gives ED A0 BD and
    // DE00 gives ED B8 80.
    EXPECT_EQ(Utf8EncodeText(pair), QByteArray("\xED\xA0\xBD\xED\xB8\x80"));
    // Both the six-byte form and the standard four-byte form read back as the pair.
    EXPECT_EQ(Utf8DecodeText("\xED\xA0\xBD\xED\xB8\x80"), pair);
    EXPECT_EQ(Utf8DecodeText("a\xF0\x9F\x98\x80z"), QStringLiteral("a") + pair + QStringLiteral("z"));

    // One bad sequence empties the whole result, even the valid "ab" before a cut-off lead byte.
    // F4 90 80 80 is well formed but lies above U+10FFFF.
    for (const QByteArray &malformed : {QByteArray("\xC3\x28"), QByteArray("ab\xC3"), QByteArray("\xE1\x80"),
                                        QByteArray("\xF0\x9F\x98"), QByteArray("\xF4\x90\x80\x80")})
        EXPECT_TRUE(Utf8DecodeText(malformed).isEmpty()) << malformed.toHex().constData();
    EXPECT_EQ(Utf8DecodeText("plain"), QStringLiteral("plain"));
}

TEST(TextForms, IntegerTexts)
{
    EXPECT_EQ(ParseInt32("-2147483648"), std::numeric_limits<std::int32_t>::min());
    EXPECT_THROW(ParseInt32("2147483648"), EConvertError);
    EXPECT_EQ(ParseInt64("+5"), 5);
    // Only digits after at most one sign are accepted; blanks are not trimmed.
    for (const QByteArray &bad :
         {QByteArray(""), QByteArray("-"), QByteArray("+-1"), QByteArray("1 "), QByteArray("0x1")})
        EXPECT_THROW(ParseInt64(bad), EConvertError) << bad.constData();
    // The width is a minimum, so longer numbers are never cut.
    EXPECT_EQ(FormatPadded(7, 3), "007");
    EXPECT_EQ(FormatPadded(12345, 3), "12345");
}
