/*
 * Records input calls as events in the order they arrive and sends nothing to the system. The set
 * methods supply the state that lockOn, buttonsSwapped and keyOf answer from, and keyEvent changes
 * the lock state as a real keyboard would. One mutex guards all of it, so one thread may record
 * while another reads.
 */
#include "platform/InputSink.h"

namespace platform {

namespace {
constexpr std::uint8_t CapsLock = 0x14, NumLock = 0x90, ScrollLock = 0x91;
}

QList<RecordingInputSink::Event> RecordingInputSink::events() const
{
    std::lock_guard lock(FLock);
    return FEvents;
}

void RecordingInputSink::clear()
{
    std::lock_guard lock(FLock);
    // Only the events go; lock states, swapped buttons and key assignments stay.
    FEvents.clear();
}

void RecordingInputSink::setLock(std::uint8_t virtualKey, bool on)
{
    std::lock_guard lock(FLock);
    if (on)
        FLocksOn.insert(virtualKey);
    else
        FLocksOn.erase(virtualKey);
}

void RecordingInputSink::setButtonsSwapped(bool swapped)
{
    std::lock_guard lock(FLock);
    FSwapped = swapped;
}

void RecordingInputSink::setKeyOf(char16_t character, std::optional<KeyOfCharacter> key)
{
    std::lock_guard lock(FLock);
    // A stored nullopt is not the same as no entry: it makes keyOf report no key even for 'a',
    // which otherwise has a default.
    FKeys[character] = key;
}

void RecordingInputSink::keyEvent(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags,
                                  std::uintptr_t extraInfo)
{
    std::lock_guard lock(FLock);
    FEvents.append(Event{Event::Key, virtualKey, scanCode, flags, 0, 0, 0, extraInfo});
    const bool lockKey = virtualKey == CapsLock || virtualKey == NumLock || virtualKey == ScrollLock;
    // erase() returns how many entries it removed, so a press turns a lit lock off and an unlit
    // one on. Releases are recorded but toggle nothing.
    if (lockKey && !(flags & InputFlags::KeyUp) && !FLocksOn.erase(virtualKey))
        FLocksOn.insert(virtualKey);
}

void RecordingInputSink::mouseEvent(std::uint32_t flags, int dx, int dy, int data, std::uintptr_t extraInfo)
{
    std::lock_guard lock(FLock);
    FEvents.append(Event{Event::Mouse, 0, 0, flags, dx, dy, data, extraInfo});
}

void RecordingInputSink::setCursorPos(int x, int y)
{
    std::lock_guard lock(FLock);
    // The absolute position goes into the fields that hold the movement in mouse events, so the
    // event kind decides how to read them.
    FEvents.append(Event{Event::Cursor, 0, 0, 0, x, y, 0, 0});
}

bool RecordingInputSink::lockOn(std::uint8_t virtualKey)
{
    std::lock_guard lock(FLock);
    return FLocksOn.count(virtualKey) != 0;
}

bool RecordingInputSink::buttonsSwapped()
{
    std::lock_guard lock(FLock);
    return FSwapped;
}

std::optional<KeyOfCharacter> RecordingInputSink::keyOf(char16_t character)
{
    std::lock_guard lock(FLock);
    const auto set = FKeys.find(character);
    if (set != FKeys.end())
        return set->second;
    // Letter keys carry the code of the capital: 'a' gives {0x41, 0} and 'A' gives {0x41, 1}.
    if (character >= u'a' && character <= u'z')
        return KeyOfCharacter{std::uint8_t(character - u'a' + 'A'), 0};
    if (character >= u'A' && character <= u'Z')
        return KeyOfCharacter{std::uint8_t(character), 1};
    if ((character >= u'0' && character <= u'9') || character == u' ')
        return KeyOfCharacter{std::uint8_t(character), 0};
    return std::nullopt;
}

} // namespace platform
