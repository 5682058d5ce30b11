#pragma once
// Keys of this desktop as a Windows host expects them: Qt keys become Windows virtual keys (a US
// layout), a typed character counts only when its own key is the key pressed, and the key data word
// carries a repeat count of 1, the scan code and the extended bit.

#include <QByteArray>
#include <QString>
#include <Qt>
#include <cstdint>

class QKeyEvent;

namespace rmtpDesktopKeys {

// The virtual key of a Qt key (keypad keys by the keypad modifier); 0 for a key without one.
std::uint16_t VirtualKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The virtual key that types the character on a US layout (control characters by their letter);
// 0 for a character no key types.
std::uint16_t VirtualKeyOfCharacter(QChar c);
// The character a key event typed, in code page 949, when text is one character whose own key is
// vkey; empty otherwise (arrows, function keys, characters of another key).
QByteArray CharacterOfKey(std::uint16_t vkey, const QString &text);
// The key data word: repeat count 1, the scan code in bits 16..23 and the extended bit 24. An X11
// key code is turned into the PC scan code first.
std::int32_t KeyData(std::uint32_t nativeScanCode, bool x11KeyCode);

// What a desktop window hands the control module for one key event.
struct TDesktopKey
{
    std::uint16_t VKey = 0;
    Qt::KeyboardModifiers Shift;
    std::int32_t KeyData = 0;
    QString Text;
};
TDesktopKey FromKeyEvent(const QKeyEvent &event);

} // namespace rmtpDesktopKeys
