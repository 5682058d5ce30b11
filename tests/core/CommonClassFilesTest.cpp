/*
 * Runs the file helpers of TCommonClass, and ForceDataFolders, against the real file system. Each
 * fixture test works in its own temporary folder: path turns a short name into a full one, touch
 * creates files there, and QTemporaryDir removes everything at the end. Several tests plant
 * symbolic links that lead out of the tree, to show that copying and deleting do not follow them.
 * The last test checks permissions and brings its own temporary folder.
 */
#include "core/AppInfo.h"
#include "core/CommonClass.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace {

class CommonClassFiles : public ::testing::Test
{
protected:
    // A failed assertion here makes gtest skip the test body, so no test works with an invalid
    // folder.
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QString path(const QString &name) const { return tmp.filePath(name); }
    // Creates missing parent folders as well. The file is closed, and so written out, when the
    // function returns. A failed assertion ends this helper but not the test that called it.
    void touch(const QString &name, const QByteArray &content = "x")
    {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QTemporaryDir tmp;
};

TEST_F(CommonClassFiles, UniqueFileNames)
{
    touch(QStringLiteral("report.txt"));
    touch(QStringLiteral("report(1).txt"));
    touch(QStringLiteral("README"));
    touch(QStringLiteral(".profile"));
    touch(QStringLiteral("v1.2/notes"));
    const struct
    {
        // The number goes before the extension, and report(1) is taken, so 2 is next. The leading
        // dot of .profile starts no extension, nor does the dot in the folder name v1.2, so there
        // the number goes at the end.
        const char *name, *unique;
    } cases[] = {
        {"free.txt", "free.txt"},    {"report.txt", "report(2).txt"}, {"README", "README(1)"},
        {".profile", ".profile(1)"}, {"v1.2/notes", "v1.2/notes(1)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCommonClass::GetUniqueFileName(path(QLatin1String(c.name))), path(QLatin1String(c.unique)))
            << c.name;
}

TEST_F(CommonClassFiles, DeleteFolderStaysInsideTheTree)
{
    touch(QStringLiteral("outside/keep.txt"));
    touch(QStringLiteral("tree/a.txt"));
    touch(QStringLiteral("tree/sub/deeper/b.txt"));
    touch(QStringLiteral("tree/.hidden"));
    // One link leads to a folder and the next to a file. Following either of them would delete
    // outside/keep.txt.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside")), path(QStringLiteral("tree/sub/link-to-outside"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside/keep.txt")), path(QStringLiteral("tree/file-link"))));

    // With false the folder is emptied but stays; the later call with true removes it too.
    TCommonClass::DeleteFolder(path(QStringLiteral("tree")), false);
    EXPECT_TRUE(QDir(path(QStringLiteral("tree"))).exists());
    // Without the Hidden and System flags, a remaining .hidden or a broken link would go unnoticed
    // and the folder would seem empty.
    EXPECT_TRUE(QDir(path(QStringLiteral("tree")))
                    .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("outside/keep.txt"))));

    TCommonClass::DeleteFolder(path(QStringLiteral("tree")), true);
    EXPECT_FALSE(QDir(path(QStringLiteral("tree"))).exists());

    // A link named as the folder itself: the link goes, its target stays whole.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside")), path(QStringLiteral("alias"))));
    TCommonClass::DeleteFolder(path(QStringLiteral("alias")), true);
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("alias"))).isSymLink());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("outside/keep.txt"))));
}

TEST_F(CommonClassFiles, ShellCopyAndDelete)
{
    touch(QStringLiteral("src/one.txt"), "1");
    touch(QStringLiteral("src/two.log"), "2");
    touch(QStringLiteral("src/sub/three.txt"), "3");
    // The link leads to a system folder, so a copy that followed it would pull in files from
    // outside, and the deletion further down must remove the link alone.
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc"), path(QStringLiteral("src/etc-link"))));

    EXPECT_TRUE(TCommonClass::ShellCopyFiles(path(QStringLiteral("src")), path(QStringLiteral("dst")), false));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("dst/sub/three.txt"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("dst/etc-link"))));

    // A taken name gets a numbered copy instead of being overwritten.
    EXPECT_TRUE(
        TCommonClass::ShellCopyFiles(path(QStringLiteral("src/one.txt")), path(QStringLiteral("dst/two.log")), true));
    QFile copy(path(QStringLiteral("dst/two(1).log")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "1");
    // The pattern matches files directly in src, so sub/three.txt is not taken. The target folder
    // does not exist yet and is made by the call.
    EXPECT_TRUE(TCommonClass::ShellCopyFiles(path(QStringLiteral("src/*.txt")), path(QStringLiteral("flat")), false));
    EXPECT_EQ(QDir(path(QStringLiteral("flat"))).entryList(QDir::Files), QStringList{QStringLiteral("one.txt")});
    EXPECT_FALSE(TCommonClass::ShellCopyFiles(path(QStringLiteral("missing")), path(QStringLiteral("x")), false));

    EXPECT_TRUE(TCommonClass::ShellDeleteFiles(path(QStringLiteral("dst/*.log"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("dst/two.log"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("dst/one.txt"))));
    EXPECT_TRUE(TCommonClass::ShellDeleteFiles(path(QStringLiteral("src"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("src"))));
    // The tree just deleted held the link to /etc, so this confirms that its target was left
    // alone.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/etc/passwd")));
    // Nothing is left to delete, which counts as a failure.
    EXPECT_FALSE(TCommonClass::ShellDeleteFiles(path(QStringLiteral("src"))));
}

TEST_F(CommonClassFiles, RootPaths)
{
    // Windows drive and share paths are handled as text, even on a system that does not use them.
    // The root of a share is server and share without a closing backslash, and a relative or empty
    // path has no root.
    const struct
    {
        const char *path, *root;
    } cases[] = {
        {"C:\\Program Files\\x.exe", "C:\\"},
        {"\\\\server\\share\\dir\\f.txt", "\\\\server\\share"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"relative/dir", ""},
        {"", ""},
        {"/", "/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCommonClass::ExtractRootPath(QLatin1String(c.path)), QLatin1String(c.root)) << c.path;
    // The file does not exist, so the root has to be found from the path above it. Which root that
    // is depends on the machine, so the test checks just the closing slash and that the temporary
    // folder lies below it.
    const QString root = TCommonClass::ExtractRootPath(path(QStringLiteral("no/such/file")));
    EXPECT_TRUE(root.endsWith(QLatin1Char('/')) && path(QString()).startsWith(root)) << root.toStdString();
    qint64 total = 0, available = 0;
    EXPECT_TRUE(TCommonClass::GetDiskSpace(root, total, available));
    EXPECT_GT(total, 0);
    EXPECT_LE(available, total);
}

TEST_F(CommonClassFiles, SizesLocksAndFolders)
{
    touch(QStringLiteral("five"), "12345");
    EXPECT_EQ(TCommonClass::GetFileSize64(path(QStringLiteral("five"))), 5);
    // A missing file gives -1, which cannot be a real size.
    EXPECT_EQ(TCommonClass::GetFileSize64(path(QStringLiteral("none"))), -1);

    EXPECT_FALSE(TCommonClass::IsFileInUse(path(QStringLiteral("none"))));
    EXPECT_FALSE(TCommonClass::IsFileInUse(path(QStringLiteral("five"))));
    // A flock lock belongs to the open file, not to the process, so a lock held through this
    // descriptor also conflicts with a second open in the same process.
    const int fd = ::open(QFile::encodeName(path(QStringLiteral("five"))).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(TCommonClass::IsFileInUse(path(QStringLiteral("five"))));
    ::close(fd);

    TCommonClass::ForceDir(path(QStringLiteral("a/b/c")));
    EXPECT_TRUE(QDir(path(QStringLiteral("a/b/c"))).exists());
    const QString temp = TCommonClass::GetTempDir();
    // The closing slash lets a file name be appended directly.
    EXPECT_TRUE(temp.endsWith(QLatin1Char('/')) && QDir(temp).exists()) << temp.toStdString();
    EXPECT_TRUE(TCommonClass::GetFileVersion(path(QStringLiteral("five")), true).isEmpty());
}

TEST(DataFolders, TheDataRootAndTheHistoryAreOwnerOnlyOnEveryStart)
{
    QTemporaryDir tmp;
    TAppInfo info;
    // The closing slash is needed because the paths below are built by appending to DataDir.
    info.DataDir = tmp.filePath(QStringLiteral("data")) + QLatin1Char('/');
    // Left loose by an earlier version (or by hand).
    ASSERT_TRUE(QDir().mkpath(info.DataDir + QStringLiteral("history")));
    QFile store(info.DataDir + QStringLiteral("history/KIM.db"));
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.close();
    const QFileDevice::Permissions loose =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(store.fileName(), loose);
    // Folders also need the execute bits; without the owner's, the test could not reach the files
    // inside them.
    QFile::setPermissions(info.DataDir, loose | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    QFile::setPermissions(info.DataDir + QStringLiteral("history"),
                          loose | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);

    ForceDataFolders(info);
    // The mask holds all six group and other bits, and none of them may remain on the root, the
    // history folder or the store file.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString &path : {info.DataDir, info.DataDir + QStringLiteral("history"), store.fileName()})
        EXPECT_EQ(QFile::permissions(path) & others, QFileDevice::Permissions()) << path.toStdString();
    // Folder and file need different modes: the owner must still be able to enter the folder,
    // while the store file must not become executable.
    EXPECT_TRUE(QFile::permissions(info.DataDir) & QFileDevice::ExeOwner);
    EXPECT_FALSE(QFile::permissions(store.fileName()) & QFileDevice::ExeOwner);
}

} // namespace
