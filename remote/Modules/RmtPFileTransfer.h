#pragma once
// The file transfer module: moves files and folders between two users of the gateway, lists the
// peer's drives and folders and carries simple file commands. One module serves both ends; the
// controlled computer runs it with BeTheHost, the viewer without. The two users are connected for
// files while the viewing user is a member of the host's group "file".
//
// Received files go only below the inbox (or, with the upload-anywhere right, below an existing
// folder the peer names); see InboxWriter.

#include "remote/Lib/PortalModules.h"
#include "remote/Modules/InboxWriter.h"

#include <QHash>
#include <array>
#include <functional>
#include <memory>
#include <mutex>

class TRmtPFileTransfer;
class TRmtAbsPFileTransferUI;

using TRmtPFileTransUserEvent = std::function<void(TRmtPFileTransfer *sender, const QString &user)>;
using TRmtPFileTransFolderEvent = std::function<void(TRmtPFileTransfer *sender, const QString &user,
                                                     const QString &fileName, const QString &path, qint64 size)>;
using TRmtPFileTransCallEvent =
    std::function<void(TRmtPFileTransfer *sender, const QString &user, TRmtFunctionInfo *data)>;
using TRmtPFileTransListEvent = std::function<void(TRmtPFileTransfer *sender, const QString &user,
                                                   const QString &folderName, TRmtDataSet *data)>;
using TRmtPFileTransError =
    std::function<void(TRmtPFileTransfer *sender, const QString &fileName, const QString &msg)>;

// The rights a peer may hold here, each a plain setting and its _Super twin.
enum class TRmtFileRight : std::uint8_t {
    Browse,         // GAllowBrowse
    Download,       // GAllowDownload: this end sends to the peer
    Upload,         // GAllowUpload: the peer sends here
    UploadAnywhere, // GUploadAnywhere
    FileMove,
    FileRename,
    FileDelete,
    FolderCreate,
    FolderMove,
    FolderRename,
    FolderDelete,
    ShellExecute,
    Count
};

class TRmtPFileTransfer : public TRmtPModule
{
public:
    static constexpr int RightCount = int(TRmtFileRight::Count);

    TRmtPFileTransfer();
    ~TRmtPFileTransfer() override;

    // --- settings ---
    bool BeTheHost = false;
    bool GwStoreParams = false;
    bool AccessControl = true;
    QString FileInboxPath;
    int MinSendChunkSize = 4096;
    int MaxSendChunkSize = 102400;
    bool GetRight(TRmtFileRight right, bool super) const;
    // Stores the change on the gateway first when GwStoreParams is set and a client is attached.
    void SetRight(TRmtFileRight right, bool super, bool value);
    // The stored key of a right and whether it is stored inverted ("No..." keys).
    static QString StoredKey(TRmtFileRight right, bool super, bool *inverted = nullptr);

    // --- events ---
    TRmtPFileTransUserEvent OnNewUI, On_FileTransInit, On_FileTransOpen, On_FileTransClose;
    TRmtPFileTransFolderEvent On_FileSendStart, On_FileSend, On_FileSendUpdate, On_FileSendStop, On_FileSendCancel,
        On_FileRecvStart, On_FileRecv, On_FileRecvStop, On_FileRecvCancel;
    TRmtPFileTransCallEvent On_CallReceived;
    TRmtPFileTransListEvent On_FileList;
    TRmtPFileTransError On_FileError;

    // --- rights ---
    bool Can(TRmtFileRight right, const QString &user) const;
    bool CanDownload(const QString &u) const { return Can(TRmtFileRight::Download, u); }
    bool CanUpload(const QString &u) const { return Can(TRmtFileRight::Upload, u); }
    bool CanUploadAnywhere(const QString &u) const { return Can(TRmtFileRight::UploadAnywhere, u); }
    bool CanBrowse(const QString &u) const { return Can(TRmtFileRight::Browse, u); }

    // --- operations ---
    void Open(const QString &userName, QObject *sender);
    void Close(const QString &userName, QObject *sender);
    void Send(const QString &userName, const QString &fileName, const QString &folder, QObject *sender);
    void Fetch(const QString &userName, const QString &fileName, const QString &folder, QObject *sender);
    void CancelSend(const QString &userName, const QString &fileName, const QString &folder, QObject *sender);
    void CancelFetch(const QString &userName, const QString &fileName, const QString &folder, QObject *sender);
    // The message takes data.
    void Call(const QString &userName, TRmtValuePtr data, QObject *sender);
    void GetFileList(const QString &userName, const QString &folderName, const QString &fileMask, QObject *sender);
    void RunFile(const QString &userName, const QString &fileName, const QString &params, QObject *sender);
    void DeleteItem(const QString &userName, const QString &fileName, QObject *sender);
    void MoveItem(const QString &userName, const QString &fileName, const QString &newName, QObject *sender);
    void RenameItem(const QString &userName, const QString &fileName, const QString &newName, QObject *sender);
    void CreateFolder(const QString &userName, const QString &folderName, QObject *sender);
    void RequestShowWindow(const QString &userName, QObject *sender);

    // --- UI table ---
    void LinkUI(TRmtAbsPFileTransferUI *link);
    void UnlinkUI(TRmtAbsPFileTransferUI *link);
    TRmtAbsPFileTransferUI *HoldUI(const QString &user);
    void ReleaseUI(TRmtAbsPFileTransferUI *link);
    int LockCount(const TRmtAbsPFileTransferUI *link) const;

    // --- what the portal client calls ---
    bool SendCheck(QObject *sender) override;
    void SendPrepare(QObject *sender) override;
    void SendExecute(QObject *sender) override;
    void HandleLogOut(QObject *sender) override;
    void HandleError(QObject *sender, TRmtValue *data) override;
    void HandleFatalError(QObject *sender, TRmtValue *data) override;
    void HandleStart(QObject *sender, TRmtValue *data) override;
    void HandleParams(QObject *sender, TRmtValue *data) override;
    void HandleUserJoinedMyGroup(QObject *sender, const QString &group, const QString &user) override;
    void HandleUserLeftMyGroup(QObject *sender, const QString &group, const QString &user) override;
    void HandleJoinedUsersGroup(QObject *sender, const QString &group, const QString &user) override;
    void HandleLeftUsersGroup(QObject *sender, const QString &group, const QString &user) override;
    void HandleDataReceived(QObject *sender, const QString &from, TRmtFunctionInfo *call) override;

    // For tests: items in the send queue.
    int ActiveSends() const;

private:
    void HandleMessage(QObject *sender, const QString &from, TRmtFunctionInfo *call);
    friend class TRmtAbsPFileTransferUI;

    // One file command's handler; see RmtPFileTransferCommands.cpp.
    void HandleFileCommand(QObject *sender, const QString &from, TRmtFunctionInfo *call);
    void HandleFileCommandGuarded(QObject *sender, const QString &from, TRmtFunctionInfo *call);
    void ReceivePutFile(QObject *sender, const QString &from, TRmtFunctionInfo *call);
    void ReceiveFile(QObject *sender, const QString &from, TRmtFunctionInfo *call);
    // The folder a received "to" names when it may be used: empty when none, nullopt when refused.
    std::optional<QString> Destination(const QString &from, const QString &to) const;
    void SendErrorMessage(QObject *sender, const QString &user, const QString &text, const QString &path);
    void SendMessage(QObject *sender, const QString &user, std::unique_ptr<TRmtFunctionInfo> call);
    bool MayOpenChannel(QObject *sender, const QString &user);

    // Sending (RmtPFileTransferSend.cpp).
    void ResumePendingSends(const QString &user, QObject *sender);
    bool StartPreparedSend(const QString &user, const QString &path, int id);
    bool SendNextChunk(QObject *sender, qint64 &budget, qint64 &half);
    qint64 DropSendItem(const QString &user, const QString &name, const QString &folder);
    void CancelUserSends(const QString &user);
    void ClearTransfers();

    // Events (RmtPFileTransferEvents.cpp).
    void Event_FileTransInit(QObject *sender, const QString &user);
    void Event_FileTransOpen(QObject *sender, const QString &user);
    void Event_FileTransClose(QObject *sender, const QString &user);
    enum class Folder : std::uint8_t {
        ReadStart,
        Read,
        ReadStop,
        ReadCancel,
        WriteStart,
        Write,
        WriteStop,
        WriteCancel
    };
    void Event_Folder(Folder kind, QObject *sender, const QString &user, qint64 size, const QString &folder,
                      const QString &path);
    void Event_FileReadUpdate(QObject *sender, const QString &user);
    void Event_FileError(QObject *sender, const QString &user, const QString &msg, const QString &fileName);
    void Event_CallReceived(QObject *sender, const QString &user, TRmtFunctionInfo *data);
    void Event_FileList(QObject *sender, const QString &user, TRmtDataSet *data, const QString &folder);
    void ChannelEvent(QObject *sender, const QString &event, const QString &user,
                      const TRmtPFileTransUserEvent &handler, void (TRmtAbsPFileTransferUI::*notify)(QObject *),
                      bool newUI, const QString &newUIEvent);
    void NotifyAll(void (TRmtAbsPFileTransferUI::*notify)(QObject *));

    std::array<std::array<bool, 2>, RightCount> FRights{};

    // Guards the transfer lists below.
    mutable std::mutex FTransferLock;
    TRmtRecord FHostedUsers;
    TRmtRecord FPendingSends;  // user -> array of {"file", "to"}
    TRmtRecord FPreparedSends; // user -> array of item records by id
    TRmtArray FOutgoingItems;
    int FActiveSends = 0;
    TRmtRecord FUpdatedUsers;
    QStringList FUpdateList;
    bool FWantSend = false;
    bool FSendThisCycle = false;

    // Guards the UI table and the links' lock counts.
    mutable std::mutex FUILock;
    QHash<QString, TRmtAbsPFileTransferUI *> FUITable;

    // Received files; used from the receiving thread only, under its own lock.
    std::mutex FInboxLock;
    InboxWriter FInbox;
};

// A user interface's link to the module for one peer user.
class TRmtAbsPFileTransferUI : public TRmtPortalComponent
{
public:
    TRmtAbsPFileTransferUI() = default;
    TRmtAbsPFileTransferUI(const TRmtAbsPFileTransferUI &) = delete;
    TRmtAbsPFileTransferUI &operator=(const TRmtAbsPFileTransferUI &) = delete;
    ~TRmtAbsPFileTransferUI() override;

    TRmtPFileTransfer *Module() const { return FModule; }
    // Raises without a UserName.
    void SetModule(TRmtPFileTransfer *module);
    QString UserName() const { return FUserName; }
    // Raises when cleared while linked; re-registers under the new name.
    void SetUserName(const QString &name);

    virtual void Call_LogOut(QObject *sender) = 0;
    virtual void Call_Error(QObject *sender) = 0;
    virtual void Call_Init(QObject *sender) = 0;
    virtual void Call_Open(QObject *sender) = 0;
    virtual void Call_Close(QObject *sender) = 0;
    virtual void Call_ReadStart(QObject *sender, const QString &fileName, const QString &path, qint64 size) = 0;
    virtual void Call_Read(QObject *sender, const QString &fileName, const QString &path, qint64 size) = 0;
    virtual void Call_ReadUpdate(QObject *sender) = 0;
    virtual void Call_ReadStop(QObject *sender, const QString &fileName, const QString &path, qint64 size) = 0;
    virtual void Call_ReadCancel(QObject *sender, const QString &fileName, const QString &path, qint64 size) = 0;
    virtual void Call_WriteStart(QObject *sender, const QString &fileName, const QString &path, qint64 size) = 0;
    virtual void Call_Write(QObject *sender, const QString &fileName, const QString &path, qint64 size) = 0;
    virtual void Call_WriteStop(QObject *sender, const QString &fileName, const QString &path, qint64 size) = 0;
    virtual void Call_WriteCancel(QObject *sender, const QString &fileName, const QString &path, qint64 size) = 0;
    virtual void Call_CallReceived(QObject *sender, TRmtFunctionInfo *data) = 0;
    virtual void Call_FileList(QObject *sender, const QString &folderName, TRmtDataSet *data) = 0;

    void Open(QObject *sender);
    void Close(QObject *sender);
    // True when the link may go now; False when a module call runs on it: Call_LogOut follows.
    bool UnlinkAndClose(QObject *sender);
    void Send(const QString &fileName, const QString &folder, QObject *sender);
    void Fetch(const QString &fileName, const QString &folder, QObject *sender);
    void CancelSend(const QString &fileName, const QString &folder, QObject *sender);
    void CancelFetch(const QString &fileName, const QString &folder, QObject *sender);
    void Call(TRmtValuePtr data, QObject *sender);
    void GetFileList(const QString &folderName, const QString &fileMask, QObject *sender);
    void CreateFolder(const QString &folderName, QObject *sender);
    void RenameItem(const QString &fileName, const QString &newName, QObject *sender);
    void DeleteItem(const QString &fileName, QObject *sender);
    void MoveItem(const QString &fileName, const QString &newName, QObject *sender);
    void RunFile(const QString &fileName, const QString &params, QObject *sender);

private:
    friend class TRmtPFileTransfer;
    bool Ready() const { return FModule && !FUserName.isEmpty(); }

    TRmtPFileTransfer *FModule = nullptr;
    QString FUserName;
    int FLockCount = 0; // under the module's UILock
    bool FClosing = false;
};
