// A kept file is replaced whole or not at all: a real shortfall (a file-size limit, a folder
// that refuses new files, a disk that cannot sync) is reported, and the old file stays byte for
// byte.
#include "platform/WholeFile.h"

#include "fakes/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const QByteArray OldContent = QByteArray("the good old content\n").repeated(5);
const QByteArray NewContent = QByteArray(1074, 'n');
constexpr qint64 Limit = 500;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

struct ShortfallCase
{
    const char *name;
    int chunk; // bytes per write() call; 0: writeWholeFile in one call
};

void PrintTo(const ShortfallCase &shortfall, std::ostream *out)
{
    *out << shortfall.name;
}

class WholeFileShortfall : public ::testing::TestWithParam<ShortfallCase>
{};

// Writes NewContent in the case's way; true only when the failure was reported with the OS's
// reason and nothing was renamed into place.
bool replaceAndExpectFailure(const QString &path, int chunk)
{
    if (chunk == 0) {
        QString error;
        return !platform::writeWholeFile(path, NewContent, &error) && error == reasonOf(EFBIG);
    }
    platform::WholeFileWriter writer(path);
    if (!writer.open())
        return false;
    bool allWritten = true;
    for (qsizetype at = 0; at < NewContent.size(); at += chunk)
        allWritten = writer.write(NewContent.mid(at, chunk)) && allWritten;
    return !allWritten && !writer.commit() && writer.errorString() == reasonOf(EFBIG);
}

TEST_P(WholeFileShortfall, ReportsTheFailureAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.dat"));
    ASSERT_TRUE(writeFile(path, OldContent));

    const int chunk = GetParam().chunk;
    const auto reported = runUnderFileSizeLimit(Limit, [&] { return replaceAndExpectFailure(path, chunk); });

    ASSERT_TRUE(reported.has_value()) << "the child did not end normally";
    EXPECT_TRUE(*reported) << "the shortfall was not reported as a failure with the OS's reason";
    EXPECT_EQ(readAll(path), OldContent);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.dat")})
        << "the temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Writes, WholeFileShortfall,
                         ::testing::Values(ShortfallCase{"OneShot", 0},
                                           // The limit falls inside one write: it stops short.
                                           ShortfallCase{"StopsShortInsideAWrite", 300},
                                           // The limit falls between writes: the next one fails.
                                           ShortfallCase{"FailsAtAWriteBoundary", 250}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WholeFile, AFolderThatRefusesNewFilesKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("read-only"));
    const QString path = folder + QStringLiteral("/kept.dat");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writeFile(path, OldContent));
    // Root writes anywhere: the child gives up root so the folder's mode holds.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));

    const auto reported = runInChild([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return false;
        QString error;
        return !platform::writeWholeFile(path, NewContent, &error) && !error.isEmpty();
    });

    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(reported.has_value());
    EXPECT_TRUE(*reported);
    EXPECT_EQ(readAll(path), OldContent);
}

// A disk that takes the bytes but cannot sync them (EIO, from the refusing disk linked into this
// program). A failed sync of the new file gives the write up before the rename; a failed sync of
// the folder after it is reported too, since the rename may not outlast a crash.
struct SyncFaultCase
{
    const char *name;
    const char *refusing; // the variable that makes the disk refuse the folder's syncs
    bool renamed;
};

void PrintTo(const SyncFaultCase &fault, std::ostream *out)
{
    *out << fault.name;
}

class WholeFileSyncFault : public ::testing::TestWithParam<SyncFaultCase>
{
protected:
    void TearDown() override { qunsetenv(GetParam().refusing); }
};

TEST_P(WholeFileSyncFault, IsReportedWithTheOSReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.dat"));
    ASSERT_TRUE(writeFile(path, OldContent));
    qputenv(GetParam().refusing, QFile::encodeName(dir.path()));

    QString error;
    EXPECT_FALSE(platform::writeWholeFile(path, NewContent, &error)) << "a sync that failed was reported as success";
    EXPECT_EQ(error, reasonOf(EIO));
    EXPECT_EQ(readAll(path), GetParam().renamed ? NewContent : OldContent);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.dat")})
        << "the temporary file was left behind";

    // A file kept for want of better takes its place all the same, and says the sync failed.
    platform::WholeFileWriter kept(path);
    ASSERT_TRUE(kept.open() && kept.write(OldContent));
    EXPECT_TRUE(kept.commitUnsynced()) << kept.errorString().toStdString();
    EXPECT_TRUE(kept.syncFailed());
    EXPECT_EQ(readAll(path), OldContent);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.dat")});
}

INSTANTIATE_TEST_SUITE_P(Syncs, WholeFileSyncFault,
                         ::testing::Values(SyncFaultCase{"OfTheNewFile", "ORLIN_FAILING_FILE_SYNC", false},
                                           SyncFaultCase{"OfTheFolderAfterTheRename", "ORLIN_FAILING_FOLDER_SYNC",
                                                         true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WholeFile, ReplacesWholeOnlyWhenCommitted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.dat"));
    ASSERT_TRUE(writeFile(path, OldContent));
    {
        platform::WholeFileWriter abandoned(path);
        ASSERT_TRUE(abandoned.open());
        ASSERT_TRUE(abandoned.write(NewContent));
    }
    EXPECT_EQ(readAll(path), OldContent);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    QString error;
    EXPECT_TRUE(platform::writeWholeFile(path, NewContent, &error)) << error.toStdString();
    EXPECT_EQ(readAll(path), NewContent);
}

} // namespace
