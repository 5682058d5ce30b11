// The gateway's XML-RPC side and the calls both forms share: each method call of a body is
// answered by a method response, a result that is an exception by a fault.

#include "remote/Lib/RmtXmlRpc.h"
#include "testserver/RemoteGateway.h"

namespace testserver {

TRmtValuePtr RemoteGateway::Call(const TRmtValueObject *value, Session *session, Received &received)
{
    const auto *function = dynamic_cast<const TRmtFunctionInfo *>(value);
    received.Calls.append(function ? function->FunctionName : QString());
    if (!function)
        return nullptr;
    const TRmtFunctionInfo &call = *function;
    if (call.FunctionName == u".$.") {
        // Linked-object data from a client: kept for the test, answered with no errors.
        const TRmtValueObject *data = call.GetObject(QStringLiteral("$"));
        objectDataIn_.append(data ? data->ToCodeString() : QByteArray("X=;"));
        return std::make_unique<TRmtBooleanValue>(true);
    }
    if (auto found = functions_.find(call.FunctionName); found != functions_.end())
        return found.value()(call, session);
    return std::make_unique<TRmtExceptionValue>(QStringLiteral("Function \"%1\" not found.").arg(call.FunctionName));
}

QByteArray RemoteGateway::AnswerXmlRpc(const QByteArray &body, Received &received)
{
    QByteArray reply;
    qsizetype at = 0;
    while (at < body.size()) {
        const TRmtValuePtr value = ObjectFromXMLrpc(body, at);
        const TRmtValuePtr result = Call(value.get(), nullptr, received);
        reply += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<methodResponse>";
        if (result && result->GetType() == TRmtValueKind::Exception) {
            reply += "<fault>";
            WriteXMLrpc(reply, result.get());
            reply += "</fault>";
        } else {
            reply += "<params><param>";
            WriteXMLrpc(reply, result.get());
            reply += "</param></params>";
        }
        reply += "</methodResponse>\r\n";
    }
    return reply;
}

} // namespace testserver
