// File utilities, received-name checks and the duration text.
#include "remote/Modules/InboxWriter.h"
#include "remote/Modules/RmtFileUtils.h"
#include "remote/Modules/RmtPFileTransferUI.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// ASSERT_TRUE returns from this helper only, so after a failed open the calling test records the
// failure and still runs on.
void WriteFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// "name size" per row, in row order.
QStringList Rows(TRmtDataSet &set)
{
    QStringList rows;
    for (qsizetype i = 0; i < set.GetRowCount(); ++i) {
        // The getters read the current row, so each row is selected first; the set is left on its
        // last row.
        set.SetRow(i);
        rows << QStringLiteral("%1 %2").arg(set.GetText(QStringLiteral("name"))).arg(set.GetLargeInt(QStringLiteral("size")));
    }
    // Sorting makes the result independent of the order in which the folder was walked.
    rows.sort();
    return rows;
}

} // namespace

TEST(FileUtils, SizesAndDurationsReadAsPeopleExpect)
{
    // The default locale is shared by the whole process and decides the thousands separator, so it
    // is pinned for the size texts and put back afterwards.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::pair<qint64, const char *> sizes[] = {
        {102399, "102,399 B"},    {102400, "100 KB"},         {1536, "1,536 B"},      {-5, "-5 B"},
        {104857600, "100 MB"},    {107374182400LL, "100 GB"}, {1572864, "1,536 KB"},
    };
    // The unit changes only at 100 times 1024 of the smaller one: 102399 stays in bytes while
    // 102400 becomes 100 KB, and 1572864 reads as 1,536 KB, not 1.5 MB. Negative sizes stay in
    // bytes.
    for (const auto &[size, text] : sizes)
        EXPECT_EQ(RmtFileUtils::FormatSize(size), QString::fromLatin1(text)) << size;
    QLocale::setDefault(saved);

    // Hours aren't folded into days: 360000 seconds are 100 hours, and the field grows to three
    // digits.
    const std::pair<quint32, const char *> durations[] = {
        {0, "00:00:00"}, {59, "00:00:59"}, {60, "00:01:00"}, {3599, "00:59:59"}, {3600, "01:00:00"}, {360000, "100:00:00"},
    };
    for (const auto &[seconds, text] : durations)
        EXPECT_EQ(TRmtPFileTransferUI::FormatDuration(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(FileUtils, ItemListsTakeFoldersContentsAndWildcardsWithoutFollowingLinks)
{
    QTemporaryDir dir;
    const QString a = dir.path() + QStringLiteral("/a");
    WriteFile(a + QStringLiteral("/sub/x.txt"), "12345");
    WriteFile(a + QStringLiteral("/sub/deep/y.txt"), "123");
    WriteFile(a + QStringLiteral("/sub/.hidden"), "1");
    WriteFile(a + QStringLiteral("/top.txt"), "1234567");
    WriteFile(a + QStringLiteral("/noext"), "12");
    WriteFile(dir.path() + QStringLiteral("/outside/secret"), "secret");
    // The link leads to a folder outside the tree. Following it would add a row and the 6 bytes of
    // "secret" to the sums below.
    ASSERT_EQ(::symlink(QFile::encodeName(dir.path() + QStringLiteral("/outside")).constData(),
                        QFile::encodeName(a + QStringLiteral("/sub/link")).constData()),
              0);

    TRmtDataSet folder;
    // Without a trailing separator the folder itself is the item, so its name leads every row. The
    // return value is the sum of the sizes, 5 + 3 + 1.
    EXPECT_EQ(RmtFileUtils::ListItemFiles(a + QStringLiteral("\\sub"), folder), 9);
    EXPECT_EQ(Rows(folder), QStringList({"sub\\.hidden 1", "sub\\deep\\y.txt 3", "sub\\x.txt 5"}));

    TRmtDataSet content;
    // A trailing separator asks for the folder's contents: the same 9 bytes, with names that start
    // below "sub".
    EXPECT_EQ(RmtFileUtils::ListItemFiles(a + QStringLiteral("/sub\\"), content), 9);
    EXPECT_EQ(Rows(content), QStringList({".hidden 1", "deep\\y.txt 3", "x.txt 5"}));

    TRmtDataSet matching;
    // The pattern is matched against the entries of "a" itself, so the .txt files inside "sub"
    // stay out and only the 7 bytes of top.txt count.
    EXPECT_EQ(RmtFileUtils::ListItemFiles(a + QStringLiteral("\\*.txt"), matching), 7);
    EXPECT_EQ(Rows(matching), QStringList({"top.txt 7"}));

    // "*.*" means everything, dotted or not.
    TRmtDataSet all;
    RmtFileUtils::ListItemFiles(a + QStringLiteral("\\*.*"), all);
    // The five are top.txt, noext and the three files below "sub", which matches the pattern as a
    // folder and is taken with its contents.
    EXPECT_EQ(all.GetRowCount(), 5);

    TRmtDataSet missing;
    // A path that doesn't exist gives 0 bytes and no rows instead of an error.
    EXPECT_EQ(RmtFileUtils::ListItemFiles(a + QStringLiteral("\\none"), missing), 0);
    EXPECT_EQ(missing.GetRowCount(), 0);
}

TEST(FileUtils, FolderListsCarryWindowsAttributesAndTheDriveList)
{
    QTemporaryDir dir;
    WriteFile(dir.path() + QStringLiteral("/.dot"), "1");
    WriteFile(dir.path() + QStringLiteral("/ro.txt"), "22");
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    QFile::setPermissions(dir.path() + QStringLiteral("/ro.txt"), QFileDevice::ReadOwner);
    TRmtDataSet list;
    RmtFileUtils::GetFilesList(dir.path(), QString(), list);
    QStringList rows;
    for (qsizetype i = 0; i < list.GetRowCount(); ++i) {
        list.SetRow(i);
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(list.GetText(QStringLiteral("file")))
                    .arg(list.GetInteger(QStringLiteral("attr")))
                    .arg(list.GetNull(QStringLiteral("size")) ? QStringLiteral("-") : list.GetText(QStringLiteral("size")))
                    .arg(list.GetDateTime(QStringLiteral("age")) > 40000 ? "aged" : "no age");
    }
    rows.sort();
    // The attributes are sums of Windows flags: 34 is archive 32 plus hidden 2 for the dot file,
    // 33 is archive plus read-only 1, and 16 marks a directory, whose size is null and shows as
    // "-".
    EXPECT_EQ(rows, QStringList({".dot 34 1 aged", "ro.txt 33 2 aged", "sub 16 - aged"}));

    TRmtDataSet drives;
    // An empty folder name asks for the drives, and the file pattern doesn't filter them: the one
    // row is the root.
    RmtFileUtils::GetFilesList(QString(), QStringLiteral("*.txt"), drives);
    ASSERT_EQ(drives.GetRowCount(), 1);
    drives.First();
    EXPECT_EQ(drives.GetText(QStringLiteral("drive")), QStringLiteral("/"));
    EXPECT_EQ(drives.GetInteger(QStringLiteral("type")), RmtFileUtils::DriveFixed);
    EXPECT_GT(drives.GetLargeInt(QStringLiteral("size")), 0);
}

TEST(FileUtils, FileAgeIsSetAndReadAsLocalTime)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/f");
    WriteFile(path, "x");
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 8));
    EXPECT_EQ(RmtFileUtils::SetFileAge(path, RmtFileUtils::ToDateTime(when)), 0);
    EXPECT_EQ(QFileInfo(path).lastModified(), when);
    // The date passes through a floating-point number, so the way back must land on the same
    // QDateTime exactly, not just close to it.
    EXPECT_EQ(RmtFileUtils::FromDateTime(RmtFileUtils::ToDateTime(when)), when);
    // The result is 0 on success, so any other value reports that the file could not be changed.
    EXPECT_NE(RmtFileUtils::SetFileAge(dir.path() + QStringLiteral("/none"), 45000.0), 0);
}

TEST(FileUtils, OnlyPlainRelativeNamesAreReceived)
{
    const std::pair<const char *, const char *> cases[] = {
        {"x.txt", "x.txt"},
        {"sub\\deep\\y.txt", "sub/deep/y.txt"},
        {"sub/y.txt", "sub/y.txt"},
        {".hidden", ".hidden"},
        {"..\\x", ""},
        {"a\\..\\..\\x", ""},
        {"C:\\x", ""},
        {"/etc/x", ""},
        {"\\x", ""},
        {"a\\\\x", ""},
        {"a\\.\\x", ""},
        {"a\\", ""},
        {"x:y", ""},
        {"a\tb", ""},
        {"", ""},
    };
    // A refused name gives an empty list, which joins to an empty string. One bad part refuses the
    // whole name: "a\.\x" isn't shortened to "a/x". Accepted names may use either separator and
    // come out split at it.
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(InboxWriter::SafeComponents(QString::fromLatin1(name)).join(QLatin1Char('/')),
                  QString::fromLatin1(expected))
            << name;
}
