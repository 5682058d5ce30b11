/*
 * Decides whether a request's host may be sent the account by comparing host names in lower case,
 * without scheme or port. HostOf brings configured entries to that form; SetServiceHosts swaps in
 * the whole set under the lock, while the web server host is taken from the settings on each
 * check.
 */
#include "core/AccountHosts.h"

#include "core/SiteSettings.h"

#include <QMutex>
#include <QSet>

namespace AccountHosts {

namespace {

QMutex lock;
QSet<QString> serviceHosts; // guarded by lock

QString WebServerHost()
{
    try {
        return HostOf(SiteSettings::process().webServer());
    } catch (const SiteSettingsError &) {
        return {};
    }
}

} // namespace

QString HostOf(const QString &urlOrAddress)
{
    const QString text = urlOrAddress.trimmed();
    if (text.isEmpty())
        return {};
    if (text.contains(QLatin1String("://")))
        return QUrl(text).host().toLower();
    // "host:port" or a bare host: read as the authority of a URL.
    return QUrl(QStringLiteral("http://") + text).host().toLower();
}

void SetServiceHosts(const QStringList &urlsOrAddresses)
{
    QSet<QString> hosts;
    for (const QString &entry : urlsOrAddresses) {
        const QString host = HostOf(entry);
        if (!host.isEmpty())
            hosts.insert(host);
    }
    QMutexLocker guard(&lock);
    serviceHosts = std::move(hosts);
}

bool MayReceive(const QUrl &url)
{
    const QString host = url.host().toLower();
    // Must come first: WebServerHost gives an empty host when the settings fail, and that would
    // equal an empty one here.
    if (host.isEmpty())
        return false;
    if (host == WebServerHost())
        return true;
    QMutexLocker guard(&lock);
    return serviceHosts.contains(host);
}

} // namespace AccountHosts
