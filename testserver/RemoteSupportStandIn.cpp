/*
 * Reads the session code from a start command line and builds the suite's own argument list from
 * it, with plain functions that share no state.
 */
#include "testserver/RemoteSupportStandIn.h"

#include "testserver/RemoteGateway.h"

#include <QFileInfo>
#include <QRandomGenerator>

namespace testserver::RemoteSupportStandIn {

std::optional<QString> SessionCode(const QStringList &arguments)
{
    if (arguments.size() < 2 || arguments[0] != QLatin1String("-Run"))
        return std::nullopt;
    const QString &code = arguments[1];
    if (code.size() != 16)
        return std::nullopt;
    // Compared by range because QChar's own tests for letters and digits also accept lower case
    // and other alphabets.
    for (const QChar c : code)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z')))
            return std::nullopt;
    return code;
}

QStringList RemoteArguments(const QString &sessionCode, const QString &gatewayAddress)
{
    QString oneTime;
    // Drawn digit by digit, since 39 digits fit no built-in integer.
    for (int i = 0; i < 39; ++i)
        oneTime += QChar(u'0' + QRandomGenerator::system()->bounded(10));
    return {QStringLiteral("ORLINREMOTE"), sessionCode, gatewayAddress, QString::number(RemoteGateway::DefaultPort),
            oneTime};
}

bool IsViewerSide(const QString &programPath)
{
    return QFileInfo(programPath).fileName().compare(QLatin1String("runRemoteViewer"), Qt::CaseInsensitive) == 0;
}

} // namespace testserver::RemoteSupportStandIn
