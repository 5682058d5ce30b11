#include "remote/Lib/FileAccess.h"

#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

using namespace FileAccess;

namespace {

class FileAccessTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(WriteNewFile(ten, "0123456789", 2)); }
    QTemporaryDir dir;
    const QString ten = dir.path() + "/ten";
    const QString missing = dir.path() + "/missing";
};

} // namespace

TEST_F(FileAccessTest, ReadsPartsByPosition)
{
    EXPECT_EQ(ReadFilePart(ten, 0, -5, -1), "0123456789");
    EXPECT_EQ(ReadFilePart(ten, 1, 12, 10), "");
    EXPECT_EQ(ReadFilePart(ten, 2, 7, 10), "789");
    EXPECT_EQ(ReadFilePart(ten, 0, 2, 3), "234");
    EXPECT_EQ(ReadFilePart(missing, 0, 0, -1), "");
    EXPECT_EQ(GetFileSizeShared(ten), 10);
}

TEST_F(FileAccessTest, WritesAppendGrowAndRefuseEmptyData)
{
    EXPECT_TRUE(WriteFilePart(ten, "ab", 0, -1));
    EXPECT_EQ(GetFileSizeShared(ten), 12);
    EXPECT_TRUE(WriteFilePart(ten, "Z", 0, 20));
    EXPECT_EQ(ReadFilePart(ten, 0, 0, -1), QByteArray("0123456789ab") + QByteArray(8, '\0') + "Z");
    EXPECT_FALSE(WriteFilePart(ten, "", 0, 0));
    EXPECT_EQ(GetFileSizeShared(ten), 21);
    EXPECT_FALSE(WriteFilePart(missing, "", 0, 0));
    EXPECT_EQ(GetFileSizeShared(missing), 0);
}

TEST_F(FileAccessTest, MissingFilesFoldersAndRenames)
{
    EXPECT_EQ(GetFileSizeShared(missing), -1);
    EXPECT_FALSE(DeleteFileIfExists(missing));
    EXPECT_FALSE(FileExistsShared(dir.path()));
    EXPECT_TRUE(RenameFileTo(ten, missing));
    EXPECT_FALSE(FileExistsShared(ten));
    EXPECT_TRUE(DeleteFileIfExists(missing));
    EXPECT_FALSE(RenameFileTo(ten, missing));
}

TEST_F(FileAccessTest, AnExclusiveHolderKeepsEveryModeOut)
{
    const int fd = ::open(QFile::encodeName(ten).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    for (ShareMode mode : {0, 1, 2})
        EXPECT_EQ(ReadFilePart(ten, mode, 0, -1), "") << int(mode);
    EXPECT_FALSE(FileExistsShared(ten));
    EXPECT_FALSE(WriteFilePart(ten, "x", 0, 0));
    ::close(fd);
    EXPECT_EQ(ReadFilePart(ten, 0, 0, 1), "0");
}
