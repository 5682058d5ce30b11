// The sticky-note helpers: cutting Korean text by bytes, reading dates, note codes, the ids that
// may name a store and the hand-over to a window that is not there.
#include "notes/CommonClassLite.h"
#include "core/Cp949.h"
#include "notes/NoteFiles.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

using memvo::TCommonClassLite;

TEST(CommonClassLite, CutTextNeverSplitsADoubleByteCharacter)
{
    const QByteArray hangul = Cp949::fromUnicode(QString::fromUtf8("가나다")); // 6 bytes
    struct Case
    {
        QByteArray text;
        // count goes in as the wanted length in bytes and comes back as the position of the cut.
        // For the three characters and 3, the cut falls inside the second one, so 4 bytes are kept
        // and count becomes 4. A text that is too short leaves count alone: "abc" with 5 keeps 3
        // bytes and still says 5.
        int count, keptBytes, countAfter;
    } cases[] = {
        {hangul, 3, 4, 4},                           // inside the second character: it is taken whole
        {hangul, 4, 4, 4},                           // on a boundary
        {hangul, 1, 2, 2},        {hangul, 6, 6, 6}, // not below the length: whole, count unchanged
        {"abc", 5, 3, 5},                            // a short Latin text comes back whole
        {"ab" + hangul, 3, 4, 4},                    // mixed: byte 3 leads "가"
    };
    for (const Case &c : cases) {
        // CutText changes its argument, so it gets a copy and the table entry stays as it was for
        // the message.
        int count = c.count;
        const QByteArray cut = TCommonClassLite::CutText(c.text, count);
        EXPECT_EQ(cut, c.text.left(c.keptBytes)) << c.count;
        EXPECT_EQ(count, c.countAfter) << c.count;
    }
}

TEST(CommonClassLite, CutToCodePageLengthKeepsWholeCharacters)
{
    // 499 single bytes place the next character at byte 500, right on the limit. A two-byte
    // character there is kept and gives 501 bytes, while of "ab" just the "a" fits.
    const QString ascii499 = QString(499, QLatin1Char('a'));
    // Byte 500 is the lead byte of "한": the 501-byte text is kept whole.
    EXPECT_EQ(TCommonClassLite::CutToCodePageLength(ascii499 + QString::fromUtf8("한"), 500),
              ascii499 + QString::fromUtf8("한"));
    EXPECT_EQ(TCommonClassLite::CutToCodePageLength(ascii499 + QString::fromUtf8("ab"), 500), ascii499 + "a");
    // Text the code page lacks survives as it is.
    EXPECT_EQ(TCommonClassLite::CutToCodePageLength(QString::fromUtf8("😀é"), 500), QString::fromUtf8("😀é"));
}

TEST(CommonClassLite, DatesOfNineteenCharacters)
{
    const QDateTime july(QDate(2012, 7, 1), QTime(9, 5, 0));
    EXPECT_EQ(TCommonClassLite::ParseDateTime19("2012-07-01 09:05:00"), july);
    EXPECT_EQ(TCommonClassLite::ParseDateTime19("2012/07/01T09.05.00"), july); // any separators
    // Refused in turn for having 18 characters, none, 20, letters in place of the month, and a
    // month 13. The right length alone is not enough.
    for (const char *zero :
         {"2012-07-01 09:05:0", "", "2012-07-01 09:05:000", "2012-xx-01 09:05:00", "2012-13-01 09:05:00"})
        EXPECT_FALSE(TCommonClassLite::ParseDateTime19(QString::fromLatin1(zero)).isValid()) << zero;
    EXPECT_EQ(TCommonClassLite::ReadDateTime("2012-07-01 09:05:00"), july);
    EXPECT_FALSE(TCommonClassLite::ReadDateTime("no date").isValid());
    EXPECT_EQ(TCommonClassLite::FormatDateTimeLong(july), "2012-07-01 09:05:00");
    EXPECT_EQ(TCommonClassLite::FormatDateTimeShort(july), "2012-07-01 09:05");
}

TEST(CommonClassLite, NoteCodesUseTheAlphabetWithoutLookAlikes)
{
    QSet<QString> seen;
    // The codes are made as fast as the loop runs, many within the same moment, so the set of 2000
    // shows that they differ even then.
    for (int i = 0; i < 2000; ++i) {
        const QString code = TCommonClassLite::NewNoteCode();
        ASSERT_EQ(code.size(), 20);
        ASSERT_TRUE(TCommonClassLite::IsNoteCode(code)) << code.toStdString();
        for (const QChar c : code.right(3))
            ASSERT_FALSE(QStringLiteral("IJLO").contains(c)) << code.toStdString();
        seen.insert(code);
    }
    EXPECT_EQ(seen.size(), 2000);
    // Two of these have the right length of 20, so their characters must rule them out: one has a
    // letter where the 17th digit belongs, the other is a path. The remaining two have 18 and 19
    // characters.
    for (const char *bad :
         {"2026121403000000AB", "2026121403000000ABCI", "../../../etc/passwd0", "20261214030000000ab"})
        EXPECT_FALSE(TCommonClassLite::IsNoteCode(QString::fromLatin1(bad))) << bad;
}

TEST(CommonClassLite, OnlyPlainIdsNameAStore)
{
    // The id becomes a folder name and a file name, so separators, dots in a row and control
    // characters are refused, and so is this id of 31 characters.
    for (const char *bad : {"", "..", "a/b", "a\\b", "x..y", "a\tb", "0123456789012345678901234567890"})
        EXPECT_FALSE(memvo::TNotePaths::ForUser("/tmp/d/", QString::fromLatin1(bad))) << bad;
    // The folder is given without its closing slash here and with one above; the paths must come
    // out with a single slash. The id is put in capitals for both the folder and the database.
    const auto paths = memvo::TNotePaths::ForUser("/tmp/d", QStringLiteral("org.kim"));
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->NoteRoot, "/tmp/d/4");
    EXPECT_EQ(paths->UserFolder, "/tmp/d/4/ORG.KIM");
    EXPECT_EQ(paths->Database, "/tmp/d/4/ORG.KIM.db");
    EXPECT_EQ(paths->NoteFile("20261214030000000ABC"), "/tmp/d/4/ORG.KIM/20261214030000000ABC.npd");
    // A name that is no note code gives an empty path, so it cannot lead out of the user's folder.
    EXPECT_TRUE(paths->NoteFile("../../x").isEmpty());
}

TEST(CommonClassLite, TextFittingAndMissingWindows)
{
    // Widths depend on the fonts of the machine, so the limits are taken from the measured width
    // of the dots and not written as fixed numbers.
    const QFontMetrics metrics{QFont()};
    const int dots = metrics.horizontalAdvance(QStringLiteral("..."));
    // Room for the dots and nothing else gives an empty text, not bare dots.
    EXPECT_TRUE(TCommonClassLite::EllipsisText("title", metrics, dots).isEmpty());
    EXPECT_TRUE(TCommonClassLite::EllipsisText("", metrics, 500).isEmpty());
    EXPECT_EQ(TCommonClassLite::EllipsisText("title", metrics, 1000), "title");
    const QString cut = TCommonClassLite::EllipsisText("a long title of a note", metrics, dots + 20);
    EXPECT_TRUE(cut.endsWith("...")) << cut.toStdString();

    // Found tells a missing window from one that answered 0, which Answer alone could not.
    const auto answer = TCommonClassLite::SendCopyDataText("TNoSuchWindowClass", "none", "text");
    EXPECT_FALSE(answer.Found);
    EXPECT_EQ(answer.Answer, 0);
}
