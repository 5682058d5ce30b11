/*
 * Checks the INI reader on text held in memory and on files: how sections and keys are matched,
 * how bytes become text, which strings count as whole numbers and when a file is refused. Most
 * cases load contents first and then read by section and key with a default, so a returned default
 * shows that the entry was not found or not usable.
 */
#include "core/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(IniFile, FollowsTheProfileRules)
{
    IniFile ini;
    // Both CRLF and bare LF line ends appear on purpose; the reader has to accept them mixed in
    // one text.
    ini.SetContents("; a comment line\r\n"
                    "orphan=before any section\r\n"
                    "  [ Main ]  \r\n"
                    "Name = first \r\n"
                    "NAME=second\r\n"
                    ";Hidden=1\r\n"
                    "no equals sign here\r\n"
                    "Quoted=\" padded \"\r\n"
                    "Single='x'\r\n"
                    "Mixed=\"x'\r\n"
                    "Empty=\r\n"
                    "Equation=a=b\n"
                    "[main]\n"
                    "Late=never seen\n"
                    "[Blank]\n"
                    "[Other]\n"
                    "Name=other\n");

    struct Case
    {
        const char *section, *key, *expected;
    } cases[] = {
        {"main", "name", "first"},      // case-insensitive, first key wins, blanks trimmed
        {"MAIN", "Quoted", " padded "}, // a pair of quotes goes, what is inside stays
        {"Main", "Single", "x"},        //
        {"Main", "Mixed", "\"x'"},      // unmatched quotes stay
        {"Main", "Equation", "a=b"},    // the first '=' splits
        {"Main", "Empty", ""},          // present but empty: not the default
        {"Main", "Late", "default"},    // a repeated section is never seen
        {"Main", "Hidden", "default"},  // comment
        {"Main", ";Hidden", "default"}, //
        {"Other", "Name", "other"},     //
        {"Nowhere", "Name", "default"}, //
        {"", "orphan", "default"},      // lines before the first section belong to none
    };
    for (const Case &c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;

    EXPECT_TRUE(ini.SectionExists("MAIN"));
    EXPECT_FALSE(ini.SectionExists("Blank")); // no keys: counts as missing
    EXPECT_FALSE(ini.SectionExists("Nowhere"));
    // Names come back in file order and in the spelling of their first occurrence: "NAME" adds no
    // second entry, and comments and lines without '=' add none.
    EXPECT_EQ(ini.ReadSection("Main"), QStringList({"Name", "Quoted", "Single", "Mixed", "Empty", "Equation"}));
    EXPECT_EQ(ini.ReadSectionValues("other"), IniSectionValues({{"Name", "other"}}));
}

TEST(IniFile, DecodesCodePage949UnlessMarkedUtf8)
{
    IniFile ini;
    // Given as raw bytes because this source file's own Korean literals are in another encoding.
    ini.SetContents(QByteArray::fromHex("5b535d0d0a543d") + QByteArray::fromHex("c1a1b0cb20c1df") + "\r\n");
    EXPECT_EQ(ini.ReadString("S", "T", {}), QStringLiteral("점검 중"));

    // The three leading bytes are the UTF-8 byte order mark, which switches the decoding and must
    // not become part of the section line.
    ini.SetContents("\xEF\xBB\xBF[S]\nT=\xEC\xA0\x90\xEA\xB2\x80\n");
    EXPECT_EQ(ini.ReadString("S", "T", {}), QStringLiteral("점검"));
}

TEST(IniFile, ConvertsWholeNumbersOnly)
{
    struct Case
    {
        const char *text;
        std::optional<qint64> expected;
    } cases[] = {
        {"42", 42},
        {" -7 ", -7},
        {"+3", 3},
        {"$1F", 31},
        {"0x1f", 31},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"1.5", std::nullopt},
        {"٣", std::nullopt}, // digits of other scripts are no number here
    };
    // Blanks around a number are allowed, blanks inside are not. A value one past the 64-bit
    // maximum gives no result instead of wrapping to a negative number.
    for (const Case &c : cases)
        EXPECT_EQ(IniFile::ToInt64(QString::fromUtf8(c.text)), c.expected) << c.text;

    EXPECT_EQ(IniFile::ToInt32("2147483647"), 2147483647);
    EXPECT_EQ(IniFile::ToInt32("2147483648"), std::nullopt);
    EXPECT_EQ(IniFile::ToInt32("-2147483648"), INT32_MIN);

    IniFile ini;
    ini.SetContents("[N]\nGood=12\nBad=x\nBig=123456789012\n");
    EXPECT_EQ(ini.ReadInteger("N", "Good", -1), 12);
    EXPECT_EQ(ini.ReadInteger("N", "Bad", -1), -1);
    // 123456789012 is a valid number but does not fit in 32 bits, so the caller gets the default,
    // not a truncated value; ReadInt64 below returns it in full.
    EXPECT_EQ(ini.ReadInteger("N", "Big", -1), -1);
    EXPECT_EQ(ini.ReadInteger("N", "Missing", -1), -1);
    EXPECT_EQ(ini.ReadInt64("N", "Big", 90), 123456789012);
}

TEST(IniFile, RefusesFilesItCannotReadWhole)
{
    QTemporaryDir dir;
    IniFile ini;
    QString error;
    EXPECT_FALSE(ini.Load(dir.filePath("missing.ini"), &error));
    EXPECT_TRUE(error.contains("missing.ini"));

    QFile big(dir.filePath("big.ini"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("[S]\nK=V\n");
    // The 8 bytes already written push the file just past the limit.
    big.write(QByteArray(IniFile::MaxFileSize, ' '));
    big.close();
    EXPECT_FALSE(ini.Load(big.fileName(), &error));
    // The section stands at the very start of the file, so a partial read would have found it.
    EXPECT_FALSE(ini.SectionExists("S"));
}
