// Replayed input on an X11 display through XTest. Virtual keys become X key codes through their
// key symbols on the current keyboard map, so the keys land where this keyboard has them; a
// virtual key without a symbol falls back to its scan code (PC scan codes 1..88 are the kernel's
// input codes, X key codes are those plus 8).

#include "platform/InputSink.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace platform {
namespace {

// Turns virtual keys, mouse flags and characters into XTest events and keyboard map lookups on one
// display connection, which the sink owns. entryOf() is the common base: keyEvent() takes the key
// symbol from it, pcScanCodeOf() the scan code, and the constructor builds from it the reverse
// table that keyOf() searches. FLock guards the connection and the wheel remainder, and each
// method that sends events flushes at its end, since Xlib would otherwise hold the requests back.
struct VirtualKeyEntry
{
    std::uint8_t vk;
    unsigned long keysym;
    std::uint8_t scan;
    bool extended;
};

// The named keys of a US keyboard; letters, digits and function keys are computed below.
constexpr VirtualKeyEntry NamedKeys[] = {
    {0x08, XK_BackSpace, 0x0E, false},   {0x09, XK_Tab, 0x0F, false},          {0x0C, XK_Clear, 0x4C, false},
    {0x0D, XK_Return, 0x1C, false},      {0x10, XK_Shift_L, 0x2A, false},      {0x11, XK_Control_L, 0x1D, false},
    {0x12, XK_Alt_L, 0x38, false},       {0x13, XK_Pause, 0x45, false},        {0x14, XK_Caps_Lock, 0x3A, false},
    {0x15, XK_Hangul, 0x72, false},      {0x19, XK_Hangul_Hanja, 0x71, false}, {0x1B, XK_Escape, 0x01, false},
    {0x20, XK_space, 0x39, false},       {0x21, XK_Prior, 0x49, true},         {0x22, XK_Next, 0x51, true},
    {0x23, XK_End, 0x4F, true},          {0x24, XK_Home, 0x47, true},          {0x25, XK_Left, 0x4B, true},
    {0x26, XK_Up, 0x48, true},           {0x27, XK_Right, 0x4D, true},         {0x28, XK_Down, 0x50, true},
    {0x29, XK_Select, 0x00, false},      {0x2A, XK_Print, 0x00, false},        {0x2B, XK_Execute, 0x00, false},
    {0x2C, XK_Print, 0x37, true},        {0x2D, XK_Insert, 0x52, true},        {0x2E, XK_Delete, 0x53, true},
    {0x2F, XK_Help, 0x00, false},        {0x5B, XK_Super_L, 0x5B, true},       {0x5C, XK_Super_R, 0x5C, true},
    {0x5D, XK_Menu, 0x5D, true},         {0x60, XK_KP_0, 0x52, false},         {0x61, XK_KP_1, 0x4F, false},
    {0x62, XK_KP_2, 0x50, false},        {0x63, XK_KP_3, 0x51, false},         {0x64, XK_KP_4, 0x4B, false},
    {0x65, XK_KP_5, 0x4C, false},        {0x66, XK_KP_6, 0x4D, false},         {0x67, XK_KP_7, 0x47, false},
    {0x68, XK_KP_8, 0x48, false},        {0x69, XK_KP_9, 0x49, false},         {0x6A, XK_KP_Multiply, 0x37, false},
    {0x6B, XK_KP_Add, 0x4E, false},      {0x6C, XK_KP_Separator, 0x00, false}, {0x6D, XK_KP_Subtract, 0x4A, false},
    {0x6E, XK_KP_Decimal, 0x53, false},  {0x6F, XK_KP_Divide, 0x35, true},     {0x90, XK_Num_Lock, 0x45, false},
    {0x91, XK_Scroll_Lock, 0x46, false}, {0xA0, XK_Shift_L, 0x2A, false},      {0xA1, XK_Shift_R, 0x36, false},
    {0xA2, XK_Control_L, 0x1D, false},   {0xA3, XK_Control_R, 0x1D, true},     {0xA4, XK_Alt_L, 0x38, false},
    {0xA5, XK_Alt_R, 0x38, true},        {0xBA, XK_semicolon, 0x27, false},    {0xBB, XK_equal, 0x0D, false},
    {0xBC, XK_comma, 0x33, false},       {0xBD, XK_minus, 0x0C, false},        {0xBE, XK_period, 0x34, false},
    {0xBF, XK_slash, 0x35, false},       {0xC0, XK_grave, 0x29, false},        {0xDB, XK_bracketleft, 0x1A, false},
    {0xDC, XK_backslash, 0x2B, false},   {0xDD, XK_bracketright, 0x1B, false}, {0xDE, XK_apostrophe, 0x28, false},
};

// The zero bytes part the keyboard rows; the scan codes within a row run on without gaps, so the
// first code of each row is enough.
constexpr char LetterRows[] = "QWERTYUIOP\0ASDFGHJKL\0ZXCVBNM";
constexpr std::uint8_t LetterRowScans[] = {0x10, 0x1E, 0x2C};

// Looks a virtual key up, computing digits, letters and function keys and searching NamedKeys for
// the rest; nullopt for a key none of them knows. A scan of 0 in an entry means that the key has a
// symbol but no scan code.
std::optional<VirtualKeyEntry> entryOf(std::uint8_t vk)
{
    // The digit row runs 1..9 and then 0, so '5' gives 0x02 + 4 = 0x06 while '0' comes last with
    // 0x0B. For digits the key symbol equals the character code.
    if (vk >= '0' && vk <= '9')
        return VirtualKeyEntry{vk, vk, std::uint8_t(vk == '0' ? 0x0B : 0x02 + (vk - '1')), false};
    if (vk >= 'A' && vk <= 'Z') {
        int row = 0, column = 0;
        // 'S' is found after one zero byte at column 1, so its scan is 0x1E + 1 = 0x1F. The symbol
        // returned is the lower-case letter, the one the key gives without Shift.
        for (const char c : LetterRows) {
            if (c == '\0') {
                ++row;
                column = 0;
                continue;
            }
            if (c == char(vk))
                return VirtualKeyEntry{vk, static_cast<unsigned long>(vk - 'A' + 'a'),
                                       std::uint8_t(LetterRowScans[row] + column), false};
            ++column;
        }
    }
    if (vk >= 0x70 && vk <= 0x87) { // F1..F24
        const int n = vk - 0x70;
        // The scan codes come in four runs: F1..F10 from 0x3B, F11 and F12 from 0x57, F13..F23
        // from 0x64, and F24 alone at 0x76. F12 has n = 11 and so gets 0x58.
        const std::uint8_t scan = n < 10 ? 0x3B + n : n < 12 ? 0x57 + (n - 10) : n < 23 ? 0x64 + (n - 12) : 0x76;
        return VirtualKeyEntry{vk, static_cast<unsigned long>(XK_F1 + n), scan, false};
    }
    for (const VirtualKeyEntry &entry : NamedKeys)
        if (entry.vk == vk)
            return entry;
    return std::nullopt;
}

// The key symbol of a character, as the keyboard map names it.
unsigned long keysymOfCharacter(char16_t c)
{
    switch (c) {
    case u'\b':
        return XK_BackSpace;
    case u'\t':
        return XK_Tab;
    case u'\r':
        return XK_Return;
    case 0x1B:
        return XK_Escape;
    default:
        break;
    }
    // For printable Latin-1 characters the key symbol has the same number as the character.
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF))
        return c;
    // The control characters not named above, line feed among them, have no key here.
    if (c < 0x20 || c == 0x7F)
        return NoSymbol;
    // X numbers the other Unicode characters from 0x01000000 up: U+1EBD becomes 0x01001EBD.
    return 0x01000000ul | c;
}

class XTestInputSink : public InputSink
{
public:
    explicit XTestInputSink(Display *display)
        : FDisplay(display)
    {
        XDisplayKeycodes(display, &FMinKeyCode, &FMaxKeyCode);
        for (int vk = 1; vk < 256; ++vk) {
            const auto entry = entryOf(std::uint8_t(vk));
            if (!entry)
                continue;
            const KeyCode code = XKeysymToKeycode(display, entry->keysym);
            // Several virtual keys can share one key code; the lowest wins. Left Shift is reached
            // from 0x10 and 0xA0, so its code maps back to 0x10. Code 0 means that the keyboard
            // has no such key and is never entered.
            if (code != 0 && !FVirtualKeyOfCode.count(code))
                FVirtualKeyOfCode[code] = std::uint8_t(vk);
        }
        // Which modifier bit carries Num Lock depends on the keyboard map, unlike Caps Lock with
        // its fixed LockMask. 0 means that no modifier does.
        FNumLockMask = XkbKeysymToModifiers(display, XK_Num_Lock);
    }
    ~XTestInputSink() override { XCloseDisplay(FDisplay); }

    void keyEvent(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags, std::uintptr_t) override
    {
        std::lock_guard lock(FLock);
        KeyCode code = 0;
        if (const auto entry = entryOf(virtualKey))
            code = XKeysymToKeycode(FDisplay, entry->keysym);
        // An extended key shares its number with another key: 0x48 is keypad 8, and extended it is
        // the Up arrow. The plus 8 rule holds only for the plain one, so extended keys get no
        // fallback. Scan code 30 becomes key code 38.
        if (code == 0 && scanCode != 0 && scanCode <= 88 && !(flags & InputFlags::KeyExtended))
            code = KeyCode(scanCode + 8);
        // A key that cannot be placed is dropped silently; a code outside the server's range would
        // draw a protocol error.
        if (code == 0 || code < FMinKeyCode || code > FMaxKeyCode)
            return;
        XTestFakeKeyEvent(FDisplay, code, (flags & InputFlags::KeyUp) ? False : True, CurrentTime);
        XFlush(FDisplay);
    }

    // Handles one event that may combine several flags. The motion goes first, so that buttons and
    // wheel act at the new position.
    void mouseEvent(std::uint32_t flags, int dx, int dy, int data, std::uintptr_t) override
    {
        std::lock_guard lock(FLock);
        if (flags & InputFlags::Move) {
            if (flags & InputFlags::AbsoluteCoords) {
                // The root is both the whole desktop and the primary monitor here.
                const int screen = DefaultScreen(FDisplay);
                XTestFakeMotionEvent(FDisplay, screen, scaled(dx, DisplayWidth(FDisplay, screen)),
                                     scaled(dy, DisplayHeight(FDisplay, screen)), CurrentTime);
            } else {
                XTestFakeRelativeMotionEvent(FDisplay, dx, dy, CurrentTime);
            }
        }
        constexpr struct
        {
            std::uint32_t flag;
            unsigned button;
            bool press;
        } buttons[] = {{InputFlags::LeftDown, 1, true},   {InputFlags::LeftUp, 1, false},
                       {InputFlags::RightDown, 3, true},  {InputFlags::RightUp, 3, false},
                       {InputFlags::MiddleDown, 2, true}, {InputFlags::MiddleUp, 2, false}};
        // X numbers the buttons left 1, middle 2, right 3. Each press stands before its release in
        // the table, so flags holding both make a click.
        for (const auto &b : buttons)
            if (flags & b.flag)
                XTestFakeButtonEvent(FDisplay, b.button, b.press ? True : False, CurrentTime);
        if (flags & InputFlags::Wheel) {
            const int clicks = wheelClicks(FWheelRest, data);
            // X has no wheel event: a click up is a press and release of button 4, a click down
            // one of button 5. With 0 clicks the loop does not run, so the choice of 5 has no
            // effect.
            const unsigned button = clicks > 0 ? 4 : 5;
            for (int n = std::abs(clicks); n > 0; --n) {
                XTestFakeButtonEvent(FDisplay, button, True, CurrentTime);
                XTestFakeButtonEvent(FDisplay, button, False, CurrentTime);
            }
        }
        XFlush(FDisplay);
    }

    void setCursorPos(int x, int y) override
    {
        std::lock_guard lock(FLock);
        XTestFakeMotionEvent(FDisplay, DefaultScreen(FDisplay), x, y, CurrentTime);
        XFlush(FDisplay);
    }

    // Tells whether Caps Lock (0x14) or Num Lock (0x90) is locked on. Any other key, or a failed
    // state request, gives false.
    bool lockOn(std::uint8_t virtualKey) override
    {
        std::lock_guard lock(FLock);
        XkbStateRec state{};
        if (XkbGetState(FDisplay, XkbUseCoreKbd, &state) != Success)
            return false;
        if (virtualKey == 0x14)
            return state.locked_mods & LockMask;
        if (virtualKey == 0x90)
            return FNumLockMask != 0 && (state.locked_mods & FNumLockMask);
        return false;
    }

    bool buttonsSwapped() override
    {
        std::lock_guard lock(FLock);
        unsigned char map[8] = {};
        // The map lists the logical button for each physical one, so a first entry of 3 means that
        // the first button acts as the right one. The count returned must reach 3 for a right
        // button to exist.
        return XGetPointerMapping(FDisplay, map, 8) >= 3 && map[0] == 3;
    }

    std::uint8_t scanCodeOf(std::uint8_t virtualKey) override { return pcScanCodeOf(virtualKey); }

    // Finds the virtual key and the modifiers that type a character; nullopt when the keyboard map
    // has no key for it or the key no known virtual key.
    std::optional<KeyOfCharacter> keyOf(char16_t character) override
    {
        const unsigned long keysym = keysymOfCharacter(character);
        if (keysym == NoSymbol)
            return std::nullopt;
        std::lock_guard lock(FLock);
        const KeyCode code = XKeysymToKeycode(FDisplay, keysym);
        const auto vk = FVirtualKeyOfCode.find(code);
        if (code == 0 || vk == FVirtualKeyOfCode.end())
            return std::nullopt;
        // Levels of the first group: plain, Shift, and the third and fourth that Ctrl+Alt reach.
        constexpr int shiftOfLevel[] = {0, 1, 6, 7};
        // The lowest matching level wins, so a symbol present on several levels needs the fewest
        // modifiers. 'A' sits on the level after 'a' and returns shift 1; a character on the third
        // level returns 6.
        for (int level = 0; level < 4; ++level)
            if (XkbKeycodeToKeysym(FDisplay, code, 0, level) == keysym)
                return KeyOfCharacter{vk->second, shiftOfLevel[level]};
        return std::nullopt;
    }

private:
    static int scaled(int value, int size)
    {
        // Maps 0..65535 onto the pixels of one axis. At a size of 1920, 32768 gives 960, while
        // 65535 gives 1920 and is clamped to 1919, the last pixel. The product is formed in
        // double, so large values do not overflow.
        const long pixel = std::lround(double(value) * size / 65535.0);
        return int(std::clamp<long>(pixel, 0, size - 1));
    }

    std::mutex FLock;
    Display *FDisplay;
    int FMinKeyCode = 8, FMaxKeyCode = 255;
    unsigned FNumLockMask = 0;
    // The part of a wheel turn too small for a click, carried by wheelClicks() to the next event.
    int FWheelRest = 0;
    std::unordered_map<KeyCode, std::uint8_t> FVirtualKeyOfCode;
};

} // namespace

// Adds delta to what earlier turns left over and returns the whole clicks, positive or negative.
// Two deltas of half a WheelDelta give 0 and then 1.
int wheelClicks(int &rest, int delta)
{
    // A peer's delta can be any integer: add without overflow, and a turn beyond any wheel's reach
    // does not flood the display with clicks.
    constexpr std::int64_t MaxClicks = 1000;
    const std::int64_t sum = std::int64_t(rest) + delta;
    const std::int64_t clicks = std::clamp<std::int64_t>(sum / InputFlags::WheelDelta, -MaxClicks, MaxClicks);
    // The remainder is taken from the full sum, so clicks cut off by the limit are dropped and not
    // made up later. It keeps the sign of the sum and stays below one WheelDelta in size, so it
    // fits an int.
    rest = int(sum % InputFlags::WheelDelta);
    return int(clicks);
}

// Needs no display, so scanCodeOf() calls it without the lock. An unknown key gives 0 and sets
// extended to false; extended may be null.
std::uint8_t pcScanCodeOf(std::uint8_t virtualKey, bool *extended)
{
    const auto entry = entryOf(virtualKey);
    if (extended)
        *extended = entry && entry->extended;
    return entry ? entry->scan : 0;
}

std::unique_ptr<InputSink> createXTestInputSink()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Until the sink exists nobody else owns the connection, so it is closed here when the server
    // lacks XTest.
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<XTestInputSink>(display);
}

} // namespace platform
