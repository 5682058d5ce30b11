#pragma once
// Input replayed on this desktop for the remote desktop host. Callers speak as a Windows host does
// (virtual keys and scan codes, mouse event flags with coordinates scaled to 0..65535); the X11
// implementation turns them into XTest events, RecordingInputSink keeps them for tests.

#include <QList>
#include <QPoint>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

namespace platform {

namespace InputFlags {
// Key events.
constexpr std::uint32_t KeyExtended = 0x0001;
constexpr std::uint32_t KeyUp = 0x0002;
// Mouse events.
constexpr std::uint32_t Move = 0x0001;
constexpr std::uint32_t LeftDown = 0x0002;
constexpr std::uint32_t LeftUp = 0x0004;
constexpr std::uint32_t RightDown = 0x0008;
constexpr std::uint32_t RightUp = 0x0010;
constexpr std::uint32_t MiddleDown = 0x0020;
constexpr std::uint32_t MiddleUp = 0x0040;
constexpr std::uint32_t Wheel = 0x0800;
constexpr std::uint32_t VirtualDesk = 0x4000;    // absolute over all monitors
constexpr std::uint32_t AbsoluteCoords = 0x8000; // absolute over the primary monitor
// One notch of the wheel.
constexpr int WheelDelta = 120;
} // namespace InputFlags

// The key that types a character and the modifiers it needs: 1 Shift, 2 Ctrl, 4 Alt.
struct KeyOfCharacter
{
    std::uint8_t virtualKey = 0;
    int shiftState = 0;
};

class InputSink
{
public:
    virtual ~InputSink() = default;
    // One key event; flags KeyUp / KeyExtended. The scan code is used when the virtual key has no
    // key of its own on this keyboard.
    virtual void keyEvent(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags,
                          std::uintptr_t extraInfo) = 0;
    // One mouse event (InputFlags); data is the wheel delta.
    virtual void mouseEvent(std::uint32_t flags, int dx, int dy, int data, std::uintptr_t extraInfo) = 0;
    // Puts the pointer at a desktop position at once.
    virtual void setCursorPos(int x, int y) = 0;
    // Whether Caps Lock (20) or Num Lock (144) is on.
    virtual bool lockOn(std::uint8_t virtualKey) = 0;
    // Whether the first and third buttons are exchanged on this desktop.
    virtual bool buttonsSwapped() = 0;
    // The keyboard's scan code of a virtual key, 0 when it has none.
    virtual std::uint8_t scanCodeOf(std::uint8_t virtualKey) = 0;
    // The key and modifiers that type a character on the current keyboard map; none when no key does.
    virtual std::optional<KeyOfCharacter> keyOf(char16_t character) = 0;
};

// The X11 display named by DISPLAY through XTest; null without a display or the extension.
std::unique_ptr<InputSink> createXTestInputSink();

// Clicks of the wheel buttons for a turn of delta: positive counts button 4 (away from the user),
// negative button 5. Parts of a notch add up in rest until they make one; at most 1,000 clicks a turn.
int wheelClicks(int &rest, int delta);

// The PC scan code of a virtual key on a US keyboard (0 for none) and whether it is extended.
std::uint8_t pcScanCodeOf(std::uint8_t virtualKey, bool *extended = nullptr);

// Keeps every event in order. Lock keys toggle their state on a key-down, as a keyboard does; the
// character map is a US layout's letters, digits and space unless a test sets its own.
class RecordingInputSink : public InputSink
{
public:
    struct Event
    {
        enum Kind { Key, Mouse, Cursor } kind = Key;
        std::uint8_t virtualKey = 0;
        std::uint8_t scanCode = 0;
        std::uint32_t flags = 0;
        int dx = 0, dy = 0, data = 0;
        std::uintptr_t extraInfo = 0;
        std::thread::id thread = std::this_thread::get_id(); // the thread that injected it
    };

    QList<Event> events() const;
    void clear();
    void setLock(std::uint8_t virtualKey, bool on);
    void setButtonsSwapped(bool swapped);
    void setKeyOf(char16_t character, std::optional<KeyOfCharacter> key);

    void keyEvent(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags,
                  std::uintptr_t extraInfo) override;
    void mouseEvent(std::uint32_t flags, int dx, int dy, int data, std::uintptr_t extraInfo) override;
    void setCursorPos(int x, int y) override;
    bool lockOn(std::uint8_t virtualKey) override;
    bool buttonsSwapped() override;
    std::uint8_t scanCodeOf(std::uint8_t virtualKey) override { return pcScanCodeOf(virtualKey); }
    std::optional<KeyOfCharacter> keyOf(char16_t character) override;

private:
    mutable std::mutex FLock;
    QList<Event> FEvents;
    std::set<std::uint8_t> FLocksOn;
    bool FSwapped = false;
    std::unordered_map<char16_t, std::optional<KeyOfCharacter>> FKeys;
};

} // namespace platform
