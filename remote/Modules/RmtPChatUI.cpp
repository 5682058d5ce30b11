// The chat window's link to the chat module.

#include "remote/Lib/RmtErrors.h"
#include "remote/Modules/RmtPChat.h"

TRmtAbsPChatUI::~TRmtAbsPChatUI()
{
    // Once CloseQuery has put off the closing, the window is already unlinked, so UnlinkUI must
    // not run a second time.
    if (FModule && !FClosePending)
        FModule->UnlinkUI(this);
}

void TRmtAbsPChatUI::SetModule(TRmtPChat *module)
{
    if (module == FModule)
        return;
    // The module receives just the window pointer, so the name has to be in place before LinkUI
    // runs.
    if (module && FUserName.isEmpty())
        throw ERmtPlain(QStringLiteral("Set \"UserName\" before linking to RmtPChat"));
    if (FModule && !FClosePending)
        FModule->UnlinkUI(this);
    FClosePending = false;
    FModule = module;
    if (FModule)
        FModule->LinkUI(this);
}

void TRmtAbsPChatUI::SetUserName(const QString &name)
{
    if (name == FUserName)
        return;
    if (name.isEmpty() && FModule)
        throw ERmtPlain(QStringLiteral("Can not clear \"UserName\" while linked to RmtPChat"));
    // Unlinking happens while the old name still stands; changing the name first would leave the
    // module looking at the new one.
    if (FModule)
        FModule->UnlinkUI(this);
    FUserName = name;
    if (FModule)
        FModule->LinkUI(this);
}

void TRmtAbsPChatUI::Open(QObject *sender)
{
    if (Ready())
        FModule->Open(FUserName, sender);
}

void TRmtAbsPChatUI::Close(QObject *sender)
{
    if (Ready())
        FModule->Close(FUserName, sender);
}

void TRmtAbsPChatUI::Send(const QString &msg, QObject *sender)
{
    if (Ready())
        FModule->Send(FUserName, msg, sender);
}

bool TRmtAbsPChatUI::CloseQuery(QObject *)
{
    if (!Ready() || FClosePending)
        return true;
    TRmtPChat *module = FModule;
    module->UnlinkUI(this);
    module->Close(FUserName, nullptr);
    int busy;
    {
        // The module changes the busy count under this same lock. It is read after UnlinkUI
        // because a window still linked could be picked up by another call.
        std::lock_guard guard(module->FRegistryLock);
        busy = FBusy;
    }
    if (busy == 0) {
        FModule = nullptr;
        return true;
    }
    // FModule stays set while that call runs, since Raise goes through it.
    FClosePending = true;
    return false;
}

void TRmtPChatUI::SetActive(bool value)
{
    if (value) {
        Open(nullptr);
    } else {
        // With the count at zero first, a CallClose that follows raises no Close event.
        FOpenCount = 0;
        Close(nullptr);
    }
}

void TRmtPChatUI::Raise(QObject *sender, const char *event, const TRmtPChatUIEvent &handler)
{
    // The lambda captures by reference, so it has to run before Raise returns.
    if (Module())
        Module()->CallUIEvent(
            sender, QString::fromLatin1(event), this, [&](TRmtValue *) { handler(this); }, bool(handler));
    else if (handler)
        handler(this);
}

void TRmtPChatUI::CallInit(QObject *sender)
{
    Raise(sender, "Init", OnInit);
}

void TRmtPChatUI::CallOpen(QObject *sender)
{
    // Opens are counted: two CallOpen and two CallClose raise one Open and one Close.
    if (FOpenCount++ == 0)
        Raise(sender, "Open", OnOpen);
}

void TRmtPChatUI::CallClose(QObject *sender)
{
    if (FOpenCount > 0 && --FOpenCount == 0)
        Raise(sender, "Close", OnClose);
}

void TRmtPChatUI::CallError(QObject *sender)
{
    // Dropping the whole count lets the next CallOpen raise Open again.
    FOpenCount = 0;
    Raise(sender, "Error", OnError);
}

void TRmtPChatUI::CallLogOut(QObject *sender)
{
    FOpenCount = 0;
    Raise(sender, "Logout", OnLogOut);
}

void TRmtPChatUI::CallUserJoined(QObject *sender, const QString &user)
{
    // Handlers receive just the window, so the received values are stored before the event is
    // raised.
    Recv_User = user;
    Raise(sender, "UserJoined", OnUserJoined);
}

void TRmtPChatUI::CallUserLeft(QObject *sender, const QString &user)
{
    Recv_User = user;
    Raise(sender, "UserLeft", OnUserLeft);
}

void TRmtPChatUI::CallMessage(QObject *sender, const QString &user, const QString &msg)
{
    Recv_User = user;
    Recv_Message = msg;
    Raise(sender, "Message", OnMessage);
}
