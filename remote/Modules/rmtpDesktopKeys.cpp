/*
 * Translates Qt key events into the virtual key, key data word and text that a Windows host works
 * with. FromKeyEvent builds the whole record, taking the key from VirtualKey and the scan code
 * from KeyData. CharacterOfKey is a separate step that checks typed text against a virtual key by
 * way of VirtualKeyOfCharacter. The lookups go through constant tables and keep no state; 0 or an
 * empty result means there is no counterpart.
 */
#include "remote/Modules/rmtpDesktopKeys.h"

#include "core/Cp949.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <utility>

namespace rmtpDesktopKeys {

namespace {

// Punctuation keys of a US layout.
constexpr std::uint16_t Oem1 = 0xBA, OemPlus = 0xBB, OemComma = 0xBC, OemMinus = 0xBD, OemPeriod = 0xBE, Oem2 = 0xBF,
                        Oem3 = 0xC0, Oem4 = 0xDB, Oem5 = 0xDC, Oem6 = 0xDD, Oem7 = 0xDE;

// Keys that are neither letters, digits nor function keys. Shifted symbols name the key that
// types them, as a Windows keyboard reports it.
constexpr std::pair<int, std::uint16_t> NamedKeys[] = {
    {Qt::Key_Backspace, 0x08},    {Qt::Key_Tab, 0x09},
    {Qt::Key_Backtab, 0x09},      {Qt::Key_Clear, 0x0C},
    {Qt::Key_Return, 0x0D},       {Qt::Key_Enter, 0x0D},
    {Qt::Key_Shift, 0x10},        {Qt::Key_Control, 0x11},
    {Qt::Key_Alt, 0x12},          {Qt::Key_AltGr, 0x12},
    {Qt::Key_Pause, 0x13},        {Qt::Key_CapsLock, 0x14},
    {Qt::Key_Hangul, 0x15},       {Qt::Key_Hangul_Hanja, 0x19},
    {Qt::Key_Escape, 0x1B},       {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},       {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},          {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},         {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},        {Qt::Key_Down, 0x28},
    {Qt::Key_Print, 0x2C},        {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},       {Qt::Key_Help, 0x2F},
    {Qt::Key_Super_L, 0x5B},      {Qt::Key_Meta, 0x5B},
    {Qt::Key_Super_R, 0x5C},      {Qt::Key_Menu, 0x5D},
    {Qt::Key_Sleep, 0x5F},        {Qt::Key_NumLock, 0x90},
    {Qt::Key_ScrollLock, 0x91},   {Qt::Key_VolumeMute, 0xAD},
    {Qt::Key_VolumeDown, 0xAE},   {Qt::Key_VolumeUp, 0xAF},
    {Qt::Key_MediaNext, 0xB0},    {Qt::Key_MediaPrevious, 0xB1},
    {Qt::Key_MediaStop, 0xB2},    {Qt::Key_MediaPlay, 0xB3},
    {Qt::Key_Exclam, '1'},        {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},       {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},     {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},     {Qt::Key_ParenRight, '0'},
    {Qt::Key_Semicolon, Oem1},    {Qt::Key_Colon, Oem1},
    {Qt::Key_Equal, OemPlus},     {Qt::Key_Plus, OemPlus},
    {Qt::Key_Comma, OemComma},    {Qt::Key_Less, OemComma},
    {Qt::Key_Minus, OemMinus},    {Qt::Key_Underscore, OemMinus},
    {Qt::Key_Period, OemPeriod},  {Qt::Key_Greater, OemPeriod},
    {Qt::Key_Slash, Oem2},        {Qt::Key_Question, Oem2},
    {Qt::Key_QuoteLeft, Oem3},    {Qt::Key_AsciiTilde, Oem3},
    {Qt::Key_BracketLeft, Oem4},  {Qt::Key_BraceLeft, Oem4},
    {Qt::Key_Backslash, Oem5},    {Qt::Key_Bar, Oem5},
    {Qt::Key_BracketRight, Oem6}, {Qt::Key_BraceRight, Oem6},
    {Qt::Key_Apostrophe, Oem7},   {Qt::Key_QuoteDbl, Oem7},
};

// Keypad keys by what they type.
constexpr std::pair<int, std::uint16_t> KeypadKeys[] = {
    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B},  {Qt::Key_Minus, 0x6D},
    {Qt::Key_Period, 0x6E},   {Qt::Key_Comma, 0x6E}, {Qt::Key_Slash, 0x6F},
};

// Punctuation characters and the key that types them.
constexpr std::pair<char, std::uint16_t> CharacterKeys[] = {
    {'!', '1'},       {'@', '2'},       {'#', '3'},      {'$', '4'},      {'%', '5'},      {'^', '6'},
    {'&', '7'},       {'*', '8'},       {'(', '9'},      {')', '0'},      {';', Oem1},     {':', Oem1},
    {'=', OemPlus},   {'+', OemPlus},   {',', OemComma}, {'<', OemComma}, {'-', OemMinus}, {'_', OemMinus},
    {'.', OemPeriod}, {'>', OemPeriod}, {'/', Oem2},     {'?', Oem2},     {'`', Oem3},     {'~', Oem3},
    {'[', Oem4},      {'{', Oem4},      {'\\', Oem5},    {'|', Oem5},     {']', Oem6},     {'}', Oem6},
    {'\'', Oem7},     {'"', Oem7},      {' ', 0x20},     {'\b', 0x08},    {'\t', 0x09},    {'\r', 0x0D},
    {'\x1b', 0x1B},
};

// Linux input codes above the plain range and their PC scan codes; all but Pause are extended.
struct ExtendedScan
{
    std::uint16_t input;
    std::uint8_t scan;
    bool extended;
};
constexpr ExtendedScan InputScans[] = {
    {96, 0x1C, true},   {97, 0x1D, true},  {98, 0x35, true},  {99, 0x37, true},  {100, 0x38, true},
    {102, 0x47, true},  {103, 0x48, true}, {104, 0x49, true}, {105, 0x4B, true}, {106, 0x4D, true},
    {107, 0x4F, true},  {108, 0x50, true}, {109, 0x51, true}, {110, 0x52, true}, {111, 0x53, true},
    {119, 0x45, false}, {125, 0x5B, true}, {126, 0x5C, true}, {127, 0x5D, true},
};
// Linux input codes 1..88 equal the PC scan codes.
constexpr std::uint32_t LastPlainInputCode = 88;
// X11 key codes are the Linux input codes plus 8: key code 113 is input code 105, the left arrow.
constexpr std::uint32_t X11KeyCodeOffset = 8;

} // namespace

// Ranges come first, then the tables. Qt numbers digits and letters like the Windows virtual keys,
// so those pass through unchanged; a keypad 5 becomes 0x60 + 5 = 0x65 and F5 becomes 0x70 + 4 =
// 0x74.
std::uint16_t VirtualKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return std::uint16_t(keypad ? 0x60 + (qtKey - Qt::Key_0) : qtKey);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return std::uint16_t(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return std::uint16_t(0x70 + (qtKey - Qt::Key_F1));
    // Has to come before NamedKeys, which would turn a keypad asterisk into the '8' key instead of
    // 0x6A. Keypad keys not listed here, such as Enter and the arrows, fall through to NamedKeys.
    if (keypad) {
        for (const auto &[key, vkey] : KeypadKeys) {
            if (key == qtKey)
                return vkey;
        }
    }
    for (const auto &[key, vkey] : NamedKeys) {
        if (key == qtKey)
            return vkey;
    }
    return 0;
}

std::uint16_t VirtualKeyOfCharacter(QChar c)
{
    const char16_t u = c.unicode();
    // Both cases share one virtual key, the code of the capital: 'a' and 'A' give 0x41.
    if (u >= 'a' && u <= 'z')
        return std::uint16_t(u - 'a' + 'A');
    if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
        return std::uint16_t(u);
    // Searched before the control range below, since backspace, tab and return lie inside it: 0x08
    // must give the backspace key, not 'H'. A code absent from the table, such as 0x03, goes on to
    // give 'C'.
    for (const auto &[ch, vkey] : CharacterKeys) {
        if (char16_t(ch) == u)
            return vkey;
    }
    // Ctrl with a letter types its control character.
    if (u >= 0x01 && u <= 0x1A)
        return std::uint16_t('A' + u - 1);
    return 0;
}

QByteArray CharacterOfKey(std::uint16_t vkey, const QString &text)
{
    // Counts UTF-16 units, so empty text, longer text and a surrogate pair all give an empty
    // result.
    if (text.size() != 1)
        return {};
    const std::uint16_t own = VirtualKeyOfCharacter(text.at(0));
    // Keeps codes that look alike apart: the left arrow is 0x25, which is also the code of '%',
    // but '%' belongs to the '5' key, 0x35, and does not match. A Hangul syllable has no key in
    // the tables, so own is 0.
    if (own == 0 || (own & 0xFF) != (vkey & 0xFF))
        return {};
    return Cp949::fromUnicode(text);
}

// The left arrow under X11 has key code 113, input code 105 and scan code 0x4B with the extended
// bit, which makes 0x014B0001. The letter A has key code 38, input code 30 and scan code 0x1E,
// which makes 0x001E0001.
std::int32_t KeyData(std::uint32_t nativeScanCode, bool x11KeyCode)
{
    std::uint32_t scan = nativeScanCode & 0xFF;
    bool extended = false;
    if (x11KeyCode) {
        // Codes below the offset become 0 instead of wrapping round to a huge unsigned number.
        const std::uint32_t input = nativeScanCode >= X11KeyCodeOffset ? nativeScanCode - X11KeyCodeOffset : 0;
        // Codes above the plain range start at 0 and get their scan code from the table; one the
        // table lacks keeps 0.
        scan = input <= LastPlainInputCode ? input : 0;
        for (const ExtendedScan &entry : InputScans) {
            if (entry.input == input) {
                scan = entry.scan;
                extended = entry.extended;
            }
        }
    }
    return std::int32_t(1u | (scan << 16) | (extended ? 1u << 24 : 0u));
}

TDesktopKey FromKeyEvent(const QKeyEvent &event)
{
    TDesktopKey key;
    key.VKey = VirtualKey(event.key(), event.modifiers());
    // Only Shift, Ctrl and Alt are passed on; the keypad modifier has already done its work in
    // VirtualKey.
    key.Shift = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Under the xcb platform plugin the native scan code is an X11 key code, so it needs the
    // conversion.
    key.KeyData = KeyData(event.nativeScanCode(), QGuiApplication::platformName() == QStringLiteral("xcb"));
    // The text goes out unfiltered; matching it to the key is left to CharacterOfKey.
    key.Text = event.text();
    return key;
}

} // namespace rmtpDesktopKeys
