// The viewers' mouse and keys replayed on this desktop. Every key and mouse event is a job of the
// encoder's thread, so input keeps its order with the captures; only raw keys go out at once.
// The three modifier keys are tracked as the viewers hold them, so typed characters and key
// combinations can set the modifiers they need and put them back afterwards.

#include "remote/Modules/rmtScrUtils.h"
#include "remote/Modules/rmtScreenCapture.h"
#include "remote/Modules/rmtpDesktopConst.h"

#include <cmath>

namespace {

namespace VK = rmtpDesktop::VK;
using platform::InputFlags::KeyUp;

// Page up and down, End, Home, the arrows, Select, Print, Execute, Print Screen, Insert, Delete:
// the keypad doubles them, so with Num Lock on they would type digits.
constexpr int FirstNumLockKey = 33;
constexpr int LastNumLockKey = 46;
constexpr int KeyC = 'C';

// Coordinates of an absolute move: 0..65535 across the area, nearest integer (ties to even).
int Normalised(int position, int size)
{
    return int(std::nearbyint(double(position) / size * 65535.0));
}

} // namespace

void TRmtScreenCapture::InjectKeyEvent(int key, bool down)
{
    if (!FInput || key <= 0 || key > 0xFF)
        return;
    EnsureEncoder();
    const auto vk = std::uint8_t(key);
    FEncoder->RunKeyJob(vk, FInput->scanCodeOf(vk), down ? 0 : KeyUp, 0);
}

void TRmtScreenCapture::TapKey(int key)
{
    InjectKeyEvent(key, true);
    InjectKeyEvent(key, false);
}

void TRmtScreenCapture::InjectKeyDown(int key)
{
    InjectKeyChange(key, true);
}

void TRmtScreenCapture::InjectKeyUp(int key)
{
    InjectKeyChange(key, false);
}

void TRmtScreenCapture::InjectKeyChange(int key, bool down)
{
    bool *held = key == VK::Shift     ? &FShiftHeld
                 : key == VK::Control ? &FCtrlHeld
                 : key == VK::Menu    ? &FAltHeld
                                      : nullptr;
    if (held) {
        // A second press of a held modifier, or the release of one not held, changes nothing.
        if (*held == down)
            return;
        *held = down;
    }
    const bool aroundNumLock =
        key >= FirstNumLockKey && key <= LastNumLockKey && FInput && FInput->lockOn(std::uint8_t(VK::NumLock));
    if (aroundNumLock)
        TapKey(VK::NumLock);
    InjectKeyEvent(key, down);
    if (aroundNumLock)
        TapKey(VK::NumLock); // on again
}

void TRmtScreenCapture::SetModifiers(bool capsOn, bool shift, bool alt, bool ctrl)
{
    if (capsOn)
        TapKey(VK::Capital);
    if (shift != FShiftHeld)
        InjectKeyEvent(VK::Shift, shift);
    if (ctrl != FCtrlHeld)
        InjectKeyEvent(VK::Control, ctrl);
    if (alt != FAltHeld)
        InjectKeyEvent(VK::Menu, alt);
}

void TRmtScreenCapture::RestoreModifiers(bool capsOn, bool shift, bool alt, bool ctrl)
{
    if (alt != FAltHeld)
        InjectKeyEvent(VK::Menu, FAltHeld);
    if (ctrl != FCtrlHeld)
        InjectKeyEvent(VK::Control, FCtrlHeld);
    if (shift != FShiftHeld)
        InjectKeyEvent(VK::Shift, FShiftHeld);
    if (capsOn)
        TapKey(VK::Capital);
}

void TRmtScreenCapture::ReleaseModifiers()
{
    if (FShiftHeld)
        InjectKeyUp(VK::Shift);
    if (FAltHeld)
        InjectKeyUp(VK::Menu);
    if (FCtrlHeld)
        InjectKeyUp(VK::Control);
}

void TRmtScreenCapture::TypeCharacter(const std::optional<platform::KeyOfCharacter> &found, int key)
{
    if (!found) {
        // No key types it: the viewer's own key goes instead, unless it is a modifier or a lock.
        if (key != VK::Shift && key != VK::Control && key != VK::Menu && key != VK::Capital && key != VK::NumLock)
            TapKey(key);
        return;
    }
    const bool capsOn = FInput->lockOn(std::uint8_t(VK::Capital));
    const bool shift = found->shiftState & 1, ctrl = found->shiftState & 2, alt = found->shiftState & 4;
    SetModifiers(capsOn, shift, alt, ctrl);
    TapKey(found->virtualKey);
    RestoreModifiers(capsOn, shift, alt, ctrl);
}

void TRmtScreenCapture::TypeText(const QByteArray &text, int key)
{
    if (!FInput)
        return;
    // Bytes of the wider code page (lead and trail bytes alike) have no key of their own.
    for (const char byte : text)
        TypeCharacter(std::uint8_t(byte) < 0x80 ? FInput->keyOf(char16_t(byte)) : std::nullopt, key);
}

void TRmtScreenCapture::TypeTextWide(const QString &text, int key)
{
    if (!FInput)
        return;
    for (const QChar c : text)
        TypeCharacter(FInput->keyOf(c.unicode()), key);
}

void TRmtScreenCapture::LeftWinCombo(int key)
{
    WinCombo(VK::LeftWin, key);
}

void TRmtScreenCapture::RightWinCombo(int key)
{
    WinCombo(VK::RightWin, key);
}

// A Windows-key combination with every other modifier up (the Super keys here).
void TRmtScreenCapture::WinCombo(int winKey, int key)
{
    SetModifiers(false, false, false, false);
    InjectKeyEvent(winKey, true);
    TapKey(key);
    InjectKeyEvent(winKey, false);
    RestoreModifiers(false, false, false, false);
}

void TRmtScreenCapture::InjectSpecial(const QByteArray &name)
{
    if (!FInput)
        return;
    struct Combination
    {
        const QByteArray &name;
        bool shift, ctrl, alt;
        int key;
    };
    const Combination combinations[] = {
        {rmtpDesktop::KeyCopy, false, true, false, KeyC},
        {rmtpDesktop::KeyAltTab, false, false, true, VK::Tab},
        {rmtpDesktop::KeyShiftAltTab, true, false, true, VK::Tab},
        {rmtpDesktop::KeyCtrlAltTab, false, true, true, VK::Tab},
        {rmtpDesktop::KeyShiftCtrlAltTab, true, true, true, VK::Tab},
    };
    for (const Combination &c : combinations) {
        if (c.name != name)
            continue;
        const bool capsOn = FInput->lockOn(std::uint8_t(VK::Capital));
        SetModifiers(capsOn, c.shift, c.alt, c.ctrl);
        TapKey(c.key);
        RestoreModifiers(capsOn, c.shift, c.alt, c.ctrl);
        return;
    }
    if (name == rmtpDesktop::KeyCtrlAltDel) {
        // The three keys go in one job with no other modifier down; held ones come back after.
        SetModifiers(false, false, false, false);
        EnsureEncoder();
        FEncoder->RunCtrlAltDelJob();
        RestoreModifiers(false, false, false, false);
    } else if (name == rmtpDesktop::KeyLeftWin) {
        TapKey(VK::LeftWin);
    } else if (name == rmtpDesktop::KeyRightWin) {
        TapKey(VK::RightWin);
    } else if (name == rmtpDesktop::KeyHideDesktop) {
        rmtScrUtils::HideWallpaper();
    } else if (name == rmtpDesktop::KeyShowDesktop) {
        rmtScrUtils::ShowWallpaper();
    }
}

void TRmtScreenCapture::InjectRawKey(std::uint8_t makeCode, std::uint8_t flags, std::uint8_t virtualKey,
                                     std::uint32_t extraInformation)
{
    if (FInput)
        FInput->keyEvent(virtualKey, makeCode, flags, extraInformation);
}

void TRmtScreenCapture::InjectMove(const QString &user, int x, int y)
{
    SetLastMouseInput(user, x, y);
    if (!FInput || !FSource)
        return;
    if (FDesktopMetrics.isEmpty()) {
        FInput->setCursorPos(x, y);
        return;
    }
    using namespace platform::InputFlags;
    const QSize desktop = FSource->desktop().size();
    const QSize primary = FSource->primary().size();
    std::uint32_t flags = 0;
    QSize area;
    if (FSettings.AllMonitors && x >= 0 && x < desktop.width() && y >= 0 && y < desktop.height()) {
        flags = Move | AbsoluteCoords | VirtualDesk;
        area = desktop;
    } else if (x >= 0 && x < primary.width() && y >= 0 && y < primary.height()) {
        flags = Move | AbsoluteCoords;
        area = primary;
    } else {
        return; // outside every screen
    }
    EnsureEncoder();
    FEncoder->RunMouseJob(flags, Normalised(x, area.width()), Normalised(y, area.height()), 0, 0);
}

void TRmtScreenCapture::InjectButton(const QString &user, int x, int y, int button, bool down)
{
    using namespace platform::InputFlags;
    SetLastMouseInput(user, x, y);
    if (!FInput || button < 0 || button > 2)
        return;
    // A desktop with exchanged buttons would turn our left press into its right one.
    if (button < 2 && FInput->buttonsSwapped())
        button = 1 - button;
    InjectMove(user, x, y);
    constexpr std::uint32_t downFlags[] = {LeftDown, RightDown, MiddleDown};
    constexpr std::uint32_t upFlags[] = {LeftUp, RightUp, MiddleUp};
    EnsureEncoder();
    FEncoder->RunMouseJob(down ? downFlags[button] : upFlags[button], 0, 0, 0, 0);
}

void TRmtScreenCapture::InjectButtonDown(const QString &user, int x, int y, int button)
{
    InjectButton(user, x, y, button, true);
}

void TRmtScreenCapture::InjectButtonUp(const QString &user, int x, int y, int button)
{
    InjectButton(user, x, y, button, false);
}

void TRmtScreenCapture::InjectWheel(int delta)
{
    if (!FInput)
        return;
    EnsureEncoder();
    FEncoder->RunMouseJob(platform::InputFlags::Wheel, 0, 0, delta, 0);
}
