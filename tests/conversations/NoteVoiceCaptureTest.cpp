// Voice clips and screen captures of the composer: the WAVE file against bytes written out by
// hand, the panel's button states, the 60-second stop on a fake clock, safe file names, and a
// capture cut from a synthetic screen saved as JPEG and attached.
#include "ConversationFixture.h"

#include "conversations/SendMsgAttachments.h"
#include "conversations/SendMsgVoice.h"
#include "conversations/uCapture.h"
#include "conversations/uSendMsgFrm.h"
#include "fakes/SmallFileSystem.h"
#include "platform/ScreenCapture.h"
#include "platform/VoiceClip.h"

#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Shared by the fake recorder and player, which hold only a reference to it. The fixture owns it,
// so the log of calls can still be read when the panel has let go of its recorder or player.
struct Sound
{
    QStringList calls;
    std::function<void(const QByteArray &)> onData;
    bool stopped = false;
};

class FakeRecorder final : public platform::AudioRecorder
{
public:
    explicit FakeRecorder(Sound &s)
        : s_(s)
    {}
    // Keeps the panel's callback instead of opening a device, so a test delivers samples by
    // calling `onData` itself. Starting succeeds each time.
    bool start(std::function<void(const QByteArray &)> onData) override
    {
        s_.calls << QStringLiteral("start");
        s_.onData = std::move(onData);
        return true;
    }
    void pause() override { s_.calls << QStringLiteral("pause"); }
    void resume() override { s_.calls << QStringLiteral("resume"); }
    // Only logs the call. `onData` stays set, so a test can go on pushing samples after the panel
    // has stopped recording.
    void stop() override { s_.calls << QStringLiteral("stop"); }

private:
    Sound &s_;
};

class FakePlayer final : public platform::ClipPlayer
{
public:
    explicit FakePlayer(Sound &s)
        : s_(s)
    {}
    // Logs the suffix alone, because the rest of the path depends on the temporary folder and the
    // clock.
    bool play(const QString &path) override
    {
        s_.calls << QStringLiteral("play ") + QFileInfo(path).suffix();
        return true;
    }
    void pause() override { s_.calls << QStringLiteral("play-pause"); }
    void resume() override { s_.calls << QStringLiteral("play-resume"); }
    void stop() override { s_.calls << QStringLiteral("play-stop"); }
    // Answers with the flag a test sets; `play` does not reset it, so a clip "ends" exactly when
    // the test says so.
    bool stopped() const override { return s_.stopped; }

private:
    Sound &s_;
};

// Two monitors side by side: a red one and a blue one with a green square at (100, 100).
class SyntheticScreens final : public platform::ScreenSource
{
public:
    QPoint cursor{50, 50};
    QList<QRect> monitors() const override { return {QRect(0, 0, 800, 600), QRect(800, 0, 640, 480)}; }
    QPoint cursorPos() const override { return cursor; }
    // The pixels are counted from the monitor's own corner, and both pictures get the square. On
    // the second monitor it therefore lies at (900, 100) of the desktop, but at (100, 100) of the
    // capture window that covers that monitor.
    QImage grab(int monitor) const override
    {
        QImage image(monitors().value(monitor).size(), QImage::Format_RGB888);
        image.fill(monitor == 0 ? Qt::red : Qt::blue);
        for (int y = 100; y < 150; ++y)
            for (int x = 100; x < 150; ++x)
                image.setPixelColor(x, y, Qt::green);
        return image;
    }
};

// Delivers the event straight to the widget before returning, so its effects can be checked on the
// next line. `buttons` is what is held after the event: the left button for a press or a drag,
// none for a release.
void Mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

class NoteVoiceCaptureTest : public ConversationFixture
{
protected:
    void SetUp() override
    {
        ConversationFixture::SetUp();
        ASSERT_TRUE(temp.isValid());
        context.DataDir = temp.path();
        // The factories capture the fixture and run only when asked for, so they have to be in the
        // context before a test hands it to a composer.
        context.MakeRecorder = [this] {
            return std::make_unique<FakeRecorder>(sound);
        };
        context.MakePlayer = [this] {
            return std::make_unique<FakePlayer>(sound);
        };
        context.MakeScreens = [this] {
            auto s = std::make_unique<SyntheticScreens>();
            // Ownership goes to the caller; the raw pointer stays behind so that a test can move
            // the mouse while the capture window is open. It is good only as long as that window
            // keeps its source, and the next call replaces it.
            screens = s.get();
            s->cursor = cursor;
            return s;
        };
        user->MaxAttachCount = 50;
        user->MaxAttachSize = 50 * 1024000;
    }
    // Enabled buttons as "record stop pause add continue play".
    static QString Buttons(const TNoteVoicePanel &p)
    {
        // One digit per button in the order of the list, 1 for enabled: "100101" means record, add
        // and play.
        QString s;
        for (QPushButton *b : {p.Btn_Record, p.Btn_Stop, p.Btn_Pause, p.Btn_Add, p.Btn_Continue, p.Btn_Play})
            s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }

    QTemporaryDir temp;
    Sound sound;
    SyntheticScreens *screens = nullptr;
    // Where the mouse is when a screen source is made. It is copied once, so a later move has to
    // go through `screens`.
    QPoint cursor{50, 50};
};

TEST_F(NoteVoiceCaptureTest, TheClipIsAWaveFileWhoseHeaderFollowsItsData)
{
    // The numbers are little-endian. 24000000 is 36, the header bytes after the first eight, with
    // no data yet; 112b0000 is 11025, both the samples and the bytes per second, since a sample is
    // one byte on one channel.
    const QByteArray empty = QByteArray::fromHex("52494646"
                                                 "24000000"
                                                 "57415645"
                                                 "666d7420"
                                                 "10000000"
                                                 "0100"
                                                 "0100"
                                                 "112b0000"
                                                 "112b0000"
                                                 "0100"
                                                 "0800"
                                                 "64617461"
                                                 "00000000");
    ASSERT_EQ(empty.size(), 44);
    EXPECT_EQ(TNoteVoicePanel::WaveHeader(0), empty);

    auto *c = new TFrm_SendMsg(nullptr, context);
    TNoteVoicePanel &voice = *c->VoicePanel();
    c->ShowVoicePanel();
    voice.RecordClick();
    ASSERT_TRUE(voice.Recording);
    QFile file(voice.VoiceFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), empty); // written before the first sample
    file.close();
    // Two pieces of different sizes, 600 and 400 bytes, show that the length is summed over the
    // pieces and not taken from the last one.
    sound.onData(QByteArray(600, '\x80'));
    sound.onData(QByteArray(400, '\x7f'));
    voice.StopClick();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    ASSERT_EQ(written.size(), 1044);
    // Both lengths are filled in when the recording stops: 0x040c is 1036, the 36 header bytes
    // plus 1000 of data, and 0x03e8 is the 1000 alone. A player trusting the zero length of the
    // first header would find no sound.
    EXPECT_EQ(written.mid(4, 4), QByteArray::fromHex("0c040000"));
    EXPECT_EQ(written.mid(40, 4), QByteArray::fromHex("e8030000"));
    EXPECT_EQ(written.left(4), "RIFF");
}

// The data folder's disk is full when recording starts, or fills after 40 KB of a 100 KB clip:
// the clip is not attached, no cut file is left, the person reads why in the program's own box,
// and once there is room again the panel records and attaches as ever.
TEST_F(NoteVoiceCaptureTest, AClipTheDiskCannotHoldWholeIsDroppedAndThePersonIsTold)
{
    // A real file system of its own, so that running out of room comes from the system and not
    // from a fake. Where it cannot be mounted the test is skipped, not failed.
    SmallFileSystem disk(256 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.error().toStdString();
    context.DataDir = disk.path();
    // Brings in the program's real message box, in place of the fixture's own `Inform`.
    context.Inform = TConversationContext::WithBoxes(&main, &history).Inform;
    QStringList shown;
    QTimer answer;
    // The box is modal and holds up the code that opened it, so it has to be answered from a timer
    // that runs inside its event loop. The text is noted only if the label is visible and the box
    // can be drawn, but OK is pressed either way: a badly shown box fails the count instead of
    // hanging the test.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (label && label->isVisible() && !box->grab().isNull())
            shown << label->text();
        box->button(QMessageBox::Ok)->click();
    });
    answer.start(20);
    // Hidden files are listed too, so a leftover under a dot name would also be found.
    const auto left = [&] {
        QStringList files;
        for (QDirIterator it(disk.path() + QStringLiteral("/temp"), QDir::Files | QDir::Hidden,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            files << it.next();
        return files;
    };
    const auto expectTold = [&](int boxes) {
        // Inside a lambda this leaves only the lambda. It keeps `last()` from being called on an
        // empty list, while the test itself goes on.
        ASSERT_EQ(shown.size(), boxes);
        EXPECT_TRUE(shown.last().startsWith(QStringLiteral("음성 파일을 저장하지 못했습니다.\r\n")))
            << shown.last().toStdString();
        EXPECT_TRUE(shown.last().contains(QStringLiteral("No space left on device"))) << shown.last().toStdString();
    };

    auto *c = new TFrm_SendMsg(nullptr, context);
    c->show();
    TNoteVoicePanel &voice = *c->VoicePanel();
    c->ShowVoicePanel();

    // With no room from the start, recording has to fail within the click: the box has been shown
    // and answered by the time `mouseClick` returns.
    ASSERT_TRUE(disk.fill(0));
    QTest::mouseClick(voice.Btn_Record, Qt::LeftButton);
    expectTold(1);
    EXPECT_FALSE(voice.Recording);
    EXPECT_TRUE(left().isEmpty()) << left().join(QLatin1Char(' ')).toStdString();
    disk.release();

    QTest::mouseClick(voice.Btn_Record, Qt::LeftButton);
    ASSERT_TRUE(voice.Recording);
    // Ten pieces of 4096 bytes fit, 40960 in all; the fifteen sent after the disk is filled would
    // have brought the clip to 102400.
    for (int piece = 0; piece < 10; ++piece)
        sound.onData(QByteArray(4096, '\x80'));
    ASSERT_TRUE(disk.fill(0));
    for (int piece = 10; piece < 25; ++piece)
        sound.onData(QByteArray(4096, '\x80'));
    // The box may come up from the event loop after the samples were handed over, so the test
    // waits for the second text instead of expecting it at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty() && shown.size() > 1; }, 10000));
    expectTold(2);
    EXPECT_FALSE(voice.Recording);
    // Many pieces arrive after the disk is full, yet the recorder is stopped once and the person
    // is told once.
    EXPECT_EQ(sound.calls.count(QStringLiteral("stop")), 1);
    EXPECT_FALSE(voice.Btn_Add->isEnabled());
    EXPECT_EQ(c->Attachments()->Count(), 0);
    EXPECT_TRUE(left().isEmpty()) << left().join(QLatin1Char(' ')).toStdString();

    // The composer still takes clicks: with room again a clip is recorded and attached whole.
    disk.release();
    QTest::mouseClick(voice.Btn_Record, Qt::LeftButton);
    ASSERT_TRUE(voice.Recording);
    sound.onData(QByteArray(11025, '\x80'));
    QTest::mouseClick(voice.Btn_Add, Qt::LeftButton);
    ASSERT_EQ(c->Attachments()->Count(), 1);
    // One byte per sample gives 11025 bytes of sound, and the header adds 44, so the attached clip
    // is 11069 bytes.
    EXPECT_EQ(c->Attachments()->Entries().front().Size, 11025 + 44);
    EXPECT_EQ(shown.size(), 2);
}

TEST_F(NoteVoiceCaptureTest, ButtonStatesAndTheSixtiethTickStopTheRecording)
{
    auto *c = new TFrm_SendMsg(nullptr, context);
    TNoteVoicePanel &voice = *c->VoicePanel();
    c->ShowVoicePanel();
    // Nothing is recorded yet, so only record can be pressed.
    EXPECT_EQ(Buttons(voice), QStringLiteral("100000"));
    voice.RecordClick();
    EXPECT_EQ(Buttons(voice), QStringLiteral("011100"));
    voice.PauseClick();
    // While a recording is paused everything but play is open, record included.
    EXPECT_EQ(Buttons(voice), QStringLiteral("111110"));
    voice.ContinueClick();
    // The ticks are called by hand, so a minute passes without waiting. After 59 of them the label
    // reads 59 and the recording still runs; the limit falls exactly on the next one.
    for (int tick = 1; tick < 60; ++tick)
        voice.TM_CaptureTimer();
    EXPECT_TRUE(voice.Recording);
    EXPECT_EQ(voice.Lbl_Seconds->text(), QStringLiteral("59초"));
    voice.TM_CaptureTimer();
    EXPECT_FALSE(voice.Recording);
    EXPECT_FALSE(voice.TM_Capture->isActive());
    // The pause and the limit both reach the recorder, and the limit stops it exactly once.
    EXPECT_EQ(sound.calls, (QStringList{"start", "pause", "resume", "stop"}));
    EXPECT_EQ(Buttons(voice), QStringLiteral("100101"));

    voice.PlayClick();
    EXPECT_EQ(Buttons(voice), QStringLiteral("011100"));
    voice.PauseClick();
    // A paused playback differs from a paused recording, which gave "111110": here play is open
    // and record is closed, so a clip under playback is not recorded over.
    EXPECT_EQ(Buttons(voice), QStringLiteral("011111"));
    voice.ContinueClick();
    sound.stopped = true; // the clip ends: that tick still counts, then the clock rests
    voice.TM_CaptureTimer();
    EXPECT_FALSE(voice.TM_Capture->isActive());
    voice.StopClick();
    EXPECT_EQ(Buttons(voice), QStringLiteral("000001"));

    // Adding while recording stops first and attaches the saved clip as a voice entry.
    voice.RecordClick();
    // One second of sound, pushed while the recording still runs, so that adding has something to
    // save.
    sound.onData(QByteArray(11025, '\x80'));
    voice.AddClick();
    EXPECT_FALSE(voice.isVisible());
    ASSERT_EQ(c->Attachments()->Count(), 1);
    const TAttachEntry &clip = c->Attachments()->Entries().front();
    EXPECT_TRUE(clip.Voice);
    EXPECT_EQ(clip.Size, 11025 + 44);
}

TEST_F(NoteVoiceCaptureTest, TheUserNameBecomesASafeBaseName)
{
    const QDateTime at(QDate(2024, 3, 3), QTime(9, 5, 7, 123));
    // Folder separators, a climb to the parent folder, characters a file name may not hold on
    // Windows, a line break, and a name made of dots alone.
    for (const QString &name : {QStringLiteral("김철수"), QStringLiteral("../../etc/x"), QStringLiteral("a\\b:c*?\n"),
                                QStringLiteral("..")}) {
        SCOPED_TRACE(name.toStdString());
        const QString file = TNoteVoicePanel::VoiceFileName(QStringLiteral("/v/2403/"), at, name);
        // The time comes first, as two-digit year, month, day, hour, minute, second and then
        // milliseconds: 2024-03-03 09:05:07.123 gives 240303090507123.
        EXPECT_TRUE(file.startsWith(QStringLiteral("/v/2403/240303090507123_")));
        EXPECT_TRUE(file.endsWith(QStringLiteral(".wav")));
        // The folder must be unchanged: a separator surviving from the name would show up here as
        // an extra level.
        EXPECT_EQ(QFileInfo(file).path(), QStringLiteral("/v/2403"));
        EXPECT_FALSE(QFileInfo(file).fileName().startsWith(QLatin1Char('.')));
    }
    // A harmless name, Korean letters included, goes into the file name unaltered.
    EXPECT_EQ(TNoteVoicePanel::VoiceFileName(QStringLiteral("/v/"), at, QStringLiteral("김철수")),
              QStringLiteral("/v/240303090507123_김철수.wav"));
}

TEST_F(NoteVoiceCaptureTest, ACaptureIsCutFromTheScreenSavedAsJpegAndAttached)
{
    auto *c = new TFrm_SendMsg(nullptr, context);
    auto *capture = qobject_cast<TfrmCapture *>(c->StartCapture());
    ASSERT_NE(capture, nullptr);
    // The mouse starts at (50, 50), inside the first monitor, so the window covers that one.
    EXPECT_EQ(capture->geometry(), QRect(0, 0, 800, 600));
    EXPECT_EQ(capture->windowTitle(), QStringLiteral("화면캡처"));
    // Called directly, so the test does not depend on when the window would take its picture.
    capture->CaptureMonitor();
    ASSERT_TRUE(capture->IsCaptured);

    // A click without a drag takes nothing; the window waits.
    Mouse(capture, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    Mouse(capture, QEvent::MouseButtonRelease, {10, 10}, Qt::NoButton);
    EXPECT_TRUE(capture->isVisible());
    EXPECT_EQ(c->Attachments()->Count(), 0);

    // The mouse on the second monitor: a drag in progress ends, that monitor is taken.
    Mouse(capture, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    Mouse(capture, QEvent::MouseMove, {30, 30}, Qt::LeftButton);
    EXPECT_TRUE(capture->Dragging);
    // The second monitor spans x from 800 to 1439, so x = 900 lies on it. The timer's handler is
    // then called by hand, and the window has to drop the drag, move over and take a new picture
    // in that one call.
    screens->cursor = QPoint(900, 100);
    capture->Timer_MonitorTimer();
    EXPECT_FALSE(capture->Dragging);
    EXPECT_EQ(capture->Monitor(), 1);
    EXPECT_EQ(capture->geometry(), QRect(800, 0, 640, 480));
    EXPECT_EQ(capture->Picture().pixelColor(5, 5), QColor(Qt::blue));

    // Dragged from the bottom right to the top left over the green square.
    Mouse(capture, QEvent::MouseButtonPress, {160, 140}, Qt::LeftButton);
    // The corners (160, 140) and (110, 110) give 50 by 30 whichever way the mouse went. The middle
    // of the cut, (25, 15), is (135, 125) on the monitor, well inside the green square, which ends
    // at 149.
    Mouse(capture, QEvent::MouseMove, {120, 120}, Qt::LeftButton);
    Mouse(capture, QEvent::MouseMove, {110, 110}, Qt::LeftButton);
    Mouse(capture, QEvent::MouseButtonRelease, {110, 110}, Qt::NoButton);
    ASSERT_EQ(c->Attachments()->Count(), 1);
    // A copy, not a reference: the second capture below adds to the same list and could move its
    // entries.
    const TAttachEntry shot = c->Attachments()->Entries().front();
    EXPECT_FALSE(shot.Voice);
    // The folder is named by year and month, and the file by the fixture's clock, which reads
    // 09:00:00 on 2024-03-03.
    EXPECT_TRUE(shot.LocalPath.startsWith(temp.path() + QStringLiteral("/temp/Screen/2403/240303090000")));
    EXPECT_TRUE(shot.LocalPath.endsWith(QStringLiteral("_ScreenCapture.jpg")));
    QImageReader reader(shot.LocalPath);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage picture = reader.read();
    ASSERT_EQ(picture.size(), QSize(50, 30));
    const QColor middle = picture.pixelColor(25, 15);
    // JPEG does not keep colours exactly, so the differences over the three channels are added up
    // and may reach 11.
    EXPECT_LT(std::abs(middle.green() - 255) + middle.red() + middle.blue(), 12); // quality 100

    // A second capture within the same second keeps the first picture.
    auto *again = qobject_cast<TfrmCapture *>(c->StartCapture());
    again->CaptureMonitor();
    Mouse(again, QEvent::MouseButtonPress, {0, 0}, Qt::LeftButton);
    Mouse(again, QEvent::MouseMove, {20, 20}, Qt::LeftButton);
    Mouse(again, QEvent::MouseButtonRelease, {20, 20}, Qt::NoButton);
    ASSERT_EQ(c->Attachments()->Count(), 2);
    // Both captures carry the same time down to the second, so the second needs another name. Its
    // cut is smaller, so the first file would no longer measure 50 by 30 if it had been
    // overwritten.
    EXPECT_NE(c->Attachments()->Entries()[1].LocalPath, shot.LocalPath);
    EXPECT_EQ(QImage(shot.LocalPath).size(), QSize(50, 30));
}

// A capture that cannot be saved whole on a full disk leaves no cut picture behind, attaches
// nothing and tells the person why.
TEST_F(NoteVoiceCaptureTest, ACaptureOnAFullDiskLeavesNoCutPictureAndSaysWhy)
{
    SmallFileSystem disk(64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.error().toStdString();
    context.DataDir = disk.path();
    auto *c = new TFrm_SendMsg(nullptr, context);
    auto *capture = qobject_cast<TfrmCapture *>(c->StartCapture());
    ASSERT_NE(capture, nullptr);
    capture->CaptureMonitor();
    ASSERT_TRUE(capture->IsCaptured);
    // Filled only after the picture is taken, so that nothing but the saving can fail.
    ASSERT_TRUE(disk.fill(0));

    Mouse(capture, QEvent::MouseButtonPress, {0, 0}, Qt::LeftButton);
    Mouse(capture, QEvent::MouseMove, {400, 300}, Qt::LeftButton);
    Mouse(capture, QEvent::MouseButtonRelease, {799, 599}, Qt::NoButton);
    // The capture window closes even when saving fails; it covers the whole monitor and would
    // otherwise stay in front of the message.
    EXPECT_FALSE(capture->isVisible());
    EXPECT_EQ(c->Attachments()->Count(), 0);
    QStringList left;
    for (QDirIterator it(disk.path() + QStringLiteral("/temp"), QDir::Files | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        left << it.next();
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    // The fixture's own `Inform` is still in place here, so the text lands in this list and no box
    // has to be answered.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("파일을 저장하지 못했습니다.\r\n"))) << boxes[0].toStdString();
}
