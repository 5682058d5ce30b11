// Sending items: announcing them, the queue of items being sent and the send cycle that reads
// their files chunk by chunk, and cancelling.

#include "remote/Modules/RmtPFileTransfer.h"

#include "core/LogThread.h"
#include "remote/Lib/FileAccess.h"
#include "remote/Lib/PortalClient.h"
#include "remote/Modules/RmtFileUtils.h"

namespace {

// Both texts go in through one arg call, so a percent marker inside the exception text is left as
// it stands.
void LogStep(const char *step, const std::exception &e)
{
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TRmtPFileTransfer.SendNextChunk > %1: %2")
                                                 .arg(QLatin1StringView(step), QString::fromUtf8(e.what())));
}

// Runs one step, logging what it raises under the step's name before passing it on.
template<class Step> auto Logged(const char *name, Step &&step)
{
    // The exception is passed on after logging, so a failing step still ends SendNextChunk and the
    // guards there release the lock.
    try {
        return step();
    } catch (const std::exception &e) {
        LogStep(name, e);
        throw;
    }
}

// Copy of an item's fields taken under FTransferLock, so that ReadStart events can be raised after
// the unlock without touching an item that may be gone by then.
struct Started
{
    QString user, path, folder, to;
    qint64 size;
};

} // namespace

// Announces a file or folder with a putfile message, or parks the request for ResumePendingSends
// when the user is not active. No file content is read here: the item waits in FPreparedSends
// until StartPreparedSend moves it to the outgoing queue. When CanDownload says no, the call ends
// without an error.
void TRmtPFileTransfer::Send(const QString &userName, const QString &fileName, const QString &folder,
                             QObject *sender)
{
    if (!CanDownload(userName))
        return;
    if (!IsActiveUser(userName)) {
        {
            std::lock_guard guard(FTransferLock);
            TRmtArray *pending = FPendingSends.GetArray(userName);
            if (!pending)
                pending = FPendingSends.NewArray(userName);
            TRmtRecord *entry = pending->NewRecord(pending->GetCount());
            entry->SetText(QStringLiteral("file"), fileName);
            entry->SetText(QStringLiteral("to"), folder);
        }
        // The block above has released the lock, so whatever Open sets off can take it again.
        Open(userName, sender);
        return;
    }
    // The separator stays with the folder: in "C:\docs\a.txt" it is at index 7, giving folder
    // "C:\docs\" and path "a.txt". SendNextChunk relies on this when it joins folder and file name
    // directly.
    const qsizetype cut = RmtFileUtils::LastSeparator(fileName);
    auto item = std::make_unique<TRmtRecord>();
    item->SetText(QStringLiteral("user"), userName);
    item->SetText(QStringLiteral("path"), fileName.mid(cut + 1));
    item->SetText(QStringLiteral("folder"), fileName.left(cut + 1));
    item->SetText(QStringLiteral("to"), folder);
    TRmtDataSet *files = item->NewDataSet(QStringLiteral("files"));
    // The files are listed before the lock is taken, so a large folder does not hold up the send
    // cycle.
    item->SetLargeInt(QStringLiteral("size"), RmtFileUtils::ListItemFiles(fileName, *files));
    auto putfile = std::make_unique<TRmtFunctionInfo>(QStringLiteral("putfile"));
    {
        std::lock_guard guard(FTransferLock);
        TRmtArray *prepared = FPreparedSends.GetArray(userName);
        if (!prepared)
            prepared = FPreparedSends.NewArray(userName);
        // The id is the item's index in this user's array, and StartPreparedSend looks it up by
        // that index. Reading the count and storing the item under one lock keeps two sends from
        // sharing an id.
        const qsizetype id = prepared->GetCount();
        putfile->SetInteger(QStringLiteral("id"), std::int32_t(id));
        putfile->SetText(QStringLiteral("path"), item->GetText(QStringLiteral("path")));
        putfile->SetText(QStringLiteral("to"), folder);
        putfile->SetLargeInt(QStringLiteral("size"), item->GetLargeInt(QStringLiteral("size")));
        // The item is moved away here, so its path and size must already be in putfile.
        prepared->SetObject(id, std::move(item));
    }
    SendMessage(sender, userName, std::move(putfile));
}

// Replays the parked requests of a user. The whole list is taken out under the lock and walked
// without it, because Send locks for itself. If the user is still not active, Send parks the
// entries in a fresh list and not in the one being walked, so the loop ends.
void TRmtPFileTransfer::ResumePendingSends(const QString &user, QObject *sender)
{
    TRmtValuePtr detached;
    {
        std::lock_guard guard(FTransferLock);
        if (FPendingSends.GetValueType(user) == std::uint8_t(TRmtValueKind::Array))
            detached = FPendingSends.Extract(user);
    }
    auto *entries = dynamic_cast<TRmtArray *>(detached.get());
    for (qsizetype i = 0; entries && i < entries->GetCount(); ++i) {
        auto *entry = dynamic_cast<TRmtRecord *>(entries->GetObject(i));
        if (entry)
            Send(user, entry->GetText(QStringLiteral("file")), entry->GetText(QStringLiteral("to")), sender);
    }
}

// Moves an announced item to the end of the outgoing queue. An unknown user, an id out of range,
// an emptied slot or a path other than the announced one gives false and changes nothing.
bool TRmtPFileTransfer::StartPreparedSend(const QString &user, const QString &path, int id)
{
    std::lock_guard guard(FTransferLock);
    auto *prepared = dynamic_cast<TRmtArray *>(FPreparedSends.GetObject(user));
    if (!prepared || id < 0 || id >= prepared->GetCount())
        return false;
    auto *item = dynamic_cast<TRmtRecord *>(prepared->GetObject(id));
    if (!item || item->GetText(QStringLiteral("path")) != path)
        return false;
    TRmtValuePtr taken = prepared->Detach(id);
    FOutgoingItems.SetObject(FOutgoingItems.GetCount(), std::move(taken));
    // FWantSend makes SendCheck report work. FActiveSends counts the queued items, so code that
    // takes an item out of the queue has to lower it too.
    FWantSend = true;
    ++FActiveSends;
    return true;
}

// Starts a send cycle by clearing what the last one left; SendPrepare and then SendExecute build
// on that. The result tells whether there is work.
bool TRmtPFileTransfer::SendCheck(QObject *)
{
    std::lock_guard guard(FTransferLock);
    FUpdateList.clear();
    FSendThisCycle = false;
    return FWantSend;
}

// Decides under the lock what SendExecute will do: which users get a read update and whether files
// are read in this cycle.
void TRmtPFileTransfer::SendPrepare(QObject *)
{
    std::lock_guard guard(FTransferLock);
    if (!FWantSend)
        return;
    for (qsizetype i = 0; i < FUpdatedUsers.GetFieldCount(); ++i) {
        const QString name = FUpdatedUsers.GetFieldName(i);
        if (FUpdatedUsers.GetObject(name) && FUpdatedUsers.GetBoolean(name))
            FUpdateList << name;
    }
    FUpdatedUsers.Clear();
    // FWantSend drops one cycle after the last item has ended. That extra cycle is needed, because
    // the last chunk marked its user in FUpdatedUsers and the loop above has just picked up this
    // final update.
    if (FActiveSends <= 0)
        FWantSend = false;
    else
        FSendThisCycle = true;
}

void TRmtPFileTransfer::SendExecute(QObject *sender)
{
    QStringList updated;
    bool sendNow = false;
    {
        std::lock_guard guard(FTransferLock);
        // The list is taken over under the lock and its events are raised without it. They go out
        // even in a cycle that reads nothing.
        updated.swap(FUpdateList);
        sendNow = FSendThisCycle;
    }
    for (const QString &user : std::as_const(updated))
        Event_FileReadUpdate(sender, user);
    if (!sendNow)
        return;
    // Both limits fall by the bytes read, so half runs low first and ends the cycle. With a
    // maximum of 100 and a minimum of 10, half starts at 50: a read of 30 leaves 20 and goes on,
    // another of 15 leaves 5 and stops. A single read may still use the whole budget.
    qint64 budget = MaxSendChunkSize;
    qint64 half = MaxSendChunkSize / 2;
    while (SendNextChunk(sender, budget, half)) {
        if (budget < MinSendChunkSize || half < MinSendChunkSize)
            break;
    }
}

// Sends one message for the outgoing item in the highest used slot; false means the queue holds no
// item. The file is read with FTransferLock held, so a cancel cannot remove the item midway, while
// the message and the events go out after the unlock.
bool TRmtPFileTransfer::SendNextChunk(QObject *sender, qint64 &budget, qint64 &half)
{
    const std::vector<Started> started = Logged("SEND.LOOP1", [&] {
        std::vector<Started> list;
        std::lock_guard guard(FTransferLock);
        for (const TRmtValuePtr &slot : FOutgoingItems.Items()) {
            auto *item = dynamic_cast<TRmtRecord *>(slot.get());
            if (!item || item->GetBoolean(QStringLiteral("start")))
                continue;
            // The flag keeps the item from being announced again by the next call.
            item->SetBoolean(QStringLiteral("start"), true);
            list.push_back({item->GetText(QStringLiteral("user")), item->GetText(QStringLiteral("path")),
                            item->GetText(QStringLiteral("folder")), item->GetText(QStringLiteral("to")),
                            item->GetLargeInt(QStringLiteral("size"))});
        }
        return list;
    });
    for (const Started &item : started)
        Event_Folder(Folder::ReadStart, sender, item.user, item.size, item.folder, item.path);

    QString user, folder, path;
    QByteArray data;
    bool ended = false;
    auto message = std::make_unique<TRmtFunctionInfo>(QStringLiteral("file"));
    std::unique_lock lock(FTransferLock);
    TRmtRecord *item = nullptr;
    qsizetype n = FOutgoingItems.GetCount() - 1;
    for (; n >= 0 && !item; --n)
        item = dynamic_cast<TRmtRecord *>(FOutgoingItems.GetObject(n));
    if (!item)
        return false;
    // The loop steps n down once more after finding the item: found in slot 2, it leaves n at 1.
    // This restores the slot number that is emptied below.
    ++n;
    TRmtDataSet *files = nullptr;
    QString name;
    qint64 size = 0, sent = 0;
    Logged("SEND.READ1", [&] {
        user = item->GetText(QStringLiteral("user"));
        folder = item->GetText(QStringLiteral("folder"));
        path = item->GetText(QStringLiteral("path"));
        const QString to = item->GetText(QStringLiteral("to"));
        // Marks the user for the next SendPrepare, which passes the name on to be reported as a
        // read update.
        FUpdatedUsers.SetBoolean(user, true);
        files = item->GetDataSet(QStringLiteral("files"));
        if (!to.isEmpty())
            message->SetText(QStringLiteral("to"), to);
        if (!files || files->GetRowCount() == 0)
            return;
        // Files are taken from the end of the list, so a finished row can be deleted and Last
        // finds the next one.
        files->Last();
        name = files->GetText(QStringLiteral("name"));
        // The file may have changed since it was listed, so its size is taken again until the
        // first bytes are sent. After that it stays fixed, because the end is found by comparing
        // sent with it.
        if (files->GetLargeInt(QStringLiteral("sent")) == 0)
            files->SetLargeInt(QStringLiteral("size"),
                               FileAccess::GetFileSizeShared(RmtFileUtils::LocalPath(folder + name)));
        size = files->GetLargeInt(QStringLiteral("size"));
        sent = files->GetLargeInt(QStringLiteral("sent"));
        message->SetText(QStringLiteral("file"), name);
        message->SetText(QStringLiteral("path"), path);
    });
    Logged("SEND.READ2", [&] {
        if (!files || files->GetRowCount() == 0) {
            // An empty folder: nothing to read, the item ends at once.
            message->SetText(QStringLiteral("path"), path);
            ended = true;
        } else {
            // A file of size 0 ends at once, with a message that has no data but still carries its
            // age and attributes.
            bool fileEnds = sent >= size;
            if (!fileEnds) {
                // Reads up to the end of the file or the budget, whichever is nearer. With size
                // 250, sent 200 and budget 100 it asks for 50, and the data and the end of the
                // file share one message.
                data = FileAccess::ReadFilePart(RmtFileUtils::LocalPath(folder + name), 0, sent,
                                                std::min(size - sent, budget));
                // Nothing read before the recorded size counts as the end, so a file that has
                // shrunk does not keep its item in the queue.
                if (data.isEmpty()) {
                    fileEnds = true;
                } else {
                    files->SetLargeInt(QStringLiteral("sent"), sent + data.size());
                    message->SetString(QStringLiteral("data"), data);
                    message->SetLargeInt(QStringLiteral("at"), sent);
                    budget -= data.size();
                    half -= data.size();
                    fileEnds = sent + data.size() == size;
                }
            }
            if (fileEnds) {
                // Age and attributes travel with the file's last message, and are copied because
                // the row is deleted next.
                message->SetObjectCopy(QStringLiteral("fage"), files->GetObject(QStringLiteral("age")));
                message->SetObjectCopy(QStringLiteral("fattr"), files->GetObject(QStringLiteral("attr")));
                files->Delete();
                ended = files->GetRowCount() == 0;
            }
        }
        if (ended) {
            // From here on the item must not be touched; the code below uses the copies of user,
            // folder and path.
            FOutgoingItems.SetObject(n, nullptr);
            --FActiveSends;
            message->SetBoolean(QStringLiteral("stop"), true);
        }
    });
    lock.unlock();
    SendMessage(sender, user, std::move(message));
    if (!data.isEmpty())
        Event_Folder(Folder::Read, sender, user, data.size(), folder, path);
    if (ended)
        Event_Folder(Folder::ReadStop, sender, user, 0, folder, path);
    return true;
}

// Drops the matching sends and tells the peer to abort. The folder given here is the target, while
// the source folder for DropSendItem is cut from fileName. The message goes out even when nothing
// matched, then with size 0.
void TRmtPFileTransfer::CancelSend(const QString &userName, const QString &fileName, const QString &folder,
                                   QObject *sender)
{
    const qsizetype cut = RmtFileUtils::LastSeparator(fileName);
    const QString name = fileName.mid(cut + 1);
    const qint64 size = DropSendItem(userName, name, fileName.left(cut + 1));
    auto call = std::make_unique<TRmtFunctionInfo>(QStringLiteral("filecmd"));
    call->SetString(QStringLiteral("c"), QByteArrayLiteral("abort"));
    call->SetText(QStringLiteral("file"), name);
    call->SetText(QStringLiteral("to"), folder);
    call->SetLargeInt(QStringLiteral("size"), size);
    SendMessage(sender, userName, std::move(call));
}

// Returns the bytes cancelled in the outgoing queue; prepared items go without being counted or
// reported. The folder is the source folder with its separator, as Send stored it. Two matching
// items of 500 bytes give 1000 and two ReadCancel events.
qint64 TRmtPFileTransfer::DropSendItem(const QString &user, const QString &name, const QString &folder)
{
    const auto matches = [&](const TRmtRecord *item) {
        return item && item->GetText(QStringLiteral("path")) == name &&
               item->GetText(QStringLiteral("folder")) == folder;
    };
    qint64 total = 0;
    std::vector<qint64> cancelled;
    std::unique_lock lock(FTransferLock);
    if (auto *prepared = dynamic_cast<TRmtArray *>(FPreparedSends.GetObject(user))) {
        for (qsizetype i = 0; i < prepared->GetCount(); ++i) {
            // The slot is set to null and not deleted, because the index of an item is the id its
            // peer was given.
            if (matches(dynamic_cast<TRmtRecord *>(prepared->GetObject(i))))
                prepared->SetObject(i, nullptr);
        }
    }
    for (qsizetype i = FOutgoingItems.GetCount() - 1; FActiveSends > 0 && i >= 0; --i) {
        auto *item = dynamic_cast<TRmtRecord *>(FOutgoingItems.GetObject(i));
        if (!matches(item) || item->GetText(QStringLiteral("user")) != user)
            continue;
        // Items carry no sent count of their own: the whole size counts.
        const qint64 size = item->GetLargeInt(QStringLiteral("size")) - item->GetLargeInt(QStringLiteral("sent"));
        total += size;
        FOutgoingItems.SetObject(i, nullptr);
        --FActiveSends;
        cancelled.push_back(size);
        if (FActiveSends <= 0) {
            FActiveSends = 0;
            // No active item is left, so the array has just empty slots and can be dropped.
            FOutgoingItems.Clear();
            break;
        }
    }
    // Raised after the lock: a handler may well ask the module something.
    lock.unlock();
    for (const qint64 size : cancelled)
        Event_Folder(Folder::ReadCancel, nullptr, user, size, folder, name);
    return total;
}

// Drops a user's prepared and outgoing items without an event or a message to the peer.
// FPendingSends is left alone, so requests waiting for the user to become active are kept.
void TRmtPFileTransfer::CancelUserSends(const QString &user)
{
    std::lock_guard guard(FTransferLock);
    FPreparedSends.SetNull(user, true);
    FUpdatedUsers.SetNull(user, true);
    for (qsizetype i = FOutgoingItems.GetCount() - 1; FActiveSends > 0 && i >= 0; --i) {
        auto *item = dynamic_cast<TRmtRecord *>(FOutgoingItems.GetObject(i));
        if (!item || item->GetText(QStringLiteral("user")) != user)
            continue;
        FOutgoingItems.SetObject(i, nullptr);
        if (--FActiveSends <= 0) {
            // A count of 0 also ends the loop, so the cleared array is not indexed again.
            FActiveSends = 0;
            FOutgoingItems.Clear();
        }
    }
}

// Forgets the transfers of all users without raising events. FUpdateList and FSendThisCycle are
// not reset here; SendCheck does that when the next cycle starts.
void TRmtPFileTransfer::ClearTransfers()
{
    std::lock_guard guard(FTransferLock);
    FOutgoingItems.Clear();
    FUpdatedUsers.Clear();
    FPreparedSends.Clear();
    FPendingSends.Clear();
    FHostedUsers.Clear();
    FActiveSends = 0;
    FWantSend = false;
}
