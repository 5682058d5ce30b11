/*
 * Collects remote calls into batches and posts each batch as one request, with the result handler
 * of each call kept at the same index. The usual path is Data to fill a value, Call to move it
 * into the batch, and Post to send it; StartCalls delays sending until the matching Post. Batch
 * state is shared or kept per thread, as BatchData decides. Login and ping calls build their own
 * requests and leave the batch alone. The property setters keep sessions, login and encryption
 * consistent with each other.
 */
#include "remote/Lib/RmtClientModule.h"

#include <QCoreApplication>
#include <QThread>

// Keys into a request's Info. LoginKey is also set in the session once a login has succeeded.
const QString TRmtClientModule::CallsKey = QStringLiteral("CLIMOD.CALL$");
const QString TRmtClientModule::LoginKey = QStringLiteral("CLIMOD.LOGIN$");
const QString TRmtClientModule::WrittenKey = QStringLiteral("ClientModule$");

namespace {

bool OnMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // With no application object every thread counts as the main one, so BatchData then gives all
    // of them the shared data.
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

TRmtResult *TRmtClientModuleCallsArray::GetResult(qsizetype index) const
{
    return index >= 0 && index < qsizetype(FResults.size()) ? FResults[std::size_t(index)] : nullptr;
}

void TRmtClientModuleCallsArray::SetResult(qsizetype index, TRmtResult *handler)
{
    // A negative index is ignored without an error, unlike in SetObject of the array itself.
    if (index < 0)
        return;
    // Grows with null entries, which GetResult reports as "no handler". The pointers are borrowed,
    // so a handler must outlive the calls that name it.
    if (index >= qsizetype(FResults.size()))
        FResults.resize(std::size_t(index) + 1, nullptr);
    FResults[std::size_t(index)] = handler;
}

TRmtClientModule::TRmtClientModule()
    : FMainContext(std::make_unique<QObject>())
{
    RecomputeKeys();
    FLoginHandler.OnReturn = [this](TRmtConnection *sender, TRmtValue *data, TRmtValue *result) {
        if (OnLoginResult)
            OnLoginResult(sender, data, result);
        // Checked after the application's handler, so what that handler leaves in result counts. A
        // missing result or an exception leaves the session unmarked.
        const bool refused = !result || result->GetType() == TRmtValueKind::Exception;
        if (!refused && sender && sender->Session())
            sender->Session()->SetBoolean(LoginKey, true);
    };
    FLoginHandler.RequestAborted = [this](TRmtConnection *sender, TRmtValue *data, TRmtValue *result) {
        if (OnLoginAborted)
            OnLoginAborted(sender, data, result);
    };
    FPingHandler.OnReturn = [this](TRmtConnection *sender, TRmtValue *data, TRmtValue *result) {
        if (OnPingResult)
            OnPingResult(sender, data, result);
        // The setting is read again with each answer, so an interval set to 0 while a ping was
        // under way ends the timer here.
        if (FAutoSessionsPing >= 1)
            ArmPing();
        else
            FPingTimer.reset();
    };
    FPingHandler.RequestAborted = [this](TRmtConnection *sender, TRmtValue *data, TRmtValue *result) {
        if (OnPingAborted)
            OnPingAborted(sender, data, result);
        // A request that is about to be posted again still needs its session, so the session is
        // closed only when no repost is pending.
        if (sender && !(sender->Request() && sender->Request()->Reposting))
            sender->CloseSession();
    };
    FObjectLinkHandler.OnReturn = [this](TRmtConnection *sender, TRmtValue *data, TRmtValue *result) {
        const auto *errors = result ? dynamic_cast<const TRmtArray *>(result->GetObject()) : nullptr;
        if (errors && errors->GetCount() > 0 && OnObjectLinkErrors)
            OnObjectLinkErrors(sender, data, result);
        // Object data is sent even when some links reported errors.
        SendObjectData();
    };
    FObjectLinkHandler.RequestAborted = [this](TRmtConnection *sender, TRmtValue *data, TRmtValue *result) {
        if (OnObjectLinkAborted)
            OnObjectLinkAborted(sender, data, result);
        ReleaseObjectManager();
        if (sender && !(sender->Request() && sender->Request()->Reposting))
            sender->CloseSession();
    };
}

TRmtClientModule::~TRmtClientModule()
{
    // The ping timer goes first: it may be queuing a request of this module right now.
    FPingTimer.reset();
    // Done in the destructor body, while the handlers and other members still exist.
    SetClient(nullptr);
    // Gives the process's slot for automatic object links back and releases the manager.
    SetObjectLinks(TRmtObjectLinkSupport::ol_None);
}

// --- properties ---

void TRmtClientModule::RecomputeKeys()
{
    // Host "SRV" and file "/mod" give "SRV/mod.$CLI-CRYPT$". Both setters must call this, or the
    // keys would still point to the previous module.
    const QString prefix = QString::fromLatin1(FModuleHost + FModuleFileName);
    FCryptKey = prefix + QStringLiteral(".$CLI-CRYPT$");
    FObjectManagerKey = prefix + QStringLiteral(".$CLI-OBJM$.");
    if (FObjectManager)
        FObjectManager->SetGroupName(FObjectManagerKey);
}

void TRmtClientModule::SetEncryptionKey(int value)
{
    if (value < 0)
        throw ERmtPlain(QStringLiteral("Negative values not allowed for EncryptionKey."));
    FEncryptionKey = value;
    // Encryption depends on sessions, so a positive key turns them on. Setting 0 also drops the
    // force flag but leaves sessions as they are.
    if (value > 0)
        SetAutoSessions(true);
    else
        FForceEncryption = false;
}

void TRmtClientModule::SetForceEncryption(bool value)
{
    FForceEncryption = value;
    if (!value)
        return;
    SetAutoSessions(true);
    // Forcing needs a nonzero key; one already set is kept.
    if (FEncryptionKey == 0)
        FEncryptionKey = 16;
}

void TRmtClientModule::SetAutoSessions(bool value)
{
    FAutoSessions = value;
    if (value)
        return;
    // Everything that depends on sessions is switched off with them. The fields are written
    // directly because the setters could turn sessions on again.
    FEncryptionKey = 0;
    FAutoLogin = false;
    FForceEncryption = false;
}

void TRmtClientModule::SetAutoLogin(bool value)
{
    FAutoLogin = value;
    if (value)
        SetAutoSessions(true);
}

void TRmtClientModule::SetAutoSessionsPing(int seconds)
{
    FAutoSessionsPing = seconds;
    // Without a running timer only the new interval is stored; nothing is started here.
    if (!FPingTimer)
        return;
    if (seconds > 0)
        ArmPing();
    else
        FPingTimer.reset();
}

void TRmtClientModule::SetModuleHost(const QByteArray &host)
{
    FModuleHost = host;
    for (char &c : FModuleHost) {
        // Only ASCII letters change, whatever the locale: "srv-1" becomes "SRV-1".
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    RecomputeKeys();
}

void TRmtClientModule::SetModuleFileName(const QByteArray &fileName)
{
    // "mod" becomes "/mod". An empty name stays empty, because Post recognises an undefined module
    // by it.
    FModuleFileName = fileName.isEmpty() || fileName.startsWith('/') ? fileName : '/' + fileName;
    RecomputeKeys();
}

// --- batches ---

TRmtClientModuleData *TRmtClientModule::BatchData(bool create)
{
    // The main thread, and every thread when HyperThreading is off, works on the one shared batch.
    if (!HyperThreading || OnMainThread())
        return &FSharedData;
    // The lock guards the map only. Each thread uses just its own entry, and the unique_ptr keeps
    // that entry's address stable while others are added, so the pointer can be used after
    // unlocking.
    std::lock_guard guard(FDataLock);
    auto found = FThreadData.find(std::this_thread::get_id());
    if (found == FThreadData.end()) {
        if (!create)
            return nullptr;
        found = FThreadData.emplace(std::this_thread::get_id(), std::make_unique<TRmtClientModuleData>()).first;
    }
    return found->second.get();
}

void TRmtClientModule::ReleaseBatchData()
{
    // Shared data is kept for the next batch. For other threads, pointers obtained from BatchData
    // or Data are invalid after the erase.
    if (!HyperThreading || OnMainThread())
        return;
    std::lock_guard guard(FDataLock);
    FThreadData.erase(std::this_thread::get_id());
}

TRmtValue *TRmtClientModule::Data()
{
    TRmtClientModuleData *data = BatchData(true);
    if (!data->Data)
        data->Data = std::make_unique<TRmtValue>();
    return data->Data.get();
}

void TRmtClientModule::Call(TRmtResult *resultHandler, bool calledInEvent, TRmtConnection *sender)
{
    TRmtClientModuleData *data = BatchData(false);
    if (!data || !data->Data || data->Data->GetNull())
        throw ERmtPlain(QStringLiteral("No data defined. Use the Data property before \"Call\"."));
    if (!data->Calls)
        data->Calls = std::make_unique<TRmtClientModuleCallsArray>();
    const qsizetype index = data->Calls->GetCount();
    // Moving the value out means the next use of Data starts with a fresh one.
    data->Calls->SetObject(index, std::move(data->Data));
    data->Calls->SetResult(index, resultHandler);
    // Outside a batch the depth goes from 0 to 1 and Post takes it back to 0, which sends this
    // call at once. After StartCalls the depth is already 1 or more, so the call only waits.
    if (data->BatchDepth == 0) {
        data->BatchDepth = 1;
        Post(calledInEvent, sender);
    }
}

void TRmtClientModule::StartCalls()
{
    TRmtClientModuleData *data = BatchData(true);
    // Batches nest: after two StartCalls the first Post only lowers the depth to 1, and the second
    // one sends.
    ++data->BatchDepth;
    if (data->Data)
        data->Data->Clear();
}

std::unique_ptr<TRmtRequest> TRmtClientModule::NewRequest(TRmtConnection *sender) const
{
    auto request = std::make_unique<TRmtRequest>();
    request->FileName = FModuleFileName;
    request->Host = FModuleHost;
    request->Method = "POST";
    if (DataFormat == TRmtDataFormat::fmt_XMLRPC) {
        // In this format an empty host is filled from the connection's server address; otherwise
        // it stays empty.
        if (request->Host.isEmpty() && sender)
            request->Host = sender->Settings().ServerAddr.toLatin1();
        request->UserAgent = "RMT Client";
        request->ContentType = "text/xml";
    }
    request->Owner = const_cast<TRmtClientModule *>(this);
    return request;
}

void TRmtClientModule::Post(bool calledInEvent, TRmtConnection *sender)
{
    TRmtClientModuleData *data = BatchData(false);
    if (!data || data->BatchDepth <= 0)
        throw ERmtPlain(QStringLiteral("Have to use \"StartCalls\" before \"Post\"\r\n"
                                       "to post multiple calls in one request."));
    if (--data->BatchDepth > 0)
        return;
    if (data->Calls && data->Calls->GetCount() > 0) {
        TRmtConnection *target = Target(sender);
        std::unique_ptr<TRmtRequest> request = data->Request ? std::move(data->Request) : NewRequest(sender);
        if (!FModuleFileName.isEmpty())
            request->FileName = FModuleFileName;
        if (request->FileName.isEmpty() || !target) {
            // The request is put back before raising, and the calls have not been moved yet, so
            // both remain in the batch data.
            data->Request = std::move(request);
            throw ERmtPlain(target ? QStringLiteral("Module FileName is undefined. Can not Post the request.")
                                   : QStringLiteral("Client connection undefined. Can not Post the request."));
        }
        if (!FModuleHost.isEmpty())
            request->Host = FModuleHost;
        request->Method = "POST";
        request->Owner = this;
        // From here the request owns the calls, and PostRequest takes over the request.
        request->Info.SetObj(CallsKey, std::move(data->Calls));
        target->PostRequest(std::move(request), calledInEvent);
    }
    // Comes last, as it may delete the object data points to; it also runs when the batch held no
    // calls.
    ReleaseBatchData();
}

void TRmtClientModule::CancelCalls()
{
    TRmtClientModuleData *data = BatchData(false);
    if (!data || data->BatchDepth <= 0)
        throw ERmtPlain(QStringLiteral("\"CancelCalls\" can only be used in pair with \"StartCalls\""));
    // Abandons all nesting levels at once, so no Post may follow for the outer StartCalls.
    data->BatchDepth = 0;
    data->Calls.reset();
    ReleaseBatchData();
}

std::unique_ptr<TRmtRequest> TRmtClientModule::SingleCallRequest(TRmtResult *handler, TRmtConnection *sender,
                                                                 const TRmtFunctionPrepareEvent &fill, bool syncFill)
{
    // Works on local objects instead of BatchData, so a login or ping cannot mix with calls the
    // application is still collecting.
    auto value = std::make_unique<TRmtValue>();
    TRmtValue *raw = value.get();
    if (fill) {
        if (syncFill)
            SyncEvent(sender, [&] { fill(sender, raw); });
        else
            fill(sender, raw);
    }
    auto calls = std::make_unique<TRmtClientModuleCallsArray>();
    calls->SetObject(0, std::move(value));
    calls->SetResult(0, handler);
    std::unique_ptr<TRmtRequest> request = NewRequest(Target(sender));
    request->Info.SetObj(CallsKey, std::move(calls));
    return request;
}

void TRmtClientModule::QueueLoginCall(TRmtResult *resultHandler, TRmtConnection *sender, bool insert)
{
    TRmtConnection *target = Target(sender);
    if (!target)
        return;
    std::unique_ptr<TRmtRequest> request = SingleCallRequest(resultHandler, target, OnLogin, true);
    // Marks the request itself as a login; the session gets the same key only when the answer is
    // accepted.
    request->Info.SetBoolean(LoginKey, true);
    if (insert)
        target->InsertRequest(std::move(request));
    else
        target->PostRequest(std::move(request), true);
}

void TRmtClientModule::QueuePingCall(TRmtResult *resultHandler, TRmtConnection *sender)
{
    TRmtConnection *target = Target(sender);
    if (!target)
        return;
    // The false makes OnPing run directly on the calling thread, whereas OnLogin goes through
    // SyncEvent.
    target->PostRequest(SingleCallRequest(resultHandler, target, OnPing, false), true);
}

TRmtClientModuleCallsArray *TRmtClientModule::CallsOf(TRmtRequest *request)
{
    // Null for a missing request, for one without calls, or when the entry has another class. The
    // array stays owned by the request.
    return request ? dynamic_cast<TRmtClientModuleCallsArray *>(request->Info.GetObj(CallsKey)) : nullptr;
}
