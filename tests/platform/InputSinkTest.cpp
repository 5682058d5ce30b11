// Replayed input: the wheel's notches, and XTest on a real X server (run under Xvfb; skipped
// without a display): the pointer moves, keys reach a window, locks and characters are read from
// the keyboard map.

#include "platform/InputSink.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cmath>

using namespace platform;

TEST(InputSink, WheelTurnsBecomeWholeNotches)
{
    struct Case
    {
        std::vector<int> deltas;
        std::vector<int> clicks;
        int rest;
    };
    // The rest carries from turn to turn: 60, 60, 60 gives no click with 60 kept, then one click
    // with 0 kept, then none with 60 kept. In -60, 180 the kept -60 leaves 120, one click. The
    // extreme turns are capped at 1000 clicks either way, and the second INT32_MAX checks that
    // adding to a carried rest does not overflow.
    const Case cases[] = {
        {{240}, {2}, 0},           {{-120}, {-1}, 0}, {{60, 60, 60}, {0, 1, 0}, 60},
        {{-60, 180}, {0, 1}, 0},   {{130}, {1}, 10},  {{INT32_MAX, INT32_MAX}, {1000, 1000}, 0},
        {{INT32_MIN}, {-1000}, 0},
    };
    for (const Case &c : cases) {
        int rest = 0;
        for (std::size_t i = 0; i < c.deltas.size(); ++i)
            EXPECT_EQ(wheelClicks(rest, c.deltas[i]), c.clicks[i]) << "turn " << i << " of " << c.deltas.front();
        // The rest column of the extreme rows is a filler and is not compared; for them only the
        // bound below counts, less than one notch in either direction.
        if (c.deltas.front() != INT32_MAX && c.deltas.front() != INT32_MIN)
            EXPECT_EQ(rest, c.rest);
        EXPECT_LT(std::abs(rest), InputFlags::WheelDelta);
    }
}

class XTestSink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's own connection, apart from the sink's. The server keeps order within one
        // connection but not between two, so the tests sync or poll before they rely on what the
        // other side did.
        display = XOpenDisplay(nullptr);
        sink = createXTestInputSink();
        if (!display || !sink)
            GTEST_SKIP() << "no X display with XTest";
    }
    void TearDown() override
    {
        // Runs after a skipped SetUp too, when the display may be null. The window goes first
        // because destroying it needs the open connection.
        if (window)
            XDestroyWindow(display, window);
        if (display)
            XCloseDisplay(display);
    }

    QPoint pointer()
    {
        Window root, child;
        int rootX = -1, rootY = -1, x, y;
        unsigned mask;
        // A round trip that returns the server's current position; the root coordinates are the
        // screen pixels the tests compare.
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
        return {rootX, rootY};
    }

    // Waits until the pointer stands at point (the sink talks over its own connection).
    bool pointerReaches(QPoint point)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 2000) {
            if (pointer() == point)
                return true;
            XSync(display, False);
        }
        return false;
    }

    Display *display = nullptr;
    Window window = 0;
    std::unique_ptr<InputSink> sink;
};

TEST_F(XTestSink, MovesThePointerAbsolutelyAndAtOnce)
{
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    // Turns a pixel into the 0 to 65535 scale of absolute moves: on a screen 1280 wide, pixel 100
    // becomes 5119.9, rounded to 5120, which scales back to 100.
    const auto scaled = [](int p, int size) {
        return int(std::nearbyint(double(p) / size * 65535.0));
    };
    sink->mouseEvent(InputFlags::Move | InputFlags::AbsoluteCoords, scaled(100, width), scaled(50, height), 0, 0);
    EXPECT_TRUE(pointerReaches({100, 50})) << pointer().x() << "," << pointer().y();
    // Zero is the top left corner whatever the desk's size, so this move needs no scaling.
    sink->mouseEvent(InputFlags::Move | InputFlags::AbsoluteCoords | InputFlags::VirtualDesk, 0, 0, 0, 0);
    EXPECT_TRUE(pointerReaches({0, 0}));
    sink->setCursorPos(30, 40);
    EXPECT_TRUE(pointerReaches({30, 40}));
    EXPECT_FALSE(sink->buttonsSwapped());
}

TEST_F(XTestSink, KeysReachTheFocusedWindowAndLocksToggle)
{
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask | ExposureMask);
    XMapRaised(display, window);
    XSync(display, False);
    // Focusing a window that is not viewable is a BadMatch error, which by default ends the
    // program, so the window is mapped and synced first. The sync after this line makes the focus
    // stand before the sink's keys arrive over its own connection.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);

    const KeyCode keyA = XKeysymToKeycode(display, XK_a);
    sink->keyEvent('A', pcScanCodeOf('A'), 0, 0);
    // The release must follow, or the key stays down on the server and repeats into what comes
    // next.
    sink->keyEvent('A', pcScanCodeOf('A'), InputFlags::KeyUp, 0);
    bool pressed = false, released = false;
    QElapsedTimer timer;
    timer.start();
    while (!(pressed && released) && timer.elapsed() < 2000) {
        // XNextEvent blocks on an empty queue, so it is called only while XPending reports events;
        // the Expose events also selected are read and dropped.
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            pressed |= event.type == KeyPress && event.xkey.keycode == keyA;
            released |= event.type == KeyRelease && event.xkey.keycode == keyA;
        }
        XSync(display, False);
    }
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(released);

    // Caps Lock as a virtual key toggles the lock the keyboard map reports.
    const bool capsBefore = sink->lockOn(0x14);
    // The first round flips the lock and the second flips it back, so the server is left as it was
    // found for the tests that follow.
    for (int round = 0; round < 2; ++round) {
        sink->keyEvent(0x14, pcScanCodeOf(0x14), 0, 0);
        sink->keyEvent(0x14, pcScanCodeOf(0x14), InputFlags::KeyUp, 0);
        XSync(display, False);
        timer.restart();
        // Waits while the lock still shows its state from before this round: capsBefore in round
        // 0, its opposite in round 1.
        while (sink->lockOn(0x14) == (round == 0 ? capsBefore : !capsBefore) && timer.elapsed() < 2000)
            XSync(display, False);
        EXPECT_EQ(sink->lockOn(0x14), round == 0 ? !capsBefore : capsBefore);
    }
}

TEST_F(XTestSink, CharactersMapToKeysAndShiftLevels)
{
    struct Case
    {
        char16_t character;
        std::optional<KeyOfCharacter> key;
    };
    // Shift state 1 means Shift is held. The rows expect a US layout, with & on the 7 key and ? on
    // key 0xBF; a character that no key gives, such as 한, has no value.
    const Case cases[] = {
        {u'a', KeyOfCharacter{'A', 0}},   {u'A', KeyOfCharacter{'A', 1}},  {u'7', KeyOfCharacter{'7', 0}},
        {u'&', KeyOfCharacter{'7', 1}},   {u'?', KeyOfCharacter{0xBF, 1}}, {u' ', KeyOfCharacter{0x20, 0}},
        {u'\r', KeyOfCharacter{0x0D, 0}}, {u'한', std::nullopt},           {u'\x01', std::nullopt},
    };
    for (const Case &c : cases) {
        const auto key = sink->keyOf(c.character);
        // Fatal on purpose: past this line a found key means the row has one too, so reading c.key
        // below is valid.
        ASSERT_EQ(key.has_value(), c.key.has_value()) << int(c.character);
        if (key) {
            EXPECT_EQ(key->virtualKey, c.key->virtualKey) << int(c.character);
            EXPECT_EQ(key->shiftState, c.key->shiftState) << int(c.character);
        }
    }
    bool extended = false;
    // Home shares scan code 0x47 with the keypad's 7, and the extended flag tells them apart. The
    // calls below leave the pointer out, and a key without a scan code gives 0.
    EXPECT_EQ(pcScanCodeOf(0x24, &extended), 0x47); // Home
    EXPECT_TRUE(extended);
    EXPECT_EQ(pcScanCodeOf('Q'), 0x10);
    EXPECT_EQ(pcScanCodeOf('M'), 0x32);
    EXPECT_EQ(pcScanCodeOf(0x7B), 0x58); // F12
    EXPECT_EQ(pcScanCodeOf(0xFF), 0);
}
