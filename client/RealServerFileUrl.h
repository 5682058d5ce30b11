#pragma once
// The address of a file of a person of another organisation: such files lie on that
// organisation's file server, reached through the TFS servers of the service INI on port 6957.
// Each candidate is asked with HEAD requests that follow redirects; the first that answers wins,
// and without one the given address stays. The web server account goes only to the TFS hosts
// themselves, never to a host a redirect leads to.

#include "core/SiteSettings.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

struct TRealServerFileUrlRequest
{
    QString Url;
    QString UserId;
    QString OwnOrgCode;
    QStringList TFSList;
    SiteAccount Account;
    quint16 Port = 6957;
};

namespace RealServerFileUrl {

// The organisation a peer's id names (the text before the first "."; after the third "/" when
// it has three), or empty when the id names none, names one that cannot be a path segment
// (logged), or names the user's own.
QString ForeignOrg(const QString &userId, const QString &ownOrgCode);
// The candidate address on one TFS server.
QString Candidate(const QString &tfsAddress, quint16 port, const QString &org, const QString &url);
// Asks the servers one after the other on the calling thread (a worker: it blocks).
QString Resolve(const TRealServerFileUrlRequest &request);
// Resolve on a worker thread; done runs on context's thread with the result, unless context is
// gone by then. Without a foreign organisation done runs at once, no request made.
void ResolveAsync(const TRealServerFileUrlRequest &request, QObject *context, std::function<void(QString)> done);

} // namespace RealServerFileUrl
