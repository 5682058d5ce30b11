// The speaker and microphone tests of the options window over fake devices.
#include "OptionFixture.h"
#include "contacts/options/OptionAudioPage.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QSlider>
#include <QTest>

namespace {

// Makes sound data in which blocks can be told apart. The values repeat every 251 bytes, which
// does not divide 960: the second block starts with 960 % 251 = 207 and not with 0, so swapped or
// repeated blocks show up in a comparison.
QByteArray Pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

} // namespace

// Gives each test the audio page of an options window and access to what the fake speaker was
// given. The played blocks are filled in by a worker thread, so they are only read through Played.
class OptionAudioTest : public OptionFixture
{
protected:
    // Opens a window only when there is none. The dialog pointer clears itself on deletion, so
    // after a test deletes the window the next call makes a new one with the settings of that
    // moment.
    TOptionAudioPage *AudioPage()
    {
        if (!dialog) {
            Open();
            dialog->SelectPage(TFrm_Option::pgAudioChat);
        }
        return dialog->AudioPage;
    }
    QList<QByteArray> Played() const
    {
        // The lock is held until the copy is made, because the worker may add a block at the same
        // time.
        QMutexLocker guard(&audio.lock);
        return audio.played;
    }
    bool WaitForBlocks(int count)
    {
        // Events keep running during the wait, which lasts up to three seconds. More blocks than
        // asked for may have arrived when it returns.
        return QTest::qWaitFor([&] { return Played().size() >= count; }, 3000);
    }
};

TEST_F(OptionAudioTest, SpeakerTestLoopsTheSoundFileInBlocksOf960Bytes)
{
    const QByteArray samples = Pattern(2000);
    WriteTestSound(samples);
    TOptionAudioPage *page = AudioPage();
    ASSERT_EQ(page->Cb_AudioOutDevice->currentText(), QStringLiteral("Fake Speaker"));
    page->Btn_AudioOutDevicePlayTest->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
    EXPECT_EQ(page->Btn_AudioOutDevicePlayTest->text(), QStringLiteral("취소"));
    EXPECT_FALSE(page->Btn_AudioInDevicePlayTest->isEnabled());
    EXPECT_FALSE(page->Cb_AudioOutDevice->isEnabled());
    // Five blocks cover two full rounds of the file and the start of a third, enough to see it
    // begin again twice.
    ASSERT_TRUE(WaitForBlocks(5));
    page->Btn_AudioOutDevicePlayTest->click();
    EXPECT_EQ(page->Btn_AudioOutDevicePlayTest->text(), QStringLiteral("스피커 테스트"));
    EXPECT_TRUE(page->Btn_AudioInDevicePlayTest->isEnabled());
    // Two whole blocks, then the 80 bytes left are dropped and the file starts again.
    const QList<QByteArray> played = Played();
    const QList<QByteArray> expected{samples.mid(0, 960), samples.mid(960, 960), samples.mid(0, 960),
                                     samples.mid(960, 960), samples.mid(0, 960)};
    // Only the first five are compared, since the worker may have played more before the second
    // press stopped it.
    EXPECT_EQ(played.mid(0, 5), expected);
    // The rate comes from the file's header. At 8000 samples a second of 16 bits each, a block of
    // 960 bytes lasts 60 ms.
    EXPECT_EQ(audio.lastFormat.sampleRate, 8000);
}

TEST_F(OptionAudioTest, MicrophoneTestShowsTheLevelAndIsHeardThroughTheSpeaker)
{
    TOptionAudioPage *page = AudioPage();
    page->Btn_AudioInDevicePlayTest->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
    EXPECT_EQ(page->Btn_AudioInDevicePlayTest->text(), QStringLiteral("취소"));
    EXPECT_FALSE(page->Btn_AudioOutDevicePlayTest->isEnabled());
    // A level above zero shows that captured sound has reached the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->PB_AudioInLevel->value() > 0; }, 3000));
    ASSERT_TRUE(WaitForBlocks(3));
    page->Btn_AudioInDevicePlayTest->click();
    const QList<QByteArray> played = Played();
    // The first block is silence; the next ones are what the microphone heard.
    EXPECT_EQ(played[0], QByteArray(960, '\0'));
    EXPECT_NE(played[1], QByteArray(960, '\0'));
    EXPECT_EQ(played[1].size(), 960);
    // Level messages that arrive after the capture device closed show nothing.
    page->ShowLevel(100, 200);
    EXPECT_EQ(page->PB_AudioInLevel->value(), 0);
}

TEST_F(OptionAudioTest, FailuresShowTheirBoxAndStartNothing)
{
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
        bool microphone;
        const char *box;
    };
    // Each case names what it breaks, which of the two buttons it presses and the one message
    // expected. A missing device and a device that refuses to open give different numbers.
    const Case cases[] = {
        {"no sound file", [] {}, false, "TestSound.wav not found"},
        {"no speaker", [this] { audio.outputs.clear(); }, false, "Error in open play device (15000)"},
        {"speaker refuses", [this] { audio.refuseOpen = true; }, false, "Error in open play device (15010)"},
        {"no microphone", [this] { audio.inputs.clear(); }, true, "Error in open record device (15000)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every round first restores a working setup, with a sound file, both devices and no
        // refusal, and then breaks a single thing. Running arrange before these lines would undo
        // it.
        QFile::remove(registry.filePath(QStringLiteral("TestSound.wav")));
        if (QByteArray(c.what) != "no sound file")
            WriteTestSound(Pattern(2000));
        audio.outputs = {QStringLiteral("Fake Speaker")};
        audio.inputs = {QStringLiteral("Fake Microphone")};
        audio.refuseOpen = false;
        c.arrange();
        errors.clear();
        TOptionAudioPage *page = AudioPage();
        (c.microphone ? page->Btn_AudioInDevicePlayTest : page->Btn_AudioOutDevicePlayTest)->click();
        // Exactly one message may appear. A failed start must also leave no test running and the
        // button with its first caption.
        EXPECT_EQ(errors, QStringList{QString::fromUtf8(c.box)});
        EXPECT_FALSE(page->Tests()->Playing() || page->Tests()->Recording());
        EXPECT_EQ(page->Btn_AudioOutDevicePlayTest->text(), QStringLiteral("스피커 테스트"));
        delete dialog.data();
    }
}

TEST_F(OptionAudioTest, StoppingDuringAStalledWriteReturnsAtOnce)
{
    WriteTestSound(Pattern(4000));
    audio.sink = FakeAudioStreams::Sink::Stall;
    // Far longer than the one second allowed below. A stop that waited for the write to end would
    // clearly miss the limit.
    audio.waitMs = 20000;
    struct Case
    {
        const char *what;
        bool microphone;
        std::function<void(TOptionAudioPage *)> stop;
    };
    const Case cases[] = {
        {"second press", false, [](TOptionAudioPage *p) { p->Btn_AudioOutDevicePlayTest->click(); }},
        {"page change", false, [this](TOptionAudioPage *) { dialog->SelectPage(TFrm_Option::pgSound); }},
        {"device change", true, [](TOptionAudioPage *p) { p->Cb_AudioInDevice->setCurrentIndex(1); }},
        {"close", true, [this](TOptionAudioPage *) { dialog->close(); }},
    };
    // Without a second entry, choosing index 1 would not change the device and the test would not
    // be stopped.
    audio.inputs << QStringLiteral("Second Microphone");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TOptionAudioPage *page = AudioPage();
        (c.microphone ? page->Btn_AudioInDevicePlayTest : page->Btn_AudioOutDevicePlayTest)->click();
        ASSERT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
        QTest::qWait(100); // every block in flight: the worker waits in its write
        QElapsedTimer clock;
        clock.start();
        c.stop(page);
        EXPECT_LT(clock.elapsed(), 1000);
        // Closing may already have deleted the window, and its page with it. The page is only
        // touched while the dialog pointer is still set.
        if (dialog) {
            EXPECT_FALSE(page->Tests()->Playing() || page->Tests()->Recording());
            delete dialog.data();
        }
        // A closed window is gone with the next events; late level messages go with it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Handles what the worker had queued before the next round starts.
        QCoreApplication::processEvents();
    }
}

TEST_F(OptionAudioTest, StoredDeviceIsChosenOnlyWhileItsNameStillMatches)
{
    audio.outputs = {QStringLiteral("Speaker A"), QStringLiteral("Speaker B")};
    struct Case
    {
        int index;
        const char *name;
        int chosen;
    };
    // Index and name must both fit. The first case does; the second has another name at index 1;
    // the third has index 5 in a list of two, and the name being present elsewhere does not help.
    // An index of -1 is outside the list as well. All but the first fall back to entry 0.
    const Case cases[] = {{1, "Speaker B", 1}, {1, "Speaker C", 0}, {5, "Speaker B", 0}, {-1, "", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        user->AudioOutDeviceIndex = c.index;
        user->AudioOutDeviceName = QString::fromUtf8(c.name);
        TOptionAudioPage *page = AudioPage();
        EXPECT_EQ(page->Cb_AudioOutDevice->currentIndex(), c.chosen);
        // The bar shows the device's volume; moving it sets the device and Apply keeps it.
        page->Tbar_AudioOutDevice->setValue(4);
        dialog->Btn_ApplyClick();
        // Apply stores what the box shows, so after a fallback the outdated index and name are
        // replaced by those of entry 0.
        EXPECT_EQ(user->AudioOutDeviceIndex, c.chosen);
        EXPECT_EQ(user->AudioOutDeviceName, audio.outputs[c.chosen]);
        EXPECT_EQ(user->AudioOutVolume, 4);
        delete dialog.data();
    }
}
