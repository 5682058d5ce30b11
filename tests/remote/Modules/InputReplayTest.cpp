// Viewers' input replayed on a scripted desktop into the recording sink: the modifier bookkeeping,
// Num Lock around the keys the keypad doubles, typed characters, combinations and special keys,
// and mouse events scaled to the captured area.

#include "remote/Modules/rmtScreenCapture.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {

using platform::RecordingInputSink;

// Turns recorded input into one line of text, so that a whole sequence is compared as a string:
// k16d and k16u are key 16 going down and up, m starts a mouse event with its flags in hex, and c
// is a cursor set directly. The fixture joins a scripted screen and a recording sink through a
// capture; replay clears the sink, runs a few calls and describes what arrived. The table tests
// build a new fixture for each case, since held keys and locks carry over from call to call. The
// remaining tests look at single events, at the threads they come from and at what happens without
// an encoder.
QString describe(const QList<RecordingInputSink::Event> &events)
{
    QStringList out;
    for (const auto &e : events) {
        switch (e.kind) {
        case RecordingInputSink::Event::Key:
            out << QStringLiteral("k%1%2").arg(e.virtualKey).arg(e.flags & platform::InputFlags::KeyUp ? 'u' : 'd');
            break;
        case RecordingInputSink::Event::Mouse:
            // Moves and wheel turns also show position and data; a button event is its flags
            // alone, as the move before it carries the position.
            out << (e.flags & (platform::InputFlags::Move | platform::InputFlags::Wheel)
                        ? QStringLiteral("m%1:%2,%3,%4").arg(e.flags, 0, 16).arg(e.dx).arg(e.dy).arg(e.data)
                        : QStringLiteral("m%1").arg(e.flags, 0, 16));
            break;
        case RecordingInputSink::Event::Cursor:
            out << QStringLiteral("c%1,%2").arg(e.dx).arg(e.dy);
            break;
        }
    }
    return out.join(' ');
}

class InputReplay : public ::testing::Test
{
protected:
    // Also called by hand between table cases. Keys that an old capture lets go when it is
    // replaced can't reach the new sink, which it was never given.
    void SetUp() override
    {
        QImage screen(640, 480, QImage::Format_RGB32);
        screen.fill(Qt::white);
        source = std::make_shared<platform::ScriptedFrameSource>(screen);
        sink = std::make_shared<RecordingInputSink>();
        capture = std::make_unique<TRmtScreenCapture>(source, sink);
    }
    QString replay(const std::function<void(TRmtScreenCapture &)> &act)
    {
        // Drops what the preparation of a case has recorded. The events are read as soon as act
        // returns, so the calls must have finished their key jobs by then.
        sink->clear();
        act(*capture);
        return describe(sink->events());
    }

    std::shared_ptr<platform::ScriptedFrameSource> source;
    std::shared_ptr<RecordingInputSink> sink;
    std::unique_ptr<TRmtScreenCapture> capture;
};

} // namespace

TEST_F(InputReplay, KeySequences)
{
    constexpr int NumLock = 144, CapsLock = 20;
    struct Case
    {
        const char *name;
        std::vector<int> locksOn;
        std::function<void(TRmtScreenCapture &)> act;
        const char *expected;
    };
    const Case cases[] = {
        {"Home with Num Lock on",
         {NumLock},
         [](auto &c) {
             // Num Lock is tapped off before the key and on again after it, for the press and for
             // the release: 144, 36 down, 144, then 144, 36 up, 144.
             c.InjectKeyDown(36);
             c.InjectKeyUp(36);
         },
         "k144d k144u k36d k144d k144u k144d k144u k36u k144d k144u"},
        {"Home with Num Lock off",
         {},
         [](auto &c) {
             c.InjectKeyDown(36);
             c.InjectKeyUp(36);
         },
         "k36d k36u"},
        {"two Shift downs, a Ctrl up not held",
         {},
         [](auto &c) {
             // A key already down isn't pressed again and one that isn't down isn't released, so a
             // single event remains.
             c.InjectKeyDown(16);
             c.InjectKeyDown(16);
             c.InjectKeyUp(17);
         },
         "k16d"},
        {"A with Caps Lock on",
         {CapsLock},
         [](auto &c) { c.TypeTextWide(QStringLiteral("A"), 65); },
         "k20d k20u k16d k65d k65u k16u k20d k20u"},
        {"a with Shift held",
         {},
         [](auto &c) {
             // A small letter needs no Shift, so the held Shift is let go around the key and
             // pressed again afterwards.
             c.InjectKeyDown(16);
             c.TypeText("a", 65);
         },
         "k16d k16u k65d k65u k16d"},
        {"a character without a key presses k",
         {},
         [](auto &c) { c.TypeTextWide(QString::fromUtf8("한"), 65); },
         "k65d k65u"},
        {"code page bytes each press k", {}, [](auto &c) { c.TypeText("\xC7\xD1", 65); }, "k65d k65u k65d k65u"},
        {"no key and k a modifier or lock",
         {},
         [](auto &c) {
             // With no key for the character, k would be pressed in its place; for modifiers and
             // locks that would change the keyboard's state, so nothing is sent.
             for (const int key : {16, 17, 18, 20, 144})
                 c.TypeTextWide(QString::fromUtf8("한"), key);
         },
         ""},
        {"LeftWinCombo with Ctrl held",
         {},
         [](auto &c) {
             // The held Ctrl would turn this into another combination, so it is lifted first and
             // pressed again at the end.
             c.InjectKeyDown(17);
             c.LeftWinCombo(69);
         },
         "k17d k17u k91d k69d k69u k91u k17d"},
        {"RightWinCombo", {}, [](auto &c) { c.RightWinCombo(82); }, "k92d k82d k82u k92u"},
        {"COPY", {}, [](auto &c) { c.InjectSpecial("COPY"); }, "k17d k67d k67u k17u"},
        {"SCAT with Caps Lock on",
         {CapsLock},
         [](auto &c) { c.InjectSpecial("SCAT"); },
         "k20d k20u k16d k17d k18d k9d k9u k18u k17u k16u k20d k20u"},
        {"AT with Alt held",
         {},
         [](auto &c) {
             // The combination needs Alt, which is down already: it is neither pressed again nor
             // released, and stays with the viewer.
             c.InjectKeyDown(18);
             c.InjectSpecial("AT");
         },
         "k18d k9d k9u"},
        {"CAD with Shift held",
         {},
         [](auto &c) {
             // Shift isn't part of the combination and is lifted around it. The keys go down as
             // 17, 18, 46 and come up in reverse.
             c.InjectKeyDown(16);
             c.InjectSpecial("CAD");
         },
         "k16d k16u k17d k18d k46d k46u k18u k17u k16d"},
        {"WIN and RWIN",
         {},
         [](auto &c) {
             c.InjectSpecial("WIN");
             c.InjectSpecial("RWIN");
         },
         "k91d k91u k92d k92u"},
        {"names left to the host",
         {},
         [](auto &c) {
             c.InjectSpecial("TAERO");
             c.InjectSpecial("HDESK");
             c.InjectSpecial("nonsense");
         },
         ""},
        {"keys outside a byte",
         {},
         [](auto &c) {
             // Values of 0, above 255 or below 0 are no key codes and must be dropped, not cut to
             // a byte: 256 would become 0 and -5 would become 251.
             c.InjectKeyDown(0);
             c.InjectKeyDown(256);
             c.InjectKeyDown(-5);
         },
         ""},
        {"held keys let go when the encoder goes",
         {},
         [](auto &c) {
             c.InjectKeyDown(17);
             c.InjectKeyDown(18);
             c.InjectKeyDown(16);
             // Lets the three held keys go, in the order 16, 18, 17, and clears the bookkeeping,
             // so the key up that follows has nothing to release.
             c.DropEncoder();
             c.InjectKeyUp(16);
         },
         "k17d k18d k16d k16u k18u k17u"},
    };
    for (const Case &c : cases) {
        SetUp();
        // Set on the sink itself, as if the lock had been on before the viewer came.
        for (const int lock : c.locksOn)
            sink->setLock(std::uint8_t(lock), true);
        EXPECT_EQ(replay(c.act), QString::fromLatin1(c.expected)) << c.name;
        // The locks are flipped while keys are typed, so the sink is asked whether each ended
        // where it began.
        for (const int lock : c.locksOn)
            EXPECT_TRUE(sink->lockOn(std::uint8_t(lock))) << c.name << ": the lock is on again";
    }
}

TEST_F(InputReplay, KeyEventsCarryScanCodesAndRawKeysGoAtOnce)
{
    capture->InjectKeyDown(36);
    // Scan code, flags, key and extra information must arrive unchanged, without the bookkeeping
    // that the other calls go through.
    capture->InjectRawKey(0x1E, 0x02, 65, 7);
    const auto events = sink->events();
    ASSERT_EQ(events.size(), 2);
    // Key jobs run on the encoder's thread, raw keys on the caller's.
    EXPECT_NE(events[0].thread, std::this_thread::get_id());
    EXPECT_EQ(events[1].thread, std::this_thread::get_id());
    EXPECT_EQ(events[0].scanCode, 0x47);
    EXPECT_EQ(events[1].virtualKey, 65);
    EXPECT_EQ(events[1].scanCode, 0x1E);
    EXPECT_EQ(events[1].flags, 0x02u);
    EXPECT_EQ(events[1].extraInfo, 7u);

    // The held flags follow the viewer's keys and the capture's end lets them go.
    capture->InjectKeyDown(18);
    EXPECT_TRUE(capture->AltHeld());
    // Without this the key down would be in the text as well; what remains is the release sent by
    // the capture's end.
    sink->clear();
    // The fixture holds its own pointer to the sink, so the events can still be read after the
    // capture is gone.
    capture.reset();
    EXPECT_EQ(describe(sink->events()), QStringLiteral("k18u"));
}

TEST_F(InputReplay, MouseEventsScaleToTheCapturedArea)
{
    struct Case
    {
        const char *name;
        bool allMonitors;
        bool swapped;
        std::function<void(TRmtScreenCapture &)> act;
        const char *expected;
    };
    // Positions are scaled to 0..65535 and rounded: 100 x 65535 / 640 gives 10240, 50 x 65535 /
    // 480 gives 6827 and 479 x 65535 / 480 gives 65398. Flags 8001 are an absolute move; the whole
    // desktop adds 4000.
    const Case cases[] = {
        {"move in the primary monitor", false, false, [](auto &c) { c.InjectMove("kim", 100, 50); },
         "m8001:10240,6827,0"},
        {"the whole desktop, X = 0", true, false, [](auto &c) { c.InjectMove("kim", 0, 479); }, "mc001:0,65398,0"},
        {"X equal to the width is outside", true, false,
         [](auto &c) {
             // Valid positions run from 0 to 639 and 0 to 479. One step outside, on either axis,
             // the move is dropped and not clamped to the edge.
             c.InjectMove("kim", 640, 10);
             c.InjectMove("kim", -1, 10);
             c.InjectMove("kim", 10, 480);
         },
         ""},
        {"left click", false, false,
         [](auto &c) {
             // The pointer is moved first, so that the button acts at the viewer's position; 2 is
             // left down and 4 is left up.
             c.InjectButtonDown("kim", 0, 0, 0);
             c.InjectButtonUp("kim", 0, 0, 0);
         },
         "m8001:0,0,0 m2 m8001:0,0,0 m4"},
        {"swapped buttons exchange left and right", false, true,
         [](auto &c) {
             // With buttons swapped, button 0 goes out as right down, 8, and button 1 as left up,
             // 4. The middle button stays as it is, 20.
             c.InjectButtonDown("kim", 0, 0, 0);
             c.InjectButtonUp("kim", 0, 0, 1);
             c.InjectButtonDown("kim", 0, 0, 2);
         },
         "m8001:0,0,0 m8 m8001:0,0,0 m4 m8001:0,0,0 m20"},
        {"other buttons do nothing", false, false, [](auto &c) { c.InjectButtonDown("kim", 0, 0, 3); }, ""},
        {"wheel", false, false, [](auto &c) { c.InjectWheel(240); }, "m800:0,0,240"},
    };
    for (const Case &c : cases) {
        SetUp();
        capture->SetAllMonitors(c.allMonitors);
        sink->setButtonsSwapped(c.swapped);
        // Needed before the replay: without an encoder a move sets the cursor directly and would
        // read as c instead of m.
        capture->EnsureEncoder();
        EXPECT_EQ(replay(c.act), QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST_F(InputReplay, BeforeTheFirstEncoderTheCursorIsSetDirectly)
{
    EXPECT_EQ(replay([](auto &c) { c.InjectMove("kim", 12, 34); }), QStringLiteral("c12,34"));
    // The move itself must not create an encoder.
    EXPECT_EQ(capture->Encoder(), nullptr);

    // The pointer standing where the last injection put it names its mover.
    source->pointer().position = QPoint(12, 34);
    capture->EnsureEncoder();
    // The pointer has to be read once the encoder exists and before its record is asked for.
    capture->ReadPointer();
    const auto record = TRmtRecord::FromCode(capture->FullPointer());
    EXPECT_EQ(record->GetText(QStringLiteral("U")), QStringLiteral("kim"));
}
