// Replies of the client module: the status table, the session cookie, one value per call handed to
// the call's handler, and sending again or aborting what failed.
#include "remote/Lib/RmtClientModule.h"
#include "remote/Lib/RmtXmlRpc.h"

#include "remote/Lib/RmtCode.h"
#include "remote/Lib/RmtFunctions.h"


namespace {

// ERmtError keeps its text as a QString, so it is taken directly; other exceptions offer only the
// bytes of what(), read as UTF-8.
QString MessageOf(const std::exception &e)
{
    if (const auto *rmt = dynamic_cast<const ERmtError *>(&e))
        return rmt->Message();
    return QString::fromUtf8(e.what());
}

} // namespace

// Pass sync = false where the caller already runs inside SyncEvent, as Fail does when reached from
// DataReceived.
void TRmtClientModule::Fire(TRmtConnection *sender, const TRmtNotifyEvent &event, bool sync)
{
    if (!event)
        return;
    if (sync)
        SyncEvent(sender, [&] { event(sender); });
    else
        event(sender);
}

void TRmtClientModule::DataReceived(TRmtConnection *sender)
{
    SyncEvent(sender, [&] { HandleReply(sender); });
}

// Takes a reply through fixed stages: status, handshake, session cookie, deciphering, then
// delivery. Each failing stage ends in Fail, which decides between sending again and aborting.
void TRmtClientModule::HandleReply(TRmtConnection *sender)
{
    TRmtRequest *request = sender->Request();
    TRmtResponse *response = sender->Response();
    if (!request || !response)
        return;
    switch (response->StatusCode) {
    case 200:
        break;
    case 409:
        return Fail(sender, Failure::WrongKeyReset);
    case 410:
        return Fail(sender, Failure::SessionExpired);
    case 412:
        return Fail(sender, Failure::EncryptRequired);
    case 417:
        return Fail(sender, Failure::WrongKey);
    default:
        return Fail(sender, Failure::ResponseError);
    }
    const QByteArray action = request->Query("ACTION");
    // Handshake replies leave before the cookie step, since HandleHelloReply opens the named
    // session itself and has to carry the hello key over into it.
    if (FEncryptionKey > 0 && (action == "HELLO" || action == "START") && CryptHandlesReply(sender))
        return;

    if (response->HasCookie("ID")) {
        const QByteArray id = response->Cookie("ID");
        const QByteArray asked = request->Query("ID");
        // A cookie with "-" before the ID that was sent ends the session: for a request with ID
        // "abc", "-abc" closes it. Another ID than the current session's, or an answer to "NEW",
        // opens one.
        if (!asked.isEmpty() && id == '-' + asked)
            sender->CloseSession();
        else if (asked == "NEW" || !sender->Session() || id != sender->Session()->ID)
            sender->OpenSession(id);
    }

    TRmtClientModuleCallsArray *calls = CallsOf(request);
    // Thrown outside the try below, so this error goes up to the caller instead of becoming a
    // response error.
    if (!calls)
        throw ERmtPlain(QStringLiteral("Internal error! ClientModule objects undefined!"));
    try {
        QByteArray body = response->Body;
        if (DataFormat == TRmtDataFormat::fmt_RMT) {
            switch (DecipherReply(sender, body)) {
            case CryptReply::Content:
                break;
            case CryptReply::WrongKeyReset:
                return Fail(sender, Failure::WrongKeyReset);
            case CryptReply::ResponseError:
                return Fail(sender, Failure::ResponseError);
            case CryptReply::NoCipher:
                if (FForceEncryption && FEncryptionKey > 0)
                    return Fail(sender, Failure::NotSupported);
                // A plain reply marks zlib data with a final byte 0, which is not part of the
                // data: of 101 bytes, 100 are inflated. MaxReplyExpansion bounds the output.
                if (!body.isEmpty() && body.back() == '\0')
                    body = ZDecompress_str(body, std::int32_t(body.size() - 1), MaxReplyExpansion);
                break;
            }
        }
        if (body.isEmpty())
            throw ERmtPlain(QStringLiteral("No data received."));
        DeliverValues(sender, body, *calls);
    } catch (const std::exception &e) {
        // Puts the local error in place of the HTTP 200, so OnResponseError handlers can read the
        // reason in StatusText.
        response->StatusCode = 0;
        response->StatusText = MessageOf(e).toUtf8();
        Fail(sender, Failure::ResponseError);
    }
}

namespace {

// One result of an XML-RPC reply (a whole method response included); none for a null one.
TRmtValuePtr ReadXMLrpcResult(const QByteArray &body, qsizetype &at)
{
    std::unique_ptr<TRmtValue> value = TRmtValue::FromXMLrpc(body, at);
    if (value->GetNull())
        return nullptr;
    return value;
}

} // namespace

// Matches results to calls by position alone: value i of the body belongs to call i. An error in
// handling one value is reported through OnResultError and the loop goes on with the next.
void TRmtClientModule::DeliverValues(TRmtConnection *sender, const QByteArray &body, TRmtClientModuleCallsArray &calls)
{
    qsizetype at = 0;
    // The readers move at past the value they consumed; the loop ends with the body, not with the
    // number of calls.
    for (qsizetype index = 0; at < body.size(); ++index) {
        // A value that cannot be read ends the whole reply.
        TRmtValuePtr value = DataFormat == TRmtDataFormat::fmt_XMLRPC ? ReadXMLrpcResult(body, at) : ObjectFromCode(body, at);
        auto *call = dynamic_cast<TRmtValue *>(calls.GetObject(index));
        std::unique_ptr<TRmtValue> result;
        try {
            // Linked-object data is taken out first; without a manager the rest is not executed.
            const bool linked = TakeObjectData(sender, value);
            if (FunctionGroup && (!linked || FObjectManager) && !IsSimpleValue(value.get())) {
                // An outcome replaces the value received; without one, the value itself goes on as
                // the result.
                if (TRmtValuePtr outcome = FunctionGroup->ExecuteResult(sender, value.get(), false))
                    value = std::move(outcome);
            }
            // A value that already is a TRmtValue changes owner as it is; anything else is
            // wrapped, so handlers get a TRmtValue either way.
            if (dynamic_cast<TRmtValue *>(value.get()))
                result.reset(static_cast<TRmtValue *>(value.release()));
            else if (value)
                result = std::make_unique<TRmtValue>(std::move(value));
            if (!result)
                throw ERmtPlain(QStringLiteral("Response missing a result."));
            // A surplus result is thrown into the handler below and so reported to OnResultError,
            // with no result handler called for it.
            if (index >= calls.GetCount())
                throw ERmtPlain(QStringLiteral("More Results received than Calls sent."));
            if (TRmtResult *handler = calls.GetResult(index)) {
                try {
                    TRmtResult::Deliver(handler, &TRmtResult::ReturnResult, sender, call, result.get());
                } catch (const EPostInteractive &) {
                    // The call value must be detached from the array, because Clear at the end of
                    // this function would otherwise take it away before the postponed delivery.
                    PostInteractive({handler, calls.Detach(index), std::move(result)});
                }
            }
        } catch (const std::exception &e) {
            if (OnResultError) {
                // If the failure came before wrapping, the raw value is wrapped now so that the
                // event can still show what arrived.
                if (!result && value)
                    result = std::make_unique<TRmtValue>(std::move(value));
                try {
                    OnResultError(sender, call, result.get(), MessageOf(e));
                } catch (...) {
                    // A failing error report must not cost the other values their handlers.
                }
            }
        } catch (...) {
            if (OnResultError)
                OnResultError(sender, call, result.get(), QStringLiteral("Unknown exception"));
        }
    }
    // Reached only when the whole body was read. After an unreadable value the calls stay in the
    // array, where sending again or ResponseAbort needs them.
    calls.Clear();
}

// --- failures ---

void TRmtClientModule::Fail(TRmtConnection *sender, Failure failure)
{
    TRmtRequest *request = sender->Request();
    switch (failure) {
    case Failure::ResponseError:
        DropCryptState(sender);
        Fire(sender, OnResponseError, false);
        break;
    case Failure::WrongKeyReset:
        // A request not yet marked for sending again gets its reset from RepostCheck, once it is.
        if (request->Reposting || request->Rejected)
            PrepareCryptReset(sender);
        Fire(sender, OnEncryptWrongKey, false);
        break;
    case Failure::WrongKey:
        DropCryptState(sender);
        Fire(sender, OnEncryptWrongKey, false);
        break;
    case Failure::NotSupported:
        DropCryptState(sender);
        Fire(sender, OnEncryptNotSupported, false);
        break;
    case Failure::EncryptRequired:
        DropCryptState(sender);
        Fire(sender, OnEncryptRequired, false);
        break;
    case Failure::SessionExpired:
        DropCryptState(sender);
        Fire(sender, OnSessionExpired, false);
        sender->CloseSession();
        // The closed session's ID must not travel with the repeated request.
        request->RemoveQuery("ID");
        // The first expiry costs no repeat: the request goes again at once with a new session.
        if (request->RepostCount == 0) {
            request->Reposting = true;
            return;
        }
        break;
    }
    RepostOrAbort(sender);
}

// Does nothing when an event handler has already decided. Otherwise RepostCheck may mark the
// request for sending again, and an unmarked one is aborted.
void TRmtClientModule::RepostOrAbort(TRmtConnection *sender)
{
    TRmtRequest *request = sender->Request();
    if (request->Reposting || request->Rejected)
        return;
    RepostCheck(sender);
    if (!request->Reposting)
        ResponseAbort(sender);
}

void TRmtClientModule::RepostCheck(TRmtConnection *sender)
{
    TRmtRequest *request = sender->Request();
    if (!request)
        return;
    // With AutoRepost = 2, counts 0 and 1 are repeated without asking; at count 2 the decision
    // passes to OnRepostCheck and the linked handlers.
    if (AutoRepost == -1 || request->RepostCount < AutoRepost)
        request->Reposting = true;
    if (!request->Reposting) {
        if (OnRepostCheck)
            OnRepostCheck(sender);
        TRmtDataClientLink::RepostCheck(sender);
    }
    // Runs after the decision because PrepareCryptReset looks at Reposting. At RepostCount 0 it
    // can choose "RESET" (0 + 1 < 2); from 1 on it drops the state. A handshake request has no
    // calls and starts over with "HELLO".
    if (request->Info.GetBoolean(WrittenKey)) {
        if (CallsOf(request))
            PrepareCryptReset(sender);
        else
            DropCryptState(sender);
    }
}

void TRmtClientModule::ResponseAbort(TRmtConnection *sender)
{
    TRmtRequest *request = sender->Request();
    TRmtClientModuleCallsArray *calls = CallsOf(request);
    if (!calls) {
        TRmtDataClientLink::ResponseAbort(sender);
        return;
    }
    Fire(sender, OnResponseAbort, true);
    // Reposting is checked after each round of handlers, as either may ask for another try. The
    // calls are then still under way, and their handlers must not be told of an abort.
    if (request->Reposting)
        return;
    TRmtDataClientLink::ResponseAbort(sender);
    if (request->Reposting)
        return;
    for (qsizetype i = 0; i < calls->GetCount(); ++i) {
        TRmtResult *handler = calls->GetResult(i);
        if (!handler)
            continue;
        auto *call = dynamic_cast<TRmtValue *>(calls->GetObject(i));
        SyncEvent(sender, [&] { TRmtResult::Deliver(handler, &TRmtResult::AbortCall, sender, call, nullptr); });
    }
}

// --- the other transport notifications ---

void TRmtClientModule::ResponseDone(TRmtConnection *sender)
{
    // The event fires before the flags are read, so a handler that sets Skipped or Rejected keeps
    // the linked handlers from being called.
    Fire(sender, OnResponseDone, true);
    const TRmtRequest *request = sender->Request();
    if (request && !request->Skipped && !request->Rejected)
        TRmtDataClientLink::ResponseDone(sender);
}

void TRmtClientModule::ResponseData(TRmtConnection *sender)
{
    const TRmtRequest *request = sender->Request();
    if (request && !request->Skipped && !request->Rejected)
        TRmtDataClientLink::ResponseData(sender);
}

void TRmtClientModule::ResponseReject(TRmtConnection *sender)
{
    Fire(sender, OnResponseReject, true);
    TRmtDataClientLink::ResponseReject(sender);
}

void TRmtClientModule::ConnectLost(TRmtConnection *sender)
{
    Fire(sender, OnConnectLost, true);
}

void TRmtClientModule::SessionOpen(TRmtConnection *sender)
{
    Fire(sender, OnSessionOpen, true);
    TRmtDataClientLink::SessionOpen(sender);
    if (FAutoSessionsPing <= 0) {
        FPingTimer.reset();
        return;
    }
    // One timer serves one connection. A new session on the same connection keeps it and only arms
    // it again; another connection gets a new timer.
    if (!FPingTimer || FPingConnection != sender) {
        FPingTimer.reset();
        FPingConnection = sender;
        FPingTimer = std::make_unique<TRmtTimer>(*sender, OnPing && AutoSyncEvents, [this] { PingTick(); });
    }
    ArmPing();
}

void TRmtClientModule::SessionClose(TRmtConnection *sender)
{
    // The timer goes first, so no ping is queued for the closing session. Object links follow
    // before OnSessionClose, whose handlers thus find the old manager already released or
    // replaced.
    FPingTimer.reset();
    ObjectLinksAtSessionClose();
    Fire(sender, OnSessionClose, true);
    TRmtDataClientLink::SessionClose(sender);
}

// --- ping and postponed results ---

void TRmtClientModule::ArmPing()
{
    if (FPingTimer)
        FPingTimer->Arm(qint64(FAutoSessionsPing) * 1000);
}

void TRmtClientModule::PingTick()
{
    if (!FPingConnection)
        return;
    // Pings only a connection with nothing to do; a busy one is looked at again after another full
    // interval.
    if (FPingConnection->Idle())
        QueuePingCall(&FPingHandler, FPingConnection);
    else
        ArmPing();
}

// Queues a result for the main thread. FInteractiveTimer is true while a delivery is scheduled or
// running, so a single chain of deliveries empties the queue in order.
void TRmtClientModule::PostInteractive(Interactive item)
{
    std::lock_guard guard(FInteractiveLock);
    FInteractive.push_back(std::move(item));
    if (FInteractiveTimer)
        return;
    FInteractiveTimer = true;
    // Using FMainContext as the context ties the queued call to its thread and lifetime: once it
    // is destroyed, the lambda and its captured this no longer run.
    QMetaObject::invokeMethod(FMainContext.get(), [this] { DeliverNextInteractive(); }, Qt::QueuedConnection);
}

// Delivers one result per pass of the event loop and schedules itself while more wait, so a long
// queue does not hold up the main thread in one go.
void TRmtClientModule::DeliverNextInteractive()
{
    Interactive item;
    {
        std::lock_guard guard(FInteractiveLock);
        if (FInteractive.empty()) {
            FInteractiveTimer = false;
            return;
        }
        // Moved out under the lock but delivered without it: the mutex is not recursive, and a
        // handler calling PendingInteractive would otherwise deadlock.
        item = std::move(FInteractive.front());
        FInteractive.pop_front();
    }
    try {
        // The sender is null here, unlike in the first delivery, so a handler that raises
        // EPostInteractive must cope without a connection.
        TRmtResult::Deliver(item.Handler, &TRmtResult::ReturnResult, nullptr, dynamic_cast<TRmtValue *>(item.Data.get()),
                            item.Result.get());
    } catch (...) {
        // Delivered once more on the main thread; a second refusal drops the result.
    }
    std::lock_guard guard(FInteractiveLock);
    // Checked under the same lock PostInteractive takes, so an item added meanwhile is either seen
    // here or finds the flag cleared and schedules its own delivery.
    if (FInteractive.empty()) {
        FInteractiveTimer = false;
        return;
    }
    QMetaObject::invokeMethod(FMainContext.get(), [this] { DeliverNextInteractive(); }, Qt::QueuedConnection);
}

qsizetype TRmtClientModule::PendingInteractive() const
{
    std::lock_guard guard(FInteractiveLock);
    return qsizetype(FInteractive.size());
}
