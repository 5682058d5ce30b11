// Starting a request of the client module: session id, automatic login ahead of the first call of
// a session, the handlers' last look at their calls, and the body.
#include "remote/Lib/RmtClientModule.h"
#include "remote/Lib/RmtXmlRpc.h"

namespace {

// Login requests put ahead of one request; a gateway that keeps refusing the login must not keep
// the request going round for ever.
constexpr int MaxLoginAttempts = 2;
// The count is kept in the request's own Info, so it lasts while the same request passes through
// BeginRequest again.
const QString LoginAttemptsKey = QStringLiteral("CLIMOD.LOGINTRY$");

} // namespace

// Can run more than once for one request. Each early return leaves before WriteCalls, so no calls
// are written on that pass.
void TRmtClientModule::BeginRequest(TRmtConnection *sender)
{
    TRmtRequest *request = sender->Request();
    // Reads and clears the flag in one step, so one reset closes the session once. It comes before
    // the session pointer is fetched below.
    if (FResetSession.exchange(false))
        sender->CloseSession();
    if (DataFormat == TRmtDataFormat::fmt_RMT && FEncryptionKey >= 1 && CryptBeginRequest(sender))
        return;

    const TRmtSession *session = sender->Session();
    // The last branch removes the ID, so a value set on an earlier pass is not sent again.
    if (session && !session->ID.isEmpty())
        request->SetQuery("ID", session->ID);
    else if (FAutoSessions)
        request->SetQuery("ID", "NEW");
    else
        request->RemoveQuery("ID");

    if (FAutoLogin) {
        if (!OnLogin)
            throw ERmtPlain(QStringLiteral("OnLogin event missing for ClientModule \"%1\", but AutoLogin is TRUE.")
                                .arg(QString::fromLatin1(FModuleFileName)));
        const bool loggedIn = (session && session->GetBoolean(LoginKey)) || request->Info.GetBoolean(LoginKey);
        if (!loggedIn) {
            // With a limit of 2, passes that read 0 and 1 each queue a login, and a pass that
            // reads 2 throws.
            const int attempts = request->Info.GetInteger(LoginAttemptsKey);
            if (attempts >= MaxLoginAttempts)
                throw ERmtPlain(QStringLiteral("Login failed. Can not send the request."));
            request->Info.SetInteger(LoginAttemptsKey, attempts + 1);
            QueueLoginCall(&FLoginHandler, sender, true);
            return;
        }
    }

    // Evaluated afresh after each step below, because the base class and the event handler may
    // both change these states.
    const auto stopped = [&] { return sender->InsertedAhead() || request->Skipped || request->Rejected; };
    TRmtDataClientLink::BeginRequest(sender);
    if (stopped())
        return;
    Fire(sender, OnBeginRequest, true);
    if (stopped())
        return;

    TRmtClientModuleCallsArray *calls = CallsOf(request);
    if (!calls)
        throw ERmtPlain(QStringLiteral("Internal error! ClientModule objects undefined!"));
    qsizetype cancelled = 0;
    for (qsizetype i = 0; i < calls->GetCount(); ++i) {
        TRmtResult *handler = calls->GetResult(i);
        auto *call = dynamic_cast<TRmtValue *>(calls->GetObject(i));
        // PreparingCall is read through the handler pointer only after Registered has accepted it,
        // so keep this order.
        if (!handler || !call || call->GetNull() || !TRmtResult::Registered(handler) || !handler->PreparingCall)
            continue;
        SyncEvent(sender, [&] { TRmtResult::Deliver(handler, &TRmtResult::PrepareCall, sender, call, nullptr); });
        // A handler cancels its call by making it null. The slot stays in the array, so the
        // indexes of the other calls do not shift.
        if (call->GetNull()) {
            calls->SetResult(i, nullptr);
            ++cancelled;
        }
    }
    // Three calls all cancelled here skip the request; two of three do not. A call that was null
    // beforehand is not counted, and an empty list is not skipped.
    if (cancelled > 0 && cancelled == calls->GetCount()) {
        request->Skipped = true;
        return;
    }

    if (DataFormat == TRmtDataFormat::fmt_RMT) {
        if (session && session->GetObj(FCryptKey) && request->Query("ACTION") == "RESET")
            CryptReKey(sender);
        request->Info.SetBoolean(WrittenKey, true);
    }
    // WriteCalls appends to the body, so anything left from an earlier pass has to go first.
    request->Body.clear();
    WriteCalls(sender, *request, *calls);
}

void TRmtClientModule::WriteCalls(TRmtConnection *sender, TRmtRequest &request, TRmtClientModuleCallsArray &calls)
{
    if (DataFormat == TRmtDataFormat::fmt_XMLRPC) {
        // One method-call document per call; never enciphered or packed.
        QByteArray body;
        // Calls are gathered in a local buffer, so a null call throws before the request's body is
        // touched.
        for (qsizetype i = 0; i < calls.GetCount(); ++i) {
            const auto *call = dynamic_cast<const TRmtValue *>(calls.GetObject(i));
            if (!call || call->GetNull())
                throw ERmtPlain(QStringLiteral("XML-RPC Error! Can not make a \"NIL\" call!"));
            body += ToXMLrpcString(call);
        }
        request.Body += body;
        return;
    }
    if (Compression == TRmtCompressLevel::cNone) {
        for (qsizetype i = 0; i < calls.GetCount(); ++i)
            WriteBody(sender, request, calls.GetCode(i));
        FinishBody(sender, request, false);
        return;
    }
    QByteArray code;
    for (qsizetype i = 0; i < calls.GetCount(); ++i)
        code += calls.GetCode(i);
    // Packing needs all calls in one piece, hence the joined buffer; short ones go out plain
    // without trying.
    if (code.size() >= MinCompressBytes) {
        const QByteArray packed = ZCompress_str(code, Compression);
        // The marker byte costs one, so packing must save at least two.
        if (packed.size() <= code.size() - 2) {
            WriteBody(sender, request, packed);
            WriteBody(sender, request, QByteArray(1, '\0'));
            FinishBody(sender, request, true);
            return;
        }
    }
    WriteBody(sender, request, code);
    FinishBody(sender, request, false);
}
