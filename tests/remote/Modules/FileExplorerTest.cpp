// The remote file list: item texts and hidden values, the order of every column in both
// directions, one level up, paths of "..", icon keys and listing this computer itself.
#include "remote/Modules/RmtFileUtils.h"
#include "remote/Modules/RmtPFileExplorer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One record for Folder. The attribute bits and the age decide which fields are written, so a
// folder row's size of 0 is a placeholder that never reaches the data set.
struct Row
{
    const char *file;
    int attr;
    qint64 size;
    QDate age; // null: no age
};

// Each Append starts a new record and the setters after it fill that record. A folder gets no
// "size" field and an undated row no "age" field, so the list is tested against absent values, not
// zeros.
TRmtDataSet Folder(const std::vector<Row> &rows)
{
    TRmtDataSet data;
    for (const Row &row : rows) {
        data.Append();
        data.SetText(QStringLiteral("file"), QString::fromUtf8(row.file));
        data.SetInteger(QStringLiteral("attr"), row.attr);
        if (!(row.attr & RmtFileUtils::AttrFolder))
            data.SetLargeInt(QStringLiteral("size"), row.size);
        // Noon is used for each dated row, so the order of two ages rests on their dates alone.
        if (row.age.isValid())
            data.SetDateTime(QStringLiteral("age"), RmtFileUtils::ToDateTime(QDateTime(row.age, QTime(12, 0))));
    }
    return data;
}

TRmtDataSet Drives()
{
    TRmtDataSet data;
    const auto add = [&](const char *drive, const char *label, int type, qint64 size, qint64 free) {
        data.Append();
        data.SetText(QStringLiteral("drive"), QString::fromLatin1(drive));
        data.SetText(QStringLiteral("label"), QString::fromLatin1(label));
        data.SetInteger(QStringLiteral("type"), type);
        data.SetLargeInt(QStringLiteral("size"), size);
        data.SetLargeInt(QStringLiteral("free"), free);
    };
    add("C:\\", "Sys", 3, 100, 50);
    add("D:\\", "Data", 5, 300, 10);
    return data;
}

// Folders "Zeta" (read-only, dated) and "alpha" (no age); files of three sizes, one undated.
TRmtDataSet Sample()
{
    using namespace RmtFileUtils;
    // The values pull the files apart: A.TXT is the largest but has no age, c.bin the smallest and
    // the oldest dated one, b.txt the newest. A sort that used the wrong column would therefore
    // show up in most orders. The mixed case in the names also tests that "alpha" comes before
    // "Zeta".
    return Folder({{"Zeta", AttrFolder | AttrReadOnly, 0, QDate(2024, 3, 1)},
                   {"b.txt", AttrArchive, 300, QDate(2024, 1, 2)},
                   {"alpha", AttrFolder, 0, QDate()},
                   {"A.TXT", AttrArchive | AttrHidden, 5000, QDate()},
                   {"c.bin", 0, 10, QDate(2023, 6, 1)}});
}

// Reads the captions in the list's current order, so a whole sort result can be compared as one
// value.
QStringList Captions(const TRmtPFileExplorer &list)
{
    QStringList captions;
    for (int i = 0; i < list.ItemCount(); ++i)
        captions << list.Item(i)->Caption;
    return captions;
}

// Matches the caption exactly, including case, and returns the first hit. Callers use the result
// without a null check, so ask only for captions that the data just set contains.
TRmtPFileItem *Named(const TRmtPFileExplorer &list, const QString &caption)
{
    for (int i = 0; i < list.ItemCount(); ++i)
        if (list.Item(i)->Caption == caption)
            return list.Item(i);
    return nullptr;
}

} // namespace

TEST(FileExplorer, ItemsCarryTheirTextsAndHiddenValues)
{
    TRmtPFileExplorer list;
    const TRmtDataSet drives = Drives();
    // An empty folder name selects the drive view, with its own column captions. The same list is
    // switched to a folder below, so the change of captions is covered too.
    list.SetFolderData(QString(), &drives);
    EXPECT_EQ(list.ColumnCaptions(), QStringList({"Name", "Type", "Capacity", "Free Space", "Attr"}));
    // The first four texts fill the columns after Name; the rest are hidden: path, kind and the
    // plain numbers behind the formatted sizes. A drive has two such numbers, 300 and 10, where a
    // folder entry has one.
    EXPECT_EQ(Named(list, "Data")->SubItems,
              QStringList({"CD/DVD-ROM", RmtFileUtils::FormatSize(300), RmtFileUtils::FormatSize(10), "", "D:\\", "drv", "300", "10"}));

    const TRmtDataSet sample = Sample();
    // The folder is given without a closing separator, yet the items' paths must come out joined
    // correctly, as in C:\a\alpha.
    list.SetFolderData(QStringLiteral("C:\\a"), &sample);
    EXPECT_EQ(list.ColumnCaptions(), QStringList({"Name", "Type", "Size", "Modified", "Attr"}));
    // The list adds this item itself; it is not among the sample's records. Its path is the plain
    // text ".." and not a resolved parent folder.
    EXPECT_EQ(list.Item(0)->SubItems, QStringList({"<Up>", "", "", "", "..", "dir", "0"}));
    EXPECT_EQ(Named(list, "alpha")->SubItems, QStringList({"<Directory>", "", "", "", "C:\\a\\alpha", "dir", "0"}));
    EXPECT_EQ(Named(list, "Zeta")->SubItem(TRmtPFileItem::PosAttr), "R");
    // Only the presence of a text is checked, which keeps the test free of any date format.
    EXPECT_FALSE(Named(list, "Zeta")->SubItem(TRmtPFileItem::PosModified).isEmpty());
    // The type text takes the extension in upper case, the missing age leaves an empty text, and
    // archive plus hidden gives "AH". The exact 5000 is kept beside its formatted form.
    EXPECT_EQ(Named(list, "A.TXT")->SubItems,
              QStringList({".TXT File", RmtFileUtils::FormatSize(5000), "", "AH", "C:\\a\\A.TXT", "file", "5000"}));
    EXPECT_EQ(Named(list, "c.bin")->SubItem(TRmtPFileItem::PosAttr), "");
}

TEST(FileExplorer, EveryColumnSortsUpThenFoldersThenFilesInBothDirections)
{
    const TRmtDataSet sample = Sample();
    const TRmtDataSet drives = Drives();
    // One sort to try. The flag picks both the folder name and the data set, because drives are
    // shown under an empty folder name.
    struct Case
    {
        bool driveView;
        int column;
        TRmtPSortDirection direction;
        QStringList order;
    };
    const Case cases[] = {
        {false, 0, sdAscending, {"..", "alpha", "Zeta", "A.TXT", "b.txt", "c.bin"}},
        {false, 0, sdDescending, {"..", "Zeta", "alpha", "c.bin", "b.txt", "A.TXT"}},
        {false, 1, sdAscending, {"..", "alpha", "Zeta", "c.bin", "A.TXT", "b.txt"}},
        {false, 1, sdDescending, {"..", "alpha", "Zeta", "A.TXT", "b.txt", "c.bin"}},
        {false, 2, sdAscending, {"..", "alpha", "Zeta", "c.bin", "b.txt", "A.TXT"}},
        {false, 2, sdDescending, {"..", "alpha", "Zeta", "A.TXT", "b.txt", "c.bin"}},
        // No age sorts lowest going up and highest going down.
        {false, 3, sdAscending, {"..", "alpha", "Zeta", "A.TXT", "c.bin", "b.txt"}},
        {false, 3, sdDescending, {"..", "alpha", "Zeta", "A.TXT", "b.txt", "c.bin"}},
        {false, 4, sdAscending, {"..", "alpha", "Zeta", "c.bin", "b.txt", "A.TXT"}},
        {false, 4, sdDescending, {"..", "Zeta", "alpha", "A.TXT", "b.txt", "c.bin"}},
        {true, 0, sdAscending, {"Sys", "Data"}},
        {true, 0, sdDescending, {"Data", "Sys"}},
        {true, 2, sdAscending, {"Sys", "Data"}},
        {true, 2, sdDescending, {"Data", "Sys"}},
        {true, 3, sdAscending, {"Data", "Sys"}},
        {true, 3, sdDescending, {"Sys", "Data"}},
    };
    // A new list for each case keeps the column and direction of one case from leaking into the
    // next.
    for (const Case &c : cases) {
        TRmtPFileExplorer list;
        list.SetSortColumn(0);
        list.SetFolderData(c.driveView ? QString() : QStringLiteral("C:\\a\\"), c.driveView ? &drives : &sample);
        // Column and direction are set after the data, so the setters must sort items that are
        // already loaded. The direction comes last, so it holds whatever a change of column does
        // to it.
        list.SetSortColumn(c.column);
        list.SetSortDirection(c.direction);
        EXPECT_EQ(Captions(list), c.order) << "column " << c.column << " direction " << c.direction;
    }
}

TEST(FileExplorer, ColumnClicksToggleTheDirectionAndHangulNamesStayBehindFolders)
{
    TRmtPFileExplorer list;
    // The sizes run against the names: "b" has 2 and the Hangul name 1. That makes the click on
    // the size column below give a different order from an ascending sort by name.
    const TRmtDataSet data =
        Folder({{"가나.txt", 0, 1, QDate()}, {"zz", RmtFileUtils::AttrFolder, 0, QDate()}, {"b", 0, 2, QDate()}});
    list.SetFolderData(QStringLiteral("C:\\"), &data);
    EXPECT_EQ(Captions(list), QStringList({"..", "zz", "b", "가나.txt"}));
    // A click on the column already sorted by turns the direction round. The click on column 2
    // further down picks a new column and starts it ascending, although the direction before was
    // descending.
    list.ColumnClick(0);
    EXPECT_EQ(list.SortDirection(), sdDescending);
    EXPECT_EQ(Captions(list), QStringList({"..", "zz", "가나.txt", "b"}));
    list.ColumnClick(2);
    EXPECT_EQ(list.SortDirection(), sdAscending);
    EXPECT_EQ(list.SortColumn(), 2);
    EXPECT_EQ(Captions(list), QStringList({"..", "zz", "가나.txt", "b"}));
}

TEST(FileExplorer, GoingUpAndThePathOfUp)
{
    // A folder, what GoUp must report for it, and the path of its ".." item. An empty parent
    // stands for the list of drives.
    struct Case
    {
        const char *folder;
        const char *parent;
        const char *upPath;
    };
    const Case cases[] = {
        {"C:\\", "", ""},          {"C:\\a\\b\\", "C:\\a\\", ".."}, {"C:\\a\\b", "C:\\a\\", ".."},
        {"C:\\a\\", "C:\\", ".."}, {"/", "", ""},                   {"/tmp\\", "/", ".."},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        TRmtPFileExplorer list;
        QStringList reported;
        list.OnDirectoryChange = [&](QObject *, const QString &folder) { reported << folder; };
        // With no data set the list holds just the up item, which is all this test needs.
        list.SetFolderData(QString::fromLatin1(c.folder), nullptr);
        // The empty folder is the drive view, which has no up item, so there is no Item(0) to ask
        // for.
        if (*c.folder)
            EXPECT_EQ(list.GetItemPath(list.Item(0)), QString::fromLatin1(c.upPath)) << c.folder;
        list.GoUp();
        // Comparing the whole list shows that GoUp reports once and that SetFolderData above
        // reported nothing. Going up from the drives still reports the empty folder.
        EXPECT_EQ(reported, QStringList{QString::fromLatin1(c.parent)}) << c.folder;
    }
}

TEST(FileExplorer, DoubleClicksSelectionAndRenaming)
{
    TRmtPFileExplorer list;
    QStringList events;
    list.OnDirectoryChange = [&](QObject *, const QString &f) { events << "dir " + f; };
    list.OnFileOpen = [&](QObject *, const QString &f) { events << "open " + f; };
    const TRmtDataSet sample = Sample();
    list.SetFolderData(QStringLiteral("C:\\a\\"), &sample);
    list.DblClick(Named(list, "Zeta"));
    list.DblClick(Named(list, "b.txt"));
    list.DblClick(list.Item(0));
    EXPECT_EQ(events, QStringList({"dir C:\\a\\Zeta\\", "open C:\\a\\b.txt", "dir C:\\"}));

    // The up item is selected along with the others to show that GetSelectedFiles leaves it out.
    for (const char *name : {"..", "Zeta", "c.bin"})
        list.SetSelected(Named(list, QString::fromLatin1(name)), true);
    EXPECT_EQ(list.GetSelectedFiles(), QStringList({"C:\\a\\Zeta", "C:\\a\\c.bin"}));

    // Renaming changes the item's path but not its caption, so the item is still looked up as
    // "c.bin" afterwards.
    list.RenameItemPath(Named(list, "c.bin"), QStringLiteral("d.bin"));
    EXPECT_EQ(list.GetItemPath(Named(list, "c.bin")), "C:\\a\\d.bin");

    const TRmtDataSet drives = Drives();
    list.SetFolderData(QString(), &drives);
    // A drive gives no item path, yet a double click on it reports C:\, so the two must not be
    // derived from each other.
    EXPECT_EQ(list.GetItemPath(Named(list, "Sys")), "");
    list.DblClick(Named(list, "Sys"));
    EXPECT_EQ(events.last(), "dir C:\\");
}

TEST(FileExplorer, IconKeysAreFixedFirstAndSharedByExtension)
{
    TRmtPFileExplorer list;
    ASSERT_GE(list.IconKeys().size(), 3);
    // These keys exist before any data is set. Keys for extensions and drive types are added
    // behind them, so the fixed indexes stay valid.
    EXPECT_EQ(list.IconKeys().mid(0, 3), QStringList({"*", "<Directory>", "<Up>"}));
    const TRmtDataSet data = Folder({{"x.txt", 0, 1, QDate()},
                                     {"y.TXT", 0, 1, QDate()},
                                     {"noext", 0, 1, QDate()},
                                     {"d", RmtFileUtils::AttrFolder, 0, QDate()}});
    list.SetFolderData(QStringLiteral("C:\\"), &data);
    // The extension is put in upper case to form the key, so .txt and .TXT share one entry and one
    // icon.
    EXPECT_EQ(Named(list, "x.txt")->ImageIndex, Named(list, "y.TXT")->ImageIndex);
    EXPECT_EQ(list.IconKeys().count(".TXT"), 1);
    EXPECT_EQ(list.IconKeys().at(Named(list, "x.txt")->ImageIndex), ".TXT");
    EXPECT_EQ(Named(list, "noext")->ImageIndex, TRmtPFileExplorer::IconFile);
    EXPECT_EQ(Named(list, "d")->ImageIndex, TRmtPFileExplorer::IconFolder);
    EXPECT_EQ(list.Item(0)->ImageIndex, TRmtPFileExplorer::IconUp);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(list.Icon(i).isNull());
    const TRmtDataSet drives = Drives();
    list.SetFolderData(QString(), &drives);
    EXPECT_EQ(list.IconKeys().at(Named(list, "Data")->ImageIndex), "*5");
}

TEST(FileExplorer, LocalModeListsThisComputerItself)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    QFile file(dir.path() + QStringLiteral("/f.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();

    TRmtPFileExplorer list;
    QStringList reported;
    list.OnDirectoryChange = [&](QObject *, const QString &f) { reported << f; };
    // Switching to local mode fills the list at once, without a SetFolderData call, and reports
    // the empty folder as a change.
    list.SetLocal(true);
    EXPECT_EQ(reported, QStringList{""});
    ASSERT_EQ(list.ItemCount(), 1);
    EXPECT_EQ(list.Item(0)->SubItem(TRmtPFileItem::PosPath), RmtFileUtils::RootDrive());

    // The path mixes "/" with a closing "\", and going up must cope with both. In local mode the
    // list reads the folder itself, so the items appear after GoUp although no data set is passed.
    list.SetFolderData(dir.path() + QStringLiteral("/sub\\"), nullptr);
    list.GoUp();
    EXPECT_EQ(list.CurrentFolder(), dir.path() + QStringLiteral("/"));
    EXPECT_EQ(Captions(list), QStringList({"..", "sub", "f.txt"}));
    list.DblClick(Named(list, "sub"));
    EXPECT_EQ(list.CurrentFolder(), dir.path() + QStringLiteral("/sub\\"));
    // The new folder is empty, so the up item is the only one left.
    EXPECT_EQ(list.ItemCount(), 1);
}
