#pragma once
// The outside remote-support programs in local runs and tests. The messenger starts them as
//   runRemoteViewer -Run <session code> 4 0   (the side that asked to see a desktop)
//   runRemoteServer -Run <session code> 4 0   (the side that accepted)
// with the same 16-character session code on both computers. The stand-ins turn that into the
// command line of the suite's own programs on the gateway of the site settings
// ("RemoteRelayAddress", port 7004): the viewer side runs OrlinViewer, the accepting side the
// test host, and both use the session code as the real name, so the viewer finds that host.

#include <QString>
#include <QStringList>
#include <optional>

namespace testserver::RemoteSupportStandIn {

// "-Run", a code of 16 digits and capital letters, and anything after it; else none.
std::optional<QString> SessionCode(const QStringList &arguments);

// "ORLINREMOTE", the code, the gateway's address, 7004 and a one-time user name of 39 random
// digits.
QStringList RemoteArguments(const QString &sessionCode, const QString &gatewayAddress);

// The viewer side is the program installed under the viewer's name.
bool IsViewerSide(const QString &programPath);

} // namespace testserver::RemoteSupportStandIn
