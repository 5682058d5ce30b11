/*
 * Checks how sound settings are stored as fixed-size records and how they decide what is played.
 * The record tests compare against bytes laid out by hand, so writing and reading are each held to
 * the layout and not just to one another. The playing tests hand TSoundInfo a fake player and read
 * its call log, while the last one runs the platform's own player.
 */
#include "core/SoundInfo.h"
#include "fakes/FakeAudio.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A record written out byte by byte from the layout: index 3, source 2, display name "가A"
// (code page 949 B0 A1, then 'A'), sound name "/s/x.wav".
QByteArray handWrittenRecord()
{
    // The fields add up to 520 bytes: 4 for the index, 1 for the source, two names of 256 each (a
    // length byte and up to 255 bytes of text) and 3 reserved. The names therefore start at 5 and
    // 261, the reserved bytes at 517. Each replacement below is as long as what it replaces, or
    // the later offsets would shift.
    QByteArray record(520, '\0');
    record.replace(0, 4, QByteArray::fromHex("03000000"));
    record[4] = 2;
    record.replace(5, 4, QByteArray::fromHex("03B0A141"));
    record.replace(261, 9, QByteArray("\x08/s/x.wav", 9));
    return record;
}

} // namespace

TEST(SoundItemRecord, WritesTheFixedLayout)
{
    TSoundItem item;
    item.Index = 3;
    item.Source = ssUserFile;
    item.DisplayName = QStringLiteral("가A");
    item.SoundName = QStringLiteral("/s/x.wav");
    EXPECT_EQ(item.ToRecord().toHex(), handWrittenRecord().toHex());
}

TEST(SoundItemRecord, ReadingTakesOnlySourceAndSoundNameOfAnExactRecord)
{
    TSoundInfo sounds;
    TSoundItem &item = sounds.Item(TSoundInfo::RECEIVE_DIALOG);
    QByteArray stored = handWrittenRecord();
    stored.replace(0, 4, QByteArray::fromHex("07000000")); // a foreign index must not stick
    stored.replace(517, 3, "xyz");                         // reserved bytes carry no meaning

    // One byte short, one byte over and empty. A refused record must leave the item's defaults
    // untouched, which also lets the loop reuse the same item.
    for (int size : {519, 521, 0}) {
        QByteArray wrongSize = stored;
        wrongSize.resize(size, '\0');
        EXPECT_FALSE(item.ApplyRecord(wrongSize)) << size;
        EXPECT_EQ(item.Source, ssBuiltIn);
        EXPECT_EQ(item.SoundName, "RECEIVE_DIALOG");
    }

    ASSERT_TRUE(item.ApplyRecord(stored));
    // The slot keeps its own index 3 although the record says 7, and below its default display
    // name although the record holds another.
    EXPECT_EQ(item.Index, 3);
    EXPECT_EQ(item.Source, ssUserFile);
    EXPECT_EQ(item.SoundName, "/s/x.wav");
    EXPECT_EQ(item.DisplayName, QStringLiteral("대화 메시지 초기 수신"));

    // Our own record of a Korean, over-long name comes back whole up to the field's 255 bytes.
    TSoundItem longName;
    longName.DisplayName = QString(200, QChar(0xAC00)); // 400 bytes in code page 949
    longName.SoundName = QStringLiteral("/소리/") + QString(300, QLatin1Char('a'));
    const QByteArray record = longName.ToRecord();
    ASSERT_EQ(record.size(), 520);
    // A 128th two-byte character would need 256 bytes, one more than the field holds, so the text
    // ends at 127 * 2 = 254 rather than with half a character.
    EXPECT_EQ(static_cast<unsigned char>(record[5]), 254); // 127 whole characters
    TSoundItem back;
    ASSERT_TRUE(back.ApplyRecord(record));
    EXPECT_EQ(back.SoundName, longName.SoundName.left(back.SoundName.size()));
    // The limit counts encoded bytes, not characters: the Korean part of the path takes more than
    // one byte for each character.
    EXPECT_LE(QFile::encodeName(back.SoundName).size(), 255);
}

TEST(SoundInfo, DefaultsNameTheEightBuiltInClips)
{
    TSoundInfo sounds;
    const char *names[] = {"LOGON_SUCCESS", "NOTIFY_POP",    "RECEIVE_MSG",  "RECEIVE_DIALOG",
                           "RECEIVE_JOIN",  "FILE_TRANSFER", "SHAKE_DIALOG", "NEW_EMAIL"};
    for (int i = 0; i < TSoundInfo::ItemCount; ++i) {
        const TSoundItem &item = sounds.Item(i);
        EXPECT_EQ(item.Index, i);
        EXPECT_EQ(item.Source, ssBuiltIn);
        EXPECT_EQ(item.SoundName, names[i]);
        QFile clip(TSoundInfo::BuiltInClipPath(item.SoundName));
        ASSERT_TRUE(clip.open(QIODevice::ReadOnly)) << names[i];
        // A WAVE file opens with "RIFF", four bytes of size and then "WAVE", so twelve bytes are
        // enough to tell.
        const QByteArray header = clip.read(12);
        EXPECT_TRUE(header.startsWith("RIFF") && header.endsWith("WAVE")) << names[i];
    }
    EXPECT_EQ(sounds.Item(TSoundInfo::NEW_EMAIL).DisplayName, QStringLiteral("메일/업무 알림"));
    EXPECT_EQ(TSoundInfo::RegistryValueName(TSoundInfo::NEW_EMAIL), "NewMail");
    EXPECT_TRUE(sounds.UseSound);
}

TEST(SoundInfo, PlaysOneClipAtATimeAndStaysSilentWhenItShould)
{
    QTemporaryDir dir;
    const QString userClip = dir.filePath("mine.wav");
    QFile file(userClip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The fake player only logs the path, so the file has to exist but need not be a playable
    // clip.
    file.write("RIFF");
    file.close();

    FakeSoundPlayer player;
    TSoundInfo sounds(&player);

    sounds.Play(TSoundInfo::RECEIVE_MSG);
    sounds.Item(TSoundInfo::FILE_TRANSFER).Source = ssUserFile;
    sounds.Item(TSoundInfo::FILE_TRANSFER).SoundName = userClip;
    sounds.Play(TSoundInfo::FILE_TRANSFER);
    // Each Play stops the player before starting the next clip, hence four calls for two sounds.
    EXPECT_EQ(player.calls,
              QStringList({"stop", "play::/sounds/RECEIVE_MSG.wav", "stop", QStringLiteral("play:") + userClip}));
    EXPECT_EQ(player.playing, userClip);

    player.calls.clear();
    struct Silent
    {
        const char *why;
        quint8 source;
        QString soundName;
    } silent[] = {
        {"source 0", ssNone, "LOGON_SUCCESS"},
        {"unknown source", 9, "LOGON_SUCCESS"},
        {"missing user file", ssUserFile, dir.filePath("gone.wav")},
        {"missing built-in clip", ssBuiltIn, "NO_SUCH_CLIP"},
        {"name leaving the clips", ssBuiltIn, "../sounds/NOTIFY_POP"},
    };
    // The log is not cleared between cases, and an empty log rules out a "stop" too: a request
    // that plays nothing leaves the running clip alone. The last name would lead back to an
    // existing clip if it were followed, so there the name itself must be turned down.
    for (const Silent &c : silent) {
        TSoundItem &item = sounds.Item(TSoundInfo::LOGON_SUCCESS);
        item.Source = c.source;
        item.SoundName = c.soundName;
        sounds.Play(&item);
        EXPECT_TRUE(player.calls.isEmpty()) << c.why;
    }
    sounds.Play(nullptr);

    // Brings back playable items after the changes above, so that the silence below is due to
    // UseSound alone.
    sounds.SetDefaults();
    sounds.UseSound = false;
    for (int i = 0; i < TSoundInfo::ItemCount; ++i)
        sounds.Play(static_cast<TSoundInfo::Event>(i));
    EXPECT_TRUE(player.calls.isEmpty());
}

TEST(SoundInfo, TheSystemPlayerAcceptsClipsAndMissingFilesQuietly)
{
    auto player = platform::createSoundPlayer();
    TSoundInfo sounds(player.get());
    sounds.Play(TSoundInfo::NOTIFY_POP);
    player->play(QStringLiteral("/nonexistent/clip.wav"));
    sounds.Play(TSoundInfo::SHAKE_DIALOG);
    player->stop();
    player->stop();
}
