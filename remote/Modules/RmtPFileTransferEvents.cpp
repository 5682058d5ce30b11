// The module's events, the UI table and the UI link base.

#include "remote/Modules/RmtPFileTransfer.h"

#include "remote/Lib/RmtErrors.h"

namespace {

// One row for each Folder kind: the event name, the module's handler and the link's method.
// Pointers to members let one static table serve every module instance.
struct FolderEventInfo
{
    const char *name;
    TRmtPFileTransFolderEvent TRmtPFileTransfer::*handler;
    void (TRmtAbsPFileTransferUI::*notify)(QObject *, const QString &, const QString &, qint64);
};

} // namespace

// Common path of the events that concern a user and not an item. The module event comes first,
// then the user's link is held, notified and released. With newUI set and no link present, OnNewUI
// gets one chance to create and link one, and the table is asked again; if there is still none,
// the event ends quietly.
void TRmtPFileTransfer::ChannelEvent(QObject *sender, const QString &event, const QString &user,
                                     const TRmtPFileTransUserEvent &handler,
                                     void (TRmtAbsPFileTransferUI::*notify)(QObject *), bool newUI,
                                     const QString &newUIEvent)
{
    TRmtValue data(std::make_unique<TRmtTextValue>(user));
    // The last argument tells whether a handler is set. Calling an empty std::function throws, so
    // the lambda may only run when it is true.
    CallModuleEvent(sender, event, &data, [&](TRmtValue *) { handler(this, user); }, bool(handler));
    TRmtAbsPFileTransferUI *link = HoldUI(user);
    if (!link && newUI) {
        TRmtValue uiData(std::make_unique<TRmtTextValue>(user));
        CallModuleEvent(sender, newUIEvent, &uiData, [&](TRmtValue *) { OnNewUI(this, user); }, bool(OnNewUI));
        link = HoldUI(user);
    }
    if (!link)
        return;
    // The hold must be given back on a throw too. Otherwise the lock count would never return to 0
    // and a closing link would wait for its Call_LogOut forever.
    try {
        (link->*notify)(sender);
    } catch (...) {
        ReleaseUI(link);
        throw;
    }
    ReleaseUI(link);
}

void TRmtPFileTransfer::Event_FileTransInit(QObject *sender, const QString &user)
{
    ChannelEvent(sender, QStringLiteral("FileTransInit"), user, On_FileTransInit, &TRmtAbsPFileTransferUI::Call_Init,
                 true, QStringLiteral("NewUI"));
}

void TRmtPFileTransfer::Event_FileTransOpen(QObject *sender, const QString &user)
{
    ChannelEvent(sender, QStringLiteral("FileTransOpen"), user, On_FileTransOpen, &TRmtAbsPFileTransferUI::Call_Open,
                 true, QStringLiteral("FileTransOpen"));
}

// Does not ask for a new UI: a user without a link has nothing to close.
void TRmtPFileTransfer::Event_FileTransClose(QObject *sender, const QString &user)
{
    ChannelEvent(sender, QStringLiteral("FileTransClose"), user, On_FileTransClose,
                 &TRmtAbsPFileTransferUI::Call_Close, false, QString());
}

// The wrapper is built only when On_FileSendUpdate is set. A wrapper always counts as a set
// handler, so building it regardless would announce a handler that is not there.
void TRmtPFileTransfer::Event_FileReadUpdate(QObject *sender, const QString &user)
{
    // The update names no item: its handler gets the user alone.
    ChannelEvent(
        sender, QStringLiteral("FileReadUpdate"), user,
        On_FileSendUpdate ? TRmtPFileTransUserEvent([this](TRmtPFileTransfer *, const QString &u) {
            On_FileSendUpdate(this, u, QString(), QString(), 0);
        })
                          : TRmtPFileTransUserEvent(),
        &TRmtAbsPFileTransferUI::Call_ReadUpdate, false, QString());
}

// "Read" kinds are for items this end sends, "Write" kinds for items it receives. Unlike
// ChannelEvent it never asks for a new UI; without a link only the module event is raised.
void TRmtPFileTransfer::Event_Folder(Folder kind, QObject *sender, const QString &user, qint64 size,
                                     const QString &folder, const QString &path)
{
    // The rows are indexed by the value of Folder, so their order must follow the enum: WriteStart
    // is 4 and picks "FileWriteStart" with On_FileRecvStart. A new kind needs its row at the same
    // position.
    static const FolderEventInfo infos[] = {
        {"FileReadStart", &TRmtPFileTransfer::On_FileSendStart, &TRmtAbsPFileTransferUI::Call_ReadStart},
        {"FileRead", &TRmtPFileTransfer::On_FileSend, &TRmtAbsPFileTransferUI::Call_Read},
        {"FileReadStop", &TRmtPFileTransfer::On_FileSendStop, &TRmtAbsPFileTransferUI::Call_ReadStop},
        {"FileReadCancel", &TRmtPFileTransfer::On_FileSendCancel, &TRmtAbsPFileTransferUI::Call_ReadCancel},
        {"FileWriteStart", &TRmtPFileTransfer::On_FileRecvStart, &TRmtAbsPFileTransferUI::Call_WriteStart},
        {"FileWrite", &TRmtPFileTransfer::On_FileRecv, &TRmtAbsPFileTransferUI::Call_Write},
        {"FileWriteStop", &TRmtPFileTransfer::On_FileRecvStop, &TRmtAbsPFileTransferUI::Call_WriteStop},
        {"FileWriteCancel", &TRmtPFileTransfer::On_FileRecvCancel, &TRmtAbsPFileTransferUI::Call_WriteCancel},
    };
    const FolderEventInfo &info = infos[std::size_t(kind)];
    const TRmtPFileTransFolderEvent &handler = this->*info.handler;
    TRmtValue data;
    TRmtRecord *record = data.NewRecord();
    record->SetText(QStringLiteral("user"), user);
    record->SetText(QStringLiteral("path"), path);
    record->SetText(QStringLiteral("folder"), folder);
    record->SetLargeInt(QStringLiteral("size"), size);
    // Mind the order: this method takes folder before path, while handlers and links get the
    // item's path first and the folder second.
    CallModuleEvent(
        sender, QString::fromLatin1(info.name), &data, [&](TRmtValue *) { handler(this, user, path, folder, size); },
        bool(handler));
    TRmtAbsPFileTransferUI *link = HoldUI(user);
    if (!link)
        return;
    try {
        (link->*info.notify)(sender, path, folder, size);
    } catch (...) {
        ReleaseUI(link);
        throw;
    }
    ReleaseUI(link);
}

// Errors go to the module event and On_FileError only, not to the user's link. The handler is not
// told the user; only the event record carries it.
void TRmtPFileTransfer::Event_FileError(QObject *sender, const QString &user, const QString &msg,
                                        const QString &fileName)
{
    TRmtValue data;
    TRmtRecord *record = data.NewRecord();
    record->SetText(QStringLiteral("user"), user);
    record->SetText(QStringLiteral("filename"), fileName);
    record->SetText(QStringLiteral("msg"), msg);
    record->SetText(QStringLiteral("data"), QString());
    CallModuleEvent(
        sender, QStringLiteral("FileError"), &data, [&](TRmtValue *) { On_FileError(this, fileName, msg); },
        bool(On_FileError));
}

// The record gets a copy, so the call itself stays with the caller and can still be passed to the
// handler and the link. With a null call the record has no "data" field, and handler and link
// receive null.
void TRmtPFileTransfer::Event_CallReceived(QObject *sender, const QString &user, TRmtFunctionInfo *call)
{
    TRmtValue data;
    TRmtRecord *record = data.NewRecord();
    record->SetText(QStringLiteral("user"), user);
    if (call)
        record->SetAsObject(QStringLiteral("data"), call->copyOf());
    CallModuleEvent(
        sender, QStringLiteral("CallReceived"), &data, [&](TRmtValue *) { On_CallReceived(this, user, call); },
        bool(On_CallReceived));
    TRmtAbsPFileTransferUI *link = HoldUI(user);
    if (!link)
        return;
    try {
        link->Call_CallReceived(sender, call);
    } catch (...) {
        ReleaseUI(link);
        throw;
    }
    ReleaseUI(link);
}

// Follows Event_CallReceived: a copy for the record, the original list for handler and link, and
// null for both when the message held no list.
void TRmtPFileTransfer::Event_FileList(QObject *sender, const QString &user, TRmtDataSet *list,
                                       const QString &folder)
{
    TRmtValue data;
    TRmtRecord *record = data.NewRecord();
    record->SetText(QStringLiteral("user"), user);
    record->SetText(QStringLiteral("folder"), folder);
    if (list)
        record->SetAsObject(QStringLiteral("data"), list->copyOf());
    CallModuleEvent(
        sender, QStringLiteral("FileList"), &data, [&](TRmtValue *) { On_FileList(this, user, folder, list); },
        bool(On_FileList));
    TRmtAbsPFileTransferUI *link = HoldUI(user);
    if (!link)
        return;
    try {
        link->Call_FileList(sender, folder, list);
    } catch (...) {
        ReleaseUI(link);
        throw;
    }
    ReleaseUI(link);
}

// --- UI table ---

void TRmtPFileTransfer::LinkUI(TRmtAbsPFileTransferUI *link)
{
    std::lock_guard guard(FUILock);
    // There is one link for each user. A newcomer displaces the old link, whose module pointer is
    // cleared so that its later calls do nothing and its destructor does not touch the table.
    TRmtAbsPFileTransferUI *old = FUITable.value(link->FUserName);
    if (old && old != link)
        old->FModule = nullptr;
    FUITable.insert(link->FUserName, link);
}

// Removes the entry only if it is this very link; a link that registered later under the same name
// stays.
void TRmtPFileTransfer::UnlinkUI(TRmtAbsPFileTransferUI *link)
{
    std::lock_guard guard(FUILock);
    if (FUITable.value(link->FUserName) == link)
        FUITable.remove(link->FUserName);
}

// Looks up and counts under one lock, so a link can not leave the table between the two steps.
// Each result that is not null needs exactly one ReleaseUI.
TRmtAbsPFileTransferUI *TRmtPFileTransfer::HoldUI(const QString &user)
{
    std::lock_guard guard(FUILock);
    TRmtAbsPFileTransferUI *link = FUITable.value(user);
    if (link)
        ++link->FLockCount;
    return link;
}

// Ends a hold and, for a link that is closing, tells it when the last one is gone. With two holds
// open when UnlinkAndClose returned false, the first release brings the count to 1 and does
// nothing, the second brings it to 0 and calls Call_LogOut.
void TRmtPFileTransfer::ReleaseUI(TRmtAbsPFileTransferUI *link)
{
    bool logOut = false;
    {
        std::lock_guard guard(FUILock);
        logOut = --link->FLockCount == 0 && link->FClosing;
    }
    // Called outside the lock, since the link may call back into the module and FUILock can not be
    // taken twice by one thread. The link may be gone afterwards, so nothing may use it after this
    // call.
    if (logOut)
        link->Call_LogOut(nullptr);
}

int TRmtPFileTransfer::LockCount(const TRmtAbsPFileTransferUI *link) const
{
    std::lock_guard guard(FUILock);
    return link->FLockCount;
}

// Works on a copy of the names, so that the links are notified without FUILock held. A link that
// left the table in the meantime is skipped because HoldUI returns null for it.
void TRmtPFileTransfer::NotifyAll(void (TRmtAbsPFileTransferUI::*notify)(QObject *))
{
    QStringList users;
    {
        std::lock_guard guard(FUILock);
        users = FUITable.keys();
    }
    for (const QString &user : std::as_const(users)) {
        TRmtAbsPFileTransferUI *link = HoldUI(user);
        if (!link)
            continue;
        (link->*notify)(nullptr);
        ReleaseUI(link);
    }
}

// --- the UI link ---

TRmtAbsPFileTransferUI::~TRmtAbsPFileTransferUI()
{
    // A closing link was already taken out of the table by UnlinkAndClose.
    if (FModule && !FClosing)
        FModule->UnlinkUI(this);
}

// Null detaches the link. The name is checked before anything changes, so a raised error leaves
// the old link as it was.
void TRmtAbsPFileTransferUI::SetModule(TRmtPFileTransfer *module)
{
    if (module == FModule)
        return;
    if (module && FUserName.isEmpty())
        throw ERmtPlain(QStringLiteral("Set \"UserName\" before linking to RmtPFileTransfer"));
    if (FModule && !FClosing)
        FModule->UnlinkUI(this);
    FClosing = false;
    FModule = module;
    if (FModule)
        FModule->LinkUI(this);
}

void TRmtAbsPFileTransferUI::SetUserName(const QString &name)
{
    if (name == FUserName)
        return;
    if (name.isEmpty() && FModule)
        throw ERmtPlain(QStringLiteral("Can not clear \"UserName\" while linked to RmtPFileTransfer"));
    // Has to run before the name changes: UnlinkUI searches by the current name, and the entry
    // under the old one would otherwise stay behind.
    if (FModule)
        FModule->UnlinkUI(this);
    FUserName = name;
    if (FModule)
        FModule->LinkUI(this);
}

// Leaves the table first and counts the holds afterwards: HoldUI can no longer find the link, so
// the count can only fall from there. The peer is closed in both cases; the result only tells
// whether the owner may delete the link at once.
bool TRmtAbsPFileTransferUI::UnlinkAndClose(QObject *sender)
{
    if (FUserName.isEmpty() || !FModule || FClosing)
        return true;
    TRmtPFileTransfer *module = FModule;
    module->UnlinkUI(this);
    const int locks = module->LockCount(this);
    module->Close(FUserName, sender);
    if (locks == 0) {
        // With no module left, the destructor has nothing to undo.
        FModule = nullptr;
        return true;
    }
    // FModule stays set while calls are still running on the link. From here on the ReleaseUI that
    // brings the count to 0 calls Call_LogOut.
    FClosing = true;
    return false;
}

// This and the methods below forward to the module with the link's own user name. Without a
// module, for example after another link took over the user, they do nothing and report nothing.
void TRmtAbsPFileTransferUI::Open(QObject *sender)
{
    if (Ready())
        FModule->Open(FUserName, sender);
}

void TRmtAbsPFileTransferUI::Close(QObject *sender)
{
    if (Ready())
        FModule->Close(FUserName, sender);
}

void TRmtAbsPFileTransferUI::Send(const QString &fileName, const QString &folder, QObject *sender)
{
    if (Ready())
        FModule->Send(FUserName, fileName, folder, sender);
}

void TRmtAbsPFileTransferUI::Fetch(const QString &fileName, const QString &folder, QObject *sender)
{
    if (Ready())
        FModule->Fetch(FUserName, fileName, folder, sender);
}

void TRmtAbsPFileTransferUI::CancelSend(const QString &fileName, const QString &folder, QObject *sender)
{
    if (Ready())
        FModule->CancelSend(FUserName, fileName, folder, sender);
}

void TRmtAbsPFileTransferUI::CancelFetch(const QString &fileName, const QString &folder, QObject *sender)
{
    if (Ready())
        FModule->CancelFetch(FUserName, fileName, folder, sender);
}

// Ownership passes to the module; when the link is not ready, data is released here unsent.
void TRmtAbsPFileTransferUI::Call(TRmtValuePtr data, QObject *sender)
{
    if (Ready())
        FModule->Call(FUserName, std::move(data), sender);
}

void TRmtAbsPFileTransferUI::GetFileList(const QString &folderName, const QString &fileMask, QObject *sender)
{
    if (Ready())
        FModule->GetFileList(FUserName, folderName, fileMask, sender);
}

void TRmtAbsPFileTransferUI::CreateFolder(const QString &folderName, QObject *sender)
{
    if (Ready())
        FModule->CreateFolder(FUserName, folderName, sender);
}

void TRmtAbsPFileTransferUI::RenameItem(const QString &fileName, const QString &newName, QObject *sender)
{
    if (Ready())
        FModule->RenameItem(FUserName, fileName, newName, sender);
}

void TRmtAbsPFileTransferUI::DeleteItem(const QString &fileName, QObject *sender)
{
    if (Ready())
        FModule->DeleteItem(FUserName, fileName, sender);
}

// Moving and renaming are separate rights, for files as for folders, so one may be refused where
// the other is allowed.
void TRmtAbsPFileTransferUI::MoveItem(const QString &fileName, const QString &newName, QObject *sender)
{
    if (Ready())
        FModule->MoveItem(FUserName, fileName, newName, sender);
}

void TRmtAbsPFileTransferUI::RunFile(const QString &fileName, const QString &params, QObject *sender)
{
    if (Ready())
        FModule->RunFile(FUserName, fileName, params, sender);
}
