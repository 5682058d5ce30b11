// What the viewer sends a host: mouse, keys, special keys, commands, the clipboard and batched
// parameter changes.
#include "remote/Lib/PortalClient.h"
#include "remote/Lib/RmtErrors.h"
#include "remote/Modules/rmtpDesktopConst.h"
#include "remote/Modules/rmtpDesktopControl.h"
#include "remote/Modules/rmtpDesktopKeys.h"

using namespace rmtpDesktop;

namespace {

// Starts an outgoing call under the given message name. The caller adds fields and then moves it
// into Send, which takes ownership, so a call is built anew for each message.
std::unique_ptr<TRmtFunctionInfo> Call(const QString &name)
{
    return std::make_unique<TRmtFunctionInfo>(name);
}

// Gives the button number used in mouse messages. 0 means the button has no number, which
// SendButton takes as a reason to send nothing.
int ButtonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 3;
    default:
        return 0;
    }
}

// Windows keys never go out as plain key codes: Send_KeyDown turns them into special keys or
// chords, and Send_KeyUp filters them again.
bool IsWinKey(std::uint16_t key)
{
    return key == VK::LeftWin || key == VK::RightWin;
}

bool IsLetter(std::uint16_t key)
{
    return key >= 'A' && key <= 'Z';
}

} // namespace

// --- mouse ---

void TRmtPDesktopControl::SendButton(const QString &userName, const QString &field, int x, int y,
                                     Qt::MouseButton button, QObject *sender)
{
    // The caller's field tells a press from a release and its value tells which button: a right
    // press at 10, 20 puts 2 in FieldDown, with x 10 and y 20. Other buttons, such as
    // Qt::BackButton, map to 0 and are dropped before a call is built.
    const int number = ButtonNumber(button);
    if (number == 0)
        return;
    auto call = Call(MsgMouse);
    call->SetInteger(field, number);
    call->SetInteger(FieldX, x);
    call->SetInteger(FieldY, y);
    Send(sender, userName, std::move(call));
}

void TRmtPDesktopControl::Send_MouseDown(const QString &userName, int x, int y, Qt::KeyboardModifiers,
                                         Qt::MouseButton button, QObject *sender)
{
    SendButton(userName, FieldDown, x, y, button, sender);
}

void TRmtPDesktopControl::Send_MouseUp(const QString &userName, int x, int y, Qt::KeyboardModifiers,
                                       Qt::MouseButton button, QObject *sender)
{
    SendButton(userName, FieldUp, x, y, button, sender);
}

// Sends the position alone; without a button field the message is neither a press nor a release.
// The modifiers are not sent, as in the other mouse methods.
void TRmtPDesktopControl::Send_MouseMove(const QString &userName, int x, int y, Qt::KeyboardModifiers, QObject *sender)
{
    auto call = Call(MsgMouse);
    call->SetInteger(FieldX, x);
    call->SetInteger(FieldY, y);
    Send(sender, userName, std::move(call));
}

// Passes the wheel value on unscaled and without a position.
void TRmtPDesktopControl::Send_MouseWheel(const QString &userName, int wheel, Qt::KeyboardModifiers, QObject *sender)
{
    auto call = Call(MsgMouse);
    call->SetInteger(FieldWheel, wheel);
    Send(sender, userName, std::move(call));
}

// --- keys ---

void TRmtPDesktopControl::Send_KeyDown(const QString &userName, bool mapKeys, std::uint16_t key,
                                       Qt::KeyboardModifiers shift, std::int32_t keyData, QObject *sender,
                                       const QString &text)
{
    // The order of the tests below matters: combinations with Alt come before Ctrl with a Windows
    // key, and both before the bare Windows key. Ctrl+Alt+Windows therefore sends Ctrl+Alt+Tab and
    // never reaches the hide desktop case.
    const bool alt = shift.testFlag(Qt::AltModifier);
    const bool ctrl = shift.testFlag(Qt::ControlModifier);
    const bool shifted = shift.testFlag(Qt::ShiftModifier);
    // With mapKeys on, the host gets typed characters, which already reflect the viewer's lock
    // keys, so the lock keys themselves stay local. Send_KeyUp skips them too.
    if ((key == VK::Capital || key == VK::NumLock) && mapKeys)
        return;
    // Alt+Tab is not forwarded; the host's task switching is reached through Alt with a Windows
    // key below.
    if (alt && key == VK::Tab)
        return;
    if (ctrl && alt && (key == VK::Insert || key == VK::Delete))
        return Send_CtrlAltDel(userName, sender);
    if (ctrl && alt && key == 'C')
        return Send_Copy(userName, sender);
    if (alt && IsWinKey(key)) {
        if (shifted && ctrl)
            return Send_ShiftCtrlAltTab(userName, sender);
        if (ctrl)
            return Send_CtrlAltTab(userName, sender);
        if (shifted)
            return Send_ShiftAltTab(userName, sender);
        return Send_AltTab(userName, sender);
    }
    // Alt is ruled out by now, so Ctrl+Windows hides the host's desktop and Shift+Ctrl+Windows
    // shows it.
    if (ctrl && IsWinKey(key))
        return shifted ? Send_ShowDesktop(userName, sender) : Send_HideDesktop(userName, sender);
    if (IsWinKey(key)) {
        // Shift+Windows starts a Windows-key chord; its letters go as "lw"/"rw".
        if (shifted && key == VK::LeftWin) {
            FLeftWinHeld = true;
            FLeftWinUsed = false;
        } else if (shifted) {
            FRightWinHeld = true;
            FRightWinUsed = false;
        }
        // Nothing is sent at this point. For a chord, Send_KeyUp decides on release: if no letter
        // was used, it sends the Windows key itself. Without Shift no chord starts and the press
        // is dropped.
        return;
    }
    auto call = Call(MsgKey);
    // A letter in a chord goes as one message holding both keys. With the left key held, S sends
    // 83 in FieldLeftWin and marks the chord used, so releasing the Windows key sends nothing
    // more. The left key wins when both are held, and mapKeys plays no part.
    if (FLeftWinHeld && IsLetter(key)) {
        FLeftWinUsed = true;
        call->SetInteger(FieldLeftWin, key);
    } else if (FRightWinHeld && IsLetter(key)) {
        FRightWinUsed = true;
        call->SetInteger(FieldRightWin, key);
    } else {
        // An empty result, which is also what mapKeys off gives, falls back to the key code in
        // FieldDown. Otherwise the character goes together with its key code, and no separate key
        // up follows.
        const QByteArray character = mapKeys ? rmtpDesktopKeys::CharacterOfKey(key, text) : QByteArray();
        if (!character.isEmpty()) {
            call->SetString(FieldChar, character);
            call->SetInteger(FieldCharKey, key);
        } else {
            call->SetInteger(FieldDown, key);
        }
        call->SetInteger(FieldScan, keyData);
    }
    Send(sender, userName, std::move(call));
}

void TRmtPDesktopControl::Send_KeyUp(const QString &userName, bool mapKeys, std::uint16_t key,
                                     Qt::KeyboardModifiers shift, std::int32_t keyData, QObject *sender,
                                     const QString &text)
{
    if ((key == VK::Capital || key == VK::NumLock) && mapKeys)
        return;
    // During a chord, releases from A up to the right Windows key end here, since the chord's
    // letters were sent without a matching key down. Other releases, such as digits, continue
    // below.
    if ((FLeftWinHeld || FRightWinHeld) && key >= 'A' && key <= VK::RightWin) {
        if (key == VK::LeftWin && FLeftWinHeld) {
            FLeftWinHeld = false;
            // The Windows key was pressed and released without a letter, so it is sent now as a
            // single special key.
            if (!FLeftWinUsed)
                Send_SpecialKey(userName, KeyLeftWin, sender);
        } else if (key == VK::RightWin && FRightWinHeld) {
            FRightWinHeld = false;
            if (!FRightWinUsed)
                Send_SpecialKey(userName, KeyRightWin, sender);
        }
        return;
    }
    const bool alt = shift.testFlag(Qt::AltModifier);
    // These releases belong to presses that Send_KeyDown dropped or turned into special keys, so
    // the host has no key down to match them.
    if (IsWinKey(key) || (shift.testFlag(Qt::ControlModifier) && alt && (key == VK::Insert || key == VK::Delete)) ||
        (alt && key == VK::Tab))
        return;
    // A typed character went once, at key down.
    if (mapKeys && !rmtpDesktopKeys::CharacterOfKey(key, text).isEmpty())
        return;
    auto call = Call(MsgKey);
    call->SetInteger(FieldUp, key);
    call->SetInteger(FieldScan, keyData);
    Send(sender, userName, std::move(call));
}

// Forwards the raw input values unchanged, with none of the mapping, filtering or chord handling
// of Send_KeyDown and Send_KeyUp.
void TRmtPDesktopControl::Send_KeyRaw(const QString &userName, std::uint8_t makeCode, std::uint8_t flags,
                                      std::uint8_t reserved, std::uint8_t vkey, std::uint32_t message,
                                      std::uint32_t extraInformation, QObject *sender)
{
    auto call = Call(MsgKeyRaw);
    call->SetInteger(FieldRawMake, makeCode);
    call->SetInteger(FieldRawFlags, flags);
    call->SetInteger(FieldRawReserved, reserved);
    call->SetInteger(FieldRawVKey, vkey);
    // Both values are unsigned 32-bit and may exceed the signed range, so they go as cardinals;
    // the byte values above fit an integer.
    call->SetCardinal(FieldRawMessage, message);
    call->SetCardinal(FieldRawExtra, extraInformation);
    Send(sender, userName, std::move(call));
}

// --- special keys and commands ---

void TRmtPDesktopControl::Send_SpecialKey(const QString &userName, const QByteArray &name, QObject *sender)
{
    // One message names the whole combination, so no modifiers, scan data or key up go with it.
    auto call = Call(MsgKey);
    call->SetString(FieldSpecial, name);
    Send(sender, userName, std::move(call));
}

void TRmtPDesktopControl::Send_CtrlAltDel(const QString &u, QObject *s)
{
    Send_SpecialKey(u, KeyCtrlAltDel, s);
}
void TRmtPDesktopControl::Send_Copy(const QString &u, QObject *s)
{
    Send_SpecialKey(u, KeyCopy, s);
}
void TRmtPDesktopControl::Send_AltTab(const QString &u, QObject *s)
{
    Send_SpecialKey(u, KeyAltTab, s);
}
void TRmtPDesktopControl::Send_ShiftAltTab(const QString &u, QObject *s)
{
    Send_SpecialKey(u, KeyShiftAltTab, s);
}
void TRmtPDesktopControl::Send_CtrlAltTab(const QString &u, QObject *s)
{
    Send_SpecialKey(u, KeyCtrlAltTab, s);
}
void TRmtPDesktopControl::Send_ShiftCtrlAltTab(const QString &u, QObject *s)
{
    Send_SpecialKey(u, KeyShiftCtrlAltTab, s);
}
void TRmtPDesktopControl::Send_HideDesktop(const QString &u, QObject *s)
{
    Send_SpecialKey(u, KeyHideDesktop, s);
}
void TRmtPDesktopControl::Send_ShowDesktop(const QString &u, QObject *s)
{
    Send_SpecialKey(u, KeyShowDesktop, s);
}
void TRmtPDesktopControl::Send_ToggleAero(const QString &u, QObject *s)
{
    Send_SpecialKey(u, KeyToggleAero, s);
}

void TRmtPDesktopControl::Send_Dialog(const QString &userName, QObject *sender, const QString &text)
{
    auto call = Call(MsgDialog);
    // The text goes as a wide string value, unlike special key names and clipboard data, which are
    // byte strings.
    call->SetAsObject(FieldDialogText, std::make_unique<TRmtWideStringValue>(text));
    Send(sender, userName, std::move(call));
}

void TRmtPDesktopControl::Send_BlankScreen(const QString &u, QObject *s)
{
    // The message name is the whole command; it has no fields.
    Send(s, u, Call(MsgBlankScreen));
}
void TRmtPDesktopControl::Send_ChangeHangul(const QString &u, QObject *s)
{
    Send(s, u, Call(MsgChangeHangul));
}
void TRmtPDesktopControl::Send_RefreshDesktop(const QString &u, QObject *s)
{
    Send(s, u, Call(MsgRefreshDesk));
}

void TRmtPDesktopControl::Send_LockInputs(const QString &userName, QObject *sender, bool locked)
{
    auto call = Call(MsgLockInputs);
    // Sends the wanted state rather than a toggle, so repeating a call asks for the same state.
    call->SetBoolean(FieldLocked, locked);
    Send(sender, userName, std::move(call));
}

// --- clipboard ---

void TRmtPDesktopControl::Send_Clipboard(const QString &userName, QObject *sender)
{
    if (!Clipboard.Read || userName.isEmpty())
        return;
    // The clipboard is read and written outside the lock: its change signals may reach a window
    // that calls back in.
    const auto hostHas = [this, &userName](const QByteArray &text) {
        // Takes FDataLock itself, so it must be called without the lock held; the mutex is not
        // recursive. A new host entry has HasClipboard false, which keeps an empty clipboard
        // distinct from one never exchanged.
        std::lock_guard guard(FDataLock);
        const HostState &host = FHosts[Key(userName)];
        return host.HasClipboard && host.LastClipboard == text;
    };
    QByteArray text = Clipboard.Read();
    if (hostHas(text))
        return;
    // Written back and read again: what a peer wrote may read back differently.
    if (Clipboard.Write)
        Clipboard.Write(text);
    text = Clipboard.Read();
    // The text is compared again because the form read back is the one recorded and sent, and it
    // may match the last exchange even if the first reading did not.
    if (hostHas(text))
        return;
    {
        std::lock_guard guard(FDataLock);
        HostState &host = FHosts[Key(userName)];
        host.HasClipboard = true;
        host.LastClipboard = text;
    }
    // An empty clipboard is still sent, as a message without the text field.
    auto call = Call(MsgClipboard);
    if (!text.isEmpty())
        call->SetString(FieldClipboardSet, text);
    Send(sender, userName, std::move(call));
}

void TRmtPDesktopControl::Get_Clipboard(const QString &userName, QObject *sender)
{
    // Without a client no request can go out, so none is counted as awaiting an answer.
    if (userName.isEmpty() || !Client())
        return;
    {
        std::lock_guard guard(FDataLock);
        // Counted before sending, so the request is already on record when its answer arrives.
        // Asking twice before an answer makes the count 2.
        ++FHosts[Key(userName)].ClipboardAsked;
    }
    Send(sender, userName, Call(MsgGetClipboard));
}

// --- parameter changes ---

void TRmtPDesktopControl::ChgDesktop_Begin()
{
    // Only the outermost Begin creates the call; nested ones just raise the count, and their
    // fields join the same batch.
    if (FChgCount++ == 0)
        FChgCall = Call(MsgChangeDesk);
}

void TRmtPDesktopControl::ChgDesktop_Field(const QString &userName, QObject *sender,
                                           const std::function<void(TRmtFunctionInfo &)> &set)
{
    // Each change is its own Begin and End pair. Called alone, it takes the count from 0 to 1 and
    // back, and sends at once. Inside an outer pair the count goes 1, 2, 1, and the field waits
    // for the outer End.
    ChgDesktop_Begin();
    try {
        set(*FChgCall);
    } catch (...) {
        // Ends this level before rethrowing, so the count stays balanced for later batches.
        ChgDesktop_End(userName, sender);
        throw;
    }
    ChgDesktop_End(userName, sender);
}

void TRmtPDesktopControl::ChgDesktop_ColorLimit(std::uint8_t value, const QString &userName, QObject *sender)
{
    ChgDesktop_Field(userName, sender, [value](TRmtFunctionInfo &call) { call.SetInteger(ParamColor, value); });
}

void TRmtPDesktopControl::ChgDesktop_EncoderClassName(const QString &name, const QString &userName, QObject *sender)
{
    ChgDesktop_Field(userName, sender, [name](TRmtFunctionInfo &call) { call.SetString(ParamEncoder, name.toUtf8()); });
}

void TRmtPDesktopControl::ChgDesktop_End(const QString &userName, QObject *sender)
{
    // An End without a Begin is ignored and cannot push the count below 0. Inner Ends return here,
    // so only the outermost End's user name and sender are used.
    if (FChgCount <= 0 || --FChgCount > 0)
        return;
    // Taken out of the member before the checks, so the batch is gone whether it is sent, dropped
    // for lack of a client or ended by the exception.
    std::unique_ptr<TRmtFunctionInfo> call = std::move(FChgCall);
    if (!Client())
        return;
    if (userName.isEmpty())
        throw ERmtPlain(QStringLiteral("UserName required in the ChgDesktop_End method."));
    Send(sender, userName, std::move(call));
}
