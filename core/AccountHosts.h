#pragma once
// The deployment's own hosts: the only ones the web server account travels to. They are the web
// server of the site settings and the hosts the service INI names (its paths and server lists),
// never a host learnt from a redirect or from another organisation's resolver. Any thread.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace AccountHosts {

// Replaces the hosts of the service INI; each entry is a URL, "host:port" or a bare host.
void SetServiceHosts(const QStringList &urlsOrAddresses);
// True when a request to url may carry the web server account.
bool MayReceive(const QUrl &url);
// The host part of a URL, "host:port" or bare host, lower case; empty when there is none.
QString HostOf(const QString &urlOrAddress);

} // namespace AccountHosts
