// The message box's back-up when the disk of kim's data folder takes no writes: mounted read-only,
// or turned read-only by the kernel after an error of the disk. The history opens read-only at
// the next start, and 백업 takes its copy in the system's temporary folder, uploads the whole
// history to the file server and leaves nothing behind. With only the history's folder on that
// disk the program's work folder takes the copy as before. When the temporary folder takes no
// writes either, the box says why in Korean, and the back-up the server held stays.
#include "HistoryBackupLoopback.h"
#include "core/MButtonImage.h"
#include "fakes/SmallFileSystem.h"

#include <QDirIterator>
#include <QProgressBar>
#include <QTest>
#include <cerrno>
#include <cstring>

namespace {

enum class OnTheDisk { DataFolder, HistoryFolder };

struct ReadOnlyCase
{
    const char *name;
    OnTheDisk onTheDisk;
    SmallFileSystem::Kind kind;
    bool tempOnTheDisk; // the system's temporary folder lies on the read-only disk as well
};

class HistoryBackupFromReadOnlyDisk : public HistoryBackupLoopback, public ::testing::WithParamInterface<ReadOnlyCase>
{
protected:
    HistoryBackupFromReadOnlyDisk()
        : HistoryBackupLoopback(orlin::test::Loopback(168))
        , disk(8 * 1024 * 1024, GetParam().kind)
    {}
    void PlaceData() override
    {
        if (!disk.isMounted())
            GTEST_SKIP() << disk.error().toStdString();
        if (GetParam().onTheDisk == OnTheDisk::DataFolder) {
            ASSERT_TRUE(QFile::link(disk.path(), dir.filePath(QStringLiteral("data"))));
        } else {
            ASSERT_TRUE(QDir().mkpath(DataDir()));
            ASSERT_TRUE(QFile::link(disk.path(), DataDir() + QStringLiteral("history")));
        }
        const QString temp = GetParam().tempOnTheDisk ? disk.path() + QStringLiteral("/tmp") : ownTemp.path();
        ASSERT_TRUE(QDir().mkpath(temp));
        previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
    }
    void TearDown() override
    {
        HistoryBackupLoopback::TearDown();
        if (previousTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previousTemp);
    }

    void ClickBackUp()
    {
        ASSERT_TRUE(form->MImg_Upload->isEnabled());
        QTest::mouseClick(form->MImg_Upload, Qt::LeftButton);
        ASSERT_TRUE(Idle());
    }
    // The program ends, the disk takes no more writes, and the program starts again.
    void DiskTurnsReadOnlyAndTheProgramStartsAgain()
    {
        // The kernel turns a disk after an error while the program writes on it; a read-only
        // mount comes with the program ended.
        if (GetParam().kind == SmallFileSystem::Kind::Ext4SmallBlocks)
            ASSERT_TRUE(disk.setReadOnly(true)) << disk.error().toStdString();
        window.reset();
        program.reset();
        TLogThread::Flush();
        if (GetParam().kind == SmallFileSystem::Kind::Tmpfs)
            ASSERT_TRUE(disk.setReadOnly(true)) << disk.error().toStdString();
        StartAndSignIn();
        ASSERT_FALSE(HasFatalFailure());
        OpenMessageBox();
    }
    // The rows of the back-up the file server holds.
    QByteArray OnTheServer()
    {
        const QString plain = ownTemp.filePath(QStringLiteral("uploaded.db"));
        QFile::remove(plain);
        bool failed = true;
        QString result;
        encrypt.DecryptFile(1, UserInfo->UserID, Stored(), plain, failed, result);
        EXPECT_FALSE(failed) << result.toStdString();
        return failed ? QByteArray() : Dump(plain);
    }
    // Files under folder, but for what the test itself put there.
    static QStringList FilesUnder(const QString &folder)
    {
        QStringList found;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (!file.endsWith(QStringLiteral("/uploaded.db")))
                found << file;
        }
        return found;
    }

    SmallFileSystem disk;
    QTemporaryDir ownTemp;
    QByteArray previousTemp;
};

TEST_P(HistoryBackupFromReadOnlyDisk, TheBackUpUploadsTheWholeHistoryOrSaysWhyNot)
{
    // The back-up taken while the disk still took writes.
    ClickBackUp();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(files->Uploads().size(), 1) << notices.join('|').toStdString();
    const QByteArray earlier = ReadAll(Stored());
    const QByteArray earlierRows = OnTheServer();
    SaveNotice(4);
    const QByteArray rows = Dump(live);
    ASSERT_NE(rows, earlierRows);

    DiskTurnsReadOnlyAndTheProgramStartsAgain();
    ASSERT_FALSE(HasFatalFailure());
    QFile probe(disk.path() + QStringLiteral("/probe"));
    ASSERT_FALSE(probe.open(QIODevice::WriteOnly)) << "the disk still takes writes";
    captions.clear();
    notices.clear();
    questions.clear();
    ClickBackUp();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(questions, QStringList{QStringLiteral("기존 업로드된 데이터는 삭제 됩니다. 업로드 하시겠습니까?")});
    EXPECT_TRUE(form->Pnl_Bottom->isHidden());

    if (GetParam().tempOnTheDisk) {
        // Nothing could take the copy: the box says so with the system's reason, the gauge
        // never fills, and the server keeps the earlier back-up.
        ASSERT_TRUE(spinUntil([&] { return !notices.isEmpty(); }, 5000));
        EXPECT_EQ(captions, QStringList{QStringLiteral("파일 업로드")});
        const QString told = notices.join('|');
        EXPECT_TRUE(
            told.startsWith(QStringLiteral("파일 업로드 에러\r\n\r\n- 백업할 사본을 만들 수 있는 폴더가 없습니다.")))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromLocal8Bit(std::strerror(EROFS)))) << told.toStdString();
        EXPECT_LT(form->Pb_FileProgress->value(), 100);
        EXPECT_EQ(files->Uploads().size(), 1);
        EXPECT_EQ(ReadAll(Stored()), earlier);
    } else {
        EXPECT_TRUE(notices.isEmpty()) << notices.join('|').toStdString();
        ASSERT_EQ(files->Uploads().size(), 2);
        EXPECT_EQ(files->Uploads()[1].Name, (UserInfo->UserID + "_.enc1").toUtf8());
        EXPECT_EQ(OnTheServer(), rows);
        EXPECT_EQ(form->Pb_FileProgress->value(), 100);
    }
    // Neither the copy nor its enciphered form stays behind.
    EXPECT_EQ(FilesUnder(ownTemp.path()), QStringList());
    EXPECT_EQ(FilesUnder(DataDir() + QStringLiteral("temp")), QStringList());
    EXPECT_TRUE(History()->IsOpen());
    EXPECT_EQ(Dump(live), rows);
}

INSTANTIATE_TEST_SUITE_P(
    Disks, HistoryBackupFromReadOnlyDisk,
    ::testing::Values(
        ReadOnlyCase{"DataFolderMountedReadOnly", OnTheDisk::DataFolder, SmallFileSystem::Kind::Tmpfs, false},
        ReadOnlyCase{"DataFolderTurnedReadOnlyByTheKernel", OnTheDisk::DataFolder,
                     SmallFileSystem::Kind::Ext4SmallBlocks, false},
        ReadOnlyCase{"OnlyTheHistoryFolderReadOnly", OnTheDisk::HistoryFolder, SmallFileSystem::Kind::Tmpfs, false},
        ReadOnlyCase{"TemporaryFolderReadOnlyToo", OnTheDisk::DataFolder, SmallFileSystem::Kind::Tmpfs, true}),
    [](const ::testing::TestParamInfo<ReadOnlyCase> &info) { return std::string(info.param.name); });

} // namespace
