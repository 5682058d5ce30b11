// Sound, voice and cameras come from the media module beside the program, loaded at the first
// real use: what a fresh object would ignore loads nothing, and levels set before go over.

#include "platform/MediaModule.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

bool ModuleMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/OrlinMedia.so");
}

TEST(MediaModule, LoadsAtTheFirstRealUseAndKeepsWhatWasSetBefore)
{
    if (ModuleMapped())
        GTEST_SKIP() << "an earlier test of this process loaded the module";
    auto player = platform::createSoundPlayer();
    auto streams = platform::createAudioStreams();
    auto cameras = platform::createCameras();
    player->stop();
    player->setVolume(0.5);
    ASSERT_TRUE(streams->setLineVolume(platform::AudioDirection::Capture, 0x1234));
    quint16 level = 0;
    ASSERT_TRUE(streams->lineVolume(platform::AudioDirection::Capture, level));
    EXPECT_EQ(level, 0x1234);
    ASSERT_TRUE(streams->lineVolume(platform::AudioDirection::Playback, level));
    EXPECT_EQ(level, 0xFFFF);
    EXPECT_FALSE(ModuleMapped()) << "nothing so far needed a device";

    streams->outputNames();
    EXPECT_TRUE(ModuleMapped());
    ASSERT_NE(platform::mediaMakers(), nullptr);
    ASSERT_TRUE(streams->lineVolume(platform::AudioDirection::Capture, level));
    EXPECT_EQ(level, 0x1234) << "the module's streams took the level set before";
    ASSERT_TRUE(streams->setLineVolume(platform::AudioDirection::Playback, 0x2000));
    ASSERT_TRUE(streams->lineVolume(platform::AudioDirection::Playback, level));
    EXPECT_EQ(level, 0x2000);
    cameras->names();
    player->play(QStringLiteral("/no/such/clip.wav")); // a missing clip plays nothing, no error
}

TEST(MediaModule, IsTheFileBesideTheProgram)
{
    EXPECT_EQ(platform::mediaModulePath(), QCoreApplication::applicationDirPath() + QStringLiteral("/OrlinMedia.so"));
    EXPECT_TRUE(QFile::exists(platform::mediaModulePath()));
}

} // namespace
