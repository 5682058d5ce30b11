/*
 * Fetches pages, follows redirects, takes URLs apart and hands links and form posts to the
 * platform layer. GetURL and ResolveRedirectURL both build requests with baseRequest and send them
 * through platform::httpRequest, but GetURL finds its proxy through GetIEProxyConfig while
 * ResolveRedirectURL is given one by its caller. Both clear error on entry and report failures in
 * it. Nothing is remembered between calls.
 */
#include "core/CommonClass.h"

#include "core/AccountHosts.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "platform/Http.h"
#include "platform/Shell.h"

#include <QHostAddress>
#include <QSet>
#include <QStringDecoder>

namespace {

platform::HttpRequest baseRequest(const QString &url, const QString &user, const QString &password)
{
    platform::HttpRequest request;
    request.Url = QUrl(url);
    request.User = user;
    request.Password = password;
    request.Headers = {
        {"User-Agent", "Mozilla/4.0"}, {"Referer", TCommonClass::GetURLRoot(url).toUtf8()}, {"Accept", "*/*"}};
    return request;
}

QString statusText(const platform::HttpResponse &response)
{
    return QStringLiteral("HTTP %1 %2").arg(response.Status).arg(QString::fromLatin1(response.Reason)).trimmed();
}

bool bypassesProxy(const QUrl &url, const QString &bypassList)
{
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost") || QHostAddress(host).isLoopback())
        return true;
    const QStringList entries = bypassList.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString entry : entries) {
        entry = entry.trimmed().toLower();
        if (entry == QLatin1String("*"))
            return true;
        // With its leading dot dropped, ".example.com" acts like "example.com": both match
        // example.com and a.example.com. The dot put back in the suffix test keeps badexample.com
        // from matching.
        if (entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        if (!entry.isEmpty() && (host == entry || host.endsWith(QLatin1Char('.') + entry)))
            return true;
    }
    return false;
}

bool isHttpLocation(const QString &location)
{
    return location.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           location.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString decodedField(QByteArray bytes)
{
    // Plus signs must be replaced before percent decoding, or an encoded plus would become a space
    // too: "a+b%2Bc" gives "a b+c".
    bytes.replace('+', ' ');
    const QByteArray raw = QByteArray::fromPercentEncoding(bytes);
    // Stateless makes a sequence cut off at the end count as an error, so such bytes also take the
    // Korean fallback. hasError is meaningful only after text has been built.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(raw);
    // Forms of older pages were encoded in the Korean code page.
    return utf8.hasError() ? Cp949::toUnicode(raw) : text;
}

} // namespace

QByteArray TCommonClass::GetURL(const QString &url, const QString &user, const QString &password,
                                const QString &proxyUser, const QString &proxyPassword, QString &error)
{
    error.clear();
    platform::HttpRequest request = baseRequest(url, user, password);
    TProxyConfig config;
    if (GetIEProxyConfig(config) && !config.AutoDetect && config.Proxy.contains(QLatin1Char(':')) &&
        !bypassesProxy(request.Url, config.ProxyBypass)) {
        const qsizetype colon = config.Proxy.indexOf(QLatin1Char(':'));
        bool ok = false;
        const uint port = config.Proxy.mid(colon + 1).toUInt(&ok);
        request.Proxy.Host = config.Proxy.left(colon);
        // The range is tested before the cast to quint16, which would turn 70000 into 4464. An
        // unreadable or out-of-range port becomes 80.
        request.Proxy.Port = ok && port > 0 && port <= 65535 ? quint16(port) : 80;
        if (!proxyUser.isEmpty() && !proxyPassword.isEmpty()) {
            request.Proxy.User = proxyUser;
            request.Proxy.Password = proxyPassword;
        }
    }
    const platform::HttpResponse response = platform::httpRequest(request);
    if (response.Completed && response.Status >= 200 && response.Status < 300)
        return response.Body;
    error = response.Completed ? statusText(response) : response.Error;
    TLogThread::Log(QStringLiteral("ERROR"),
                    QStringLiteral("Error GetURL - ") + platform::urlForLog(url) + QStringLiteral(" - ") + error);
    return {};
}

// Sends a HEAD request for each hop until an answer carries no Location, and returns the URL that
// gave it. When a hop fails or its target is refused, the result is the last URL asked, not an
// empty string, and error says why the chain stopped.
QString TCommonClass::ResolveRedirectURL(const QString &url, const QString &user, const QString &password,
                                         const QString &proxyUser, const QString &proxyPassword,
                                         const QString &proxyHost, int proxyPort, bool useProxy, QString &error)
{
    error.clear();
    QString current = url;
    QSet<QString> asked;
    // The account goes only where it was meant for: to the first URL's scheme, host and port.
    const QUrl first(url);
    const auto sameOrigin = [&first](const QUrl &other) {
        const int defaultPort = first.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
        return other.scheme().compare(first.scheme(), Qt::CaseInsensitive) == 0 &&
               other.host().compare(first.host(), Qt::CaseInsensitive) == 0 &&
               other.port(defaultPort) == first.port(defaultPort);
    };
    for (int redirects = 0;; ++redirects) {
        asked.insert(current);
        // Decided anew for each hop: a chain that leaves the first origin goes on without the
        // account and may get it again on coming back. AccountHosts must agree too, even for the
        // first URL.
        const bool withAccount = sameOrigin(QUrl(current)) && AccountHosts::MayReceive(QUrl(current));
        platform::HttpRequest request =
            baseRequest(current, withAccount ? user : QString(), withAccount ? password : QString());
        request.Method = "HEAD";
        request.TimeoutMs = 2000;
        if (useProxy && !proxyHost.isEmpty()) {
            request.Proxy.Host = proxyHost;
            request.Proxy.Port = quint16(proxyPort > 0 && proxyPort <= 65535 ? proxyPort : 80);
            if (!proxyUser.isEmpty() && !proxyPassword.isEmpty()) {
                request.Proxy.User = proxyUser;
                request.Proxy.Password = proxyPassword;
            }
        }
        const platform::HttpResponse response = platform::httpRequest(request);
        if (!response.Completed) {
            error = response.Error;
            return current;
        }
        const QString location = QString::fromUtf8(response.header("Location")).trimmed();
        if (location.isEmpty()) {
            if (response.Status >= 400)
                error = statusText(response);
            return current;
        }
        const QUrl target = QUrl(location);
        QString next;
        if (isHttpLocation(location))
            next = location;
        else if (target.scheme().isEmpty())
            next = QUrl(current).resolved(target).toString();
        if (next.isEmpty() || !QUrl(next).isValid()) {
            error = QStringLiteral("unsupported redirect location");
            return current;
        }
        if (asked.contains(next)) {
            error = QStringLiteral("redirect loop");
            return current;
        }
        // redirects counts the hops already followed, so at most MaxRedirects + 1 requests are
        // sent. With a limit of 2, a third answer that still redirects stops here.
        if (redirects >= MaxRedirects) {
            error = QStringLiteral("too many redirects");
            return current;
        }
        current = next;
    }
}

QString TCommonClass::GetURLRoot(const QString &url)
{
    for (qsizetype i = 1; i < url.size(); ++i) {
        if (url.at(i) == QLatin1Char('/') && url.at(i - 1) != QLatin1Char('/') && url.at(i - 1) != QLatin1Char(':'))
            return url.left(i + 1);
    }
    return IncludeTrailingSlash(url);
}

QString TCommonClass::GetURLPath(const QString &url)
{
    const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? url + QLatin1Char('/') : url.left(slash + 1);
}

QString TCommonClass::ExtractURLFileName(const QString &url)
{
    for (qsizetype i = url.size() - 1; i >= 0; --i) {
        const QChar c = url.at(i);
        if (c == QLatin1Char('&') || c == QLatin1Char('/') || c == QLatin1Char('=') || c == QLatin1Char('\\'))
            return url.mid(i + 1);
    }
    return url;
}

QString TCommonClass::IncludeTrailingSlash(const QString &url)
{
    return url.endsWith(QLatin1Char('/')) ? url : url + QLatin1Char('/');
}

bool TCommonClass::OpenURL(const QString &url)
{
    const QUrl target(url);
    if (!platform::isSafeToOpen(target)) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TCommonClass.OpenURL > refused a link of the scheme \"") + target.scheme() +
                            QStringLiteral("\""));
        return false;
    }
    return platform::openUrl(target);
}

bool TCommonClass::OpenURLPost(const QString &url, const QByteArray &postData)
{
    QList<QPair<QString, QString>> fields;
    // Pairs are split before decoding, so an encoded & or = stays inside its value. Only the first
    // = divides a pair: a=1=2 gives the value 1=2.
    const QList<QByteArray> pairs = postData.split('&');
    for (const QByteArray &pair : pairs) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        fields.append(eq < 0 ? qMakePair(decodedField(pair), QString())
                             : qMakePair(decodedField(pair.left(eq)), decodedField(pair.mid(eq + 1))));
    }
    if (!platform::openPostPage(QUrl(url), fields)) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TCommonClass.OpenURLPost > cannot open ") + platform::urlForLog(url));
        return false;
    }
    return true;
}

void TCommonClass::GetActiveIEPage(QString &title, QString &url)
{
    title.clear();
    url.clear();
}

// Reads the proxy from the environment, lower-case names first. config is written only after the
// proxy has parsed with a host, so on false the caller's values are unchanged.
bool TCommonClass::GetIEProxyConfig(TProxyConfig &config)
{
    QByteArray proxy = qgetenv("http_proxy");
    if (proxy.isEmpty())
        proxy = qgetenv("HTTP_PROXY");
    if (proxy.trimmed().isEmpty())
        return false;
    QByteArray bypass = qgetenv("no_proxy");
    if (bypass.isEmpty())
        bypass = qgetenv("NO_PROXY");
    const QString text = QString::fromLocal8Bit(proxy).trimmed();
    // Text such as "proxy:3128" needs a scheme in front, or QUrl would not read the name as a
    // host. A missing port becomes 80, so Proxy has the colon that GetURL requires.
    const QUrl parsed(text.contains(QLatin1String("://")) ? text : QStringLiteral("http://") + text);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    config = TProxyConfig();
    config.Proxy = parsed.host() + QLatin1Char(':') + QString::number(parsed.port(80));
    config.ProxyBypass = QString::fromLocal8Bit(bypass);
    return true;
}

QString TCommonClass::GetIEVersion()
{
    return {};
}
