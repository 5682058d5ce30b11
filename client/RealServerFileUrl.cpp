/*
 * Finds the address of a file that belongs to a user of another organisation. ForeignOrg takes the
 * organisation from the user id, Candidate builds a URL for one server, and Resolve tries the
 * servers in list order until one resolves without error. If there is no foreign organisation or
 * every server fails, the original URL comes back. Resolve waits for the network, so ResolveAsync
 * runs it on the thread pool.
 */
#include "client/RealServerFileUrl.h"

#include "core/CommonClass.h"
#include "core/LogThread.h"
#include "platform/Http.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>

namespace RealServerFileUrl {

QString ForeignOrg(const QString &userId, const QString &ownOrgCode)
{
    const qsizetype dot = userId.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    QString org = userId.left(dot);
    // Only the part after the third slash counts: "a/b/c/ORG1.kim" gives "ORG1". With fewer
    // slashes the text stays whole, so "a/ORG1" fails the pattern below.
    if (org.count(QLatin1Char('/')) >= 3) {
        qsizetype at = -1;
        for (int i = 0; i < 3; ++i)
            at = org.indexOf(QLatin1Char('/'), at + 1);
        org = org.mid(at + 1);
    }
    if (org.isEmpty() || org == ownOrgCode)
        return {};
    // The code becomes a path segment of a request that carries the service account.
    static const QRegularExpression orgCode(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (!orgCode.match(org).hasMatch()) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("GetRealServerFileUrl Error - not an organisation code: ") +
                            org.left(64).toHtmlEscaped());
        return {};
    }
    return org;
}

QString Candidate(const QString &tfsAddress, quint16 port, const QString &org, const QString &url)
{
    const QString root = TCommonClass::IncludeTrailingSlash(TCommonClass::GetURLRoot(url));
    // The path after the root is kept, so "f/a.zip" becomes "/ORG1/f/a.zip" on the new server. A
    // URL that does not start with its slash-ended root leaves the path empty.
    const QString rest = url.startsWith(root) ? url.mid(root.size()) : QString();
    return QStringLiteral("http://") + tfsAddress + QLatin1Char(':') + QString::number(port) + QLatin1Char('/') + org +
           QLatin1Char('/') + rest;
}

QString Resolve(const TRealServerFileUrlRequest &request)
{
    const QString org = ForeignOrg(request.UserId, request.OwnOrgCode);
    if (org.isEmpty())
        return request.Url;
    QString proxyHost;
    int proxyPort = 80;
    bool useProxy = false;
    TCommonClass::TProxyConfig proxy;
    // A proxy is used only when set by hand with a colon: "proxy:8080" gives port 8080,
    // "proxy:abc" falls back to 80, and "proxy" alone means a direct request.
    if (TCommonClass::GetIEProxyConfig(proxy) && !proxy.AutoDetect && proxy.Proxy.contains(QLatin1Char(':'))) {
        const qsizetype colon = proxy.Proxy.indexOf(QLatin1Char(':'));
        proxyHost = proxy.Proxy.left(colon);
        bool ok = false;
        const int port = proxy.Proxy.mid(colon + 1).toInt(&ok);
        proxyPort = ok ? port : 80;
        useProxy = true;
    }
    for (const QString &address : request.TFSList) {
        const QString candidate = Candidate(address, request.Port, org, request.Url);
        QString error;
        const QString final = TCommonClass::ResolveRedirectURL(
            candidate, request.Account.User, request.Account.Password, {}, {}, proxyHost, proxyPort, useProxy, error);
        // An empty error text is the sign of success, and the first such server ends the search.
        if (error.isEmpty())
            return final;
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("GetRealServerFileUrl Error - ") + error +
                                                     QStringLiteral(", UrlTFS: ") + platform::urlForLog(candidate) +
                                                     QStringLiteral(", Url: ") + platform::urlForLog(final));
    }
    return request.Url;
}

void ResolveAsync(const TRealServerFileUrlRequest &request, QObject *context, std::function<void(QString)> done)
{
    // Here done runs before this function returns, on the caller's thread and without a look at
    // context.
    if (ForeignOrg(request.UserId, request.OwnOrgCode).isEmpty()) {
        done(request.Url);
        return;
    }
    // On this path a context that is null or deleted meanwhile means done is never called.
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([request, guard, done = std::move(done)] {
        const QString result = Resolve(request);
        // The context is looked at on the main thread only, where it is deleted; the answer goes
        // through the application object, which outlives every resolution.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, result] {
                if (guard)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

} // namespace RealServerFileUrl
