// The two channels of the portal client: the outgoing queue sent by "Put", and the answers of "Get".
#include "remote/Lib/RmtPortalCli.h"

#include "core/LogThread.h"
#include "remote/Lib/RmtZLib.h"

namespace {

// Normal leaves the switch and shares the final return with any value outside the enumeration, so
// every input yields a level.
TRmtCompressLevel ZLevel(TrmtpCompressLevel level)
{
    switch (level) {
    case TrmtpCompressLevel::rmtpCompMax:
        return TRmtCompressLevel::cMax;
    case TrmtpCompressLevel::rmtpCompFast:
        return TRmtCompressLevel::cFast;
    case TrmtpCompressLevel::rmtpCompOff:
        return TRmtCompressLevel::cNone;
    case TrmtpCompressLevel::rmtpCompNormal:
        break;
    }
    return TRmtCompressLevel::cDefault;
}

void LogGetError(const QString &message)
{
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TRmtPortalCli.GET > %1").arg(message));
}

} // namespace

// Counts from 1 to 99 and then starts again at 1: after 98 comes 99, and after 99 the sum reaches
// 100 and gives 1. FSequence starts at 0, but 0 is not handed out.
int TRmtPortalCli::NextSequence()
{
    FSequence = FSequence + 1 >= 100 ? 1 : FSequence + 1;
    return FSequence;
}

void TRmtPortalCli::EnsureQueue()
{
    if (!FQueue)
        FQueue = std::make_unique<TRmtDataSet>();
}

// Serialises the message data kept aside for the last row, compresses it and stores it in that
// row's "d" field. It must run before another row is appended, because it writes to whatever row
// is last. Rows without message data, such as group changes, leave the code empty and get no "d".
void TRmtPortalCli::PackQueue()
{
    QByteArray code;
    if (FLastIsArray && FLastArray)
        FLastArray->to_Code(code);
    else if (!FLastTarget.isEmpty() && FLastCall)
        FLastCall->to_Code(code);
    if (!code.isEmpty() && FQueue) {
        FQueue->Last();
        FQueue->SetString(QStringLiteral("d"), ZCompress_str(code, ZLevel(DataCompress)));
    }
    // Forgetting the target ends the merging: the next message to the same user opens a new row
    // instead of joining one that is already packed.
    FLastArray.reset();
    FLastCall.reset();
    FLastIsArray = false;
    FLastTarget.clear();
    FLastIsGroup = false;
}

// Closes the previous row before opening the next, so at most one row at a time has unpacked data.
// A caller that sends a message sets FLastCall and FLastTarget after this call, since packing
// clears them.
void TRmtPortalCli::AppendRow(const QString &field, const QString &value, const QString &field2, const QString &value2)
{
    if (FQueue)
        PackQueue();
    EnsureQueue();
    FQueue->Append();
    FQueue->SetText(field, value);
    if (!field2.isEmpty())
        FQueue->SetText(field2, value2);
}

// Consecutive calls to one user share a row. The first call to "A" opens the row and waits in
// FLastCall, the second turns it into an array of two, and the third is added at index 2. A
// message to anyone else, or a group change, packs the row, so the order between targets is kept.
void TRmtPortalCli::SendToUser(QObject *sender, const QString &user, std::unique_ptr<TRmtFunctionInfo> data)
{
    std::unique_lock lock(FLock);
    EnsureQueue();
    if (FLastIsGroup || user != FLastTarget) {
        AppendRow(QStringLiteral("to"), user);
        FLastCall = std::move(data);
        FLastTarget = user;
    } else {
        if (!FLastIsArray) {
            FLastArray = std::make_unique<TRmtArray>();
            // The waiting call moves to index 0, so the array keeps the calls in the order they
            // were sent.
            FLastArray->SetObject(0, std::move(FLastCall));
            FLastIsArray = true;
        }
        FLastArray->SetObject(FLastArray->GetCount(), std::move(data));
    }
    SendIfIdle(sender, lock);
}

// Each group message gets its own row, even when the same group follows itself. FLastIsGroup keeps
// a later message to a user of the same name from being merged into this row.
void TRmtPortalCli::SendToGroup(QObject *sender, const QString &group, std::unique_ptr<TRmtFunctionInfo> data)
{
    std::unique_lock lock(FLock);
    AppendRow(QStringLiteral("fn"), group);
    FLastCall = std::move(data);
    FLastIsGroup = true;
    FLastTarget = group;
    SendIfIdle(sender, lock);
}

void TRmtPortalCli::AddUserToGroup(QObject *sender, const QString &user, const QString &group)
{
    std::unique_lock lock(FLock);
    AppendRow(QStringLiteral("s"), group, QStringLiteral("user"), user);
    SendIfIdle(sender, lock);
}

void TRmtPortalCli::RemoveUserFromGroup(QObject *sender, const QString &user, const QString &group)
{
    std::unique_lock lock(FLock);
    AppendRow(QStringLiteral("u"), group, QStringLiteral("user"), user);
    SendIfIdle(sender, lock);
}

void TRmtPortalCli::RemoveGroup(QObject *sender, const QString &group)
{
    std::unique_lock lock(FLock);
    AppendRow(QStringLiteral("uf"), group);
    SendIfIdle(sender, lock);
}

void TRmtPortalCli::LeaveUserGroup(QObject *sender, const QString &user, const QString &group)
{
    std::unique_lock lock(FLock);
    AppendRow(QStringLiteral("t"), group, QStringLiteral("user"), user);
    SendIfIdle(sender, lock);
}

void TRmtPortalCli::SendNow(QObject *sender)
{
    std::unique_lock lock(FLock);
    // Creating the queue even when it is empty makes SendQueue issue a "Put" without rows; with no
    // queue at all it would stop early.
    EnsureQueue();
    SendIfIdle(sender, lock);
}

// When a "Put" is under way, a batch is open or the login is missing, the rows simply stay queued
// and the caller's lock is released as it goes out of scope.
void TRmtPortalCli::SendIfIdle(QObject *sender, std::unique_lock<std::mutex> &lock)
{
    if (FSending || FHoldCount != 0 || !FLoggedIn)
        return;
    // FSending is claimed under the lock, so two threads cannot both start a "Put". The lock must
    // then be released, because SendQueue takes the same non-recursive mutex.
    FSending = true;
    lock.unlock();
    SendQueue(sender, false);
}

void TRmtPortalCli::BeginSendBatch()
{
    std::lock_guard guard(FLock);
    ++FHoldCount;
}

void TRmtPortalCli::EndSendBatch(QObject *sender)
{
    std::unique_lock lock(FLock);
    // Batches nest: with two open, the first end lowers the count from 2 to 1 and returns, and the
    // second brings it to 0 and sends what has gathered.
    if (FHoldCount-- != 1)
        return;
    SendIfIdle(sender, lock);
}

// Returns true to the first caller and false to later ones until SendQueue builds the next "Put"
// and clears FPrepared.
bool TRmtPortalCli::TryBeginSend()
{
    std::lock_guard guard(FLock);
    if (FPrepared)
        return false;
    FPrepared = true;
    return true;
}

// Expects FSending to be set by the caller already. The send cycle runs without the lock, so rows
// queued during it are appended, not sent separately, and still travel in this "Put". With no
// queue, the claim on FSending is given back at once.
void TRmtPortalCli::SendQueue(QObject *sender, bool calledInEvent)
{
    DoSendCycle(sender);
    std::unique_lock lock(FLock);
    if (!FQueue) {
        FSending = false;
        return;
    }
    PackQueue();
    TRmtFunctionInfo *call = FPutModule.Data()->NewFunction(QStringLiteral("Put"));
    call->SetInteger(QStringLiteral("x"), NextSequence());
    // Moving the queue out leaves FQueue null, so rows added from now on start a fresh data set
    // for the following "Put".
    call->SetAsObject(QStringLiteral("p"), std::move(FQueue));
    FPrepared = false;
    lock.unlock();
    // From inside an event only when it is the Put connection's own.
    auto *connection = dynamic_cast<TRmtConnection *>(sender);
    const bool own = connection && connection == FPutModule.Client();
    FPutModule.Call(&FResPut, calledInEvent && own, own ? connection : nullptr);
}

void TRmtPortalCli::HandleGetAnswer(QObject *sender, TRmtRecord &answer)
{
    FHandingOut = true;
    // The open batch holds back whatever handlers queue while the answer is handed out; the
    // matching EndSendBatch then sends it together. An exception ends the hand-out and skips
    // DoReceiveDone, but the batch is still closed.
    BeginSendBatch();
    try {
        DoReceiveStart(sender);
        // One running total for the whole answer, so many small blocks are bounded as well as a
        // single large one.
        qsizetype inflated = 0;
        for (qsizetype i = 0; i < answer.GetFieldCount(); ++i) {
            const QString from = answer.GetFieldName(i);
            auto *items = dynamic_cast<TRmtArray *>(answer.GetObject(from));
            for (qsizetype k = 0; items && k < items->GetCount(); ++k)
                ReceiveItem(sender, from, items->GetObject(k), inflated);
        }
        DoReceiveDone(sender);
    } catch (const std::exception &e) {
        LogGetError(QString::fromUtf8(e.what()));
    }
    FHandingOut = false;
    EndSendBatch(sender);
}

// The kind of the item decides its meaning: a Boolean is a user's login state, a Record a login
// with details or a group change, and a String a compressed block of calls. Other kinds are
// ignored.
void TRmtPortalCli::ReceiveItem(QObject *sender, const QString &from, TRmtValueObject *item, qsizetype &inflated)
{
    if (!item)
        return;
    switch (item->GetType()) {
    case TRmtValueKind::Boolean: {
        const bool loggedIn = RmtAccess::Boolean(item, RmtAccess::ValuePrefix);
        if (loggedIn) {
            bool known;
            {
                std::lock_guard guard(FUsersLock);
                known = FLoggedUsers.GetObject(from) != nullptr;
            }
            // The event runs after the lock is released, so a handler may itself need FUsersLock.
            // A user who already has a record is not announced again.
            if (!known)
                DoUserLoggedIn(sender, from);
        } else {
            {
                std::lock_guard guard(FUsersLock);
                FLoggedUsers.SetAsObject(from, nullptr);
            }
            DoUserLoggedOut(sender, from);
        }
        return;
    }
    case TRmtValueKind::Record: {
        auto *record = static_cast<TRmtRecord *>(item);
        const auto flag = [record](const char *name) {
            const QString field = QString::fromLatin1(name);
            try {
                // A missing field, or one that cannot be read as a Boolean, counts as false and
                // does not end the hand-out.
                return record->GetObject(field) && record->GetBoolean(field);
            } catch (const std::exception &) {
                return false;
            }
        };
        if (flag("isLogin")) {
            {
                std::lock_guard guard(FUsersLock);
                auto *info = dynamic_cast<TRmtRecord *>(record->GetObject(QStringLiteral("userinfo")));
                // A record held already is not replaced in place (that raises): a new login of a
                // known user replaces the older one.
                FLoggedUsers.SetAsObject(from, nullptr);
                // The record is copied because the answer keeps its own. Without "userinfo" an
                // empty record is stored, so the user still counts as known.
                FLoggedUsers.SetAsObject(from, info ? info->copyOf() : std::make_unique<TRmtRecord>());
            }
            DoUserLoggedIn(sender, from);
            return;
        }
        const QString group =
            record->GetObject(QStringLiteral("fn")) ? record->GetText(QStringLiteral("fn")) : QString();
        const QString user =
            record->GetObject(QStringLiteral("user")) ? record->GetText(QStringLiteral("user")) : QString();
        const bool mine = from.compare(FLoginUserName, Qt::CaseInsensitive) == 0;
        if (flag("on"))
            mine ? DoUserJoinedMyGroup(sender, group, record, user) : DoJoinedUsersGroup(sender, group, record, user);
        else if (flag("off"))
            mine ? DoUserLeftMyGroup(sender, group, record, user) : DoLeftUsersGroup(sender, group, record, user);
        return;
    }
    case TRmtValueKind::String:
        ReceiveBlock(sender, from, RmtAccess::String(item, RmtAccess::ValuePrefix), inflated);
        return;
    default:
        return;
    }
}

void TRmtPortalCli::ReceiveBlock(QObject *sender, const QString &from, const QByteArray &block, qsizetype &inflated)
{
    QByteArray code;
    try {
        // Each block may use only what earlier ones left: after 10 MiB, the next is limited to 6
        // MiB of the 16.
        code = ZDecompress_str(block, 0, std::min(MaxInflatedBytes, MaxInflatedBytes - inflated));
    } catch (const std::exception &e) {
        // A block past the bound (or broken) is dropped; the rest of the answer is still handled.
        LogGetError(QStringLiteral("block from %1 dropped: %2").arg(from, QString::fromUtf8(e.what())));
        return;
    }
    // Counted before parsing, so a block that inflates but turns out unreadable still uses up its
    // share.
    inflated += code.size();
    std::unique_ptr<TRmtValue> value;
    try {
        value = TRmtValue::FromCode(code);
    } catch (const std::exception &e) {
        LogGetError(QStringLiteral("block from %1 unreadable: %2").arg(from, QString::fromUtf8(e.what())));
        return;
    }
    if (!value)
        return;
    // The counterpart of PackQueue, which writes either one call or an array of calls. The value
    // owns the calls, so the pointers given to the handlers are valid only until this method
    // returns.
    if (value->GetType() == TRmtValueKind::FunctionCall) {
        DoDataReceived(sender, from, value->GetFunctionInfo());
    } else if (value->GetType() == TRmtValueKind::Array) {
        TRmtArray *calls = value->GetArray();
        for (qsizetype i = 0; i < calls->GetCount(); ++i) {
            if (auto *call = dynamic_cast<TRmtFunctionInfo *>(calls->GetObject(i)))
                DoDataReceived(sender, from, call);
        }
    }
}
