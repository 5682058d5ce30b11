/*
 * Opens and closes a file channel between two peers, decides who may use it, and exchanges its
 * messages. A channel is membership of the "file" group: Open adds the user or asks the host to do
 * so, and the join handlers mark the user active. HandleMessage answers the two opening messages
 * for inactive users too, and the rest only for active ones. Requests to the peer are built as
 * named calls and leave through SendMessage. FRights holds the access settings, while FHostedUsers
 * is guarded by FTransferLock and FInbox by FInboxLock.
 */
#include "remote/Modules/RmtPFileTransfer.h"

#include "core/LogThread.h"
#include "remote/Lib/PortalClient.h"
#include "remote/Lib/RmtErrors.h"

namespace {

const QString FileGroup = QStringLiteral("file");

// The stored parameter names of one right: plain for ordinary allowed users, super for super
// users.
struct RightKeys
{
    const char *plain;
    const char *super;
    // True where the stored parameter is a prohibition, so its value is the opposite of the right
    // kept in FRights.
    bool inverted;
};

// The numeric value of TRmtFileRight picks the row, so a new or moved right needs the same change
// here. A row too few would leave null names that StoredKey then reads.
constexpr RightKeys Keys[TRmtPFileTransfer::RightCount] = {
    {"NoBrowseFiles", "NoSuperBrowseFiles", true},
    {"NoDownloadFiles", "NoSuperDownloadFiles", true},
    {"NoUploadFiles", "NoSuperUploadFiles", true},
    {"UploadAnywhere", "SuperUploadAnywhere", false},
    {"FileMove", "SuperFileMove", false},
    {"FileRename", "SuperFileRename", false},
    {"FileDelete", "SuperFileDelete", false},
    {"FolderCreate", "SuperFolderCreate", false},
    {"FolderMove", "SuperFolderMove", false},
    {"FolderRename", "SuperFolderRename", false},
    {"FolderDelete", "SuperFolderDelete", false},
    {"ShellExecute", "SuperShellExecute", false},
};

std::unique_ptr<TRmtFunctionInfo> NewCall(const char *name)
{
    return std::make_unique<TRmtFunctionInfo>(QString::fromLatin1(name));
}

// Commands share the function name "filecmd"; the word in field "c" tells them apart, and the
// caller adds the arguments.
std::unique_ptr<TRmtFunctionInfo> NewCommand(const char *word)
{
    auto call = NewCall("filecmd");
    call->SetString(QStringLiteral("c"), QByteArray(word));
    return call;
}

} // namespace

// Browsing, downloading and uploading start out granted to both kinds of user. HandleParams
// changes only rights whose field arrives, so these defaults last until a stored value or SetRight
// replaces them.
TRmtPFileTransfer::TRmtPFileTransfer()
{
    for (TRmtFileRight right : {TRmtFileRight::Browse, TRmtFileRight::Download, TRmtFileRight::Upload})
        FRights[std::size_t(right)] = {true, true};
}

// The registered links can outlive the module, so their back pointers are cleared under the lock
// before the table is emptied.
TRmtPFileTransfer::~TRmtPFileTransfer()
{
    std::lock_guard guard(FUILock);
    for (TRmtAbsPFileTransferUI *link : std::as_const(FUITable))
        link->FModule = nullptr;
    FUITable.clear();
}

bool TRmtPFileTransfer::GetRight(TRmtFileRight right, bool super) const
{
    // Slot 0 is the right of ordinary allowed users, slot 1 that of super users.
    return FRights[std::size_t(right)][super ? 1 : 0];
}

QString TRmtPFileTransfer::StoredKey(TRmtFileRight right, bool super, bool *inverted)
{
    const RightKeys &keys = Keys[std::size_t(right)];
    if (inverted)
        *inverted = keys.inverted;
    return QString::fromLatin1(super ? keys.super : keys.plain);
}

// Setting the value already held does nothing, so it causes no store call. Without GwStoreParams
// or a client the change stays local.
void TRmtPFileTransfer::SetRight(TRmtFileRight right, bool super, bool value)
{
    bool &stored = FRights[std::size_t(right)][super ? 1 : 0];
    if (stored == value)
        return;
    if (GwStoreParams && Client()) {
        bool inverted = false;
        const QString key = StoredKey(right, super, &inverted);
        // For an inverted key the opposite is stored: taking the plain right of the first row away
        // (value false) writes NoBrowseFiles = true.
        Client()->StoreGParam(nullptr, key, std::make_unique<TRmtBooleanValue>(inverted ? !value : value));
    }
    stored = value;
}

// With AccessControl off everything is permitted. Otherwise the plain right is tried first, then
// the super right. Without a client the plain right alone decides, because nobody can be confirmed
// as a super user.
bool TRmtPFileTransfer::Can(TRmtFileRight right, const QString &user) const
{
    if (!AccessControl)
        return true;
    TAbsPortalClient *client = Client();
    if (GetRight(right, false) && (!client || client->IsAllowedUser(user)))
        return true;
    return GetRight(right, true) && client && client->IsSuperUser(user);
}

// Takes over stored rights from a record by comparing each field name with both keys of every
// right, ignoring case. Fields that match no key are skipped, and rights without a field keep
// their value.
void TRmtPFileTransfer::HandleParams(QObject *, TRmtValue *data)
{
    if (!GwStoreParams || !data || data->GetType() != TRmtValueKind::Record)
        return;
    const TRmtRecord *record = data->GetRecord();
    if (!record || record->GetFieldCount() < 2)
        return;
    for (qsizetype i = 0; i < record->GetFieldCount(); ++i) {
        const QString name = record->GetFieldName(i);
        for (int r = 0; r < RightCount; ++r) {
            for (bool super : {false, true}) {
                bool inverted = false;
                if (StoredKey(TRmtFileRight(r), super, &inverted).compare(name, Qt::CaseInsensitive) != 0)
                    continue;
                try {
                    const bool value = record->GetBoolean(name);
                    // Written directly and not through SetRight, which would send the received
                    // value back to the store. NoUploadFiles = true thus ends up as false here.
                    FRights[std::size_t(r)][super ? 1 : 0] = inverted ? !value : value;
                } catch (const std::exception &) {
                    // A field that is not a Boolean leaves the setting as it was.
                }
            }
        }
    }
}

int TRmtPFileTransfer::ActiveSends() const
{
    std::lock_guard guard(FTransferLock);
    return FActiveSends;
}

// --- channel ---

void TRmtPFileTransfer::SendMessage(QObject *sender, const QString &user, std::unique_ptr<TRmtFunctionInfo> call)
{
    // Without a client the call is dropped silently and freed with its pointer.
    if (Client())
        Client()->SendToUser(sender, user, std::move(call));
}

// The host adds the user to its group at once; the other side sends "files" and the host's
// HandleMessage does the adding. Either way the channel is usable only after a join handler has
// made the user active.
void TRmtPFileTransfer::Open(const QString &userName, QObject *sender)
{
    if (!Client())
        return;
    if (BeTheHost)
        Client()->AddUserToGroup(sender, userName, FileGroup);
    else
        SendMessage(sender, userName, NewCall("files"));
}

// Ends the sends first, then gives up the membership. FHostedUsers tells whose group it is: a user
// in ours is removed from it, otherwise we leave theirs.
void TRmtPFileTransfer::Close(const QString &userName, QObject *sender)
{
    CancelUserSends(userName);
    bool hosted = false;
    {
        std::lock_guard guard(FTransferLock);
        // GetObject tests that there is an entry before its Boolean is read; a user never recorded
        // counts as not hosted.
        hosted = FHostedUsers.GetObject(userName) && FHostedUsers.GetBoolean(userName);
        // Cleared under the same lock as the test, so of two concurrent calls only one sees the
        // user as hosted.
        if (hosted)
            FHostedUsers.SetBoolean(userName, false);
    }
    if (!Client())
        return;
    if (hosted)
        Client()->RemoveUserFromGroup(sender, userName, FileGroup);
    else
        Client()->LeaveUserGroup(sender, userName, FileGroup);
}

// One transfer direction is enough, but the right to browse alone is not. DoQueryAccess runs only
// after the rights have passed.
bool TRmtPFileTransfer::MayOpenChannel(QObject *sender, const QString &user)
{
    return (CanUpload(user) || CanDownload(user)) && DoQueryAccess(sender, user);
}

void TRmtPFileTransfer::HandleUserJoinedMyGroup(QObject *sender, const QString &group, const QString &user)
{
    if (group != FileGroup || !SetActiveUser(user, true))
        return;
    {
        std::lock_guard guard(FTransferLock);
        // Recorded before the events below, so a Close called from one of them already picks the
        // right group.
        FHostedUsers.SetBoolean(user, true);
    }
    DoUserJoined(sender, user);
    Event_FileTransOpen(sender, user);
    ResumePendingSends(user, sender);
}

void TRmtPFileTransfer::HandleJoinedUsersGroup(QObject *sender, const QString &group, const QString &user)
{
    if (group != FileGroup || IsActiveUser(user))
        return;
    // A refusal leaves the peer's group again through Close; the user was never made active, so no
    // open event is raised.
    if (!MayOpenChannel(sender, user)) {
        Close(user, sender);
        return;
    }
    if (!SetActiveUser(user, true))
        return;
    DoUserJoined(sender, user);
    Event_FileTransOpen(sender, user);
    ResumePendingSends(user, sender);
}

// Forgets that the user was hosted, then shares the clean-up with HandleLeftUsersGroup.
void TRmtPFileTransfer::HandleUserLeftMyGroup(QObject *sender, const QString &group, const QString &user)
{
    if (group != FileGroup)
        return;
    {
        std::lock_guard guard(FTransferLock);
        FHostedUsers.SetBoolean(user, false);
    }
    HandleLeftUsersGroup(sender, group, user);
}

void TRmtPFileTransfer::HandleLeftUsersGroup(QObject *sender, const QString &group, const QString &user)
{
    // Going inactive comes first: from here HandleMessage ignores the user's channel messages, and
    // a false result ends the handler before any clean-up or event.
    if (group != FileGroup || !SetActiveUser(user, false))
        return;
    CancelUserSends(user);
    {
        std::lock_guard guard(FInboxLock);
        FInbox.DropUser(user);
    }
    Event_FileTransClose(sender, user);
    DoUserLeft(sender, user);
}

void TRmtPFileTransfer::HandleStart(QObject *, TRmtValue *)
{
    ClearTransfers();
}

// The inbox lock is released before the links are notified, so their handlers do not run under it.
void TRmtPFileTransfer::HandleLogOut(QObject *)
{
    {
        std::lock_guard guard(FInboxLock);
        FInbox.DropAll();
    }
    NotifyAll(&TRmtAbsPFileTransferUI::Call_LogOut);
}

void TRmtPFileTransfer::HandleError(QObject *, TRmtValue *)
{
    NotifyAll(&TRmtAbsPFileTransferUI::Call_Error);
}

void TRmtPFileTransfer::HandleFatalError(QObject *, TRmtValue *)
{
    NotifyAll(&TRmtAbsPFileTransferUI::Call_Error);
}

// --- messages ---

void TRmtPFileTransfer::HandleDataReceived(QObject *sender, const QString &from, TRmtFunctionInfo *call)
{
    // A malformed field must not cost the other modules and messages of the same answer.
    try {
        HandleMessage(sender, from, call);
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TRmtPFileTransfer.HandleDataReceived > ") + QString::fromUtf8(e.what()));
    }
}

// Dispatches by function name. "files" and "showwin" come before the check for an active user
// because they may arrive while no channel is open, so they ask MayOpenChannel themselves. An
// unknown name is ignored without a reply.
void TRmtPFileTransfer::HandleMessage(QObject *sender, const QString &from, TRmtFunctionInfo *call)
{
    if (!call)
        return;
    const QString &name = call->FunctionName;
    if (name == QStringLiteral("files")) {
        if (BeTheHost && MayOpenChannel(sender, from)) {
            if (Client())
                Client()->AddUserToGroup(sender, from, FileGroup);
            // Announces only the start; Event_FileTransOpen follows from HandleUserJoinedMyGroup
            // once the user has joined.
            Event_FileTransInit(sender, from);
        }
        return;
    }
    if (name == QStringLiteral("showwin")) {
        if (BeTheHost && MayOpenChannel(sender, from))
            Event_FileTransOpen(sender, from);
        return;
    }
    // Everything else only over an open channel.
    if (!IsActiveUser(from))
        return;
    if (name == QStringLiteral("error")) {
        Event_FileError(sender, from, call->GetText(QStringLiteral("msg")), call->GetText(QStringLiteral("file")));
    } else if (name == QStringLiteral("putfile")) {
        ReceivePutFile(sender, from, call);
    } else if (name == QStringLiteral("pfile")) {
        StartPreparedSend(from, call->GetText(QStringLiteral("path")), call->GetInteger(QStringLiteral("id")));
    } else if (name == QStringLiteral("getfile")) {
        // Only the host hands files out on request; the viewer sends what its person sends.
        if (BeTheHost)
            Send(from, call->GetText(QStringLiteral("file")), call->GetText(QStringLiteral("to")), sender);
    } else if (name == QStringLiteral("file")) {
        ReceiveFile(sender, from, call);
    } else if (name == QStringLiteral("filecmd")) {
        HandleFileCommandGuarded(sender, from, call);
    }
}

// The fields match what the "error" branch of HandleMessage reads, and that branch needs an open
// channel on the receiving side.
void TRmtPFileTransfer::SendErrorMessage(QObject *sender, const QString &user, const QString &text,
                                         const QString &path)
{
    auto call = NewCall("error");
    call->SetText(QStringLiteral("file"), path);
    call->SetText(QStringLiteral("msg"), text);
    SendMessage(sender, user, std::move(call));
}

// --- commands to the peer ---

void TRmtPFileTransfer::Fetch(const QString &userName, const QString &fileName, const QString &folder,
                              QObject *sender)
{
    // A fetched file arrives on this side, so it counts as an upload by that user and needs that
    // right here. HandleMessage answers "getfile" only on the host.
    if (!CanUpload(userName))
        return;
    auto call = NewCall("getfile");
    call->SetText(QStringLiteral("file"), fileName);
    call->SetText(QStringLiteral("to"), folder);
    SendMessage(sender, userName, std::move(call));
}

// Names the transfer by the same file and folder pair that Fetch sent, so both must be passed
// unchanged.
void TRmtPFileTransfer::CancelFetch(const QString &userName, const QString &fileName, const QString &folder,
                                    QObject *sender)
{
    auto call = NewCommand("cancel");
    call->SetText(QStringLiteral("file"), fileName);
    call->SetText(QStringLiteral("to"), folder);
    SendMessage(sender, userName, std::move(call));
}

// Takes ownership of data, which travels as the object in field "i".
void TRmtPFileTransfer::Call(const QString &userName, TRmtValuePtr data, QObject *sender)
{
    auto call = NewCommand("call");
    call->SetObject(QStringLiteral("i"), std::move(data));
    SendMessage(sender, userName, std::move(call));
}

void TRmtPFileTransfer::GetFileList(const QString &userName, const QString &folderName, const QString &fileMask,
                                    QObject *sender)
{
    auto call = NewCommand("list");
    call->SetText(QStringLiteral("file"), folderName);
    // An empty mask is left out of the call altogether, not sent as an empty text.
    if (!fileMask.isEmpty())
        call->SetText(QStringLiteral("mask"), fileMask);
    SendMessage(sender, userName, std::move(call));
}

void TRmtPFileTransfer::RunFile(const QString &userName, const QString &fileName, const QString &params,
                                QObject *sender)
{
    auto call = NewCommand("run");
    call->SetText(QStringLiteral("file"), fileName);
    call->SetText(QStringLiteral("par"), params);
    SendMessage(sender, userName, std::move(call));
}

void TRmtPFileTransfer::DeleteItem(const QString &userName, const QString &fileName, QObject *sender)
{
    auto call = NewCommand("del");
    call->SetText(QStringLiteral("file"), fileName);
    SendMessage(sender, userName, std::move(call));
}

void TRmtPFileTransfer::MoveItem(const QString &userName, const QString &fileName, const QString &newName,
                                 QObject *sender)
{
    auto call = NewCommand("mov");
    call->SetText(QStringLiteral("file"), fileName);
    call->SetText(QStringLiteral("new"), newName);
    SendMessage(sender, userName, std::move(call));
}

// Carries the same fields as MoveItem; only the command word differs.
void TRmtPFileTransfer::RenameItem(const QString &userName, const QString &fileName, const QString &newName,
                                   QObject *sender)
{
    auto call = NewCommand("ren");
    call->SetText(QStringLiteral("file"), fileName);
    call->SetText(QStringLiteral("new"), newName);
    SendMessage(sender, userName, std::move(call));
}

void TRmtPFileTransfer::CreateFolder(const QString &userName, const QString &folderName, QObject *sender)
{
    auto call = NewCommand("md");
    // The folder goes in "dir", unlike the other path commands, which use "file".
    call->SetText(QStringLiteral("dir"), folderName);
    SendMessage(sender, userName, std::move(call));
}

// Sent as a call of its own and not as a "filecmd", so the host can answer it before the user is
// active.
void TRmtPFileTransfer::RequestShowWindow(const QString &userName, QObject *sender)
{
    SendMessage(sender, userName, NewCall("showwin"));
}
