#include "platform/Http.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace platform {
namespace {

// Error texts of the network layer may quote the URL; keep only its loggable form.
QString scrubbed(QString message, const HttpRequest &request)
{
    const QUrl &url = request.Url;
    const QString safe = urlForLog(url);
    for (const QString &form : {url.toString(QUrl::FullyEncoded), url.toString(), url.toDisplayString()}) {
        if (!form.isEmpty())
            message.replace(form, safe);
    }
    for (const QString &secret : {request.Password, request.Proxy.Password, url.password()}) {
        if (!secret.isEmpty())
            message.replace(secret, QStringLiteral("***"));
    }
    return message;
}

} // namespace

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &h : Headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QString urlForLog(const QUrl &url)
{
    if (!url.isValid())
        return QStringLiteral("(invalid URL)");
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QString urlForLog(const QString &url)
{
    return urlForLog(QUrl(url));
}

HttpResponse httpRequest(const HttpRequest &request)
{
    HttpResponse response;
    if (!request.Url.isValid() ||
        (request.Url.scheme() != QLatin1String("http") && request.Url.scheme() != QLatin1String("https"))) {
        response.Error = QStringLiteral("unsupported URL");
        return response;
    }

    QNetworkAccessManager manager;
    if (request.Proxy.isSet()) {
        manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, request.Proxy.Host, request.Proxy.Port,
                                       request.Proxy.User, request.Proxy.Password));
    } else {
        manager.setProxy(QNetworkProxy::NoProxy);
    }

    QNetworkRequest r(request.Url);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    r.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    r.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    r.setTransferTimeout(request.TimeoutMs);
    for (const auto &h : request.Headers)
        r.setRawHeader(h.first, h.second);
    if (!request.User.isEmpty() && !request.Password.isEmpty()) {
        r.setRawHeader("Authorization",
                       "Basic " + (request.User.toUtf8() + ':' + request.Password.toUtf8()).toBase64());
    }

    QNetworkReply *reply = manager.sendCustomRequest(r, request.Method);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        response.Completed = true;
        response.Status = status.toInt();
        response.Reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        response.Body = reply->readAll();
        for (const auto &pair : reply->rawHeaderPairs())
            response.Headers.append(pair);
    } else {
        response.Error = scrubbed(reply->errorString(), request);
    }
    delete reply;
    return response;
}

} // namespace platform
