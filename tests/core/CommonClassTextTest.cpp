/*
 * Pins down the text helpers of TCommonClass, together with the Korean date form of DisplayText.
 * Most tests walk a table of inputs and expected results and print the input on failure, so a new
 * case is just another row. The rows sit where a rule changes: at unit limits, in the middle of a
 * two-byte character, at empty items and at malformed dates. The unique code test is the one that
 * uses threads, because its promise has to hold between concurrent callers.
 */
#include "core/CommonClass.h"
#include "core/DisplayText.h"

#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QSet>
#include <QSize>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(CommonClassText, SizeToTextBoundaries)
{
    // Steps between units are not uniform: KB divides by 1024, but MB starts at 1024000 and GB at
    // 1024000000. 1023999 / 1024 is 999.999 and rounds to "1000.00 KB", while one byte more is
    // already "1.00 MB". A negative size gives "0 KB", unlike zero.
    const struct
    {
        qint64 size;
        const char *text;
    } cases[] = {
        {-5, "0 KB"},
        {0, "0 Byte"},
        {1023, "1023 Byte"},
        {1024, "1.00 KB"},
        {1023999, "1000.00 KB"},
        {1024000, "1.00 MB"},
        {1023999999, "1000.00 MB"},
        {1024000000, "1.00 GB"},
        {5LL * 1024000000 + 512000000, "5.50 GB"},
    };
    // The helper writes the decimal point of the system locale, so it is turned into a dot before
    // comparing.
    for (const auto &c : cases)
        EXPECT_EQ(TCommonClass::SizeToText(c.size).replace(QLocale::system().decimalPoint(), QStringLiteral(".")),
                  QLatin1String(c.text))
            << c.size;
}

TEST(CommonClassText, UniqueCodesNeverRepeatAcrossThreads)
{
    constexpr int threads = 4, perThread = 25000;
    std::mutex lock;
    QSet<QString> all;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            // Each worker collects its codes privately and takes the lock only to merge them;
            // locking around every call would keep the threads from generating at the same time.
            QStringList mine;
            mine.reserve(perThread);
            for (int i = 0; i < perThread; ++i)
                mine.append(TCommonClass::MakeUniqueCode());
            std::lock_guard guard(lock);
            for (const QString &code : mine)
                all.insert(code);
        });
    }
    // Joining first also makes it correct to read the set below without the lock.
    for (auto &w : workers)
        w.join();
    // A set drops duplicates, so it reaches 4 * 25000 = 100000 entries only if no code came twice.
    EXPECT_EQ(all.size(), threads * perThread);

    const QString code = *all.begin();
    // 17 digits of date and time down to the millisecond, then 3 characters from the alphabet.
    // With 32 symbols that allows 32 * 32 * 32 = 32768 endings for one time stamp.
    ASSERT_EQ(code.size(), 20);
    EXPECT_TRUE(QDateTime::fromString(code.left(17), QStringLiteral("yyyyMMddHHmmsszzz")).isValid())
        << code.toStdString();
    for (const QString &c : std::as_const(all)) {
        for (QChar ch : c.right(3))
            ASSERT_TRUE(TCommonClass::RandomCodeAlphabet.contains(char(ch.unicode()))) << c.toStdString();
    }
    EXPECT_FALSE(TCommonClass::RandomCodeAlphabet.contains('I') || TCommonClass::RandomCodeAlphabet.contains('J') ||
                 TCommonClass::RandomCodeAlphabet.contains('L') || TCommonClass::RandomCodeAlphabet.contains('O'));
    EXPECT_EQ(TCommonClass::RandomCodeAlphabet.size(), 32);
}

TEST(CommonClassText, DateTexts)
{
    // Only the first 14 digits are shown; the milliseconds and the three code characters are
    // dropped.
    EXPECT_EQ(TCommonClass::StampToDateTimeText(QStringLiteral("20240305070809123ABC")),
              QStringLiteral("2024-03-05 07:08:09"));
    // A stamp that is too short keeps its separators and leaves the missing fields empty.
    EXPECT_EQ(TCommonClass::StampToDateTimeText(QStringLiteral("2024")), QStringLiteral("2024-- ::"));

    EXPECT_EQ(TCommonClass::ParseDateTimeText(QStringLiteral("2024-03-05 07:08:09")),
              QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
    EXPECT_EQ(TCommonClass::ParseDateTimeText(QStringLiteral("2024/03/05 07:08:09")),
              QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
    // Text of the wrong shape yields an invalid QDateTime without an exception.
    EXPECT_FALSE(TCommonClass::ParseDateTimeText(QStringLiteral("2024-03-05 07:x8:09")).isValid());
    EXPECT_FALSE(TCommonClass::ParseDateTimeText(QStringLiteral("2024-03-05 07:08")).isValid());
    // Here the shape is right but a field is out of range, month 13 or hour 24, and that throws.
    // Callers have to handle both outcomes.
    EXPECT_THROW(TCommonClass::ParseDateTimeText(QStringLiteral("2024-13-05 07:08:09")), std::invalid_argument);
    EXPECT_THROW(TCommonClass::ParseDateTimeText(QStringLiteral("2024-03-05 24:08:09")), std::invalid_argument);
    EXPECT_EQ(TCommonClass::TextToDateTime(QStringLiteral("2024-03-05 07:08:09")),
              QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));

    // Shown in the Korean form whatever the system's language, and read back.
    const struct
    {
        // Hour 0 is shown as 12 in the morning and 13 as 1 in the afternoon; text that is no date
        // comes back as it was.
        const char *stored, *shown;
    } shown[] = {{"2024-03-05 07:08:09", "2024-03-05 오전 7:08:09"},
                 {"2024-03-05 13:08:09", "2024-03-05 오후 1:08:09"},
                 {"2024-03-05 00:00:00", "2024-03-05 오전 12:00:00"},
                 {"not a date", "not a date"},
                 {"2024-13-05 07:08:09", "2024-13-05 07:08:09"}};
    for (const auto &c : shown) {
        EXPECT_EQ(DisplayText::DateTime(QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown)) << c.stored;
        // Rows shown unchanged are not dates, so only the converted ones are read back and
        // compared with the stored form.
        if (QByteArray(c.stored) != c.shown)
            EXPECT_EQ(TCommonClass::TextToDateTime(QString::fromUtf8(c.shown)),
                      TCommonClass::TextToDateTime(QString::fromUtf8(c.stored)));
    }
}

TEST(CommonClassText, IsNewerVersion)
{
    // Three parts are compared as numbers, so 7.10.0 beats 7.8.4 because 10 > 8, although it would
    // sort lower as text. With only two parts the answer is no, and a fourth part is ignored. The
    // x behaves like 0: 7.8.1 is newer than 7.8.x.
    const struct
    {
        const char *oldVersion, *newVersion;
        bool newer;
    } cases[] = {
        {"7.8.4", "7.8.5", true},      {"7.8.4", "7.10.0", true}, {"7.8", "9.0.0", false},
        {"7.8.4.1", "7.8.4.9", false}, {"7.8.4", "7.8.4", false}, {"8.0.0", "7.9.9", false},
        {" 7.8.4 ", "7.8.x.1", false}, {"7.8.x", "7.8.1", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCommonClass::IsNewerVersion(QLatin1String(c.oldVersion), QLatin1String(c.newVersion)), c.newer)
            << c.oldVersion << " -> " << c.newVersion;
}

TEST(CommonClassText, TruncateNeverSplitsACharacterNorRunsPastTheLimit)
{
    // "가나" in code page 949: B0 A1 B3 AA. The trail byte A1 lies in the lead-byte range.
    const QByteArray ganada("\xB0\xA1\xB3\xAA", 4);
    const QByteArray mixed("a\xB0\xA1"
                           "b",
                           4);
    // Cutting the four bytes B0 A1 B3 AA at 3 would leave the lone lead byte B3, so 2 bytes are
    // kept; at 1 nothing fits. A trail byte can look like a lead byte, so the byte at the cut does
    // not tell where a character begins: that takes counting from the start of the text.
    const struct
    {
        QByteArray text;
        int count;
        QByteArray kept;
    } cases[] = {
        {ganada, 4, ganada},         {ganada, 9, ganada},       {ganada, 3, ganada.left(2)},
        {ganada, 2, ganada.left(2)}, {ganada, 1, QByteArray()}, {mixed, 2, "a"},
        {mixed, 3, mixed.left(3)},   {mixed, 0, QByteArray()},  {mixed, -1, QByteArray()},
    };
    for (const auto &c : cases) {
        // The count is passed in and out, so each row works on a copy.
        int count = c.count;
        const QByteArray kept = TCommonClass::TruncateMBCS(c.text, count);
        EXPECT_EQ(kept, c.kept) << c.text.toHex().constData() << " at " << c.count;
        // After a real cut the count must equal the bytes kept, and -1 becomes 0. For a limit at
        // or past the end of the text its final value is not pinned down.
        if (c.count < c.text.size()) {
            EXPECT_EQ(count, kept.size());
        }
    }
}

TEST(CommonClassText, SplitQuotedCases)
{
    const struct
    {
        // Spaces after a separator stay, an empty item in the middle counts, and a trailing comma
        // adds none. Inside quotes a doubled quote stands for one, and text right after the
        // closing quote becomes an item of its own. Control characters before an item are skipped,
        // and a line feed or zero character ends one.
        QString text;
        QStringList items;
    } cases[] = {
        {QStringLiteral("a, b,,c,"), {QStringLiteral("a"), QStringLiteral(" b"), QString(), QStringLiteral("c")}},
        {QStringLiteral("\"x,y\",z"), {QStringLiteral("x,y"), QStringLiteral("z")}},
        {QStringLiteral("\"say \"\"hi\"\"\""), {QStringLiteral("say \"hi\"")}},
        {QStringLiteral("\"q\"tail,n"), {QStringLiteral("q"), QStringLiteral("tail"), QStringLiteral("n")}},
        {QStringLiteral("\n\ta\nb\r"), {QStringLiteral("a"), QStringLiteral("b\r")}},
        {QString(), {}},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), {QStringLiteral("a"), QStringLiteral("b")}},
    };
    for (const auto &c : cases) {
        // The old entry proves that the list is emptied and not appended to.
        QStringList items{QStringLiteral("stale")};
        TCommonClass::SplitCommaText(c.text, items);
        EXPECT_EQ(items, c.items) << c.text.toStdString();
    }
    QStringList items;
    TCommonClass::SplitQuoted(QStringLiteral("a;b"), QLatin1Char(';'), items);
    EXPECT_EQ(items, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(CommonClassText, MatchWildcardAndReplaceAll)
{
    const struct
    {
        // The mask must cover the whole text, respects case, and * may stand for nothing. "abab"
        // against "*ab" needs a second try: after matching the first "ab" there is text left over,
        // so the star has to take more.
        const char *text, *mask;
        bool match;
    } cases[] = {
        {"SETUP.EXE", "*.EXE*", true}, {"A.TXT", "*.EXE*", false}, {"abc", "abc", true},
        {"abc", "ABC", false},         {"abab", "*ab", false},     {"anything", "*", true},
        {"abcd", "a*d", true},         {"abcd", "b*", false},      {"", "*", true},
        {"x.EXE.y", "*.EXE*", true},   {"ab", "a**b", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCommonClass::MatchWildcard(QLatin1String(c.text), QLatin1String(c.mask)), c.match)
            << c.text << " ~ " << c.mask;

    // One pass from left to right: the first two letters become b, the third is left, giving "ba".
    QString s = QStringLiteral("aaa");
    TCommonClass::ReplaceAll(s, QStringLiteral("aa"), QStringLiteral("b"));
    EXPECT_EQ(s, QStringLiteral("ba"));
    // An empty search text occurs everywhere, so it must change nothing instead of looping.
    TCommonClass::ReplaceAll(s, QString(), QStringLiteral("x"));
    EXPECT_EQ(s, QStringLiteral("ba"));
}

TEST(CommonClassText, EllipsisTextFitsTheWidth)
{
    // Widths depend on the installed fonts, so the limits are derived from measured text and not
    // written as pixel numbers.
    const QFontMetrics metrics{QFont()};
    const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog");
    const int full = metrics.horizontalAdvance(text);
    QSize size;
    EXPECT_EQ(TCommonClass::EllipsisText(text, metrics, full * 2, &size), text);
    EXPECT_EQ(size.width(), full);

    const QString cut = TCommonClass::EllipsisText(text, metrics, full / 2, &size);
    ASSERT_TRUE(cut.endsWith(QStringLiteral("...")));
    // Without its three dots the result must be an unchanged beginning of the text.
    EXPECT_TRUE(text.startsWith(cut.chopped(3)));
    EXPECT_LE(metrics.horizontalAdvance(cut), full / 2);

    // Room for the dots alone leaves none for a character, and the result is then empty rather
    // than bare dots.
    EXPECT_EQ(TCommonClass::EllipsisText(text, metrics, metrics.horizontalAdvance(QStringLiteral("...")), &size),
              QString());
    EXPECT_EQ(TCommonClass::EllipsisText(QString(), metrics, 500, &size), QString());
}

} // namespace
