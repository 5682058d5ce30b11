// A desktop window's link to the control module: linking by user name, and the commands that
// pass the window's input on under that name.
#include "remote/Lib/RmtErrors.h"
#include "remote/Modules/rmtpDesktopControl.h"

// Keeps one window registered with the module under FUserName and forwards its input with that
// name as the first argument. The name has to be set before the module, because SetModule refuses
// a module while the name is empty. SetModule and SetUserName replace the registration, and the
// forwarding methods ask Linked() for the module and do nothing when it returns null.
// UnlinkAndClose ends the link at once when FLockCount is 0; otherwise it sets FUnlinkPending,
// which SetModule clears when the module changes.
TRmtAbsPDesktopControlUI::~TRmtAbsPDesktopControlUI()
{
    try {
        // A null module passes the name check in SetModule, so this works for a window that was
        // never named. An exception that left a destructor would end the program.
        SetModule(nullptr);
    } catch (...) {
    }
}

void TRmtAbsPDesktopControlUI::SetModule(TRmtPDesktopControl *module)
{
    if (module && FUserName.isEmpty())
        throw ERmtPlain(QStringLiteral("Set \"UserName\" before linking to RmtPDesktopControl"));
    if (module == FModule)
        return;
    // With an unlink pending, UnlinkAndClose has already called UnlinkUI, so it is not called a
    // second time.
    if (FModule && !FUnlinkPending)
        FModule->UnlinkUI(this);
    FUnlinkPending = false;
    FModule = module;
    if (FModule)
        FModule->LinkUI(this);
}

void TRmtAbsPDesktopControlUI::SetUserName(const QString &name)
{
    if (name.isEmpty() && FModule)
        throw ERmtPlain(QStringLiteral("Can not clear \"UserName\" while linked to RmtPDesktopControl"));
    if (name == FUserName)
        return;
    // A link waiting to close stays out of the table.
    TRmtPDesktopControl *module = FUnlinkPending ? nullptr : FModule;
    // UnlinkUI runs while FUserName still holds the old name, and LinkUI runs after the change.
    // Renaming "a" to "b" therefore unlinks "a" and links "b"; with the assignment first, the
    // module would be asked to unlink "b".
    if (module)
        module->UnlinkUI(this);
    FUserName = name;
    if (module)
        module->LinkUI(this);
}

// True when the link is down on return, false when FModule has to stay set because FLockCount is
// not 0.
bool TRmtAbsPDesktopControlUI::UnlinkAndClose()
{
    if (FUserName.isEmpty() || !FModule || FUnlinkPending)
        return true;
    TRmtPDesktopControl *module = FModule;
    module->UnlinkUI(this);
    module->Close(FUserName, nullptr);
    // FUILock is taken after the two module calls and keeps the test of FLockCount and the change
    // that follows from it in one step.
    std::lock_guard guard(module->FUILock);
    if (FLockCount == 0) {
        FModule = nullptr;
        return true;
    }
    FUnlinkPending = true;
    return false;
}

TRmtPDesktopHostParams TRmtAbsPDesktopControlUI::HostParams() const
{
    const TRmtPDesktopControl *module = Linked();
    // Without a link the caller gets default parameters, so it need not test for a module first.
    return module ? module->HostParams(FUserName) : TRmtPDesktopHostParams();
}

void TRmtAbsPDesktopControlUI::Open(QObject *sender)
{
    if (TRmtPDesktopControl *module = Linked())
        module->Open(FUserName, sender);
}

void TRmtAbsPDesktopControlUI::Close(QObject *sender)
{
    if (TRmtPDesktopControl *module = Linked())
        module->Close(FUserName, sender);
}

void TRmtAbsPDesktopControlUI::Send_MouseDown(int x, int y, Qt::KeyboardModifiers shift, Qt::MouseButton button,
                                              QObject *sender)
{
    if (TRmtPDesktopControl *module = Linked())
        module->Send_MouseDown(FUserName, x, y, shift, button, sender);
}

void TRmtAbsPDesktopControlUI::Send_MouseUp(int x, int y, Qt::KeyboardModifiers shift, Qt::MouseButton button,
                                            QObject *sender)
{
    if (TRmtPDesktopControl *module = Linked())
        module->Send_MouseUp(FUserName, x, y, shift, button, sender);
}

void TRmtAbsPDesktopControlUI::Send_MouseMove(int x, int y, Qt::KeyboardModifiers shift, QObject *sender)
{
    if (TRmtPDesktopControl *module = Linked())
        module->Send_MouseMove(FUserName, x, y, shift, sender);
}

void TRmtAbsPDesktopControlUI::Send_MouseWheel(int wheel, Qt::KeyboardModifiers shift, QObject *sender)
{
    if (TRmtPDesktopControl *module = Linked())
        module->Send_MouseWheel(FUserName, wheel, shift, sender);
}

void TRmtAbsPDesktopControlUI::Send_KeyDown(std::uint16_t key, Qt::KeyboardModifiers shift, std::int32_t keyData,
                                            QObject *sender, const QString &text)
{
    // MapKeys is read at each key event, so a change to it takes effect with the next key.
    if (TRmtPDesktopControl *module = Linked())
        module->Send_KeyDown(FUserName, MapKeys, key, shift, keyData, sender, text);
}

void TRmtAbsPDesktopControlUI::Send_KeyUp(std::uint16_t key, Qt::KeyboardModifiers shift, std::int32_t keyData,
                                          QObject *sender, const QString &text)
{
    if (TRmtPDesktopControl *module = Linked())
        module->Send_KeyUp(FUserName, MapKeys, key, shift, keyData, sender, text);
}

void TRmtAbsPDesktopControlUI::Send_KeyRaw(std::uint8_t makeCode, std::uint8_t flags, std::uint8_t reserved,
                                           std::uint8_t vkey, std::uint32_t message, std::uint32_t extraInformation,
                                           QObject *sender)
{
    if (TRmtPDesktopControl *module = Linked())
        module->Send_KeyRaw(FUserName, makeCode, flags, reserved, vkey, message, extraInformation, sender);
}

void TRmtAbsPDesktopControlUI::Send_Clipboard(QObject *sender)
{
    if (TRmtPDesktopControl *module = Linked())
        module->Send_Clipboard(FUserName, sender);
}

void TRmtAbsPDesktopControlUI::Get_Clipboard(QObject *sender)
{
    if (TRmtPDesktopControl *module = Linked())
        module->Get_Clipboard(FUserName, sender);
}
