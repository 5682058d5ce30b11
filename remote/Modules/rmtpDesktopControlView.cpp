// The desktop window's link: opening and closing, decoding what the host sends, taking and giving
// back control, view commands and the link's own parameter batch.
#include "remote/Modules/rmtpDesktopControlView.h"

#include "remote/Lib/PortalClient.h"
#include "remote/Modules/rmtpDesktopConst.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

using namespace rmtpDesktop;

// Joins one viewed host to a local window. Screen data enters through Call_Data, which decodes it
// under FLock, copies FState to FSnapshot and asks for a repaint through Raise. Local input enters
// through the Send_ overrides, which check or take control under FLock and call the base class
// after unlocking. ReleaseControl likewise decides under the lock and sends after it. Parameter
// changes gather in one call between ChgDesktop_Begin and ChgDesktop_End. FLock is not recursive,
// so code holding it must not call Raise or any method that locks it.
TRmtDesktopPointerAccess TRmtDesktopPointerAccess::Application()
{
    TRmtDesktopPointerAccess access;
    access.IsForeground = [](const QWidget *control) {
        // activeWindow() is null while another program has the focus, which makes this false.
        return control && control->window() == QApplication::activeWindow();
    };
    access.WidgetUnderPointer = [] {
        return QApplication::widgetAt(QCursor::pos());
    };
    access.RefreshPointer = [] {
        QCursor::setPos(QCursor::pos());
    };
    return access;
}

TRmtPDesktopControlUI::TRmtPDesktopControlUI() = default;

TRmtPDesktopControlUI::~TRmtPDesktopControlUI()
{
    // Out of the module's table before the playback goes.
    try {
        // The base destructor's own SetModule call then finds FModule already null and returns
        // early.
        SetModule(nullptr);
    } catch (...) {
    }
    // Clears the viewer's FLink, so a widget that outlives this link does not keep a pointer to
    // it.
    SetViewer(nullptr);
}

// --- settings ---

bool TRmtPDesktopControlUI::Active() const
{
    std::lock_guard guard(FLock);
    return FOpenCount > 0;
}

void TRmtPDesktopControlUI::SetActive(bool value)
{
    // This only passes the request on; Active() changes when Call_Open or Call_Close changes
    // FOpenCount.
    if (value)
        Open(nullptr);
    else
        Close(nullptr);
}

void TRmtPDesktopControlUI::SetSmoothScale(bool value)
{
    FSmoothScale = value;
    RaiseRepaint(QStringLiteral("Smootscale"));
}

void TRmtPDesktopControlUI::SetExactCursor(bool value)
{
    FExactCursor = value;
    RaiseRepaint(QStringLiteral("ExactCursor"));
}

void TRmtPDesktopControlUI::SetControlMode(TRmtPDesktopControlMode value)
{
    {
        // The control methods read FControlMode under FLock, possibly on another thread. The inner
        // block ends before RaiseRepaint, whose handler takes the same lock.
        std::lock_guard guard(FLock);
        FControlMode = value;
    }
    RaiseRepaint(QStringLiteral("ControlMode"));
}

// Keeps FViewer and the viewer's FLink pointing at each other. A viewer taken over from another
// link is detached there first, so two links never share one widget.
void TRmtPDesktopControlUI::SetViewer(TRmtPDesktopViewer *viewer)
{
    if (viewer == FViewer)
        return;
    if (FViewer)
        FViewer->FLink = nullptr;
    FViewer = viewer;
    if (!viewer)
        return;
    if (viewer->FLink && viewer->FLink != this)
        viewer->FLink->FViewer = nullptr;
    viewer->FLink = this;
    if (ScreenReady())
        viewer->DrawNow(true);
}

// --- events ---

void TRmtPDesktopControlUI::Raise(QObject *sender, const QString &event, const std::function<void()> &handler)
{
    // Through the portal client the handler runs on the main thread and the event is logged.
    TRmtPDesktopControl *module = Module();
    // The lambda holds handler by reference, so CallUIEvent must be done with it before it
    // returns. The same goes for the handler reference that EndAllOpens captures.
    if (module && module->Client())
        module->CallUIEvent(
            sender, event, this, [&](TRmtValue *) { handler(); }, true);
    else
        handler();
}

void TRmtPDesktopControlUI::RepaintAfterData(bool fullRepaint)
{
    {
        // The lock covers only the test, because painting takes FLock itself. A partial repaint
        // with neither picture nor pointer changed stops here, and OnData is not raised either.
        std::lock_guard guard(FLock);
        if (!FScreenReady || (!fullRepaint && !FSnapshot.ImageChanged && !FSnapshot.CursorChanged))
            return;
    }
    if (OnData)
        OnData(this);
    if (FViewer)
        FViewer->DrawNow(fullRepaint);
}

void TRmtPDesktopControlUI::RaiseRepaint(const QString &event)
{
    // Without a module, or with neither a viewer nor an OnData handler, there is nobody to repaint
    // for.
    if (!Module() || (!FViewer && !OnData))
        return;
    Raise(nullptr, event, [this] { RepaintAfterData(true); });
}

// Drops control without sending anything to the host, unlike ReleaseControl. FPlayback keeps its
// image, but the size queries give 0 and input is dropped until Call_Data sets FScreenReady again.
void TRmtPDesktopControlUI::ResetControl()
{
    FMouseControl = false;
    FKeyboardControl = false;
    FScreenReady = false;
    FPressed = 0;
}

void TRmtPDesktopControlUI::Call_Open(QObject *sender)
{
    {
        std::lock_guard guard(FLock);
        // Tests the count before it is raised, so only the step from 0 to 1 resets the state and
        // raises OnOpen.
        if (FOpenCount++ > 0)
            return;
        ResetControl();
    }
    Raise(sender, QStringLiteral("Open"), [this] {
        if (OnOpen)
            OnOpen(this);
    });
}

void TRmtPDesktopControlUI::Call_Close(QObject *sender)
{
    {
        std::lock_guard guard(FLock);
        // A close that arrives after an error or a log-out finds the count at 0 and is ignored,
        // which keeps it from going negative.
        if (FOpenCount == 0)
            return;
        // Runs for every counted close, not just the last. After two opens and one close the count
        // is 1 and OnClose is not raised, yet control is gone and the screen counts as not ready.
        ResetControl();
        if (--FOpenCount > 0)
            return;
    }
    Raise(sender, QStringLiteral("Close"), [this] {
        if (OnClose)
            OnClose(this);
    });
}

// Sets the count to 0 whatever it was, so closes that follow raise no OnClose.
void TRmtPDesktopControlUI::EndAllOpens(QObject *sender, const QString &event,
                                        const TRmtPDesktopControlUIEvent &handler)
{
    {
        std::lock_guard guard(FLock);
        FOpenCount = 0;
        ResetControl();
    }
    Raise(sender, event, [this, &handler] {
        if (handler)
            handler(this);
    });
}

void TRmtPDesktopControlUI::Call_Error(QObject *sender)
{
    EndAllOpens(sender, QStringLiteral("Error"), OnError);
}

void TRmtPDesktopControlUI::Call_LogOut(QObject *sender)
{
    EndAllOpens(sender, QStringLiteral("LougOut"), OnLogOut);
}

void TRmtPDesktopControlUI::Call_Data(QObject *sender, const QByteArray &screenData, const QByteArray &cursorData)
{
    {
        // Decoder errors leave through the guard to the module's caller; what was applied stays.
        std::lock_guard guard(FLock);
        if (FPlayback.DecodeScreen(screenData)) {
            // The change flags are only ever set here, not cleared, so the changes of several
            // calls add up until painting deals with them.
            FState.ImageChanged = true;
            // FScreenReady stands for "Image() is not null". The size queries and the mouse
            // methods dereference Image() on the strength of this flag alone.
            if (FPlayback.Image())
                FScreenReady = true;
        }
        // Pointer data that comes before the first picture is not decoded.
        if (FScreenReady) {
            if (FPlayback.DecodeCursor(cursorData))
                FState.CursorChanged = true;
            // Copied under the lock after both decodes, so picture and pointer flags in the
            // snapshot belong together.
            FSnapshot = FState;
        }
    }
    Raise(sender, QStringLiteral("Data"), [this] { RepaintAfterData(false); });
}

void TRmtPDesktopControlUI::Call_Show()
{
    QWidget *form = FViewer ? FViewer->window() : nullptr;
    if (!form)
        return;
    // A maximized window goes back to its normal size too, not only a minimized one.
    if (form->isMinimized() || form->isMaximized())
        form->showNormal();
    form->raise();
    form->activateWindow();
}

// The tens choose the setting and the units its value; unknown numbers are ignored.
void TRmtPDesktopControlUI::Call_Command(int cmd)
{
    switch (cmd) {
    case 0:
    case 1:
        return SetSmoothScale(cmd == 1);
    case 10:
    case 11:
        return SetExactCursor(cmd == 11);
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
        // The offset is the enum's position: 20 gives rmtpNoControl, 22 gives rmtpAutoControl and
        // 24 gives rmtpTotalControl. Reordering the enum would change what these commands do.
        return SetControlMode(TRmtPDesktopControlMode(cmd - 20));
    case 30:
    case 31:
        MapKeys = cmd == 31;
        return;
    case 40:
        return Send_HideDesktop(nullptr);
    case 41:
        return Send_ShowDesktop(nullptr);
    case 50:
        // Only a colour index that 51 saved is given back: the host's own colours, never 256.
        if (FColorIndexSaved)
            ChgDesktop_ColorLimit(FSavedColorIndex);
        return;
    case 51: {
        const std::uint8_t current = HostParams().ColorLimit;
        // With the limit already at 0, a repeated 51 returns before saving, so the index kept for
        // 50 is not overwritten with 0.
        if (current == 0)
            return;
        FSavedColorIndex = current;
        FColorIndexSaved = true;
        ChgDesktop_ColorLimit(0);
        return;
    }
    default:
        return;
    }
}

// --- state queries ---

int TRmtPDesktopControlUI::ScreenWidth() const
{
    std::lock_guard guard(FLock);
    return FScreenReady ? FPlayback.Image()->Width() : 0;
}

int TRmtPDesktopControlUI::ScreenHeight() const
{
    std::lock_guard guard(FLock);
    return FScreenReady ? FPlayback.Image()->Height() : 0;
}

bool TRmtPDesktopControlUI::ScreenReady() const
{
    std::lock_guard guard(FLock);
    return FScreenReady;
}

bool TRmtPDesktopControlUI::InControl() const
{
    std::lock_guard guard(FLock);
    return FMouseControl || FKeyboardControl;
}

double TRmtPDesktopControlUI::Scale() const
{
    std::lock_guard guard(FLock);
    return FState.Scale;
}

// --- taking and giving back control ---

int TRmtPDesktopControlUI::ToHost(int local, int extent) const
{
    // Halves go to the even neighbour. The last local pixel of a scaled picture would map one past
    // the host's screen, which the host drops: positions stay on the screen.
    const int host = int(std::nearbyint(local / FState.Scale));
    // At scale 2 on a host 100 wide, local 5 gives 2.5 and becomes 2, local 7 gives 3.5 and
    // becomes 4, and local 199 gives 99.5, rounds to 100 and is held at 99. Without a known extent
    // only negative positions are corrected.
    return extent > 0 ? std::clamp(host, 0, extent - 1) : std::max(host, 0);
}

// The caller holds FLock. The result says whether to push the clipboard, not whether control is
// held: it is false when the mode forbids control, when the mouse was held already, and when the
// keyboard was held first, since the clipboard went out then.
bool TRmtPDesktopControlUI::TakeMouseControl()
{
    if (FControlMode == TRmtPDesktopControlMode::rmtpNoControl || FMouseControl)
        return false;
    FMouseControl = true;
    return !FKeyboardControl;
}

bool TRmtPDesktopControlUI::TakeKeyboardControl()
{
    if (FControlMode == TRmtPDesktopControlMode::rmtpNoControl || FKeyboardControl)
        return false;
    FKeyboardControl = true;
    return !FMouseControl;
}

// The first click in manual mode sets FMouseControl and pushes the clipboard; a key after it sets
// FKeyboardControl without a second push.
bool TRmtPDesktopControlUI::TakeControlToSend(bool keyboard, QObject *sender, const std::function<void()> &underLock)
{
    bool push = false;
    {
        std::lock_guard guard(FLock);
        if (!FScreenReady)
            return false;
        push = keyboard ? TakeKeyboardControl() : TakeMouseControl();
        // Reads the flag itself, because the take methods also return false when control was
        // already held.
        if (!(keyboard ? FKeyboardControl : FMouseControl))
            return false;
        if (underLock)
            underLock();
    }
    // Sent after unlocking but before the caller sends its input, so the clipboard goes out ahead
    // of the click or key that took control.
    if (push)
        TRmtAbsPDesktopControlUI::Send_Clipboard(sender);
    return true;
}

namespace {

// One bit per button, so FPressed can hold several at once: left and middle together give 5. Other
// buttons give 0 and leave FPressed unchanged.
int ButtonBit(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

} // namespace

void TRmtPDesktopControlUI::Send_MouseDown(int x, int y, Qt::KeyboardModifiers shift, Qt::MouseButton button,
                                           QObject *sender)
{
    int hostX = 0, hostY = 0;
    // The lambda runs under FLock, so the image size and the scale used for mapping cannot change
    // halfway. FLastX and FLastY keep the local position, which is what Send_MouseMove compares.
    const bool send = TakeControlToSend(false, sender, [&] {
        hostX = ToHost(x, FPlayback.Image()->Width());
        hostY = ToHost(y, FPlayback.Image()->Height());
        FLastX = x;
        FLastY = y;
        FPressed |= ButtonBit(button);
    });
    if (send)
        TRmtAbsPDesktopControlUI::Send_MouseDown(hostX, hostY, shift, button, sender);
}

void TRmtPDesktopControlUI::Send_MouseUp(int x, int y, Qt::KeyboardModifiers shift, Qt::MouseButton button,
                                         QObject *sender)
{
    int hostX = 0, hostY = 0;
    {
        std::lock_guard guard(FLock);
        // Unlike a press, a release never takes control; without mouse control it is dropped.
        if (!FScreenReady || !FMouseControl)
            return;
        hostX = ToHost(x, FPlayback.Image()->Width());
        hostY = ToHost(y, FPlayback.Image()->Height());
        FLastX = x;
        FLastY = y;
        FPressed &= ~ButtonBit(button);
    }
    TRmtAbsPDesktopControlUI::Send_MouseUp(hostX, hostY, shift, button, sender);
}

void TRmtPDesktopControlUI::Send_MouseMove(int x, int y, Qt::KeyboardModifiers shift, QObject *sender)
{
    bool push = false, move = false;
    int hostX = 0, hostY = 0;
    {
        std::lock_guard guard(FLock);
        if (!FScreenReady)
            return;
        const bool byMove = FControlMode == TRmtPDesktopControlMode::rmtpFullControl ||
                            FControlMode == TRmtPDesktopControlMode::rmtpTotalControl;
        if (byMove && !FMouseControl) {
            // No real position matches -1, so the move that takes control is sent even when the
            // pointer is still where it was last recorded.
            FLastX = FLastY = -1;
            // Always takes control here, as byMove rules out rmtpNoControl and the flag was just
            // tested. In the manual and automatic modes a move is sent only once a press or the
            // wheel has taken control.
            push = TakeMouseControl();
        }
        // Moves that do not change the local position are not sent.
        if (FMouseControl && (x != FLastX || y != FLastY)) {
            move = true;
            hostX = ToHost(x, FPlayback.Image()->Width());
            hostY = ToHost(y, FPlayback.Image()->Height());
            FLastX = x;
            FLastY = y;
        }
    }
    if (push)
        TRmtAbsPDesktopControlUI::Send_Clipboard(sender);
    if (move)
        TRmtAbsPDesktopControlUI::Send_MouseMove(hostX, hostY, shift, sender);
}

void TRmtPDesktopControlUI::Send_MouseWheel(int wheel, Qt::KeyboardModifiers shift, QObject *sender)
{
    if (TakeControlToSend(false, sender))
        TRmtAbsPDesktopControlUI::Send_MouseWheel(wheel, shift, sender);
}

void TRmtPDesktopControlUI::Send_KeyDown(std::uint16_t key, Qt::KeyboardModifiers shift, std::int32_t keyData,
                                         QObject *sender, const QString &text)
{
    const bool send = TakeControlToSend(true, sender, [&] {
        // Records which modifiers are down on the host, so that ReleaseLocked can let them up.
        // Other keys leave the flags as they are.
        FShiftHeld |= key == VK::Shift;
        FCtrlHeld |= key == VK::Control;
        FAltHeld |= key == VK::Menu;
        FLeftWinHeld |= key == VK::LeftWin;
        FRightWinHeld |= key == VK::RightWin;
    });
    if (send)
        TRmtAbsPDesktopControlUI::Send_KeyDown(key, shift, keyData, sender, text);
}

void TRmtPDesktopControlUI::Send_KeyUp(std::uint16_t key, Qt::KeyboardModifiers shift, std::int32_t keyData,
                                       QObject *sender, const QString &text)
{
    bool tabDown = false;
    // Even a key release takes control when the mode allows it, for instance when the key went
    // down before the screen was ready.
    const bool send = TakeControlToSend(true, sender, [&] {
        FShiftHeld &= key != VK::Shift;
        FCtrlHeld &= key != VK::Control;
        FAltHeld &= key != VK::Menu;
        FLeftWinHeld &= key != VK::LeftWin;
        FRightWinHeld &= key != VK::RightWin;
        // The window never sees a plain Tab go down (focus moves), so its down goes with the up.
        tabDown = key == VK::Tab && !FCtrlHeld;
    });
    if (!send)
        return;
    if (tabDown)
        TRmtAbsPDesktopControlUI::Send_KeyDown(key, shift, keyData, sender, text);
    TRmtAbsPDesktopControlUI::Send_KeyUp(key, shift, keyData, sender, text);
}

void TRmtPDesktopControlUI::Send_KeyRaw(std::uint8_t makeCode, std::uint8_t flags, std::uint8_t reserved,
                                        std::uint8_t vkey, std::uint32_t message, std::uint32_t extraInformation,
                                        QObject *sender)
{
    if (TakeControlToSend(true, sender))
        TRmtAbsPDesktopControlUI::Send_KeyRaw(makeCode, flags, reserved, vkey, message, extraInformation, sender);
}

// The caller holds FLock and passes the result to SendRelease after unlocking. Key steps are added
// only if the keyboard was held; the clipboard is fetched if either control was held. With left
// Windows and Alt down the steps are Windows up, Alt up, Alt down, Alt up.
TRmtPDesktopControlUI::ReleaseSteps TRmtPDesktopControlUI::ReleaseLocked()
{
    ReleaseSteps steps;
    if (FMouseControl || FKeyboardControl) {
        FMouseControl = false;
        FPressed = 0;
        if (FKeyboardControl) {
            FKeyboardControl = false;
            const auto up = [&steps](bool held, std::uint16_t key) {
                if (held)
                    steps.Keys.push_back({false, key});
            };
            up(FLeftWinHeld, VK::LeftWin);
            up(FRightWinHeld, VK::RightWin);
            up(FShiftHeld, VK::Shift);
            up(FCtrlHeld, VK::Control);
            if (FAltHeld) // down and up again, so the host does not open its menu bar
                steps.Keys.insert(steps.Keys.end(), {{false, VK::Menu}, {true, VK::Menu}, {false, VK::Menu}});
        }
        steps.GetClipboard = true;
    }
    // Outside the test above, so the flags are cleared even when no control was held.
    FShiftHeld = FCtrlHeld = FAltHeld = FLeftWinHeld = FRightWinHeld = false;
    FPressed = 0;
    return steps;
}

void TRmtPDesktopControlUI::SendRelease(const ReleaseSteps &steps, QObject *sender)
{
    // Calls the base methods directly. The overrides of this class would find the control flags
    // cleared and take control again in any mode but rmtpNoControl.
    for (const auto &[down, key] : steps.Keys) {
        if (down)
            TRmtAbsPDesktopControlUI::Send_KeyDown(key, Qt::NoModifier, 0, sender);
        else
            TRmtAbsPDesktopControlUI::Send_KeyUp(key, Qt::NoModifier, 0, sender);
    }
    if (steps.GetClipboard)
        Get_Clipboard(sender);
}

void TRmtPDesktopControlUI::ReleaseControl(QObject *sender)
{
    ReleaseSteps steps;
    {
        std::lock_guard guard(FLock);
        steps = ReleaseLocked();
    }
    SendRelease(steps, sender);
}

// --- commands ---

void TRmtPDesktopControlUI::Send_SpecialKey(const QByteArray &name, QObject *sender)
{
    if (Module())
        Module()->Send_SpecialKey(UserName(), name, sender);
}

// These commands bypass TakeControlToSend, so they work in view-only mode and before a screen has
// arrived. Without a module they do nothing.
#define ORLIN_LINK_COMMAND(name)                                                                                       \
    void TRmtPDesktopControlUI::name(QObject *sender)                                                                  \
    {                                                                                                                  \
        if (Module())                                                                                                  \
            Module()->name(UserName(), sender);                                                                        \
    }
ORLIN_LINK_COMMAND(Send_AltTab)
ORLIN_LINK_COMMAND(Send_CtrlAltDel)
ORLIN_LINK_COMMAND(Send_Copy)
ORLIN_LINK_COMMAND(Send_HideDesktop)
ORLIN_LINK_COMMAND(Send_ShowDesktop)
ORLIN_LINK_COMMAND(Send_RefreshDesktop)
ORLIN_LINK_COMMAND(Send_BlankScreen)
ORLIN_LINK_COMMAND(Send_ChangeHangul)
ORLIN_LINK_COMMAND(Send_ToggleAero)
#undef ORLIN_LINK_COMMAND

void TRmtPDesktopControlUI::Send_LockInputs(QObject *sender, bool locked)
{
    if (Module())
        Module()->Send_LockInputs(UserName(), sender, locked);
}

void TRmtPDesktopControlUI::Send_Dialog(QObject *sender, const QString &text)
{
    if (Module())
        Module()->Send_Dialog(UserName(), sender, text);
}

// --- the parameter batch ---

void TRmtPDesktopControlUI::ChgDesktop_Begin()
{
    if (FChgCount++ == 0)
        FChgCall = std::make_unique<TRmtFunctionInfo>(MsgChangeDesk);
}

void TRmtPDesktopControlUI::ChgDesktop_End(QObject *sender)
{
    // An End without a Begin is ignored, and an inner End only lowers the count.
    if (FChgCount <= 0 || --FChgCount > 0)
        return;
    // Moving the call out leaves FChgCall empty before anything is sent, ready for the next Begin.
    std::unique_ptr<TRmtFunctionInfo> call = std::move(FChgCall);
    TRmtPDesktopControl *module = Module();
    // Without a host or a client the batch is dropped.
    if (module && module->Client() && !UserName().isEmpty())
        module->Client()->SendToUser(sender, UserName(), std::move(call));
}

// Wraps one field in its own pair. Alone it sends a message at once; inside an open batch the
// count goes from 1 to 2 and back, so the field just joins the others.
void TRmtPDesktopControlUI::ChgDesktop_Field(const std::function<void(TRmtFunctionInfo &)> &set)
{
    ChgDesktop_Begin();
    try {
        set(*FChgCall);
    } catch (...) {
        // Keeps the count balanced when the setter throws. Otherwise it would never get back to 0
        // and no later batch would be sent.
        ChgDesktop_End(nullptr);
        throw;
    }
    ChgDesktop_End(nullptr);
}

void TRmtPDesktopControlUI::ChgDesktop_EncoderClassName(const QString &name)
{
    // A byte string: the only type a host applies.
    ChgDesktop_Field([&](TRmtFunctionInfo &call) { call.SetString(ParamEncoder, name.toUtf8()); });
}

// Each setter goes through ChgDesktop_Field and passes its value on without a range check, so
// limits beyond those of the parameter type are up to the caller.
#define ORLIN_CHG_FIELD(name, type, setter, field)                                                                     \
    void TRmtPDesktopControlUI::name(type value)                                                                       \
    {                                                                                                                  \
        ChgDesktop_Field([&](TRmtFunctionInfo &call) { call.setter(field, value); });                                  \
    }
ORLIN_CHG_FIELD(ChgDesktop_AllMonitors, bool, SetBoolean, ParamMonitors)
ORLIN_CHG_FIELD(ChgDesktop_LayeredWindows, bool, SetBoolean, ParamLayered)
ORLIN_CHG_FIELD(ChgDesktop_UseMouseDriver, bool, SetBoolean, ParamMouseDriver)
ORLIN_CHG_FIELD(ChgDesktop_ColorLimit, std::uint8_t, SetInteger, ParamColor)
ORLIN_CHG_FIELD(ChgDesktop_ColorLowLimit, std::uint8_t, SetInteger, ParamColorLow)
ORLIN_CHG_FIELD(ChgDesktop_ColorReducePercent, int, SetInteger, ParamColorPercent)
ORLIN_CHG_FIELD(ChgDesktop_FrameRate, std::uint8_t, SetInteger, ParamFrame)
ORLIN_CHG_FIELD(ChgDesktop_SendScreenInBlocks, std::uint8_t, SetInteger, ParamBlocks)
ORLIN_CHG_FIELD(ChgDesktop_SendScreenRefineBlocks, std::uint8_t, SetInteger, ParamRefineBlocks)
ORLIN_CHG_FIELD(ChgDesktop_SendScreenRefineDelay, int, SetInteger, ParamRefineDelay)
ORLIN_CHG_FIELD(ChgDesktop_SendScreenSizeLimit, std::uint8_t, SetInteger, ParamSizeLimit)
#undef ORLIN_CHG_FIELD
