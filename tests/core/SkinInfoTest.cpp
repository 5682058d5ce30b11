#include "core/SkinInfo.h"
#include "core/Cp949.h"
#include "core/SkinDllInfo.h"
#include "core/UserInfo.h"
#include "tests/skins/TestSkinIdentification.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

const QByteArray Identification(ORLIN_TEST_SKIN_IDENTIFICATION);

// The program folder whose "skin" folder holds the three test libraries: a good one (id 7),
// one with a wrong identification text (id 9) and one with the good one's id.
QString TestAppDir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/testskins/app");
}

QString SkinFile(const char *name)
{
    return TestAppDir() + QStringLiteral("/skin/") + QLatin1String(name) + QStringLiteral(".so");
}

bool IsLoaded(const QString &path)
{
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

int DescriptionCalls()
{
    return qEnvironmentVariableIntValue(ORLIN_TEST_SKIN_CALLS);
}

class SkinCatalogue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(SkinFile("skin_a_good"))) << "test skins not built";
        user = std::make_unique<TUserInfo>(QFont(), QString());
        user->UseSkinID = 5;
        UserInfo = user.get();
    }
    void TearDown() override { UserInfo = nullptr; }

    std::unique_ptr<TUserInfo> user;
};

} // namespace

TEST(SkinDescription, BuiltInEntryHasTheDocumentedBytes)
{
    const TSkinDllInfoEx entry = TSkinInfo::DefaultSkin(QByteArray(34, 'X'));
    const QByteArray &b = entry.Info;
    ASSERT_EQ(b.size(), 380);
    EXPECT_EQ(quint8(b[0]), 34);
    EXPECT_EQ(b.mid(1, 34), QByteArray(34, 'X'));
    EXPECT_EQ(b.mid(260, 4), QByteArray("\x00\x00\x00\x00", 4));
    // "기본 스킨" in code page 949: four double-byte characters and a blank.
    EXPECT_EQ(b.mid(264, 10), QByteArray("\x09\xB1\xE2\xBA\xBB\x20\xBD\xBA\xC5\xB2"));
    EXPECT_EQ(b.mid(316, 8), QByteArray("\x05\x00\x00\x00\x06\x00\x00\x00", 8));
    EXPECT_EQ(b.mid(324, 8), QByteArray("\xF2\xF2\xF2\x00\x88\xB7\xDC\x00", 8));
    EXPECT_EQ(b.mid(372, 8), QByteArray("\xFF\xFF\xFF\x00\x00\x80\xFF\x00", 8));
    EXPECT_EQ(entry.SkinId(), 0);
    EXPECT_EQ(entry.SkinName(), QStringLiteral("기본 스킨"));
    EXPECT_EQ(entry.Colour(5), 0xE7BA9Eu);
    EXPECT_EQ(entry.Color(14), QColor(0x00, 0x80, 0xFF));
    EXPECT_EQ(entry.ColourBlock().size(), 56);
    EXPECT_TRUE(entry.FileName.isEmpty());
}

TEST_F(SkinCatalogue, ListsTheBuiltInSkinAndTheGoodLibrariesOnly)
{
    const int callsBefore = DescriptionCalls();
    TSkinInfo skins(TestAppDir(), Identification);
    EXPECT_EQ(DescriptionCalls() - callsBefore, 3); // each library described itself once
    EXPECT_EQ(skins.Current(), nullptr);
    EXPECT_EQ(skins.Module(), nullptr);

    ASSERT_EQ(skins.Skins().size(), 2u);
    const TSkinDllInfoEx &builtIn = *skins.Skins()[0];
    EXPECT_EQ(builtIn.SkinId(), 0);
    EXPECT_EQ(builtIn.SkinName(), QStringLiteral("기본 스킨"));
    // The duplicate id renames the first entry and takes its file and version, not its colours.
    const TSkinDllInfoEx &seven = *skins.Skins()[1];
    EXPECT_EQ(seven.SkinId(), 7);
    EXPECT_EQ(seven.SkinName(), QStringLiteral("중복 스킨"));
    EXPECT_EQ(seven.FileName, SkinFile("skin_c_duplicate"));
    EXPECT_EQ(seven.FileVersion, QStringLiteral("3.0.1"));
    EXPECT_EQ(seven.Colour(8), 0x080808u);
    EXPECT_EQ(seven.Colour(1), 0x010101u);

    // Scanning leaves no library loaded; the refused one is never called again.
    for (const char *name : {"skin_a_good", "skin_b_wrong", "skin_c_duplicate"})
        EXPECT_FALSE(IsLoaded(SkinFile(name))) << name;
    const int callsAfterScan = DescriptionCalls();
    TSkinDllInfoEx out;
    out.FileName = QStringLiteral("stale");
    skins.ScanSkins(SkinFile("skin_b_wrong"), &out, true);
    EXPECT_EQ(DescriptionCalls(), callsAfterScan);
    EXPECT_TRUE(out.FileName.isEmpty());
    EXPECT_EQ(skins.Skins().size(), 2u);

    // One named file, without adding to the list.
    skins.ScanSkins(SkinFile("skin_a_good"), &out, false);
    EXPECT_EQ(out.SkinName(), QStringLiteral("테스트 스킨"));
    EXPECT_EQ(out.FileVersion, QStringLiteral("2.1.3"));
    EXPECT_EQ(skins.Skins().size(), 2u);
}

TEST_F(SkinCatalogue, SelectingLoadsTheLibraryAndFallsBackToTheBuiltInSkin)
{
    TSkinInfo skins(TestAppDir(), Identification);
    const QString file = SkinFile("skin_c_duplicate");

    skins.LoadSkin(7);
    ASSERT_NE(skins.Module(), nullptr);
    EXPECT_EQ(skins.Current()->SkinId(), 7);
    EXPECT_EQ(user->UseSkinID, 7);
    EXPECT_TRUE(IsLoaded(file));
    // Pictures come from the library when it carries them, else from the program.
    const QImage carried = skins.LoadPicture(QStringLiteral("BMP_TEST_PICTURE")).toImage();
    EXPECT_EQ(carried.size(), QSize(3, 2));
    EXPECT_EQ(carried.pixelColor(2, 1), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(skins.LoadPicture(QStringLiteral("BMP_FORM_SYSCLOSE")).size(), QSize(16, 51));

    // The built-in skin unloads the library.
    skins.SetSkinIndex(0);
    EXPECT_EQ(skins.Module(), nullptr);
    EXPECT_FALSE(IsLoaded(file));
    EXPECT_EQ(skins.Current(), skins.Skins()[0].get());
    EXPECT_EQ(user->UseSkinID, 0);

    // An unknown skin number selects the built-in skin and stores 0.
    skins.LoadSkin(7);
    user->UseSkinID = 7;
    skins.LoadSkin(42);
    EXPECT_EQ(skins.Module(), nullptr);
    EXPECT_EQ(skins.Current()->SkinId(), 0);
    EXPECT_EQ(user->UseSkinID, 0);
    EXPECT_TRUE(skins.LoadPicture(QStringLiteral("BMP_TEST_PICTURE")).isNull());
}

TEST_F(SkinCatalogue, ALibraryThatVanishedFallsBackToTheBuiltInSkin)
{
    QTemporaryDir app;
    ASSERT_TRUE(QDir(app.path()).mkdir(QStringLiteral("skin")));
    const QString copy = app.filePath(QStringLiteral("skin/moved.so"));
    ASSERT_TRUE(QFile::copy(SkinFile("skin_a_good"), copy));
    TSkinInfo skins(app.path(), Identification);
    ASSERT_NE(skins.FindSkin(7), nullptr);
    ASSERT_TRUE(QFile::remove(copy));
    skins.LoadSkin(7);
    EXPECT_EQ(skins.Module(), nullptr);
    EXPECT_EQ(skins.Current()->SkinId(), 0);
    EXPECT_EQ(user->UseSkinID, 0);

    // No skin folder at all: only the built-in entry.
    QTemporaryDir empty;
    TSkinInfo bare(empty.path(), Identification);
    ASSERT_EQ(bare.Skins().size(), 1u);
    EXPECT_EQ(bare.Skins()[0]->SkinId(), 0);
    bare.DeleteSkin(0);
    EXPECT_TRUE(bare.Skins().empty());
}
